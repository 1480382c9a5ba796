// Real-looking record content for zip and deflate checks: grey fingerprint BMPs,
// a GBK person file and a JPEG photo.
#pragma once

#include "platform/testing/temp_env.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::nettest {

struct GreyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, top row first
};

// Impression `index` (0..79) of the shared fingerprint sample set, or nullopt
// when the set is not on this machine.
std::optional<GreyImage> SampleFingerprint(int index);
// A ridge pattern with noise, for machines without the sample set.
GreyImage SyntheticRidges(int width, int height, unsigned seed);
// The sample when present, else the synthetic pattern.
GreyImage Fingerprint(int index);

// 8-bit grey BMP file: 14 + 40 byte headers, 256-entry grey palette, rows padded.
std::string GreyBmp(const GreyImage& image);
// The person file of a record, in GBK.
std::string PersonFileGbk();
// A colour photo as a JPEG file.
std::string JpegPhoto(int width, int height, unsigned seed);

// `size` bytes that deflate cannot shrink, the same for the same seed.
std::string RandomBytes(std::size_t size, unsigned seed);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The shared temporary folder, with the string paths the helpers above take.
class TempFolder {
public:
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    vz::test::TempFolder folder_;
    std::string path_ = folder_.path().string();
};

}  // namespace vz::nettest
