/*
 * Runs the capture window: it owns the widgets and the timer, and passes clicks and ticks on to
 * the capture object, which decides what happens. The capture answers in two ways, through the
 * view methods that paint pictures, name and finger marks, and through a step result that can
 * close the dialog. Steps come from the timer and from calls queued by the library's thread, so
 * the widgets are touched on the interface thread. Closing runs through done(), which ends the
 * acquisition before the dialog goes.
 */
#include "capture/multifinger/multifinger_dialog.h"

#include "ui_multifinger_dialog.h"

#include <QIcon>

// Stays outside any namespace because Q_INIT_RESOURCE declares the function it calls, and within a
// namespace that declaration would name another one.
static void initMultiFingerResources()
{
    Q_INIT_RESOURCE(multifinger);
}

namespace {

constexpr int kTickMilliseconds = 30;

} // namespace

CDlgCapFinger4::CDlgCapFinger4(vz::capture::MultiFingerSetup setup, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MultiFingerDialog>())
{
    // The icons are read from the compiled-in resources, so these must be registered first.
    initMultiFingerResources();
    doneIcon_ = QIcon(QStringLiteral(":/multifinger/icons/finger_done.png"));
    todoIcon_ = QIcon(QStringLiteral(":/multifinger/icons/finger_todo.png"));
    ui_->setupUi(this);
    setStyleSheet(QStringLiteral(
        "QDialog { background: rgb(165,225,255); }"
        "QLabel { background: transparent; }"
        "QLabel#areaLabel { font-size: 16pt; font-weight: bold; color: rgb(0,60,120); }"
        "QToolButton { background: rgb(205,238,255); border: 1px solid rgb(110,170,210);"
        " border-radius: 4px; padding: 2px; }"
        "QToolButton:checked { background: rgb(255,244,190); border: 2px solid rgb(230,140,0); }"));
    ui_->saveButton->hide();
    ui_->restartButton->hide();
    for (int i = 0; i < vz::capture::kFingerCount; ++i)
        connect(fingerButton(i), &QToolButton::clicked, this, [this, i] {
            capture_->selectFinger(i);
            // A click toggles the button; the capture alone decides which one is current.
            applyFingerMarks();
        });
    connect(ui_->nextButton, &QPushButton::clicked, this, [this] { act(capture_->saveAndNext()); });
    connect(ui_->saveButton, &QPushButton::clicked, this, [this] { act(capture_->saveAndNext()); });
    connect(ui_->endButton, &QPushButton::clicked, this, [this] { endCapture(); });
    connect(ui_->restartButton, &QPushButton::clicked, this, [this] { capture_->restartFinger(); });

    // The view base is private, so the conversion must happen in a member; make_unique could not
    // do it.
    vz::capture::MultiFingerView& view = *this;
    capture_ = std::make_unique<vz::capture::MultiFingerCapture>(std::move(setup), view);
    // The notification arrives on the library's thread. The queued call moves the step to the
    // dialog's own thread and is dropped if the dialog is destroyed first.
    capture_->setEventNotify([this] {
        QMetaObject::invokeMethod(this, [this] { tick(); }, Qt::QueuedConnection);
    });
    showFingerName(QString::fromStdString(vz::capture::FingerWalk::name(capture_->walk().current())));
    ui_->livePicture->showWhite();
    ui_->storedPicture->showWhite();
    capture_->open();
    ui_->restartButton->setVisible(capture_->deviceOpen());

    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &CDlgCapFinger4::tick);
    timer_.start();
}

CDlgCapFinger4::~CDlgCapFinger4()
{
    timer_.stop();
    // The library's thread is joined before the widgets it reports to go.
    capture_.reset();
}

QToolButton* CDlgCapFinger4::fingerButton(int index) const
{
    // The form must name its buttons fingerButton0 to fingerButton9, as callers use the pointer
    // unchecked.
    return findChild<QToolButton*>(QStringLiteral("fingerButton%1").arg(index));
}

void CDlgCapFinger4::tick()
{
    // reset() empties the pointer before destroying the capture, so a tick during the teardown
    // does nothing.
    if (capture_)
        act(capture_->tick());
}

void CDlgCapFinger4::act(vz::capture::StepResult result)
{
    if (result == vz::capture::StepResult::Close)
        endCapture();
}

void CDlgCapFinger4::endCapture()
{
    // reject() calls the overridden done(), which stops the timer and the acquisition.
    reject();
}

void CDlgCapFinger4::done(int result)
{
    timer_.stop();
    capture_->end();
    QDialog::done(result);
}

void CDlgCapFinger4::showLiveFrame(const vz::capture::GreyFrame& frame)
{
    ui_->livePicture->showFrame(frame);
}

void CDlgCapFinger4::setNextEnabled(bool enabled)
{
    ui_->nextButton->setEnabled(enabled);
}

void CDlgCapFinger4::showFingerName(const QString& name)
{
    setWindowTitle(name);
    ui_->areaLabel->setText(name);
}

void CDlgCapFinger4::showStoredFile(const std::filesystem::path& file)
{
    ui_->storedPicture->showFile(file);
}

void CDlgCapFinger4::showStoredFrame(const vz::capture::GreyFrame& frame)
{
    ui_->storedPicture->showFrame(frame);
}

void CDlgCapFinger4::showFingerMarks(const std::array<bool, vz::capture::kFingerCount>& captured,
                                     int current)
{
    captured_ = captured;
    current_ = current;
    applyFingerMarks();
}

void CDlgCapFinger4::applyFingerMarks()
{
    for (int i = 0; i < vz::capture::kFingerCount; ++i) {
        QToolButton* button = fingerButton(i);
        // setChecked() does not emit clicked, so this cannot select a finger again.
        button->setChecked(i == current_);
        button->setIcon(captured_[static_cast<std::size_t>(i)] ? doneIcon_ : todoIcon_);
    }
}

void CDlgCapFinger4::setRestartEnabled(bool enabled)
{
    ui_->restartButton->setEnabled(enabled);
}
