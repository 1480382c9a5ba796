// The encoder: normalize, transform, quantize, code, and write the segments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "scancore/wsq/codec.h"
#include "scancore/wsq/huffman.h"
#include "scancore/wsq/markers.h"
#include "scancore/wsq/quantizer.h"
#include "scancore/wsq/wavelet.h"
#include "scancore/wsq/wsq.h"

namespace vz::wsq {

using namespace detail;

namespace {

// The sum of the pixels, and their least and greatest value. Sums of up to
// 2^16 pixels fit 32 bits, which keeps the loop on whole vectors.
WSQ_VECTOR_CLONES std::uint64_t pixelRange(std::span<const std::uint8_t> image, std::uint8_t& lo,
                                           std::uint8_t& hi) {
    std::uint64_t sum = 0;
    // The limits start crossed over, so the first pixel sets both.
    std::uint8_t l = 255, h = 0;
    for (std::size_t at = 0; at < image.size(); at += 1 << 16) {
        const std::size_t end = std::min(image.size(), at + (1 << 16));
        // A full part adds up to at most 65536 * 255 = 16,711,680, well inside 32 bits, before it
        // goes into the 64-bit sum.
        std::uint32_t part = 0;
        for (std::size_t i = at; i < end; ++i) {
            const std::uint8_t v = image[i];
            l = v < l ? v : l;
            h = v > h ? v : h;
            part += v;
        }
        sum += part;
    }
    lo = l;
    hi = h;
    return sum;
}

WSQ_VECTOR_CLONES void normalize(const std::uint8_t* __restrict image, std::size_t n, float shift,
                                 float gain, float* __restrict plane) {
    for (std::size_t i = 0; i < n; ++i) plane[i] = (image[i] - shift) * gain;
}

void writeComment(ByteWriter& w, std::string_view text) {
    const auto at = w.beginSegment(kCOM);
    w.bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    w.endSegment(at);
}

// The attribute comment other tools read the resolution from.
std::string attributeComment(int width, int height, int ppi, double bitrate) {
    // The caller has already limited both sides to five digits and the bit rate to 8, so the text
    // stays well below 256 characters.
    char text[256];
    std::snprintf(text, sizeof text,
                  "NIST_COM 9\nPIX_WIDTH %d\nPIX_HEIGHT %d\nPIX_DEPTH 8\nPPI %d\nLOSSY 1\n"
                  "COLORSPACE GRAY\nCOMPRESSION WSQ\nWSQ_BITRATE %f",
                  width, height, ppi, bitrate);
    return text;
}

void writeTransformTable(ByteWriter& w, const Filters& f) {
    const auto at = w.beginSegment(kDTT);
    // Only half of each symmetric filter is held, middle coefficient included, while the file
    // wants the full length: 5 held values are announced as 9.
    w.u8(static_cast<unsigned>(2 * f.lo.size() - 1));
    w.u8(static_cast<unsigned>(2 * f.hi.size() - 1));
    for (float c : f.lo) writeSignedScaled32(w, c);
    for (float c : f.hi) writeSignedScaled32(w, c);
    w.endSegment(at);
}

void writeQuantTable(ByteWriter& w, const QuantTable& t) {
    const auto at = w.beginSegment(kDQT);
    writeScaled16(w, t.binCenter);
    // Width and zero bin alternate subband by subband, as readQuantTable expects them.
    for (int k = 0; k < kSubbands; ++k) {
        writeScaled16(w, t.q[k]);
        writeScaled16(w, t.zero[k]);
    }
    w.endSegment(at);
}

void writeFrame(ByteWriter& w, int width, int height, double mean, double scale) {
    const auto at = w.beginSegment(kSOF);
    w.u8(0);    // black
    w.u8(255);  // white
    // Height goes first, as in readFrame. Both fit 16 bits because larger sides were refused
    // earlier.
    w.u16(static_cast<unsigned>(height));
    w.u16(static_cast<unsigned>(width));
    writeScaled16(w, mean);
    writeScaled16(w, scale);
    w.u8(0);   // encoder number
    w.u16(0);  // software number
    w.endSegment(at);
}

void writeHuffmanTable(ByteWriter& w, int id, const HuffmanTable& t) {
    const auto at = w.beginSegment(kDHT);
    w.u8(static_cast<unsigned>(id));
    for (auto c : t.counts) w.u8(c);
    w.bytes(t.symbols);
    w.endSegment(at);
}

// The segment holds nothing but the table number and is closed before the coded data is appended.
// The data therefore lies outside the segment length, and a decoder has to find its end from the
// codes.
void writeBlock(ByteWriter& w, int tableId, std::span<const Symbol> symbols,
                const HuffmanTable& t, unsigned restartEvery) {
    const auto at = w.beginSegment(kSOB);
    w.u8(static_cast<unsigned>(tableId));
    w.endSegment(at);
    writeCoded(w.data(), symbols, t, restartEvery);
}

}  // namespace

namespace detail {

// encode() with the restart interval open to tests.
Encoded encodeWithRestarts(std::span<const std::uint8_t> pixels, int width, int height, int ppi,
                           double bitrate, std::string_view comment, unsigned restartEvery) {
    Encoded result;
    // The sides are checked on their own as well as by their product: a picture of 70000 x 1 has
    // few pixels, but its width would not fit the 16-bit header field.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        static_cast<std::int64_t>(width) * height > kMaxPixels) {
        result.error = "image size out of range";
        return result;
    }
    const std::size_t n = static_cast<std::size_t>(width) * height;
    // Surplus pixels are accepted and ignored; only the first width x height are used.
    if (pixels.size() < n) {
        result.error = "fewer pixels than width x height";
        return result;
    }
    // The comparisons are negated so that a NaN, which fails every comparison, is refused too.
    if (!(bitrate > 0) || !(bitrate <= kMaxBitRate)) {
        result.error = "bit rate must be above 0 and at most 8 bits per pixel";
        return result;
    }
    // The 16-bit segment length counts its own two bytes, which leaves 65533 for the text.
    if (comment.size() > 0xFFFF - 2) {
        result.error = "comment too long";
        return result;
    }
    try {
        const auto image = pixels.first(n);
        std::uint8_t lo = 255, hi = 0;
        const std::uint64_t sum = pixelRange(image, lo, hi);
        // Shift and scale are rounded first so the decoder undoes exactly these.
        const double mean = roundScaled16(static_cast<double>(sum) / n);
        // The pixel farthest from the mean sets the scale. With a mean of 100 and pixels from 20
        // to 228, the distances are 80 and 128, so the scale is 1 and the plane stays within -128
        // to 128.
        double scale = roundScaled16(std::max(hi - mean, mean - lo) / 128.0);
        // Without this, the reciprocal taken below would divide by zero.
        if (scale <= 0) scale = 1;  // a flat image: every coefficient is zero anyway

        // Every coefficient is written before it is read.
        const std::unique_ptr<float[]> storage(new float[n]);
        const std::span<float> plane(storage.get(), n);
        const float shift = static_cast<float>(mean), gain = static_cast<float>(1 / scale);
        normalize(image.data(), n, shift, gain, plane.data());
        const Layout layout = makeLayout(width, height);
        const Filters& filters = standardFilters();
        decompose(plane, width, layout, filters);
        // The order matters: the variances are measured on the transformed plane, the bin widths
        // follow from them and the bit rate, and widenToFit may still change the table. Quantizing
        // and writing must both use that final table, or the decoder would rebuild other values.
        QuantTable table = binWidths(subbandVariances(plane, width, layout), bitrate);
        widenToFit(table, plane, width, layout);

        std::array<std::vector<Symbol>, kBlocks> symbols;
        // All blocks are turned into symbols before anything is written, because the Huffman
        // tables are built from the symbol counts and must precede the codes that use them.
        for (int b = 0; b < kBlocks; ++b) symbols[b] = quantizeBlock(plane, width, layout, table, b);
        // The first block has a table of its own; the other two share one.
        SymbolCounts coarseCounts{}, fineCounts{};
        countSymbols(symbols[0], coarseCounts);
        // Both calls add to the same counts, so the shared table has a code for every symbol that
        // occurs in either block.
        countSymbols(symbols[1], fineCounts);
        countSymbols(symbols[2], fineCounts);
        const HuffmanTable coarse = buildTable(coarseCounts);
        const HuffmanTable fine = buildTable(fineCounts);

        ByteWriter w;
        w.u16(kSOI);
        // The attribute comment goes before the caller's own, so resolutionFrom sees it first and
        // its PPI line is the one taken.
        writeComment(w, attributeComment(width, height, ppi, bitrate));
        if (!comment.empty()) writeComment(w, comment);
        // The transform, quantization and frame segments must all stand before the first block;
        // decodeImage refuses a block that comes earlier.
        writeTransformTable(w, filters);
        writeQuantTable(w, table);
        writeFrame(w, width, height, mean, scale);
        // An interval of 0 means no restart markers, and then the segment is left out altogether.
        if (restartEvery) {
            const auto at = w.beginSegment(kDRT);
            w.u16(restartEvery);
            w.endSegment(at);
        }
        writeHuffmanTable(w, 0, coarse);
        writeBlock(w, 0, symbols[0], coarse, restartEvery);
        // Written once for two blocks: both name table 1, and the decoder keeps it until another
        // table takes that number.
        writeHuffmanTable(w, 1, fine);
        writeBlock(w, 1, symbols[1], fine, restartEvery);
        writeBlock(w, 1, symbols[2], fine, restartEvery);
        w.u16(kEOI);
        // The bytes are handed over only when the file is complete, so running out of memory
        // earlier leaves an error and no partial file.
        result.bytes = std::move(w.data());
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    return result;
}

}  // namespace detail

Encoded encode(std::span<const std::uint8_t> pixels, int width, int height, int ppi,
               double bitrate, std::string_view comment) {
    return encodeWithRestarts(pixels, width, height, ppi, bitrate, comment, 0);
}

}  // namespace vz::wsq
