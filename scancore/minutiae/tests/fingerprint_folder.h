// A folder of fingerprint images named <finger>_<impression>.<ext> (8-bit grey TIFF,
// uncompressed, or 8-bit BMP), as the measurement sets are laid out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vz::fp::testing {

struct FolderImage {
    std::string finger;
    int impression = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // top-down
};

// Images sorted by finger, then impression; unreadable files are skipped.
std::vector<FolderImage> LoadFingerprintFolder(const std::string& folder);

// The image centred on a white canvas at least `side` x `side`, as the scanner delivers it.
FolderImage PadToCanvas(const FolderImage& image, int side);

}  // namespace vz::fp::testing
