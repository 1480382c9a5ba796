/*
 * Drives the photo dialog through its own widgets on a scripted camera and checks what is shown,
 * which files appear and how the camera is opened and closed. A test builds a request, constructs
 * the dialog on the fixture's camera, opens the camera if it needs frames and then shows the
 * dialog. Frames reach the preview only while the event loop runs, so tests that take a photo wait
 * for the first one. Saving, walking on and leaving then run as direct calls on the test's thread.
 */
#include "capture/photo/camera_preview.h"
#include "capture/photo/photo_dialog.h"
#include "capture/photo/tests/photo_fixture.h"
#include "capture/photo/tests/test_frames.h"

#include "app/ui/static_picture.h"
#include "platform/profile.h"

#include "ui_photo_dialog.h"

#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::capture::testing {
namespace {

using namespace std::chrono_literals;

class PhotoDialogTest : public PhotoFixture {
protected:
    // The area name is not one of the hand or foot areas, and prefix and tab keep their defaults.
    // The dialog then comes up for a single photo, without tabs, area buttons or the box for
    // moving on.
    PhotoRequest headRequest() const
    {
        PhotoRequest r;
        r.targetFile = QString::fromStdString((work() / "头像.bmp").string());
        r.areaName = QStringLiteral("采集照片");
        r.recordFolder = QString::fromStdString(record().string());
        return r;
    }
    // As the main window asks: the tab's prefix and the button's caption.
    PhotoRequest areaRequest(const QString& prefix, const QString& caption, int mainWindowTab) const
    {
        PhotoRequest r;
        // Prefix and caption joined are the area's name and the file's stem: 左手 and 手掌 give
        // 左手手掌.bmp.
        r.targetFile = QString::fromStdString((work() / (prefix + caption).toStdString()).string() + ".bmp");
        r.areaName = caption;
        r.tabPrefix = prefix;
        r.tab = mainWindowTab;
        r.recordFolder = QString::fromStdString(record().string());
        return r;
    }
    PhotoDialogSetup dialogSetup(const std::string& cameraSetting = "1") const { return {setup(), cameraSetting}; }

    // qWaitFor keeps the event loop running, which the preview needs to receive frames from the
    // worker; a plain sleep would block them. Returns false after ten seconds without a frame.
    static bool waitForFrame(CDlgVideo& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.ui().preview->frame().isNull(); }, 10000);
    }
};

TEST_F(PhotoDialogTest, TheHeadPhotoIsTakenSavedAndEndsWithOk)
{
    CDlgVideo dialog(headRequest(), dialogSetup(), camera);
    ASSERT_TRUE(dialog.OpenCamera());
    dialog.show();
    EXPECT_TRUE(dialog.ui().areaGroup->isHidden());
    EXPECT_TRUE(dialog.ui().autoNextBox->isHidden());
    EXPECT_TRUE(dialog.ui().tabs->isHidden());
    ASSERT_TRUE(waitForFrame(dialog));
    EXPECT_EQ(dialog.ui().preview->frame().size(), QSize(640, 480));

    dialog.ui().takeButton->click();
    EXPECT_FALSE(dialog.ui().photo->IsEmpty());
    dialog.ui().saveButton->click();
    // With a single photo there is nothing to walk to, so the save itself ends the dialog, stops
    // the preview and closes the camera.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.previewRunning());
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_TRUE(fs::exists(record() / "头像.bmp"));
    EXPECT_TRUE(fs::exists(work() / "头像.bmp"));
    // img.bmp holds the taken frame only while the dialog is in use; the saved photo stays.
    EXPECT_FALSE(fs::exists(work() / "img.bmp"));
    EXPECT_FALSE(script->misuse);
    EXPECT_TRUE(ui.messages().isEmpty());
}

