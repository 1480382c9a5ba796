// The station as a user meets it: private record folders, a new record that
// starts empty, edits that are never dropped without a question, Escape that
// asks, a window that fits the screen, and Qt's own texts in Chinese.
#include "app/core/main_controller.h"
#include "app/core/record_files.h"
#include "app/tests/fake_view.h"
#include "app/tests/test_support.h"
#include "app/ui/about_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/password_dialog.h"
#include "app/ui/report_dialog.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/text_dialog.h"
#include "app/ui/qt_translations.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include "ui_main_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::FakeView;
using testing::TempFolder;
using vz::testing::RecordingUiServices;

fs::perms modeOf(const fs::path& p)
{
    return fs::symlink_status(p).permissions() & fs::perms::all;
}

constexpr fs::perms kPrivateFolder = fs::perms::owner_all;
constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// Sets the process umask for a scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(AppStationPrivacy, RecordFoldersAre0700AndTheirFiles0600WhateverTheUmask)
{
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        TempFolder dir;
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "data");
        AppSettings settings;
        settings.setProgramFolder(dir / "program");
        settings.setUserFolders(dir / "config", dir / "data");
        RecordingUiServices ui;
        FakeView view;
        view.editAnswer = QStringLiteral("开朗");
        MainController c(settings, dir / "work");
        c.setView(&view);
        ScopedUmask umask(mask);
        ASSERT_TRUE(c.loadRecordList());
        c.createRecord();
        view.form[PersonKey::Name] = "王五";
        ASSERT_TRUE(c.saveRecord());
        c.editNote(QStringLiteral("性格"));
        testing::writeBytes(dir / "work" / "左手拇指_a.bmp", testing::greyBmp(8, 8));
        const fs::path record = c.currentRecordFolder();
        ASSERT_TRUE(scrambleCopyFile(dir / "work" / "左手拇指_a.bmp", record / "左手拇指_a.bmp"));

        EXPECT_EQ(record.parent_path().parent_path(), dir / "data" / "records");
        EXPECT_EQ(modeOf(dir / "data" / "records"), kPrivateFolder);
        EXPECT_EQ(modeOf(record), kPrivateFolder);
        for (const char* file : {"基本信息.txt", "性格.txt", "左手拇指_a.bmp"})
            EXPECT_EQ(modeOf(record / file), kPrivateFile) << file;
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
    }
}

TEST(AppStationPrivacy, ARecordWrittenOpenBeforeIsMadePrivateWhenShown)
{
    TempFolder dir;
    fs::create_directories(dir / "work");
    const fs::path record = dir / "records" / "默认" / "202401010001 甲";
    fs::create_directories(record);
    testing::writeText(record / "备注.txt", "x");
    fs::permissions(record, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(record / "备注.txt", kPrivateFile | fs::perms::group_read | fs::perms::others_read);
    AppSettings settings;
    settings.setProgramFolder(dir.path());
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
    RecordingUiServices ui;
    FakeView view;
    MainController c(settings, dir / "work");
    c.setView(&view);
    ASSERT_TRUE(c.loadRecordList());
    c.selectRecord(0);
    EXPECT_EQ(modeOf(record), kPrivateFolder);
    EXPECT_EQ(modeOf(record / "备注.txt"), kPrivateFile);
}

// The work folder's copy of the saved form cannot be written (a folder holds its
// name): the record is saved, and the failure is said rather than passed over.
TEST(AppStationPrivacy, AWorkCopyThatCannotBeWrittenIsSaid)
{
    TempFolder dir;
    fs::create_directories(dir / "work");
    AppSettings settings;
    settings.setProgramFolder(dir.path());
    settings.setUserFolders(dir / "config", dir / "data");
    RecordingUiServices ui;
    FakeView view;
    MainController c(settings, dir / "work");
    c.setView(&view);
    ASSERT_TRUE(c.loadRecordList());
    c.createRecord();
    view.form[PersonKey::Name] = "王五";
    fs::create_directories(dir / "work" / "基本信息.txt" / "in the way");
    EXPECT_TRUE(c.saveRecord());
    const RecordEntry saved = c.model().entry(0);
    EXPECT_EQ(saved.folder.substr(12), " 王五");
    EXPECT_TRUE(fs::is_regular_file(c.store().recordFolder(saved.prefix, saved.folder) / "基本信息.txt"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().front().contains(QStringLiteral("保存失败!"))) << ui.messages().front().toStdString();
    EXPECT_TRUE(ui.messages().front().contains(QStringLiteral("work"))) << ui.messages().front().toStdString();
    EXPECT_EQ(c.selectedIndex(), -1) << "a record whose form is not in the work folder is not shown as loaded";
    EXPECT_TRUE(view.shownFolder.isEmpty());
}

// The real window over three records, like the station after a morning's work.
class AppStationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        settings.setProgramFolder(dir / "program");
        for (const char* group : {"默认", "二组"}) {
            const fs::path records = dir / "records" / group;
            for (const auto& [folder, name] : {std::pair{"202401010001 甲", "甲"}, std::pair{"202401010002 乙", "乙"}}) {
                fs::create_directories(records / folder);
                PersonRecord p;
                p[PersonKey::Name] = name;
                p[PersonKey::Sex] = "女";
                p[PersonKey::Birthday] = "2016/5/9";
                p[PersonKey::Phone] = "13800138000";
                EXPECT_TRUE(writePersonFile(records / folder / kPersonFileName, p));
            }
        }
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "9"));
        controller = std::make_unique<MainController>(settings, dir / "work");
        window = std::make_unique<CFingerDlg>(*controller);
        ASSERT_TRUE(window->initialise());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        blankBirthday = window->ui().birthdayEdit->date();
    }

    Ui::MainWindow& ui() { return window->ui(); }
    std::string nameInFile(const std::string& folder)
    {
        return readPersonFile(dir / "records" / "默认" / folder / kPersonFileName)[PersonKey::Name];
    }
    void expectBlankPerson()
    {
        EXPECT_TRUE(ui().nameEdit->text().isEmpty());
        EXPECT_TRUE(ui().sexCombo->currentText().isEmpty());
        EXPECT_EQ(ui().birthdayEdit->date(), blankBirthday);
        EXPECT_TRUE(ui().phoneEdit->text().isEmpty());
    }

    TempFolder dir;
    AppSettings settings;
    RecordingUiServices ui_;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<CFingerDlg> window;
    QDate blankBirthday;
};

