// The black-and-white stages and the window measures against plain per-pixel forms of
// the same rules, on random images of odd and tiny sizes: the fast paths (run labelling,
// rows of bits, whole-row sums, tables) must give the same results everywhere, borders
// and windows larger than the image included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {
namespace {

using Image = std::vector<std::uint8_t>;

// --- plain forms: one pixel at a time, every window clipped ---

void PlainMajorityFilter(Image& image, Size s) {
    const int w = s.width, h = s.height;
    Image out(image.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx) sum += image[yy * w + xx];
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            out[y * w + x] = frame || sum >= 1152 ? 255 : 0;
        }
    image = out;
}

// Flood fill from every white reliable pixel in raster order, undone when it reaches the
// frame, a row above its start, or a 33rd pixel.
void PlainFillSmallHoles(const Image& orientation, Image& image, Size s) {
    const int w = s.width, h = s.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int start = y * w + x;
            if (image[start] != 255 || !Reliable(orientation[start])) continue;
            std::vector<int> filled{start}, stack{start};
            image[start] = 0;
            bool undo = false;
            while (!stack.empty() && !undo) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                if (px == 0 || py == 0 || px == w - 1 || py == h - 1) { undo = true; break; }
                for (int q : {p - 1, p + 1, p - w, p + w}) {
                    if (image[q] != 255) continue;
                    if (q / w < y || filled.size() >= 32) { undo = true; break; }
                    image[q] = 0;
                    filled.push_back(q);
                    stack.push_back(q);
                }
            }
            if (undo)
                for (int p : filled) image[p] = 255;
        }
}

void PlainWhitenUnreliable(const Image& orientation, Image& image) {
    for (std::size_t i = 0; i < image.size(); ++i)
        if (orientation[i] & kUnreliable) image[i] = 255;
}

// The deletion masks, neighbours N, NE, E, SE, S, SW, W, NW from bit 0.
bool PlainDeletable(int mask) {
    static const int kList[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,  97,  99,  112, 120, 124,
                                126, 131, 135, 143, 159, 191, 193, 195, 208, 216, 224, 225, 227, 240, 248, 252, 254};
    return std::find(std::begin(kList), std::end(kList), mask) != std::end(kList);
}

void PlainCleanSkeleton(Image& image, Size s) {
    const int w = s.width;
    for (int y = 1; y < s.height - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            auto black = [&](int dx, int dy) { return image[(y + dy) * w + x + dx] == 0; };
            if (!black(0, 0)) continue;
            const bool n = black(0, -1), ne = black(1, -1), e = black(1, 0), se = black(1, 1);
            const bool so = black(0, 1), sw = black(-1, 1), we = black(-1, 0), nw = black(-1, -1);
            if ((we && !ne && !e && !se && (n || so)) || (e && !nw && !we && !sw && (n || so)) ||
                (so && !nw && !n && !ne && (we || e)) || (n && !sw && !so && !se && (we || e)) ||
                (n && we && (e || so)) || (e && so && (n || we)))
                image[y * w + x] = 255;
        }
}

// Two parallel sub-passes an iteration, at most 12; a row without a deletion in a
// sub-pass is not looked at again by that sub-pass.
void PlainThinRidges(Image& image, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) return;
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    std::vector<bool> done[2] = {std::vector<bool>(h), std::vector<bool>(h)};
    for (int iteration = 0; iteration < 12; ++iteration) {
        bool deleted = false;
        for (int sub = 0; sub < 2; ++sub) {
            const Image source = image;
            for (int y = 1; y < h - 1; ++y) {
                if (done[sub][y]) continue;
                bool rowDeleted = false;
                for (int x = 1; x < w - 1; ++x) {
                    if (source[y * w + x] != 0) continue;
                    int mask = 0;
                    for (int b = 0; b < 8; ++b) {
                        const int k = (b + 4 * sub) % 8;
                        if (source[(y + dy[k]) * w + x + dx[k]] == 0) mask |= 1 << b;
                    }
                    if (PlainDeletable(mask)) {
                        image[y * w + x] = 255;
                        rowDeleted = true;
                    }
                }
                if (!rowDeleted) done[sub][y] = true;
                deleted = deleted || rowDeleted;
            }
        }
        if (!deleted) break;
    }
    PlainCleanSkeleton(image, s);
}

