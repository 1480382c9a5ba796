// One finger's acquisition as a five-state machine, stepped by the interface thread
// (a 30 ms timer, and each time the library reports an event).
#pragma once

#include "capture/multifinger/acquisition_events.h"
#include "capture/multifinger/gbms_library.h"
#include "capture/multifinger/grey_frame.h"

namespace vz::capture {

enum class AcquisitionState {
    WaitStart = 1,              // WAIT_START_STATUS
    WaitScanner = 2,            // WAIT_SCANNER_STATUS
    WaitFirstFrame = 4,         // WAIT_FIRST_FRAME_STATUS
    WaitPreviewEnd = 8,         // WAIT_PREVIEW_END_STATUS
    WaitAcquisitionEnd = 16,    // WAIT_ACQUISITION_END_STATUS
};

// Where the machine shows what it has.
class AcquisitionView {
public:
    virtual ~AcquisitionView() = default;
    // The live picture.
    virtual void showLiveFrame(const GreyFrame& frame) = 0;
    // ">>": enabled once a final image is there to be saved.
    virtual void setNextEnabled(bool enabled) = 0;
};

enum class StepResult {
    Continue,
    Close,    // the dialog ends (the operator closed the session on the scanner, or a
              // fake-finger threshold could not be set)
};

// The fake-finger thresholds the program configures.
struct FakeFingerThresholds {
    int hardware = 0;   // set only from 10 up
    int software = 0;   // set from 0 up
};

class AcquisitionMachine {
public:
    AcquisitionMachine(const GbmsFunctions& api, AcquisitionEvents& events, AcquisitionView& view,
                       unsigned int deviceOptions, FakeFingerThresholds thresholds = {});

    // A new acquisition of the finger with this position code, starting on the next step.
    void beginFinger(int positionCode);
    StepResult step();
    // Ends a running acquisition; returns once the library has made its last callback.
    void stop();

    AcquisitionState state() const { return state_; }
    // The device state could not be read: nothing happens until the next beginFinger.
    bool halted() const { return halted_; }
    // The final image is shown and ">>" enabled.
    bool finished() const { return finished_; }
    GreyFrame finalImage() const { return events_.finalImage(); }

private:
    bool readDeviceOptions();
    StepResult startAcquisition();
    void backToStart();
    void showHeldFrame();
    void afterPreview();

    const GbmsFunctions& api_;
    AcquisitionEvents& events_;
    AcquisitionView& view_;
    unsigned int options_;
    FakeFingerThresholds thresholds_;
    unsigned int features_ = 0;
    AcquisitionState state_ = AcquisitionState::WaitStart;
    int positionCode_ = 0;
    bool firstTick_ = true;
    bool running_ = false;
    bool halted_ = false;
    bool finished_ = false;
    GreyFrame lastShown_;
};

} // namespace vz::capture
