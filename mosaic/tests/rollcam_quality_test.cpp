// rollcam's roll-quality rating on small fixtures of mask and image.
#include "mosaic.h"
#include "mosaic/rollcam/quality_rater.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vz::rollcam;
using vz::mosaic::testing::PrintOptions;
using vz::mosaic::testing::SyntheticPrint;
using Plane = std::vector<unsigned char>;

namespace {

constexpr int kW = 400, kH = 400;

Plane rectangleMask(int x0, int y0, int x1, int y1)
{
    Plane m(kW * kH, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m[y * kW + x] = 1;
    return m;
}

int rate(Plane& image, const Plane& mask, QualityRater* keep = nullptr)
{
    QualityRater local;
    QualityRater& rater = keep ? *keep : local;
    EXPECT_TRUE(rater.resize(kW, kH));
    return rater.rate(image.data(), mask.data());
}

} // namespace

TEST(RollcamQuality, FaultCodesInOrderOfPrecedence)
{
    struct Case {
        const char* what;
        Plane mask;
        int grey;
        int expected;
    } cases[] = {
        // Less than half of 80 % of the frame: too small, whatever else is wrong.
        {"small and wet", rectangleMask(150, 150, 250, 250), 40, MOSAIC_ERROR_AREA_TOO_SMALL},
        {"pressed right", rectangleMask(168, 0, 400, 400), 75, MOSAIC_ERROR_PRESS_RIGHT},
        {"pressed left", rectangleMask(0, 0, 232, 400), 75, MOSAIC_ERROR_PRESS_LEFT},
        {"pressed low", rectangleMask(0, 168, 400, 400), 75, MOSAIC_ERROR_PRESS_LOW},
        {"wet", rectangleMask(20, 20, 380, 380), 75, MOSAIC_ERROR_TOO_WET},
        {"dry", rectangleMask(20, 20, 380, 380), 231, MOSAIC_ERROR_TOO_DRY},
    };
    for (Case& c : cases) {
        Plane image(kW * kH, static_cast<unsigned char>(c.grey));
        EXPECT_EQ(rate(image, c.mask), c.expected) << c.what;
    }
}

TEST(RollcamQuality, EmptyFingerAreaIsTooSmall)
{
    Plane image(kW * kH, 255), mask(kW * kH, 0);
    EXPECT_EQ(rate(image, mask), MOSAIC_ERROR_AREA_TOO_SMALL);
}

TEST(RollcamQuality, CleanPrintScoresWithinHundredAndMarksItsCore)
{
    // The finger fills the whole frame (area ratio 1.25) with the core where it
    // is expected: the score must still stay within 0..100.
    PrintOptions o;
    o.width = kW;
    o.height = kH;
    o.centreX = kW / 2.0;
    o.centreY = kH / 2.0;
    o.halfWidth = o.halfHeight = 1000;
    SyntheticPrint print(o);
    Plane image = print.image();
    Plane mask(kW * kH, 1);
    QualityRater rater;
    const int result = rate(image, mask, &rater);
    EXPECT_GE(result, 90);
    EXPECT_LE(result, 100);

    const CorePosition core = findCoreBlock(print.image().data(), mask.data(), kW, kH);
    ASSERT_TRUE(core.found);
    // Within three blocks of the centre of the rings.
    EXPECT_NEAR(core.x, kW / 2.0, 24);
    EXPECT_NEAR(core.y, kH / 2.0 - o.coreAbove, 24);
    for (int y = core.y - 4; y <= core.y + 4; ++y)
        for (int x = core.x - 4; x <= core.x + 4; ++x)
            ASSERT_EQ(image[y * kW + x], 255) << x << "," << y;
}

TEST(RollcamQuality, WhitensEverythingOutsideTheFinger)
{
    PrintOptions o;
    o.width = kW;
    o.height = kH;
    o.centreX = 200;
    o.centreY = 200;
    o.halfWidth = 190;
    o.halfHeight = 199;
    SyntheticPrint print(o);
    Plane image = print.image();
    for (auto& p : image)
        if (p == 255)
            p = 240; // a grey background, so the whitening shows
    Plane mask(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            mask[y * kW + x] = print.inFinger(x, y);
    rate(image, mask);
    for (int i = 0; i < kW * kH; ++i) {
        if (!mask[i]) {
            ASSERT_EQ(image[i], 255) << i;
        }
    }
}
