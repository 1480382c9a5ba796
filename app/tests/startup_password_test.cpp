#include "app/core/startup_password.h"
#include "app/tests/test_support.h"
#include "app/ui/password_dialog.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_password_dialog.h"

#include <gtest/gtest.h>

namespace vz::app {
namespace {

using testing::TempFolder;
using O = PasswordChange::Outcome;

TEST(AppPasswordRecord, SaltedHashVerifiesOnlyTheRightPassword)
{
    const std::string a = makePasswordRecord("secret1");
    const std::string b = makePasswordRecord("secret1");
    EXPECT_NE(a, b) << "each record has its own salt";
    EXPECT_EQ(a.find("secret1"), std::string::npos);
    EXPECT_GT(a.size(), 20u);
    EXPECT_TRUE(verifyPassword(a, "secret1"));
    EXPECT_TRUE(verifyPassword(b, "secret1"));
    EXPECT_FALSE(verifyPassword(a, "secret2"));
    EXPECT_FALSE(verifyPassword(a, ""));
    EXPECT_FALSE(verifyPassword(a.substr(0, 20), "secret1"));
    EXPECT_FALSE(verifyPassword("secret1", "secret1")) << "a plain password is no record";
}

TEST(AppPasswordRecord, EmptyRecordMeansNoPassword)
{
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
    EXPECT_EQ(testing::readText(file), "0\r\n" + record + "\r\n");
    EXPECT_EQ(readPasswordRecord(file), record);
    EXPECT_TRUE(verifyPassword(readPasswordRecord(file), "123456"));
    EXPECT_FALSE(writePasswordRecord(dir / "no" / "such" / "file", record));
}

TEST(AppPasswordChange, ChecksInTheirOrder)
{
    const std::string stored = makePasswordRecord("oldpass");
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
        CDlgPwdEdit dialog(nullptr, file);
        dialog.ui().oldPasswordEdit->setText(QString::fromUtf8(old));
        dialog.ui().newPasswordEdit->setText(QString::fromUtf8(fresh));
        dialog.ui().confirmPasswordEdit->setText(QString::fromUtf8(confirm));
        dialog.apply();
        results.push_back(dialog.result());
    }
    TempFolder dir;
    std::filesystem::path file = dir / "windowwp.ds";
    vz::testing::RecordingUiServices ui;
    std::vector<int> results;
};

TEST_F(AppPasswordDialogTest, SetChangeAndClearWithTheExactMessages)
{
    apply("", "12345", "12345");
    apply("", "123456", "123457");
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
    EXPECT_EQ(results, (std::vector<int>{0, 0, QDialog::Accepted, 0, 0, QDialog::Accepted}));
    EXPECT_EQ(testing::readText(file), "0\r\n\r\n");
}

TEST_F(AppPasswordDialogTest, UnwritableFileKeepsTheDialogOpenWithoutAMessage)
{
    file = dir / "missing-folder" / "windowwp.ds";
    apply("", "123456", "123456");
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(results, std::vector<int>{0});
}

} // namespace
} // namespace vz::app
