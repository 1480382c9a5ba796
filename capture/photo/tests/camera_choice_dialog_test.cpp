/*
 * Tests the camera chooser: a single camera is accepted without a window, several are listed, and
 * cancelling gives -1. exec() blocks, so whenShown() sets a polling timer beforehand that presses
 * the buttons from inside the modal loop.
 */
#include "capture/photo/camera_choice_dialog.h"
#include "capture/photo/tests/photo_fixture.h"

#include "ui_camera_choice_dialog.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vz::capture::testing {
namespace {

using CameraChoice = PhotoFixture;

// Acts on the dialog once it is showing.
void whenShown(CDlgEnumCap& dialog, std::function<void()> action)
{
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, action] {
        if (!dialog.isVisible())
            return;
        // Stopped before the action, so that the action runs once even if it enters an event loop
        // of its own.
        poll->stop();
        action();
    });
    poll->start(10);
}

TEST_F(CameraChoice, OneCameraIsChosenAtOnceWithoutShowing)
{
    CDlgEnumCap dialog(camera);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.index(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CameraChoice, ListsTheCamerasAndGivesTheChosenIndexOrMinusOne)
{
    script->devices = {{"Front", "node0"}, {"Desk", "node1"}, {"Side", "node2"}};
    CDlgEnumCap dialog(camera);
    ASSERT_EQ(dialog.ui().cameraList->count(), 3);
    EXPECT_EQ(dialog.ui().cameraList->itemText(1), QStringLiteral("Desk"));
    EXPECT_EQ(dialog.index(), 0);
    whenShown(dialog, [&] {
        dialog.ui().cameraList->setCurrentIndex(2);
        dialog.ui().okButton->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.index(), 2);

    CDlgEnumCap cancelled(camera);
    whenShown(cancelled, [&] { cancelled.ui().cancelButton->click(); });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    // The list starts at index 0, so -1 proves that cancelling discards the preselected camera as
    // well.
    EXPECT_EQ(cancelled.index(), -1);
}

} // namespace
} // namespace vz::capture::testing
