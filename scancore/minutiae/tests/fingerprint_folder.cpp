#include "scancore/minutiae/tests/fingerprint_folder.h"

#include "platform/testing/sample_prints.h"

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
        if (auto tiff = vz::test::loadGreyTiff(entry.path())) {
            img.width = tiff->width;
            img.height = tiff->height;
            img.pixels = std::move(tiff->pixels);
            images.push_back(std::move(img));
        } else if (ReadBmp(ReadAll(entry.path()), img)) {
            images.push_back(std::move(img));
        }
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
