// The main window's web-service requests against the loopback service: the
// report lookup and its reply table, the remark, the image check, and the
// record upload with the uploaded-file notice, through a fake window and
// through the real one.
#include "app/core/main_controller.h"
#include "app/core/record_naming.h"
#include "app/core/web_requests.h"
#include "app/core/web_texts.h"
#include "app/tests/fake_view.h"
#include "app/tests/test_support.h"
#include "app/ui/main_window.h"
#include "net/http/http_request.h"
#include "net/http/http_upload.h"
#include "net/login/agent_identity.h"
#include "net/upload/dlg_progress.h"
#include "net/upload/tests/web_service_peer.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/text.h"

#include "ui_main_window.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;
using vz::nettest::WebServicePeer;

// Eleven and ten digits: the lookup sends nothing for a phone or report number one digit shorter.
// Both texts also turn up in the request paths the tests compare.
const char* const kPhone = "13800138000";
const char* const kReport = "1234567890";

// Builds a reply the lookup accepts, in UTF-8. The status goes in as a bare JSON number, and extra
// is pasted inside the info object after status_name, so it must bring its own leading comma.
std::string infoReply(int status, const std::string& extra = {})
{
    return R"({"errCode":0,"info":{"name":"李四","sex":1,"birthday":"2015-06-01","age":9,)"
           R"("Province":"广东省","city":"深圳市","Region":"南山区","status":)" +
           std::to_string(status) + R"(,"reportName":"天赋报告","status_name":"已激活")" + extra + "}}";
}

// The window's web-service controls as plain values.
class FakeWebView : public WebRequestView {
public:
    // Valid by default, so a lookup on a fresh view really reaches the peer.
    QString phone = kPhone, report = kReport;
    // Keeps the whole sequence of calls, so a test can prove that the mark was set and then
    // dropped again, not just that it ended up off.
    std::vector<bool> busy;
    // Starts non-empty, so that a lookup which ought to blank the remark can be told from one that
    // never touched it.
    QString remarkInfo = QStringLiteral("old");
    // Upload and view-report start enabled, so a failed lookup has to switch them off actively for
    // a test to pass.
    bool upload = true, save = false, viewReport = true, edits = false;
    QString name, age, address, remarks, status;
    // Not an item index, so the 0 expected after a lookup cannot be a leftover default.
    int sexItem = -1;
    QDate birthday;
    bool loginAnswer = false;
    int logins = 0;
    // Stands in for the modal upload dialog. While it is empty, runUpload answers false, the same
    // result as a cancelled dialog.
    std::function<bool(CHttpUpload&, const RecordEntry&)> uploadDialog;

    QString phoneText() override { return phone; }
    QString reportNumberText() override { return report; }
    void setBusyMark(bool b) override { busy.push_back(b); }
    void setRemarkInfo(const QString& t) override { remarkInfo = t; }
    void setUploadEnabled(bool on) override { upload = on; }
    void setSaveEnabled(bool on) override { save = on; }
    void setViewReportEnabled(bool on) override { viewReport = on; }
    void setReportEditsEnabled(bool on) override { edits = on; }
    void focusPhone() override {}
    // Empties name, age and address but leaves sex, birthday, remarks and status as they were.
    void clearPersonFields() override { name.clear(), age.clear(), address.clear(); }
    void setPersonName(const QString& t) override { name = t; }
    void setSexItem(int item) override { sexItem = item; }
    void setBirthday(const QDate& d) override { birthday = d; }
    void setAge(const QString& t) override { age = t; }
    void setAddress(const QString& t) override { address = t; }
    QString remarksText() override { return remarks; }
    void setRemarksText(const QString& t) override { remarks = t; }
    void setStatusText(const QString& t) override { status = t; }
    // Counts the attempt whatever the answer, then plays the successful login by storing an agent
    // identity. ensureAgentLogin finds that identity later, which is why no second dialog is
    // opened.
    bool runLogin() override
    {
        ++logins;
        if (loginAnswer)
            net::setAgentIdentity({"u-17", "王五", "王老师", "2"});
        return loginAnswer;
    }
    bool runUpload(CHttpUpload& upload, const RecordEntry& entry) override
    {
        // The emptiness test comes first because calling an empty std::function throws.
        return uploadDialog && uploadDialog(upload, entry);
    }
};

