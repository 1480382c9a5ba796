#include "app/core/image_files.h"
#include "app/tests/test_support.h"
#include "app/ui/static_picture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

std::vector<std::uint8_t> pixels(const std::vector<std::uint8_t>& bmp) { return {bmp.begin() + 1078, bmp.end()}; }

TEST(AppRotateBmp, ThreeByTwoTurnsAndTwiceGivesTheImageBack)
{
    TempFolder dir;
    auto bmp = testing::greyBmp(3, 2);
    const std::uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::copy(std::begin(rows), std::end(rows), bmp.begin() + 1078);
    writeBytes(dir / "in.bmp", bmp);

    ASSERT_TRUE(rotateBmp180(dir / "in.bmp", dir / "out.bmp"));
    const auto out = readBytes(dir / "out.bmp");
    ASSERT_EQ(out.size(), bmp.size());
    EXPECT_TRUE(std::equal(bmp.begin(), bmp.begin() + 1078, out.begin())) << "headers and palette unchanged";
    EXPECT_EQ(pixels(out), (std::vector<std::uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));

    ASSERT_TRUE(rotateBmp180(dir / "out.bmp", dir / "out.bmp"));  // in place
    EXPECT_EQ(readBytes(dir / "out.bmp"), bmp);
}

TEST(AppRotateBmp, RefusesWhatIsNotAnEightBitBmpAndLeavesTheDestination)
{
    TempFolder dir;
    writeBytes(dir / "dest.bmp", {7, 7});
    auto truncated = testing::greyBmp(8, 8);
    truncated.resize(1100);
    auto deep = testing::greyBmp(8, 8);
    deep[28] = 24;
    const std::vector<std::vector<std::uint8_t>> bad = {{}, {'B', 'M'}, truncated, deep};
    for (const auto& bytes : bad) {
        writeBytes(dir / "src.bmp", bytes);
        EXPECT_FALSE(rotateBmp180(dir / "src.bmp", dir / "dest.bmp"));
        EXPECT_EQ(readBytes(dir / "dest.bmp"), (std::vector<std::uint8_t>{7, 7}));
    }
    EXPECT_FALSE(rotateBmp180(dir / "missing.bmp", dir / "dest.bmp"));
}

TEST(AppImageFileData, CopyIsByteIdenticalAndSizedFromTheFile)
{
    TempFolder dir;
    const auto bmp = testing::greyBmp(640, 640);
    ASSERT_EQ(bmp.size(), 410678u);
    writeBytes(dir / "a.bmp", bmp);
    ImageFileData data;
    EXPECT_EQ(data.load(dir / "a.bmp"), 0);
    EXPECT_EQ(data.width(), 640);
    EXPECT_EQ(data.height(), 640);
    EXPECT_EQ(data.save(dir / "b.bmp"), 410678);
    EXPECT_EQ(readBytes(dir / "b.bmp"), bmp);

    // Larger than the old fixed 5 MB buffer.
    const auto big = testing::greyBmp(2400, 2400);
    writeBytes(dir / "big.bmp", big);
    EXPECT_EQ(data.load(dir / "big.bmp"), 0);
    EXPECT_EQ(data.save(dir / "big-copy.bmp"), static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(readBytes(dir / "big-copy.bmp"), big);
}

TEST(AppImageFileData, MissingFileAfterAValidOneLeavesItEmpty)
{
    TempFolder dir;
    writeBytes(dir / "a.bmp", testing::greyBmp(4, 4));
    ImageFileData data;
    ASSERT_EQ(data.load(dir / "a.bmp"), 0);
    EXPECT_EQ(data.load(dir / "missing.bmp"), -1);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(data.width(), 0);
    EXPECT_EQ(data.save(dir / "copy.bmp"), 0);
    EXPECT_FALSE(fs::exists(dir / "copy.bmp"));
    EXPECT_EQ(data.load(dir.path()), -1) << "a folder is not an image";
}

// Writes that fail past 40 KB, as on a disk that fills during the save: the old
// image stays whole and nothing else is left in the folder.
TEST(AppImageFileData, AFailedWriteLeavesTheOldImageWhole)
{
    TempFolder dir;
    const auto old = testing::greyBmp(100, 100);
    const auto bigger = testing::greyBmp(300, 300);
    writeBytes(dir / "a.bmp", old);
    writeBytes(dir / "big.bmp", bigger);
    EXPECT_TRUE(testing::runWithFileSizeLimit(40 * 1024, [&] {
        ImageFileData data;
        return data.load(dir / "big.bmp") == 0 && data.save(dir / "a.bmp") == 0 &&
               !rotateBmp180(dir / "big.bmp", dir / "a.bmp");
    }));
    EXPECT_EQ(readBytes(dir / "a.bmp"), old);
    EXPECT_EQ(vz::test::entryNames(dir.path()), (std::vector<std::string>{"a.bmp", "big.bmp"}));
}

TEST(AppStaticPicture, DrawsFramedAndStretchedInsideTheFrame)
{
    TempFolder dir;
    auto bmp = testing::greyBmp(8, 6);
    std::fill(bmp.begin() + 1078, bmp.end(), 200);
    writeBytes(dir / "a.bmp", bmp);

    CStaticPicture picture;
    picture.resize(202, 152);
    EXPECT_EQ(picture.LoadFileData(QString::fromStdString((dir / "a.bmp").string())), 0);
    picture.DrawWithMode(CStaticPicture::Stretched, 1);
    EXPECT_EQ(picture.ImageRect(), QRect(1, 1, 200, 150));
    QImage shot = picture.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(201, 151), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(100, 75), QColor(200, 200, 200));
    EXPECT_EQ(shot.pixelColor(200, 150), QColor(200, 200, 200));

    picture.DrawWithMode(CStaticPicture::Unscaled, 1);
    EXPECT_EQ(picture.ImageRect(), QRect(1, 1, 8, 6));

    EXPECT_EQ(picture.LoadFileData(QString::fromStdString((dir / "none.bmp").string())), -1);
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.ImageRect(), QRect());
    EXPECT_EQ(picture.SaveFileData(QString::fromStdString((dir / "copy.bmp").string())), 0);
    EXPECT_FALSE(fs::exists(dir / "copy.bmp"));
}

} // namespace
} // namespace vz::app
