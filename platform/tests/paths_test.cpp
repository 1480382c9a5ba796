#include "platform/paths.h"

#include "platform/registry.h"
#include "platform/scoped_folder.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::TempHome;

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

TEST(PlatformPaths, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    const fs::path real = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(programFolder(), real);
    setProgramFolderForTesting("/opt/station");
    EXPECT_EQ(programFolder(), fs::path("/opt/station"));
    setProgramFolderForTesting({});
    EXPECT_EQ(programFolder(), real);
}

TEST(PlatformPaths, WorkFolderIsPrivateUnderTheRuntimeFolder) {
    TempHome home;
    std::string error;
    auto work = workFolder(&error);
    ASSERT_TRUE(work) << error;
    EXPECT_EQ(*work, home.path() / "runtime" / "vidazo");
    EXPECT_TRUE(fs::is_directory(*work));
    EXPECT_EQ(modeOf(*work), 0700u);
    // An existing one opened up by someone is closed again.
    ::chmod(work->c_str(), 0755);
    ASSERT_TRUE(workFolder());
    EXPECT_EQ(modeOf(*work), 0700u);
}

TEST(PlatformPaths, WorkFolderWithoutRuntimeFolderIsPerUserInTmp) {
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    auto work = workFolder();
    ASSERT_TRUE(work);
    EXPECT_EQ(*work, fs::path("/tmp/vidazo-" + std::to_string(::geteuid())));
    EXPECT_EQ(modeOf(*work), 0700u);
}

TEST(PlatformPaths, WorkFolderThatIsNoPrivateFolderIsRefused) {
    TempHome home;
    const fs::path work = home.path() / "runtime" / "vidazo";
    TempFolder elsewhere;

    fs::create_directory_symlink(elsewhere.path(), work);
    std::string error;
    EXPECT_FALSE(workFolder(&error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    fs::remove(work);

    test::writeBytes(work, "not a folder");
    EXPECT_FALSE(workFolder(&error));
    fs::remove(work);

    if (::geteuid() == 0) {  // only root can hand a folder to someone else
        fs::create_directory(work);
        ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(workFolder(&error));
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    }
}

TEST(PlatformPaths, ConfigFolderFollowsXdgThenHome) {
    TempHome home;
    auto config = configFolder();
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, home.path() / "config" / "vidazo");
    EXPECT_EQ(modeOf(*config), 0700u);

    auto twain = twainFolder();
    ASSERT_TRUE(twain);
    EXPECT_EQ(*twain, home.path() / "config" / "vidazo" / "twain_32");
    EXPECT_EQ(modeOf(*twain), 0700u);

    for (std::optional<std::string> xdg : {std::optional<std::string>(), std::optional<std::string>("relative/dir")}) {
        home.env().set("XDG_CONFIG_HOME", xdg);
        config = configFolder();
        ASSERT_TRUE(config);
        EXPECT_EQ(*config, home.path() / ".config" / "vidazo");
    }
    home.env().set("HOME", std::nullopt);
    std::string error;
    EXPECT_FALSE(configFolder(&error));
    EXPECT_FALSE(error.empty());
}

TEST(PlatformPaths, FindsNamesWhateverTheirCase) {
    TempFolder folder;
    fs::create_directory(folder / "Drivers");
    fs::create_directory(folder / "帮助");
    test::writeBytes(folder / "帮助" / "模板.TDC", "x");
    test::writeBytes(folder / "Finger.bmp", "x");
    test::writeBytes(folder / "finger.BMP", "x");

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"drivers", "Drivers"},
        {"DRIVERS", "Drivers"},
        {"Finger.bmp", "Finger.bmp"},  // the exact spelling wins
        {"finger.BMP", "finger.BMP"},
        {"FINGER.bmp", "Finger.bmp"},  // otherwise the first in name order
        {"帮助", "帮助"},
        {"missing.ini", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        auto found = findCaseInsensitive(folder.path(), name);
        if (expected)
            EXPECT_EQ(found, folder / *expected) << name;
        else
            EXPECT_EQ(found, std::nullopt) << name;
    }
    EXPECT_EQ(resolveCaseInsensitive(folder.path(), "帮助/模板.tdc"), folder / "帮助" / "模板.TDC");
    EXPECT_EQ(resolveCaseInsensitive(folder.path(), "DRIVERS/new/setup.sh"), folder / "Drivers" / "new" / "setup.sh");
    EXPECT_EQ(findCaseInsensitive(folder / "absent", "x"), std::nullopt);
}

TEST(PlatformPaths, WindowsPathsBecomeNormalisedPaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"帮助\\模板.tdc", "帮助/模板.tdc"},
        {".\\data\\", "data"},
        {"data\\.\\2024\\..\\x.bmp", "data/x.bmp"},
        {"a\\\\b", "a/b"},
        {"/opt/vidazo/./data", "/opt/vidazo/data"},
        {".", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fromWindowsPath(text), fs::path(expected)) << text;
    EXPECT_EQ(underFolder("/opt/vidazo", ".\\data\\"), fs::path("/opt/vidazo/data"));
    EXPECT_EQ(underFolder("/opt/vidazo", "/srv/records"), fs::path("/srv/records"));
}

TEST(PlatformRegistry, KeepsValuesPerUserInTheConfigFolder) {
    TempHome home;
    const std::string key = "Software\\Vidazo\\scancore";
    EXPECT_EQ(registryString(key, "AdjustState"), std::nullopt);
    EXPECT_EQ(registryDword(key, "AdjustState"), std::nullopt);

    ASSERT_TRUE(setRegistryDword(key, "AdjustState", 4000000000u));
    ASSERT_TRUE(setRegistryString(key, "Model", "中文 scanner"));
    EXPECT_EQ(registryDword(key, "adjuststate"), 4000000000u);
    EXPECT_EQ(registryDword("SOFTWARE\\VIDAZO\\SCANCORE", "AdjustState"), 4000000000u);
    EXPECT_EQ(registryString(key, "Model"), "中文 scanner");
    EXPECT_EQ(registryDword(key, "Model"), std::nullopt);  // not a number

    const fs::path file = home.path() / "config" / "vidazo" / "registry.ini";
    EXPECT_EQ(registryFile(), file);
    EXPECT_EQ(test::readBytes(file),
              "[Software\\Vidazo\\scancore]\r\nAdjustState=4000000000\r\nModel=\xD6\xD0\xCE\xC4 scanner\r\n");

    ASSERT_TRUE(deleteRegistryValue(key, "Model"));
    EXPECT_EQ(registryString(key, "Model"), std::nullopt);
    ASSERT_TRUE(deleteRegistryKey(key));
    EXPECT_EQ(registryDword(key, "AdjustState"), std::nullopt);

    std::string error;
    EXPECT_FALSE(setRegistryString(key, "Model", "two\nlines", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ScopedFolder, IsPrivateAndGoesWithItsContent) {
    TempFolder root;
    fs::path made;
    {
        const ScopedFolder folder(root.path(), "stage-");
        made = folder.path();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.parent_path(), root.path());
        EXPECT_EQ(made.filename().string().rfind("stage-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        fs::create_directories(made / "inner");
        std::ofstream(made / "inner" / "part.xml") << "x";
    }
    EXPECT_FALSE(fs::exists(made));
    // A parent that is not there gives no folder, and nothing to remove.
    const ScopedFolder missing(root.path() / "absent", "stage-");
    EXPECT_TRUE(missing.path().empty());
}

} // namespace
} // namespace vz
