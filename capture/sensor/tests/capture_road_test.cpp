// The main window's capture road with scanner setting 5: a finger press opens the sensor
// dialog, the rolled print saved there reaches the record scrambled, and the next finger's
// dialog follows until it is cancelled.
#include "app/core/app_settings.h"
#include "app/core/main_controller.h"
#include "app/core/record_files.h"
#include "app/tests/fake_view.h"
#include "capture/sensor/sensor_dialog.h"
#include "capture/sensor/sensor_dialog_entry.h"
#include "capture/sensor/tests/dialog_driving.h"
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

namespace vz::capture {
namespace {

using State = SensorCapture::State;
using testing::FakeSensor;

class SensorDialogs : public CaptureDialogFactory {
public:
    std::vector<FingerCaptureRequest> opened;
    std::unique_ptr<CaptureDialog> fingerDialog(const FingerCaptureRequest& request,
                                                QWidget* parent) override
    {
        opened.push_back(request);
        return openSensorDialog(request, parent);
    }
    std::unique_ptr<CaptureDialog> photoDialog(const PhotoRequest&, QWidget*) override
    {
        return nullptr;
    }
};

TEST(SensorCaptureRoad, SavedPrintIsStoredInTheRecordAndTheNextFingerFollows)
{
    FakeSensor fake;
    ASSERT_TRUE(fake.loaded());
    vz::testing::RecordingUiServices ui;
    test::TempFolder dir;
    const auto work = workFolder();
    ASSERT_TRUE(work);
    app::AppSettings& settings = app::appSettings();
    settings.setProgramFolder(dir.path());
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
    ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "5"));
    SensorDialogs dialogs;
    setCaptureDialogFactory(&dialogs);

    testing::queueRoll(fake);

    // Each modal dialog gets its turn: the first takes and saves the roll, the second cancels.
    std::string stitched;
    int handled = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* d = qobject_cast<CDlgCapFinger3*>(QApplication::activeModalWidget());
        if (!d || d->property("handled").toBool())
            return;
        d->setProperty("handled", true);
        if (handled++ == 0) {
            const bool shown = testing::waitForRollShown(*d, fake);
            EXPECT_TRUE(shown);
            stitched = test::readBytes(*work / "Finger.bmp");
            QTest::mouseClick(d->ui().takeButton, Qt::LeftButton);
            QTest::mouseClick(d->ui().saveButton, Qt::LeftButton);
        } else {
            QTest::mouseClick(d->ui().cancelButton, Qt::LeftButton);
        }
    });
    driver.start(20);

    {
        app::testing::FakeView view;
        app::MainController controller(settings, *work);
        controller.setView(&view);
        ASSERT_TRUE(controller.loadRecordList());
        controller.createRecord();
        controller.captureFinger(0);
        driver.stop();

        ASSERT_EQ(dialogs.opened.size(), 2u);
        EXPECT_EQ(dialogs.opened[0].fingerName, QStringLiteral("左手拇指"));
        EXPECT_EQ(dialogs.opened[1].fingerName, QStringLiteral("左手食指"));
        ASSERT_EQ(stitched.size(), 1078u + kWorkBytes);
        EXPECT_EQ(test::readBytes(*work / "左手拇指_a.bmp"), stitched);
        const auto stored = controller.currentRecordFolder() / "左手拇指_a.bmp";
        ASSERT_TRUE(app::scrambleCopyFile(stored, dir / "unscrambled.bmp"));
        EXPECT_EQ(test::readBytes(dir / "unscrambled.bmp"), stitched);
        EXPECT_FALSE(std::filesystem::exists(controller.currentRecordFolder() / "左手食指_a.bmp"));
        EXPECT_TRUE(controller.fingerCaptured(0));
        EXPECT_FALSE(controller.fingerCaptured(1));
        controller.close();
    }
    setCaptureDialogFactory(nullptr);
    EXPECT_EQ(ui.messages(), QStringList());
}

} // namespace
} // namespace vz::capture
