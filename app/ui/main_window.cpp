#include "app/ui/main_window.h"

#include "app/core/capture_areas.h"
#include "app/ui/about_dialog.h"
#include "app/core/screen_metrics.h"
#include "app/core/title_file.h"
#include "app/core/one_page_report.h"
#include "app/ui/password_dialog.h"
#include "app/ui/report_dialog.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/text_dialog.h"
#include "app/ui/version_update.h"
#include "app/ui/web_request_binding.h"
#include "controls/button_st.h"
#include "controls/my_button.h"
#include "net/browser/client_pw_dlg.h"
#include "net/login/agent_identity.h"
#include "net/mail_dialog/dlg_mail.h"
#include "net/login/off_thread_post.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/uiservices.h"

#include "ui_main_window.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

using namespace vz::app;

namespace {

const QColor kMagenta(255, 0, 255);
const char* const kEmptyMark = ":/bitmaps/finger_empty.bmp";
const char* const kCapturedMark = ":/bitmaps/finger_captured.bmp";

// Where each finger's button sits on the hand picture, as fractions of its size,
// in the order of the capture sequence.
constexpr std::array<std::array<double, 2>, 10> kFingerTips{{
    {0.405, 0.625}, {0.336, 0.224}, {0.284, 0.166}, {0.235, 0.209}, {0.195, 0.292},
    {0.595, 0.625}, {0.664, 0.224}, {0.716, 0.166}, {0.765, 0.209}, {0.805, 0.292},
}};

QString q(const std::string& s) { return QString::fromStdString(s); }

void setDateFromText(QDateEdit* edit, const std::string& text)
{
    const QString t = q(text).trimmed();
    for (const char* format : {"yyyy/M/d", "yyyy-M-d", "yyyy.M.d", "yyyy年M月d日", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(t, QString::fromUtf8(format));
        if (date.isValid()) {
            edit->setDate(date);
            return;
        }
    }
}

} // namespace

CFingerDlg::CFingerDlg(MainController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller), ui_(std::make_unique<Ui::MainWindow>())
{
    ui_->setupUi(this);
    // Below the banner the window scrolls, so that it fits screens from 1366 x 768 up.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mainScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    delete ui_->windowLayout->replaceWidget(ui_->mainGroup, scroll);
    scroll->setWidget(ui_->mainGroup);
    blankBirthday_ = ui_->birthdayEdit->date();
    blankGraduationDate_ = ui_->graduationDateEdit->date();
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    fingers_ = {ui_->leftThumbButton, ui_->leftIndexButton, ui_->leftMiddleButton, ui_->leftRingButton,
                ui_->leftLittleButton, ui_->rightThumbButton, ui_->rightIndexButton,
                ui_->rightMiddleButton, ui_->rightRingButton, ui_->rightLittleButton};
    for (int i = 0; i < kAreaCount; ++i)
        areas_[static_cast<std::size_t>(i)] =
            findChild<CMyButton*>(QStringLiteral("areaButton%1").arg(i, 2, 10, QLatin1Char('0')));
    notes_ = {ui_->noteButton1, ui_->noteButton2, ui_->noteButton3, ui_->noteButton4,
              ui_->noteButton5, ui_->noteButton6, ui_->noteButton7, ui_->noteButton8};

    QTreeView* list = ui_->recordList;
    list->setModel(&controller_.model());
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setStyleSheet(QStringLiteral(
        "QTreeView { background: rgb(204,232,207); color: rgb(0,0,255); gridline-color: #a0a0a0; }"
        "QTreeView::item { border-right: 1px solid #b8c8b8; border-bottom: 1px solid #b8c8b8; }"
        "QTreeView::item:selected { background: rgb(51,153,255); color: white; }"));
    // Widths for the 9-point font the list was designed with; the desktop font here is wider.
    const int widths[] = {80, 52, 0, 50, 55};
    for (int c = 0; c < RecordListModel::ColumnCount; ++c)
        list->setColumnWidth(c, static_cast<int>(widths[c] * 1.4));
    list->setColumnHidden(RecordListModel::FolderColumn, true);
    // The list follows its current item, so keyboard moves load the record shown
    // and every command acts on it.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    controller_.selectRecord(current.row());
            });

    // Enter in an edit must not press whichever button had the focus last.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    ui_->handPanel->installEventFilter(this);
    controller_.setView(this);
    connectCommands();
    web_ = new WebRequestBinding(*ui_, this, controller_, controller_.store().settings());
    // After the login command: a login that succeeded (it enables the report edits) opens the web service's pages.
    connect(ui_->loginButton, &QPushButton::clicked, this, [this] {
        if (!vz::net::agentLoggedIn() || !ui_->phoneEdit->isEnabled())
            return;
        const auto [host, port] = controller_.store().settings().mainServer();
        CClientPWDlg::showWebService(this, QString::fromStdString(host), QString::fromStdString(port));
    });
}

