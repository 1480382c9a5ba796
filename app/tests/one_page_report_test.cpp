#include "app/core/one_page_report.h"
#include "app/core/record_files.h"
#include "app/tests/report_fixture.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/sample_prints.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;
using vz::testing::RecordingUiServices;
using vz::testing::UiCall;

namespace {

const QColor kPageColour(250, 250, 200);
const QColor kBlockColour(40, 200, 60);

// The grey of view v of finger f in the fixture record.
int viewGrey(int finger, int view) { return 20 + finger * 20 + view * 3; }

std::vector<std::uint8_t> solidGreyBmp(int width, int height, int grey)
{
    std::vector<std::uint8_t> bmp = greyBmp(width, height);
    std::fill(bmp.begin() + 1078, bmp.end(), static_cast<std::uint8_t>(grey));
    return bmp;
}

bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct OnePageReportTest : ::testing::Test {
    TempFolder program;
    TempFolder record;
    TempFolder out;
    RecordingUiServices ui;

    void pageImages(int pageHeight)
    {
        fs::create_directories(program / "Appdata");
        QImage top(1240, pageHeight, QImage::Format_RGB32);
        top.fill(kPageColour);
        ASSERT_TRUE(top.save(qpath(program / "Appdata" / "top.jpg"), "JPEG", 95));
        QImage block(1200, 745, QImage::Format_RGB32);
        block.fill(kBlockColour);
        ASSERT_TRUE(block.save(qpath(program / "Appdata" / "fff.bmp"), "BMP"));
    }

    // Every finger's six views, stored scrambled as the record folder keeps them.
    void fingerImages()
    {
        for (int f = 0; f < 10; ++f)
            for (int v = 0; v < 6; ++v)
                writeBytes(record / (std::string(kOnePageFingers[static_cast<std::size_t>(f)]) + "_" +
                                     static_cast<char>('a' + v) + ".bmp"),
                           scrambled(solidGreyBmp(64, 48, viewGrey(f, v))));
    }

    QImage draw()
    {
        OnePageReport report(program.path(), record.path());
        const auto page = report.draw(QStringLiteral("张三"), {}, nullptr);
        EXPECT_TRUE(page);
        return page ? *page : QImage();
    }

    // The page pixel at a point of block b (block coordinates).
    static QPoint inBlock(int block, QPoint p) { return {20 + p.x(), OnePageReport::blockTop(block) + p.y()}; }
};

} // namespace

TEST_F(OnePageReportTest, BlocksAndViewsLandWhereTheyBelong)
{
    pageImages(8280);
    fingerImages();
    const QImage page = draw();
    ASSERT_EQ(page.size(), QSize(1240, 8280));
    EXPECT_TRUE(near(page.pixelColor(600, 725), kPageColour, 6));
    for (int b = 0; b < 10; ++b) {
        EXPECT_TRUE(near(page.pixelColor(inBlock(b, {2, 2})), kBlockColour, 6)) << b;
        EXPECT_TRUE(near(page.pixelColor(inBlock(b, {1150, 700})), kBlockColour, 6)) << b;
        for (int v = 0; v < 6; ++v) {
            const QRect r = OnePageReport::viewRect(v);
            const int g = viewGrey(b, v);
            EXPECT_TRUE(near(page.pixelColor(inBlock(b, r.topLeft() + QPoint(2, 2))), QColor(g, g, g), 6))
                << b << " " << v;
            EXPECT_TRUE(near(page.pixelColor(inBlock(b, r.bottomRight() - QPoint(2, 2))), QColor(g, g, g), 6));
            EXPECT_TRUE(near(page.pixelColor(inBlock(b, r.bottomRight() + QPoint(3, 3))), kBlockColour, 6));
        }
    }
    // The finger's name in the block's top left corner.
    int dark = 0;
    for (int x = 40; x < 140; ++x)
        for (int y = 23; y < 45; ++y)
            dark += page.pixelColor(inBlock(0, {x, y})).lightness() < 100;
    EXPECT_GT(dark, 30);
}

TEST_F(OnePageReportTest, ARecordWithoutImagesStillGivesThePage)
{
    pageImages(8280);
    const QImage page = draw();
    ASSERT_EQ(page.size(), QSize(1240, 8280));
    for (int b = 0; b < 10; ++b)
        EXPECT_TRUE(near(page.pixelColor(inBlock(b, OnePageReport::viewRect(4).center())), kBlockColour, 6));
}

TEST_F(OnePageReportTest, AShorterTemplateCutsTheLowerBlocks)
{
    pageImages(2000);
    fingerImages();
    const QImage page = draw();
    ASSERT_EQ(page.size(), QSize(1240, 2000));
    EXPECT_TRUE(near(page.pixelColor(inBlock(1, {2, 2})), kBlockColour, 6));
    // Block 1 runs from 1485 to 2230: its lower views are cut at the page's end.
    EXPECT_TRUE(near(page.pixelColor(inBlock(1, OnePageReport::viewRect(0).center())),
                     QColor(viewGrey(1, 0), viewGrey(1, 0), viewGrey(1, 0)), 6));
}

