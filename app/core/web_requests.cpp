#include "app/core/web_requests.h"

#include "app/core/web_texts.h"
#include "net/http/http_upload.h"
#include "net/login/agent_identity.h"
#include "net/login/off_thread_post.h"
#include "net/login/web_reply.h"
#include "platform/atomic_file.h"
#include "platform/uiservices.h"

#include <QDateTime>

#include <array>
#include <filesystem>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

constexpr std::uintmax_t kMinimumImageBytes = 400000;

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

void message(const QString& text)
{
    uiServices().messageBox(nullptr, text, appCaption(), MessageButtons::Ok, MessageIcon::Warning);
}

QString sendFailure(const CHttpUpload& upload)
{
    return QStringLiteral("向服务端发送登录信息异常!\n") + q(upload.ErrorText());
}

// The service writes dates as "1990-05-09", sometimes with a time after them.
std::optional<QDate> dateOf(const std::string& text)
{
    const QString t = q(text).trimmed();
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd", "yyyy年M月d日"}) {
        const QDate d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QString::fromUtf8(format));
        if (d.isValid())
            return d;
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    return std::nullopt;
}

// The 24 images an upload needs, in the order they are checked.
std::array<std::string, 24> requiredImages()
{
    static const char* const names[] = {"ab嵴线.bmp", "bc嵴线.bmp", "cd嵴线.bmp", "大鱼际.bmp",
                                        "拇指_a.bmp", "拇指侧面.bmp", "食指_a.bmp", "手掌.bmp",
                                        "无名指_a.bmp", "小鱼际.bmp", "小指_a.bmp", "中指_a.bmp"};
    std::array<std::string, 24> all;
    for (std::size_t i = 0; i < 12; ++i) {
        all[i] = std::string("右手") + names[i];
        all[i + 12] = std::string("左手") + names[i];
    }
    return all;
}

} // namespace

void MainWebRequests::lookUpReportInfo()
{
    if (!view_)
        return;
    view_->setBusyMark(true);
    view_->setRemarkInfo({});
    view_->setUploadEnabled(false);
    view_->setViewReportEnabled(false);
    // Only a report the service says is closed keeps the save button off.
    view_->setSaveEnabled(true);
    phone_ = view_->phoneText();
    reportNumber_ = view_->reportNumberText();
    // Both go into the request path: digits only, of their exact lengths.
    if (!isDigits(phone_.toStdString(), kPhoneLength) ||
        !isDigits(reportNumber_.toStdString(), kReportNumberLength)) {
        view_->setBusyMark(false);
        return;
    }
    const std::string phone = phone_.toStdString(), report = reportNumber_.toStdString();
    CHttpUpload upload;
    upload.AddField("phone", phone);
    upload.AddField("reportId", report);
    if (!net::postOffInterfaceThread(upload, settings_.checkHost, "license/getReportInfo/" + phone + "/" + report,
                                     net::portFromText(settings_.checkPort)))
        message(sendFailure(upload));
    else
        readReportInfo(upload.ResponseText());
    if (view_)
        view_->setBusyMark(false);
}