// A record with every image the upload needs, scrambled as the record store keeps them.
void writeCompleteRecord(const fs::path& folder)
{
    // Two hands times twelve areas give 24 images, plus the person file: the 25 entries the
    // archive tests count. Calling it again on the same folder puts back images a test has
    // removed.
    fs::create_directories(folder);
    PersonRecord p;
    p[PersonKey::Name] = "李四";
    p[PersonKey::Phone] = kPhone;
    p[PersonKey::ReportNumber] = kReport;
    EXPECT_TRUE(writePersonFile(folder / kPersonFileName, p));
    // Incremented before use, so the images are made with seeds 1 to 24 and no two share one.
    int seed = 0;
    for (const char* hand : {"右手", "左手"})
        for (const char* area : {"ab嵴线", "bc嵴线", "cd嵴线", "大鱼际", "拇指_a", "拇指侧面", "食指_a", "手掌",
                                 "无名指_a", "小鱼际", "小指_a", "中指_a"})
            testing::writeBytes(folder / (std::string(hand) + area + ".bmp"),
                                testing::scrambled(testing::greyBmp(640, 640, ++seed)));
}

// Checks the archive with unzip, then returns its entry names as a set. The checks are EXPECTs
// because gtest's ASSERT macros need a function returning void.
std::set<std::string> archiveNames(const std::string& archive)
{
    const auto unzip = nettest::RunCommand("unzip -tq " + nettest::ShellQuote(archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    const auto listed = nettest::RunCommand("python3 " + nettest::ShellQuote(UPLOAD_TEST_DIR "/zip_names.py") +
                                            " " + nettest::ShellQuote(archive));
    std::istringstream lines(listed.output);
    std::string line;
    // The script's first line is its verdict; the entries follow it, one to a line.
    std::getline(lines, line);
    EXPECT_EQ(line, "OK") << listed.output;
    std::set<std::string> names;
    // The entry name ends at the last space of the line, so searching from the right keeps names
    // that contain spaces themselves.
    while (std::getline(lines, line))
        names.insert(line.substr(0, line.rfind(' ')));
    return names;
}

// Builds one complete record on disk, a loopback peer and the objects under test. There are two
// fakes: mainView serves the controller (record form), view serves the web requests (buttons,
// texts, login and upload dialogs). Tests script the peer's replies, call a command on requests,
// then look at the view, the recorded messages, the peer's request log and the record folder.
class AppWebRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The identity lives outside the fixture, so a login made by an earlier test would
        // otherwise let an upload skip the login step here.
        net::clearAgentIdentity();
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "work");
        settings.setProgramFolder(dir / "program");
        // The folder name is the record number, a space and the person's name. The upload tests
        // expect the same text as the archive's file name.
        recordFolder = dir / "records" / "默认" / "202401020001 李四";
        // Must be on disk before loadRecordList runs at the end of the set-up; the tests then
        // address this record as row 0.
        writeCompleteRecord(recordFolder);
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "档案目录", (dir / "records").string()));
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "配置", "指纹仪", "9"));
        // A named string, because the pairs below hold raw pointers into it for the whole loop.
        const std::string port = std::to_string(peer.port());
        // Both address and port pairs lead to the same peer, so lookups, remarks, uploads and
        // notices end up in one request log and their order can be compared.
        for (const auto& [key, value] : {std::pair{"IP", "127.0.0.1"}, std::pair{"端口", port.c_str()},
                                         std::pair{"IP_Check", "127.0.0.1"}, std::pair{"PORT_Check", port.c_str()}})
            ASSERT_TRUE(writeProfileString(settings.settingsFile, "参数", key, value));
        // Comes after the profile writes, so the values just written to the settings file are the
        // ones read.
        settings.readServerSettings();
        controller = std::make_unique<MainController>(settings, dir / "work");
        controller->setView(&mainView);
        requests = std::make_unique<MainWebRequests>(*controller, settings);
        requests->setView(&view);
        ASSERT_TRUE(controller->loadRecordList());
    }
    // Chooses the record as a click in the list would. The recorded calls are dropped at the end,
    // so a test sees just the messages its own command causes.
    void selectRecord()
    {
        // Filled in beforehand, so the fake form agrees with the person file when the upload
        // command saves the record.
        mainView.form = readPersonFile(recordFolder / kPersonFileName);
        controller->selectRecord(0);
        ui.calls.clear();
    }
    // Replaces the scripted answer with the real progress dialog, aimed at the peer. exec blocks
    // until the dialog closes, and anything but Accepted counts as a failed upload.
    void uploadThroughTheDialog()
    {
        view.uploadDialog = [this](CHttpUpload& upload, const RecordEntry& entry) {
            CDlgProgress dialog(&upload);
            dialog.nameText = QString::fromStdString(entry.name);
            dialog.idText = QString::fromStdString(entry.number);
            // The controller's work folder, not the record folder: the record's images lie there
            // in plain form, and the archive must hold plain ones.
            dialog.workFolder = QString::fromStdString(controller->workFolder().string());
            dialog.host = "127.0.0.1";
            dialog.port = peer.port();
            return dialog.exec() == QDialog::Accepted;
        };
    }

    // Declared first and therefore destroyed last, after the controller whose work folder lies
    // inside it.
    TempFolder dir;
    fs::path recordFolder;
    WebServicePeer peer;
    AppSettings settings;
    // Not handed to the controller or the requests, yet message boxes and shell opens are read
    // back from here, and answers to questions are queued here.
    vz::testing::RecordingUiServices ui;
    testing::FakeView mainView;
    FakeWebView view;
    // Members are destroyed in reverse order: requests goes before the controller it refers to,
    // and both go before the views, the settings and the peer.
    std::unique_ptr<MainController> controller;
    std::unique_ptr<MainWebRequests> requests;
};