// prefix and caption stay apart, as the request takes them; lastSaved is the joined name, which is
// also the file's stem in the record folder.
struct DialogWalkCase {
    const char* prefix;
    const char* caption;
    int mainWindowTab;
    int saves;                 // photos saved before the walk ends
    const char* lastSaved;
};

class PhotoDialogWalk : public PhotoDialogTest, public ::testing::WithParamInterface<DialogWalkCase> {};

TEST_P(PhotoDialogWalk, EachSaveMovesOnAndTheEndClosesWithOk)
{
    const DialogWalkCase c = GetParam();
    CDlgVideo dialog(areaRequest(QString::fromUtf8(c.prefix), QString::fromUtf8(c.caption), c.mainWindowTab),
                     dialogSetup(), camera);
    ASSERT_TRUE(dialog.OpenCamera());
    dialog.show();
    EXPECT_FALSE(dialog.ui().areaGroup->isHidden());
    EXPECT_TRUE(dialog.ui().autoNextBox->isChecked());
    ASSERT_TRUE(waitForFrame(dialog));
    int saves = 0;
    // The bound of 30 ends the loop if the dialog never closes; the longest walk here has 14
    // saves.
    while (dialog.isVisible() && saves < 30) {
        dialog.ui().takeButton->click();
        dialog.ui().saveButton->click();
        ++saves;
        // The timer is started after the last save too, so the closing also goes through WalkOn.
        ASSERT_TRUE(dialog.walkTimer().isActive());
        EXPECT_EQ(dialog.walkTimer().interval(), 2000);
        // The test takes the step itself instead of waiting two seconds for each save. Stopping
        // the timer first keeps it from walking on a second time.
        dialog.walkTimer().stop();
        dialog.WalkOn();
    }
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.session().savedCount(), c.saves);
    EXPECT_TRUE(fs::exists(record() / (std::string(c.lastSaved) + ".bmp")));
    EXPECT_FALSE(camera.IsOpen());
}

// The left hand goes on into the right hand, seven areas each, so 14 saves. A foot ends with its
// own six areas. The last case starts at the right hand's fifth area and has 小鱼际, 手掌 and 拇指侧面 to
// save, which makes 3.
INSTANTIATE_TEST_SUITE_P(Tabs, PhotoDialogWalk, ::testing::Values(
    // The main window's tab numbers differ from the dialog's: the area is found by name.
    DialogWalkCase{"左手", "ab嵴线", 0, 14, "右手拇指侧面"},
    DialogWalkCase{"左脚", "拇趾球部", 2, 6, "左脚小指"},
    DialogWalkCase{"右脚", "拇趾球部", 3, 6, "右脚小指"},
    DialogWalkCase{"右手", "小鱼际", 1, 3, "右手拇指侧面"}));

TEST_F(PhotoDialogTest, AnAreaButtonShowsThatAreaAndItsStoredPhoto)
{
    // The camera is never opened here: tabs, buttons and label depend on the request alone.
    CDlgVideo dialog(areaRequest(QStringLiteral("右脚"), QStringLiteral("食指"), 3), dialogSetup(), camera);
    dialog.show();
    EXPECT_EQ(dialog.ui().tabs->currentIndex(), 3);
    EXPECT_EQ(dialog.ui().areaButton0->text(), QStringLiteral("拇趾球部"));
    // A foot has six areas, buttons 0 to 5, so button 6 has nothing to show.
    EXPECT_TRUE(dialog.ui().areaButton6->isHidden());
    EXPECT_EQ(dialog.ui().photoLabel->text(), QStringLiteral("照片:右脚食指  切换到:右脚中指"));
    dialog.ui().areaButton5->click();
    // Button 5 is the foot's last area, so the label names no area to switch to.
    EXPECT_EQ(dialog.ui().photoLabel->text(), QStringLiteral("照片:右脚小指"));
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PhotoDialogTest, ASaveThatCannotWriteSaysSoAndStaysOpen)
{
    // A folder that already has the photo's name makes the write fail, even for a user with all
    // rights.
    fs::create_directories(work() / "左手手掌.bmp");
    CDlgVideo dialog(areaRequest(QStringLiteral("左手"), QStringLiteral("手掌"), 0), dialogSetup(), camera);
    ASSERT_TRUE(dialog.OpenCamera());
    dialog.show();
    ASSERT_TRUE(waitForFrame(dialog));
    dialog.ui().takeButton->click();
    dialog.ui().saveButton->click();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("保存照片失败!")});
    EXPECT_TRUE(dialog.isVisible());
    // Without a running timer the dialog stays on this area, and the user can try again.
    EXPECT_FALSE(dialog.walkTimer().isActive());
    dialog.ui().backButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Leaving without a save also removes the frame file that the take button wrote.
    EXPECT_FALSE(fs::exists(work() / "img.bmp"));
}