CFingerDlg::~CFingerDlg()
{
    controller_.setView(nullptr);
}

void CFingerDlg::connectCommands()
{
    connect(ui_->newRecordButton, &QPushButton::clicked, this, [this] { controller_.createRecord(); });
    connect(ui_->settingsButton, &QPushButton::clicked, this, &CFingerDlg::openSettings);
    connect(ui_->deleteRecordButton, &QPushButton::clicked, this, [this] { controller_.deleteRecord(); });
    connect(ui_->openFolderButton, &QPushButton::clicked, this, [this] { controller_.openFolder(); });
    connect(ui_->saveButton, &QPushButton::clicked, this, [this] { controller_.saveRecord(); });
    connect(ui_->changePasswordButton, &QPushButton::clicked, this, &CFingerDlg::changePassword);
    connect(ui_->mailButton, &QPushButton::clicked, this, &CFingerDlg::openMail);
    connect(ui_->helpButton, &QPushButton::clicked, this, [this] {
        vz::uiServices().shellOpen(q(vz::resolveCaseInsensitive(controller_.store().settings().programFolder,
                                                                "appdata/help.doc").string()));
    });
    connect(ui_->reportButton, &QPushButton::clicked, this, &CFingerDlg::openReport);
    connect(ui_->exportPrintsButton, &QPushButton::clicked, this, &CFingerDlg::exportOnePageReport);
    connect(ui_->leftHandAreasButton, &QPushButton::clicked, this, [this] {
        ui_->photoTabs->setCurrentIndex(0);
        refreshAreaButtons(0);
    });
    connect(ui_->rightHandAreasButton, &QPushButton::clicked, this, [this] { refreshAreaButtons(1); });
    connect(ui_->leftFootAreasButton, &QPushButton::clicked, this, [this] { refreshAreaButtons(2); });
    connect(ui_->rightFootAreasButton, &QPushButton::clicked, this, [this] { refreshAreaButtons(3); });
    connect(ui_->headPhoto, &CStaticPicture::clicked, this, [this] { controller_.captureHeadPhoto(); });
    for (int i = 0; i < static_cast<int>(fingers_.size()); ++i)
        connect(fingers_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { controller_.captureFinger(i); });
    for (int i = 0; i < kAreaCount; ++i)
        connect(areas_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { controller_.captureAreaPhoto(i); });
    for (QPushButton* note : notes_)
        connect(note, &QPushButton::clicked, this, [this, note] { controller_.editNote(note->text()); });
    connect(ui_->photoTabs, &QTabBar::currentChanged, this, &CFingerDlg::refreshAreaButtons);
    // The window manager owns the title bar here: the window menu's about item sits
    // on the banner's context menu instead.
    ui_->banner->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* about = new QAction(QStringLiteral("关于 Vidazo(&A)..."), ui_->banner);
    ui_->banner->addAction(about);
    connect(about, &QAction::triggered, this, [this] {
        CAboutDlg dialog(this);
        dialog.exec();
    });
}

