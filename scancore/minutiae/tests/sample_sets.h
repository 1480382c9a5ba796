// The sets the accuracy harness measures: each given sample folder, and copies of it that
// a different sensor or placement would give (scaled, turned, cropped). The copies are
// made in memory from the given prints and measured as sets of their own.
#pragma once
#include <string>
#include <vector>

#include "scancore/minutiae/tests/fingerprint_folder.h"

namespace vz::fp::testing {

enum class Augmentation { None, Scale088, Scale114, TurnPlus25, TurnMinus25, CropTwoThirds };

// "", "scaled-0.88", "scaled-1.14", "turned+25", "turned-25", "cropped-2/3".
const char* AugmentationName(Augmentation a);
std::vector<Augmentation> AllAugmentations();

// Scaled sets scale every print (a sensor of another resolution). Turned sets turn every
// second impression, so that genuine pairs meet at 0 and at 25 degrees. The cropped set
// keeps the middle two thirds of each side of every print.
FolderImage Augment(const FolderImage& image, Augmentation a);

struct SampleSet {
    std::string name;  // folder name, then the augmentation: "fvc2002-db1b/scaled-1.14"
    std::vector<FolderImage> images;
};

// The given sample folders under the data root that are there.
std::vector<std::string> SampleFolders(const std::string& dataRoot);
// A folder and, with `augmented`, each of its augmented copies.
std::vector<SampleSet> SetsOfFolder(const std::string& folder, bool augmented);

// Error rates of a set of genuine and impostor scores.
struct ErrorRates {
    double eer = 1;             // equal error rate, 0..1
    double fnmrAtFmr1 = 1;      // false non-match rate at a false match rate of 1 %
};
ErrorRates MeasureErrorRates(const std::vector<float>& genuine, const std::vector<float>& impostor);

}  // namespace vz::fp::testing