// One good lookup from request to view. The status is 1, which asks for no remark, so the peer
// must see a single request.
TEST_F(AppWebRequestsTest, ReportLookupFillsTheRecordAndSetsTheButtons)
{
    peer.reply("getReportInfo", 200, infoReply(1));
    view.remarks = QStringLiteral("备注");
    requests->lookUpReportInfo();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
    const auto sent = peer.requests();
    ASSERT_EQ(sent.size(), 1u);
    // Phone and report number travel twice, once as path segments and once as form fields.
    EXPECT_EQ(sent[0].path, "/license/getReportInfo/13800138000/1234567890");
    EXPECT_EQ(sent[0].fieldNames(), (std::vector<std::string>{"phone", "reportId"}));
    EXPECT_EQ(sent[0].field("phone"), kPhone);
    EXPECT_EQ(view.name, QStringLiteral("李四"));
    // The reply says sex 1, which selects item 0.
    EXPECT_EQ(view.sexItem, 0);
    EXPECT_EQ(view.birthday, QDate(2015, 6, 1));
    EXPECT_EQ(view.age, QStringLiteral("9"));
    // Province, city and region joined by single spaces.
    EXPECT_EQ(view.address, QStringLiteral("广东省 深圳市 南山区"));
    // The report name is added in brackets behind the remarks already there. The repeat below must
    // recognise it, or each lookup would lengthen the text.
    EXPECT_EQ(view.remarks, QStringLiteral("备注(天赋报告)"));
    EXPECT_EQ(view.status, QStringLiteral("状态：已激活"));
    EXPECT_EQ(view.remarkInfo, QString());
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));

    // A second lookup does not append the name again.
    requests->lookUpReportInfo();
    EXPECT_EQ(view.remarks, QStringLiteral("备注(天赋报告)"));
}