TEST_F(AppStationWindowTest, ANewRecordStartsEmptyAfterARecordADeleteAndAGroupSwitch)
{
    controller->selectRecord(0);
    ASSERT_EQ(ui().sexCombo->currentText(), "女");
    ASSERT_EQ(ui().birthdayEdit->date(), QDate(2016, 5, 9));
    controller->createRecord();
    EXPECT_EQ(ui().folderNameEdit->text(), "202401020001");
    expectBlankPerson();
    EXPECT_EQ(ui().captureDateEdit->date(), QDate(2024, 1, 2));

    controller->selectRecord(1);
    ui_.messageAnswers.push_back(MessageResult::Yes);
    controller->deleteRecord();
    controller->createRecord();
    expectBlankPerson();

    controller->selectRecord(1);
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案前缀", "二组"));
    ASSERT_TRUE(controller->loadRecordList());
    controller->createRecord();
    EXPECT_EQ(controller->currentRecordFolder().parent_path().filename(), "二组");
    expectBlankPerson();
    EXPECT_EQ(ui_.messages().size(), 1) << ui_.messages().join("|").toStdString();
}

TEST_F(AppStationWindowTest, LeavingARecordWithUnsavedEditsAsksAndCancelStays)
{
    controller->selectRecord(0);
    const std::string shown = controller->currentFolderName();
    ui().nameEdit->setText("乙二");
    EXPECT_TRUE(controller->hasUnsavedEdits());

    // Cancel: the record, its edit and the list's selection stay.
    ui_.messageAnswers.push_back(MessageResult::Cancel);
    QTreeView* list = ui().recordList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(controller->model().index(1, 0)).center());
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(ui_.messages()[0], QString::fromStdString("档案 " + shown + " 的修改尚未保存，是否保存?"));
    EXPECT_EQ(ui_.calls.back().buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(controller->selectedIndex(), 0);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(ui().nameEdit->text(), "乙二");

    // No: the other record is shown and the edit is dropped, as asked.
    ui_.messageAnswers.push_back(MessageResult::No);
    controller->selectRecord(1);
    EXPECT_EQ(controller->selectedIndex(), 1);
    EXPECT_EQ(ui().nameEdit->text(), "甲");
    EXPECT_EQ(nameInFile(shown), "乙");

    // Yes on a new record: the edit is saved first.
    ui().phoneEdit->setText("13900139000");
    ui_.messageAnswers.push_back(MessageResult::Yes);
    controller->createRecord();
    EXPECT_EQ(readPersonFile(dir / "records" / "默认" / "202401010001 甲" / kPersonFileName)[PersonKey::Phone],
              "13900139000");
    EXPECT_EQ(ui().folderNameEdit->text(), "202401020001");
    EXPECT_EQ(ui_.messages().size(), 3);

    // A record left unchanged asks nothing; nor does one just saved.
    controller->selectRecord(1);
    ui().nameEdit->setText("丁");
    controller->saveRecord();
    controller->selectRecord(2);
    EXPECT_EQ(ui_.messages().size(), 3) << ui_.messages().join("|").toStdString();
}

TEST_F(AppStationWindowTest, ClosingWithUnsavedEditsAsksAndCancelKeepsTheWindow)
{
    controller->selectRecord(0);
    ui().addressEdit->setText("北京");
    ui_.messageAnswers.push_back(MessageResult::Cancel);
    window->close();
    EXPECT_TRUE(window->isVisible());
    ui_.messageAnswers.push_back(MessageResult::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readPersonFile(controller->currentRecordFolder() / kPersonFileName)[PersonKey::Address], "北京");
}

