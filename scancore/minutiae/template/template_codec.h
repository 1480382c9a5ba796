// The 1024-byte tagged template: header, then blocks A (class and ridge measures),
// B (trace ends), C (orientation grid), D (singular points), E (minutiae).
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

// Writes record into out[0..1023]; the bytes after the used length are zeroed.
void EncodeTemplate(const FeatureRecord& record, std::uint8_t* out);

// Reads a template from outside: every count, size and index is checked against the
// buffer. False (and a zeroed record) when a block does not fit or holds impossible counts.
bool DecodeTemplate(const std::uint8_t* in, FeatureRecord& record);

// True for a well-formed template of a 400 x 400 image.
bool ValidateTemplate(const std::uint8_t* in);

// Legacy short-array templates.
bool IsLegacyTemplate(const std::uint8_t* in);
// 0 neither, 1 legacy only, 2 tagged only, 3 both (ambiguous).
int ClassifyTemplateKind(const std::uint8_t* in);
// 1, -100 for a null argument, -110 for a minutia count outside 3..127.
int ConvertLegacyTemplate(const std::uint8_t* legacy, std::uint8_t* out);

// Record checks and extraction quality.
bool IsValidFeatureRecord(const FeatureRecord& record);
int MeanMinutiaQuality(const FeatureRecord& record);
int TemplateQualityScore(const FeatureRecord& record);

}  // namespace vz::fp
