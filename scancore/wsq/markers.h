// Byte-level reading and writing of WSQ marker segments.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vz::wsq::detail {

enum Marker : std::uint16_t {
    kSOI = 0xFFA0,
    kEOI = 0xFFA1,
    kSOF = 0xFFA2,
    kSOB = 0xFFA3,
    kDTT = 0xFFA4,
    kDQT = 0xFFA5,
    kDHT = 0xFFA6,
    kDRT = 0xFFA7,
    kCOM = 0xFFA8,
    kRST0 = 0xFFB0,
    kRST7 = 0xFFB7,
};

// Every fault found while reading a file; decode() turns it into its error text.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteWriter {
public:
    void u8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v >> 8); u8(v); }
    void u32(std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); }
    void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Opens a segment with a length field patched by endSegment().
    std::size_t beginSegment(Marker m) { u16(m); u16(0); return out_.size() - 2; }
    void endSegment(std::size_t at);
    std::vector<std::uint8_t>& data() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
    unsigned u8();
    unsigned u16();
    std::uint32_t u32();
    std::span<const std::uint8_t> take(std::size_t n);
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p);
    std::size_t left() const { return in_.size() - pos_; }
    std::span<const std::uint8_t> all() const { return in_; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

// Numbers are stored as an integer and a power of ten to divide it by.
// The writer keeps as many decimals as the integer field holds.
double readScaled16(ByteReader& r);               // exponent byte, 16-bit value
void writeScaled16(ByteWriter& w, double v);      // v >= 0
double readSignedScaled32(ByteReader& r);         // sign byte, exponent byte, 32-bit value
void writeSignedScaled32(ByteWriter& w, double v);
// The value a decoder reads back after writeScaled16(v).
double roundScaled16(double v);

}  // namespace vz::wsq::detail
