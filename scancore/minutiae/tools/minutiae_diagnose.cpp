// Diagnosis of the minutiae extractor and matcher on folders of <finger>_<impression>
// images, through the exports of libscancore.so.
//   minutiae_diagnose measure [FOLDER...]      error rates of each folder and its augmented copies
//   minutiae_diagnose scores [FOLDER...]       a checksum of every template and the raw score of
//                                              every pair, to tell two builds apart
//   minutiae_diagnose worst FOLDER [SET] [N]   the N worst genuine and best impostor pairs of a
//                                              set ("" or an augmentation name) and the stage
//                                              that decided each
//   minutiae_diagnose draw FOLDER NAME OUT.png [SET]  the minutiae of one image drawn over it
//   minutiae_diagnose mask FOLDER NAME OUT.png [SET]  the same over the ridge image they were
//                                              found on, unreliable pixels red, pixels
//                                              without orientation blue
//   minutiae_diagnose crop-overlap FOLDER      how many agreeing minutiae each genuine pair
//                                              keeps inside both prints' cropped copies
// Without a folder the given sample folders beside the source tree are used.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scancore/minutiae/tools/diagnosis.h"

int main(int argc, char** argv) {
    using namespace vz::fp::diagnosis;
    const std::string mode = argc > 1 ? argv[1] : "measure";
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (mode == "measure") return Measure(args.empty() ? DefaultFolders() : args);
    if (mode == "scores") return Scores(args.empty() ? DefaultFolders() : args);
    if (mode == "worst" && !args.empty())
        return Worst(args[0], args.size() > 1 ? args[1] : "", args.size() > 2 ? std::atoi(args[2].c_str()) : 12);
    if (mode == "crop-overlap" && !args.empty()) return CropOverlap(args[0]);
    if ((mode == "draw" || mode == "mask") && args.size() >= 3)
        return Draw(args[0], args[1], args[2], args.size() > 3 ? args[3] : "", mode == "mask" ? Background::RidgesAndMask : Background::Print);
    std::fprintf(stderr, "usage: %s measure [FOLDER...] | scores [FOLDER...] | worst FOLDER [SET] [N] | draw|mask FOLDER NAME OUT.png [SET] | crop-overlap FOLDER\n", argv[0]);
    return 2;
}
