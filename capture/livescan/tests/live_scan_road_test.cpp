// The main road under Xvfb with the simulated scanner: the main window with scanner
// setting 3 opens the live-scan dialog from a finger button, the scanner draws the preview
// into the dialog's window, a synthetic roll is stitched through the mosaic relay, ">>" and
// "保存" store the finger scrambled in the record; Cancel stores nothing, and closing the
// dialog in the middle of a roll ends cleanly.
#include "app/core/app_settings.h"
#include "app/core/main_controller.h"
#include "app/core/record_files.h"
#include "app/ui/main_window.h"
#include "app/ui/startup.h"
#include "capture/capture_dialogs.h"
#include "capture/livescan/capture_finger2_dialog.h"
#include "capture/livescan/tests/x11_readback.h"
#include "capture/relay/gray_bmp.h"
#include "capture/relay/relay_binding.h"
#include "controls/button_st.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"
#include "relay.h"
#include "scancore/sim/scansim.h"

#include "ui_live_scan_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

using Pixels = std::vector<std::uint8_t>;
using vz::capture::testing::windowGreys;
using vz::capture::testing::windowImage;
constexpr int kSide = 640;  // the capture window's frames

// The frames' place on the sensor: the capture window starts at (32, 32).
std::uint8_t printAt(const Pixels& print, int x, int y)
{
    return print[static_cast<std::size_t>(y + 32) * scansim::kSensorSide + x + 32];
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sa += a[i];
        sb += b[i];
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
}

// A BMP's grey rows, top first (empty when it is not one of ours of kSide x kSide).
Pixels bmpRows(const std::string& bytes)
{
    if (bytes.size() != 1078 + static_cast<std::size_t>(kSide) * kSide)
        return {};
    Pixels rows(static_cast<std::size_t>(kSide) * kSide);
    for (int r = 0; r < kSide; ++r)
        std::copy_n(bytes.begin() + 1078 + static_cast<long>(kSide - 1 - r) * kSide, kSide,
                    rows.begin() + static_cast<long>(r) * kSide);
    return rows;
}

// How well a stitched image holds the synthetic print: the correlation over the finger
// pixels it shows, and the share of the finger it shows.
struct Likeness {
    double correlation = 0;
    double coverage = 0;
};

Likeness likeness(const Pixels& stitched, const Pixels& print, int width, int height)
{
    std::vector<double> a, b;
    int finger = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = x * kSide / width, fy = y * kSide / height;
            const std::uint8_t p = printAt(print, fx, fy);
            if (p >= 230)
                continue;  // glass
            ++finger;
            const std::uint8_t s = stitched[static_cast<std::size_t>(y) * width + x];
            if (s >= 250)
                continue;  // not stitched
            a.push_back(s);
            b.push_back(p);
        }
    return {a.size() > 100 ? correlation(a, b) : 0.0, finger ? static_cast<double>(a.size()) / finger : 0.0};
}

// Steps run by a timer while the modal dialogs run their own loops.
class Script : public QObject {
public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
        clock_.start();
    }
    bool finished() const { return next_ == steps_.size(); }
    std::string stuckAt() const { return finished() ? "" : steps_[next_].name; }

private:
    void poll()
    {
        if (finished())
            return;
        if (clock_.elapsed() > 60000) {
            // Unwind every modal loop, so the test reports instead of hanging.
            if (QWidget* modal = QApplication::activeModalWidget())
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            return;
        }
        if (steps_[next_].ready()) {
            auto act = steps_[next_].act;
            ++next_;
            if (act)
                act();
        }
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

CDlgCapFinger2* openDialog()
{
    return qobject_cast<CDlgCapFinger2*>(QApplication::activeModalWidget());
}

class LiveScanRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One program folder for the suite: the relays stay bound for the life of the process.
        static vz::test::TempFolder folder;
        program = folder / "program";
        fs::create_directories(program);
        const fs::path built = vz::programFolder();
        auto link = [&](const char* name, const char* standIn) {
            const fs::path real = built / name;
            fs::create_symlink(fs::exists(real) || !standIn ? real : built / standIn, program / name);
        };
        // Until the relays are built, their targets stand in for them: they export the same names.
        link(LSRELAY_FILE_NAME, LSRELAY_TARGET_FILE_NAME);
        link(MCRELAY_FILE_NAME, MCRELAY_TARGET_FILE_NAME);
        link(LSRELAY_TARGET_FILE_NAME, nullptr);
        link(MCRELAY_TARGET_FILE_NAME, nullptr);
        link("libscansim.so", nullptr);
        vz::setProgramFolderForTesting(program);
        vz::capture::installCaptureDialogs();
    }

    void SetUp() override
    {
        scansim::reset();
        scansim::setFrameIntervalMs(30);
        vz::capture::enhancementSwitch = 1;
        fs::create_directories(home.path() / "records");
        fs::create_directories(work);
        settings.setProgramFolder(home.path() / "settings");
        fs::create_directories(settings.programFolder);
        ASSERT_TRUE(vz::writeProfileString(settings.settingsFile, "配置", "档案目录",
                                           (home.path() / "records").string()));
        ASSERT_TRUE(vz::writeProfileString(settings.settingsFile, "配置", "指纹仪", "3"));
        controller = std::make_unique<vz::app::MainController>(settings, work);
        window = std::make_unique<CFingerDlg>(*controller);
        window->bindLiveScanRelay = [] { return vz::capture::LoadLiveScanRelay() == 1; };
        ASSERT_TRUE(window->initialise());
        window->show();
        controller->createRecord();
        ASSERT_GE(controller->selectedIndex(), 0);
        ASSERT_TRUE(vz::capture::liveScanRelayBound());
    }
    void TearDown() override
    {
        window.reset();
        controller.reset();
    }

    fs::path recordFile(const std::string& name) const { return controller->currentRecordFolder() / name; }

    static inline fs::path program;
    vz::test::TempHome home;
    fs::path work = home.path() / "work";
    vz::app::AppSettings settings;
    std::unique_ptr<vz::app::MainController> controller;
    std::unique_ptr<CFingerDlg> window;
    vz::testing::RecordingUiServices ui;
};