// Runs the statuses against one view without resetting it, so each row has to set every button
// itself. Going from 101 to 100, for instance, must turn upload and save off and view-report on.
TEST_F(AppWebRequestsTest, StatusDecidesTheButtonsAndTheRemark)
{
    struct Case {
        // The last flag tells whether this status makes the lookup fetch the record's remark as a
        // second request.
        int status;
        bool upload, save, viewReport, remark;
    };
    const Case cases[] = {
        {1, true, true, false, false},   {2, true, true, false, true},    {102, true, true, false, true},
        {101, true, true, false, false}, {100, false, false, true, false}, {0, false, false, true, false},
        {-1, false, false, false, false}, {3, false, true, false, false},
    };
    // Sent in GBK while the lookup replies are UTF-8; the decoded text must come out the same.
    peer.reply("remark", 200, vz::utf8ToGbk(R"({"errCode":0,"remark":"请补采右手"})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        peer.reply("getReportInfo", 200, infoReply(c.status));
        // The peer's log grows over the loop, so the remark request is counted as a difference.
        const std::size_t before = peer.requestsOf("remark").size();
        requests->lookUpReportInfo();
        EXPECT_EQ(view.upload, c.upload);
        EXPECT_EQ(view.save, c.save);
        EXPECT_EQ(view.viewReport, c.viewReport);
        const auto remarks = peer.requestsOf("remark");
        ASSERT_EQ(remarks.size(), before + (c.remark ? 1 : 0));
        if (c.remark) {
            EXPECT_EQ(remarks.back().path, "/getDANGANRemark.asp");
            EXPECT_EQ(remarks.back().field("name"), kReport);
            EXPECT_EQ(view.remarkInfo, QStringLiteral("请补采右手"));
        } else {
            // The row for 102 leaves a remark in the view, so the following row for 101 passes
            // only if the lookup blanks it.
            EXPECT_EQ(view.remarkInfo, QString());
        }
    }
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Separates three outcomes: a reply that is used, a refusal by the service (errCode not 0), and a
// reply whose shape is wrong, which gives the general fault message.
TEST_F(AppWebRequestsTest, ReplyTableOfTheReportLookup)
{
    const QString fault = QStringLiteral("服务端异常");
    const QString refused = QStringLiteral(
        "验证失败！可能原因：\n\n1. 电话号码填写错误；\n2. 报告 ID 填写错误；\n3. 测评卡未激活；\n4. 客户未填写完整的个人信息。");
    struct Case {
        const char* what;
        std::string body;
        QString message;  // empty: filled in
    };
    // Types are checked strictly: a quoted number, an array in place of an object or a fractional
    // status is a fault even if the rest is right. In the last row the 10 is the length of
    // "status":1 with its quotes, so just that piece becomes "status":1.5.
    const Case cases[] = {
        {"success", infoReply(1), {}},
        {"byte-order mark before the JSON", "\xEF\xBB\xBF" + infoReply(1), {}},
        {"reply in GBK", vz::utf8ToGbk(infoReply(1)), {}},
        {"service refuses", R"({"errCode":3,"msg":"no"})", refused},
        {"not JSON", "<html>500</html>", fault},
        {"array root", "[" + infoReply(1) + "]", fault},
        {"errCode a text", R"({"errCode":"0","info":{}})", fault},
        {"info missing", R"({"errCode":0})", fault},
        {"info an array", R"({"errCode":0,"info":[]})", fault},
        {"sex a text", R"({"errCode":0,"info":{"name":"李四","sex":"1","age":9,"Province":"","city":"","Region":"",)"
                       R"("status":1,"reportName":"","status_name":""}})", fault},
        {"status a fraction", infoReply(1).replace(infoReply(1).find("\"status\":1"), 10, "\"status\":1.5"), fault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.calls.clear();
        // A fresh view brings back the enabled buttons and the empty busy log, so no row can pass
        // on what the previous one left.
        view = FakeWebView();
        // A marker that shows whether the person fields were touched.
        view.name = QStringLiteral("unchanged");
        peer.reply("getReportInfo", 200, c.body);
        requests->lookUpReportInfo();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
            EXPECT_EQ(view.name, QStringLiteral("李四"));
            EXPECT_TRUE(view.upload);
        } else {
            EXPECT_EQ(ui.messages(), QStringList{c.message});
            EXPECT_FALSE(view.upload);
            EXPECT_FALSE(view.viewReport);
            // A refusal clears the person fields. A malformed reply leaves them alone, so the
            // marker is still there.
            EXPECT_EQ(view.name, c.message == refused ? QString() : QStringLiteral("unchanged"));
            if (c.message == refused)
                EXPECT_EQ(view.status, QStringLiteral("状态：未知"));
        }
        // Holds for every row: the busy mark must come off on the error paths too.
        EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
    }
}

// Length alone is not enough: ten digits and a slash make eleven characters, and ../../x/aa is
// exactly ten. Both would change the request path, so the characters have to be checked as well.
TEST_F(AppWebRequestsTest, TextsThatCannotFormAPathSendNothing)
{
    for (const auto& [phone, report] : {std::pair{"1380013800", kReport}, std::pair{kPhone, "123456789"},
                                        std::pair{"1380013800/", kReport}, std::pair{kPhone, "../../x/aa"},
                                        std::pair{"", ""}}) {
        view.phone = QString::fromUtf8(phone);
        view.report = QString::fromUtf8(report);
        requests->lookUpReportInfo();
        EXPECT_FALSE(view.upload);
        EXPECT_FALSE(view.viewReport);
    }
    // These inputs are turned down quietly: the buttons go off, but there is neither a request nor
    // a message.
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Both requests report failure without a message box: the remark by leaving the field blank, the
// notice by returning false.
TEST_F(AppWebRequestsTest, ReplyTablesOfTheRemarkAndTheNotice)
{
    struct Case {
        std::string body;
        bool succeeds;
    };
    const Case remarks[] = {
        {R"({"errCode":0,"remark":"补采"})", true},
        {"\xEF\xBB\xBF" R"({"errCode":0,"remark":"补采"})", true},
        {vz::utf8ToGbk(R"({"errCode":0,"remark":"补采"})"), true},
        {R"({"errCode":1,"remark":"补采"})", false},
        {R"({"errCode":0,"remark":17})", false},
        {R"([{"errCode":0,"remark":"补采"}])", false},
        {"补采", false},
    };
    for (const Case& c : remarks) {
        SCOPED_TRACE(c.body);
        // Emptied for each row, or the text from an earlier good reply would hide a failure.
        view.remarkInfo.clear();
        peer.reply("remark", 200, c.body);
        requests->loadRecordRemark(QString::fromUtf8(kReport));
        EXPECT_EQ(view.remarkInfo, c.succeeds ? QStringLiteral("补采") : QString());
    }
    // errCode has to be the number 0. The text "0" and the fraction 0.5 are failures, so neither
    // may be converted to 0 on the way.
    const Case notices[] = {
        {R"({"errCode":0})", true},
        {"\xEF\xBB\xBF" R"({"errCode":0})", true},
        {R"({"errCode":2})", false},
        {R"({"errCode":"0"})", false},
        {R"({"errCode":0.5})", false},
        {"[0]", false},
        {"OK", false},
    };
    for (const Case& c : notices) {
        SCOPED_TRACE(c.body);
        peer.reply("uploadedFile", 200, c.body);
        EXPECT_EQ(requests->notifyReportUploaded(QString::fromUtf8(kReport), QString::fromUtf8(kPhone)), c.succeeds);
    }
    EXPECT_TRUE(ui.messages().isEmpty());
    requests->loadRecordRemark({});
    // The empty report number sent nothing: the peer has seen one remark request for each row of
    // the first table and no more.
    EXPECT_EQ(peer.requestsOf("remark").size(), std::size(remarks));
}

TEST_F(AppWebRequestsTest, NetworkFailuresNameTheCause)
{
    vz::nettest::ClosedPort closed;
    // Changed after the requests object was built, so the test also relies on the port being
    // looked up when the request is made.
    settings.checkPort = std::to_string(closed.port());
    requests->lookUpReportInfo();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("向服务端发送登录信息异常!\n")))
        << ui.messages()[0].toStdString();
    // The fixed first line is 14 characters with its line break, so more than 20 means that at
    // least seven characters of cause follow it.
    EXPECT_GT(ui.messages()[0].size(), 20);
    EXPECT_FALSE(view.upload);
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(requests->notifyReportUploaded(kReport, kPhone));
}

// The reply holds the JSON escape for a line break, which turns into a real one when parsed and
// must be gone from the name field. The slash stays in the field and is dropped later, when the
// folder name is made.
TEST_F(AppWebRequestsTest, ServerNamesLoseTheirLineBreaks)
{
    std::string reply = infoReply(1);
    reply.replace(reply.find("李四"), std::string("李四").size(), "李\\n四/..");
    peer.reply("getReportInfo", 200, reply);
    requests->lookUpReportInfo();
    EXPECT_EQ(view.name, QStringLiteral("李四/.."));
    // The folder name is made from it by the record store, which drops the separators.
    EXPECT_EQ(savedFolderName("202401020001 李四", view.name.toStdString()), "202401020001 李四..");
}

// The steps build on each other: first a complete record, then one short file, then a missing one
// as well. With both defects present, the first in the checking order decides the result.
TEST_F(AppWebRequestsTest, ImageCheckTable)
{
    selectRecord();
    EXPECT_EQ(requests->checkRecordImages(), ImagesComplete);
    // The file still exists and still has most of its bytes, so being present is not enough to
    // pass.
    fs::resize_file(recordFolder / "左手中指_a.bmp", 399999);
    EXPECT_EQ(requests->checkRecordImages(), ImageDamaged);
    fs::remove(recordFolder / "右手ab嵴线.bmp");  // earlier in the order than the short one
    EXPECT_EQ(requests->checkRecordImages(), ImageMissing);
}

// Follows a whole upload: archive, form fields, notice, then the mark. The order matters because a
// mark set before the notice would show a record as done although the service had not confirmed
// it.
TEST_F(AppWebRequestsTest, UploadSendsTheRecordAndMarksItOnlyAfterTheNotice)
{
    selectRecord();
    // Logged in beforehand, so the upload goes ahead without the login dialog.
    net::setAgentIdentity({"u-17", "王五", "王老师", "2"});
    // A stray file in the work folder; it must not find its way into the archive.
    nettest::WriteFile((controller->workFolder() / "Finger.bmp").string(), "scratch");
    // A byte-order mark ahead of the answer must not turn success into failure.
    peer.reply("updangan", 200, "\xEF\xBB\xBF<OK>");
    peer.reply("uploadedFile", 200, R"({"errCode":0})");
    peer.reply("getReportInfo", 200, infoReply(1));
    uploadThroughTheDialog();
    requests->uploadRecord();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("上传完成!")});

    const auto uploads = peer.requestsOf("updangan");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].fieldNames(),
              (std::vector<std::string>{"agentid", "agentname", "agentxm", "baogaoid", "fn", "upfile"}));
    EXPECT_EQ(uploads[0].field("agentid"), "u-17");
    // Chinese text in the form fields goes out as GBK, the archive's file name included.
    EXPECT_EQ(uploads[0].field("agentxm"), vz::utf8ToGbk("王老师"));
    EXPECT_EQ(uploads[0].field("baogaoid"), kReport);
    EXPECT_EQ(uploads[0].field("fn"), vz::utf8ToGbk("202401020001 李四.zip"));
    const auto names = archiveNames(uploads[0].filePath);
    // 24 images and the person file.
    EXPECT_EQ(names.size(), 25u);
    EXPECT_TRUE(names.count("基本信息.txt"));
    EXPECT_TRUE(names.count("左手中指_a.bmp"));
    EXPECT_FALSE(names.count("Finger.bmp"));
    // The archive holds the plain images, not the record folder's scrambled ones.
    const auto plain = nettest::RunCommand("unzip -p " + nettest::ShellQuote(uploads[0].filePath) + " " +
                                           nettest::ShellQuote(vz::utf8ToGbk("左手中指_a.bmp")) + " | head -c 2");
    // BM is the signature at the start of a bitmap file; a scrambled image would not begin with
    // it. The entry is asked for by its GBK name, as the archive stores it.
    EXPECT_EQ(plain.output, "BM");

    const auto notices = peer.requestsOf("uploadedFile");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].path, "/license/uploadedFile/13800138000/1234567890");
    // The peer numbers requests of all kinds in one sequence, which proves that the notice left
    // after the upload.
    EXPECT_GT(notices[0].number, uploads[0].number);
    EXPECT_TRUE(fs::exists(recordFolder / "up.ed"));
    // The mark is the file's existence; it has no content.
    EXPECT_EQ(fs::file_size(recordFolder / "up.ed"), 0u);
    EXPECT_TRUE(controller->model().entry(0).uploaded);
    EXPECT_EQ(view.status, QStringLiteral("状态：数据分析中"));
}