bool CFingerDlg::initialise()
{
    setupWindowImages();
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A screen smaller than the window: the window manager fits it, title bar and all.
        if (width() > area.width() || height() - 100 > area.height())
            setWindowState(windowState() | Qt::WindowMaximized);
        setGeometry(area.x(), area.y(), std::min(width(), area.width()),
                    std::min(height() - 100, area.height()));
    }
    applyLayout();
    if (!controller_.loadRecordList()) {
        exitCode_ = 1;
        return false;
    }
    const auto& settings = controller_.store().settings();
    if (settings.scannerSetting.rfind('3', 0) == 0 && bindLiveScanRelay && !bindLiveScanRelay())
        return true;
    applyTitleFile();
    setCaptureDateNow();
    // The server-upload edition.
    ui_->reportNumberLabel->setText(QStringLiteral("报告ID:"));
    ui_->uploadButton->setText(QStringLiteral("档案上传"));
    ui_->editionButton->hide();
    ui_->editionLabel->hide();
    ui_->statusLabel->setText(QStringLiteral("状态：未知"));
    ui_->agentEdit->hide();
    QTimer::singleShot(100, this, [this] { setupWindowImages(); });
    return true;
}

void CFingerDlg::setupWindowImages()
{
    setWindowIcon(QIcon(QStringLiteral(":/bitmaps/app_icon.png")));
    for (CButtonST* finger : fingers_) {
        finger->setText({});
        finger->LoadStateBitmaps(QString::fromLatin1(kEmptyMark), kMagenta);
    }
    for (CButtonST* button : {ui_->newRecordButton, ui_->settingsButton, ui_->deleteRecordButton,
                              ui_->openFolderButton, ui_->saveButton, ui_->mailButton, ui_->reportButton,
                              ui_->exportPrintsButton, ui_->loginButton,
                              ui_->complaintButton, ui_->helpPageButton}) {
        button->SetStateColour(CButtonST::ColourNormalBackground, QColor(13, 71, 161));
        button->SetStateColour(CButtonST::ColourNormalText, Qt::white);
        button->SetStateColour(CButtonST::ColourHoverBackground, QColor(30, 136, 229));
        button->SetStateColour(CButtonST::ColourHoverText, Qt::white);
        button->SetStateColour(CButtonST::ColourFocusBackground, QColor(21, 101, 192));
        button->SetStateColour(CButtonST::ColourFocusText, Qt::white);
        button->setMinimumHeight(30);
    }
    refreshAreaButtons(0);
    if (ui_->photoTabs->count() == 0)
        for (const char* tab : kPhotoTabs)
            ui_->photoTabs->addTab(QString::fromUtf8(tab));
    const int dpi = screen() ? static_cast<int>(screen()->logicalDotsPerInchX()) : 96;
    const auto logo = vz::resolveCaseInsensitive(controller_.store().settings().programFolder,
                                                 logoFileName(dpi));
    QPixmap pixmap;
    if (pixmap.load(q(logo.string())))
        ui_->logo->setPixmap(pixmap);
    ui_->handPicture->setPixmap(QPixmap(QStringLiteral(":/bitmaps/hands.png")));
    refreshCaptureMarks();
}