TEST_F(LiveScanRoad, ARollIsStitchedSavedAndStoredAndTheNextFingerCancelled)
{
    const Pixels print = scansim::syntheticPrint();
    const fs::path finger = work / "Finger.bmp";
    Pixels stitched;
    Likeness inWindow, inFile;
    bool whiteBeforeTheRoll = false;
    CDlgCapFinger2* dialog = nullptr;
    const QImage emptyMark = window->fingerButton(0)->grab().toImage();

    Script script({
        {"the dialog opens", [&] { return (dialog = openDialog()) != nullptr; },
         [&] {
             EXPECT_EQ(dialog->windowTitle(), "左手拇指");
             EXPECT_EQ(dialog->ui().areaLabel->text(), "左手拇指");
             EXPECT_FALSE(dialog->ui().saveButton->isEnabled());
             dialog->ui().enhanceCheck->setChecked(false);
         }},
        {"the preview shows white before any roll",
         [&] {
             const auto greys = windowGreys(dialog->ui().preview->winId(), 380, 374);
             return !greys.empty() && std::all_of(greys.begin(), greys.end(), [](std::uint8_t g) { return g >= 250; });
         },
         [&] {
             whiteBeforeTheRoll = true;
             EXPECT_FALSE(fs::exists(finger));
             EXPECT_TRUE(scansim::playPictures(scansim::syntheticRoll(), 2, false));
         }},
        {"the roll has been played and stitched",
         [&] {
             // The preview thread may lag behind the frames the scanner has sent: the roll is
             // over once its work image exists and the machine rolls no more.
             return scansim::sequenceFramesShown() >= 2 * scansim::syntheticRoll().size() + 10 &&
                    fs::exists(finger) && !dialog->session().machine().rolling();
         },
         [&] {
             stitched = bmpRows(vz::test::readBytes(finger));
             ASSERT_FALSE(stitched.empty()) << "no work image";
             inFile = likeness(stitched, print, kSide, kSide);
             inWindow = likeness(windowGreys(dialog->ui().preview->winId(), 380, 374), print, 380, 374);
             QTest::mouseClick(dialog->ui().takeButton, Qt::LeftButton);
             EXPECT_TRUE(dialog->ui().saveButton->isEnabled());
             QApplication::processEvents();
             windowImage(dialog->winId(), dialog->width(), dialog->height())
                 .save(QString::fromStdString((fs::temp_directory_path() / "livescan_dialog.png").string()));
             QTest::mouseClick(dialog->ui().saveButton, Qt::LeftButton);
         }},
        {"the next finger's dialog opens", [&] { auto* d = openDialog(); return d && d->windowTitle() == "左手食指"; },
         [&] { QTest::mouseClick(openDialog()->ui().cancelButton, Qt::LeftButton); }},
    });
    window->fingerButton(0)->click();  // returns when the capture sequence has ended

    ASSERT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_TRUE(whiteBeforeTheRoll);
    std::printf("work image: correlation %.3f, coverage %.3f; window: correlation %.3f, coverage %.3f\n",
                inFile.correlation, inFile.coverage, inWindow.correlation, inWindow.coverage);
    EXPECT_GT(inFile.correlation, 0.8) << "the work image holds the print";
    EXPECT_GT(inFile.coverage, 0.7) << "the strips were stitched into one print";
    EXPECT_GT(inWindow.correlation, 0.7) << "the preview window shows the stitched print";
    EXPECT_GT(inWindow.coverage, 0.7);

    // Stored scrambled; read back plain it is the work image that ">>" took.
    const std::string stored = vz::test::readBytes(recordFile("左手拇指_a.bmp"));
    ASSERT_EQ(stored.size(), 1078u + kSide * kSide);
    EXPECT_NE(bmpRows(stored), stitched);
    const fs::path back = home.path() / "back";
    fs::create_directories(back);
    vz::app::copyRecordToWorkFolder(controller->currentRecordFolder(), back);
    EXPECT_EQ(bmpRows(vz::test::readBytes(back / "左手拇指_a.bmp")), stitched);
    EXPECT_TRUE(controller->fingerCaptured(0));
    EXPECT_NE(window->fingerButton(0)->grab().toImage(), emptyMark) << "the button shows the captured mark";

    // Cancel left the next finger's record alone, and no work image stays behind.
    EXPECT_FALSE(fs::exists(recordFile("左手食指_a.bmp")));
    EXPECT_FALSE(controller->fingerCaptured(1));
    EXPECT_FALSE(fs::exists(finger));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("; ").toStdString();
}

