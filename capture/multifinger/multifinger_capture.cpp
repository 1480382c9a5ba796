#include "capture/multifinger/multifinger_capture.h"

#include "app/core/main_controller.h"
#include "app/core/record_files.h"
#include "capture/relay/gray_bmp.h"
#include "platform/uiservices.h"

namespace vz::capture {

QString scannerOpenFailedText()
{
    return QStringLiteral("打开指纹仪失败！这种情况有3个可能原因：\n1、没有USB连接线插好；\n"
                          "2、设置中指纹仪型号选择错了；\n3、Windows系统中还没有装指纹仪对应的驱动程序；\n"
                          "请先尝试排查故障。如果仍然不能排除，请再联系客服。");
}

namespace {

void warn(const QString& text)
{
    uiServices().messageBox(nullptr, text, app::appCaption(), MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

MultiFingerCapture::MultiFingerCapture(MultiFingerSetup setup, MultiFingerView& view)
    : setup_(std::move(setup)), view_(view), walk_(setup_.workFolder, setup_.position),
      log_(setup_.logFile)
{
    enhancementSwitch = 0;
}

MultiFingerCapture::~MultiFingerCapture()
{
    end();
    if (events_)
        events_->close();
}

bool MultiFingerCapture::open()
{
    library_ = GbmsLibrary::load(setup_.libraryFile);
    if (!library_) {
        warn(scannerOpenFailedText());
        return false;
    }
    const GbmsFunctions& api = library_->api();
    GBMSAPI_DeviceInfo devices[GBMSAPI_MAX_DEVICES] = {};
    int count = 0;
    if (api.getAttachedDeviceList(devices, GBMSAPI_MAX_DEVICES, &count) != GBMSAPI_NO_ERROR ||
        count <= 0) {
        warn(scannerOpenFailedText());
        return false;
    }
    if (api.openDevice(&devices[0]) != GBMSAPI_NO_ERROR) {
        warn(QStringLiteral("不能启用指纹仪！"));
        return false;
    }
    unsigned int options = 0;
    if (api.getDeviceOptions(&options) != GBMSAPI_NO_ERROR)
        options = 0;
    beep_ = std::make_unique<BeepLibrary>(setup_.beepFile);
    events_ = std::make_unique<AcquisitionEvents>(api, *beep_, log_);
    events_->setNotify(notify_);
    machine_ = std::make_unique<AcquisitionMachine>(api, *events_, view_, options, setup_.thresholds);
    view_.setRestartEnabled(true);
    startFinger();
    return true;
}

void MultiFingerCapture::setEventNotify(std::function<void()> notify)
{
    notify_ = std::move(notify);
    if (events_)
        events_->setNotify(notify_);
}

void MultiFingerCapture::startFinger()
{
    view_.setNextEnabled(false);
    if (!machine_)
        return;
    machine_->beginFinger(FingerWalk::positionCode(walk_.current()));
    view_.showLiveFrame(GreyFrame::white());
}

void MultiFingerCapture::showFinger()
{
    const int current = walk_.current();
    view_.showStoredFile(walk_.captured(current) ? walk_.workImage(current) : std::filesystem::path());
    std::array<bool, kFingerCount> captured{};
    for (int i = 0; i < kFingerCount; ++i)
        captured[static_cast<std::size_t>(i)] = walk_.captured(i);
    view_.showFingerMarks(captured, current);
    view_.showFingerName(QString::fromStdString(FingerWalk::name(current)));
}

StepResult MultiFingerCapture::tick()
{
    if (!shown_) {
        shown_ = true;
        showFinger();
    }
    return machine_ ? machine_->step() : StepResult::Continue;
}

void MultiFingerCapture::selectFinger(int index)
{
    if (index < 0 || index >= kFingerCount || index == walk_.current())
        return;
    walk_.select(index);
    startFinger();
    showFinger();
}

void MultiFingerCapture::restartFinger()
{
    startFinger();
}

StepResult MultiFingerCapture::saveAndNext()
{
    if (saving_ || !machine_ || !machine_->finished())
        return StepResult::Continue;
    saving_ = true;
    view_.setNextEnabled(false);
    const GreyFrame image = machine_->finalImage();
    view_.showStoredFrame(image);
    machine_->stop();
    if (!save(image)) {
        uiServices().messageBox(nullptr, QStringLiteral("保存失败！"), QStringLiteral("提示"),
                                MessageButtons::Ok, MessageIcon::Error);
        view_.setNextEnabled(true);
        saving_ = false;
        return StepResult::Continue;
    }
    saving_ = false;
    const auto next = walk_.nextToCapture();
    if (!next)
        return StepResult::Close;
    walk_.select(*next);
    startFinger();
    showFinger();
    return StepResult::Continue;
}

bool MultiFingerCapture::save(const GreyFrame& image)
{
    if (image.empty() || setup_.recordFolder.empty())
        return false;
    const int current = walk_.current();
    const std::filesystem::path work = walk_.workImage(current);
    // The writer may put the pixels through the tone curve in place.
    std::vector<std::uint8_t> pixels = image.pixels;
    if (!WriteGrayBmp(work, pixels.data(), image.width, image.height))
        return false;
    return app::scrambleCopyFile(work, setup_.recordFolder / FingerWalk::imageName(current));
}

void MultiFingerCapture::end()
{
    if (machine_)
        machine_->stop();
}

} // namespace vz::capture