// First the archive arrives but the notice is refused, then the dialog itself fails. In both cases
// the record must stay unmarked, on disk and in the list, so it can be uploaded again.
TEST_F(AppWebRequestsTest, NoMarkWhenTheUploadOrTheNoticeFails)
{
    selectRecord();
    net::setAgentIdentity({"u-17", "王五", "王老师", "2"});
    uploadThroughTheDialog();
    peer.reply("updangan", 200, "<OK>");
    peer.reply("uploadedFile", 200, R"({"errCode":1})");
    requests->uploadSelectedRecord();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("档案已上传，但通知服务端失败，请稍后重新上传!")});
    EXPECT_FALSE(fs::exists(recordFolder / "up.ed"));
    EXPECT_FALSE(controller->model().entry(0).uploaded);

    ui.calls.clear();
    view.uploadDialog = [](CHttpUpload&, const RecordEntry&) { return false; };  // error, cancel: the dialog said why
    // The first half has already sent a notice, so the second is checked against this count.
    const std::size_t notices = peer.requestsOf("uploadedFile").size();
    requests->uploadSelectedRecord();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(peer.requestsOf("uploadedFile").size(), notices);
    EXPECT_FALSE(fs::exists(recordFolder / "up.ed"));
}

// Goes through the stops one by one: nothing selected, an image missing, login cancelled, and No
// to a repeated upload. The counter runs through all of them and must still be 0 at the end.
TEST_F(AppWebRequestsTest, UploadCommandStopsBeforeSending)
{
    int dialogs = 0;
    view.uploadDialog = [&](CHttpUpload&, const RecordEntry&) { return ++dialogs, false; };
    requests->uploadRecord();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("请选择要上传的档案条目! ")});

    selectRecord();
    fs::remove(recordFolder / "左手小鱼际.bmp");
    requests->uploadRecord();
    EXPECT_EQ(ui.messages().back(), QStringLiteral("有部分项目没有完成采集。请完成之后再上传！"));
    // Completes the record again, so the next stop is reached and the image check no longer ends
    // the command.
    writeCompleteRecord(recordFolder);

    // Nobody logged in, and the login dialog is cancelled.
    ui.calls.clear();
    requests->uploadRecord();
    // One login in total: the two earlier stops came before the login was asked for.
    EXPECT_EQ(view.logins, 1);
    EXPECT_TRUE(ui.messages().isEmpty());

    // An uploaded record asks first; No leaves it.
    controller->model().setUploaded(0, true);
    // Queued in advance, because the question is asked inside the command and needs its answer at
    // once.
    ui.messageAnswers.push_back(MessageResult::No);
    // From here a login would succeed, so the stop can be put down to the No.
    view.loginAnswer = true;
    requests->uploadRecord();
    ASSERT_EQ(ui.callsOf(vz::testing::UiCall::Kind::MessageBox).size(), 1u);
    const auto ask = ui.callsOf(vz::testing::UiCall::Kind::MessageBox)[0];
    EXPECT_EQ(ask.text, QStringLiteral("以下档案已经上传是否继续上传:\r\n\r\n档案:\t202401020001\t 李四"));
    EXPECT_EQ(ask.caption, QStringLiteral("警告"));
    EXPECT_EQ(ask.buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(peer.requestsOf("updangan").size(), 0u);
}

