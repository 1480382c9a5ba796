/*
 * Exercises the report session without its dialog: choosing patterns finger by finger, storing and
 * loading choices, and making the report. The recording services stand in for the operator, so a
 * test queues paths and answers first and then reads back which dialogs and messages came up. A
 * report is made only once all four fingers have a pattern and the shipped template has been
 * copied. The last test puts the real save dialog back and works it from a timer.
 */
#include "app/core/report_session.h"
#include "app/tests/report_fixture.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;
using vz::testing::RecordingUiServices;
using vz::testing::UiCall;

namespace {

struct ReportSessionTest : ::testing::Test {
    TempFolder program;
    TempFolder record;
    RecordingUiServices ui;
    ReportSession session{program.path(), "张三", record.path()};

    // Patterns 1..3 for fingers 0..2; finger 3 is being edited and takes the list's selection.
    void chooseAll()
    {
        // The second argument belongs to the finger being left: selectFinger(1, 1) gives finger 0
        // pattern 1.
        for (int finger = 1; finger < kReportFingerCount; ++finger)
            session.selectFinger(finger, finger);
    }
};

} // namespace

TEST_F(ReportSessionTest, ImportedChoicesOutsideThePatternTableCountAsNone)
{
    // Valid numbers run up to 19: 19 is kept, while 20, 50, -1 and the word abc become 0.
    // Hexadecimal is read too, so 0x0B gives 11.
    const struct {
        const char* file;
        std::array<int, 4> expected;
    } cases[] = {
        {"[别的]\n手指1=3\n", {0, 0, 0, 0}},
        {"[指纹]\n手指1=3\n手指2=50\n手指3=19\n手指4=-1\n", {3, 0, 19, 0}},
        {"[指纹]\n手指1=abc\n手指2=20\n手指3=0x0B\n手指4=1\n", {0, 0, 11, 1}},
    };
    for (const auto& c : cases) {
        // Leaves a 7 behind before every read, so even a file without the section must clear the
        // old choices.
        session.selectFinger(1, 7);
        writeGbkText(record / "choices.ini", c.file);
        session.readChoices(record / "choices.ini");
        EXPECT_EQ(session.choices(), c.expected) << c.file;
    }
}

TEST_F(ReportSessionTest, SelectingAFingerKeepsTheChoiceMadeForThePreviousOne)
{
    session.selectFinger(2, 5);   // the list showed 5 while finger 0 was edited
    EXPECT_EQ(session.currentFinger(), 2);
    EXPECT_EQ(session.choice(0), 5);
    session.storeChoice(13);
    // Passes 13 again because leaving finger 2 stores the list's value as its choice.
    session.selectFinger(0, 13);
    EXPECT_EQ(session.choices(), (std::array<int, 4>{5, 0, 13, 0}));
    EXPECT_EQ(session.viewFile(0), record.path() / "左手拇指_a.bmp");
    // Views follow the report's own order, not the alphabet, so the second one is _c.
    EXPECT_EQ(session.viewFile(1), record.path() / "左手拇指_c.bmp");
    session.selectFinger(3, 5);
    EXPECT_EQ(session.viewFile(5), record.path() / "右手食指_f.bmp");
}

TEST_F(ReportSessionTest, SavedChoicesReadBackAndTheDialogsStartInTheRecordFolder)
{
    // The first path is for saving and gets .ini appended; the second is for the import.
    ui.pathAnswers = {qpath(record / "saved"), qpath(record / "saved.ini")};
    session.selectFinger(1, 4);
    session.selectFinger(2, 6);
    session.saveChoices(nullptr, 9);   // the list's selection counts for the finger being edited
    ASSERT_TRUE(fs::exists(record / "saved.ini"));
    // Keys count from 1, so finger 2 is stored as 手指3.
    EXPECT_EQ(vz::Profile::load(record / "saved.ini").value("指纹", "手指3"), "9");

    // A new session starts without choices, so 4, 6 and 9 can only have come from the file.
    ReportSession other(program.path(), "张三", record.path());
    ASSERT_TRUE(other.importChoices(nullptr));
    EXPECT_EQ(other.choices(), (std::array<int, 4>{4, 6, 9, 0}));
    const auto dialogs = ui.calls;
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, UiCall::Kind::SaveFile);
    EXPECT_EQ(dialogs[0].text, qpath(record / "张三.ini"));
    EXPECT_EQ(dialogs[1].kind, UiCall::Kind::OpenFile);
    EXPECT_EQ(dialogs[1].text, qpath(record / "张三.ini"));
}

TEST_F(ReportSessionTest, AnIncompleteChoiceNamesTheFirstFingerWithoutAPattern)
{
    session.selectFinger(1, 3);
    session.selectFinger(3, 3);   // fingers 0, 1 and (by the list) 3 chosen, 2 not
    // The 8 goes to finger 3, which leaves finger 2 at 0. One call in all means no file was asked
    // for.
    EXPECT_FALSE(session.makeReport(nullptr, 8));
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, QStringLiteral("右手拇指\n纹型未选择完整!"));
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(ui.calls[0].icon, vz::MessageIcon::Error);
}

