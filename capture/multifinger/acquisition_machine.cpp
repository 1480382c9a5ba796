/*
 * Drives one finger's acquisition as a state machine that a caller advances by repeating step.
 * Each call reads the flags that the library's callbacks left in events_, then moves from
 * WaitStart through scanner, first frame and preview to WaitAcquisitionEnd, showing frames in the
 * view on the way. An error or an end without an image stops the library and returns to WaitStart,
 * where a later step tries again. The answer is StepResult::Close instead of Continue when the
 * screen session is closed or a threshold is refused.
 */
#include "capture/multifinger/acquisition_machine.h"

#include "app/core/main_controller.h"
#include "platform/uiservices.h"

namespace vz::capture {
namespace {

// Limits of the scanner display's stop screen, in the library's percent scale.
constexpr int kArtefactLimit = 20;
constexpr int kArtefactIntermediateLimit = 10;
constexpr int kQualityIntermediateLimit = 50;
constexpr int kContrastIntermediateLimit = 30;
constexpr int kCompletenessIntermediateLimit = 70;

// Lower hardware thresholds are not sent to the device: 9 is skipped, 10 is set.
constexpr int kMinimumHardwareThreshold = 10;

} // namespace

AcquisitionMachine::AcquisitionMachine(const GbmsFunctions& api, AcquisitionEvents& events,
                                       AcquisitionView& view, unsigned int deviceOptions,
                                       FakeFingerThresholds thresholds)
    : api_(api), events_(events), view_(view), options_(deviceOptions), thresholds_(thresholds)
{
}

void AcquisitionMachine::beginFinger(int positionCode)
{
    // Ends a running acquisition first, so no callback of the old finger is left when the fields
    // change.
    stop();
    positionCode_ = positionCode;
    state_ = AcquisitionState::WaitStart;
    firstTick_ = true;
    halted_ = false;
    finished_ = false;
    lastShown_ = {};
    view_.setNextEnabled(false);
}

void AcquisitionMachine::stop()
{
    if (!running_)
        return;
    // The order matters: the stop request makes callbacks return 0 while the library winds down,
    // and close then waits for one still inside. Thanks to the running_ check a second stop does
    // nothing.
    events_.requestStop();
    api_.stopAcquisition();
    api_.releaseAcquisition();
    events_.close();
    running_ = false;
}

bool AcquisitionMachine::readDeviceOptions()
{
    unsigned int options = 0;
    if (api_.getDeviceOptions(&options) != GBMSAPI_NO_ERROR)
        return false;
    options_ = options;
    return true;
}

StepResult AcquisitionMachine::step()
{
    if (halted_)
        return StepResult::Continue;
    // One snapshot of the flags serves the whole step, so flags set meanwhile are judged at the
    // next one.
    const AcquisitionFlags flags = events_.flags();
    const bool failed = flags.errorCode != GBMSAPI_NO_ERROR;
    switch (state_) {
    case AcquisitionState::WaitStart:
        return startAcquisition();
    case AcquisitionState::WaitScanner:
        // A fast library may report the start and the end between two steps: a start
        // always goes on, so that its frames and final image are not thrown away.
        if (!failed && flags.started) {
            state_ = AcquisitionState::WaitFirstFrame;
        } else if (failed || flags.done) {
            readDeviceOptions();
            if (options_ & GBMSAPI_OPTION_DISPLAY) {
                api_.resetDisplay();
                // With no error code, an end before any start is reported as 1.
                api_.showError("ERROR IN ACQUISITION", failed ? flags.errorCode : 1);
            }
            backToStart();
        }
        break;
    case AcquisitionState::WaitFirstFrame:
        if (failed) {
            backToStart();
        } else if (auto frame = events_.takeHeldFrame()) {
            view_.showLiveFrame(frame->image);
            lastShown_ = std::move(frame->image);
            // A first frame without the preview flag means there is no preview to wait for, so
            // afterPreview is skipped too.
            state_ = (frame->flags & GBMSAPI_FRAME_PREVIEW) ? AcquisitionState::WaitPreviewEnd
                                                            : AcquisitionState::WaitAcquisitionEnd;
        } else if (flags.done) {
            if (flags.hasFinalImage)
                state_ = AcquisitionState::WaitAcquisitionEnd;
            else
                backToStart();
        }
        break;
    case AcquisitionState::WaitPreviewEnd:
        readDeviceOptions();
        if (failed) {
            backToStart();
            break;
        }
        showHeldFrame();
        // Tested before done: if both came between two steps, afterPreview still runs.
        if (flags.previewEnded) {
            afterPreview();
            state_ = AcquisitionState::WaitAcquisitionEnd;
        } else if (flags.done) {
            state_ = AcquisitionState::WaitAcquisitionEnd;
        }
        break;
    case AcquisitionState::WaitAcquisitionEnd:
        // After finishing, done stays set in events_, so without this check every later step would
        // show the final image again.
        if (finished_)
            break;
        readDeviceOptions();
        if (failed) {
            backToStart();
            break;
        }
        showHeldFrame();
        if (flags.done) {
            if (!flags.hasFinalImage) {
                // Stopped without an image: nothing to save, so the finger starts again.
                backToStart();
                break;
            }
            view_.showLiveFrame(events_.finalImage());
            stop();
            finished_ = true;
            view_.setNextEnabled(true);
        }
        break;
    }
    return StepResult::Continue;
}

StepResult AcquisitionMachine::startAcquisition()
{
    // The first attempt for a finger starts without asking for the device's state; every later
    // one, after a failure or a refused start, waits until scanner or screen is ready.
    if (!firstTick_) {
        if (!readDeviceOptions()) {
            // Raised before the box opens, so a step arriving while it is on screen returns at
            // once instead of opening another. Only beginFinger lowers it.
            halted_ = true;
            uiServices().messageBox(nullptr, QStringLiteral("不能获取设备参数！"), app::appCaption(),
                                    MessageButtons::Ok, MessageIcon::Warning);
            return StepResult::Continue;
        }
        bool ready = false;
        unsigned char scanner = 0;
        if (api_.getScannerStatus(&scanner) == GBMSAPI_NO_ERROR && scanner == GBMSAPI_SCANNER_READY)
            ready = true;
        if (options_ & GBMSAPI_OPTION_DISPLAY) {
            unsigned char screen = 0;
            if (api_.getScreenStatus(&screen) == GBMSAPI_NO_ERROR) {
                if (screen == GBMSAPI_SCREEN_SESSION_CLOSED)
                    return StepResult::Close;
                if (screen == GBMSAPI_SCREEN_READY || screen == GBMSAPI_SCREEN_IDLE)
                    ready = true;
            }
        }
        if (!ready)
            return StepResult::Continue;
    }
    firstTick_ = false;
    view_.showLiveFrame(GreyFrame::white());
    lastShown_ = {};
    // Must come before startAcquisition: callbacks are turned away until prepare opens events_,
    // and flags left from the last attempt would be taken for this one's.
    events_.prepare(positionCode_, options_);
    if (api_.getDeviceFeatures(&features_) != GBMSAPI_NO_ERROR)
        return StepResult::Continue;
    // The setter runs only when the device has the feature and the threshold is high enough, so
    // lacking the feature is no reason to close.
    if ((features_ & GBMSAPI_FEATURE_HARDWARE_FAKE_FINGER) &&
        thresholds_.hardware >= kMinimumHardwareThreshold &&
        api_.setHardwareFakeFingerThreshold(thresholds_.hardware) != GBMSAPI_NO_ERROR)
        return StepResult::Close;
    // Here 0 is already sent; a negative threshold leaves the device's setting alone.
    if ((features_ & GBMSAPI_FEATURE_SOFTWARE_FAKE_FINGER) && thresholds_.software >= 0 &&
        api_.setSoftwareFakeFingerThreshold(thresholds_.software) != GBMSAPI_NO_ERROR)
        return StepResult::Close;
    // The callback casts its context back to AcquisitionEvents, so it has to be &events_. A
    // refused start leaves the state at WaitStart, and the next step tries again.
    if (api_.startAcquisition(positionCode_, 0, 2, &AcquisitionEvents::callback, &events_, 0, 0, 0,
                              0) != GBMSAPI_NO_ERROR)
        return StepResult::Continue;
    running_ = true;
    state_ = AcquisitionState::WaitScanner;
    return StepResult::Continue;
}

void AcquisitionMachine::backToStart()
{
    stop();
    state_ = AcquisitionState::WaitStart;
}

void AcquisitionMachine::showHeldFrame()
{
    if (auto frame = events_.takeHeldFrame()) {
        view_.showLiveFrame(frame->image);
        // Moved only after the view has had it; afterPreview reads it later.
        lastShown_ = std::move(frame->image);
    }
}

void AcquisitionMachine::afterPreview()
{
    if (options_ & GBMSAPI_OPTION_DISPLAY) {
        unsigned int lcd = 0;
        if (api_.getLcdFeatures(&lcd) == GBMSAPI_NO_ERROR && lcd != 0) {
            api_.setArtefactLimit(kArtefactLimit);
            api_.setArtefactIntermediateLimit(kArtefactIntermediateLimit);
            api_.setQualityIntermediateLimit(kQualityIntermediateLimit);
            api_.setContrastIntermediateLimit(kContrastIntermediateLimit);
            api_.setCompletenessIntermediateLimit(kCompletenessIntermediateLimit);
        }
    }
    if (features_ & GBMSAPI_FEATURE_HARDWARE_FAKE_FINGER) {
        int fake = 0;
        api_.hardwareFakeFingerDetection(&fake);
    }
    if (!lastShown_.empty()) {
        int quality = 0, segments = 0;
        api_.getImageQuality(lastShown_.pixels.data(), lastShown_.width, lastShown_.height, &quality);
        api_.getSegmentCount(lastShown_.pixels.data(), lastShown_.width, lastShown_.height, &segments);
    }
}

} // namespace vz::capture
