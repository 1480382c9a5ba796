// The four families of outside libraries through the capture station, each over its
// scripted fake: what reaches the work image and the picture, the calls made, every
// failure message, and capture threads stopped before their libraries go.
#include "capture/multilibrary/source_texts.h"
#include "capture/multilibrary/tests/frame_checks.h"
#include "capture/multilibrary/tests/station_fixture.h"
#include "capture/relay/gray_bmp.h"

#include <QImage>

namespace fs = std::filesystem;
using namespace multilibrary_test;
using vz::MessageIcon;
using vz::capture::GreyFrame;
namespace texts = vz::capture::texts;

namespace {

std::vector<std::uint8_t> hugeHeaderFile()
{
    GreyFrame small{4, 4, std::vector<std::uint8_t>(16, 9)};
    std::vector<std::uint8_t> file(1078 + 16, 0);
    file[0] = 'B';
    file[1] = 'M';
    file[10] = 0x36;
    file[11] = 0x04;
    file[14] = 40;
    const std::uint32_t side = 5000;
    for (int i = 0; i < 4; ++i) {
        file[18 + i] = static_cast<std::uint8_t>(side >> (8 * i));
        file[22 + i] = static_cast<std::uint8_t>(side >> (8 * i));
    }
    file[26] = 1;
    file[28] = 8;
    return file;
}

} // namespace

// ---- scanner setting 0 -------------------------------------------------------------

