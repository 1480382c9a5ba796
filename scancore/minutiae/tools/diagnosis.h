// The five modes of minutiae_diagnose.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scancore/minutiae/tests/fingerprint_folder.h"

namespace vz::fp::diagnosis {

constexpr int kCanvas = 400;  // prints are padded onto a white canvas of this side

// The export's result for the print padded onto the canvas, with its template in `tmpl`.
int ExtractPadded(const testing::FolderImage& image, std::vector<std::uint8_t>& tmpl);

std::vector<std::string> DefaultFolders();
int Measure(const std::vector<std::string>& folders);
int Scores(const std::vector<std::string>& folders);
int Worst(const std::string& folder, const std::string& set, int count);
// How many agreeing minutiae each genuine pair keeps inside both prints' cropped copies.
int CropOverlap(const std::string& folder);
// The print under its minutiae, or the ridge image they were found on with the unreliable
// and orientation-free pixels tinted.
enum class Background { Print, RidgesAndMask };
int Draw(const std::string& folder, const std::string& name, const std::string& png, const std::string& set,
         Background background);

}  // namespace vz::fp::diagnosis