// Sending after a failed reload would pack whatever the work folder happens to hold, so the
// command has to end with the message.
TEST_F(AppWebRequestsTest, ARecordThatCannotBeLoadedBackIntoTheWorkFolderIsNotSent)
{
    int dialogs = 0;
    view.uploadDialog = [&](CHttpUpload&, const RecordEntry&) { return ++dialogs, false; };
    view.loginAnswer = true;
    selectRecord();
    // The save reloads the record, and one of its images cannot be put back.
    fs::remove(dir / "work" / "右手手掌.bmp");
    // A folder takes the place of the image, and the entry inside keeps it from being removed as
    // an empty one.
    fs::create_directories(dir / "work" / "右手手掌.bmp" / "in the way");
    requests->uploadRecord();
    ASSERT_EQ(ui.messages().size(), 1) << ui.messages().join("|").toStdString();
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("档案载入工作目录失败!"))) << ui.messages()[0].toStdString();
    EXPECT_EQ(dialogs, 0);
    // The login would have succeeded, so zero attempts shows that the reload is checked earlier.
    EXPECT_EQ(view.logins, 0);
    EXPECT_EQ(peer.requestsOf("updangan").size(), 0u);
}

TEST_F(AppWebRequestsTest, LoginButtonOpensTheReportEditsOnlyAfterALogin)
{
    // Starts open, so the cancelled login must be what closes the edits.
    view.edits = true;
    requests->loginCommand();
    EXPECT_EQ(view.logins, 1);
    EXPECT_FALSE(view.edits);
    EXPECT_TRUE(ui.messages().isEmpty());
    view.loginAnswer = true;
    requests->loginCommand();
    EXPECT_TRUE(view.edits);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("登录成功!")});
    // Logged in: the upload asks for no login.
    EXPECT_TRUE(requests->ensureAgentLogin());
    // Still 2: the identity stored by the second login was enough.
    EXPECT_EQ(view.logins, 2);
}

