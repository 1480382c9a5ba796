#include "platform/secret_store.h"

#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

fs::path keyFile(const TempHome& home) { return home.path() / "config" / "vidazo" / "protect.key"; }

TEST(PlatformSecretStore, SealsAndUnsealsWithAPrivateKeyOfThisUser) {
    TempHome home;
    const std::string secret = "e10adc3949ba59abbe56e057f20f883e 密码";
    std::string error;
    auto stored = protectToBase64(secret, "vrtk.ds", &error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->find(secret), std::string::npos);
    EXPECT_EQ(unprotectFromBase64(*stored, "vrtk.ds"), secret);

    // A fresh nonce each time: the same secret never gives the same text.
    EXPECT_NE(protectToBase64(secret, "vrtk.ds"), stored);

    struct stat st {};
    ASSERT_EQ(::lstat(keyFile(home).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    auto empty = protectData("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(unprotectData(*empty), "");
}

TEST(PlatformSecretStore, AlteredOrForeignDataIsRefused) {
    TempHome home;
    auto sealed = protectData("mail password", "邮箱");
    ASSERT_TRUE(sealed);
    ASSERT_EQ(unprotectData(*sealed, "邮箱"), "mail password");

    // One flipped bit anywhere: the mark, the nonce, the text or the tag.
    for (size_t at : {size_t(0), size_t(5), size_t(20), sealed->size() - 1}) {
        auto altered = *sealed;
        altered[at] ^= 0x01;
        std::string error;
        EXPECT_EQ(unprotectData(altered, "邮箱", &error), std::nullopt) << at;
        EXPECT_FALSE(error.empty());
    }
    auto cut = *sealed;
    cut.resize(cut.size() - 1);
    EXPECT_EQ(unprotectData(cut, "邮箱"), std::nullopt);
    EXPECT_EQ(unprotectData({}, "邮箱"), std::nullopt);
    EXPECT_EQ(unprotectData(*sealed, "other context"), std::nullopt);
    EXPECT_EQ(unprotectFromBase64("not base64!", "邮箱"), std::nullopt);

    // Another user (another config folder, another key) cannot unseal it.
    TempHome other;
    EXPECT_EQ(unprotectData(*sealed, "邮箱"), std::nullopt);
}

TEST(PlatformSecretStore, KeyFileThatIsNotPrivateIsRefused) {
    TempHome home;
    ASSERT_TRUE(protectData("x"));
    ::chmod(keyFile(home).c_str(), 0644);
    std::string error;
    EXPECT_EQ(protectData("x", "", &error), std::nullopt);
    EXPECT_NE(error.find("private"), std::string::npos) << error;

    const fs::path real = keyFile(home);
    fs::rename(real, home.path() / "elsewhere.key");
    ::chmod((home.path() / "elsewhere.key").c_str(), 0600);
    fs::create_symlink(home.path() / "elsewhere.key", real);
    EXPECT_EQ(protectData("x", "", &error), std::nullopt);
}

// Two processes that find no key at once must end up sharing one.
TEST(PlatformSecretStore, ProcessesStartingTogetherShareOneKey) {
    TempHome home;
    int pipes[2][2];
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::pipe(pipes[i]), 0);
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            auto text = protectToBase64("from child " + std::to_string(i));
            std::string out = text ? *text : "";
            (void)::write(pipes[i][1], out.data(), out.size());
            ::_exit(text ? 0 : 1);
        }
        ::close(pipes[i][1]);
    }
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(pipes[i][0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        ::close(pipes[i][0]);
        EXPECT_EQ(unprotectFromBase64(text), "from child " + std::to_string(i));
    }
}

} // namespace
} // namespace vz
