// The capture station under a virtual X server, with the fake scanner: live frames in
// the left picture, ">>" storing the finger and moving on, ending while the library
// blocks, the failure path, the dialog through the factory, and a screenshot.
#include "app/core/main_controller.h"
#include "app/core/record_files.h"
#include "app/tests/fake_view.h"
#include "capture/multifinger/multifinger_dialog.h"
#include "capture/multifinger/multifinger_dialog_entry.h"
#include "capture/multifinger/tests/fake_scanner.h"
#include "capture/multifinger/tests/fixtures.h"
#include "capture/relay/gray_bmp.h"
#include "platform/profile.h"
#include "platform/testing/sample_prints.h"
#include "ui_multifinger_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace vz::capture::testing {
namespace {

namespace fs = std::filesystem;

// A print for the frames: a sample of the reference data when there is one.
GreyFrame printFrame(int impression = 1)
{
    if (auto sample = vz::test::samplePrint(101, impression))
        return {sample->width, sample->height, sample->pixels};
    GreyFrame frame = flatFrame(388, 374, 230);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const int dx = x - 194, dy = y - 187;
            if (dx * dx / 2 + dy * dy < 150 * 150 / 2 && ((dx * dx + dy * dy) / 90) % 2)
                frame.pixels[std::size_t(y) * frame.width + x] = 60;
        }
    return frame;
}

class MultiFingerDialogTest : public CaptureFolders {
protected:
    void queuePrintAcquisition()
    {
        const GreyFrame print = printFrame();
        fake.queueEvent(GBMSAPI_EVENT_STARTED);
        fake.queuePixels(GBMSAPI_EVENT_FRAME, print.width, print.height, print.pixels.data(),
                         GBMSAPI_FRAME_PREVIEW);
        fake.queueEvent(GBMSAPI_EVENT_PREVIEW_END);
        fake.queuePixels(GBMSAPI_EVENT_ACQUISITION_END, print.width, print.height, print.pixels.data());
    }
};

// Clicks ">>" once the final image is there, then "结束采集", in whatever modal dialog runs.
class ModalDriver {
public:
    ModalDriver()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* next = modal->findChild<QPushButton*>(QStringLiteral("nextButton"));
            auto* end = modal->findChild<QPushButton*>(QStringLiteral("endButton"));
            if (!saved && next->isEnabled()) {
                next->click();
                saved = true;
            } else if (saved) {
                end->click();
            }
        });
        timer_.start(20);
    }
    bool saved = false;

private:
    QTimer timer_;
};

class MultiFingerFactory : public CaptureDialogFactory {
public:
    int opened = 0;
    std::unique_ptr<CaptureDialog> fingerDialog(const FingerCaptureRequest& request, QWidget* parent) override
    {
        ++opened;
        EXPECT_EQ(request.family, CaptureFamily::MultiFinger);
        return openMultiFingerDialog(request, parent);
    }
    std::unique_ptr<CaptureDialog> photoDialog(const PhotoRequest&, QWidget*) override { return nullptr; }
};

TEST_F(MultiFingerDialogTest, CapturesAFingerIntoTheRecordAndMovesOn)
{
    CDlgCapFinger4 dialog(setup());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.ui().saveButton->isHidden());
    EXPECT_TRUE(dialog.ui().restartButton->isVisible());
    EXPECT_FALSE(dialog.ui().nextButton->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("左手拇指"));
    EXPECT_EQ(dialog.ui().areaLabel->text(), QStringLiteral("左手拇指"));
    QTRY_VERIFY(dialog.fingerButton(0)->isChecked());

    queuePrintAcquisition();
    QTRY_VERIFY(dialog.ui().nextButton->isEnabled());
    const GreyFrame print = printFrame();
    EXPECT_EQ(dialog.ui().livePicture->image().size(), QSize(print.width, print.height));

    QTest::mouseClick(dialog.ui().nextButton, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(work / "左手拇指_a.bmp"));
    EXPECT_TRUE(fs::exists(record / "左手拇指_a.bmp"));
    const QImage stored(QString::fromStdString((work / "左手拇指_a.bmp").string()));
    EXPECT_EQ(stored.size(), QSize(print.width, print.height));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("左手食指"));
    EXPECT_TRUE(dialog.fingerButton(1)->isChecked());
    EXPECT_FALSE(dialog.fingerButton(0)->isChecked());
    EXPECT_FALSE(dialog.ui().nextButton->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(MultiFingerDialogTest, ClickingAFingerButtonChoosesItAndItsOwnButtonStaysChosen)
{
    CDlgCapFinger4 dialog(setup(2));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("左手中指"));
    QTRY_VERIFY(dialog.fingerButton(2)->isChecked());
    QTest::mouseClick(dialog.fingerButton(2), Qt::LeftButton);
    EXPECT_TRUE(dialog.fingerButton(2)->isChecked());
    QTest::mouseClick(dialog.fingerButton(7), Qt::LeftButton);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("右手中指"));
    EXPECT_TRUE(dialog.fingerButton(7)->isChecked());
    EXPECT_FALSE(dialog.fingerButton(2)->isChecked());
}

