// The multi-finger capture without its window: the scanner library and device, the
// acquisition of the current finger, and the walk through the ten fingers with the
// save of each one into the work folder and the record. Interface thread only, apart
// from the library's callback thread inside AcquisitionEvents.
#pragma once

#include "capture/multifinger/acquisition_events.h"
#include "capture/multifinger/acquisition_log.h"
#include "capture/multifinger/acquisition_machine.h"
#include "capture/multifinger/finger_walk.h"
#include "capture/multifinger/gbms_library.h"

#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vz::capture {

class MultiFingerView : public AcquisitionView {
public:
    // The caption and the area label.
    virtual void showFingerName(const QString& name) = 0;
    // The stored-image picture: the file's image, or white for an empty path.
    virtual void showStoredFile(const std::filesystem::path& file) = 0;
    virtual void showStoredFrame(const GreyFrame& frame) = 0;
    // The finger buttons: which fingers have an image, and which one is current.
    virtual void showFingerMarks(const std::array<bool, kFingerCount>& captured, int current) = 0;
    // "重新采样" works only with an open device.
    virtual void setRestartEnabled(bool enabled) = 0;
};

struct MultiFingerSetup {
    std::filesystem::path workFolder;     // where "<finger>_a.bmp" is written
    std::filesystem::path recordFolder;   // where its scrambled copy goes
    int position = 0;                     // the finger to start with, 0 to 9
    std::string libraryFile = kGbmsLibraryFile;
    std::string beepFile = kBeepLibraryFile;
    std::filesystem::path logFile = AcquisitionLog::defaultFile();
    FakeFingerThresholds thresholds;
};

class MultiFingerCapture {
public:
    // Clears the enhancement switch: this family's images are stored as scanned.
    MultiFingerCapture(MultiFingerSetup setup, MultiFingerView& view);
    // Stops the acquisition and waits for the library's thread before anything goes.
    ~MultiFingerCapture();
    MultiFingerCapture(const MultiFingerCapture&) = delete;
    MultiFingerCapture& operator=(const MultiFingerCapture&) = delete;

    // Binds the library and opens the first scanner, with a message when that fails;
    // then starts the current finger. True when the device is open.
    bool open();
    bool deviceOpen() const { return machine_ != nullptr; }

    // One timer tick: shows the current finger the first time, then steps the machine.
    StepResult tick();
    // A finger button: that finger, started at once; its own button does nothing.
    void selectFinger(int index);
    // "重新采样": the current finger from the start.
    void restartFinger();
    // ">>" and "保存": writes the final image, copies it into the record and moves to
    // the next finger without an image. Close when all ten have one; nothing happens
    // before the acquisition has a final image or while a save runs.
    StepResult saveAndNext();
    // "结束采集" and closing: ends the acquisition.
    void end();

    // Called on the library's thread after each event (the dialog posts a step).
    void setEventNotify(std::function<void()> notify);

    const FingerWalk& walk() const { return walk_; }
    const AcquisitionMachine* machine() const { return machine_.get(); }

private:
    void startFinger();
    void showFinger();
    bool save(const GreyFrame& image);

    MultiFingerSetup setup_;
    MultiFingerView& view_;
    FingerWalk walk_;
    AcquisitionLog log_;
    std::unique_ptr<GbmsLibrary> library_;
    std::unique_ptr<BeepLibrary> beep_;
    std::unique_ptr<AcquisitionEvents> events_;
    std::unique_ptr<AcquisitionMachine> machine_;
    std::function<void()> notify_;
    bool shown_ = false;
    bool saving_ = false;
};

// "打开指纹仪失败！..." with its three reasons.
QString scannerOpenFailedText();

} // namespace vz::capture
