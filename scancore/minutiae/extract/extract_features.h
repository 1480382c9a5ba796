// The extraction pipeline: grey image in, FeatureRecord out.
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

constexpr int kExtractOk = 1;
constexpr int kExtractNoMemory = -21;
constexpr int kExtractTooFewFeatures = -31;

// image: width x height bytes, top-down, at most 400 x 400. record is overwritten.
int ExtractFeatures(const std::uint8_t* image, int width, int height, FeatureRecord& record);

}  // namespace vz::fp
