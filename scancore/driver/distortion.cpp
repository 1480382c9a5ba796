#include "scancore/driver/distortion.h"

#include "platform/le_bytes.h"

#include <algorithm>
#include <cmath>

namespace scancore {
namespace {

int roundClamp(float v, int last) {
    int i = static_cast<int>(std::floor(v + 0.5f));
    return std::clamp(i, 0, last);
}

} // namespace

std::optional<CalibrationRecord> parseCalibrationRecord(const std::uint8_t* b) {
    if (!b || vz::readLe16(b) != 0x4241 || vz::readLe16(b + 2) != 0x0100)
        return std::nullopt;
    CalibrationRecord r;
    r.tableBytes = vz::readLe16(b + 4);
    r.columns = vz::readLe16(b + 6);
    r.rows = vz::readLe16(b + 8);
    r.sensorWidth = vz::readLe16(b + 10);
    r.sensorHeight = vz::readLe16(b + 12);
    // The height has no upper bound of its own; the stream never carries more than 1024 rows.
    if (r.tableBytes >= 5000 || r.columns < 4 || r.columns > 99 || r.rows < 4 || r.rows > 99 ||
        r.sensorWidth < 501 || r.sensorWidth > 1024 || r.sensorHeight <= 500 || r.sensorHeight > 1024)
        return std::nullopt;
    if (r.tableBytes < 2 * r.valuesNeeded())
        return std::nullopt;
    return r;
}

std::optional<CalibrationGrids> parseCalibrationTable(const CalibrationRecord& record,
                                                      const std::uint8_t* table, int bytes) {
    const int need = record.valuesNeeded();
    if (!table || bytes < 2 * need)
        return std::nullopt;
    const int limit = 10 * record.sensorWidth;
    std::vector<int> values(need);
    for (int i = 0; i < need; ++i) {
        int v = vz::readLe16Signed(table + 2 * i);
        if (v < 0 || v > limit)
            return std::nullopt;
        values[i] = v;
    }
    const int f = record.columns, g = record.rows, nodes = f * g;
    CalibrationGrids grids;
    grids.measuredX.resize(nodes);
    grids.measuredY.resize(nodes);
    grids.idealX.resize(nodes);
    grids.idealY.resize(nodes);
    for (int n = 0; n < nodes; ++n) {
        grids.measuredX[n] = values[2 * n] / 10.0f;
        grids.measuredY[n] = values[2 * n + 1] / 10.0f;
        grids.idealX[n] = values[2 * nodes + n % f] / 10.0f;
        grids.idealY[n] = values[2 * nodes + f + n / f] / 10.0f;
    }
    return grids;
}

std::optional<DistortionMap> DistortionMap::build(const CalibrationRecord& record,
                                                  const CalibrationGrids& grids) {
    const int w = record.sensorWidth, h = record.sensorHeight;
    const int f = record.columns, g = record.rows;
    if (w < kOutputSide || h < kOutputSide || grids.measuredX.size() != static_cast<std::size_t>(f * g))
        return std::nullopt;
    const int mw = w + 2, mh = h + 2;
    std::vector<float> mx(static_cast<std::size_t>(mw) * mh), my(mx.size());
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            mx[y * mw + x] = static_cast<float>(x);
            my[y * mw + x] = static_cast<float>(y);
        }

