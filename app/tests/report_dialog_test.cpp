/*
 * Drives the report dialog through its widgets and checks its list, views, session and messages.
 * The fixture fills a record folder with scrambled prints, each dialog shows them by finger, and
 * clicks on the finger, import and report buttons move choices between the pattern list and the
 * session. The last test needs no dialog and looks at the button pictures alone.
 */
#include "app/tests/report_fixture.h"
#include "app/ui/report_dialog.h"
#include "app/ui/static_picture.h"
#include "controls/button_st.h"
#include "controls/combo_box_check.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_report_dialog.h"

#include <QTest>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;
using vz::testing::RecordingUiServices;

namespace {

struct ReportDialogTest : ::testing::Test {
    TempFolder program;
    TempFolder record;
    // Never passed to a dialog: answers are queued in it and messages read from it, so it must
    // exist before a dialog is used.
    RecordingUiServices ui;

    ReportDialogTest()
    {
        // The left thumb has all six views, the right thumb only "_a".
        for (char slot : std::string("abcdef"))
            writeBytes(record / (std::string("左手拇指_") + slot + ".bmp"), scrambled(greyBmp(40, 30, slot)));
        writeBytes(record / "右手拇指_a.bmp", scrambled(greyBmp(40, 30, 99)));
    }
};

} // namespace

TEST_F(ReportDialogTest, StartsOnTheLeftThumbWithItsViewsShownPlain)
{
    CDlgBaogao dialog(QStringLiteral("张三"), qpath(record.path()), nullptr, program.path());
    CComboBoxCheck* list = dialog.ui().patternList;
    ASSERT_EQ(list->count(), kPatternCount);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->itemText(19), QStringLiteral("变形纹"));
    EXPECT_EQ(list->itemData(13).toInt(), 13);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("生成报告"));
    for (int v = 0; v < 6; ++v) {
        ASSERT_FALSE(dialog.view(v)->IsEmpty()) << v;
        // Unscrambled: the bytes are a BMP again, of the slot the control shows.
        const fs::path copy = record / "copy.bmp";
        // Goes to the record folder, because the program folder must still be empty when it is
        // counted below.
        dialog.view(v)->SaveFileData(qpath(copy));
        // The slot comes from the table because the view order is not alphabetical: view 1 shows
        // _c.
        EXPECT_EQ(readBytes(copy), greyBmp(40, 30, kReportViews[static_cast<std::size_t>(v)].slot));
    }
    // No plain copy of a print is left anywhere but in memory.
    EXPECT_EQ(std::distance(fs::directory_iterator(program.path()), fs::directory_iterator()), 0);
}

TEST_F(ReportDialogTest, FingerButtonsKeepEachChoiceAndShowTheNextFinger)
{
    CDlgBaogao dialog(QStringLiteral("张三"), qpath(record.path()), nullptr, program.path());
    dialog.show();
    // The list holds 5 for finger 0; the click on finger 2 must store it before the list changes
    // to that finger's own 0.
    dialog.ui().patternList->setCurrentIndex(5);
    QTest::mouseClick(dialog.fingerButton(2), Qt::LeftButton);
    EXPECT_EQ(dialog.session().currentFinger(), 2);
    EXPECT_EQ(dialog.session().choice(0), 5);
    EXPECT_EQ(dialog.ui().patternList->currentIndex(), 0);
    // The right thumb has just _a, so view 1 must lose the left thumb's picture.
    EXPECT_FALSE(dialog.view(0)->IsEmpty());
    EXPECT_TRUE(dialog.view(1)->IsEmpty());

    dialog.ui().patternList->setCurrentIndex(12);
    QTest::mouseClick(dialog.fingerButton(0), Qt::LeftButton);
    EXPECT_EQ(dialog.ui().patternList->currentIndex(), 5);
    EXPECT_EQ(dialog.session().choice(2), 12);
    dialog.grab().save(qpath(artifactFolder() / "report-dialog.png"));
}

TEST_F(ReportDialogTest, ImportShowsTheChoiceOfTheFingerBeingEdited)
{
    writeGbkText(record / "in.ini", "[指纹]\n手指1=7\n手指2=2\n手指3=50\n手指4=19\n");
    ui.pathAnswers = {qpath(record / "in.ini")};
    CDlgBaogao dialog(QStringLiteral("张三"), qpath(record.path()), nullptr, program.path());
    QTest::mouseClick(dialog.ui().importButton, Qt::LeftButton);
    EXPECT_EQ(dialog.ui().patternList->currentIndex(), 7);
    // 50 is no pattern number, so finger 2 falls back to 0, which means none.
    EXPECT_EQ(dialog.session().choices(), (std::array<int, 4>{7, 2, 0, 19}));

    // Finger 2 is the one without a pattern, so the report stops with its name.
    QTest::mouseClick(dialog.ui().makeReportButton, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("右手拇指\n纹型未选择完整!")});
}

TEST(ReportDialogBitmaps, SelectedAndNormalLooksDifferAndKeepTheTransparentColour)
{
    const QImage normal = CDlgBaogao::fingerBitmap(0, false);
    const QImage selected = CDlgBaogao::fingerBitmap(0, true);
    EXPECT_NE(normal, selected);
    EXPECT_EQ(normal.pixelColor(0, 0), QColor(255, 0, 255));
}
