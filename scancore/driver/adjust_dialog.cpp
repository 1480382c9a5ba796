#include "scancore/driver/adjust_dialog.h"

#include "ui_adjust_dialog.h"

#include "scancore/driver/device_session.h"

#include "platform/language.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThread>

#include <cstdlib>

namespace scancore {

AdjustDialog::AdjustDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AdjustDialog>()) {
    ui_->setupUi(this);
    const bool chinese = vz::systemLanguageIsChinesePrc();
    auto text = [chinese](int id) { return QString::fromStdString(AdjustController::text(id, chinese)); };
    setWindowTitle(text(1));
    ui_->label1026->setText(text(9));
    ui_->label1023->setText(text(2));
    ui_->label1024->setText(text(3));
    ui_->label1025->setText(text(4));
    ui_->button1013->setText(text(5));
    ui_->button1009->setText(text(7));
    ui_->button1010->setText(text(8));
    ui_->check1011->setText(text(10));
    ui_->button1012->setText(text(11));

    sliders_ = {ui_->slider1001, ui_->slider1002, ui_->slider1003, ui_->slider1004};
    values_ = {ui_->value1005, ui_->value1006, ui_->value1007, ui_->value1008};
    for (int r = 0; r < 4; ++r) {
        const AdjustController::Row row = controller_.row(r);
        QSlider* s = sliders_[r];
        s->setRange(row.minimum, row.maximum);
        s->setPageStep(row.page);
        s->setEnabled(row.enabled);
        setRow(r, row.value);
        connect(s, &QSlider::valueChanged, this, [this, r](int v) {
            if (!updating_)
                setRow(r, controller_.scroll(r, v));
        });
    }
    // The exposure row and the automatic-adjust box are not offered.
    for (QWidget* w : {static_cast<QWidget*>(ui_->slider1001), static_cast<QWidget*>(ui_->value1005),
                       static_cast<QWidget*>(ui_->label1026), static_cast<QWidget*>(ui_->check1011)})
        w->hide();
    int state = controller_.autoAdjustState();
    ui_->check1011->setTristate(state < 0);
    ui_->check1011->setCheckState(state < 0 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    connect(ui_->check1011, &QCheckBox::clicked, this,
            [this](bool on) { controller_.setAutoAdjust(on); });
    connect(ui_->button1012, &QPushButton::clicked, this, [this] { controller_.save(); });
    connect(ui_->button1013, &QPushButton::clicked, this, [this] {
        std::array<int, 4> shown{};
        if (controller_.restoreDefaults(shown))
            for (int r = 0; r < 4; ++r)
                setRow(r, shown[r]);
    });
    connect(ui_->button1009, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->button1010, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, &AdjustDialog::closeRequested, Qt::QueuedConnection);
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

AdjustDialog::~AdjustDialog() = default;

void AdjustDialog::setRow(int row, int value) {
    updating_ = true;
    sliders_[row]->setValue(value);
    values_[row]->setText(QString::asprintf("%d", value));
    updating_ = false;
}

void AdjustDialog::showValue(int row, int value) {
    if (row >= 0 && row < 4)
        setRow(row, value);
}

void AdjustDialog::closeRequested() { close(); }

void AdjustDialog::closeEvent(QCloseEvent* event) {
    controller_.restoreOpening();
    event->accept();
    reject();
}

namespace {

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(name);
        if (v && *v)
            return true;
    }
    return false;
}

void showModal() {
    DeviceSession& d = session();
    AdjustDialog dialog(QApplication::activeWindow());
    QPointer<AdjustDialog> guard(&dialog);
    d.dialog.attach(
        [guard](int row, int value) {
            QMetaObject::invokeMethod(
                guard.data(), [guard, row, value] { if (guard) guard->showValue(row, value); },
                Qt::QueuedConnection);
        },
        [guard] {
            QMetaObject::invokeMethod(
                guard.data(), [guard] { if (guard) guard->closeRequested(); }, Qt::QueuedConnection);
        });
    dialog.exec();
    d.dialog.detach();
}

} // namespace

bool runAdjustDialog() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(app))
            return false;
        if (QThread::currentThread() == app->thread())
            showModal();
        else
            QMetaObject::invokeMethod(app, [] { showModal(); }, Qt::BlockingQueuedConnection);
        return true;
    }
    if (!displayAvailable())
        return false;
    static int argc = 1;
    static char name[] = "scancore";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    showModal();
    return true;
}

} // namespace scancore
