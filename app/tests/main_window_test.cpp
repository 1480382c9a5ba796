// The main window under a virtual X server: its controls, the list following
// the current item, a save through the controls, and a screenshot.
#include "app/core/capture_areas.h"
#include "app/core/main_controller.h"
#include "app/tests/test_support.h"
#include "app/ui/main_window.h"
#include "app/ui/about_dialog.h"
#include "app/ui/password_dialog.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/text_dialog.h"
#include "controls/button_st.h"
#include "controls/my_button.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_main_window.h"
#include "ui_text_dialog.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;

class AppMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        settings.setProgramFolder(dir / "program");
        const fs::path records = dir / "records" / "默认";
        for (const auto& [folder, name] : {std::pair{"202401010001 甲", "甲"}, std::pair{"202401010002 乙", "乙"},
                                           std::pair{"202401020001 丙", "丙"}}) {
            fs::create_directories(records / folder);
            PersonRecord p;
            p[PersonKey::Name] = name;
            p[PersonKey::Sex] = "女";
            p[PersonKey::Birthday] = "2016/5/9";
            EXPECT_TRUE(writePersonFile(records / folder / kPersonFileName, p));
        }
        testing::writeBytes(records / "202401020001 丙" / "头像.bmp",
                            testing::scrambled(testing::greyBmp(120, 150, 60)));
        testing::writeBytes(records / "202401020001 丙" / "左手拇指_a.bmp",
                            testing::scrambled(testing::greyBmp(40, 40)));
        testing::writeBytes(records / "202401020001 丙" / "右手ab嵴线.bmp",
                            testing::scrambled(testing::greyBmp(40, 40)));
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "8"));
        fs::create_directories(dir / "program" / "AppData");
        writeProfileString(dir / "program" / "AppData" / "title.dat", "标题", "程序标题", "皮纹采集系统");
        writeProfileString(dir / "program" / "AppData" / "title.dat", "标题", "自我描述1", "心理评估");
        controller = std::make_unique<MainController>(settings, dir / "work");
        window = std::make_unique<CFingerDlg>(*controller);
        ASSERT_TRUE(window->initialise());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    Ui::MainWindow& ui() { return window->ui(); }

    TempFolder dir;
    AppSettings settings;
    vz::testing::RecordingUiServices ui_;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<CFingerDlg> window;
};

TEST_F(AppMainWindowTest, EveryControlIsThereAndTheTitleComesFromTheTitleFile)
{
    EXPECT_EQ(window->windowTitle(), "皮纹采集系统 - Ver 5.5");
    EXPECT_EQ(ui().noteButton1->text(), "心理评估");
    EXPECT_TRUE(ui().noteButton1->isVisible());
    EXPECT_FALSE(ui().noteButton2->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui().recordList, ui().folderNameEdit, ui().nameEdit, ui().sexCombo, ui().birthdayEdit, ui().ageEdit,
             ui().phoneEdit, ui().addressEdit, ui().remarksEdit, ui().captureDateEdit, ui().reportNumberEdit,
             ui().reportNumberLabel, ui().remarkInfoEdit, ui().statusLabel, ui().viewReportButton,
             ui().uploadButton, ui().busyPicture, ui().headPhoto, ui().photoTabs, ui().newRecordButton,
             ui().settingsButton, ui().deleteRecordButton, ui().openFolderButton, ui().complaintButton,
             ui().loginButton, ui().saveButton, ui().helpPageButton, ui().banner, ui().logo, ui().handPicture})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    for (int i = 0; i < 10; ++i) {
        CButtonST* finger = window->fingerButton(i);
        EXPECT_TRUE(finger->isVisible());
        EXPECT_TRUE(ui().handPicture->geometry().contains(finger->geometry().center())) << i;
    }
    for (int i = 0; i < kAreaCount; ++i) {
        EXPECT_TRUE(window->areaButton(i)->isVisible()) << i;
        EXPECT_EQ(window->areaButton(i)->text().toStdString(), areaCaption(i));
    }
    EXPECT_EQ(ui().photoTabs->count(), 4);
    EXPECT_EQ(ui().photoTabs->tabText(1), "右手照片");
    EXPECT_EQ(ui().banner->height(), 58);
    EXPECT_EQ(ui().logo->size(), QSize(195, 113));
    EXPECT_EQ(ui().statusLabel->text(), "状态：未知");
    EXPECT_FALSE(ui().hiddenFields->isVisible());
    EXPECT_TRUE(ui().recordList->isColumnHidden(RecordListModel::FolderColumn));
    EXPECT_EQ(controller->model().rowCount(), 3);
    ASSERT_EQ(ui().banner->actions().size(), 1);
    EXPECT_EQ(ui().banner->actions()[0]->text(), "关于 Vidazo(&A)...");
}

