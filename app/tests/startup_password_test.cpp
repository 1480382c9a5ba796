/*
 * Follows the start-up password from the stored record to the dialog that changes it. A password
 * becomes a salted record, the record becomes the second line of a small file, and reading tells
 * apart no password, a set one and an unreadable file. That last state matters most: it must
 * refuse start-up and never pass for "no password". The change rules are tested as a plain
 * function first, then through the dialog, where successive attempts share nothing but the file on
 * disk.
 */
#include "app/core/startup_password.h"
#include "app/tests/test_support.h"
#include "app/ui/password_dialog.h"
#include "app/ui/startup.h"
#include "platform/paths.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_password_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vz::app {
namespace {

using testing::TempFolder;
using O = PasswordChange::Outcome;

TEST(AppPasswordRecord, SaltedHashVerifiesOnlyTheRightPassword)
{
    const std::string a = makePasswordRecord("secret1");
    const std::string b = makePasswordRecord("secret1");
    // Equal passwords give different records, so records can be compared only through
    // verifyPassword, never with each other.
    EXPECT_NE(a, b) << "each record has its own salt";
    EXPECT_EQ(a.find("secret1"), std::string::npos);
    EXPECT_GT(a.size(), 20u);
    EXPECT_TRUE(verifyPassword(a, "secret1"));
    EXPECT_TRUE(verifyPassword(b, "secret1"));
    EXPECT_FALSE(verifyPassword(a, "secret2"));
    EXPECT_FALSE(verifyPassword(a, ""));
    // The size check above guarantees that 20 characters are a true cut, and a shortened record
    // must not match even the right password.
    EXPECT_FALSE(verifyPassword(a.substr(0, 20), "secret1"));
    EXPECT_FALSE(verifyPassword("secret1", "secret1")) << "a plain password is no record";
}

TEST(AppPasswordRecord, EmptyRecordMeansNoPassword)
{
    // An empty password has no hash: its record is the empty string, which admits the empty
    // password and refuses others.
    EXPECT_EQ(makePasswordRecord(""), "");
    EXPECT_TRUE(verifyPassword("", ""));
    EXPECT_FALSE(verifyPassword("", "x"));
}

TEST(AppPasswordFile, LongRecordReadsBackWholeAndMissingFileReadsEmpty)
{
    TempFolder dir;
    const auto file = dir / "windowwp.ds";
    EXPECT_EQ(readPasswordRecord(file), "");
    const std::string record = makePasswordRecord("123456");
    ASSERT_TRUE(writePasswordRecord(file, record));
    // The layout is a line "0", then the record, both ended by CRLF.
    EXPECT_EQ(testing::readText(file), "0\r\n" + record + "\r\n");
    EXPECT_EQ(readPasswordRecord(file), record);
    EXPECT_TRUE(verifyPassword(readPasswordRecord(file), "123456"));
    // Writing does not create missing parent folders; it reports failure instead.
    EXPECT_FALSE(writePasswordRecord(dir / "no" / "such" / "file", record));
}

// Only a missing file or an empty second line means "no password": anything
// else that is no record of ours must keep the door shut.
TEST(AppPasswordFile, FileThatIsNoRecordIsUnreadable)
{
    using S = StoredPassword::State;
    // Made once and reused, because a second call would use another salt and the comparison with
    // the record read back would fail.
    const std::string record = makePasswordRecord("123456");
    // "0" followed by an empty second line means no password, but "0" with no second line at all
    // is unreadable. The junk case passes its length of 6 explicitly, since it starts with a NUL
    // byte that would otherwise end the string at once.
    struct Case {
        const char* what;
        std::string text;
        S state;
    } const cases[] = {
        {"no password", "0\r\n\r\n", S::None},
        {"no password, bare newlines", "0\n\n", S::None},
        {"set", "0\r\n" + record + "\r\n", S::Set},
        {"set, no final newline", "0\r\n" + record, S::Set},
        {"empty file", "", S::Unreadable},
        {"first line only", "0\r\n", S::Unreadable},
        {"record cut short", "0\r\n" + record.substr(0, 40) + "\r\n", S::Unreadable},
        {"plain password", "0\r\nsecret1\r\n", S::Unreadable},
        {"binary junk", std::string("\x00\xff\n\x01\x02\n", 6), S::Unreadable},
    };
    TempFolder dir;
    const auto file = dir / "windowwp.ds";
    for (const auto& c : cases) {
        testing::writeText(file, c.text);
        const StoredPassword stored = readStoredPassword(file);
        EXPECT_EQ(stored.state, c.state) << c.what;
        EXPECT_EQ(stored.record, c.state == S::Set ? record : "") << c.what;
        if (c.state == S::Unreadable) {
            // An empty record would admit the empty password, so for a damaged file
            // readPasswordRecord must return something that does not verify against it.
            EXPECT_FALSE(verifyPassword(readPasswordRecord(file), "")) << c.what;
        }
    }
    std::filesystem::remove(file);
    EXPECT_EQ(readStoredPassword(file).state, S::None);
    std::filesystem::create_directory(file);  // exists, and no read gets a record out of it
    EXPECT_EQ(readStoredPassword(file).state, S::Unreadable);
    EXPECT_FALSE(verifyPassword(readPasswordRecord(file), ""));
}

// Start-up over an unreadable password file ends with a message that says how to reset it.
TEST(AppPasswordFile, UnreadableFileRefusesStartUp)
{
    TempFolder dir;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv call that follows may invalidate the pointer that getenv
    // returned.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    vz::setProgramFolderForTesting(dir.path());
    const auto file = passwordFile();
    ASSERT_TRUE(file);
    // The first line alone is one of the unreadable forms tested above.
    testing::writeText(*file, "0\r\n");
    vz::testing::RecordingUiServices ui;
    int mainWindows = 0;
    StartupSteps steps;
    steps.mainWindow = [&](MainController&) { return ++mainWindows; };

    EXPECT_EQ(startProgram(steps), 1) << "a refused start-up is no success";
    // The stub would also return 1 on its first run, so this counter is what tells a refusal from
    // a main window that ran.
    EXPECT_EQ(mainWindows, 0);
    const auto calls = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "错误");
    EXPECT_EQ(calls[0].icon, MessageIcon::Error);
    EXPECT_TRUE(calls[0].text.contains(QString::fromStdString(file->string()))) << calls[0].text.toStdString();
    EXPECT_TRUE(calls[0].text.contains("删除这个文件")) << calls[0].text.toStdString();
    EXPECT_EQ(testing::readText(*file), "0\r\n") << "the file is left for the operator";