void MainWebRequests::readReportInfo(const std::string& reply)
{
    const auto root = net::parseReplyObject(reply);
    const auto code = root ? net::integerMember(*root, "errCode") : std::nullopt;
    const Json::Value* info = root ? net::objectMember(*root, "info") : nullptr;
    if (!root || !code || (*code == 0 && !info)) {
        message(QStringLiteral("服务端异常"));
        return;
    }
    if (*code != 0) {
        view_->clearPersonFields();
        view_->setStatusText(QStringLiteral("状态：未知"));
        view_->setUploadEnabled(false);
        message(QStringLiteral("验证失败！可能原因：\n\n1. 电话号码填写错误；\n2. 报告 ID 填写错误；\n3. "
                               "测评卡未激活；\n4. 客户未填写完整的个人信息。"));
        return;
    }
    const auto name = net::textMember(*info, "name");
    const auto sex = net::integerMember(*info, "sex");
    const auto age = net::integerMember(*info, "age");
    const auto province = net::textMember(*info, "Province");
    const auto city = net::textMember(*info, "city");
    const auto region = net::textMember(*info, "Region");
    const auto status = net::integerMember(*info, "status");
    const auto reportName = net::textMember(*info, "reportName");
    const auto statusName = net::textMember(*info, "status_name");
    if (!name || !sex || !age || !province || !city || !region || !status || !reportName || !statusName) {
        message(QStringLiteral("服务端异常"));
        return;
    }
    view_->setPersonName(q(singleLineText(*name)));
    view_->setSexItem(*sex == 1 ? 0 : 1);
    if (const auto birthday = net::textMember(*info, "birthday"))
        if (const auto date = dateOf(*birthday))
            view_->setBirthday(*date);
    view_->setAge(QString::number(*age));
    view_->setAddress(q(singleLineText(*province + " " + *city + " " + *region)));
    const QString report = q(*reportName);
    const QString remarks = view_->remarksText();
    if (!remarks.contains(report))
        view_->setRemarksText(QStringLiteral("%1(%2)").arg(remarks, report));
    view_->setStatusText(QStringLiteral("状态：") + q(singleLineText(*statusName)));
    const long long s = *status % 100;
    view_->setUploadEnabled(s == 1 || s == 2);
    view_->setSaveEnabled(s > 0);
    view_->setViewReportEnabled(s == 0);
    if (s == 2)
        loadRecordRemark(reportNumber_);
}

void MainWebRequests::loadRecordRemark(const QString& reportNumber)
{
    if (reportNumber.isEmpty())
        return;
    CHttpUpload upload;
    upload.AddField("name", escapeForForm(reportNumber.toStdString()));
    const auto [host, port] = settings_.mainServer();
    if (!net::postOffInterfaceThread(upload, host, "getDANGANRemark.asp", net::portFromText(port))) {
        message(sendFailure(upload));
        return;
    }
    const auto root = net::parseReplyObject(upload.ResponseText());
    if (!root || !net::replySucceeded(*root))
        return;
    if (const auto remark = net::textMember(*root, "remark"); remark && view_)
        view_->setRemarkInfo(q(*remark));
}

bool MainWebRequests::notifyReportUploaded(const QString& reportNumber, const QString& phone)
{
    const std::string p = phone.toStdString(), r = reportNumber.toStdString();
    if (!isDigits(p, kPhoneLength) || !isDigits(r, kReportNumberLength))
        return false;
    CHttpUpload upload;
    upload.AddField("phone", p);
    upload.AddField("reportId", r);
    if (!net::postOffInterfaceThread(upload, settings_.checkHost, "license/uploadedFile/" + p + "/" + r,
                                     net::portFromText(settings_.checkPort))) {
        message(sendFailure(upload));
        return false;
    }
    const auto root = net::parseReplyObject(upload.ResponseText());
    return root && net::replySucceeded(*root);
}

int MainWebRequests::checkRecordImages() const
{
    const fs::path folder = controller_.currentRecordFolder();
    for (const std::string& name : requiredImages()) {
        std::error_code ec;
        const auto status = fs::status(folder / name, ec);
        if (ec || !fs::is_regular_file(status))
            return ImageMissing;
        const auto size = fs::file_size(folder / name, ec);
        if (ec || size < kMinimumImageBytes)
            return ImageDamaged;
    }
    return ImagesComplete;
}

bool MainWebRequests::ensureAgentLogin()
{
    if (!net::agentLoggedIn() && view_)
        view_->runLogin();
    return net::agentLoggedIn();
}

void MainWebRequests::loginCommand()
{
    if (!view_)
        return;
    if (view_->runLogin() && net::agentLoggedIn()) {
        message(QStringLiteral("登录成功!"));
        view_->setReportEditsEnabled(true);
        view_->focusPhone();
    } else {
        view_->setReportEditsEnabled(false);
    }
}

