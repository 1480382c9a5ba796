#include "platform/base64.h"

namespace vz {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbolValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Collects 6-bit symbols and hands out each whole byte.
class SymbolReader {
public:
    template <typename Out>
    void add(int value, Out&& out)
    {
        acc_ = acc_ << 6 | static_cast<std::uint32_t>(value);
        bits_ += 6;
        if (bits_ >= 8) {
            bits_ -= 8;
            out(static_cast<std::uint8_t>(acc_ >> bits_ & 0xFF));
        }
    }

private:
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 | (left > 1 ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += left > 1 ? kAlphabet[n >> 6 & 63] : '=';
        out += left > 2 ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    return base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> out;
    SymbolReader reader;
    std::size_t symbols = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        const int value = symbolValue(c);
        if (value < 0 || padding > 0)
            return std::nullopt; // a stray character, or data after the padding
        reader.add(value, [&out](std::uint8_t b) { out.push_back(b); });
        ++symbols;
    }
    if (symbols % 4 != 0 || padding > 2)
        return std::nullopt;
    return out;
}

std::string base64DecodeLeading(std::string_view text)
{
    std::string out;
    SymbolReader reader;
    for (char c : text) {
        const int value = symbolValue(c);
        if (value < 0)
            break;
        reader.add(value, [&out](std::uint8_t b) { out += static_cast<char>(b); });
    }
    return out;
}

} // namespace vz
