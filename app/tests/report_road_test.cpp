// The main window's report buttons: they need a selected record, then open the
// report dialog on it or export its one-page report image.
#include "app/core/main_controller.h"
#include "app/tests/report_fixture.h"
#include "app/ui/main_window.h"
#include "app/ui/report_dialog.h"
#include "app/ui/static_picture.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_main_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;

namespace {

// Builds a program folder, one record with a single left thumb print, and the settings that point
// at the records, then shows a real main window on it all.
struct ReportRoadTest : ::testing::Test {
    TempFolder dir;
    AppSettings settings;
    vz::testing::RecordingUiServices ui;
    std::unique_ptr<MainController> controller;
    // Declared after the controller it refers to, so it is destroyed first.
    std::unique_ptr<CFingerDlg> window;

    void SetUp() override
    {
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        copyShippedReportData(dir / "program");
        settings.setProgramFolder(dir / "program");
        const fs::path record = dir / "records" / "默认" / "202401020001 丙";
        fs::create_directories(record);
        PersonRecord person;
        person[PersonKey::Name] = "丙";
        ASSERT_TRUE(writePersonFile(record / kPersonFileName, person));
        writeBytes(record / "左手拇指_a.bmp", scrambled(greyBmp(40, 40)));
        // The settings are written before the controller and window are made, so the window's
        // start finds the record folder.
        ASSERT_TRUE(vz::writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
        ASSERT_TRUE(vz::writeProfileString(settings.settingsFile, "配置", "指纹仪", "8"));
        controller = std::make_unique<MainController>(settings, dir / "work");
        window = std::make_unique<CFingerDlg>(*controller);
        ASSERT_TRUE(window->initialise());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace

TEST_F(ReportRoadTest, BothButtonsAreShownAndNeedARecord)
{
    for (QPushButton* button : {window->ui().reportButton, window->ui().exportPrintsButton}) {
        ASSERT_TRUE(button->isVisible());
        // Each button must give exactly one message, so the calls of the one before are dropped.
        ui.calls.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("请选择档案条目!")});
    }
}

TEST_F(ReportRoadTest, TheReportDialogOpensOnTheSelectedRecord)
{
    controller->selectRecord(0);
    bool seen = false;
    // Queued before the click, because the click returns only after the modal dialog closes; the
    // timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgBaogao*>(QApplication::activeModalWidget());
        // A failed assertion leaves just this lambda, so seen tells the test whether the dialog
        // was reached.
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->session().personName(), "丙");
        EXPECT_EQ(dialog->session().recordFolder(), controller->currentRecordFolder());
        EXPECT_FALSE(dialog->view(0)->IsEmpty());
        // Ends the modal loop; without it the click would never return.
        dialog->reject();
    });
    QTest::mouseClick(window->ui().reportButton, Qt::LeftButton);
    EXPECT_TRUE(seen);
}

TEST_F(ReportRoadTest, TheExportWritesTheSelectedRecordsPage)
{
    controller->selectRecord(0);
    ui.pathAnswers = {qpath(dir / "丙-报表.jpg")};
    QTest::mouseClick(window->ui().exportPrintsButton, Qt::LeftButton);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
    // A missing or unreadable file loads as a null image of size 0 by 0, so this also proves the
    // page was written.
    EXPECT_EQ(QImage(qpath(dir / "丙-报表.jpg")).size(), QSize(1240, 8280));
}
