#include "app/core/settings_form.h"
#include "app/tests/test_support.h"
#include "app/ui/settings_dialog.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_settings_dialog.h"

#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;

const QString kBadCharacters = QStringLiteral("不能含有以下字符:\n \\ / : * ?  \" < > | 空格");

TEST(AppSettingsSave, ClientGroupRules)
{
    TempFolder dir;
    const QString root = QString::fromStdString(dir.path().string());
    fs::create_directory(dir / "已有");
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"客户 一", kBadCharacters}, {"a*b", kBadCharacters}, {"a/b", kBadCharacters},
        {"a\\b", kBadCharacters},    {"a:b", kBadCharacters}, {"a|b", kBadCharacters},
        {"a\"b", kBadCharacters},    {"..", kBadCharacters},  {"", QStringLiteral("请选择或输入自目录! ")},
        {"已有", std::nullopt},      {"新组", std::nullopt},
    };
    for (const auto& [group, message] : cases)
        EXPECT_EQ(checkSettingsSave(root, group), message) << group.toStdString();
    EXPECT_TRUE(fs::is_directory(dir / "新组"));
    EXPECT_EQ(checkSettingsSave("", "x"), QStringLiteral("请选择存储目录!"));
    testing::writeText(dir / "file", "");  // a file where the storage folder should be
    const auto failed = checkSettingsSave(QString::fromStdString((dir / "file").string()), "x");
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, QStringLiteral("创建目录失败! \n") + QString::fromStdString((dir / "file" / "x").string()));
}

TEST(AppSettingsSave, ScannerRowAndDriverInstaller)
{
    EXPECT_EQ(scannerModelRow("8"), 0);
    EXPECT_EQ(scannerModelRow("3"), 1);
    EXPECT_EQ(scannerModelRow("5"), 0);
    EXPECT_EQ(scannerModelRow("abc"), 0);
    EXPECT_EQ(driverInstaller("/opt/v", 1), fs::path("/opt/v/Drivers/P472/P472v2.1.exe"));
    EXPECT_EQ(driverInstaller("/opt/v", 0),
              fs::path("/opt/v/Drivers/DCtyScan40i/Green Bit Universal Drivers Setup.exe"));
    EXPECT_EQ(driverInstaller("/opt/v", 2), std::nullopt);
}

class AppSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setProgramFolder(dir.path());
        settings.recordRoot = dir.path().string();
        settings.recordPrefix = "默认";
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
    EXPECT_EQ(dialog.ui().clientGroupCombo->count(), 2);
    EXPECT_EQ(dialog.ui().serverEdit->text(), "10.0.0.1");
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages().isEmpty());

    dialog.store(settings);
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "指纹仪"), "8");
    EXPECT_EQ(profileString(settings.settingsFile, "配置", "档案前缀"), "默认");
    EXPECT_EQ(profileString(settings.settingsFile, "参数", "端口"), "80");
    EXPECT_EQ(settings.scannerSetting, "8");
    EXPECT_EQ(settings.baseUrl, "http://10.0.0.1:80/");
}

TEST_F(AppSettingsDialogTest, SpinUpArrowRaisesThePortByOne)
{
    CDlgPara dialog(settings);
    QSpinBox* spin = dialog.ui().portSpinBox;
    EXPECT_EQ(spin->value(), 80);
    spin->stepUp();
    EXPECT_EQ(spin->value(), 81);
    spin->stepDown();
    spin->stepDown();
    EXPECT_EQ(spin->value(), 79);
}

TEST_F(AppSettingsDialogTest, RefusedGroupKeepsTheDialogOpen)
{
    CDlgPara dialog(settings);
    dialog.ui().clientGroupCombo->setCurrentText("客户 一");
    dialog.save();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui.messages(), QStringList{kBadCharacters});
    EXPECT_FALSE(fs::exists(dir / "客户 一"));
}

TEST_F(AppSettingsDialogTest, ChosenFolderRefillsTheGroups)
{
    fs::create_directories(dir / "other" / "甲组");
    ui.pathAnswers.push_back(QString::fromStdString((dir / "other").string()));
    CDlgPara dialog(settings);
    QTest::mouseClick(dialog.ui().chooseFolderButton, Qt::LeftButton);
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::ChooseFolder).at(0).caption, "图像保存到...");
    EXPECT_EQ(dialog.ui().storageFolderEdit->text(), QString::fromStdString((dir / "other").string()));
    ASSERT_EQ(dialog.ui().clientGroupCombo->count(), 1);
    EXPECT_EQ(dialog.ui().clientGroupCombo->itemText(0), "甲组");
}

TEST_F(AppSettingsDialogTest, CaptureAreaNameSetsCaptionAndMask)
{
    CDlgPara dialog(settings);
    dialog.SetCaptureAreaName("左手ab嵴线");
    EXPECT_EQ(dialog.windowTitle(), "左手ab嵴线");
    EXPECT_EQ(dialog.maskImagePath(),
              QString::fromStdString((dir / "Appdata" / "images" / "masks" / "左手ab嵴线.png").string()));
}

} // namespace
} // namespace vz::app
