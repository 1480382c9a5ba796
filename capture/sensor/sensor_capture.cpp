#include "capture/sensor/sensor_capture.h"

#include "app/core/main_controller.h"
#include "capture/sensor/work_frame.h"
#include "capture/sensor/work_image_file.h"
#include "mosaic.h"
#include "platform/uiservices.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace vz::capture {
namespace {

const char* const kSensorOpenFailed =
    "打开指纹仪失败！这种情况有3个可能原因：\n1、没有USB连接线插好；\n2、设置中指纹仪型号选择错了；\n"
    "3、Windows系统中还没有装指纹仪对应的驱动程序；\n请先尝试排查故障。如果仍然不能排除，请再联系客服。";

void showWarning(QWidget* parent, const QString& text)
{
    uiServices().messageBox(parent, text, app::appCaption(), MessageButtons::Ok,
                            MessageIcon::Warning);
}

} // namespace

SensorCapture::SensorCapture(std::filesystem::path workImage, int exposure, Listener* listener)
    : workImage_(std::move(workImage)), exposure_(exposure), listener_(listener)
{
}

SensorCapture::~SensorCapture() { close(); }

void SensorCapture::setState(State state)
{
    state_.store(state);
    if (listener_)
        listener_->stateChanged(state);
}

bool SensorCapture::open(QWidget* messageParent)
{
    std::string error;
    sensor_ = FingerSensor::load(&error);
    if (!sensor_)
        std::fprintf(stderr, "sensor library: %s\n", error.c_str());
    if (!sensor_ || !sensor_->open()) {
        sensor_.reset();
        setState(State::Unavailable);
        showWarning(messageParent, QString::fromUtf8(kSensorOpenFailed));
        return false;
    }
    raw_.assign(kRawBytes, 0);
    work_.assign(kWorkBytes, 0);
    handOver_.assign(kWorkBytes, 0);
    sensor_->setGain(kSensorGain);
    sensor_->setExposure(exposure_);

    output_.assign(kWorkBytes, 0);
    int result = MOSAIC_Init();
    mosaicOpen_ = result == MOSAIC_ERROR_SUCCESS;
    if (mosaicOpen_)
        result = MOSAIC_Start(output_.data(), kWorkWidth, kWorkHeight);
    if (result != MOSAIC_ERROR_SUCCESS) {
        // Without a started roll every stitch would fail and show a blank print.
        char text[MOSAIC_ERROR_TEXT_SIZE] = {};
        MOSAIC_GetErrorInfo(result, text);
        close();
        setState(State::Unavailable);
        showWarning(messageParent, QString::fromUtf8(text));
        return false;
    }
    setState(State::Opened);
    return true;
}

void SensorCapture::start()
{
    std::lock_guard guard(closeLock_);
    if (state_.load() != State::Opened || closing_.load() || mosaicWorker_.running())
        return;
    mosaicWorker_.start([this](std::stop_token) { session(); });
}

void SensorCapture::close()
{
    std::lock_guard guard(closeLock_);
    if (state_.load() == State::Closed)
        return;
    const bool hadSensor = sensor_ != nullptr;
    if (hadSensor)
        setState(State::Closing);
    closing_.store(true);
    running_.store(false);
    // Wake whatever waits on the hand-over or a pause; a read blocked in the sensor
    // returns with its next frame, and nothing below runs before it has.
    closingEvent_.set();
    free_.set();
    ready_.set();
    mosaicWorker_.join();
    readWorker_.join();

    if (sensor_)
        sensor_->close();
    raw_.clear();
    work_.clear();
    handOver_.clear();
    if (mosaicOpen_) {
        MOSAIC_Stop();
        MOSAIC_Close();
        mosaicOpen_ = false;
    }
    output_.clear();
    sensor_.reset();
    std::error_code ec;
    // The upload zips the work folder whole: no stitching leftovers in it.
    if (hadSensor)
        std::filesystem::remove(workImage_, ec);
    setState(State::Closed);
}

void SensorCapture::pauseAfterFailedRead()
{
    // A sensor that fails at once must not spin this thread; closing ends the pause.
    closingEvent_.wait(std::chrono::milliseconds(10));
}

bool SensorCapture::readWorkFrame(std::uint8_t* raw, std::uint8_t* work)
{
    int width = 0, height = 0;
    const bool read = sensor_->readImage(raw, static_cast<int>(kRawBytes), width, height);
    // The size is checked whatever the result: a frame of another size is never cut.
    if ((read || width != 0 || height != 0) && !isRawFrameSize(width, height)) {
        if (refusedFrames_.fetch_add(1) == 0)
            std::fprintf(stderr, "sensor frame of %d x %d refused, expected %d x %d\n", width,
                         height, kRawWidth, kRawHeight);
        return false;
    }
    if (!read) {
        pauseAfterFailedRead();
        return false;
    }
    toWorkFrame(raw, work);
    return true;
}

void SensorCapture::session()
{
    while (waitForFinger()) {
        runRoll();
        if (closing_.load() || !restartRoll())
            break;
    }
}

bool SensorCapture::waitForFinger()
{
    if (closing_.load())
        return false;
    setState(State::WaitingForFinger);
    while (!closing_.load()) {
        if (readWorkFrame(raw_.data(), work_.data()) &&
            MOSAIC_IsFinger(work_.data(), kWorkWidth, kWorkHeight) > 0)
            return !closing_.load();
    }
    return false;
}

void SensorCapture::runRoll()
{
    setState(State::Stitching);
    // A frame left in the slot by the previous roll's reader must not open this roll.
    ready_.reset();
    free_.set();
    running_.store(true);
    readWorker_.start([this](std::stop_token) { readFrames(); });
    while (!closing_.load()) {
        ready_.wait();
        if (closing_.load())
            break;
        const int result = MOSAIC_DoMosaic(handOver_.data(), kWorkWidth, kWorkHeight);
        free_.set();
        if (closing_.load())
            break;
        const bool written =
            writeWorkImage(workImage_, output_.data(), kWorkWidth, kWorkHeight) == 1;
        if (listener_)
            listener_->stitched(result, written);
        if (result <= 0)
            break;
    }
    running_.store(false);
    free_.set();
    readWorker_.join();
}

void SensorCapture::readFrames()
{
    while (running_.load() && !closing_.load()) {
        if (!readWorkFrame(raw_.data(), work_.data()))
            continue;
        free_.wait();
        if (!running_.load() || closing_.load())
            break;
        std::copy(work_.begin(), work_.end(), handOver_.begin());
        ready_.set();
    }
}

bool SensorCapture::restartRoll()
{
    std::fill(output_.begin(), output_.end(), 0);
    const int result = MOSAIC_Start(output_.data(), kWorkWidth, kWorkHeight);
    if (result != MOSAIC_ERROR_SUCCESS)
        std::fprintf(stderr, "rollcam did not start a new roll: %d\n", result);
    return result == MOSAIC_ERROR_SUCCESS;
}

} // namespace vz::capture