TEST_F(ReportSessionTest, AMissingOrOldTemplateIsNamedBeforeAnyFileIsChosen)
{
    chooseAll();
    EXPECT_FALSE(session.makeReport(nullptr, 4));
    // One call: the template is checked before the save dialog opens.
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_TRUE(ui.calls[0].text.startsWith(QStringLiteral("报告模板文件不存在"))) << ui.calls[0].text.toStdString();
    EXPECT_TRUE(ui.calls[0].text.contains(QStringLiteral("模板.tdc")));

    fs::create_directories(program / "帮助");
    // The template now exists but does not start like a docx package, so the message changes to
    // the one about .doc.
    writeBytes(program / "帮助" / "模板.tdc", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0});
    ui.calls.clear();
    EXPECT_FALSE(session.makeReport(nullptr, 4));
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_TRUE(ui.calls[0].text.contains(QStringLiteral("(.doc)"))) << ui.calls[0].text.toStdString();
    // A refused template must leave no file in the record folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(record.path()), fs::directory_iterator()), 0);
}

TEST_F(ReportSessionTest, AnExistingReportIsReplacedOnlyAfterYes)
{
    copyShippedReportData(program.path());
    chooseAll();
    writeText(record / "report.docx", "the operator's own file");

    ui.pathAnswers = {qpath(record / "report.docx")};
    // No keeps the existing file as it was and makes makeReport return false.
    ui.messageAnswers = {vz::MessageResult::No};
    EXPECT_FALSE(session.makeReport(nullptr, 4));
    ASSERT_EQ(ui.messages(), QStringList{QStringLiteral("文件已经存在是否覆盖?")});
    EXPECT_EQ(ui.calls.back().caption, QStringLiteral("警告"));
    EXPECT_EQ(ui.calls.back().buttons, vz::MessageButtons::YesNo);
    EXPECT_EQ(readText(record / "report.docx"), "the operator's own file");

    ui.calls.clear();
    ui.pathAnswers = {qpath(record / "report.docx")};
    ui.messageAnswers = {vz::MessageResult::Yes};
    EXPECT_TRUE(session.makeReport(nullptr, 4));
    // A docx is a zip archive and starts with PK, so the operator's text has been replaced.
    EXPECT_EQ(readText(record / "report.docx").substr(0, 2), "PK");
    // A finished report is opened once for the operator.
    ASSERT_EQ(ui.callsOf(UiCall::Kind::ShellOpen).size(), 1u);
    EXPECT_EQ(ui.callsOf(UiCall::Kind::ShellOpen)[0].text, qpath(record / "report.docx"));
}

TEST_F(ReportSessionTest, ANameWithoutExtensionGetsDocx)
{
    copyShippedReportData(program.path());
    chooseAll();
    ui.pathAnswers = {qpath(record / "张三的报告")};
    EXPECT_TRUE(session.makeReport(nullptr, 4));
    EXPECT_TRUE(fs::exists(record / "张三的报告.docx"));
    // No file of that name exists yet, so nothing is asked.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
    const auto saves = ui.callsOf(UiCall::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("/张三.docx"))) << saves[0].text.toStdString();
}

namespace {

// The recording services, but the save dialog is the real one: what it asks by
// itself is what the operator would be asked on top of the report's own question.
struct RealSaveDialog : RecordingUiServices {
    vz::QtUiServices real;
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                                        const QString& filter) override
    {
        // Called to record the request; its answer is dropped and the real dialog's is returned.
        RecordingUiServices::saveFileName(parent, caption, startPath, filter);
        return real.saveFileName(parent, caption, startPath, filter);
    }
    std::optional<QString> saveFileNameWithoutOverwritePrompt(QWidget* parent, const QString& caption,
                                                              const QString& startPath,
                                                              const QString& filter) override
    {
        RecordingUiServices::saveFileName(parent, caption, startPath, filter);
        return real.saveFileNameWithoutOverwritePrompt(parent, caption, startPath, filter);
    }
};

} // namespace

TEST(ReportSessionSaveDialog, AnExistingReportIsAskedAboutOnce)
{
    TempFolder program, record;
    copyShippedReportData(program.path());
    writeText(record / "report.docx", "the operator's own file");
    RealSaveDialog ui;
    // Answers the session's own question, which still goes to the recording services.
    ui.messageAnswers = {vz::MessageResult::No};
    ReportSession session{program.path(), "张三", record.path()};
    for (int finger = 1; finger < kReportFingerCount; ++finger)
        session.selectFinger(finger, finger);

    // Picks the existing file in the dialog; answers any question of the dialog's own.
    QStringList dialogQuestions;
    bool picked = false;
    // Repeats, since the dialogs appear only after makeReport has started and block it until they
    // are answered.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            dialogQuestions << box->text();
            // A box without a Yes button is accepted instead, so that it closes too.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !picked) {
            // Later ticks may still see the dialog before it closes; they must not pick again.
            picked = true;
            dialog->selectFile(qpath(record / "report.docx"));
            // Queued: the dialog's question, if any, must find this timer free to answer it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    operatorHand.start(20);
    EXPECT_FALSE(session.makeReport(nullptr, 4));
    // Without this, an empty question list could just mean that no dialog ever opened.
    EXPECT_TRUE(picked);
    EXPECT_TRUE(dialogQuestions.isEmpty()) << dialogQuestions.join("|").toStdString();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("文件已经存在是否覆盖?")});
    EXPECT_EQ(readText(record / "report.docx"), "the operator's own file");
}