TEST_F(OnePageReportTest, MissingTemplateSaysSoAndWritesNothing)
{
    PersonRecord form;
    form[PersonKey::Name] = "张三";
    EXPECT_FALSE(OnePageReport(program.path(), record.path()).run(nullptr, form));
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].kind, UiCall::Kind::MessageBox);
    EXPECT_TRUE(ui.calls[0].text.contains(QStringLiteral("top.jpg")));
}

TEST_F(OnePageReportTest, TheExportProposesTheNameAndWritesAJpegOthersRead)
{
    pageImages(8280);
    fingerImages();
    writeGbkText(record / "基本信息.txt", "[学生信息]\n代理ID=A-778\n");
    PersonRecord form;
    form[PersonKey::Name] = "张三";
    form[PersonKey::StudyStage] = "初中";
    ui.pathAnswers = {qpath(out / "page")};
    ASSERT_TRUE(OnePageReport(program.path(), record.path()).run(nullptr, form));
    const auto saves = ui.callsOf(UiCall::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral("张三-报表.jpg"))) << saves[0].text.toStdString();
    ASSERT_TRUE(fs::exists(out / "page.jpg"));
    EXPECT_EQ(ui.callsOf(UiCall::Kind::ShellOpen).at(0).text, qpath(out / "page.jpg"));

    const std::string file = (out / "page.jpg").string();
    EXPECT_EQ(std::system((systemPython() + " -c \"from PIL import Image; im = Image.open('" + file +
                           "'); im.load(); assert im.format == 'JPEG' and im.size == (1240, 8280)\"")
                              .c_str()),
              0);
    EXPECT_EQ(std::system(("test \"$(identify -format '%m %w %h' '" + file + "')\" = 'JPEG 1240 8280'").c_str()), 0);
    fs::copy_file(out / "page.jpg", artifactFolder() / "one-page-report.jpg", fs::copy_options::overwrite_existing);
}

TEST(OnePageDataLines, EveryLabelShowsTheFieldItNames)
{
    PersonRecord form;
    form[PersonKey::StudyStage] = "初中";
    form[PersonKey::ReportNumber] = "1234567890";
    form[PersonKey::Agent] = "代理人甲";
    const auto lines = onePageDataLines(form, "A-778");
    ASSERT_EQ(lines.size(), 21u);
    auto valueOf = [&](const QString& label) {
        for (const auto& line : lines)
            if (line.label == label)
                return line.value;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(valueOf(QStringLiteral("电子邮箱： ")), QString());
    EXPECT_EQ(valueOf(QStringLiteral("代理ID： ")), QStringLiteral("A-778"));
    EXPECT_EQ(valueOf(QStringLiteral("代理姓名： ")), QStringLiteral("代理人甲"));
    EXPECT_EQ(valueOf(QStringLiteral("监护人： ")), QStringLiteral("1234567890"));
    EXPECT_EQ(lines.back().label, QStringLiteral("采集日期： "));
    EXPECT_EQ(lines.back().y, 670);
    EXPECT_EQ(lines[1].x, 630);
}

TEST_F(OnePageReportTest, TheShippedImagesWithSamplePrintsForALookByEye)
{
    copyShippedReportData(program.path());
    for (int f = 0; f < 10; ++f)
        for (int v = 0; v < 6; ++v) {
            const auto print = vz::test::samplePrint(101 + f, 1 + v);
            std::vector<std::uint8_t> bmp = print ? greyBmp(print->width, print->height) : greyBmp(80, 80, f * 6 + v);
            if (print) {
                const int stride = (print->width + 3) / 4 * 4;
                for (int r = 0; r < print->height; ++r)   // BMP rows run bottom up
                    std::copy_n(print->pixels.begin() + r * print->width, print->width,
                                bmp.begin() + 1078 + (print->height - 1 - r) * stride);
            }
            writeBytes(record / (std::string(kOnePageFingers[static_cast<std::size_t>(f)]) + "_" +
                                 static_cast<char>('a' + v) + ".bmp"),
                       scrambled(bmp));
        }
    PersonRecord form;
    form[PersonKey::Name] = "张三";
    form[PersonKey::Sex] = "男";
    form[PersonKey::Age] = "12";
    form[PersonKey::CaptureDate] = "2026/12/31";
    const auto page = OnePageReport(program.path(), record.path()).draw(QStringLiteral("张三"),
                                                                         onePageDataLines(form, ""), nullptr);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QImage(qpath(builtProgramFolder() / "Appdata" / "top.jpg")).size());
    EXPECT_TRUE(page->save(qpath(artifactFolder() / "one-page-report-shipped.jpg"), "JPEG", 85));
}
