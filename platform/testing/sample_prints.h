// Test helpers: where the shared reference data lives, and its fingerprint sample
// set (8-bit grey TIFF, <finger>_<impression>.tif). Tests skip what is absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vz::test {

struct GreyPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, top row first
};

// The reference data folder beside the source tree (shared/data); it may not exist.
std::filesystem::path sharedDataFolder();

// An uncompressed 8-bit grey TIFF (one or more strips, either byte order).
std::optional<GreyPicture> loadGreyTiff(const std::filesystem::path& file);

// Impression `impression` of finger `finger` of the FVC2002 DB1 B set (101..110, 1..8).
std::optional<GreyPicture> samplePrint(int finger, int impression);

}  // namespace vz::test
