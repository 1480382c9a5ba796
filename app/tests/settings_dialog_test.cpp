/*
 * Checks how a settings form is judged, saved and stored, first directly and then through the
 * dialog that fills it in. Validation works on the values alone, saving makes the group folder,
 * and storing writes the settings file and re-reads the settings object from it. Accepting the
 * dialog writes no settings file, so the dialog tests take its chosen form and store it
 * themselves, as a second step. The fixtures work in a temporary folder, and a recording UI
 * service stands in for message boxes and folder pickers.
 */
#include "app/core/main_controller.h"
#include "app/core/settings_form.h"
#include "app/tests/test_support.h"
#include "app/ui/settings_dialog.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/text.h"

#include "ui_settings_dialog.h"

#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;

// Compared as a whole string, line break and spacing included, so a change of wording in the
// program fails every test that uses it.
const QString kBadCharacters = QStringLiteral("不能含有以下字符:\n \\ / : * ?  \" < > | 空格");

// Fills in just the two fields that the rule check and the folder creation are tested on; the rest
// keep their defaults.
SettingsForm formIn(const TempFolder& dir, const QString& group)
{
    SettingsForm form;
    form.storageFolder = QString::fromStdString(dir.path().string());
    form.clientGroup = group;
    return form;
}

TEST(AppSettingsSave, ClientGroupRulesLookAtTheValuesAlone)
{
    TempFolder dir;
    // A nullopt marks a group that passes. The name ".." gets the same text as the forbidden
    // characters although the message does not list dots: it would point at the parent of the
    // storage folder.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"客户 一", kBadCharacters}, {"a*b", kBadCharacters}, {"a/b", kBadCharacters},
        {"a\\b", kBadCharacters},    {"a:b", kBadCharacters}, {"a|b", kBadCharacters},
        {"a\"b", kBadCharacters},    {"..", kBadCharacters},  {"", QStringLiteral("请选择或输入自目录! ")},
        {"新组", std::nullopt},
    };
    for (const auto& [group, message] : cases)
        EXPECT_EQ(formIn(dir, group).ruleMessage(), message) << group.toStdString();
    // The group "x" is valid here, so the message can come only from the empty storage folder.
    SettingsForm noFolder = formIn(dir, "x");
    noFolder.storageFolder.clear();
    EXPECT_EQ(noFolder.ruleMessage(), QStringLiteral("请选择存储目录!"));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "checking makes no folder";
}

TEST(AppSettingsSave, SaveMakesTheGroupFolderPrivateOrSaysWhyNot)
{
    TempFolder dir;
    fs::create_directory(dir / "已有");
    // A group folder that is already there counts as success, so saving twice with the same group
    // is fine.
    EXPECT_EQ(formIn(dir, "已有").save(), std::nullopt);
    EXPECT_EQ(formIn(dir, "新组").save(), std::nullopt);
    ASSERT_TRUE(fs::is_directory(dir / "新组"));
    // Masking with perms::all drops set-id and sticky bits, which a new folder may inherit from
    // its parent; what remains must be 0700.
    EXPECT_EQ(fs::status(dir / "新组").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(formIn(dir, "a b").save(), kBadCharacters);
    EXPECT_FALSE(fs::exists(dir / "a b"));

    testing::writeText(dir / "file", "");  // a file where the storage folder should be
    SettingsForm onAFile = formIn(dir, "x");
    onAFile.storageFolder = QString::fromStdString((dir / "file").string());
    // No folder can be made below a regular file, so creation fails whatever rights the user has.
    // The message names the full group path, not just the storage folder.
    EXPECT_EQ(onAFile.save(),
              QStringLiteral("创建目录失败! \n") + QString::fromStdString((dir / "file" / "x").string()));
}

class AppSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setProgramFolder(dir.path());
        form.storageFolder = QString::fromStdString((dir / "档案").string());
        form.clientGroup = "二组";
        // Row 1 of the scanner list is stored as "3", not as "1"; the first store test checks
        // this.
        form.scannerRow = 1;
        form.server = "192.168.1.20";
        form.port = 8080;
    }
    // Declared first and so destroyed last: the folder outlives the settings and the form that
    // refer to paths in it.
    TempFolder dir;
    AppSettings settings;
    SettingsForm form;
};

