#include "scancore/wsq/markers.h"

#include <cmath>

namespace vz::wsq::detail {

void ByteWriter::endSegment(std::size_t at) {
    const std::size_t len = out_.size() - at;
    if (len > 0xFFFF) throw std::length_error("WSQ segment too long");
    out_[at] = static_cast<std::uint8_t>(len >> 8);
    out_[at + 1] = static_cast<std::uint8_t>(len);
}

unsigned ByteReader::u8() {
    if (pos_ >= in_.size()) throw FormatError("unexpected end of data");
    return in_[pos_++];
}

unsigned ByteReader::u16() {
    const unsigned hi = u8();
    return (hi << 8) | u8();
}

std::uint32_t ByteReader::u32() {
    const std::uint32_t hi = u16();
    return (hi << 16) | u16();
}

std::span<const std::uint8_t> ByteReader::take(std::size_t n) {
    if (n > left()) throw FormatError("unexpected end of data");
    auto s = in_.subspan(pos_, n);
    pos_ += n;
    return s;
}

void ByteReader::seek(std::size_t p) {
    if (p > in_.size()) throw FormatError("unexpected end of data");
    pos_ = p;
}

namespace {

// Largest exponent whose scaled value still fits `limit`.
void toScaled(double v, double limit, unsigned& exponent, double& value) {
    exponent = 0;
    value = std::round(v);
    if (!(v > 0)) { value = 0; return; }
    while (exponent < 20 && std::round(v * std::pow(10.0, exponent + 1)) <= limit) ++exponent;
    value = std::round(v * std::pow(10.0, exponent));
    if (value > limit) value = limit;
}

}  // namespace

double readScaled16(ByteReader& r) {
    const unsigned e = r.u8();
    const unsigned v = r.u16();
    return v / std::pow(10.0, e);
}

void writeScaled16(ByteWriter& w, double v) {
    unsigned e;
    double value;
    toScaled(v, 65535.0, e, value);
    w.u8(e);
    w.u16(static_cast<unsigned>(value));
}

double roundScaled16(double v) {
    unsigned e;
    double value;
    toScaled(v, 65535.0, e, value);
    return value / std::pow(10.0, e);
}

double readSignedScaled32(ByteReader& r) {
    const unsigned sign = r.u8();
    const unsigned e = r.u8();
    const double v = r.u32() / std::pow(10.0, e);
    if (sign > 1) throw FormatError("bad sign in transform table");
    return sign ? -v : v;
}

void writeSignedScaled32(ByteWriter& w, double v) {
    unsigned e;
    double value;
    toScaled(std::fabs(v), 4294967295.0, e, value);
    w.u8(v < 0 ? 1 : 0);
    w.u8(e);
    w.u32(static_cast<std::uint32_t>(value));
}

}  // namespace vz::wsq::detail
