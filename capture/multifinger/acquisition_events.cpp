/*
 * Turns the scanner library's events into flags and frame copies that another thread polls. The
 * callback lets an event in only between prepare and close, and not after requestStop, then passes
 * it to handle, which records the result under mutex_, and finally runs the notify function.
 * inFlight_ counts the callbacks inside, and both prepare and close wait on idle_ until it is
 * zero. mutex_ is not recursive, so sound and fail, which lock it, must be called without holding
 * it.
 */
#include "capture/multifinger/acquisition_events.h"

#include "capture/multifinger/acquisition_log.h"

namespace vz::capture {
namespace {

constexpr int kBeepFrequency = 4000;
constexpr int kBeepMilliseconds = 200;

GreyFrame copyFrame(const GBMSAPI_EventData& data)
{
    const std::size_t size = std::size_t(data.width) * std::size_t(data.height);
    return {data.width, data.height, std::vector<std::uint8_t>(data.frame, data.frame + size)};
}

bool carriesFrame(const GBMSAPI_EventData* data)
{
    return data && data->frame && frameSizeFits(data->width, data->height);
}

} // namespace

AcquisitionEvents::AcquisitionEvents(const GbmsFunctions& api, const BeepLibrary& beep,
                                     AcquisitionLog& log)
    : api_(api), beep_(beep), log_(log)
{
}

AcquisitionEvents::~AcquisitionEvents()
{
    close();
}

int VZ_CALL AcquisitionEvents::callback(unsigned int eventCode, const GBMSAPI_EventData* data,
                                        void* context)
{
    auto* self = static_cast<AcquisitionEvents*>(context);
    if (!self)
        return 0;
    {
        // Checking open_ and raising inFlight_ under one lock leaves no gap: close either sees
        // this callback counted or has already turned it away.
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (!self->open_ || self->flags_.stopRequested)
            return 0;
        ++self->inFlight_;
    }
    const int result = self->handle(eventCode, data);
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        notify = self->notify_;
    }
    // Runs without the lock, so it may call flags or takeHeldFrame, but this callback still counts
    // as in flight: calling close or prepare from it would wait for itself for ever.
    if (notify)
        notify();
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        --self->inFlight_;
    }
    self->idle_.notify_all();
    return result;
}

int AcquisitionEvents::handle(unsigned int eventCode, const GBMSAPI_EventData* data)
{
    switch (eventCode) {
    case GBMSAPI_EVENT_STARTED: {
        log_.clear();
        bool display = false;
        int position = 0;
        {
            // The options are copied out, so the library call below runs without the lock.
            std::lock_guard<std::mutex> lock(mutex_);
            display = deviceOptions_ & GBMSAPI_OPTION_DISPLAY;
            position = fingerPosition_;
        }
        if (display) {
            if (const int code = api_.prepareAcquisitionScreen(position); code != GBMSAPI_NO_ERROR)
                return fail(code);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        flags_.started = true;
        return 1;
    }
    case GBMSAPI_EVENT_FRAME: {
        if (!carriesFrame(data))
            return fail(kFrameRefusedError);
        std::lock_guard<std::mutex> lock(mutex_);
        ++flags_.frameCount;
        // A waiting frame is kept and newer ones are only counted: with three frames before the
        // next takeHeldFrame, frameCount rises by 3 and the first is the one handed out.
        if (!flags_.frameHeld) {
            held_ = {copyFrame(*data), data->frameFlags};
            flags_.lastFrameFlags = data->frameFlags;
            flags_.frameHeld = true;
        }
        return 1;
    }
    case GBMSAPI_EVENT_PREVIEW_END: {
        log_.append("PREVIEW END");
        if (const int code = sound(); code != GBMSAPI_NO_ERROR)
            return fail(code);
        std::lock_guard<std::mutex> lock(mutex_);
        flags_.previewEnded = true;
        return 1;
    }
    case GBMSAPI_EVENT_ACQUISITION_END: {
        if (const int code = sound(); code != GBMSAPI_NO_ERROR)
            return fail(code);
        if (!carriesFrame(data))
            return fail(kFrameRefusedError);
        GreyFrame image = copyFrame(*data);
        // The image and its flags are set under one lock, so a reader that sees done from this
        // event also sees hasFinalImage.
        std::lock_guard<std::mutex> lock(mutex_);
        final_ = std::move(image);
        flags_.hasFinalImage = true;
        flags_.finalWidth = data->width;
        flags_.finalHeight = data->height;
        flags_.resolution = data->resolution;
        flags_.quality = data->quality;
        flags_.done = true;
        return 1;
    }
    case GBMSAPI_EVENT_STOPPED: {
        if (const int code = sound(); code != GBMSAPI_NO_ERROR)
            return fail(code);
        std::lock_guard<std::mutex> lock(mutex_);
        // If no final image came before, done stands without hasFinalImage, which the reader takes
        // as an end without a picture.
        flags_.done = true;
        return 1;
    }
    default:
        return 1;
    }
}

int AcquisitionEvents::fail(int errorCode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    flags_.errorCode = errorCode;
    return 0;
}

int AcquisitionEvents::sound() const
{
    unsigned int options = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        options = deviceOptions_;
    }
    if (options & GBMSAPI_OPTION_SOUND)
        return api_.soundRequest(12, 2, 1);
    beep_.beep(kBeepFrequency, kBeepMilliseconds);
    return GBMSAPI_NO_ERROR;
}

void AcquisitionEvents::prepare(int fingerPosition, unsigned int deviceOptions)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A late callback must be out before the reset, or it would write the old acquisition's
    // results into the new flags.
    idle_.wait(lock, [this] { return inFlight_ == 0; });
    fingerPosition_ = fingerPosition;
    deviceOptions_ = deviceOptions;
    flags_ = {};
    held_ = {};
    final_ = {};
    open_ = true;
}

void AcquisitionEvents::requestStop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    flags_.stopRequested = true;
}

void AcquisitionEvents::close()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Cleared before waiting, so no new callback gets in while the last one finishes.
    open_ = false;
    idle_.wait(lock, [this] { return inFlight_ == 0; });
}

AcquisitionFlags AcquisitionEvents::flags() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return flags_;
}

std::optional<LiveFrame> AcquisitionEvents::takeHeldFrame()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!flags_.frameHeld)
        return std::nullopt;
    flags_.frameHeld = false;
    // The moved-from held_ is not read again: frameHeld goes back up only after a new frame is
    // stored.
    return std::move(held_);
}

GreyFrame AcquisitionEvents::finalImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return final_;
}

void AcquisitionEvents::setNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = std::move(notify);
}

} // namespace vz::capture