// Characters up to 0xFF become two hex digits, higher ones %u and four, all in lower case. In the
// token, 07 is the report's '0' and 06 the phone's '1', each XORed with 0x37; the 18 between them
// is what '/' gives.
TEST(AppWebTexts, EscapeAndReportToken)
{
    EXPECT_EQ(escapeForForm("1234567890"), "1234567890");
    EXPECT_EQ(escapeForForm("a b/\n"), "a%20b%2f%0a");
    EXPECT_EQ(escapeForForm("张é"), "%u5f20%e9");
    // U+1F600 lies beyond four hex digits, so it is written as its UTF-16 pair: 0x1F600 - 0x10000
    // = 0xF600, which splits into d83d and de00.
    EXPECT_EQ(escapeForForm("\xF0\x9F\x98\x80"), "%ud83d%ude00");
    // Bytes below 16 keep two digits: '0' ^ 0x37 = 0x07.
    EXPECT_EQ(reportViewToken("0", "1"), "071806");
    // Control characters are removed, not replaced by spaces.
    EXPECT_EQ(singleLineText("a\r\nb\tc"), "abc");
}

TEST_F(AppWebRequestsTest, ViewReportOpensTheTokenAddress)
{
    // Status 100 is one of those that enable the view-report button.
    peer.reply("getReportInfo", 200, infoReply(100));
    requests->lookUpReportInfo();
    requests->viewReport();
    const auto opened = ui.callsOf(vz::testing::UiCall::Kind::ShellOpen);
    ASSERT_EQ(opened.size(), 1u);
    // The report number is the token's first argument and the phone its second; swapping them
    // gives a different address.
    EXPECT_EQ(opened[0].text, QStringLiteral("http://127.0.0.1:%1/report/show/%2")
                                  .arg(peer.port())
                                  .arg(QString::fromStdString(reportViewToken(kReport, kPhone))));
    EXPECT_FALSE(opened[0].text.contains(QLatin1Char(' ')));
}

