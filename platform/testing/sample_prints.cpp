#include "platform/testing/sample_prints.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vz::test {

namespace {

struct TiffBytes {
    const std::vector<std::uint8_t>& b;
    bool little;
    bool has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
    std::uint32_t u16(std::size_t at) const {
        return little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        return little ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24
                      : std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    }
    // A field's first value (type 3 SHORT or 4 LONG), or its i-th from the value list.
    std::optional<std::uint32_t> value(std::size_t entry, std::uint32_t i) const {
        const std::uint32_t type = u16(entry + 2), count = u32(entry + 4);
        const std::size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (size == 0 || i >= count) return std::nullopt;
        std::size_t at = size * count <= 4 ? entry + 8 : u32(entry + 8);
        at += size * i;
        if (!has(at, size)) return std::nullopt;
        return size == 2 ? u16(at) : u32(at);
    }
};

}  // namespace

std::filesystem::path sharedDataFolder() { return VIDAZO_SHARED_DATA; }

std::optional<GreyPicture> loadGreyTiff(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return std::nullopt;
    const TiffBytes t{bytes, bytes[0] == 'I'};
    const std::size_t ifd = t.u32(4);
    if (!t.has(ifd, 2)) return std::nullopt;
    const std::uint32_t entries = t.u16(ifd);
    if (!t.has(ifd + 2, 12 * std::size_t(entries))) return std::nullopt;

    std::uint32_t width = 0, height = 0, bits = 8, compression = 1, rowsPerStrip = 0xFFFFFFFF;
    std::size_t offsetsEntry = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t e = ifd + 2 + 12 * std::size_t(i);
        const std::uint32_t tag = t.u16(e);
        const auto v = t.value(e, 0);
        if (!v) continue;
        switch (tag) {
        case 256: width = *v; break;
        case 257: height = *v; break;
        case 258: bits = *v; break;
        case 259: compression = *v; break;
        case 273: offsetsEntry = e; break;
        case 278: rowsPerStrip = *v; break;
        }
    }
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || bits != 8 || compression != 1 ||
        offsetsEntry == 0)
        return std::nullopt;

    GreyPicture picture{int(width), int(height), {}};
    picture.pixels.reserve(std::size_t(width) * height);
    const std::uint32_t rows = rowsPerStrip == 0 ? height : rowsPerStrip;
    for (std::uint32_t strip = 0; picture.pixels.size() < std::size_t(width) * height; ++strip) {
        const auto offset = t.value(offsetsEntry, strip);
        if (!offset) return std::nullopt;
        const std::size_t left = std::size_t(width) * height - picture.pixels.size();
        const std::size_t take = std::min<std::size_t>(left, std::size_t(width) * std::min(rows, height));
        if (!t.has(*offset, take)) return std::nullopt;
        picture.pixels.insert(picture.pixels.end(), bytes.begin() + *offset, bytes.begin() + *offset + take);
    }
    return picture;
}

std::optional<GreyPicture> samplePrint(int finger, int impression) {
    return loadGreyTiff(sharedDataFolder() / "fingerprints" / "fvc2002-db1b" /
                        (std::to_string(finger) + "_" + std::to_string(impression) + ".tif"));
}

}  // namespace vz::test