TEST_F(PhotoDialogTest, AStalledCameraStillLetsTheDialogClose)
{
    script->stalled = true;
    // Long enough for the click on the back button to fall inside a frame read, which the dialog
    // has to outlast before it closes the camera.
    camera.SetFrameTimeout(300ms);
    CDlgVideo dialog(headRequest(), dialogSetup(), camera);
    ASSERT_TRUE(dialog.OpenCamera());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.previewRunning(); }, 10000));
    // Without this wait the dialog could close before the worker's first read, and the case would
    // go untested.
    ASSERT_TRUE(script->waitForRead(10s));
    dialog.ui().takeButton->click();   // nothing to take yet
    EXPECT_TRUE(dialog.ui().photo->IsEmpty());
    dialog.ui().backButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(camera.IsOpen());
    // The script is shared with the camera's reading thread, so its fields are read under its
    // lock.
    std::lock_guard guard(script->lock);
    EXPECT_FALSE(script->misuse);
    EXPECT_EQ(script->closes, 1);
}

TEST_F(PhotoDialogTest, TheCameraClosesAndOpensAgainForTheNextDialog)
{
    for (int round = 0; round < 3; ++round) {
        {
            // The inner scope destroys the dialog before the camera is checked; in the last round
            // the destructor alone has to stop the preview and close the camera.
            CDlgVideo dialog(headRequest(), dialogSetup(), camera);
            ASSERT_TRUE(dialog.OpenCamera());
            dialog.show();
            ASSERT_TRUE(waitForFrame(dialog)) << round;
            // The last one goes away without being closed, as when its parent does.
            if (round < 2)
                dialog.close();
        }
        EXPECT_FALSE(camera.IsOpen());
    }
    EXPECT_EQ(script->opens, 3);
    EXPECT_EQ(script->closes, 3);
    EXPECT_FALSE(script->misuse);
}

TEST_F(PhotoDialogTest, ACameraThatFailsLeavesTheDialogWithoutPreview)
{
    script->openFails = true;
    CDlgVideo dialog(headRequest(), dialogSetup(), camera);
    // A device that fails to open still counts as true: the user gets one message and a dialog
    // without preview.
    ASSERT_TRUE(dialog.OpenCamera());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("摄像头失败！")});
    dialog.show();
    // Gives a preview that was started by mistake time to show up before the check.
    QTest::qWait(60);
    EXPECT_FALSE(dialog.previewRunning());
    dialog.ui().takeButton->click();
    EXPECT_TRUE(dialog.ui().photo->IsEmpty());
    dialog.reject();
}

