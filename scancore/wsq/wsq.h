// WSQ grey-scale fingerprint codec: 8-bit rows in, WSQ bytes out, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz::wsq {

struct Image {
    int width = 0;
    int height = 0;
    int ppi = -1;                      // -1 when the file does not record it
    std::vector<std::uint8_t> pixels;  // width x height bytes, rows top first
};

struct Encoded {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

struct Decoded {
    Image image;
    std::string error;  // empty on success
    bool tooLarge = false;  // refused for its declared size, which image.width and image.height then hold
    bool ok() const { return error.empty(); }
};

// Far above any fingerprint scan, and a bound on what a file can make the decoder allocate.
constexpr std::int64_t kDefaultMaxPixels = std::int64_t{4096} * 4096;
// Encoding spends at most the bits of the raw pixels.
constexpr double kMaxBitRate = 8.0;

// Compresses width x height 8-bit pixels (rows top first) to about `bitrate`
// bits per pixel (above 0, at most kMaxBitRate). A non-empty comment is stored
// in its own comment segment.
Encoded encode(std::span<const std::uint8_t> pixels, int width, int height, int ppi,
               double bitrate, std::string_view comment = {});

// Decodes a complete WSQ file. Damaged or truncated input gives an error, and
// so does a declared size above maxPixels, before anything is allocated for it.
Decoded decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kDefaultMaxPixels);

}  // namespace vz::wsq
