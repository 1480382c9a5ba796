// The decoder: read the segments, decode and dequantize each block, then
// undo the transform and the normalization.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "scancore/wsq/codec.h"
#include "scancore/wsq/huffman.h"
#include "scancore/wsq/markers.h"
#include "scancore/wsq/quantizer.h"
#include "scancore/wsq/wavelet.h"

namespace vz::wsq {

using namespace detail;

namespace {

// What the frame header says about the picture. A plane value v becomes the pixel v * scale +
// mean, so the defaults would leave values unchanged.
struct Frame {
    int width = 0, height = 0;
    double mean = 0, scale = 1;
};

// Thrown by readFrame and caught in decode. It is kept apart from FormatError because the data may
// be sound, and it carries the size so that the caller still learns it.
struct TooLarge {
    int width, height;
};

// "PPI n" from an attribute comment, or -1.
int resolutionFrom(std::span<const std::uint8_t> text) {
    const std::string s(text.begin(), text.end());
    if (s.rfind("NIST_COM", 0) != 0) return -1;
    for (std::size_t at = 0; at < s.size();) {
        // A last line without a newline gives npos, which min turns into the end of the text. Then
        // at becomes size + 1 and the loop ends.
        const std::size_t end = std::min(s.find('\n', at), s.size());
        const std::string line = s.substr(at, end - at);
        if (line.rfind("PPI ", 0) == 0) {
            try {
                // "PPI 500" gives 500. stoi throws when there is no number or it does not fit an
                // int, and both cases end as -1.
                return std::stoi(line.substr(4));
            } catch (const std::exception&) {
                return -1;
            }
        }
        at = end + 1;
    }
    return -1;
}

// The table carries one half of each filter with its middle coefficient, so a length of 9 is
// followed by 5 values. writeTransformTable does the reverse with 2 * 5 - 1. Zero counts as even
// and is refused, so neither filter can come out empty.
Filters readTransformTable(ByteReader& r) {
    const unsigned lowLength = r.u8(), highLength = r.u8();
    // Odd lengths only: even-length filter banks need a different extension.
    auto valid = [](unsigned n) { return n % 2 == 1 && n <= kMaxFilterLength; };
    if (!valid(lowLength) || !valid(highLength))
        throw FormatError("unsupported transform filters");
    Filters f;
    for (unsigned i = 0; i < (lowLength + 1) / 2; ++i)
        f.lo.push_back(static_cast<float>(readSignedScaled32(r)));
    for (unsigned i = 0; i < (highLength + 1) / 2; ++i)
        f.hi.push_back(static_cast<float>(readSignedScaled32(r)));
    return f;
}

// The order is the bin centre, then the bin width and zero bin width of each subband in turn. It
// must stay the same as in writeQuantTable.
QuantTable readQuantTable(ByteReader& r) {
    QuantTable t;
    t.binCenter = readScaled16(r);
    for (int k = 0; k < kSubbands; ++k) {
        t.q[k] = readScaled16(r);
        t.zero[k] = readScaled16(r);
    }
    return t;
}

void readHuffmanTables(ByteReader& r, std::array<std::optional<HuffmanTable>, kHuffmanTables>& out) {
    // One segment may hold several tables back to back, so reading goes on until the segment is
    // used up. A table with a number seen before replaces the earlier one.
    do {
        const unsigned id = r.u8();
        if (id >= kHuffmanTables) throw FormatError("bad Huffman table number");
        HuffmanTable t;
        unsigned total = 0;
        // Each count is stored first and then added. The sum tells how many symbol bytes follow,
        // so it is checked before that many are taken.
        for (auto& c : t.counts) total += c = static_cast<std::uint8_t>(r.u8());
        if (total == 0 || total > 256) throw FormatError("bad Huffman table");
        const auto symbols = r.take(total);
        t.symbols.assign(symbols.begin(), symbols.end());
        out[id] = std::move(t);
    } while (r.left() > 0);
}

Frame readFrame(ByteReader& r, std::int64_t maxPixels) {
    Frame f;
    r.u8();  // black
    r.u8();  // white
    // The height comes before the width in the file.
    f.height = static_cast<int>(r.u16());
    f.width = static_cast<int>(r.u16());
    f.mean = readScaled16(r);
    f.scale = readScaled16(r);
    if (f.width < 1 || f.height < 1) throw FormatError("bad image size");
    // The product is formed in 64 bits, since 65535 x 65535 would overflow an int. The caller can
    // lower the limit but not raise it above kMaxPixels, and the check comes before the plane is
    // allocated.
    if (static_cast<std::int64_t>(f.width) * f.height > std::min(maxPixels, kMaxPixels))
        throw TooLarge{f.width, f.height};
    return f;
}

// Decodes the coded data of one block into the plane; returns the position
// of the marker behind it.
std::size_t readBlock(std::span<const std::uint8_t> bytes, std::size_t pos, const HuffmanTable& table,
                      std::vector<float>& plane, int width, const Layout& layout,
                      const QuantTable& quant, int block) {
    CodeReader codes(bytes, pos, table);
    BlockDequantizer out(plane, width, layout, quant, block);
    // The block has no stored symbol count; it ends when the dequantizer has all the coefficients
    // that the layout and quantization table call for.
    while (out.remaining() > 0) {
        std::size_t run;
        int value;
        codes.next(run, value);
        // Each step yields either a run of zeros or, with run at 0, a single value. The run is
        // checked before it is skipped, so damaged data cannot move the position beyond the block.
        if (run > out.remaining()) throw FormatError("zero run past the end of its block");
        if (run > 0) out.skip(run);
        else out.put(value);
    }
    return codes.finish();
}

// Undoes the normalization. Rounded by truncating a value clamped into
// range; a NaN from absurd filters fails the first test and ends up as 0.
void toPixels(const float* __restrict from, std::size_t n, float scale, float mean,
              std::uint8_t* __restrict to) {
    // The half is added once here so that truncation rounds to nearest: 127.7 becomes 128.2 and
    // then 128.
    const float shift = mean + 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        float v = from[i] * scale + shift;
        // Both limits are applied before the conversion, because converting a float that does not
        // fit an int is undefined.
        v = v > 0.0f ? v : 0.0f;
        v = v < 255.0f ? v : 255.0f;
        to[i] = static_cast<std::uint8_t>(static_cast<int>(v));
    }
}

// Walks the segments up to the end marker and keeps the latest tables, decoding each block as it
// is met. The transform is undone once, after the last block, since it needs the complete plane.
Image decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    ByteReader in(bytes);
    if (in.left() < 2 || in.u16() != kSOI) throw FormatError("not a WSQ file");