TEST_F(AppStationWindowTest, EscapeAsksBeforeTheProgramEnds)
{
    ui().recordList->setFocus();
    ui_.messageAnswers.push_back(MessageResult::No);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(ui_.messages(), QStringList{"确实要退出程序吗?"});
    EXPECT_EQ(ui_.calls.back().buttons, MessageButtons::YesNo);
    EXPECT_TRUE(window->isVisible());

    // Yes, with an unsaved edit: that question follows.
    controller->selectRecord(0);
    ui().nameEdit->setText("戊");
    ui_.messageAnswers.push_back(MessageResult::Yes);
    ui_.messageAnswers.push_back(MessageResult::No);
    QTest::keyClick(ui().nameEdit, Qt::Key_Escape);
    EXPECT_EQ(ui_.messages().size(), 3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(nameInFile("202401010002 乙"), "乙");
}

// Every button of the window lies on the screen or can be scrolled to.
TEST_F(AppStationWindowTest, TheWindowFitsTheScreenAndEveryButtonCanBeReached)
{
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    EXPECT_LE(window->frameGeometry().height(), screen.height());
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("mainScroll"));
    ASSERT_NE(scroll, nullptr);
    int reached = 0;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window.get()))
            continue;
        if (scroll->widget()->isAncestorOf(button))
            scroll->ensureWidgetVisible(button, 0, 0);
        QApplication::processEvents();
        const QRect onWindow(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        const QRect visible = scroll->widget()->isAncestorOf(button)
                                  ? QRect(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)),
                                          scroll->viewport()->size())
                                  : window->rect();
        EXPECT_TRUE(visible.intersects(onWindow) && window->rect().contains(onWindow.center()))
            << button->objectName().toStdString() << " at " << onWindow.x() << "," << onWindow.y();
        ++reached;
    }
    EXPECT_GE(reached, 40);
    if (const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR")) {
        controller->selectRecord(0);
        scroll->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        const QString name = QStringLiteral("/main_window_%1x%2.png")
                                 .arg(window->screen()->geometry().width())
                                 .arg(window->screen()->geometry().height());
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(out) + name));
    }
}

TEST_F(AppStationWindowTest, TheProgramsOwnDialogsFitTheScreen)
{
    const QRect screen = window->screen()->availableGeometry();
    CDlgPara settingsDialog(settings, window.get());
    CDlgPwdEdit password(window.get(), dir / "pwd.ds");
    CDlgDes note(QStringLiteral("性格特点"), QStringLiteral("性格开朗。"), window.get());
    CAboutDlg about(window.get());
    CDlgBaogao report(QStringLiteral("甲"), QString::fromStdString((dir / "records" / "默认" / "202401010001 甲").string()),
                      window.get(), dir / "program");
    for (QDialog* dialog : std::initializer_list<QDialog*>{&settingsDialog, &password, &note, &about, &report}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_LE(dialog->frameGeometry().width(), screen.width()) << dialog->metaObject()->className();
        EXPECT_LE(dialog->frameGeometry().height(), screen.height()) << dialog->metaObject()->className();
        dialog->close();
    }
}

TEST(AppStationLanguage, QtsOwnButtonsAreChineseWhenTheSystemIsAndTheQuestionDefaultsToNo)
{
    vz::test::ScopedEnv env;
    env.set("LC_ALL", std::nullopt);
    env.set("LC_MESSAGES", std::nullopt);
    env.set("LANG", "zh_CN.UTF-8");
    ASSERT_TRUE(installQtTranslations()) << "qtbase_zh_CN.qm is missing from "
                                         << qtTranslationsFolder().toStdString();
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确实要删除 202401010002 吗?\n删除后将无法恢复!"),
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_FALSE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("Yes")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")))
        << box.button(QMessageBox::No)->text().toStdString();
    if (const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR"))
        EXPECT_TRUE(box.grab().save(QString::fromLocal8Bit(out) + "/question_zh_CN.png"));
    box.close();

    QFileDialog chooser(nullptr, QStringLiteral("图像保存到..."));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_FALSE(lookIn->text().contains(QStringLiteral("Look in"))) << lookIn->text().toStdString();
    if (const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR"))
        EXPECT_TRUE(chooser.grab().save(QString::fromLocal8Bit(out) + "/folder_chooser_zh_CN.png"));
    chooser.close();

    // The desktop's question: Enter answers No.
    QtUiServices desktop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(w); shown && shown->isVisible())
                QTest::keyClick(shown, Qt::Key_Return);
    });
    poll.start(50);
    EXPECT_EQ(desktop.messageBox(nullptr, QStringLiteral("确实要删除 202401010002 吗?"), QStringLiteral("提示"),
                                 MessageButtons::YesNo, MessageIcon::Question),
              MessageResult::No);
}

} // namespace
} // namespace vz::app
