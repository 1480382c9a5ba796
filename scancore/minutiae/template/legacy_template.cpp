// The older short-array template (little-endian words: count, two values, a spare word,
// then x, y, angle in degrees and grade per minutia), recognised and converted.
#include <algorithm>
#include <cstring>

#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

namespace {

constexpr int kMaxLegacy = 127;

int Word(const std::uint8_t* in, int index) {
    return static_cast<std::int16_t>(in[2 * index] | (in[2 * index + 1] << 8));
}

struct LegacyMinutia {
    int x, y, angle, grade;
};

LegacyMinutia Record(const std::uint8_t* in, int k) {
    return {Word(in, 4 + 4 * k), Word(in, 5 + 4 * k), Word(in, 6 + 4 * k), Word(in, 7 + 4 * k)};
}

}  // namespace

bool IsLegacyTemplate(const std::uint8_t* in) {
    if (!in) return false;
    const int count = Word(in, 0);
    if (count <= 0 || count > 150) return false;
    for (int i = 1; i <= 2; ++i)
        if (Word(in, i) < 0 || Word(in, i) > 399) return false;
    int inRange = 0;
    for (int k = 0; k < std::min(count, kMaxLegacy); ++k) {
        const LegacyMinutia m = Record(in, k);
        if (m.x >= 0 && m.x <= 399 && m.y >= 0 && m.y <= 399 && m.angle >= -180 && m.angle <= 180 && m.grade >= 1 &&
            m.grade <= 8)
            ++inRange;
    }
    return inRange * 100 > 95 * count;
}

int ClassifyTemplateKind(const std::uint8_t* in) {
    const bool tagged = ValidateTemplate(in), legacy = IsLegacyTemplate(in);
    return (tagged ? 2 : 0) | (legacy ? 1 : 0);
}

int ConvertLegacyTemplate(const std::uint8_t* legacy, std::uint8_t* out) {
    if (!legacy || !out) return -100;
    const int count = Word(legacy, 0);
    if (count < 3 || count > kMaxLegacy) return -110;
    FeatureRecord r;
    std::memset(&r, 0, sizeof r);
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.patternClass = kClassNoCore;
    r.gridCols = r.gridRows = 25;
    std::fill(r.grid, r.grid + kGridCells, std::uint8_t(100));
    int n = 0;
    for (int grade = 8; grade >= 1 && n < kMaxMinutiae; --grade) {
        for (int k = 0; k < count && n < kMaxMinutiae; ++k) {
            const LegacyMinutia m = Record(legacy, k);
            if (m.grade != grade) continue;
            const int a = m.angle < 0 ? m.angle + 360 : m.angle;
            MinutiaRecord& o = r.minutiae[n++];
            o.x = static_cast<std::int16_t>(std::clamp(m.x, 0, 511));
            o.y = static_cast<std::int16_t>(std::clamp(m.y, 0, 511));
            // Taken modulo a full turn, so that 0 degrees gives direction 0 rather than 240.
            o.angle = static_cast<std::uint8_t>(((240 - (2 * a + 1) / 3) % 240 + 240) % 240);
            o.orientationSpread = 30;
            o.quality = static_cast<std::uint8_t>(5 * grade + 20);
            o.type = 0;
        }
    }
    r.minutiaCount = static_cast<std::uint8_t>(n);
    EncodeTemplate(r, out);
    return 1;
}

}  // namespace vz::fp
