#include "capture/livescan/capture_finger2_dialog.h"

#include "app/core/main_controller.h"
#include "capture/relay/gray_bmp.h"
#include "capture/relay/relay_binding.h"
#include "platform/text.h"
#include "platform/uiservices.h"

#include "ui_live_scan_dialog.h"

using vz::MessageButtons;
using vz::MessageIcon;
using vz::capture::LiveScanSession;

namespace {

constexpr std::size_t kAreaNameCapacity = 20;

} // namespace

CDlgCapFinger2::CDlgCapFinger2(const QString& areaName, const QString& existingImage,
                               const QString& areaBasePath, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::LiveScanDialog>()),
      areaName_(QString::fromStdString(vz::cutUtf8ForGbkCapacity(areaName.toStdString(), kAreaNameCapacity))),
      areaBasePath_(areaBasePath),
      workImage_(std::filesystem::path(areaBasePath.toStdString()).parent_path() / "Finger.bmp")
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui_->takeButton, &QPushButton::clicked, this, &CDlgCapFinger2::takeWorkImage);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CDlgCapFinger2::save);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->setupButton, &QPushButton::clicked, this, [this] { session_->setup(); });
    connect(ui_->enhanceCheck, &QCheckBox::toggled, this,
            [](bool on) { vz::capture::enhancementSwitch = on ? 1 : 0; });

    openDevice();
    setWindowTitle(areaName_);
    ui_->areaLabel->setText(areaName_);
    ui_->enhanceCheck->setChecked(vz::capture::enhancementSwitch.load() != 0);
    // The taken print on white, as the preview shows it.
    QPalette paper = ui_->takenPicture->palette();
    paper.setColor(QPalette::Window, Qt::white);
    ui_->takenPicture->setPalette(paper);
    ui_->takenPicture->setAutoFillBackground(true);
    ui_->takenPicture->LoadFileData(existingImage);
    ui_->takenPicture->DrawWithMode(CStaticPicture::Stretched, 1);
}

CDlgCapFinger2::~CDlgCapFinger2()
{
    session_->release();
}

void CDlgCapFinger2::openDevice()
{
    session_ = std::make_unique<LiveScanSession>(vz::capture::liveScanTable(), vz::capture::mosaicTable(),
                                                 workImage_);
    const auto opened = session_->open(static_cast<VzWindowId>(ui_->preview->winId()));
    auto& ui = vz::uiServices();
    if (opened == LiveScanSession::Opened::InitFailed)
        ui.messageBox(parentWidget(), QStringLiteral("Open scanner failed"), QStringLiteral("Error"),
                      MessageButtons::Ok, MessageIcon::Error);
    if (opened != LiveScanSession::Opened::Yes) {
        ui.messageBox(parentWidget(), QStringLiteral("打开设备失败!"), vz::app::appCaption(), MessageButtons::Ok,
                      MessageIcon::None);
        return;
    }
    if (session_->mosaicFailed())
        ui.messageBox(parentWidget(), QStringLiteral("Open mosaic failed"), QStringLiteral("Error"),
                      MessageButtons::Ok, MessageIcon::Error);
}

void CDlgCapFinger2::takeWorkImage()
{
    ui_->takenPicture->LoadFileData(QString::fromStdString(workImage_.string()));
    ui_->takenPicture->DrawWithMode(CStaticPicture::Stretched, 1);
    ui_->saveButton->setEnabled(true);
}

void CDlgCapFinger2::save()
{
    const QString target = areaBasePath_ + QStringLiteral("_a.bmp");
    if (ui_->takenPicture->SaveFileData(target) <= 0) {
        vz::uiServices().messageBox(this, QStringLiteral("保存失败!\n") + target, QStringLiteral("错误"),
                                    MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    accept();
}

void CDlgCapFinger2::done(int result)
{
    session_->release();
    QDialog::done(result);
}