TEST_F(MultiFingerDialogTest, SavingTheLastMissingFingerClosesTheDialog)
{
    for (int finger = 1; finger < kFingerCount; ++finger)
        vz::test::writeBytes(work / FingerWalk::imageName(finger), "BM");
    CDlgCapFinger4 dialog(setup());
    dialog.show();
    queuePrintAcquisition();
    QTRY_VERIFY(dialog.ui().nextButton->isEnabled());
    QTest::mouseClick(dialog.ui().nextButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(fake.eventThreadRunning(), 0);
}

TEST_F(MultiFingerDialogTest, EndWhileTheLibraryBlocksJoinsAndCloses)
{
    CDlgCapFinger4 dialog(setup());
    dialog.show();
    fake.queueEvent(GBMSAPI_EVENT_STARTED);
    fake.queueBlock(200);
    QTRY_VERIFY(fake.waitBlocking(1));
    QTest::mouseClick(dialog.ui().endButton, Qt::LeftButton);
    EXPECT_EQ(fake.eventThreadRunning(), 0);
    EXPECT_EQ(fake.lastCallbackResult(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(MultiFingerDialogTest, MissingLibraryShowsItsMessageAndOffersNoCapture)
{
    MultiFingerSetup s = setup();
    s.libraryFile = "libgbmsapi-absent.so";
    CDlgCapFinger4 dialog(s);
    dialog.show();
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_TRUE(ui.calls[0].text.startsWith(QStringLiteral("打开指纹仪失败！")));
    EXPECT_FALSE(dialog.ui().restartButton->isVisible());
    QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("左手拇指"));
    QTest::mouseClick(dialog.ui().endButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MultiFingerDialogTest, TheFactoryDialogEndsAsCancelledWithTheFingersInTheRecord)
{
    FingerCaptureRequest request;
    request.family = CaptureFamily::MultiFinger;
    request.scannerSetting = 8;
    request.fingerName = QStringLiteral("右手拇指");
    request.position = 5;
    request.areaBasePath = QString::fromStdString((work / "右手拇指").string());
    request.existingImage = request.areaBasePath + QStringLiteral("_a.bmp");
    request.recordFolder = QString::fromStdString(record.string());
    auto dialog = openMultiFingerDialog(request, nullptr);
    ASSERT_TRUE(dialog);
    queuePrintAcquisition();
    ModalDriver driver;
    EXPECT_FALSE(dialog->run());
    EXPECT_TRUE(driver.saved);
    EXPECT_TRUE(fs::exists(work / "右手拇指_a.bmp"));
    EXPECT_TRUE(fs::exists(record / "右手拇指_a.bmp"));
}

// The main window's finger button with scanner setting 8: the dialog stores the finger
// in the record itself and ends as cancelled, so the sequence ends with it.
TEST_F(MultiFingerDialogTest, TheMainWindowsCaptureRoadGetsTheFingerIntoTheRecord)
{
    app::AppSettings settings;
    fs::create_directories(home.path() / "program");
    fs::create_directories(home.path() / "records");
    settings.setProgramFolder(home.path() / "program");
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (home.path() / "records").string()));
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "8"));
    MultiFingerFactory factory;
    setCaptureDialogFactory(&factory);
    app::testing::FakeView mainView;
    app::MainController controller(settings, work);
    controller.setView(&mainView);
    ASSERT_TRUE(controller.loadRecordList());
    controller.createRecord();
    ASSERT_FALSE(controller.currentRecordFolder().empty());

    queuePrintAcquisition();
    ModalDriver driver;
    controller.captureFinger(0);
    setCaptureDialogFactory(nullptr);

    EXPECT_TRUE(driver.saved);
    EXPECT_EQ(factory.opened, 1);
    EXPECT_TRUE(controller.fingerCaptured(0));
    EXPECT_FALSE(controller.fingerCaptured(1));
    const fs::path plain = work / "左手拇指_a.bmp";
    const fs::path stored = controller.currentRecordFolder() / "左手拇指_a.bmp";
    ASSERT_TRUE(fs::exists(stored));
    const std::string bytes = vz::test::readBytes(plain);
    std::string unscrambled = vz::test::readBytes(stored);
    for (char& c : unscrambled)
        c = static_cast<char>(c ^ app::kScrambleByte);
    EXPECT_EQ(unscrambled, bytes);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
}

TEST_F(MultiFingerDialogTest, Screenshot)
{
    // A finger already captured shows on the right, the live print of the next on the left.
    const GreyFrame print = printFrame();
    std::vector<std::uint8_t> pixels = print.pixels;
    ASSERT_TRUE(WriteGrayBmp(work / "左手拇指_a.bmp", pixels.data(), print.width, print.height));
    CDlgCapFinger4 dialog(setup(0));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const GreyFrame live = printFrame(3);
    fake.queueEvent(GBMSAPI_EVENT_STARTED);
    fake.queuePixels(GBMSAPI_EVENT_FRAME, live.width, live.height, live.pixels.data(),
                     GBMSAPI_FRAME_PREVIEW);
    QTRY_VERIFY(dialog.ui().livePicture->image().width() == live.width);
    QTest::qWait(50);
    const char* target = std::getenv("VIDAZO_SCREENSHOT_DIR");
    const fs::path file = fs::path(target ? target : "/tmp") / "multifinger_dialog.png";
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(file.string())));
}

} // namespace
} // namespace vz::capture::testing

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