void MainWebRequests::uploadRecord()
{
    if (controller_.selectedIndex() < 0) {
        message(QStringLiteral("请选择要上传的档案条目! "));
        return;
    }
    controller_.saveRecord();
    // A record that could not be loaded back into the work folder has nothing to send.
    if (controller_.selectedIndex() < 0)
        return;
    switch (checkRecordImages()) {
    case ImageMissing:
        message(QStringLiteral("有部分项目没有完成采集。请完成之后再上传！"));
        return;
    case ImageDamaged:
        message(QStringLiteral("部分文件已损坏，请重新采集后，再上传！"));
        return;
    default:
        break;
    }
    uploadSelectedRecord();
}

void MainWebRequests::uploadSelectedRecord()
{
    const int row = controller_.selectedIndex();
    if (row < 0 || row >= controller_.model().rowCount() || !view_)
        return;
    const RecordEntry entry = controller_.model().entry(row);
    if (entry.uploaded) {
        const QString text = QStringLiteral("以下档案已经上传是否继续上传:\r\n") + QStringLiteral("\r\n档案:\t") +
                             q(entry.number) + QStringLiteral("\t ") + q(entry.name);
        if (uiServices().messageBox(nullptr, text, QStringLiteral("警告"), MessageButtons::YesNo,
                                    MessageIcon::Warning) != MessageResult::Yes)
            return;
    }
    if (!ensureAgentLogin())
        return;
    view_->setReportEditsEnabled(true);

    const net::AgentIdentity agent = net::agentIdentity();
    CHttpUpload upload;
    upload.AddField("agentid", agent.id);
    upload.AddField("agentname", agent.name);
    upload.AddField("agentxm", agent.personalName);
    upload.AddField("baogaoid", view_->reportNumberText().toStdString());
    if (!view_->runUpload(upload, entry))
        return;

    // The record counts as uploaded only once the service has also been told.
    if (!notifyReportUploaded(view_->reportNumberText(), view_->phoneText())) {
        message(QStringLiteral("档案已上传，但通知服务端失败，请稍后重新上传!"));
        return;
    }
    view_->setStatusText(QStringLiteral("状态：数据分析中"));
    const fs::path marker = controller_.store().recordFolder(entry.prefix, entry.folder) / kUploadedMarker;
    // An empty file, private like the rest of the record.
    if (!writeFileAtomically(marker, {}, nullptr, 0600)) {
        message(QStringLiteral("写入上传标记失败!\n") + q(marker.string()));
        return;
    }
    const int at = controller_.model().rowOfNumber(entry.number);
    controller_.model().setUploaded(at, true);
    message(QStringLiteral("上传完成!"));
}

QString MainWebRequests::reportViewAddress() const
{
    return QStringLiteral("http://%1:%2/report/show/%3")
        .arg(q(settings_.checkHost), q(settings_.checkPort),
             q(reportViewToken(reportNumber_.toStdString(), phone_.toStdString())));
}

void MainWebRequests::viewReport()
{
    uiServices().shellOpen(reportViewAddress());
}

void MainWebRequests::phoneEditOverflow()
{
    message(QStringLiteral("电话号码为11位数字!"));
}

void MainWebRequests::reportNumberEditOverflow()
{
    message(QStringLiteral("报告编号为10位数字!"));
}

void MainWebRequests::phoneEditFinished(const QString& text)
{
    if (!text.isEmpty() && text.size() != static_cast<qsizetype>(kPhoneLength))
        uiServices().messageBox(nullptr, QStringLiteral("请输入正确的电话号码"), QStringLiteral("错误提示"),
                                MessageButtons::Ok, MessageIcon::Warning);
}

void MainWebRequests::reportNumberEditFinished(const QString& text)
{
    if (!text.isEmpty() && text.size() != static_cast<qsizetype>(kReportNumberLength))
        uiServices().messageBox(nullptr, QStringLiteral("请输入正确的报告编号"), QStringLiteral("错误提示"),
                                MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace vz::app
