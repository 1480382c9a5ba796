#include "net/http/dlg_down.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "platform/testing/recording_uiservices.h"
#include "ui_download_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>

namespace {

using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;

const std::string kPeer = NET_TEST_DIR "/http_peer.py";

// Runs the event loop until the action button reads `caption` or 15 s pass.
bool WaitForCaption(CDlgDown& dialog, const QString& caption) {
    QElapsedTimer clock;
    clock.start();
    while (dialog.ui().actionButton->text() != caption && clock.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return dialog.ui().actionButton->text() == caption;
}

struct Fixture {
    TempFolder spool;
    PeerProcess peer{kPeer, {"--spool", spool.path()}};
    TempFolder out;
    vz::testing::RecordingUiServices ui;
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(peer.port()).arg(QString::fromUtf8(path));
    }
};

TEST(NetDlgDown, FinishedDownloadOffersToOpenTheFile) {
    Fixture f;
    QString local = QString::fromStdString(f.out.file("档案.zip"));
    CDlgDown dialog(f.url("/file/80000"), local);
    EXPECT_EQ(dialog.windowTitle(), "文件下载...");
    ASSERT_TRUE(WaitForCaption(dialog, "打开文件"));
    EXPECT_TRUE(dialog.succeeded());
    EXPECT_EQ(dialog.ui().progressBar->value(), 100);
    EXPECT_EQ(dialog.ui().percentLabel->text(), "100%");
    EXPECT_EQ(dialog.ui().resultLabel->text(), "");
    EXPECT_TRUE(dialog.ui().backButton->isEnabled());
    EXPECT_EQ(std::filesystem::file_size(local.toStdString()), 80000u);

    dialog.ui().actionButton->click();
    auto opened = f.ui.callsOf(vz::testing::UiCall::Kind::ShellOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, local);
}

TEST(NetDlgDown, FailedDownloadShowsWhyAndCanRunAgain) {
    Fixture f;
    QString local = QString::fromStdString(f.out.file("a.zip"));
    CDlgDown dialog(f.url("/missing"), local);
    EXPECT_EQ(dialog.ui().actionButton->text(), "取消下载");
    EXPECT_FALSE(dialog.ui().backButton->isEnabled());
    int finished = 0;
    QObject::connect(&dialog, &QDialog::finished, [&] { ++finished; });
    dialog.reject();  // refused while running
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(WaitForCaption(dialog, "重新下载"));
    EXPECT_FALSE(dialog.succeeded());
    EXPECT_EQ(dialog.ui().resultLabel->text(), "服务器文件可能已丢失.");
    EXPECT_FALSE(std::filesystem::exists(local.toStdString()));

    dialog.ui().actionButton->click();  // again: the same request, the same answer
    EXPECT_EQ(dialog.ui().actionButton->text(), "取消下载");
    EXPECT_EQ(dialog.ui().resultLabel->text(), "");
    ASSERT_TRUE(WaitForCaption(dialog, "重新下载"));
    EXPECT_TRUE(std::filesystem::exists(f.spool.file("2.req")));
    EXPECT_TRUE(f.ui.messages().isEmpty());
    dialog.ui().backButton->click();
    EXPECT_EQ(finished, 1);
}

TEST(NetDlgDown, CancelEndsTheDownload) {
    Fixture f;
    QString local = QString::fromStdString(f.out.file("big.bin"));
    CDlgDown dialog(f.url("/drip/400000"), local);
    QElapsedTimer clock;
    clock.start();
    while (dialog.ui().progressBar->value() == 0 && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    dialog.ui().actionButton->click();
    ASSERT_TRUE(WaitForCaption(dialog, "重新下载"));
    EXPECT_FALSE(dialog.succeeded());
    EXPECT_EQ(dialog.ui().resultLabel->text(), "取消下载!");
    EXPECT_FALSE(std::filesystem::exists(local.toStdString()));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