void CFingerDlg::applyLayout()
{
    const int dpi = screen() ? static_cast<int>(screen()->logicalDotsPerInchX()) : 96;
    factor_ = dpiFactor(dpi);
    const int bannerHeight = static_cast<int>(58 * factor_);
    ui_->banner->setFixedHeight(bannerHeight);
    ui_->banner->setObjectName(QStringLiteral("banner"));
    ui_->banner->setStyleSheet(QStringLiteral(
        "QFrame#banner { border-image: url(:/bitmaps/banner.png); }"));
    ui_->logo->setFixedSize(static_cast<int>(195 * factor_), static_cast<int>(113 * factor_));
    ui_->logo->setStyleSheet(QStringLiteral("background: rgb(165,226,255);"));

    const QString pale = QStringLiteral("rgb(165,226,255)");
    const QString sky = QStringLiteral("rgb(133,213,250)");
    auto groupStyle = [](const QString& name, const QString& colour) {
        return QStringLiteral("QGroupBox#%1 { background: %2; border: 1px solid #7fb2d6; border-radius: 3px;"
                              " margin-top: 8px; padding-top: 6px; }"
                              "QGroupBox#%1::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }")
            .arg(name, colour);
    };
    ui_->personGroup->setStyleSheet(groupStyle(QStringLiteral("personGroup"), pale) +
                                    QStringLiteral("QLabel { background: transparent; }"));
    ui_->headPhotoGroup->setStyleSheet(groupStyle(QStringLiteral("headPhotoGroup"), pale));
    ui_->fingerGroup->setStyleSheet(groupStyle(QStringLiteral("fingerGroup"), sky));
    ui_->areaGroup->setStyleSheet(groupStyle(QStringLiteral("areaGroup"), sky));
    for (QGroupBox* g : std::initializer_list<QGroupBox*>{ui_->leftHandAreaGroup, ui_->rightHandAreaGroup, ui_->leftFootAreaGroup,
                         ui_->rightFootAreaGroup})
        g->setStyleSheet(groupStyle(g->objectName(), sky));
    ui_->folderNameEdit->setStyleSheet(QStringLiteral("color: red;"));
    ui_->mainGroup->setStyleSheet(QStringLiteral("QGroupBox#mainGroup { background: rgb(232,244,252); border: 0; }"));
    ui_->phoneEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    ui_->reportNumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void CFingerDlg::applyTitleFile()
{
    TitleTexts shown;
    for (std::size_t i = 0; i < notes_.size(); ++i)
        shown.notes[i] = notes_[i]->text();
    const TitleTexts texts = readTitleFile(controller_.store().settings().programFolder, shown);
    ui_->helpButton->setText(texts.helpButton);
    setWindowTitle(texts.windowTitle);
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        notes_[i]->setText(texts.notes[i]);
        // A note button without a name has no file to open.
        notes_[i]->setVisible(!texts.notes[i].isEmpty());
    }
}

bool CFingerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->handPanel && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        layoutHandPanel();
    return QDialog::eventFilter(watched, event);
}

void CFingerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui_->phoneEdit->setFocus();
}

void CFingerDlg::layoutHandPanel()
{
    QWidget* panel = ui_->handPanel;
    // The hand picture is 400/1082 of its width high.
    const int wanted = panel->width() * 400 / 1082;
    if (panel->minimumHeight() != wanted)
        panel->setMinimumHeight(std::max(160, wanted));
    // The picture keeps the drawing's proportions, centred in the panel.
    const int w = std::min(panel->width(), panel->height() * 1082 / 400);
    const int h = w * 400 / 1082;
    const QRect picture((panel->width() - w) / 2, (panel->height() - h) / 2, w, h);
    ui_->handPicture->setGeometry(picture);
    // Neighbouring fingertips lie about a twentieth of the picture apart.
    const int side = std::max(22, std::min(static_cast<int>(34 * factor_), w / 21));
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        const QPoint centre(picture.x() + static_cast<int>(kFingerTips[i][0] * w),
                            picture.y() + static_cast<int>(kFingerTips[i][1] * h));
        fingers_[i]->setGeometry(centre.x() - side / 2, centre.y() - side / 2, side, side);
        fingers_[i]->raise();
    }
}

void CFingerDlg::refreshAreaButtons(int)
{
    const QString work = q(controller_.workFolder().string());
    for (int i = 0; i < kAreaCount; ++i) {
        CMyButton* button = areas_[static_cast<std::size_t>(i)];
        button->SetItem({q(areaImageName(i)), q(areaCaption(i))});
        button->RefreshCapturedMark(work, QString());
    }
}

void CFingerDlg::refreshCaptureMarks()
{
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        fingers_[i]->LoadStateBitmaps(
            QString::fromLatin1(controller_.fingerCaptured(static_cast<int>(i)) ? kCapturedMark : kEmptyMark),
            kMagenta);
    refreshAreaButtons(ui_->photoTabs->currentIndex());
}