TEST_F(PhotoDialogTest, NoCameraChosenEndsWithCancel)
{
    CDlgVideo dialog(headRequest(), dialogSetup(), camera);
    // -1 stands for no choice; run then returns false before a device is opened.
    dialog.setCameraChooser([](CCameraDS&, QWidget*) { return -1; });
    EXPECT_FALSE(dialog.run());
    EXPECT_EQ(script->opens, 0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(PhotoDialogTest, SourceZeroOpensTheFirstCameraWithoutAChoice)
{
    script->devices = {{"Front", "node0"}, {"Desk", "node1"}};
    CDlgVideo dialog(headRequest(), dialogSetup("0"), camera);
    bool asked = false;
    // The chooser would pick the second camera, so node0 below also shows that its answer was not
    // used.
    dialog.setCameraChooser([&](CCameraDS&, QWidget*) { asked = true; return 1; });
    ASSERT_TRUE(dialog.OpenCamera());
    EXPECT_FALSE(asked);
    EXPECT_EQ(script->openedId, "node0");
    dialog.reject();
}

TEST_F(PhotoDialogTest, TickingClosePhotoHelpIsWrittenAndTheNextDialogStartsTicked)
{
    {
        CDlgVideo dialog(areaRequest(QStringLiteral("左手"), QStringLiteral("ab嵴线"), 0), dialogSetup(), camera);
        EXPECT_FALSE(dialog.ui().closeHelpBox->isChecked());
        EXPECT_FALSE(dialog.ui().preview->mask().isNull());   // the mask that ships
        dialog.ui().closeHelpBox->click();
        // Read while the dialog is still open: the click writes the setting, not the closing.
        EXPECT_EQ(profileString(settingsFile(), "OPTIONS", "CLOSE_PHOTO_HELP"), "1");
        EXPECT_TRUE(dialog.ui().preview->mask().isNull());
        dialog.reject();
    }
    CDlgVideo next(areaRequest(QStringLiteral("左手"), QStringLiteral("ab嵴线"), 0), dialogSetup(), camera);
    EXPECT_TRUE(next.ui().closeHelpBox->isChecked());
    EXPECT_TRUE(next.ui().preview->mask().isNull());
    next.reject();
}

TEST_F(PhotoDialogTest, AMaskInTheProgramFolderIsPreferred)
{
    const fs::path masks = program() / "Appdata" / "images" / "masks";
    fs::create_directories(masks);
    // The unusual size of 20 x 10 tells this mask from the one that ships.
    QImage own(20, 10, QImage::Format_ARGB32);
    own.fill(Qt::transparent);
    ASSERT_TRUE(own.save(QString::fromStdString((masks / "左手手掌.png").string())));
    CDlgVideo dialog(areaRequest(QStringLiteral("左手"), QStringLiteral("手掌"), 0), dialogSetup(), camera);
    dialog.show();
    EXPECT_EQ(dialog.ui().preview->mask().size(), QSize(20, 10));
    // As large as fits, centred.
    const QRect r = dialog.ui().preview->maskRect();
    EXPECT_EQ(r.width(), 478);
    EXPECT_EQ(r.center().y(), dialog.ui().preview->rect().center().y());
    dialog.reject();
}

// Renders both forms of the dialog into image files that stay in /tmp. Beyond a frame arriving and
// the files being written, the look is not checked.
TEST_F(PhotoDialogTest, Screenshot)
{
    CDlgVideo dialog(areaRequest(QStringLiteral("左手"), QStringLiteral("ab嵴线"), 0), dialogSetup(), camera);
    ASSERT_TRUE(dialog.OpenCamera());
    dialog.show();
    ASSERT_TRUE(waitForFrame(dialog));
    dialog.ui().takeButton->click();
    // Runs the event loop briefly so that the taken photo is painted before the grab.
    QTest::qWait(50);
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/photo_dialog.png")));
    // Both dialogs use the same camera, so the first has to let go of it before the second opens
    // it.
    dialog.reject();

    CDlgVideo head(headRequest(), dialogSetup(), camera);
    ASSERT_TRUE(head.OpenCamera());
    head.show();
    ASSERT_TRUE(waitForFrame(head));
    EXPECT_TRUE(head.grab().toImage().save(QStringLiteral("/tmp/photo_dialog_head.png")));
    head.reject();
}

} // namespace
} // namespace vz::capture::testing
