// The preview: a thread that grabs capture-window frames continuously, shows each to the
// host's callbacks, draws it into the host's window and hands it to a waiting automatic
// capture.
#pragma once

#include "livescan.h"
#include "platform/rect.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace scancore {

// True while the preview thread runs.
bool previewRunning();

// Attaches `window` (drawn over its client area when `target`, right and bottom
// exclusive, is null) and starts the thread. 1; -1 when the handle is not a window; -101 when the thread cannot start.
int attachPreviewWindow(VzWindowId window, const vz::Rect* target);

// Detaches the window and stops the thread, waiting until it has ended (from the preview
// thread itself, e.g. inside a callback, it only asks it to end).
void stopPreview();

// Waits up to `timeout` for the next frame the preview grabs and copies it when it is
// exactly width x height. False on time-out, without a preview, or for another size.
bool takePreviewFrame(std::uint8_t* target, int width, int height, std::chrono::milliseconds timeout);

} // namespace scancore