    vz::setProgramFolderForTesting({});
    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not there before.
    if (saved) ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

TEST(AppPasswordChange, ChecksInTheirOrder)
{
    const std::string stored = makePasswordRecord("oldpass");
    // Five characters are too short and six are enough, as the Chinese password shows. An empty
    // new password is not "too short": with the right old one it clears the password. Typing an
    // old password when none is stored is refused as wrong.
    struct Case {
        const char *old, *fresh, *confirm;
        std::string stored;
        O outcome;
    } cases[] = {
        {"oldpass", "abcdef", "abcdeg", stored, O::Mismatch},
        {"", "abcde", "abcde", "", O::TooShort},
        {"", "中文密码五个", "中文密码五个", "", O::Set},
        {"oldpass", "oldpass", "oldpass", stored, O::SameAsOld},
        {"wrong", "abcdef", "abcdef", stored, O::WrongOld},
        {"", "abcdef", "abcdef", stored, O::WrongOld},
        {"x", "abcdef", "abcdef", "", O::WrongOld},
        {"", "abcdef", "abcdef", "", O::Set},
        {"oldpass", "", "", stored, O::Cleared},
        {"oldpass", "newpass", "newpass", stored, O::Set},
    };
    for (const auto& c : cases) {
        const auto change = checkPasswordChange(c.old, c.fresh, c.confirm, c.stored);
        EXPECT_EQ(change.outcome, c.outcome) << c.old << " / " << c.fresh;
        if (change.outcome == O::Set) {
            // The salt makes the record unpredictable, so it is checked by verifying the new
            // password against it.
            EXPECT_TRUE(verifyPassword(change.record, c.fresh));
        }
        if (change.outcome == O::Cleared) {
            EXPECT_EQ(change.record, "");
        }
    }
}

class AppPasswordDialogTest : public ::testing::Test {
protected:
    void apply(const char* old, const char* fresh, const char* confirm)
    {
        // Each attempt gets a new dialog, so only what an earlier one wrote to the file carries
        // over to the next.
        CDlgPwdEdit dialog(nullptr, file);
        dialog.ui().oldPasswordEdit->setText(QString::fromUtf8(old));
        dialog.ui().newPasswordEdit->setText(QString::fromUtf8(fresh));
        dialog.ui().confirmPasswordEdit->setText(QString::fromUtf8(confirm));
        dialog.apply();
        results.push_back(dialog.result());
    }
    TempFolder dir;
    // Initialised from dir, so it has to stay declared after it.
    std::filesystem::path file = dir / "windowwp.ds";
    vz::testing::RecordingUiServices ui;
    std::vector<int> results;
};

TEST_F(AppPasswordDialogTest, SetChangeAndClearWithTheExactMessages)
{
    apply("", "12345", "12345");
    apply("", "123456", "123457");
    // The first two attempts were refused and wrote nothing, so the old password is still empty
    // here. From this point on it is "123456", until the last attempt clears it.
    apply("", "123456", "123456");
    apply("123456", "123456", "123456");
    apply("654321", "abcdefg", "abcdefg");
    apply("123456", "", "");
    EXPECT_EQ(ui.messages(), (QStringList{"密码短了点，再输长点!", "两次密码输入不一致!", "设置密码成功!",
                                          "原密码和新密码相同，换一个!", "原密码错误!", "清除密码成功!"}));
    const auto calls = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
    EXPECT_EQ(calls[0].caption, "错误");
    EXPECT_EQ(calls[0].icon, MessageIcon::Error);
    EXPECT_EQ(calls[2].caption, "提示");
    // A refused attempt leaves the result at 0, because the dialog has not ended; only setting and
    // clearing accept it.
    EXPECT_EQ(results, (std::vector<int>{0, 0, QDialog::Accepted, 0, 0, QDialog::Accepted}));
    // Clearing keeps the file and leaves its second line empty, the form that reads back as no
    // password.
    EXPECT_EQ(testing::readText(file), "0\r\n\r\n");
}

TEST_F(AppPasswordDialogTest, UnwritableFileKeepsTheDialogOpenWithoutAMessage)
{
    // The path is changed after the fixture was built, which works because apply() reads the
    // member on every call. The folder is missing, so the write fails.
    file = dir / "missing-folder" / "windowwp.ds";
    apply("", "123456", "123456");
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(results, std::vector<int>{0});
}

} // namespace
} // namespace vz::app
