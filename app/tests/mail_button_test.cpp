// The main window's mail button: it needs a selected record and opens the mail
// dialog for that record's folder.
#include "app/core/main_controller.h"
#include "app/ui/main_window.h"
#include "net/mail_dialog/dlg_mail.h"
#include "net/tests/record_fixture.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_mail_dialog.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

TEST(AppMailButton, NeedsASelectedRecordAndOpensTheMailDialogForIt)
{
    vz::nettest::TempFolder dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "program");
    fs::create_directories(root / "work");
    const fs::path record = root / "records" / "默认" / "202401010001 甲";
    fs::create_directories(record);
    PersonRecord person;
    person[PersonKey::Name] = "甲";
    ASSERT_TRUE(writePersonFile(record / kPersonFileName, person));
    AppSettings settings;
    settings.setProgramFolder(root / "program");
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (root / "records").string()));
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "8"));
    vz::testing::RecordingUiServices ui;
    MainController controller(settings, root / "work");
    CFingerDlg window(controller);
    ASSERT_TRUE(window.initialise());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.ui().mailButton->text(), "发送邮件");

    window.ui().mailButton->click();
    EXPECT_EQ(ui.messages(), QStringList{"请选择档案条目!"});

    controller.selectRecord(0);
    ASSERT_EQ(controller.currentFolderName(), "202401010001 甲");
    QString title;
    bool cleared = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgMail*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        // The dialog works on this record: a send without settings asks for them first.
        dialog->accept();
        cleared = dialog->ui().statusLabel->text().isEmpty();
        dialog->reject();
    });
    window.ui().mailButton->click();
    EXPECT_EQ(title, "发送邮件");
    EXPECT_TRUE(cleared);
    EXPECT_EQ(ui.messages(), (QStringList{"请选择档案条目!", "请将邮件属性设置完整"}));
}

} // namespace
} // namespace vz::app