TEST_F(AppSettingsStoreTest, WritesTheFiveKeysKeepsTheRestAndRereads)
{
    // The scanner key and IP are present and must be replaced, while the other three keys are
    // absent and must be added. IP_Check begins with the name of a replaced key, so matching by
    // prefix would damage it.
    const std::string before = "; 本机设置\r\n[参数]\r\nIP=10.0.0.1\r\nIP_Check=check.example\r\n"
                               "[配置]\r\n摄像头=2\r\n指纹仪=8\r\n";
    // The file holds GBK while the literals here are UTF-8, hence the conversion on writing and
    // again on reading the text back.
    testing::writeText(settings.settingsFile, utf8ToGbk(before));
    std::string error;
    ASSERT_TRUE(form.store(settings, &error)) << error;
    const std::pair<const char*, const char*> written[] = {
        {"档案目录", "配置"}, {"档案前缀", "配置"}, {"指纹仪", "配置"}, {"IP", "参数"}, {"端口", "参数"}};
    // Runs parallel to the list of keys above: entry i is the value expected for key i, so both
    // must keep the same order.
    const std::string expected[] = {(dir / "档案").string(), "二组", "3", "192.168.1.20", "8080"};
    for (std::size_t i = 0; i < std::size(written); ++i)
        EXPECT_EQ(profileString(settings.settingsFile, written[i].second, written[i].first), expected[i])
            << written[i].first;
    const std::string text = gbkToUtf8(testing::readText(settings.settingsFile));
    for (const char* kept : {"; 本机设置\r\n", "IP_Check=check.example\r\n", "摄像头=2\r\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    EXPECT_EQ(settings.baseUrl, "http://192.168.1.20:8080/");
    // The form never sets the check host or the camera, and the settings object had not read them
    // before. They can be right only if the store re-reads the file after writing.
    EXPECT_EQ(settings.checkHost, "check.example");
    EXPECT_EQ(settings.scannerSetting, "3");
    EXPECT_EQ(settings.cameraSetting, "2");
}

TEST_F(AppSettingsStoreTest, AFailedStoreLeavesTheFileAndTheSettingsAsTheyWere)
{
    // Many lines, so that the new file is well past the limit below.
    std::string before = "[参数]\r\nIP=10.0.0.1\r\n端口=80\r\n[其他]\r\n";
    // These lines add 10×12 + 90×13 + 100×14 = 2690 bytes, so a rewritten file cannot fit into the
    // 1024 allowed below.
    for (int i = 0; i < 200; ++i)
        before += "key" + std::to_string(i) + "=value\r\n";
    before = utf8ToGbk(before);
    testing::writeText(settings.settingsFile, before);
    // Loads the old server first, so that there is a known address that a failed store must leave
    // in place.
    settings.readServerSettings();
    // All conditions are joined into one result: the store fails, the error names the settings
    // file, and the old address still stands.
    EXPECT_TRUE(testing::runWithFileSizeLimit(1024, [&] {
        std::string error;
        return !form.store(settings, &error) && error.find("参数.ini") != std::string::npos &&
               settings.baseUrl == "http://10.0.0.1:80/";
    }));
    EXPECT_EQ(testing::readText(settings.settingsFile), before);

    // A value that the GBK file cannot hold: refused before anything is written.
    form.server = QStringLiteral("服务器\U0001F600");
    std::string error;
    EXPECT_FALSE(form.store(settings, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testing::readText(settings.settingsFile), before);
    EXPECT_EQ(settings.baseUrl, "http://10.0.0.1:80/");
}

TEST_F(AppSettingsStoreTest, ASettingsFileThatCannotBeReadIsNotReplaced)
{
    fs::create_directory(settings.settingsFile);  // there, but no file to read
    std::string error;
    EXPECT_FALSE(form.store(settings, &error));
    EXPECT_NE(error.find("参数.ini"), std::string::npos) << error;
    // A path that exists but cannot be read must not be taken for a missing file, which a store
    // would simply create.
    EXPECT_TRUE(fs::is_directory(settings.settingsFile));
}

TEST_F(AppSettingsStoreTest, TheControllerSaysWhenTheSettingsCannotBeWritten)
{
    vz::testing::RecordingUiServices ui;
    MainController controller(settings, dir / "work");
    fs::create_directory(settings.settingsFile);
    EXPECT_FALSE(controller.storeSettings(form));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("保存设置失败!\n"))) << ui.messages()[0].toStdString();
    EXPECT_EQ(ui.calls[0].caption, "错误");

    // The directory is empty, so remove() deletes it and leaves nothing at that path. The same
    // controller then succeeds with the same form, so the earlier failure does not stick.
    fs::remove(settings.settingsFile);
    EXPECT_TRUE(controller.storeSettings(form));
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "档案前缀"), "二组");
}

TEST(AppSettingsSave, ScannerRowAndDriverInstaller)
{
    // Just "8" and "3" are tied to a row of their own here; an unknown model such as "5" and text
    // that is no number both fall back to row 0.
    EXPECT_EQ(scannerModelRow("8"), 0);
    EXPECT_EQ(scannerModelRow("3"), 1);
    EXPECT_EQ(scannerModelRow("5"), 0);
    EXPECT_EQ(scannerModelRow("abc"), 0);
    EXPECT_EQ(driverInstaller("/opt/v", 1), fs::path("/opt/v/Drivers/P472/P472v2.1.exe"));
    EXPECT_EQ(driverInstaller("/opt/v", 0),
              fs::path("/opt/v/Drivers/DCtyScan40i/Green Bit Universal Drivers Setup.exe"));
    // A row past the two known models gives no installer path instead of falling back to the
    // first.
    EXPECT_EQ(driverInstaller("/opt/v", 2), std::nullopt);
}

class AppSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setProgramFolder(dir.path());
        settings.recordRoot = dir.path().string();
        settings.recordPrefix = "默认";
        // No row belongs to this value, which lets the tests see what the dialog shows and stores
        // for an unknown scanner.
        settings.scannerSetting = "5";
        settings.setMainServer("10.0.0.1", "80");
        fs::create_directory(dir / "默认");
        fs::create_directory(dir / "学校");
    }
    TempFolder dir;
    AppSettings settings;
    vz::testing::RecordingUiServices ui;
};

TEST_F(AppSettingsDialogTest, UnknownScannerShowsTheFirstRowAndSavesEight)
{
    CDlgPara dialog(settings);
    EXPECT_EQ(dialog.ui().scannerList->currentIndex(), 0);
    EXPECT_EQ(dialog.ui().clientGroupCombo->currentText(), "默认");
    // The two entries are the two group folders that SetUp made in the record root.
    EXPECT_EQ(dialog.ui().clientGroupCombo->count(), 2);
    EXPECT_EQ(dialog.ui().serverEdit->text(), "10.0.0.1");
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(fs::exists(settings.settingsFile)) << "the dialog itself writes nothing";

    ASSERT_TRUE(dialog.chosen().store(settings));
    // The stored "5" was shown as row 0, and row 0 is written as "8", so accepting the dialog
    // unchanged still replaces an unknown model.
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "指纹仪"), "8");
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "档案前缀"), "默认");
    EXPECT_EQ(profileString(settings.settingsFile, "参数", "端口"), "80");
    EXPECT_EQ(settings.scannerSetting, "8");
    EXPECT_EQ(settings.baseUrl, "http://10.0.0.1:80/");
}

TEST_F(AppSettingsDialogTest, EachSpinStepMovesThePortByOneAndTheSavedPortIsWhatIsShown)
{
    struct Case {
        const char* stored;  // "端口" as the settings hold it
        int shown;
        int upSteps, downSteps;
        const char* written;
    };
    const Case cases[] = {
        {"80", 80, 1, 0, "81"},
        {"80", 80, 0, 2, "78"},
        {"8080abc", 8080, 0, 0, "8080"},  // read like the number it starts with
        {"65535", 65535, 1, 0, "65536"},  // the port has no bounds
    };
    for (const Case& c : cases) {
        // Overrides what the previous case stored, so each case starts from its own port.
        settings.setMainServer("10.0.0.1", c.stored);
        CDlgPara dialog(settings);
        QSpinBox* spin = dialog.ui().portSpinBox;
        EXPECT_EQ(spin->value(), c.shown) << c.stored;
        spin->setFocus();
        for (int i = 0; i < c.upSteps; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        for (int i = 0; i < c.downSteps; ++i)
            QTest::keyClick(spin, Qt::Key_Down);
        // Read before save(), so the text must follow each key press without waiting for the edit
        // to lose focus.
        EXPECT_EQ(spin->text().toStdString(), c.written) << "the edit shows the value at once";
        dialog.save();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.chosen().store(settings));
        EXPECT_EQ(profileString(settings.settingsFile, "参数", "端口"), c.written) << c.stored;
        EXPECT_EQ(settings.baseUrl, std::string("http://10.0.0.1:") + c.written + "/");
    }
}

TEST_F(AppSettingsDialogTest, RefusedGroupKeepsTheDialogOpen)
{
    CDlgPara dialog(settings);
    dialog.ui().clientGroupCombo->setCurrentText("客户 一");
    dialog.save();
    // A dialog that has not ended reports 0, the same number as Rejected, so the test rules out
    // Accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui.messages(), QStringList{kBadCharacters});
    EXPECT_FALSE(fs::exists(dir / "客户 一"));
}

TEST_F(AppSettingsDialogTest, ChosenFolderRefillsTheGroups)
{
    fs::create_directories(dir / "other" / "甲组");
    // The answer must be queued before the click, because the folder picker is asked during it.
    ui.pathAnswers.push_back(QString::fromStdString((dir / "other").string()));
    CDlgPara dialog(settings);
    QTest::mouseClick(dialog.ui().chooseFolderButton, Qt::LeftButton);
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::ChooseFolder).at(0).caption, "图像保存到...");
    EXPECT_EQ(dialog.ui().storageFolderEdit->text(), QString::fromStdString((dir / "other").string()));
    // A count of 1 shows that the groups of the earlier folder were dropped, not added to.
    ASSERT_EQ(dialog.ui().clientGroupCombo->count(), 1);
    EXPECT_EQ(dialog.ui().clientGroupCombo->itemText(0), "甲组");
}

TEST_F(AppSettingsDialogTest, CaptureAreaNameSetsCaptionAndMask)
{
    CDlgPara dialog(settings);
    dialog.SetCaptureAreaName("左手ab嵴线");
    EXPECT_EQ(dialog.windowTitle(), "左手ab嵴线");
    // The name serves as both window title and file stem. The path is built without the image
    // having to exist, as the test creates none.
    EXPECT_EQ(dialog.maskImagePath(),
              QString::fromStdString((dir / "Appdata" / "images" / "masks" / "左手ab嵴线.png").string()));
}

} // namespace
} // namespace vz::app