PersonRecord CFingerDlg::formValues()
{
    PersonRecord r;
    auto s = [](const QString& t) { return t.toStdString(); };
    r[PersonKey::Name] = s(ui_->nameEdit->text());
    r[PersonKey::Sex] = s(ui_->sexCombo->currentText());
    r[PersonKey::Birthday] = s(ui_->birthdayEdit->text());
    r[PersonKey::Phone] = s(ui_->phoneEdit->text());
    r[PersonKey::StudyStage] = s(ui_->studyStageEdit->text());
    r[PersonKey::Age] = s(ui_->ageEdit->text());
    r[PersonKey::Address] = s(ui_->addressEdit->text());
    r[PersonKey::Remarks] = s(ui_->remarksEdit->toPlainText());
    r[PersonKey::CaptureDate] = s(ui_->captureDateEdit->text());
    r[PersonKey::Country] = s(ui_->countryEdit->text());
    r[PersonKey::Province] = s(ui_->provinceEdit->text());
    r[PersonKey::City] = s(ui_->cityEdit->text());
    r[PersonKey::Introducer] = s(ui_->introducerEdit->text());
    r[PersonKey::Agent] = s(ui_->agentEdit->text());
    r[PersonKey::ReportNumber] = s(ui_->reportNumberEdit->text());
    r[PersonKey::Contact] = s(ui_->contactEdit->text());
    r[PersonKey::School] = s(ui_->schoolEdit->text());
    r[PersonKey::Degree] = s(ui_->degreeEdit->text());
    r[PersonKey::Major] = s(ui_->majorEdit->text());
    r[PersonKey::GraduationDate] = s(ui_->graduationDateEdit->text());
    return r;
}

void CFingerDlg::showRecord(const PersonRecord& r, const QString& folderName)
{
    ui_->remarkInfoEdit->clear();
    ui_->uploadButton->setEnabled(false);
    ui_->viewReportButton->setEnabled(false);
    ui_->statusLabel->setText(QStringLiteral("状态：未知"));
    ui_->folderNameEdit->setText(folderName);
    ui_->nameEdit->setText(q(r[PersonKey::Name]));
    // Nothing of the person shown before may stay: what the record lacks shows blank.
    // A text that is there but no sex or date of ours leaves the control as it was.
    if (r[PersonKey::Sex].empty())
        ui_->sexCombo->setCurrentIndex(-1);
    else if (const int sex = ui_->sexCombo->findText(q(r[PersonKey::Sex])); sex >= 0)
        ui_->sexCombo->setCurrentIndex(sex);
    if (r[PersonKey::Birthday].empty())
        ui_->birthdayEdit->setDate(blankBirthday_);
    if (r[PersonKey::GraduationDate].empty())
        ui_->graduationDateEdit->setDate(blankGraduationDate_);
    setDateFromText(ui_->birthdayEdit, r[PersonKey::Birthday]);
    setDateFromText(ui_->captureDateEdit, r[PersonKey::CaptureDate]);
    setDateFromText(ui_->graduationDateEdit, r[PersonKey::GraduationDate]);
    ui_->parentEdit->setText(q(r[PersonKey::ReportNumber]));
    ui_->reportNumberEdit->setText(q(r[PersonKey::ReportNumber]));
    ui_->phoneEdit->setText(q(r[PersonKey::Phone]));
    ui_->studyStageCombo->setCurrentText(q(r[PersonKey::StudyStage]));
    ui_->studyStageEdit->setText(q(r[PersonKey::StudyStage]));
    ui_->ageEdit->setText(q(r[PersonKey::Age]));
    ui_->addressEdit->setText(q(r[PersonKey::Address]));
    ui_->remarksEdit->setPlainText(q(r[PersonKey::Remarks]));
    ui_->countryEdit->setText(q(r[PersonKey::Country]));
    ui_->provinceEdit->setText(q(r[PersonKey::Province]));
    ui_->cityEdit->setText(q(r[PersonKey::City]));
    ui_->introducerEdit->setText(q(r[PersonKey::Introducer]));
    ui_->agentEdit->setText(q(r[PersonKey::Agent]));
    ui_->contactEdit->setText(q(r[PersonKey::Contact]));
    ui_->schoolEdit->setText(q(r[PersonKey::School]));
    ui_->degreeEdit->setText(q(r[PersonKey::Degree]));
    ui_->majorEdit->setText(q(r[PersonKey::Major]));
}