int PlainRidgeDensity(const SingularList& points, const Image& orientation, int r, const Image& image, Size s) {
    const int w = s.width, h = s.height;
    int cx = w / 2, cy = h / 2, n = 0, sx = 0, sy = 0;
    for (int k = 0; k < points.count; ++k)
        if (points.type[k] != -1) { sx += points.x[k]; sy += points.y[k]; ++n; }
    if (n) { cx = sx / n; cy = sy / n; }
    int count = 0, edges = 0;
    for (int y = std::max(cy - r, 1); y <= std::min(cy + r, h - 2); ++y)
        for (int x = std::max(cx - r, 1); x <= std::min(cx + r, w - 2); ++x) {
            if (!Reliable(orientation[y * w + x])) continue;
            ++count;
            int sum = 0;
            for (int yy = y - 1; yy <= y + 1; ++yy)
                for (int xx = x - 1; xx <= x + 1; ++xx) sum += image[yy * w + xx];
            if (sum >= 9 && sum <= 2286) ++edges;
        }
    return count ? edges * 255 / count : 0;
}

int PlainDisagreement(int x, int y, const Image& orientation, Size s) {
    if (x <= 1 || x >= s.width - 2 || y <= 1 || y >= s.height - 2) return 0;
    const int c = orientation[y * s.width + x] & 127;
    if (c >= 120) return 0;
    int sum = 0;
    for (int yy = y - 2; yy <= y + 2; ++yy)
        for (int xx = x - 2; xx <= x + 2; ++xx) {
            const int o = orientation[yy * s.width + xx] & 127;
            if (o < 120) sum += OrientationDifference(o, c);
        }
    return sum;
}

int PlainSpread(int x, int y, const Image& orientation, Size s) {
    const int c = orientation[y * s.width + x] & 127;
    if (c >= 120) return 0;
    long sum = 0, n = 0;
    for (int yy = std::max(y - 10, 0); yy <= std::min(y + 10, s.height - 1); ++yy)
        for (int xx = std::max(x - 10, 0); xx <= std::min(x + 10, s.width - 1); ++xx) {
            const int o = orientation[yy * s.width + xx] & 127;
            if (o < 120) { sum += OrientationDifference(o, c); ++n; }
        }
    return n ? static_cast<int>(sum * 255 / (n * 60)) : 0;
}

int PlainQuality(int x, int y, const Image& consistency, Size s) {
    int sum = 0, n = 0;
    for (int yy = std::max(y - 10, 0); yy <= std::min(y + 10, s.height - 1); ++yy)
        for (int xx = std::max(x - 10, 0); xx <= std::min(x + 10, s.width - 1); ++xx)
            if ((xx - x) * (xx - x) + (yy - y) * (yy - y) <= 100) { sum += consistency[yy * s.width + xx]; ++n; }
    return n ? sum / n : 0;
}

