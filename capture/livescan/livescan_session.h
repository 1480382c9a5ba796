// The live-scan dialog's device: opened through the live-scan table with the preview in
// a window of the dialog, every preview frame handed to the roll machine, and released
// in the order that keeps the preview thread away from freed state.
#pragma once

#include "capture/livescan/roll_machine.h"
#include "livescan_table.h"
#include "mosaic_table.h"

#include <filesystem>

namespace vz::capture {

class LiveScanSession {
public:
    enum class Opened { Yes, InitFailed, PreviewFailed };

    // The tables are copied; `mosaic` without a module means no rolled capture.
    LiveScanSession(const LiveScanTable& scanner, const MosaicTable& mosaic,
                    std::filesystem::path workImage);
    ~LiveScanSession();
    LiveScanSession(const LiveScanSession&) = delete;
    LiveScanSession& operator=(const LiveScanSession&) = delete;

    // Opens the device and lets it draw the preview into `window`. One session at a time
    // receives frames.
    Opened open(VzWindowId window);
    bool isOpen() const { return open_; }
    // MOSAIC_Init failed on open: the preview shows the raw frames.
    bool mosaicFailed() const { return mosaicFailed_; }

    // The scanner's own adjust dialog, when the device is open.
    void setup();
    // Stops the preview, closes the device and the stitcher, frees the roll buffer and
    // removes the work image. Runs once; the destructor runs it too.
    void release();

    RollMachine& machine() { return machine_; }

private:
    LiveScanTable scanner_;
    MosaicTable mosaic_;
    RollMachine machine_;
    bool open_ = false;
    bool mosaicOpen_ = false;
    bool mosaicFailed_ = false;
};

// The frame callback registered with LIVESCAN_SetBeginVideo: runs on the library's
// preview thread and lets the library draw the (changed) frame.
int VZ_CALL LiveScanFrameCallback(void* deviceContext, ScanVideoRect* target, unsigned char* frame,
                                  int* width, int* height);

} // namespace vz::capture
