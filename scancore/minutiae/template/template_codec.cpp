#include "scancore/minutiae/template/template_codec.h"

#include <algorithm>
#include <cstring>

namespace vz::fp {

namespace {

constexpr int kHeader = 8;

void Put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

int Get16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// x, y as 9-bit values in three bytes (x high bits, then x low bit with y's ninth bit).
void PutPoint(std::uint8_t* p, int x, int y) {
    x &= 511;
    y &= 511;
    p[0] = static_cast<std::uint8_t>(x >> 1);
    p[1] = static_cast<std::uint8_t>(((x & 1) << 7) | ((y >> 8) & 1));
    p[2] = static_cast<std::uint8_t>(y & 255);
}

void GetPoint(const std::uint8_t* p, std::int16_t& x, std::int16_t& y) {
    x = static_cast<std::int16_t>(p[0] * 2 + (p[1] >> 7));
    y = static_cast<std::int16_t>((p[1] & 1) * 256 + p[2]);
}

int Nibble(std::uint8_t cell) { return cell >= 120 ? 15 : cell >> 3; }

// The two grid cells a packed byte holds, high nibble first.
struct CellPairs {
    std::uint8_t cells[256][2];
    CellPairs() {
        auto cell = [](int nib) { return nib == 15 ? kNoGridOrientation : static_cast<std::uint8_t>(nib * 8); };
        for (int b = 0; b < 256; ++b) {
            cells[b][0] = cell(b >> 4);
            cells[b][1] = cell(b & 15);
        }
    }
};
const CellPairs& Cells() {
    static const CellPairs pairs;
    return pairs;
}

// Walks the blocks of a template; `record` may be null (validation only).
bool Walk(const std::uint8_t* in, FeatureRecord* record) {
    const int used = Get16(in);
    if (used > kTemplateBytes) return false;
    int offset = in[3];
    while (offset < used) {
        if (offset + 2 > used) return false;
        const int tag = in[offset], raw = in[offset + 1];
        offset += 2;
        if (offset + raw >= used && tag != 'C' && tag != 'E') break;
        int length = raw;
        if (tag == 'C') {
            if (offset >= used) return false;
            length = (raw << 8) | in[offset];
        } else if (tag == 'E') {
            length = raw * 2;
        }
        if (length == 0) continue;
        if (offset + length > used) return false;
        const std::uint8_t* d = in + offset;
        switch (tag) {
            case 'A':
                if (length < 3 || d[0] > 10) return false;
                if (record) {
                    record->patternClass = d[0];
                    record->ridgeDensity = d[1];
                    record->ridgePeriod = d[2];
                }
                break;
            case 'B':
                if (length < 9) return false;
                if (record) {
                    std::int16_t* t = record->traceEnds;
                    t[0] = static_cast<std::int16_t>(d[0] * 2 + (d[1] >> 7));
                    t[1] = static_cast<std::int16_t>((d[1] & 127) * 4 + (d[2] >> 6));
                    t[2] = static_cast<std::int16_t>((d[2] & 63) * 8 + (d[3] >> 5));
                    t[3] = static_cast<std::int16_t>((d[3] & 31) * 16 + (d[4] >> 4));
                    t[4] = static_cast<std::int16_t>((d[4] & 15) * 32 + (d[5] >> 3));
                    t[5] = static_cast<std::int16_t>((d[5] & 7) * 64 + (d[6] >> 2));
                    t[6] = static_cast<std::int16_t>((d[6] & 3) * 128 + (d[7] >> 1));
                    t[7] = static_cast<std::int16_t>((d[7] & 1) * 256 + d[8]);
                }
                break;
            case 'C': {
                if (length < 3) return false;
                const int rows = d[1], cols = d[2], cells = rows * cols;
                if (cells > kGridCells || length < (cells + 1) / 2 + 3) return false;
                if (record) {
                    record->gridRows = static_cast<std::uint8_t>(rows);
                    record->gridCols = static_cast<std::uint8_t>(cols);
                    // A byte holds two cells; the last cell of an odd grid is the high nibble alone.
                    const std::uint8_t* packed = d + 3;
                    std::uint8_t* grid = record->grid;
                    const CellPairs& pairs = Cells();
                    int i = 0;
                    for (; i + 1 < cells; i += 2, ++packed) std::memcpy(grid + i, pairs.cells[*packed], 2);
                    if (i < cells) grid[i] = pairs.cells[*packed][0];
                }
                break;
            }
            case 'D': {
                const int n = d[0];
                if (n > kMaxSingular || length < 1 + 4 * n) return false;
                if (record) {
                    record->singularCount = static_cast<std::uint8_t>(n);
                    for (int k = 0; k < n; ++k) {
                        SingularPoint& p = record->singular[k];
                        GetPoint(d + 1 + 4 * k, p.x, p.y);
                        p.direction = d[4 + 4 * k];
                        p.isCore = p.direction != 255;
                    }
                }
                break;
            }
            case 'E': {
                if (raw <= 3) break;
                const int m = d[0];
                if (m > kMaxMinutiae || length < 1 + 6 * m) return false;
                if (record) {
                    record->minutiaCount = static_cast<std::uint8_t>(m);
                    for (int k = 0; k < m; ++k) {
                        const std::uint8_t* e = d + 1 + 6 * k;
                        MinutiaRecord& r = record->minutiae[k];
                        GetPoint(e, r.x, r.y);
                        r.angle = e[3];
                        r.orientationSpread = e[4];
                        r.quality = e[5] & 127;
                        r.type = e[5] >> 7;
                    }
                }
                break;
            }
            default:
                break;
        }
        offset += length;
    }
    return true;
}

}  // namespace

void EncodeTemplate(const FeatureRecord& record, std::uint8_t* out) {
    std::memset(out, 0, kTemplateBytes);
    out[2] = kFormatTag;
    out[3] = kHeader;
    Put16(out + 4, record.width);
    Put16(out + 6, record.height);
    int o = kHeader;
    out[o++] = 'A';
    out[o++] = 3;
    out[o++] = record.patternClass;
    out[o++] = record.ridgeDensity;
    out[o++] = record.ridgePeriod;

    int t[8];
    for (int i = 0; i < 8; ++i) t[i] = record.traceEnds[i] & 511;
    out[o++] = 'B';
    out[o++] = 9;
    out[o++] = static_cast<std::uint8_t>(t[0] >> 1);
    out[o++] = static_cast<std::uint8_t>(((t[0] & 1) << 7) | (t[1] >> 2));
    out[o++] = static_cast<std::uint8_t>(((t[1] & 3) << 6) | (t[2] >> 3));
    out[o++] = static_cast<std::uint8_t>(((t[2] & 7) << 5) | (t[3] >> 4));
    out[o++] = static_cast<std::uint8_t>(((t[3] & 15) << 4) | (t[4] >> 5));
    out[o++] = static_cast<std::uint8_t>(((t[4] & 31) << 3) | (t[5] >> 6));
    out[o++] = static_cast<std::uint8_t>(((t[5] & 63) << 2) | (t[6] >> 7));
    out[o++] = static_cast<std::uint8_t>(((t[6] & 127) << 1) | (t[7] >> 8));
    out[o++] = static_cast<std::uint8_t>(t[7] & 255);

    int rows = record.gridRows, cols = record.gridCols;
    if (rows * cols > kGridCells) rows = cols = 0;
    const int cells = rows * cols, n = (cells + 1) / 2 + 3;
    out[o++] = 'C';
    out[o++] = static_cast<std::uint8_t>(n >> 8);
    out[o++] = static_cast<std::uint8_t>(n & 255);
    out[o++] = static_cast<std::uint8_t>(rows);
    out[o++] = static_cast<std::uint8_t>(cols);
    for (int i = 0; i < cells; i += 2) {
        const int hi = Nibble(record.grid[i]), lo = i + 1 < cells ? Nibble(record.grid[i + 1]) : 15;
        out[o++] = static_cast<std::uint8_t>((hi << 4) | lo);
    }

    const int ns = std::min<int>(record.singularCount, kMaxSingular);
    out[o++] = 'D';
    out[o++] = static_cast<std::uint8_t>(1 + 4 * ns);
    out[o++] = static_cast<std::uint8_t>(ns);
    for (int k = 0; k < ns; ++k) {
        PutPoint(out + o, record.singular[k].x, record.singular[k].y);
        out[o + 3] = record.singular[k].direction;
        o += 4;
    }

    const int m = std::min<int>(record.minutiaCount, kMaxMinutiae);
    out[o++] = 'E';
    out[o++] = static_cast<std::uint8_t>((6 * m + 2) / 2);
    out[o++] = static_cast<std::uint8_t>(m);
    for (int k = 0; k < m; ++k) {
        const MinutiaRecord& r = record.minutiae[k];
        PutPoint(out + o, r.x, r.y);
        out[o + 3] = r.angle;
        out[o + 4] = r.orientationSpread;
        out[o + 5] = static_cast<std::uint8_t>(((r.type == 1) << 7) | (r.quality & 127));
        o += 6;
    }
    out[o++] = 0;
    Put16(out, o);
}

bool DecodeTemplate(const std::uint8_t* in, FeatureRecord& record) {
    std::memset(&record, 0, sizeof record);
    if (!in) return false;
    record.format = in[2];
    record.headerLength = in[3];
    record.width = static_cast<std::int16_t>(Get16(in + 4));
    record.height = static_cast<std::int16_t>(Get16(in + 6));
    if (!Walk(in, &record)) {
        std::memset(&record, 0, sizeof record);
        return false;
    }
    return true;
}

bool ValidateTemplate(const std::uint8_t* in) {
    if (!in) return false;
    const int used = Get16(in);
    if (used > kTemplateBytes || in[2] != kFormatTag || in[3] != kHeader || Get16(in + 4) != 400 ||
        Get16(in + 6) != 400)
        return false;
    // Every byte ORed in, with no exit on the way, so that the loop runs a vector at a time.
    std::uint8_t tail = 0;
    for (int i = std::max(used, kHeader); i < kTemplateBytes; ++i) tail |= in[i];
    if (tail != 0) return false;
    if (used <= kHeader) return true;
    return Walk(in, nullptr);
}

}  // namespace vz::fp