// Every pair tested against every other, whatever the order of the list.
void PlainFilterMinutiae(CandidateList& list, const SingularList& points, const Image& orientation, Size s) {
    MinutiaCandidate* c = list.items;
    const int n = list.count;
    auto d2 = [&](int i, int j) { return (c[i].x - c[j].x) * (c[i].x - c[j].x) + (c[i].y - c[j].y) * (c[i].y - c[j].y); };
    std::vector<bool> paired(n, false);
    for (int i = 0; i < n; ++i) {
        if (c[i].type != 0 || c[i].direction < 0 || paired[i]) continue;
        for (int j = i + 1; j < n; ++j) {
            if (c[j].type != 0 || c[j].direction < 0 || paired[j]) continue;
            const int dx = c[j].x - c[i].x, dy = c[j].y - c[i].y;
            if (std::abs(dx) > 13 || std::abs(dy) > 13) continue;
            const int g = DirectionBetween(c[j].x, c[j].y, c[i].x, c[i].y);
            const int limit = (std::abs(dx) > 6 || std::abs(dy) > 6) ? 99 : 96;
            if (DirectionDifference(g, c[i].direction) > limit && DirectionDifference(c[j].direction, WrapDirection(g + 120)) > limit) {
                paired[i] = paired[j] = true;
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (paired[i]) c[i].direction = -1;
    std::vector<bool> remove(n, false);
    for (int i = 0; i < n; ++i) {
        if (c[i].direction < 0) continue;
        int near = 0;
        for (int j = 0; j < n; ++j) near += j != i && c[j].direction >= 0 && d2(i, j) < 256;
        remove[i] = near > 5;
    }
    for (int i = 0; i < n; ++i)
        if (remove[i]) c[i].direction = -1;
    std::fill(remove.begin(), remove.end(), false);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (c[i].direction >= 0 && c[j].direction >= 0 && d2(i, j) <= 16) remove[i] = remove[j] = true;
    for (int i = 0; i < n; ++i)
        if (remove[i]) c[i].direction = -1;
    for (int i = 0; i < n; ++i) {
        if (c[i].direction < 0) continue;
        const int x = c[i].x, y = c[i].y;
        bool bad = x <= 9 || x + 10 >= s.width || y <= 9 || y + 10 >= s.height;
        for (int yy = y - 10; yy <= y + 9 && !bad; ++yy)
            for (int xx = x - 10; xx <= x + 10 && !bad; ++xx) bad = !Reliable(orientation[yy * s.width + xx]);
        if (bad) c[i].direction = -1;
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < points.count && c[i].direction >= 0; ++k)
            if (points.type[k] == 1 && (c[i].x - points.x[k]) * (c[i].x - points.x[k]) + (c[i].y - points.y[k]) * (c[i].y - points.y[k]) < 256)
                c[i].direction = -1;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (c[i].direction >= 0) c[kept++] = c[i];
    list.count = kept;
}

// --- random images ---

struct Shape {
    int width, height;
    int whitePercent;  // share of white pixels in the noise
    int blob;          // side of the square blobs painted over the noise; 0: plain noise
};

// Sizes from the smallest the stages accept to odd ones above the usual margins.
const Shape kShapes[] = {{3, 3, 50, 0},   {4, 7, 60, 0},   {7, 4, 40, 0},    {17, 5, 30, 0},   {5, 33, 70, 0},
                         {40, 40, 20, 0}, {63, 41, 50, 0}, {63, 41, 75, 3},  {97, 64, 25, 5},  {128, 96, 55, 4},
                         {101, 99, 15, 6}, {64, 120, 85, 2}};

Image RandomBinary(const Shape& shape, std::mt19937& random) {
    const int w = shape.width, h = shape.height;
    Image image(static_cast<std::size_t>(w) * h);
    std::uniform_int_distribution<int> percent(0, 99);
    for (auto& v : image) v = percent(random) < shape.whitePercent ? 255 : 0;
    if (shape.blob > 0) {
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        for (int k = 0; k < w * h / (shape.blob * shape.blob * 4); ++k) {
            const int x0 = px(random), y0 = py(random);
            const std::uint8_t v = percent(random) < 50 ? 0 : 255;
            for (int y = y0; y < std::min(y0 + shape.blob, h); ++y)
                for (int x = x0; x < std::min(x0 + shape.blob, w); ++x) image[y * w + x] = v;
        }
    }
    return image;
}

// Orientation bytes of every kind: reliable, flagged unreliable, and without orientation.
Image RandomOrientation(std::size_t n, std::mt19937& random) {
    Image orientation(n);
    std::uniform_int_distribution<int> value(0, 255);
    for (auto& o : orientation) {
        const int v = value(random);
        o = static_cast<std::uint8_t>(v < 170 ? v % 120 : v < 220 ? (kUnreliable | v % 120) : 120 + v % 8);
    }
    return orientation;
}

TEST(MinutiaeBinaryStages, CleanupAndThinningMatchThePlainForms) {
    std::mt19937 random(20261231);
    for (const Shape& shape : kShapes) {
        for (int round = 0; round < 4; ++round) {
            const Size s{shape.width, shape.height};
            const Image input = RandomBinary(shape, random);
            const Image orientation = RandomOrientation(input.size(), random);
            SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " round " << round);

            Image fast = input, plain = input;
            MajorityFilter(fast.data(), s);
            PlainMajorityFilter(plain, s);
            ASSERT_EQ(fast, plain) << "majority";

            // Holes are filled on the noise itself, where regions of every size meet.
            fast = plain = input;
            FillSmallHoles(orientation.data(), fast.data(), s);
            PlainFillSmallHoles(orientation, plain, s);
            ASSERT_EQ(fast, plain) << "holes";

            WhitenUnreliable(fast.data(), orientation.data(), s);
            PlainWhitenUnreliable(orientation, plain);
            ASSERT_EQ(fast, plain) << "whiten";

            fast = plain = input;
            ThinRidges(fast.data(), s);
            PlainThinRidges(plain, s);
            ASSERT_EQ(fast, plain) << "thinning";

            fast = plain = input;
            CleanSkeleton(fast.data(), s);
            PlainCleanSkeleton(plain, s);
            ASSERT_EQ(fast, plain) << "skeleton";
        }
    }
}

// Grey values outside 0 and 255 count as white for thinning and as walls for hole
// filling, and are kept as they are.
TEST(MinutiaeBinaryStages, GreyPixelsAreKeptAndTreatedAsThePlainFormsTreatThem) {
    std::mt19937 random(7);
    const Shape shape{45, 37, 50, 3};
    const Size s{shape.width, shape.height};
    Image input = RandomBinary(shape, random);
    std::uniform_int_distribution<int> grey(1, 254), percent(0, 99);
    for (auto& v : input)
        if (percent(random) < 10) v = static_cast<std::uint8_t>(grey(random));
    const Image orientation = RandomOrientation(input.size(), random);

    Image fast = input, plain = input;
    FillSmallHoles(orientation.data(), fast.data(), s);
    PlainFillSmallHoles(orientation, plain, s);
    EXPECT_EQ(fast, plain);
    fast = plain = input;
    ThinRidges(fast.data(), s);
    PlainThinRidges(plain, s);
    EXPECT_EQ(fast, plain);
    fast = plain = input;
    MajorityFilter(fast.data(), s);
    PlainMajorityFilter(plain, s);
    EXPECT_EQ(fast, plain);
}

// Every neighbourhood of a black pixel, white given as 255 or as another grey value.
TEST(MinutiaeBinaryStages, CrossingNumbersOfEveryNeighbourhood) {
    const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (const std::uint8_t white : {std::uint8_t{255}, std::uint8_t{1}}) {
        for (int mask = 0; mask < 256; ++mask) {
            Image image(9, white);
            image[4] = 0;
            for (int k = 0; k < 8; ++k)
                if (mask >> k & 1) image[(1 + dy[k]) * 3 + 1 + dx[k]] = 0;
            int crossings = 0;
            for (int k = 0; k < 8; ++k) crossings += !(mask >> k & 1) && (mask >> ((k + 1) % 8) & 1);
            ASSERT_EQ(CrossingNumber(1, 1, image.data(), 3), crossings) << mask;
        }
    }
    Image white(9, 255);
    EXPECT_EQ(CrossingNumber(1, 1, white.data(), 3), -1);
}

TEST(MinutiaeBinaryStages, WindowMeasuresMatchThePlainForms) {
    std::mt19937 random(99);
    for (const Shape& shape : kShapes) {
        const Size s{shape.width, shape.height};
        SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height);
        Image image = RandomBinary(shape, random);
        std::uniform_int_distribution<int> grey(0, 255), percent(0, 99);
        for (auto& v : image)
            if (percent(random) < 10) v = static_cast<std::uint8_t>(grey(random));  // sums off the multiples of 255
        const Image orientation = RandomOrientation(image.size(), random);
        Image consistency(image.size());
        for (auto& v : consistency) v = static_cast<std::uint8_t>(grey(random) % 64);

        // Centres in the middle, at the corners, averaged from two points, and a point
        // that does not count; windows from one pixel to far beyond the image.
        const int w = shape.width, h = shape.height;
        struct Points { int count; int x[2], y[2], type[2]; };
        const Points sets[] = {{0, {}, {}, {}},
                               {1, {0, 0}, {0, 0}, {1, 0}},
                               {1, {w - 1, 0}, {h - 1, 0}, {0, 0}},
                               {2, {1, w - 2}, {h - 2, 1}, {1, 0}},
                               {2, {2, w / 3}, {3, h / 2}, {-1, 1}}};
        for (const Points& set : sets) {
            SingularList points{};
            points.count = set.count;
            for (int k = 0; k < set.count; ++k) {
                points.x[k] = static_cast<std::int16_t>(set.x[k]);
                points.y[k] = static_cast<std::int16_t>(set.y[k]);
                points.type[k] = static_cast<std::int16_t>(set.type[k]);
            }
            for (int r : {1, 4, 17, 64, 300})
                ASSERT_EQ(RidgeDensityAtCentre(points, orientation.data(), r, image.data(), s),
                          PlainRidgeDensity(points, orientation, r, image, s))
                    << "points " << set.count << " r " << r;
        }

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(OrientationDisagreement(x, y, orientation.data(), s), PlainDisagreement(x, y, orientation, s))
                    << x << "," << y;
                ASSERT_EQ(OrientationSpreadAt(x, y, orientation.data(), s), PlainSpread(x, y, orientation, s)) << x << "," << y;
            }

        CandidateList list{};
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w && list.count < kMaxCandidates; x += 5)
                list.items[list.count++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, 0};
        MinutiaQuality(list, consistency.data(), s);
        for (int i = 0; i < list.count; ++i)
            ASSERT_EQ(list.items[i].quality, PlainQuality(list.items[i].x, list.items[i].y, consistency, s))
                << list.items[i].x << "," << list.items[i].y;
    }
}

