// The per-frame stages: background level, distortion map, shading, the finger-area filter,
// the finger scores, the mark and the row flip.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/distortion.h"
#include "scancore/driver/post_process.h"
#include "scancore/driver/shading.h"
#include "scancore/imaging/block_map.h"
#include "scancore/imaging/finger_quality.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace scancore;
using namespace scantest;

namespace {

// A blank glass at `level` with a gentle shading across it and a little noise.
std::vector<std::uint8_t> blankFrame(int level, int shadingAmplitude = 0, unsigned seed = 1) {
    std::vector<std::uint8_t> f(640 * 640);
    std::mt19937 random(seed);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            int v = level - shadingAmplitude * (x + y) / 1280 + static_cast<int>(random() % 3) - 1;
            f[y * 640 + x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    return f;
}

// The 640 x 640 middle of a sensor picture.
std::vector<std::uint8_t> middle(const std::vector<std::uint8_t>& sensor) {
    std::vector<std::uint8_t> f(640 * 640);
    for (int y = 0; y < 640; ++y)
        std::memcpy(&f[y * 640], &sensor[(y + 32) * scansim::kSensorSide + 32], 640);
    return f;
}

int spread(const std::vector<std::uint8_t>& f) {
    auto [lo, hi] = std::minmax_element(f.begin() + 64, f.end());
    return *hi - *lo;
}

} // namespace

TEST(BackgroundLevel, SmallImagesGiveZeroAndBlankOnesTheirGrey) {
    std::vector<std::uint8_t> image(640 * 640, 230);
    EXPECT_EQ(backgroundLevel(image.data(), 199, 640), 0);
    EXPECT_EQ(backgroundLevel(image.data(), 640, 199), 0);
    EXPECT_EQ(backgroundLevel(image.data(), 640, 640), 230);
    EXPECT_EQ(backgroundLevel(nullptr, 640, 640), 0);
}

TEST(DistortionMap, HalfPixelShiftBlendsNeighbours) {
    scansim::reset();
    scansim::installShiftCalibration(5, 0);  // half a pixel to the right
    auto head = scansim::readMemory(kCalibrationRecordOffset, 16);
    auto record = parseCalibrationRecord(head.data());
    ASSERT_TRUE(record);
    auto table = scansim::readMemory(kCalibrationTableOffset, record->tableBytes);
    auto grids = parseCalibrationTable(*record, table.data(), record->tableBytes);
    ASSERT_TRUE(grids);
    auto map = DistortionMap::build(*record, *grids);
    ASSERT_TRUE(map);
    std::vector<std::uint8_t> frame(kCorrectedFrameBytes), out(640 * 640);
    for (int y = 0; y < kCorrectedFrameSide; ++y)
        for (int x = 0; x < kCorrectedFrameSide; ++x)
            frame[y * kCorrectedFrameSide + x] = static_cast<std::uint8_t>((x % 2) * 100);
    map->apply(frame.data(), out.data());
    // Every output pixel lies halfway between a 0 and a 100: (0 + 100) / 2, truncated.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 50; }))
        << int(out[0]) << " " << int(out[1]);
}

TEST(DistortionMap, UnevenGridMissesNoPixelAndKeepsTheRows) {
    // Measured columns wander by up to 3.5 pixels, rows lie where they should: every output
    // pixel then blends within one sensor row, which this frame numbers.
    CalibrationRecord record;
    record.columns = record.rows = 9;
    record.sensorWidth = record.sensorHeight = kCorrectedFrameSide;
    CalibrationGrids grids;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            grids.idealX.push_back(16.0f + 80 * c);
            grids.idealY.push_back(16.0f + 80 * r);
            grids.measuredX.push_back(16.0f + 80 * c + 3.5f * std::sin(1.3f * c + 0.7f * r));
            grids.measuredY.push_back(16.0f + 80 * r);
        }
    auto map = DistortionMap::build(record, grids);
    ASSERT_TRUE(map);
    std::vector<std::uint8_t> frame(kCorrectedFrameBytes), out(640 * 640, 0);
    for (int y = 0; y < kCorrectedFrameSide; ++y)
        std::fill_n(&frame[y * kCorrectedFrameSide], kCorrectedFrameSide, static_cast<std::uint8_t>(y));
    map->apply(frame.data(), out.data());
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(out[y * 640 + x], static_cast<std::uint8_t>(y + 16)) << x << "," << y;
}

