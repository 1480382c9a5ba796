#include "app/ui/report_dialog.h"

#include "app/core/record_files.h"
#include "app/ui/static_picture.h"
#include "controls/button_st.h"
#include "controls/combo_box_check.h"

#include "ui_report_dialog.h"

#include <QPainter>
#include <QPainterPath>

using namespace vz::app;
namespace fs = std::filesystem;

namespace {

const QColor kMagenta(255, 0, 255);

} // namespace

CDlgBaogao::CDlgBaogao(const QString& personName, const QString& recordFolder, QWidget* parent,
                       const fs::path& programFolder)
    : QDialog(parent), ui_(std::make_unique<Ui::ReportDialog>()),
      session_(programFolder, personName.toStdString(), fs::path(recordFolder.toStdString()))
{
    ui_->setupUi(this);
    fingers_ = {ui_->leftThumbButton, ui_->leftIndexButton, ui_->rightThumbButton, ui_->rightIndexButton};
    views_ = {ui_->view0, ui_->view1, ui_->view2, ui_->view3, ui_->view4, ui_->view5};

    for (int i = 0; i < kPatternCount; ++i)
        ui_->patternList->AddItem(QString::fromUtf8(kPatternNames[static_cast<std::size_t>(i)]), 0, i);
    ui_->patternList->setCurrentIndex(0);
    for (int i = 0; i < kReportFingerCount; ++i) {
        CButtonST* button = fingers_[static_cast<std::size_t>(i)];
        button->FreeBackground(false);
        button->SetStateValue(0, true);
        button->setText({});
        button->setToolTip(QString::fromUtf8(kReportFingers[static_cast<std::size_t>(i)]));
    }
    refreshFingerButtons();
    showCurrentFinger();

    for (int i = 0; i < kReportFingerCount; ++i)
        connect(fingers_[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { selectFinger(i); });
    connect(ui_->patternList, &QComboBox::currentIndexChanged, this,
            [this](int index) { session_.storeChoice(index); });
    connect(ui_->makeReportButton, &QPushButton::clicked, this,
            [this] { session_.makeReport(this, ui_->patternList->currentIndex()); });
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->importButton, &QPushButton::clicked, this, &CDlgBaogao::importChoices);
    connect(ui_->saveDataButton, &QPushButton::clicked, this,
            [this] { session_.saveChoices(this, ui_->patternList->currentIndex()); });
}

CDlgBaogao::~CDlgBaogao() = default;

QImage CDlgBaogao::fingerBitmap(int finger, bool selected)
{
    QImage image(96, 120, QImage::Format_RGB32);
    image.fill(kMagenta);
    // No smoothing: an edge blended with the transparent colour would show as a pink rim.
    QPainter p(&image);
    const QColor face = selected ? QColor(30, 136, 229) : QColor(225, 232, 240);
    const QColor ridge = selected ? QColor(255, 255, 255) : QColor(90, 110, 130);
    QPainterPath tip;
    tip.addRoundedRect(QRectF(18, 6, 60, 84), 30, 30);
    p.fillPath(tip, face);
    p.setPen(QPen(QColor(13, 71, 161), 2));
    p.drawPath(tip);
    p.setPen(QPen(ridge, 2));
    for (int r = 8; r <= 24; r += 8)
        p.drawArc(QRectF(48 - r, 42 - r, 2 * r, 2 * r), 20 * 16, 140 * 16);
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(selected);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRect(0, 94, 96, 24), Qt::AlignCenter,
               QString::fromUtf8(kReportFingers[static_cast<std::size_t>(finger)]));
    return image;
}

void CDlgBaogao::refreshFingerButtons()
{
    for (int i = 0; i < kReportFingerCount; ++i)
        fingers_[static_cast<std::size_t>(i)]->SetBitmaps(fingerBitmap(i, i == session_.currentFinger()), kMagenta);
}

void CDlgBaogao::showCurrentFinger()
{
    const fs::path plain = fs::path(scratch_.path().toStdString()) / "view.bmp";
    for (int v = 0; v < static_cast<int>(views_.size()); ++v) {
        CStaticPicture* picture = views_[static_cast<std::size_t>(v)];
        std::error_code ec;
        fs::remove(plain, ec);
        if (scratch_.isValid())
            scrambleCopyFile(session_.viewFile(v), plain);
        picture->LoadFileData(QString::fromStdString(plain.string()));
        fs::remove(plain, ec);
        picture->DrawWithMode(CStaticPicture::Stretched);
    }
    ui_->patternList->setCurrentIndex(session_.choice(session_.currentFinger()));
}

void CDlgBaogao::selectFinger(int finger)
{
    session_.selectFinger(finger, ui_->patternList->currentIndex());
    showCurrentFinger();
    refreshFingerButtons();
}

void CDlgBaogao::importChoices()
{
    if (!session_.importChoices(this))
        return;
    showCurrentFinger();
    refreshFingerButtons();
}
