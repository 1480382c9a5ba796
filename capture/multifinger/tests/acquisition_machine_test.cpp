// The acquisition's state machine against the fake scanner: state traces for the
// event sequences a scanner can deliver, and what each state asks of the device.
#include "capture/multifinger/tests/fixtures.h"

#include <fstream>
#include <sstream>

namespace vz::capture::testing {
namespace {

// One event of a trace, by letter.
void queueToken(FakeScanner& fake, char token)
{
    // The sizes and grey values differ so that a test can tell which image it sees: P and F are
    // 400 by 300 in grey 90, A is 320 by 480 in grey 60. P and F differ only in the preview flag.
    // L and Z announce 5000 by 5000, which the traces expect to be refused.
    switch (token) {
    case 'S': fake.queueEvent(GBMSAPI_EVENT_STARTED); break;
    case 'P': fake.queueFrame(GBMSAPI_EVENT_FRAME, 400, 300, 90, GBMSAPI_FRAME_PREVIEW); break;
    case 'F': fake.queueFrame(GBMSAPI_EVENT_FRAME, 400, 300, 90); break;
    case 'E': fake.queueEvent(GBMSAPI_EVENT_PREVIEW_END); break;
    case 'A': fake.queueFrame(GBMSAPI_EVENT_ACQUISITION_END, 320, 480, 60); break;
    case 'X': fake.queueEvent(GBMSAPI_EVENT_STOPPED); break;
    case 'L': fake.queueLyingFrame(GBMSAPI_EVENT_FRAME, 5000, 5000, 100); break;
    case 'Z': fake.queueLyingFrame(GBMSAPI_EVENT_ACQUISITION_END, 5000, 5000, 100); break;
    default: FAIL() << "unknown event " << token;
    }
}

// Runs "-:2 S:4 ..." (events delivered before a step, "-" for none; the state the
// step should leave) and returns the trace of states actually reached, in the same form.
std::string runTrace(FakeScanner& fake, AcquisitionMachine& machine, const std::string& script)
{
    std::istringstream in(script);
    std::string item, trace;
    // Starts from the events delivered so far, so that one test can run several traces. After "-:2
    // S:4" the count is 1, and a following "P:8 E:16" waits for 2 and then 3.
    int delivered = fake.delivered();
    while (in >> item) {
        // Only the part before the colon drives the scanner. The expected state is not read here;
        // the caller compares the whole returned trace with the script.
        const std::string events = item.substr(0, item.find(':'));
        if (events != "-") {
            for (char token : events)
                queueToken(fake, token);
            delivered += static_cast<int>(events.size());
            // Waiting for the callbacks to return before stepping makes the result independent of
            // thread timing.
            EXPECT_TRUE(fake.waitDelivered(delivered, 5000)) << "events " << events << " not delivered";
        }
        machine.step();
        trace += (trace.empty() ? "" : " ") + events + ":" + std::to_string(int(machine.state()));
    }
    return trace;
}

// One acquisition: the device options, an optional call that fails once, the script with its
// expected states, and whether the machine must be finished at the end.
struct TraceCase {
    const char* name;
    unsigned int options;
    const char* failingFunction;   // its next call fails with code 7
    const char* script;
    bool finished;
};

class MultiFingerStateTrace : public MultiFingerMachineTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(MultiFingerStateTrace, FollowsTheEvents)
{
    const TraceCase& c = GetParam();
    build(c.options);
    // Queued after build(), so that no call made by build() can use up the failure.
    if (c.failingFunction)
        fake.queueResult(c.failingFunction, 7);
    EXPECT_EQ(runTrace(fake, *machine, c.script), c.script);
    EXPECT_EQ(machine->finished(), c.finished);
    // The next button has to be enabled exactly when the acquisition is finished, so a failed or
    // restarted one must leave it disabled.
    EXPECT_EQ(view.nextEnabled, c.finished);
    // Every frame that reached the view fits the frame geometry.
    for (const GreyFrame& frame : view.liveFrames) {
        EXPECT_TRUE(frameSizeFits(frame.width, frame.height));
        EXPECT_EQ(frame.pixels.size(), std::size_t(frame.width) * frame.height);
    }
}

// Compared with the named states in the tests below, 1 is WaitStart and 2 is WaitScanner. A
// failure drops back to 1 and the following empty step starts again, hence the many "1 -:2"
// endings. State 16 does not mean done: "E:16" and "A:16" leave the same number, and only
// finished() tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Acquisitions, MultiFingerStateTrace,
    ::testing::Values(
        TraceCase{"PreviewThenFinalImage", 0, nullptr, "-:2 S:4 P:8 P:8 E:16 -:16 A:16 -:16", true},
        TraceCase{"FlatWithoutPreview", 0, nullptr, "-:2 S:4 F:16 A:16", true},
        TraceCase{"StartRefusedIsRetried", 0, "StartAcquisition", "-:1 -:2 S:4", false},
        TraceCase{"StoppedBeforeStart", 0, nullptr, "-:2 X:1 -:2", false},
        TraceCase{"StoppedWithoutImageRestarts", 0, nullptr, "-:2 S:4 F:16 X:1 -:2 S:4", false},
        TraceCase{"OversizedFrameRefused", 0, nullptr, "-:2 S:4 L:1 -:2", false},
        TraceCase{"OversizedFinalImageRefused", 0, nullptr, "-:2 S:4 F:16 Z:1 -:2", false},
        TraceCase{"DisplayFailsInTheCallback", GBMSAPI_OPTION_DISPLAY, "VUI_LCD_PrepareAcquisitionScreen",
                  "-:2 S:1 -:2", false},
        TraceCase{"ScannerSoundFailsAtPreviewEnd", GBMSAPI_OPTION_SOUND, "VUI_SoundRequest",
                  "-:2 S:4 P:8 E:1 -:2", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiFingerMachineTest, StartsTheFingerWithItsPositionCode)
{
    build(0);
    machine->step();
    // The recorded line holds position 16, mode 0 and options 2, then the four extra options
    // printed without spaces.
    EXPECT_NE(fake.calls().find("StartAcquisition 16 0 2 0000\n"), std::string::npos) << fake.calls();
}

TEST_F(MultiFingerMachineTest, ShowsTheFramesAndTheFinalImage)
{
    build(0);
    runTrace(fake, *machine, "-:2 S:4 P:8 E:16 A:16");
    // At least the blank, the preview frame and the final image must have been shown.
    ASSERT_GE(view.liveFrames.size(), 3u);
    EXPECT_EQ(view.liveFrames.front().width, kFrameWidth);      // the blank at the start
    EXPECT_EQ(view.liveFrames.front().pixels.front(), 255);
    // The preview end carries no image, so the picture before the final one is still the preview
    // frame.
    EXPECT_EQ(view.liveFrames[view.liveFrames.size() - 2].width, 400);
    const GreyFrame& final = view.liveFrames.back();
    EXPECT_EQ(final.width, 320);
    EXPECT_EQ(final.height, 480);
    EXPECT_EQ(final.pixels.front(), 60);
    EXPECT_EQ(machine->finalImage().pixels, final.pixels);
    // Done: stopped and released, so the library's thread is gone.
    EXPECT_EQ(fake.eventThreadRunning(), 0);
    EXPECT_EQ(fake.callCount("StopAcquisition"), 1);
}

TEST_F(MultiFingerMachineTest, AHeldFrameIsNotReplacedUntilShown)
{
    build(0);
    runTrace(fake, *machine, "-:2 S:4");
    fake.queueFrame(GBMSAPI_EVENT_FRAME, 200, 100, 11, GBMSAPI_FRAME_PREVIEW);
    fake.queueFrame(GBMSAPI_EVENT_FRAME, 300, 100, 22, GBMSAPI_FRAME_PREVIEW);
    // Three deliveries are the start event and the two frames. Both frames have arrived before the
    // machine gets a step to show either.
    ASSERT_TRUE(fake.waitDelivered(3, 5000));
    EXPECT_EQ(events->flags().frameCount, 2);
    machine->step();
    // The first frame, grey 11, is shown. The second was counted but not kept, so nothing is held
    // after the step.
    EXPECT_EQ(view.liveFrames.back().pixels.front(), 11);
    EXPECT_FALSE(events->takeHeldFrame());
}

TEST_F(MultiFingerMachineTest, ErrorOnTheDisplayCarriesTheCode)
{
    build(GBMSAPI_OPTION_DISPLAY);
    fake.queueResult("VUI_LCD_PrepareAcquisitionScreen", 7);
    runTrace(fake, *machine, "-:2 S:1");
    // The 7 returned by the failing display call must reach the error screen unchanged, directly
    // after the display reset.
    EXPECT_NE(fake.calls().find("VUI_LCD_ResetDisplay\nVUI_LCD_ShowError ERROR IN ACQUISITION 7\n"),
              std::string::npos)
        << fake.calls();
}

TEST_F(MultiFingerMachineTest, ErrorWithoutCodeShowsOne)
{
    build(GBMSAPI_OPTION_DISPLAY);
    runTrace(fake, *machine, "-:2 X:1");
    // No call failed here, the scanner merely stopped, so there is no code to pass on and 1 is
    // shown.
    EXPECT_NE(fake.calls().find("VUI_LCD_ShowError ERROR IN ACQUISITION 1\n"), std::string::npos);
}

TEST_F(MultiFingerMachineTest, WaitsForTheScannerBeforeARestart)
{
    build(0);
    fake.queueResult("StartAcquisition", 7);
    machine->step();    // the first tick starts at once (and is refused)
    // Neither status is ready now, so the next two steps must not try another start and the call
    // count stays at one.
    fake.setStatus(0, 0);
    machine->step();
    machine->step();
    EXPECT_EQ(machine->state(), AcquisitionState::WaitStart);
    EXPECT_EQ(fake.callCount("StartAcquisition"), 1);
    fake.setStatus(GBMSAPI_SCANNER_READY, 0);
    machine->step();
    EXPECT_EQ(machine->state(), AcquisitionState::WaitScanner);
}

TEST_F(MultiFingerMachineTest, ReadyScreensStartOnScannersWithADisplay)
{
    // The scanner status stays 0 in both rounds, so it is the screen status alone that allows the
    // restart.
    for (unsigned char screen : {GBMSAPI_SCREEN_READY, GBMSAPI_SCREEN_IDLE}) {
        build(GBMSAPI_OPTION_DISPLAY);
        fake.queueResult("StartAcquisition", 7);
        machine->step();
        fake.setStatus(0, screen);
        machine->step();
        EXPECT_EQ(machine->state(), AcquisitionState::WaitScanner) << int(screen);
        // Joins the fake's event thread, which would otherwise make the next round's start fail as
        // already running.
        machine->stop();
    }
}

TEST_F(MultiFingerMachineTest, SessionClosedOnTheScannerClosesTheDialog)
{
    build(GBMSAPI_OPTION_DISPLAY);
    // The refused start puts the machine back into waiting, where its next step looks at the
    // screen status.
    fake.queueResult("StartAcquisition", 7);
    machine->step();
    fake.setStatus(0, GBMSAPI_SCREEN_SESSION_CLOSED);
    EXPECT_EQ(machine->step(), StepResult::Close);
}

TEST_F(MultiFingerMachineTest, UnreadableDeviceStateStopsWithItsMessage)
{
    build(0);
    fake.queueResult("StartAcquisition", 7);
    machine->step();
    // Queued only after the first step, so that the failure meets the waiting machine and not the
    // first start.
    fake.queueResult("GetDeviceOptions", 7);
    machine->step();
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, QStringLiteral("不能获取设备参数！"));
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
    EXPECT_TRUE(machine->halted());
    // Once halted, further steps neither repeat the message nor try to start. Only beginFinger()
    // below gets the machine going again.
    machine->step();
    machine->step();
    EXPECT_EQ(fake.callCount("StartAcquisition"), 1);
    EXPECT_EQ(ui.calls.size(), 1u);
    machine->beginFinger(16);
    machine->step();
    EXPECT_EQ(machine->state(), AcquisitionState::WaitScanner);
}

TEST_F(MultiFingerMachineTest, UnreadableCapabilitiesStayInStart)
{
    build(0);
    // A single failure is queued: the first step stops before StartAcquisition, and the second
    // reads the features and starts.
    fake.queueResult("GetDeviceFeatures", 7);
    machine->step();
    EXPECT_EQ(machine->state(), AcquisitionState::WaitStart);
    EXPECT_EQ(fake.callCount("StartAcquisition"), 0);
    machine->step();
    EXPECT_EQ(machine->state(), AcquisitionState::WaitScanner);
}

// One start with given device features and thresholds, an optional setter that fails, the setter
// calls expected and the result of the step.
struct ThresholdCase {
    unsigned int features;
    FakeFingerThresholds thresholds;
    const char* failing;
    const char* expectedCalls;   // threshold calls, in order
    StepResult result;
};

class MultiFingerThresholds : public MultiFingerMachineTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(MultiFingerThresholds, AreSetAsTheDeviceAllows)
{
    const ThresholdCase& c = GetParam();
    fake.setFeatures(c.features);
    build(0, c.thresholds);
    if (c.failing)
        fake.queueResult(c.failing, 9);
    EXPECT_EQ(machine->step(), c.result);
    std::istringstream calls(fake.calls());
    std::string line, thresholdCalls;
    // Keeps just the threshold calls of the record, joined in order, as in
    // "SetHardwareFakeFingerDetectionThreshold 10;".
    while (std::getline(calls, line))
        if (line.find("Threshold") != std::string::npos)
            thresholdCalls += line + ";";
    EXPECT_EQ(thresholdCalls, c.expectedCalls);
    // A setter that fails must close the dialog before any acquisition is started.
    EXPECT_EQ(fake.callCount("StartAcquisition"), c.result == StepResult::Continue ? 1 : 0);
}

// Feature bit 0x4000 allows the hardware call and 0x8000 the software call. A hardware threshold
// of 0 sends nothing, while 10 is sent; the software threshold is sent even when it is 0.
INSTANTIATE_TEST_SUITE_P(
    FakeFinger, MultiFingerThresholds,
    ::testing::Values(
        ThresholdCase{0, {}, nullptr, "", StepResult::Continue},
        // The program's thresholds are both 0: only the software one is set.
        ThresholdCase{0xC000, {}, nullptr, "SetSoftwareFakeFingerDetectionThreshold 0;", StepResult::Continue},
        ThresholdCase{0x4000, {}, nullptr, "", StepResult::Continue},
        ThresholdCase{0x4000, {10, 0}, nullptr, "SetHardwareFakeFingerDetectionThreshold 10;",
                      StepResult::Continue},
        ThresholdCase{0x8000, {}, "SetSoftwareFakeFingerDetectionThreshold",
                      "SetSoftwareFakeFingerDetectionThreshold 0;", StepResult::Close},
        ThresholdCase{0x4000, {12, -1}, "SetHardwareFakeFingerDetectionThreshold",
                      "SetHardwareFakeFingerDetectionThreshold 12;", StepResult::Close}));

TEST_F(MultiFingerMachineTest, ScannerWithItsOwnSoundGetsTheSoundRequest)
{
    build(GBMSAPI_OPTION_SOUND);
    runTrace(fake, *machine, "-:2 S:4 P:8 E:16 A:16");
    EXPECT_EQ(fake.callCount("VUI_SoundRequest"), 2);
    // The recorded numbers are the sound, its repetitions and the volume.
    EXPECT_NE(fake.calls().find("VUI_SoundRequest 12 2 1\n"), std::string::npos);
    EXPECT_EQ(fake.beepCount(), 0);
}

TEST_F(MultiFingerMachineTest, ScannerWithoutSoundBeepsTheSpeaker)
{
    build(0);
    runTrace(fake, *machine, "-:2 S:4 P:8 E:16 A:16");
    EXPECT_EQ(fake.callCount("VUI_SoundRequest"), 0);
    // The same events that gave two sound requests on a scanner with sound give two beeps here,
    // and the scanner is not asked at all.
    EXPECT_EQ(fake.beepCount(), 2);
    EXPECT_EQ(fake.beepFrequency(), 4000);
    EXPECT_EQ(fake.beepDuration(), 200);
}

TEST_F(MultiFingerMachineTest, PreviewEndSetsTheDisplayLimitsAndQueriesTheLastFrame)
{
    fake.setFeatures(GBMSAPI_FEATURE_HARDWARE_FAKE_FINGER);
    build(GBMSAPI_OPTION_DISPLAY);
    runTrace(fake, *machine, "-:2 S:4 P:8 E:16");
    const std::string calls = fake.calls();
    for (const char* name : {"VUI_LCD_SetArtefactLimitOnStopScreen", "VUI_LCD_SetArtefactIntermediateLimitOnStopScreen",
                             "VUI_LCD_SetQualityIntermediateLimitOnStopScreen",
                             "VUI_LCD_SetContrastIntermediateLimitOnStopScreen",
                             "VUI_LCD_SetCompletenessIntermediateLimitOnStopScreen"})
        EXPECT_EQ(fake.callCount(name), 1) << name;
    EXPECT_EQ(fake.callCount("HardwareFakeFingerDetection"), 1);
    // The preview end has no image of its own, so 400x300 shows that the queries used the last
    // preview frame.
    EXPECT_NE(calls.find("GetImageQuality 400x300\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("GetSegmentCount 400x300\n"), std::string::npos) << calls;
}

TEST_F(MultiFingerMachineTest, LogIsEmptiedAtStartAndNotesThePreviewEnd)
{
    const std::filesystem::path file = home.path() / "data" / "vidazo" / kAcquisitionLogName;
    // Stops the test before it overwrites the file if the default path does not lie in the test's
    // own home folder.
    ASSERT_EQ(AcquisitionLog::defaultFile(), file);
    vz::test::writeBytes(file, "old lines\n");
    build(0);
    runTrace(fake, *machine, "-:2 S:4");
    EXPECT_TRUE(std::filesystem::exists(file));
    // The old lines are gone but the file is still there: it is emptied, not deleted.
    EXPECT_EQ(vz::test::readBytes(file), "");
    // Continues the same acquisition; runTrace() picks up the count of delivered events where the
    // first trace ended.
    runTrace(fake, *machine, "P:8 E:16");
    EXPECT_EQ(vz::test::readBytes(file), "PREVIEW END\n");
}

} // namespace
} // namespace vz::capture::testing
