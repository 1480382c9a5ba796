#include "scancore/imaging/direction.h"

#include <cmath>
#include <cstdlib>

namespace vz::fp {

namespace {

DirectionTables Build() {
    DirectionTables t{};
    const double unit = 1.5 * M_PI / 180.0;
    for (int dy = 0; dy < 50; ++dy) {
        for (int dx = 0; dx < 50; ++dx) {
            int v = 60;
            if (dx != 0 || dy != 0) v = static_cast<int>(std::lround(std::atan2(double(dy), double(dx)) / unit));
            t.atan[dy * 50 + dx] = static_cast<std::uint8_t>(v);
        }
    }
    // Single precision, with the last bit of the product lost before truncation: values
    // that are whole numbers come out one closer to zero (cos 180 deg is -16383), as in
    // the tables the stored templates were made with.
    for (int k = 0; k < kTurn; ++k) {
        const double a = k * 1.5 * M_PI / 180.0;
        const float c = std::nextafter(16384.0f * static_cast<float>(std::cos(a)), 0.0f);
        const float s = std::nextafter(16384.0f * static_cast<float>(std::sin(a)), 0.0f);
        t.cos[k] = static_cast<int>(c);
        t.sin[k] = static_cast<int>(s);
    }
    return t;
}

}  // namespace

const DirectionTables& Tables() {
    static const DirectionTables tables = Build();
    return tables;
}

}  // namespace vz::fp