TEST_F(MultiLibraryStation, SensorFramesBecomeTheWorkImageAndThePicture)
{
    zkfpCap.setValue("width", 300);
    zkfpCap.setValue("height", 400);
    const GreyFrame frame = patternFrame(300, 400, 5);
    zkfpCap.pushFrame(frame);
    auto station = makeStation(0);
    station->open();
    ASSERT_TRUE(station->capturing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
    EXPECT_TRUE(samePixels(greyOf(station->shownImage()), frame));
    EXPECT_TRUE(samePixels(readGrey(station->workImage()), frame));
    station->close();
    EXPECT_EQ(zkfpCap.calls(),
              (std::vector<std::string>{"sensorInit", "sensorOpen 0", "sensorGetVersion 64",
                                        "sensorGetParameterEx 1 64", "sensorGetParameterEx 2 64", "sensorClose",
                                        "sensorFree"}));
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(MultiLibraryStation, SensorSetUpFailures)
{
    struct Case {
        const char* what;
        std::function<void(MultiLibraryStation&)> script;
        std::vector<ShownMessage> shown;
        std::vector<std::string> calls;
    };
    const ShownMessage reasons{texts::kOpenSensorReasons, kApp, MessageIcon::Warning};
    const std::vector<Case> cases = {
        {"library missing", [](MultiLibraryStation& t) { t.files.zkfpCap = missingLibrary(); },
         {{texts::kLoadZkfpCapFailed, kApp, MessageIcon::Warning}, reasons}, {}},
        {"a name it calls is missing",
         [](MultiLibraryStation& t) { t.files.zkfpCap = (vz::programFolder() / "fake_zkfpcap_partial.so").string(); },
         {{texts::kLoadZkfpCapFailed, kApp, MessageIcon::Warning}, reasons}, {}},
        {"init fails", [](MultiLibraryStation& t) { t.zkfpCap.queueResult("sensorInit", -1); }, {reasons}, {"sensorInit"}},
        {"no sensor", [](MultiLibraryStation& t) { t.zkfpCap.queueResult("sensorOpen", 0); },
         {{texts::kOpenSensorFailed, kApp, MessageIcon::Warning}, reasons}, {"sensorInit", "sensorOpen 0", "sensorFree"}},
        {"5000 x 5000 image",
         [](MultiLibraryStation& t) {
             t.zkfpCap.setValue("width", 5000);
             t.zkfpCap.setValue("height", 5000);
         },
         {reasons},
         {"sensorInit", "sensorOpen 0", "sensorGetVersion 64", "sensorGetParameterEx 1 64",
          "sensorGetParameterEx 2 64", "sensorClose", "sensorFree"}},
        {"zero width", [](MultiLibraryStation& t) { t.zkfpCap.setValue("width", 0); }, {reasons},
         {"sensorInit", "sensorOpen 0", "sensorGetVersion 64", "sensorGetParameterEx 1 64",
          "sensorGetParameterEx 2 64", "sensorClose", "sensorFree"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFailing(0, zkfpCap, c.script);
        EXPECT_EQ(messages(), c.shown);
        EXPECT_EQ(zkfpCap.calls(), c.calls);
        EXPECT_EQ(zkfpCap.counts("sensorCapture"), 0);
    }
}

TEST_F(MultiLibraryStation, CloseWhileTheSensorBlocksInCaptureWaitsForTheThread)
{
    zkfpCap.pushFrame(patternFrame(300, 400));
    zkfpCap.setBlocking(true);
    auto station = makeStation(0);
    station->open();
    ASSERT_TRUE(zkfpCap.waitInside());
    station->close();
    EXPECT_EQ(zkfpCap.violations(), 0) << "the sensor was released under a running capture";
    const auto calls = zkfpCap.calls();
    EXPECT_EQ(calls.back(), "sensorFree");
}

TEST_F(MultiLibraryStation, CloseWhileFramesPourInNeverWaitsOnTheGuiThread)
{
    // The GUI thread does not take frames while it closes: a capture thread that waited for
    // it would never end.
    zkfpCap.pushFrame(patternFrame(300, 400));
    auto station = makeStation(0);
    station->open();
    ASSERT_TRUE(zkfpCap.waitCount("sensorCapture", 50));
    station->close();
    EXPECT_EQ(zkfpCap.violations(), 0);
}

// ---- scanner settings 1 and 4 --------------------------------------------------------

TEST_F(MultiLibraryStation, EngineImagesAreTurnedIntoTheWorkImage)
{
    for (int setting : {1, 4}) {
        SCOPED_TRACE(setting);
        zkfpEngX.reset();
        const GreyFrame frame = patternFrame(257, 300, setting);
        zkfpEngX.pushFrame(frame);
        auto station = makeStation(setting);
        station->open();
        ASSERT_TRUE(station->capturing());
        EXPECT_TRUE(station->usesControlPictureSize());
        zkfpEngX.fire();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
        EXPECT_TRUE(samePixels(readGrey(station->workImage()), turned(frame)));
        EXPECT_TRUE(samePixels(greyOf(station->shownImage()), turned(frame)));
        station->close();
        EXPECT_EQ(zkfpEngX.calls(), (std::vector<std::string>{"create", "invoke 9", "invoke 26", "put 53=550",
                                                              "put 52=500", "invoke 22", "destroy"}));
        EXPECT_TRUE(strayFiles().empty()) << "the control's temporary file is removed";
        fs::remove(station->workImage());
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(MultiLibraryStation, EngineFailures)
{
    const std::vector<ShownMessage> shown{{texts::kEngineInitFailed, kApp, MessageIcon::Warning}};
    {
        files.zkfpEngX = missingLibrary();
        auto station = makeStation(1);
        station->open();
        EXPECT_FALSE(station->capturing());
        EXPECT_EQ(messages(), shown);
    }
    ui.calls.clear();
    files.zkfpEngX = zkfpEngX.path();
    zkfpEngX.queueResult("invoke 26", 1);
    auto station = makeStation(4);
    station->open();
    EXPECT_FALSE(station->capturing());
    EXPECT_EQ(messages(), shown);
    EXPECT_EQ(zkfpEngX.calls(), (std::vector<std::string>{"create", "invoke 9", "invoke 26", "destroy"}));
}

TEST_F(MultiLibraryStation, BitmapsWithHeadersOutOfBoundsNeverReachTheWorkImage)
{
    const GreyFrame first = patternFrame(64, 80);
    zkfpEngX.pushFrame(first);
    auto station = makeStation(1);
    station->open();
    zkfpEngX.fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
    const std::string before = vz::test::readBytes(station->workImage());

    zkfpEngX.pushFile(hugeHeaderFile());
    zkfpEngX.fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return zkfpEngX.counts("invoke 22") >= 2; }, 5000));
    station->close();
    EXPECT_EQ(vz::test::readBytes(station->workImage()), before);
    EXPECT_TRUE(strayFiles().empty());
}

// ---- scanner setting 2 ----------------------------------------------------------------

TEST_F(MultiLibraryStation, SamplesAreTurnedIntoTheWorkImage)
{
    const GreyFrame frame = patternFrame(150, 201, 3);
    dpfp.pushFrame(frame);
    auto station = makeStation(2);
    station->open();
    ASSERT_TRUE(station->capturing());
    dpfp.fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
    EXPECT_TRUE(samePixels(readGrey(station->workImage()), turned(frame)));
    station->close();
    EXPECT_EQ(dpfp.calls(),
              (std::vector<std::string>{"DPFPInit", "FX_init", "MC_init", "FX_createContext", "MC_createContext",
                                        "MC_getSettings", "DPFPCreateAcquisition 2 4 1025", "DPFPStartAcquisition",
                                        "DPFPStopAcquisition", "DPFPDestroyAcquisition", "FX_closeContext",
                                        "MC_closeContext"}));
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(MultiLibraryStation, EnrollmentSetUpFailuresStayInsideTheDialog)
{
    const QString caption = texts::kEnrollmentCaption;
    struct Case {
        const char* what;
        std::function<void(MultiLibraryStation&)> script;
        QString text;
        std::vector<std::string> closes;
    };
    const std::vector<Case> cases = {
        {"extraction library missing", [](MultiLibraryStation& t) { t.files.dpFeatureExtraction = missingLibrary(); },
         texts::kLoadDpfpFailed, {}},
        {"matching library missing", [](MultiLibraryStation& t) { t.files.dpMatching = missingLibrary(); },
         texts::kLoadDpfpFailed, {}},
        {"no extraction context", [](MultiLibraryStation& t) { t.dpfp.queueResult("FX_createContext", 5); },
         texts::kNoExtractionContext, {}},
        {"no matching context", [](MultiLibraryStation& t) { t.dpfp.queueResult("MC_createContext", 5); },
         texts::kNoMatchingContext, {"FX_closeContext"}},
        {"no settings", [](MultiLibraryStation& t) { t.dpfp.queueResult("MC_getSettings", 5); }, texts::kNoEnrollmentSettings,
         {"FX_closeContext", "MC_closeContext"}},
        {"absurd settings", [](MultiLibraryStation& t) { t.dpfp.setValue("featureSets", -3); }, texts::kNoEnrollmentSettings,
         {"FX_closeContext", "MC_closeContext"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFailing(2, dpfp, c.script);
        EXPECT_EQ(messages(), (std::vector<ShownMessage>{{c.text, caption, MessageIcon::Error}}));
        std::vector<std::string> closes;
        for (const auto& call : dpfp.calls())
            if (call.find("close") != std::string::npos || call.find("Acquisition") != std::string::npos)
                closes.push_back(call);
        EXPECT_EQ(closes, c.closes);
    }
}

TEST_F(MultiLibraryStation, AnOversizedBitmapFromASampleIsRefused)
{
    dpfp.pushFrame(patternFrame(20, 20));
    dpfp.pushFile(hugeHeaderFile());
    auto station = makeStation(2);
    station->open();
    dpfp.fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dpfp.counts("DPFPConvertSampleToBitmap") >= 2; }, 5000));
    station->close();
    EXPECT_FALSE(fs::exists(station->workImage()));
    EXPECT_TRUE(station->shownImage().isNull());
    EXPECT_TRUE(strayFiles().empty());
}

// ---- scanner settings 6 and 7 -----------------------------------------------------------

TEST_F(MultiLibraryStation, LiveScanFramesAreMirroredOrStoredUpsideDown)
{
    struct Case {
        int setting;
        bool mirrorShown;
        bool flipStored;
    };
    for (const Case c : {Case{6, true, false}, Case{7, false, true}}) {
        SCOPED_TRACE(c.setting);
        idFpr.reset();
        const GreyFrame frame = patternFrame(256, 360, c.setting);
        idFpr.pushFrame(frame);
        auto station = makeStation(c.setting);
        station->open();
        ASSERT_TRUE(station->capturing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
        station->close();
        EXPECT_TRUE(samePixels(greyOf(station->shownImage()), c.mirrorShown ? mirrored(frame) : frame));
        EXPECT_TRUE(samePixels(readGrey(station->workImage()), c.flipStored ? flipped(frame) : frame));
        const auto calls = idFpr.calls();
        EXPECT_EQ(calls, (std::vector<std::string>{"LIVESCAN_Init", "LIVESCAN_GetCaptWindow", "FP_Begin", "FP_End",
                                                   "LIVESCAN_Close"}));
        fs::remove(station->workImage());
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(MultiLibraryStation, TheBufferFollowsTheLibrarysCaptureWindow)
{
    // The library writes its whole capture window, larger than the scanner's own 256 x 360.
    idFpr.setValue("windowWidth", 640);
    idFpr.setValue("windowHeight", 640);
    const GreyFrame frame = patternFrame(640, 640);
    idFpr.pushFrame(frame);
    auto station = makeStation(7);
    station->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
    station->close();
    EXPECT_TRUE(samePixels(readGrey(station->workImage()), flipped(frame)));
}

TEST_F(MultiLibraryStation, LiveScanSetUpFailures)
{
    struct Case {
        const char* what;
        std::function<void(MultiLibraryStation&)> script;
        QString text;
        std::vector<std::string> calls;  // what was opened is closed again
    };
    const std::vector<Case> cases = {
        {"capture library missing", [](MultiLibraryStation& t) { t.files.idFprCap = missingLibrary(); }, texts::kLoadIdFprFailed,
         {}},
        {"control library missing", [](MultiLibraryStation& t) { t.files.idFpr = missingLibrary(); }, texts::kLoadIdFprFailed,
         {}},
        {"no capture window",
         [](MultiLibraryStation& t) { t.files.idFprCap = (vz::programFolder() / "fake_idfpr_partial.so").string(); },
         texts::kLoadIdFprFailed, {}},
        {"init fails", [](MultiLibraryStation& t) { t.idFpr.queueResult("LIVESCAN_Init", -4); }, texts::kScannerInitFailed,
         {"LIVESCAN_Init"}},
        {"5000 x 5000 window",
         [](MultiLibraryStation& t) {
             t.idFpr.setValue("windowWidth", 5000);
             t.idFpr.setValue("windowHeight", 5000);
         },
         texts::kScannerInitFailed, {"LIVESCAN_Init", "LIVESCAN_GetCaptWindow", "LIVESCAN_Close"}},
        {"control fails", [](MultiLibraryStation& t) { t.idFpr.queueResult("FP_Begin", 0); }, texts::kControlInitFailed,
         {"LIVESCAN_Init", "LIVESCAN_GetCaptWindow", "FP_Begin", "LIVESCAN_Close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFailing(6, idFpr, c.script);
        EXPECT_EQ(messages(), (std::vector<ShownMessage>{{c.text, kApp, MessageIcon::Warning}}));
        EXPECT_EQ(idFpr.counts("LIVESCAN_GetFPRawData"), 0);
        EXPECT_EQ(idFpr.calls(), c.calls);
    }
}

TEST_F(MultiLibraryStation, CloseWhileTheLiveScanLibraryBlocksInCaptureWaitsForTheThread)
{
    idFpr.pushFrame(patternFrame(256, 360));
    idFpr.setBlocking(true);
    auto station = makeStation(6);
    station->open();
    ASSERT_TRUE(idFpr.waitInside());
    station->close();
    EXPECT_EQ(idFpr.violations(), 0);
    EXPECT_EQ(idFpr.calls().back(), "LIVESCAN_Close");
}

// ---- the work image under the tone curve -------------------------------------------------

TEST_F(MultiLibraryStation, TheToneCurveChangesTheStoredImageNotThePicture)
{
    vz::capture::enhancementSwitch = 1;
    const GreyFrame frame = patternFrame(256, 360);
    idFpr.pushFrame(frame);
    auto station = makeStation(6);
    station->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 5000));
    station->close();
    vz::capture::enhancementSwitch = 0;
    GreyFrame enhanced = frame;
    for (auto& p : enhanced.pixels)
        p = vz::capture::enhanceGrey(p);
    EXPECT_TRUE(samePixels(readGrey(station->workImage()), enhanced));
    EXPECT_TRUE(samePixels(greyOf(station->shownImage()), mirrored(frame)));
}

// ---- where the libraries are found ----------------------------------------------------------

TEST_F(MultiLibraryStation, APlainFileNameIsLookedUpInTheProgramFolder)
{
    // The fake sits beside the test program, which stands in for the program folder.
    files.zkfpCap = "fake_zkfpcap.so";
    zkfpCap.pushFrame(patternFrame(300, 400));
    auto station = makeStation(0);
    station->open();
    EXPECT_TRUE(station->capturing());
    station->close();
    EXPECT_EQ(zkfpCap.calls().front(), "sensorInit") << "the program folder's copy was the one loaded";
    EXPECT_TRUE(messages().empty());
}