    Image image;
    std::optional<Filters> filters;
    std::optional<QuantTable> quant;
    std::optional<Frame> frame;
    std::array<std::optional<HuffmanTable>, kHuffmanTables> tables;
    Layout layout;
    std::vector<float> plane;
    std::array<bool, kBlocks> decoded{};
    int block = 0;

    for (;;) {
        const unsigned marker = in.u16();
        if (marker == kEOI) break;
        if (marker < kSOI || marker > kCOM) throw FormatError("unexpected marker");
        const unsigned length = in.u16();
        // The length includes its own two bytes. A smaller value would wrap around in the unsigned
        // subtraction below.
        if (length < 2) throw FormatError("bad segment length");
        ByteReader seg(in.take(length - 2));
        switch (marker) {
        case kCOM:
            // The first comment that yields a resolution wins; later ones are not searched.
            if (image.ppi < 0) image.ppi = resolutionFrom(seg.all());
            continue;  // the rest of a comment is free text
        case kDTT: filters = readTransformTable(seg); break;
        case kDQT: quant = readQuantTable(seg); break;
        case kDHT: readHuffmanTables(seg, tables); break;
        // The restart interval is read and dropped, as readBlock does not need it.
        case kDRT: seg.u16(); break;
        case kSOF:
            // Layout and plane are built from the first header, so a second one with another size
            // would no longer match them.
            if (frame) throw FormatError("second frame header");
            frame = readFrame(seg, maxPixels);
            seg.u8();   // encoder number
            seg.u16();  // software number
            break;
        case kSOB: {
            const unsigned id = seg.u8();
            if (!frame || !filters || !quant) throw FormatError("block before its tables");
            if (block >= kBlocks) throw FormatError("too many blocks");
            if (id >= kHuffmanTables || !tables[id]) throw FormatError("block uses a missing Huffman table");
            // The plane is made at the first block, when the size is known, and the later blocks
            // share it.
            if (plane.empty()) {
                layout = makeLayout(frame->width, frame->height);
                plane.assign(static_cast<std::size_t>(frame->width) * frame->height, 0.0f);
            }
            // The coded data is not covered by the segment length. After take, the reader stands
            // on its first byte, and seek moves it to the marker behind the data. Blocks carry no
            // number: their order in the file decides which part of the plane they fill.
            in.seek(readBlock(bytes, in.pos(), *tables[id], plane, frame->width, layout, *quant, block));
            decoded[block++] = true;
            break;
        }
        default: throw FormatError("unexpected marker");  // SOI again
        }
        // The readers above must use up their segment exactly; leftover bytes mean a wrong length
        // or damaged contents.
        if (seg.left() != 0) throw FormatError("bad segment length");
    }
    if (!frame || !quant || !filters) throw FormatError("missing frame or tables");
    // A file without any block still gets a plane of zeros. It passes the check below only if the
    // quantization table leaves every block without coefficients.
    if (plane.empty()) {
        layout = makeLayout(frame->width, frame->height);
        plane.assign(static_cast<std::size_t>(frame->width) * frame->height, 0.0f);
    }
    for (int b = 0; b < kBlocks; ++b)
        if (!decoded[b] && blockLength(layout, *quant, b) > 0) throw FormatError("missing block");

    reconstruct(plane, frame->width, layout, *filters);
    image.width = frame->width;
    image.height = frame->height;
    image.pixels.resize(plane.size());
    toPixels(plane.data(), plane.size(), static_cast<float>(frame->scale),
             static_cast<float>(frame->mean), image.pixels.data());
    return image;
}

}  // namespace

// Turns the expected failures into an error text instead of letting them out. The image is
// assigned only on success, so after a failure it has no pixels; for an oversized picture just the
// width and height are filled in.
Decoded decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
    Decoded d;
    try {
        d.image = decodeImage(bytes, maxPixels);
    } catch (const TooLarge& size) {
        d.tooLarge = true;
        d.image.width = size.width;
        d.image.height = size.height;
        d.error = "image of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                  " pixels is larger than allowed";
    } catch (const FormatError& e) {
        d.error = std::string("damaged WSQ data: ") + e.what();
    } catch (const std::bad_alloc&) {
        d.error = "out of memory";
    }
    return d;
}

}  // namespace vz::wsq
