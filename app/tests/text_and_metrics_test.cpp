#include "app/core/screen_metrics.h"
#include "app/core/text_escapes.h"

#include <gtest/gtest.h>

namespace vz::app {
namespace {

TEST(AppUnicodeEscapes, DecodesUnitsAndDropsTheRest)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\u4e2d\\u6587", "中文"},
        {"ok:\\u767B\\u5F55\\u6210\\u529F!", "登录成功"},
        {"\\ud83d\\ude00x", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"\\u4e2d", "中"},
        {"\\u4e2", ""},       // five bytes or fewer
        {"abcdef", ""},
        {"\\u12G4\\u0041", "A"},
        {"\\\\u0041", "A"},
        {"", ""},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(decodeUnicodeEscapes(text), decoded) << text;
}

TEST(AppScreenMetrics, FactorAndLogoByDpi)
{
    const struct {
        int dpi;
        double factor;
        const char* logo;
        int banner;
    } cases[] = {{96, 1.0, "AppData/logo.jpg", 58},     {120, 1.25, "AppData/logo@125.jpg", 72},
                 {144, 1.5, "AppData/logo@150.jpg", 87}, {168, 1.75, "AppData/logo@175.jpg", 101},
                 {192, 2.0, "AppData/logo@200.jpg", 116}, {110, 1.0, "AppData/logo.jpg", 58}};
    for (const auto& c : cases) {
        EXPECT_EQ(dpiFactor(c.dpi), c.factor) << c.dpi;
        EXPECT_EQ(logoFileName(c.dpi), c.logo) << c.dpi;
        EXPECT_EQ(static_cast<int>(58 * dpiFactor(c.dpi)), c.banner) << c.dpi;
    }
}

} // namespace
} // namespace vz::app