void CFingerDlg::showHeadPhoto(const QString& file)
{
    ui_->headPhoto->LoadFileData(file);
    ui_->headPhoto->DrawWithMode(CStaticPicture::Stretched, 1);
}

void CFingerDlg::setCaptureDateNow()
{
    ui_->captureDateEdit->setDate(vz::uiServices().now().date());
}

void CFingerDlg::selectRow(int row)
{
    QTreeView* list = ui_->recordList;
    if (row < 0) {
        list->selectionModel()->clearSelection();
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = controller_.model().index(row, 0);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    list->scrollTo(index);
}

void CFingerDlg::focusList()
{
    ui_->recordList->setFocus();
}

void CFingerDlg::showPhotoTab(int tab)
{
    ui_->photoTabs->setCurrentIndex(tab);
}

std::optional<QString> CFingerDlg::editText(const QString& title, const QString& text)
{
    CDlgDes dialog(title, text, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

bool CFingerDlg::requireSelection()
{
    if (controller_.selectedIndex() >= 0)
        return true;
    vz::uiServices().messageBox(this, QStringLiteral("请选择档案条目!"), appCaption(),
                                vz::MessageButtons::Ok, vz::MessageIcon::Warning);
    return false;
}

void CFingerDlg::openReport()
{
    if (!requireSelection())
        return;
    CDlgBaogao dialog(ui_->nameEdit->text(), QString::fromStdString(controller_.currentRecordFolder().string()),
                      this, controller_.store().settings().programFolder);
    dialog.exec();
}

void CFingerDlg::exportOnePageReport()
{
    if (!requireSelection())
        return;
    OnePageReport(controller_.store().settings().programFolder, controller_.currentRecordFolder())
        .run(this, formValues());
}

void CFingerDlg::openSettings()
{
    // The settings' OK reloads the list and leaves the shown record.
    if (!controller_.offerToSaveEdits())
        return;
    AppSettings& settings = controller_.store().settings();
    CDlgPara dialog(settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!controller_.storeSettings(dialog.chosen()))
        return;
    if (!controller_.loadRecordList()) {
        exitCode_ = 1;
        reject();
        return;
    }
    showRecord({}, {});
    showHeadPhoto({});
    refreshCaptureMarks();
}

void CFingerDlg::changePassword()
{
    CDlgPwdEdit dialog(this);
    dialog.exec();
}

void CFingerDlg::openMail()
{
    if (!requireSelection())
        return;
    CDlgMail dialog(controller_.currentFolderName(), controller_.currentRecordFolder(),
                    controller_.store().settings().settingsFile, controller_.workFolder(), this);
    dialog.exec();
}

void CFingerDlg::startVersionCheck()
{
    if (versionUpdate_)
        return;
    AppSettings& settings = controller_.store().settings();
    versionUpdate_ = new VersionUpdate(this, settings, builtInVersionCheckConfig(controller_.workFolder()));
    versionUpdate_->start();
}

void CFingerDlg::accept()
{
    // Enter in an edit must not close the capture station.
}

void CFingerDlg::recordLoaded()
{
    web_->requests().lookUpReportInfo();
}

void CFingerDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (controller_.confirmQuit())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFingerDlg::reject()
{
    // Not while a web-service request is waited for: the window stays until it has ended.
    if (vz::net::offThreadPostRunning())
        return;
    if (!controller_.offerToSaveEdits())
        return;
    controller_.close();
    QDialog::reject();
}
