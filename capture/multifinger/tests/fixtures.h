// The tests' fixtures: a private home with the fake scanner, the work and record
// folders of a capture, and a machine with a view that keeps what it was shown.
#pragma once

#include "capture/multifinger/acquisition_events.h"
#include "capture/multifinger/acquisition_log.h"
#include "capture/multifinger/acquisition_machine.h"
#include "capture/multifinger/multifinger_capture.h"
#include "capture/multifinger/tests/fake_scanner.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vz::capture::testing {

class RecordingAcquisitionView : public AcquisitionView {
public:
    std::vector<GreyFrame> liveFrames;
    bool nextEnabled = false;
    void showLiveFrame(const GreyFrame& frame) override { liveFrames.push_back(frame); }
    void setNextEnabled(bool enabled) override { nextEnabled = enabled; }
};

// HOME and the XDG folders inside a temporary folder.
class PrivateHome {
public:
    PrivateHome()
    {
        std::filesystem::create_directories(home_.path() / "data");
        home_.env().set("XDG_DATA_HOME", (home_.path() / "data").string());
    }
    const std::filesystem::path& path() const { return home_.path(); }

private:
    vz::test::TempHome home_;
};

class MultiFingerMachineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fake.loaded()) << "the fake scanner libraries are not beside the test"; }
    void TearDown() override
    {
        if (machine)
            machine->stop();
        machine.reset();
        events.reset();
    }

    // Binds the fake and makes a machine for the left thumb.
    void build(unsigned int options, FakeFingerThresholds thresholds = {})
    {
        fake.setOptions(options);
        library = GbmsLibrary::load(kGbmsLibraryFile);
        ASSERT_TRUE(library);
        events = std::make_unique<AcquisitionEvents>(library->api(), beep, log);
        machine = std::make_unique<AcquisitionMachine>(library->api(), *events, view, options, thresholds);
        machine->beginFinger(16);
    }

    PrivateHome home;
    vz::testing::RecordingUiServices ui;
    FakeScanner fake;
    std::unique_ptr<GbmsLibrary> library;
    BeepLibrary beep{kBeepLibraryFile};
    AcquisitionLog log{AcquisitionLog::defaultFile()};
    RecordingAcquisitionView view;
    std::unique_ptr<AcquisitionEvents> events;
    std::unique_ptr<AcquisitionMachine> machine;
};

// A capture's folders in a private home, and the fake scanner.
class CaptureFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.loaded()) << "the fake scanner libraries are not beside the test";
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(record);
    }

    MultiFingerSetup setup(int position = 0) const
    {
        MultiFingerSetup s;
        s.workFolder = work;
        s.recordFolder = record;
        s.position = position;
        return s;
    }

    PrivateHome home;
    vz::testing::RecordingUiServices ui;
    FakeScanner fake;
    std::filesystem::path work = home.path() / "work";
    std::filesystem::path record = home.path() / "record";
};

} // namespace vz::capture::testing
