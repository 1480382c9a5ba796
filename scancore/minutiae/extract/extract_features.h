// The extraction pipeline: grey image in, FeatureRecord out.
#pragma once
#include <cstdint>
#include <vector>

#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

constexpr int kExtractOk = 1;
constexpr int kExtractNoMemory = -21;
constexpr int kExtractTooFewFeatures = -31;

// What the minutiae were found on, for a look by eye: the cleaned ridge image before
// thinning (0 ridge, 255 valley) and the final orientation (low 7 bits 0..119 or 127 for
// none, bit 7 unreliable), width x height bytes each.
struct ExtractionPlanes {
    std::vector<std::uint8_t> ridges;
    std::vector<std::uint8_t> orientation;
};

// image: width x height bytes, top-down, at most 400 x 400. record is overwritten; the
// planes are copied out when `planes` is given.
int ExtractFeatures(const std::uint8_t* image, int width, int height, FeatureRecord& record,
                    ExtractionPlanes* planes = nullptr);

}  // namespace vz::fp