// Lists in raster order, as the scan leaves them, and shuffled; crowded enough for
// clusters, close pairs and facing endings.
TEST(MinutiaeBinaryStages, MinutiaFilterMatchesThePlainForm) {
    std::mt19937 random(5);
    const Size s{120, 100};
    Image orientation(120 * 100);
    std::uniform_int_distribution<int> value(0, 255), percent(0, 99), px(0, 119), py(0, 99), direction(-5, 239);
    for (int y = 0; y < 100; ++y)  // reliable but for one patch without orientation and one flagged unreliable
        for (int x = 0; x < 120; ++x)
            orientation[y * 120 + x] = static_cast<std::uint8_t>(x >= 90 && y < 30 ? 124 : x < 30 && y >= 70 ? kUnreliable | 7 : value(random) % 120);
    SingularList points{};
    points.count = 2;
    points.x[0] = 60, points.y[0] = 50, points.type[0] = 1;
    points.x[1] = 20, points.y[1] = 80, points.type[1] = 0;
    int kept = 0;
    for (int count : {0, 1, 40, 60, 80, 100, 120, 150, kMaxCandidates}) {
        for (bool shuffled : {false, true}) {
            CandidateList list{};
            list.count = count;
            for (int i = 0; i < count; ++i)
                list.items[i] = {static_cast<std::int16_t>(px(random)), static_cast<std::int16_t>(py(random)),
                                 static_cast<std::int16_t>(direction(random)), 0, static_cast<std::uint8_t>(percent(random) < 70 ? 0 : 1)};
            auto byRow = [](const MinutiaCandidate& a, const MinutiaCandidate& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
            std::sort(list.items, list.items + count, byRow);
            if (shuffled) std::shuffle(list.items, list.items + count, random);
            CandidateList plain = list;
            FilterMinutiae(list, points, orientation.data(), s);
            PlainFilterMinutiae(plain, points, orientation, s);
            ASSERT_EQ(list.count, plain.count) << count << (shuffled ? " shuffled" : "");
            kept += list.count;
            for (int i = 0; i < list.count; ++i) {
                ASSERT_EQ(list.items[i].x, plain.items[i].x) << i;
                ASSERT_EQ(list.items[i].y, plain.items[i].y) << i;
                ASSERT_EQ(list.items[i].direction, plain.items[i].direction) << i;
            }
        }
    }
    EXPECT_GT(kept, 0);  // the lists were not emptied by the border test alone
}

}  // namespace
}  // namespace vz::fp
