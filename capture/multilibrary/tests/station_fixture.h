// A capture station over scripted fakes, in a private home, with the message boxes recorded.
#pragma once

#include "capture/multilibrary/capture_station.h"
#include "capture/multilibrary/tests/fake_library.h"
#include "platform/paths.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace multilibrary_test {

inline const QString kApp = QStringLiteral("Vidazo");

struct ShownMessage {
    QString text;
    QString caption;
    vz::MessageIcon icon;
    bool operator==(const ShownMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownMessage& m)
{
    return out << m.text.toStdString() << " [" << m.caption.toStdString() << " " << static_cast<int>(m.icon) << "]";
}

class MultiLibraryStation : public ::testing::Test {
public:
    MultiLibraryStation()
        : zkfpCap("fake_zkfpcap.so"), zkfpEngX("fake_zkfpengx.so"), dpfp("fake_dpfp.so"), idFpr("fake_idfpr.so")
    {
        files.zkfpCap = zkfpCap.path();
        files.zkfpEngX = zkfpEngX.path();
        files.dpfpApi = files.dpFeatureExtraction = files.dpMatching = dpfp.path();
        files.idFprCap = files.idFpr = idFpr.path();
        startFiles = files;
        work = *vz::workFolder();
        areaBase = work / "左手拇指";
    }

    std::unique_ptr<vz::capture::CaptureStation> makeStation(int setting)
    {
        return std::make_unique<vz::capture::CaptureStation>(vz::capture::makeFingerprintSource(setting, files),
                                                             areaBase, work);
    }

    // A set-up that fails: library files as at the start, a fresh fake, no messages yet, then
    // `script`; the station opens without capturing and closes.
    void openFailing(int setting, FakeLibrary& fake, const std::function<void(MultiLibraryStation&)>& script)
    {
        files = startFiles;
        fake.reset();
        ui.calls.clear();
        script(*this);
        auto station = makeStation(setting);
        EXPECT_NO_THROW(station->open());
        EXPECT_FALSE(station->capturing());
        station->close();
    }

    std::vector<ShownMessage> messages() const
    {
        std::vector<ShownMessage> shown;
        for (const auto& call : ui.callsOf(vz::testing::UiCall::Kind::MessageBox))
            shown.push_back({call.text, call.caption, call.icon});
        return shown;
    }

    // Files of the work folder other than the work image and the slot files.
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> stray;
        for (const auto& entry : std::filesystem::directory_iterator(work)) {
            const std::string name = entry.path().filename().string();
            if (name != "Finger.bmp" && name.rfind("左手拇指_", 0) != 0)
                stray.push_back(name);
        }
        return stray;
    }

    vz::test::TempHome home;
    vz::testing::RecordingUiServices ui;
    FakeLibrary zkfpCap, zkfpEngX, dpfp, idFpr;
    vz::capture::LibraryFiles files;
    vz::capture::LibraryFiles startFiles;
    std::filesystem::path work;
    std::filesystem::path areaBase;
};

} // namespace multilibrary_test