TEST(Shading, LearnedTableFlattensTheGlass) {
    auto frame = blankFrame(240, 24);
    Shading shading;
    const int level = backgroundLevel(frame.data(), 640, 640);
    shading.learn(frame.data(), 640, 640, level);
    ASSERT_TRUE(shading.valid());
    const int before = spread(frame);
    shading.apply(frame.data(), 640, 640, level, CaptureWindow{0, 0, 640, 640});
    EXPECT_LT(spread(frame), before / 2);
}

TEST(Shading, LearningFollowsLowerLevelsUntilItFreezes) {
    Shading shading;
    auto at = [&](int level) {
        auto frame = blankFrame(level, 10, level);
        shading.learn(frame.data(), 640, 640, backgroundLevel(frame.data(), 640, 640));
        return shading.learnedLevel();
    };
    const int first = at(245);
    EXPECT_GE(first, 240);
    EXPECT_EQ(at(250), first) << "a brighter glass does not replace the table";
    const int second = at(236);
    EXPECT_LT(second, first);
    const int frozen = at(228);
    ASSERT_GE(frozen, 221);
    ASSERT_LE(frozen, 229);
    const std::vector<int> table = shading.baseTable();
    EXPECT_EQ(at(226), frozen) << "kept while the level stays within 221..229";
    EXPECT_EQ(shading.baseTable(), table);
}

TEST(Shading, StoredTableIsNotReplacedByLearning) {
    std::uint8_t r[16] = {0x42, 0x4B, 0x31, 0x30, 0x80, 0x02, 0x80, 0x02, 32, 0, 32, 0};
    std::vector<std::uint8_t> table(400, 3);
    Shading shading;
    ASSERT_TRUE(shading.loadStored(r, table.data(), 400));
    auto frame = blankFrame(240, 30);
    shading.learn(frame.data(), 640, 640, 240);
    EXPECT_TRUE(shading.fromDevice());
    EXPECT_EQ(shading.baseTable(), std::vector<int>(400, 3));
}

TEST(FingerFilter, BlankFrameComesOutFlatAroundTheBackground) {
    for (int level : {235, 180, 120}) {
        auto frame = blankFrame(level, 6, level);
        const int l = backgroundLevel(frame.data(), 640, 640);
        FingerFilter filter;
        filter.run(frame.data(), 640, 640, l);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [&](std::uint8_t v) { return std::abs(v - (l - 1)) <= 23; }))
            << level;
        EXPECT_TRUE(filter.previousMap().cells.empty());
    }
}

TEST(FingerFilter, KeepsTheFingerAndFadesTheRest) {
    auto sensor = fingerPicture();
    if (sensor.empty())
        GTEST_SKIP() << "reference fingerprints absent";
    auto frame = middle(sensor);
    const auto original = frame;
    const int level = backgroundLevel(frame.data(), 640, 640);
    FingerFilter filter;
    filter.run(frame.data(), 640, 640, level);
    // The middle of the print keeps its ridges; the glass around it is even.
    std::vector<std::uint8_t> centre, corner;
    for (int y = 300; y < 340; ++y)
        for (int x = 300; x < 340; ++x)
            centre.push_back(frame[y * 640 + x]);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            corner.push_back(frame[y * 640 + x]);
    auto [clo, chi] = std::minmax_element(centre.begin(), centre.end());
    auto [blo, bhi] = std::minmax_element(corner.begin(), corner.end());
    EXPECT_GT(*chi - *clo, 60);
    EXPECT_LT(*bhi - *blo, 8);
    EXPECT_GT(filter.previousMap().foreground(), 500);
    EXPECT_NE(frame, original);
}

