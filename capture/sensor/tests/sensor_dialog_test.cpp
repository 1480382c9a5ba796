// The sensor dialog under a virtual X server, opened the way the main window opens it.
#include "app/core/app_settings.h"
#include "capture/sensor/sensor_dialog.h"
#include "capture/sensor/sensor_dialog_entry.h"
#include "capture/sensor/tests/dialog_driving.h"
#include "capture/sensor/tests/fake_sensor.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include "ui_sensor_capture_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vz::capture {
namespace {

using State = SensorCapture::State;
using testing::FakeSensor;
using testing::queueRoll;
using testing::waitForRollShown;

// Runs `script` once the modal dialog is up, then returns what the dialog ended with.
bool runWith(CaptureDialog& dialog, const std::function<void(CDlgCapFinger3&)>& script)
{
    // run() blocks in the dialog's event loop, so the script is set up before it and fires from
    // inside that loop. The captured references stay valid because run() returns before this
    // function does.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<CDlgCapFinger3*>(QApplication::activeModalWidget());
        if (!shown) {
            ADD_FAILURE() << "no sensor dialog is shown";
            // Any open dialog is rejected so that run() returns and the test fails instead of
            // hanging.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            return;
        }
        script(*shown);
        // A failed ASSERT in the script leaves only the script, with the dialog still up;
        // rejecting it here lets run() end with false.
        if (shown->isVisible())
            shown->reject();
    });
    return dialog.run();
}

class SensorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.loaded());
        // The file helpers below dereference work, so a missing work folder has to stop the test
        // here.
        ASSERT_TRUE(work.has_value());
        app::appSettings().setProgramFolder(programFolder.path());
        request.family = CaptureFamily::Sensor;
        request.scannerSetting = 5;
        request.fingerName = QStringLiteral("左手拇指");
        request.areaBasePath = QString::fromStdString((*work / "左手拇指").string());
        request.existingImage = request.areaBasePath + QStringLiteral("_a.bmp");
        // A print left by an earlier test would look like one this test had saved.
        std::filesystem::remove(areaFile());
    }
    std::filesystem::path areaFile() const { return *work / "左手拇指_a.bmp"; }
    std::filesystem::path workImage() const { return *work / "Finger.bmp"; }

    test::TempFolder programFolder;
    std::optional<std::filesystem::path> work = workFolder();
    FakeSensor fake;
    vz::testing::RecordingUiServices ui;
    FingerCaptureRequest request;
};

TEST_F(SensorDialogTest, RolledPrintTakenAndSavedIntoTheAreaFile)
{
    // The 5 in the key matches request.scannerSetting, and the 77 has to come back as exposure(77)
    // in the trace. The cancel test writes no such entry and gets exposure(90).
    ASSERT_TRUE(writeProfileString(app::appSettings().settingsFile, "配置", "指纹仪5", "77"));
    queueRoll(fake);
    auto dialog = openSensorDialog(request, nullptr);
    ASSERT_TRUE(dialog);
    std::string stitched;
    const bool ok = runWith(*dialog, [&](CDlgCapFinger3& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("左手拇指"));
        EXPECT_EQ(d.ui().areaLabel->text(), QStringLiteral("左手拇指"));
        EXPECT_FALSE(d.ui().saveButton->isEnabled());
        EXPECT_TRUE(d.ui().takenPicture->IsEmpty());
        ASSERT_TRUE(waitForRollShown(d, fake));
        // Read while the dialog is open, because the work image is gone once it has closed. The
        // area file is later compared with these bytes.
        stitched = test::readBytes(workImage());
        ASSERT_EQ(stitched.size(), 1078u + kWorkBytes);
        // Saving becomes possible only through this click: a roll on show does not by itself
        // enable the save button.
        QTest::mouseClick(d.ui().takeButton, Qt::LeftButton);
        EXPECT_TRUE(d.ui().saveButton->isEnabled());
        EXPECT_FALSE(d.ui().takenPicture->IsEmpty());
        d.grab().save(QStringLiteral("/tmp/sensor_dialog.png"));
        QTest::mouseClick(d.ui().saveButton, Qt::LeftButton);
        // A successful save closes the dialog from within, so runWith has nothing to reject and
        // run() returns true.
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(test::readBytes(areaFile()), stitched);
    EXPECT_FALSE(std::filesystem::exists(workImage()));
    EXPECT_EQ(fake.trace(), "create open(0,1,0,0) gain(35) exposure(77) close destroy");
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(SensorDialogTest, CancelWhileWaitingForTheFirstFingerClosesWithoutSaving)
{
    // The old content shows whether a cancelled capture leaves an existing print as it was.
    test::writeBytes(areaFile(), "old print");
    auto dialog = openSensorDialog(request, nullptr);
    const bool ok = runWith(*dialog, [&](CDlgCapFinger3& d) {
        // qWaitFor keeps handling events while it polls, so the dialog stays alive during the wait
        // of up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.capture().state() == State::WaitingForFinger; }, 10000));
        QTest::mouseClick(d.ui().cancelButton, Qt::LeftButton);
        // The capture has closed fully by the time the click returns, not at some later event.
        EXPECT_EQ(d.capture().state(), State::Closed);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(test::readBytes(areaFile()), "old print");
    EXPECT_EQ(fake.trace(), "create open(0,1,0,0) gain(35) exposure(90) close destroy");
}

TEST_F(SensorDialogTest, SensorThatDoesNotOpenLeavesTheDialogWithoutCapture)
{
    // Replaces the script of the fixture's fake with one whose sensor does not open.
    FakeSensor noDevice(false);
    auto dialog = openSensorDialog(request, nullptr);
    const bool ok = runWith(*dialog, [&](CDlgCapFinger3& d) {
        EXPECT_EQ(d.capture().state(), State::Unavailable);
        // ">>" with no stitched print gives nothing to save.
        QTest::mouseClick(d.ui().takeButton, Qt::LeftButton);
        EXPECT_FALSE(d.ui().saveButton->isEnabled());
        QTest::mouseClick(d.ui().cancelButton, Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    // The one message is the open failure; clicking the take button without a print adds no other.
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_TRUE(ui.calls[0].text.startsWith(QStringLiteral("打开指纹仪失败！这种情况有3个可能原因：")));
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
    EXPECT_FALSE(std::filesystem::exists(areaFile()));
}

TEST_F(SensorDialogTest, AreaFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    queueRoll(fake);
    // A folder in the area file's place: the print cannot be stored there.
    std::filesystem::create_directory(areaFile());
    auto dialog = openSensorDialog(request, nullptr);
    const bool ok = runWith(*dialog, [&](CDlgCapFinger3& d) {
        ASSERT_TRUE(waitForRollShown(d, fake));
        QTest::mouseClick(d.ui().takeButton, Qt::LeftButton);
        QTest::mouseClick(d.ui().saveButton, Qt::LeftButton);
        // After the failed save the dialog is still up, so runWith rejects it, which is why ok is
        // false below.
        EXPECT_TRUE(d.isVisible());
    });
    // The folder is empty, so remove() can delete it, and the area file's place is free again.
    std::filesystem::remove(areaFile());
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, QStringLiteral("保存失败!\n") + QString::fromStdString(areaFile().string()));
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
}

} // namespace
} // namespace vz::capture