TEST_F(AppMainWindowTest, KeyboardMovesLoadTheRecordThatIsShown)
{
    QTreeView* list = ui().recordList;
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(controller->model().index(0, 0)).center());
    EXPECT_EQ(controller->selectedIndex(), 0);
    EXPECT_EQ(ui().nameEdit->text(), "丙");
    EXPECT_EQ(ui().folderNameEdit->text(), "202401020001 丙");
    EXPECT_FALSE(ui().headPhoto->IsEmpty());
    EXPECT_TRUE(controller->fingerCaptured(0));
    EXPECT_TRUE(window->areaButton(14)->IsCapturedMarkShown());
    EXPECT_FALSE(window->areaButton(0)->IsCapturedMarkShown());

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(controller->selectedIndex(), 1);
    EXPECT_EQ(ui().nameEdit->text(), "乙");
    EXPECT_TRUE(ui().headPhoto->IsEmpty());
    EXPECT_FALSE(controller->fingerCaptured(0));

    // Delete acts on the record shown, not on the one clicked first.
    ui_.messageAnswers.push_back(MessageResult::Yes);
    QTest::mouseClick(ui().deleteRecordButton, Qt::LeftButton);
    EXPECT_EQ(ui_.messages().value(0), "确实要删除 202401010002 吗?\n删除后将无法恢复!");
    EXPECT_FALSE(fs::exists(dir / "records" / "默认" / "202401010002 乙"));
    EXPECT_TRUE(fs::exists(dir / "records" / "默认" / "202401020001 丙"));
    EXPECT_TRUE(fs::exists(dir / "records" / "默认" / "202401010001 甲"));
}

TEST_F(AppMainWindowTest, ClickBelowTheEntriesSelectsNothingAndTheListStaysUsable)
{
    QTreeView* list = ui().recordList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    EXPECT_EQ(controller->selectedIndex(), -1);
    EXPECT_TRUE(ui().nameEdit->text().isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(controller->model().index(2, 0)).center());
    EXPECT_EQ(controller->selectedIndex(), 2);
    EXPECT_EQ(ui().nameEdit->text(), "甲");
    EXPECT_EQ(ui().sexCombo->currentText(), "女");
    EXPECT_EQ(ui().birthdayEdit->date(), QDate(2016, 5, 9));
}

