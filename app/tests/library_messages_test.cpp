// The libraries' messages: shown at once on the interface thread, queued from any other.
#include "app/ui/library_messages.h"
#include "library_message.h"
#include "platform/testing/recording_uiservices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace vz::app {
namespace {

TEST(AppLibraryMessages, ShownOnTheInterfaceThreadAndQueuedFromOthers)
{
    testing::RecordingUiServices ui;
    showLibraryMessage("Load function error", "", VZ_MESSAGE_ICON_ERROR);
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, "Load function error");
    EXPECT_EQ(ui.calls[0].caption, "");
    EXPECT_EQ(ui.calls[0].icon, MessageIcon::Error);

    std::thread worker([] { showLibraryMessage("相机打开失败", "提示", VZ_MESSAGE_ICON_WARNING); });
    worker.join();
    EXPECT_EQ(ui.calls.size(), 1u) << "a worker never shows a box itself";
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.calls.size(), 2u);
    EXPECT_EQ(ui.calls[1].text, "相机打开失败");
    EXPECT_EQ(ui.calls[1].caption, "提示");
    EXPECT_EQ(ui.calls[1].icon, MessageIcon::Warning);
}

} // namespace
} // namespace vz::app
