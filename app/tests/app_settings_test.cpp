#include "app/core/app_settings.h"
#include "app/tests/test_support.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;

TEST(AppStartupSettings, NoSettingsFileGivesDefaultsAndWritesNothing)
{
    TempFolder dir;
    AppSettings s;
    s.setProgramFolder(dir.path());
    s.readServerSettings();
    EXPECT_EQ(s.settingsFile, dir / "参数.ini");
    EXPECT_EQ(s.mainServer(), (std::pair<std::string, std::string>{"127.0.0.1", "80"}));
    EXPECT_EQ(s.checkHost, "127.0.0.1");
    EXPECT_EQ(s.checkPort, "804");
    EXPECT_EQ(s.baseUrl, "http://127.0.0.1:80/");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A seeding that fails part-way, as on a disk that fills, says so and leaves no
// settings file (half of one would be kept for good); the next start seeds it whole.
TEST(AppStartupSettings, AFailedSeedingLeavesNoHalfSettingsFile)
{
    TempFolder dir;
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "config");
    const std::string shipped = "[参数]\nIP=10.1.2.3\n;" + std::string(60 * 1024, 'x') + "\n";
    testing::writeText(dir / "program" / "参数.ini", shipped);
    const fs::path settings = dir / "config" / "参数.ini";
    EXPECT_TRUE(testing::runWithFileSizeLimit(40 * 1024, [&] {
        std::string error;
        return !seedSettingsFile(dir / "program", settings, &error) && error.find("参数.ini") != std::string::npos;
    }));
    EXPECT_TRUE(fs::is_empty(dir / "config"));
    std::string error;
    ASSERT_TRUE(seedSettingsFile(dir / "program", settings, &error)) << error;
    EXPECT_EQ(testing::readText(settings), shipped);
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AppStartupSettings, ValuesAreCutToTheirCapacities)
{
    TempFolder dir;
    AppSettings s;
    s.setProgramFolder(dir.path());
    const std::string longHost(130, 'h');
    ASSERT_TRUE(writeProfileString(s.settingsFile, "参数", "IP", longHost));
    ASSERT_TRUE(writeProfileString(s.settingsFile, "参数", "端口", "12345678"));
    ASSERT_TRUE(writeProfileString(s.settingsFile, "参数", "IP_Check", "check.example"));
    ASSERT_TRUE(writeProfileString(s.settingsFile, "参数", "PORT_Check", "8443"));
    s.readServerSettings();
    const auto [host, port] = s.mainServer();
    EXPECT_EQ(host, std::string(127, 'h'));
    EXPECT_EQ(port, "1234567");
    EXPECT_EQ(s.checkHost, "check.example");
    EXPECT_EQ(s.checkPort, "8443");
    EXPECT_EQ(s.baseUrl, "http://" + std::string(127, 'h') + ":1234567/");
}

TEST(AppStartupSettings, VersionIsFiveFive)
{
    EXPECT_EQ(AppSettings::versionText(), "5.5");
}

} // namespace
} // namespace vz::app