TEST_F(AppMainWindowTest, NewRecordTypedAndSavedThroughTheControls)
{
    QTest::mouseClick(ui().newRecordButton, Qt::LeftButton);
    EXPECT_EQ(ui().folderNameEdit->text(), "202401020002");
    EXPECT_EQ(controller->selectedIndex(), 0);
    ui().nameEdit->setText("刘 小明");
    ui().sexCombo->setCurrentIndex(1);
    ui().birthdayEdit->setDate(QDate(2017, 3, 4));
    QTest::keyClicks(ui().ageEdit, "7");
    QTest::keyClicks(ui().phoneEdit, "1380013800a0");
    ui().addressEdit->setText("上海市 浦东新区");
    QTest::mouseClick(ui().saveButton, Qt::LeftButton);
    EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().join("|").toStdString();

    const fs::path file = dir / "records" / "默认" / "202401020002 刘小明" / kPersonFileName;
    const std::string text = testing::iconvFromGbk(file);
    for (const char* line : {"姓名=刘 小明", "性别=女", "生日=2017/3/4", "年龄=7", "电话=13800138000",
                             "地址=上海市 浦东新区", "日期=2024/1/2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(ui().folderNameEdit->text(), "202401020002 刘小明");
    EXPECT_EQ(controller->model().data(controller->model().index(0, RecordListModel::NameColumn)).toString(),
              "刘 小明");
}

TEST_F(AppMainWindowTest, ClosingClearsTheWorkFolder)
{
    controller->selectRecord(0);
    ASSERT_TRUE(fs::exists(dir / "work" / "头像.bmp"));
    window->reject();
    EXPECT_FALSE(fs::exists(dir / "work" / "头像.bmp"));
}

// The part of a window's picture that `widget` covers.
QImage pictureOf(const QImage& shot, QWidget* window, QWidget* widget)
{
    return shot.copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

int distinctColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(AppMainWindowTest, Screenshot)
{
    controller->selectRecord(0);
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    // The designed 1240 x 900 less 100, or the screen where that is smaller.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(shot.size(), QSize(std::min(1240, screen.width()), std::min(800, screen.height())));

    // Each region shows what it is for, not an empty background.
    EXPECT_GE(distinctColours(pictureOf(shot, window.get(), ui().banner)), 8) << "the title on the banner";
    EXPECT_GE(distinctColours(pictureOf(shot, window.get(), ui().handPicture)), 8) << "the hands";
    QTreeView* list = ui().recordList;
    const QRect firstRow = list->visualRect(controller->model().index(0, RecordListModel::NameColumn));
    EXPECT_GE(distinctColours(shot.copy(firstRow.translated(list->viewport()->mapTo(window.get(), QPoint(0, 0))))), 3)
        << "the name of the first record";
    // The head photo of the record: a grey picture of many levels, drawn over most of its control.
    const QImage head = pictureOf(shot, window.get(), ui().headPhoto);
    int grey = 0;
    QSet<int> levels;
    for (int y = 0; y < head.height(); ++y)
        for (int x = 0; x < head.width(); ++x) {
            const QRgb c = head.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) {
                ++grey;
                levels.insert(qRed(c));
            }
        }
    EXPECT_GE(levels.size(), 100);
    EXPECT_GE(grey, head.width() * head.height() / 2);
    const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR");
    if (!out)
        return;
    const QString folder = QString::fromLocal8Bit(out);
    EXPECT_TRUE(shot.save(folder + "/main_window.png"));
    CDlgPara settingsDialog(settings, window.get());
    settingsDialog.show();
    EXPECT_TRUE(settingsDialog.grab().save(folder + "/settings_dialog.png"));
    CDlgPwdEdit password(window.get(), dir / "pwd.ds");
    password.show();
    EXPECT_TRUE(password.grab().save(folder + "/password_dialog.png"));
    CDlgDes note("心理评估", "性格开朗，喜欢画画。", window.get());
    note.show();
    EXPECT_TRUE(note.grab().save(folder + "/text_dialog.png"));
    CAboutDlg about(window.get());
    about.show();
    EXPECT_TRUE(about.grab().save(folder + "/about_dialog.png"));
}

TEST(AppMainWindowStart, FailedRelayBindingStopsTheInitialisationBeforeTheTitle)
{
    TempFolder dir;
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "work");
    AppSettings settings;
    settings.setProgramFolder(dir / "program");
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "3"));
    vz::testing::RecordingUiServices ui;
    MainController controller(settings, dir / "work");
    int binds = 0;
    for (bool bound : {false, true}) {
        CFingerDlg window(controller);
        window.bindLiveScanRelay = [&] {
            ++binds;
            return bound;
        };
        EXPECT_TRUE(window.initialise());
        EXPECT_EQ(window.windowTitle(), bound ? "帮助 - Ver 5.5" : "Vidazo");
    }
    EXPECT_EQ(binds, 2);
}

TEST(AppTextDialog, CancelKeepsTheTextAndSaveTakesTheEdit)
{
    CDlgDes dialog("心理评估", "原来的文字");
    EXPECT_EQ(dialog.ui().captionLabel->text(), "心理评估:");
    dialog.ui().textEdit->setPlainText("改过的文字");
    QTest::mouseClick(dialog.ui().cancelButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.text(), "原来的文字");

    CDlgDes saved("心理评估", "原来的文字");
    saved.ui().textEdit->setPlainText("第一行\n第二行");
    QTest::mouseClick(saved.ui().saveButton, Qt::LeftButton);
    EXPECT_EQ(saved.result(), QDialog::Accepted);
    EXPECT_EQ(saved.text(), "第一行\n第二行");
}

} // namespace
} // namespace vz::app