    auto node = [&](int r, int c) { return r * f + c; };
    for (int r = 0; r + 1 < g; ++r) {
        for (int c = 0; c + 1 < f; ++c) {
            const float x0 = grids.idealX[node(r, c)], x1 = grids.idealX[node(r, c + 1)];
            const float y0 = grids.idealY[node(r, c)], y1 = grids.idealY[node(r + 1, c)];
            if (x1 <= x0 || y1 <= y0)
                continue;
            const int n00 = node(r, c), n01 = node(r, c + 1), n10 = node(r + 1, c), n11 = node(r + 1, c + 1);
            const int top = roundClamp(y0, mh - 1), bottom = roundClamp(y1, mh - 1);
            const int left = roundClamp(x0, mw - 1), right = roundClamp(x1, mw - 1);
            for (int y = top; y <= bottom; ++y) {
                const float t = (y - y0) / (y1 - y0);
                // Down the cell's left and right edges, then across the row.
                const float lx = grids.measuredX[n00] + t * (grids.measuredX[n10] - grids.measuredX[n00]);
                const float ly = grids.measuredY[n00] + t * (grids.measuredY[n10] - grids.measuredY[n00]);
                const float rx = grids.measuredX[n01] + t * (grids.measuredX[n11] - grids.measuredX[n01]);
                const float ry = grids.measuredY[n01] + t * (grids.measuredY[n11] - grids.measuredY[n01]);
                for (int x = left; x <= right; ++x) {
                    const float s = (x - x0) / (x1 - x0);
                    mx[y * mw + x] = lx + s * (rx - lx);
                    my[y * mw + x] = ly + s * (ry - ly);
                }
            }
        }
    }
    for (int x = 0; x < mw; ++x) {
        mx[(mh - 1) * mw + x] = mx[(mh - 2) * mw + x];
        my[(mh - 1) * mw + x] = static_cast<float>(h - 1);
    }
    for (int y = 0; y < mh; ++y)
        mx[y * mw + mw - 1] = static_cast<float>(w - 1);

    // Fixed point with 8 fractional bits; every source stays inside the 672 x 672 frame with
    // its right and lower neighbours.
    constexpr int kMaxFixed = (kCorrectedFrameSide - 1) * 256 - 1;
    DistortionMap map;
    const std::size_t pixels = static_cast<std::size_t>(kOutputSide) * kOutputSide;
    map.fx_.resize(pixels);
    map.fy_.resize(pixels);
    const int rowIn = (h - kOutputSide) / 2, colIn = (w - kOutputSide) / 2;
    for (int oy = 0; oy < kOutputSide; ++oy) {
        for (int ox = 0; ox < kOutputSide; ++ox) {
            const std::size_t m = static_cast<std::size_t>(oy + rowIn) * mw + (ox + colIn);
            int fxp = std::clamp(static_cast<int>(mx[m] * 256.0f + 0.5f), 0, kMaxFixed);
            int fyp = std::clamp(static_cast<int>(my[m] * 256.0f + 0.5f), 0, kMaxFixed);
            const auto o = static_cast<std::uint32_t>(oy * kOutputSide + ox);
            const auto source = static_cast<std::uint32_t>((fyp >> 8) * kCorrectedFrameSide + (fxp >> 8));
            map.fx_[o] = static_cast<std::uint8_t>(fxp & 0xFF);
            map.fy_[o] = static_cast<std::uint8_t>(fyp & 0xFF);
            Run* last = map.runs_.empty() ? nullptr : &map.runs_.back();
            if (ox > 0 && last && last->source + last->length == source)
                ++last->length;
            else
                map.runs_.push_back(Run{o, source, 1});
        }
    }
    return map;
}

namespace {

// The bilinear blend of two source rows into `length` output pixels. Written as
// a (256 - f) + b f = 256 a + (b - a) f, which gives the same integers with three products.
void blendRow(const std::uint8_t* top, const std::uint8_t* bottom, const std::uint8_t* fx,
              const std::uint8_t* fy, std::uint8_t* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const int upper = (top[i] << 8) + (top[i + 1] - top[i]) * fx[i];
        const int lower = (bottom[i] << 8) + (bottom[i + 1] - bottom[i]) * fx[i];
        out[i] = static_cast<std::uint8_t>(((upper << 8) + (lower - upper) * fy[i]) >> 16);
    }
}

} // namespace

void DistortionMap::apply(const std::uint8_t* frame, std::uint8_t* output) const {
    for (const Run& run : runs_) {
        const std::uint8_t* top = frame + run.source;
        blendRow(top, top + kCorrectedFrameSide, fx_.data() + run.output, fy_.data() + run.output,
                 output + run.output, run.length);
    }
}

} // namespace scancore
