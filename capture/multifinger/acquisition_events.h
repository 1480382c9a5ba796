// What the scanner library's callback reports, kept for the interface thread. The
// callback runs on the library's thread: it copies frames (sizes checked first), sets
// flags and sounds the confirmations; the interface thread reads and clears them.
#pragma once

#include "capture/multifinger/gbms_library.h"
#include "capture/multifinger/grey_frame.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace vz::capture {

class AcquisitionLog;

// The error code stored when an event's frame does not fit the frame geometry.
inline constexpr int kFrameRefusedError = -1;

struct AcquisitionFlags {
    bool started = false;
    bool previewEnded = false;
    bool done = false;
    bool frameHeld = false;
    bool stopRequested = false;
    bool hasFinalImage = false;
    int errorCode = GBMSAPI_NO_ERROR;
    int frameCount = 0;
    unsigned int lastFrameFlags = 0;
    int finalWidth = 0;
    int finalHeight = 0;
    int resolution = 0;
    int quality = 0;
};

struct LiveFrame {
    GreyFrame image;
    unsigned int flags = 0;
};

class AcquisitionEvents {
public:
    AcquisitionEvents(const GbmsFunctions& api, const BeepLibrary& beep, AcquisitionLog& log);
    ~AcquisitionEvents();
    AcquisitionEvents(const AcquisitionEvents&) = delete;
    AcquisitionEvents& operator=(const AcquisitionEvents&) = delete;

    // The callback for GBMSAPI_StartAcquisition; the context is this object.
    static int VZ_CALL callback(unsigned int eventCode, const GBMSAPI_EventData* data, void* context);

    // Clears everything for a new acquisition of `fingerPosition` and takes callbacks again.
    void prepare(int fingerPosition, unsigned int deviceOptions);
    // The next callback returns 0.
    void requestStop();
    // Takes no more callbacks and waits for one in progress to return.
    void close();

    AcquisitionFlags flags() const;
    // The held frame, which a following frame may then replace.
    std::optional<LiveFrame> takeHeldFrame();
    GreyFrame finalImage() const;

    // Called on the library's thread after each event that changed something.
    void setNotify(std::function<void()> notify);

private:
    // The confirmation sound: the scanner's own when it has one, else the speaker beep.
    // Returns the library's code (GBMSAPI_NO_ERROR for the speaker).
    int sound() const;
    int handle(unsigned int eventCode, const GBMSAPI_EventData* data);
    // Stores the code; the callback then returns 0, which stops the acquisition.
    int fail(int errorCode);

    const GbmsFunctions& api_;
    const BeepLibrary& beep_;
    AcquisitionLog& log_;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = false;
    int inFlight_ = 0;
    int fingerPosition_ = 0;
    unsigned int deviceOptions_ = 0;
    AcquisitionFlags flags_;
    LiveFrame held_;
    GreyFrame final_;
    std::function<void()> notify_;
};

} // namespace vz::capture
