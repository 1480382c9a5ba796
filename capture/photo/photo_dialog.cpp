/*
 * Binds the photo session to the dialog's widgets, the camera and a walk timer. run() chooses and
 * opens a camera, lets the preview start shortly afterwards and enters the modal loop. Frames
 * arrive on the worker's thread and reach the preview widget through a queued call; taking, saving
 * and changing areas happen on the interface thread. After a save the timer may move on to the
 * next area. done() and the destructor both go through finish(), which has to stop the worker
 * before the camera is closed.
 */
#include "capture/photo/photo_dialog.h"

#include "app/core/main_controller.h"
#include "capture/photo/camera_choice_dialog.h"
#include "capture/photo/camera_ds.h"
#include "capture/photo/preview_worker.h"
#include "platform/uiservices.h"

#include "ui_photo_dialog.h"

namespace fs = std::filesystem;
using vz::capture::CameraImage;

namespace {

constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;
constexpr int kPreviewStartMs = 30;
constexpr int kWalkDelayMs = 2000;

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// A cancelled choice becomes -1, which OpenCamera takes as "no camera" and ends the dialog.
int chooseWithDialog(vz::capture::CCameraDS& camera, QWidget* parent)
{
    CDlgEnumCap choice(camera, parent);
    return choice.exec() == QDialog::Accepted ? choice.index() : -1;
}

// The area's mask from the program folder, else the one that ships with the program.
QImage loadMask(const vz::capture::PhotoSession& session)
{
    QImage mask(q(session.maskFile()));
    if (mask.isNull())
        mask.load(QStringLiteral(":/photo/masks/") + q(session.areaName()) + QStringLiteral(".png"));
    return mask;
}

// Fills only the folders left empty, so "/rec/12/a.bmp" as target gives the work folder "/rec/12".
// It runs in the constructor's initializer list because the session already loads its stored photo
// from the work folder while it is being built.
vz::capture::PhotoSessionSetup withWorkFolder(vz::capture::PhotoSessionSetup setup, const QString& target,
                                              const QString& recordFolder)
{
    if (setup.workFolder.empty())
        setup.workFolder = fs::path(target.toStdString()).parent_path();
    if (setup.recordFolder.empty())
        setup.recordFolder = recordFolder.toStdString();
    return setup;
}

} // namespace

CDlgVideo::CDlgVideo(const vz::capture::PhotoRequest& request, PhotoDialogSetup setup,
                     vz::capture::CCameraDS& camera, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::PhotoDialog>()),
      session_(withWorkFolder(std::move(setup.session), request.targetFile, request.recordFolder),
               (request.tabPrefix + request.areaName).toStdString(), request.targetFile.toStdString(),
               request.areaName.toStdString()),
      cameraSetting_(std::move(setup.cameraSetting)),
      camera_(camera),
      chooser_(chooseWithDialog)
{
    // Registers the compiled-in masks by hand: Qt does not do so by itself for resources in a
    // static library, and loadMask's fallback would then find nothing.
    Q_INIT_RESOURCE(photo_masks);
    ui_->setupUi(this);
    ui_->tabs->hide();
    for (const auto& tab : vz::capture::photoTabs())
        ui_->tabs->addTab(new QWidget(ui_->tabs), q(tab.title));

    const auto buttons = areaButtons();
    // A button's index is the area's index in the current tab, so the same buttons serve every
    // tab. The index is captured by value because the loop variable is gone when the click comes.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        connect(buttons[i], &QPushButton::clicked, this, [this, i] {
            session_.selectArea(static_cast<int>(i));
            showArea();
        });
    connect(ui_->takeButton, &QPushButton::clicked, this, &CDlgVideo::TakePhoto);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CDlgVideo::SavePhoto);
    connect(ui_->backButton, &QPushButton::clicked, this, &CDlgVideo::reject);
    walkTimer_.setSingleShot(true);
    connect(&walkTimer_, &QTimer::timeout, this, &CDlgVideo::WalkOn);

    showArea();
    ui_->autoNextBox->setChecked(true);
    // Set before the signal is connected, so that showing the stored state does not write it back
    // to the settings file.
    ui_->closeHelpBox->setChecked(session_.helpClosed());
    connect(ui_->closeHelpBox, &QCheckBox::toggled, this, [this](bool closed) {
        session_.setHelpClosed(closed);
        showHelp();
    });
    if (session_.singlePhoto()) {
        ui_->areaGroup->hide();
        ui_->autoNextBox->hide();
        adjustSize();
    }
}

CDlgVideo::~CDlgVideo()
{
    // Covers a dialog destroyed without done(). The worker's sink uses this object, so the thread
    // must be joined before the members go.
    finish();
}