// The same road through the real main window: the record is chosen in the list,
// the upload button pressed, the progress dialog runs and closes on its own.
TEST_F(AppWebRequestsTest, UploadFromTheMainWindowEndToEnd)
{
    net::setAgentIdentity({"u-17", "王五", "王老师", "2"});
    // Status 2 both enables the upload button and causes the remark request answered on the next
    // line.
    peer.reply("getReportInfo", 200, infoReply(2));
    peer.reply("remark", 200, R"({"errCode":0,"remark":"ok"})");
    peer.reply("updangan", 200, "<OK>");
    peer.reply("uploadedFile", 200, R"({"errCode":0})");
    // Detaches the fake view before the real window takes over the same controller.
    controller->setView(nullptr);
    CFingerDlg window(*controller);
    ASSERT_TRUE(window.initialise());
    window.show();
    // Clicks, key presses and focus changes below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controller->selectRecord(0);
    EXPECT_EQ(window.ui().phoneEdit->text(), QString::fromUtf8(kPhone));
    EXPECT_TRUE(window.ui().uploadButton->isEnabled());
    EXPECT_EQ(window.ui().remarkInfoEdit->toPlainText(), QStringLiteral("ok"));
    // Returns after the whole upload, because the progress dialog runs modally inside the click
    // handler. The results can therefore be checked straight away.
    QTest::mouseClick(window.ui().uploadButton, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("上传完成!")});
    EXPECT_TRUE(fs::exists(recordFolder / "up.ed"));
    EXPECT_EQ(controller->model().data(controller->model().index(0, RecordListModel::UploadedColumn)).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(window.ui().statusLabel->text(), QStringLiteral("状态：数据分析中"));
    const auto uploads = peer.requestsOf("updangan");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(archiveNames(uploads[0].filePath).size(), 25u);

    // The edits' own messages: a character too many, and a wrong length when focus leaves.
    ui.calls.clear();
    window.ui().phoneEdit->setFocus();
    // Puts the cursor behind the last digit without selecting, so the key adds a twelfth character
    // and does not replace the text.
    window.ui().phoneEdit->end(false);
    QTest::keyClick(window.ui().phoneEdit, '5');
    EXPECT_EQ(window.ui().phoneEdit->text(), QString::fromUtf8(kPhone));
    window.ui().reportNumberEdit->setFocus();
    window.ui().reportNumberEdit->end(false);
    QTest::keyClick(window.ui().reportNumberEdit, '5');
    // The surplus digit was refused, so this leaves nine digits, and Return then brings up the
    // third message.
    QTest::keyClick(window.ui().reportNumberEdit, Qt::Key_Backspace);
    QTest::keyClick(window.ui().reportNumberEdit, Qt::Key_Return);
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("电话号码为11位数字!"), QStringLiteral("报告编号为10位数字!"),
                                          QStringLiteral("请输入正确的报告编号")}));
    EXPECT_EQ(ui.calls.back().caption, QStringLiteral("错误提示"));
}

// The request waits in an event loop, so the user can still try to close the window. Closing in
// the middle of a request would pull the window away from the code that is waiting for the reply.
TEST_F(AppWebRequestsTest, TheWindowDoesNotCloseUnderARunningRequest)
{
    // Shortened so the silent peer ends the wait soon, but still long enough for the 200 ms timer
    // below to fire first.
    vz::http::setRequestTimeouts(5, 1);
    peer.silent("getReportInfo");
    controller->setView(nullptr);
    CFingerDlg window(*controller);
    ASSERT_TRUE(window.initialise());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // tried shows that the timer ran during the wait; without it, closedWhileWaiting would be
    // false even if nothing had been attempted.
    bool tried = false, closedWhileWaiting = false;
    QTimer::singleShot(200, &window, [&] {
        tried = true;
        window.reject();
        closedWhileWaiting = !window.isVisible();
    });
    controller->selectRecord(0);  // looks the report up; the silent server holds the reply
    // The timeouts are not tied to the fixture. They are put back before the checks, so a failing
    // ASSERT below cannot leave the short values to later tests.
    vz::http::setRequestTimeouts(60, 60);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(closedWhileWaiting);
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].contains(QStringLiteral("too slow"))) << ui.messages()[0].toStdString();
}

} // namespace
} // namespace vz::app
