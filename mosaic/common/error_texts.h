// The texts behind MOSAIC_GetErrorInfo, one table per library.
#pragma once

namespace vz::mosaic {

// rollcam: every code from -1 to -116 has a text (-9..-100 share "reserved");
// any other code gives the text of -6 and returns -6. Writes exactly
// MOSAIC_ERROR_TEXT_SIZE bytes, zero-padded.
int rollcamErrorText(int code, char* text);

// rollmix: codes -1..-8 and -101 are known; any other code gives the text of -6
// and returns -6. Chinese or English texts; a bounded, terminated copy.
int rollmixErrorText(int code, char* text, bool chinese);

} // namespace vz::mosaic
