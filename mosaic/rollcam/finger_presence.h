// Whether a live frame shows a finger: enough strong local contrast.
#pragma once

namespace vz::rollcam {

// 1 when at least 5000 pixels differ by more than 28 grey levels from their right,
// lower, lower-right or lower-left neighbour; else 0.
int isFingerPresent(const unsigned char* frame, int width, int height);

} // namespace vz::rollcam
