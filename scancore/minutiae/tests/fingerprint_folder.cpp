#include "scancore/minutiae/tests/fingerprint_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vz::fp::testing {

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ReadTiff(const std::vector<std::uint8_t>& b, FolderImage& out) {
    if (b.size() < 8) return false;
    const bool le = b[0] == 'I' && b[1] == 'I';
    if (!le && !(b[0] == 'M' && b[1] == 'M')) return false;
    auto u16 = [&](std::size_t o) -> std::uint32_t {
        if (o + 2 > b.size()) return 0;
        return le ? b[o] | (b[o + 1] << 8) : (b[o] << 8) | b[o + 1];
    };
    auto u32 = [&](std::size_t o) -> std::uint32_t {
        if (o + 4 > b.size()) return 0;
        return le ? b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24)
                  : (std::uint32_t(b[o]) << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3];
    };
    const std::uint32_t ifd = u32(4);
    const std::uint32_t n = u16(ifd);
    std::uint32_t width = 0, height = 0, bps = 8, compression = 1, stripCount = 0, stripOffsets = 0, offsetsType = 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const std::uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        const std::uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
        if (tag == 256) width = value;
        else if (tag == 257) height = value;
        else if (tag == 258) bps = value;
        else if (tag == 259) compression = value;
        else if (tag == 273) { stripCount = count; stripOffsets = value; offsetsType = type; }
    }
    if (!width || !height || bps != 8 || compression != 1 || width > 4000 || height > 4000) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<std::size_t>(width) * height, 255);
    std::size_t filled = 0;
    for (std::uint32_t s = 0; s < stripCount && filled < out.pixels.size(); ++s) {
        std::uint32_t off = stripOffsets;
        if (stripCount > 1) off = offsetsType == 3 ? u16(stripOffsets + 2 * s) : u32(stripOffsets + 4 * s);
        const std::size_t take = std::min(out.pixels.size() - filled, b.size() > off ? b.size() - off : 0);
        // A strip runs until the next one; the image is one contiguous run in practice.
        const std::size_t next = stripCount > 1 && s + 1 < stripCount
                                     ? static_cast<std::size_t>(offsetsType == 3 ? u16(stripOffsets + 2 * (s + 1)) : u32(stripOffsets + 4 * (s + 1))) - off
                                     : take;
        const std::size_t len = std::min(take, next);
        std::memcpy(out.pixels.data() + filled, b.data() + off, len);
        filled += len;
    }
    return filled == out.pixels.size();
}

bool ReadBmp(const std::vector<std::uint8_t>& b, FolderImage& out) {
    if (b.size() < 1078 || b[0] != 'B' || b[1] != 'M' || b[28] != 8) return false;
    auto s32 = [&](std::size_t o) { return static_cast<std::int32_t>(b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24)); };
    const int w = s32(18), h = s32(22), off = s32(10);
    if (w <= 0 || h <= 0 || w > 4000 || h > 4000) return false;
    const int stride = (w + 3) & ~3;
    if (static_cast<std::size_t>(off) + static_cast<std::size_t>(stride) * h > b.size()) return false;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) std::memcpy(&out.pixels[static_cast<std::size_t>(y) * w], &b[off + static_cast<std::size_t>(h - 1 - y) * stride], w);
    return true;
}

}  // namespace

std::vector<FolderImage> LoadFingerprintFolder(const std::string& folder) {
    std::vector<FolderImage> images;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string stem = entry.path().stem().string();
        const auto cut = stem.rfind('_');
        if (cut == std::string::npos) continue;
        FolderImage img;
        img.finger = stem.substr(0, cut);
        try {
            img.impression = std::stoi(stem.substr(cut + 1));
        } catch (...) {
            continue;
        }
        const auto bytes = ReadAll(entry.path());
        if (ReadTiff(bytes, img) || ReadBmp(bytes, img)) images.push_back(std::move(img));
    }
    std::sort(images.begin(), images.end(), [](const FolderImage& a, const FolderImage& b) {
        return a.finger != b.finger ? a.finger < b.finger : a.impression < b.impression;
    });
    return images;
}

FolderImage PadToCanvas(const FolderImage& image, int side) {
    FolderImage out = image;
    out.width = std::max(image.width, side);
    out.height = std::max(image.height, side);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 255);
    const int x0 = (out.width - image.width) / 2, y0 = (out.height - image.height) / 2;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&out.pixels[static_cast<std::size_t>(y0 + y) * out.width + x0], &image.pixels[static_cast<std::size_t>(y) * image.width], image.width);
    return out;
}

}  // namespace vz::fp::testing
