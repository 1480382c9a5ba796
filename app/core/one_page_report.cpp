#include "app/core/one_page_report.h"

#include "app/core/record_files.h"
#include "app/core/report_files.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/uiservices.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace vz::app {

const std::array<const char*, 10> kOnePageFingers{"左手拇指", "右手拇指", "左手食指", "右手食指", "左手中指",
                                                  "右手中指", "左手无名指", "右手无名指", "左手小指", "右手小指"};

namespace {

constexpr int kFirstBlockTop = 730;
constexpr int kBlockStep = 755;
constexpr int kBlocksEnd = 8280;

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont reportFont(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A text whose top left is (x, y), as the drawing call without a layout box puts it.
void drawLabel(QPainter& painter, const QString& text, int x, int y, int pixels)
{
    const QFont font = reportFont(pixels);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QPointF(x, y + QFontMetrics(font).ascent()), text);
}

// A record image is stored scrambled; an unreadable one gives a null image.
QImage readRecordImage(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    QByteArray bytes;
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(static_cast<qsizetype>(raw.size()));
    for (std::size_t i = 0; i < raw.size(); ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(static_cast<std::uint8_t>(raw[i]) ^ kScrambleByte);
    QImage image;
    image.loadFromData(bytes, "BMP");
    return image;
}

QString templateMessage(const fs::path& file)
{
    return QStringLiteral("报表模板图片不存在或无法读取:\n") + q(file.string());
}

} // namespace

std::vector<ReportDataLine> onePageDataLines(const PersonRecord& f, const std::string& agentId)
{
    auto v = [&](PersonKey key) { return q(f[key]); };
    const int left = 40, right = 630;
    auto row = [](int i) { return 100 + 57 * i; };
    return {
        {QStringLiteral("姓名： "), v(PersonKey::Name), left, row(0)},
        {QStringLiteral("性别： "), v(PersonKey::Sex), right, row(0)},
        {QStringLiteral("年龄： "), v(PersonKey::Age), left, row(1)},
        {QStringLiteral("生日： "), v(PersonKey::Birthday), right, row(1)},
        {QStringLiteral("学校： "), v(PersonKey::School), left, row(2)},
        {QStringLiteral("专业： "), v(PersonKey::Major), right, row(2)},
        {QStringLiteral("学历： "), v(PersonKey::Degree), left, row(3)},
        {QStringLiteral("毕业时间： "), v(PersonKey::GraduationDate), right, row(3)},
        // The parent's field holds what the person file keeps under "家长姓名".
        {QStringLiteral("监护人： "), v(PersonKey::ReportNumber), left, row(4)},
        {QStringLiteral("电话： "), v(PersonKey::Phone), right, row(4)},
        // A record keeps no e-mail address.
        {QStringLiteral("电子邮箱： "), QString(), left, row(5)},
        {QStringLiteral("备注： "), v(PersonKey::Remarks), right, row(5)},
        {QStringLiteral("国家： "), v(PersonKey::Country), left, row(6)},
        {QStringLiteral("省份： "), v(PersonKey::Province), right, row(6)},
        {QStringLiteral("县市： "), v(PersonKey::City), left, row(7)},
        {QStringLiteral("地址： "), v(PersonKey::Address), right, row(7)},
        {QStringLiteral("代理ID： "), q(agentId), left, row(8)},
        {QStringLiteral("代理姓名： "), v(PersonKey::Agent), right, row(8)},
        {QStringLiteral("代理联系： "), v(PersonKey::Contact), left, row(9)},
        {QStringLiteral("介绍人： "), v(PersonKey::Introducer), right, row(9)},
        {QStringLiteral("采集日期： "), v(PersonKey::CaptureDate), left, row(10)},
    };
}

OnePageReport::OnePageReport(fs::path programFolder, fs::path recordFolder)
    : programFolder_(std::move(programFolder)), recordFolder_(std::move(recordFolder))
{
}

fs::path OnePageReport::pageTemplate() const
{
    return resolveCaseInsensitive(programFolder_, fs::path("Appdata") / "top.jpg");
}

fs::path OnePageReport::blockBackground() const
{
    return resolveCaseInsensitive(programFolder_, fs::path("Appdata") / "fff.bmp");
}

QRect OnePageReport::viewRect(int view)
{
    return {90 + (view % 3) * 340, view < 3 ? 94 : 424, 315, 313};
}

int OnePageReport::blockTop(int block) { return kFirstBlockTop + kBlockStep * block; }

void OnePageReport::drawBlock(QImage& page, int block) const
{
    // Composed on its own bitmap and put on the page in one transfer.
    QImage background(q(blockBackground().string()));
    if (background.isNull())
        return;
    QImage canvas = background.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const std::string finger = kOnePageFingers[static_cast<std::size_t>(block)];
        for (int view = 0; view < 6; ++view) {
            const char slot = static_cast<char>('a' + view);
            const QImage image = readRecordImage(recordFolder_ / (finger + "_" + slot + ".bmp"));
            if (!image.isNull())
                painter.drawImage(viewRect(view), image);
        }
        drawLabel(painter, q(finger), 40, 23, 22);
    }
    QPainter pagePainter(&page);
    pagePainter.drawImage(QPoint(20, blockTop(block)), canvas);
}

std::optional<QImage> OnePageReport::draw(const QString& personName, const std::vector<ReportDataLine>& lines,
                                          QString* message) const
{
    const fs::path templateFile = pageTemplate();
    QImage page(q(templateFile.string()));
    if (page.isNull()) {
        if (message)
            *message = templateMessage(templateFile);
        return std::nullopt;
    }
    page = page.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawLabel(painter, personName + QStringLiteral("的指纹采集报表"), 400, 30, 36);
        for (const ReportDataLine& line : lines)
            drawLabel(painter, line.label + line.value, line.x, line.y, 24);
    }
    for (int block = 0; block < static_cast<int>(kOnePageFingers.size()) && blockTop(block) < kBlocksEnd; ++block)
        drawBlock(page, block);
    return page;
}

bool OnePageReport::run(QWidget* parent, const PersonRecord& form) const
{
    const QString name = q(form[PersonKey::Name]);
    QString message;
    // Nothing to draw on: say so before the operator picks a file in vain.
    if (!QImageReader(q(pageTemplate().string())).canRead()) {
        uiServices().messageBox(parent, templateMessage(pageTemplate()), QStringLiteral("错误"),
                                MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    const auto chosen = uiServices().saveFileName(parent, QStringLiteral("导出指纹"),
                                                  documentsPath(name + QStringLiteral("-报表.jpg")),
                                                  qtFileFilter(QStringLiteral("文件类型(*.*)|*.*||")));
    if (!chosen)
        return false;
    const fs::path target = withDefaultExtension(*chosen, "jpg");

    const std::string agentId =
        Profile::load(recordFolder_ / kPersonFileName).value(kPersonSection, "代理ID", {}, 260);
    const auto page = draw(name, onePageDataLines(form, agentId), &message);
    if (!page) {
        uiServices().messageBox(parent, message, QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    bool ok = writer.write(*page);
    if (!ok) {
        message = writer.errorString();
    } else {
        std::string failure;
        ok = writeFileAtomically(target, std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())),
                                 &failure);
        if (!ok)
            message = q(failure);
    }
    if (!ok) {
        uiServices().messageBox(parent,
                                QStringLiteral("保存失败!\n") + q(target.string()) +
                                    (message.isEmpty() ? QString() : QStringLiteral("\n") + message),
                                QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    uiServices().shellOpen(q(target.string()));
    return true;
}

} // namespace vz::app