TEST(FingerQuality, ScoresStayInRangeAndGrowWithTheFinger) {
    std::vector<std::uint8_t> blank(400 * 400, 235);
    EXPECT_EQ(GetFingerImageQuality(400, nullptr, 400), -1);
    EXPECT_EQ(GetFingerImageQuality(400, blank.data(), 400), 0);
    vz::Rect box;
    int darkest = 0;
    EXPECT_EQ(fingerQualityWithBox(400, 400, blank.data(), &box, &darkest), 0);
    EXPECT_EQ(darkest, 255);

    // Blocks of alternating ridge strength make the unevenness count as large as it gets.
    std::vector<std::uint8_t> checker(400 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool strong = ((x / 8) + (y / 8)) % 2;
            checker[y * 400 + x] = static_cast<std::uint8_t>(128 + ((x + y) % 2 ? 1 : -1) * (strong ? 60 : 12));
        }
    int score = fingerQualityWithBox(400, 400, checker.data(), &box, &darkest);
    EXPECT_GE(score, 0);
    EXPECT_LE(score, 100);
    int image = GetFingerImageQuality(400, checker.data(), 400);
    EXPECT_GE(image, 0);
    EXPECT_LE(image, 100);

    auto sensor = fingerPicture();
    if (sensor.empty())
        GTEST_SKIP() << "reference fingerprints absent";
    auto frame = middle(sensor);
    const int full = GetFingerImageQuality(640, frame.data(), 640);
    EXPECT_GT(full, 20);
    EXPECT_LE(full, 100);
    for (int y = 240; y < 640; ++y)  // lift most of the finger off the glass
        std::fill_n(&frame[y * 640], 640, 245);
    EXPECT_LT(GetFingerImageQuality(640, frame.data(), 640), full);
}

TEST(PostProcess, MatchesItsStagesRunOneByOne) {
    // A glass with a dark left half teaches a table that lifts that half. On the finger
    // frames a faint texture there counts as finger only before the table is applied,
    // so the filter must look at the frame as shading left it.
    auto glass = [] {
        auto f = blankFrame(240);
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 320; ++x)
                f[y * 640 + x] = static_cast<std::uint8_t>(f[y * 640 + x] - 60);
        return f;
    };
    auto finger = [&] {
        auto f = glass();
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 640; ++x) {
                const double dx = (x - 470) / 120.0, dy = (y - 320) / 200.0;
                if (dx * dx + dy * dy < 1.0)
                    f[y * 640 + x] = static_cast<std::uint8_t>(100 + ((x + y / 3) % 9 < 4 ? 80 : 0));
                else if (x >= 40 && x < 280 && y >= 100 && y < 540)
                    f[y * 640 + x] = static_cast<std::uint8_t>(180 + (x % 2 ? 5 : -5));
            }
        return f;
    };
    const std::vector<std::vector<std::uint8_t>> frames = {glass(), finger(), finger(), blankFrame(236, 24, 2)};
    PostProcessor post;
    Shading shading;
    FingerFilter filter;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto piped = frames[i], staged = frames[i];
        post.run(piped.data(), 640, 640, true, CaptureWindow{0, 0, 640, 640});
        const int level = backgroundLevel(staged.data(), 640, 640);
        shading.learn(staged.data(), 640, 640, level);
        shading.apply(staged.data(), 640, 640, level, CaptureWindow{0, 0, 640, 640});
        filter.run(staged.data(), 640, 640, level);
        writeFrameMark(staged.data());
        EXPECT_EQ(piped, staged) << "frame " << i;
    }
    EXPECT_TRUE(shading.valid());
}

TEST(PostProcess, MarkAndRowFlip) {
    std::vector<std::uint8_t> frame = blankFrame(230);
    PostProcessor post;
    post.run(frame.data(), 640, 640, true, CaptureWindow{0, 0, 640, 640});
    std::uint64_t mark = 0;
    std::memcpy(&mark, kFrameMark, 8);
    EXPECT_EQ(markBits(frame.data()), mark);

    const std::uint8_t rows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    std::uint8_t out[3][4];
    FlipRowsVertical(3, &out[0][0], 4, &rows[0][0]);
    EXPECT_EQ(std::memcmp(out[0], rows[2], 4), 0);
    EXPECT_EQ(std::memcmp(out[2], rows[0], 4), 0);
    FlipRowsVertical(3, &out[0][0], 4, &out[0][0]);  // in place
    EXPECT_EQ(std::memcmp(out, rows, sizeof rows), 0);
    void* block = ScanMemAlloc(16);
    ASSERT_NE(block, nullptr);
    ScanMemFree(block);
}