bool CDlgVideo::OpenCamera()
{
    // The camera object outlives the dialog and may still be open, so it is closed before the
    // choice and the new opening.
    camera_.CloseCamera();
    // Without a capture window on Linux, source "0" takes the first camera directly.
    int index = 0;
    if (cameraSetting_ != "0") {
        index = chooser_(camera_, this);
        if (index < 0)
            return false;
    }
    if (!camera_.OpenCamera(index, false, kPhotoWidth, kPhotoHeight)) {
        vz::uiServices().messageBox(this, QStringLiteral("摄像头失败！"), vz::app::appCaption(),
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        return true;
    }
    // The timer fires only in a running event loop, so the preview starts inside exec(), once the
    // dialog is on its way to the screen.
    QTimer::singleShot(kPreviewStartMs, this, &CDlgVideo::startPreview);
    return true;
}

bool CDlgVideo::run()
{
    if (!OpenCamera()) {
        done(Rejected);
        return false;
    }
    return exec() == Accepted;
}

void CDlgVideo::startPreview()
{
    // The dialog may have ended, or the camera been closed, between setting the timer and this
    // call.
    if (ended_ || worker_ || !camera_.IsOpen())
        return;
    CameraPreview* preview = ui_->preview;
    worker_ = std::make_unique<vz::capture::PreviewWorker>(camera_, [this, preview](const CameraImage& image) {
        // One frame on its way at a time: a busy interface thread drops frames, not memory.
        if (framePending_.exchange(true))
            return;
        // QImage only wraps the worker's buffer, which the next frame overwrites, so the copy must
        // be made before posting. The row length is given because QImage otherwise expects rows
        // padded to 4 bytes: 638 pixels take 1914 bytes here, not 1916.
        const QImage frame = QImage(image.rgb.data(), image.width, image.height, image.width * 3,
                                    QImage::Format_RGB888)
                                 .copy();
        // With the widget as context the call runs on the interface thread, and Qt drops it if the
        // widget is destroyed first.
        QMetaObject::invokeMethod(
            preview,
            [this, preview, frame] {
                framePending_ = false;
                preview->setFrame(frame);
            },
            Qt::QueuedConnection);
    });
    worker_->start();
}

void CDlgVideo::stopPreview()
{
    // Joining on the interface thread cannot deadlock, since the sink only posts its call and
    // never waits for that thread.
    if (worker_) {
        worker_->stop();
        worker_.reset();
    }
}

bool CDlgVideo::previewRunning() const
{
    return worker_ && worker_->running();
}

void CDlgVideo::showHelp()
{
    ui_->preview->setMask(session_.helpClosed() ? QImage() : loadMask(session_));
}

std::array<CMyButton*, 8> CDlgVideo::areaButtons() const
{
    return {ui_->areaButton0, ui_->areaButton1, ui_->areaButton2, ui_->areaButton3,
            ui_->areaButton4, ui_->areaButton5, ui_->areaButton6, ui_->areaButton7};
}

// Brings the controls in line with the session after a change of area or a save. A single photo
// has no walk, so tabs and buttons are left alone.
void CDlgVideo::showArea()
{
    ui_->photoLabel->setText(q(session_.areaText()));
    ui_->photo->LoadFileData(q(session_.photoFile()));
    ui_->photo->DrawWithMode(CStaticPicture::Stretched, 1);
    showHelp();
    const vz::capture::PhotoWalk* walk = session_.walk();
    if (!walk)
        return;
    ui_->tabs->setCurrentIndex(walk->position().tab);
    const auto buttons = areaButtons();
    const auto& areas = walk->tab().areas;
    const QString folder = q(session_.photoFile().parent_path());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // In a tab with six areas, buttons 6 and 7 get an empty item, which clears what an earlier
        // tab put there.
        if (i >= areas.size()) {
            buttons[i]->SetItem({});
            continue;
        }
        buttons[i]->SetItem({q(areas[i].name), q(areas[i].label)});
        buttons[i]->RefreshCapturedMark(folder, QString());
        buttons[i]->setDown(static_cast<int>(i) == walk->position().area);
    }
}

void CDlgVideo::TakePhoto()
{
    // A copy taken under the camera's lock: never the image the preview is filling.
    const auto frame = camera_.LastFrame();
    // There is no frame while the camera is closed or before the first good one; the press then
    // changes nothing.
    if (!frame)
        return;
    session_.takePhoto(*frame);
    ui_->photo->LoadFileData(q(session_.takenFrameFile()));
    ui_->photo->DrawWithMode(CStaticPicture::Stretched, 1);
}

void CDlgVideo::SavePhoto()
{
    if (!session_.save()) {
        vz::uiServices().messageBox(this, QStringLiteral("保存照片失败!"), vz::app::appCaption(),
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        showArea();
        return;
    }
    ui_->statusLabel->setText(QStringLiteral("保存成功:") + q(session_.areaName()));
    showArea();
    if (session_.singlePhoto()) {
        accept();
        return;
    }
    // Saving again within the delay restarts the timer, so two quick saves still move on by one
    // area.
    if (ui_->autoNextBox->isChecked())
        walkTimer_.start(kWalkDelayMs);
}

void CDlgVideo::WalkOn()
{
    if (ended_)
        return;
    if (session_.walkOn())
        showArea();
    else
        done(Accepted);
}

void CDlgVideo::finish()
{
    if (ended_)
        return;
    // Set first, so that the destructor's call after done() returns at once and nothing is closed
    // twice.
    ended_ = true;
    walkTimer_.stop();
    // The preview thread is joined before the camera it reads is closed.
    stopPreview();
    camera_.CloseCamera();
    session_.removeFrameFiles();
}

void CDlgVideo::done(int)
{
    // The argument is ignored: going back after one saved area still ends with Accepted, and
    // accept() without a save with Rejected.
    finish();
    QDialog::done(session_.anySaved() ? Accepted : Rejected);
}
