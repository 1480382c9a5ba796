// Reading back what a capture produced, and the turns a family applies, for comparisons.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"

#include <QImage>

#include <filesystem>

namespace multilibrary_test {

using vz::capture::GreyFrame;

// The pixels of a BMP file as Qt's reader gives them (empty when unreadable).
GreyFrame readGrey(const std::filesystem::path& file);
// The pixels of a shown picture.
GreyFrame greyOf(const QImage& shown);
GreyFrame mirrored(GreyFrame f);
GreyFrame flipped(GreyFrame f);
// Turned by 180 degrees.
GreyFrame turned(GreyFrame f);
bool samePixels(const GreyFrame& a, const GreyFrame& b);

} // namespace multilibrary_test
