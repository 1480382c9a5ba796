// The upload progress dialog under a virtual X server: OK only on the server's
// confirmation, the result line on a failure, and Cancel or Escape during the
// upload that stop the worker without closing under it.
#include "net/upload/dlg_progress.h"
#include "net/upload/tests/web_service_peer.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_progress_dialog.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vz::nettest::WriteFile;

// The dialog is declared last and so destroyed first: its job joins the worker while the uploader,
// the peer and the work folder still exist.
class NetProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(work.file("左手拇指_a.bmp"), vz::nettest::GreyBmp(vz::nettest::SyntheticRidges(200, 200, 3)));
        // One of the names isStrayWorkFile leaves out of the archive.
        WriteFile(work.file("Finger.bmp"), "scratch");
        upload.AddField("agentid", "u-17");
        dialog = std::make_unique<CDlgProgress>(&upload);
        dialog->nameText = QStringLiteral("张三");
        dialog->idText = QStringLiteral("202401010001");
        dialog->subfolderText = QStringLiteral("默认");
        dialog->workFolder = QString::fromStdString(work.path());
        dialog->host = "127.0.0.1";
        dialog->port = peer.port();
    }
    void addLargeFile() {
        // One MiB of random bytes hardly compresses, so the post lasts long enough to be
        // interrupted.
        WriteFile(work.file("右手手掌.bmp"), vz::nettest::RandomBytes(1 << 20, 5));
    }
    // Stops a running upload with `press`: the dialog stays until "返回".
    template <typename F>
    void stopDuringUpload(F press) {
        addLargeFile();
        peer.reply("updangan", 200, "<OK>");
        dialog->open();
        // The percentage comes from the uploader, so a value above 2 shows that the post is under
        // way and zipping is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ui().progressBar->value() > 2; }, 30000));
        if (const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR"))
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(out) + "/progress_dialog.png"));
        press();
        // The press only sets the cancel request; the button changes later, when poll sees the
        // stage Done.
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return button() == QStringLiteral("返回"); }, 30000));
        EXPECT_EQ(dialog->ui().resultLabel->text(), QStringLiteral("取消上传"));
        EXPECT_FALSE(dialog->jobRunning());
        // With the return label showing, the same key now reaches QDialog::reject and closes the
        // dialog.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(peer.requestsOf("updangan").empty());
    }
    bool closes(int ms = 30000) { return QTest::qWaitFor([&] { return !dialog->isVisible(); }, ms); }
    QString button() const { return dialog->ui().actionButton->text(); }

    vz::testing::RecordingUiServices ui;
    vz::nettest::TempFolder work;
    vz::nettest::WebServicePeer peer;
    CHttpUpload upload;
    std::unique_ptr<CDlgProgress> dialog;
};

TEST_F(NetProgressDialogTest, EndsWithOkOnTheServersConfirmation) {
    // uploadConfirmed skips only blanks and line breaks, so this passes only if the byte order
    // mark is already gone from the response text.
    peer.reply("updangan", 200, "\xEF\xBB\xBF<OK>");
    // open() returns at once; the waits below run the event loop that the dialog's timers need.
    dialog->open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("上传进度"));
    ASSERT_TRUE(closes());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ui().statusLabel->text(), QStringLiteral("202401010001 张三 :"));
    ASSERT_EQ(peer.requestsOf("updangan").size(), 1u);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(NetProgressDialogTest, AServerErrorShowsTheResultAndWaitsForReturn) {
    peer.reply("updangan", 200, "error");
    dialog->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button() == QStringLiteral("返回"); }, 30000));
    EXPECT_EQ(dialog->ui().resultLabel->text(), QStringLiteral("上传完成，但是服务端出现错误!"));
    // The refusal is in the reply, not in the transfer: the archive was sent in full before the
    // dialog showed the result line.
    EXPECT_EQ(dialog->ui().percentLabel->text(), QStringLiteral("100%"));
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->ui().actionButton, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(NetProgressDialogTest, CancelDuringTheUploadOnlyStopsIt) {
    stopDuringUpload([&] { QTest::mouseClick(dialog->ui().actionButton, Qt::LeftButton); });
}

TEST_F(NetProgressDialogTest, EscapeDuringTheUploadOnlyStopsIt) {
    // Escape arrives through the reject() override, which hands it to onButton while the cancel
    // label shows, so both tests expect the same course.
    stopDuringUpload([&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
}

TEST_F(NetProgressDialogTest, AZipFailureIsReportedAndCancels) {
    // Changing the folder after SetUp works because startUpload reads the fields only after the
    // dialog is shown.
    dialog->workFolder = QStringLiteral("/nonexistent/work");
    dialog->open();
    ASSERT_TRUE(closes());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The text is the dialog's own prefix followed by the zip step's reason. This way out closes
    // the dialog by itself, without waiting for the return button.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("生成压缩文件失败!原因:打开文件夹失败!/nonexistent/work")});
}

TEST_F(NetProgressDialogTest, DestroyedWhileUploadingJoinsTheWorker) {
    addLargeFile();
    peer.reply("updangan", 200, "<OK>");
    dialog->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ui().progressBar->value() > 1; }, 30000));
    // Destroys the dialog without any cancel press; the job's destructor repeats the cancel until
    // the worker is done, then joins it.
    dialog.reset();
    EXPECT_TRUE(peer.requestsOf("updangan").empty());
}

}  // namespace