TEST_F(LiveScanRoad, ClosingInTheMiddleOfARollEndsCleanly)
{
    const fs::path finger = work / "Finger.bmp";
    CDlgCapFinger2* dialog = nullptr;
    Script script({
        {"the dialog opens", [&] { return (dialog = openDialog()) != nullptr; },
         [&] { EXPECT_TRUE(scansim::playPictures(scansim::syntheticRoll(), 2, true)); }},
        {"a roll is under way", [&] { return fs::exists(finger); },
         [&] { QTest::mouseClick(dialog->ui().cancelButton, Qt::LeftButton); }},
    });
    window->fingerButton(3)->click();
    ASSERT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_FALSE(fs::exists(recordFile("左手无名指_a.bmp")));
    EXPECT_FALSE(fs::exists(work / "左手无名指_a.bmp"));
    EXPECT_FALSE(fs::exists(finger));
    EXPECT_FALSE(scansim::streaming()) << "the device was closed";

    // The next dialog opens the device again.
    Script again({
        {"the dialog opens again", [&] { return (dialog = openDialog()) != nullptr; },
         [&] { QTest::mouseClick(dialog->ui().cancelButton, Qt::LeftButton); }},
    });
    window->fingerButton(3)->click();
    EXPECT_TRUE(again.finished());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("; ").toStdString();
}

TEST_F(LiveScanRoad, WithoutAScannerTheDialogSaysSoAndSavesNothing)
{
    scansim::setScannerCount(0);
    CDlgCapFinger2* dialog = nullptr;
    QStringList shownWhileOpen;
    Script script({
        {"the dialog opens", [&] { return (dialog = openDialog()) != nullptr; },
         [&] {
             shownWhileOpen = ui.messages();
             QTest::mouseClick(dialog->ui().setupButton, Qt::LeftButton);
             // No work image: ">>" leaves the picture empty, and "保存" has nothing to write.
             QTest::mouseClick(dialog->ui().takeButton, Qt::LeftButton);
             QTest::mouseClick(dialog->ui().saveButton, Qt::LeftButton);
             EXPECT_TRUE(dialog->isVisible()) << "a save that wrote nothing does not end the dialog";
             QTest::mouseClick(dialog->ui().cancelButton, Qt::LeftButton);
         }},
    });
    window->fingerButton(5)->click();
    ASSERT_TRUE(script.finished()) << "stuck at: " << script.stuckAt();
    EXPECT_EQ(shownWhileOpen, QStringList({"Open scanner failed", "打开设备失败!"}));
    const auto boxes = ui.callsOf(vz::testing::UiCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u) << ui.messages().join(" / ").toStdString();
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, vz::MessageIcon::Error);
    EXPECT_EQ(boxes[1].caption, "Vidazo");
    const QString target = QString::fromStdString((work / "右手拇指").string()) + "_a.bmp";
    EXPECT_EQ(boxes[2].text, "保存失败!\n" + target);
    EXPECT_EQ(boxes[2].caption, "错误");
    EXPECT_FALSE(fs::exists(recordFile("右手拇指_a.bmp")));
    EXPECT_FALSE(controller->fingerCaptured(5));
}

} // namespace

int main(int argc, char** argv)
{
    // Before the driver is first used: the simulated scanner, and Qt on X11 for native windows.
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    vz::app::initAppResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
