/*
 * Turns folders of fingerprint images into sets to measure, and reduces lists of match scores to
 * error rates. A set is loaded once, and its altered copies are computed from those loaded pixels,
 * so nothing is written back to disk. Scaling and turning share one resampler that looks up an
 * input position for each output pixel, while cropping copies rows unchanged. The error rates are
 * computed separately, from scores the caller supplies.
 */
#include "scancore/minutiae/tests/sample_sets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vz::fp::testing {

namespace {

// Bilinear sample of the image at (x, y), white outside.
double Sample(const FolderImage& im, double x, double y) {
    // Floor, not a plain cast, which would round towards zero: x = -0.5 must give x0 = -1 and fx =
    // 0.5, an even blend of white and column 0.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) -> double {
        if (xx < 0 || yy < 0 || xx >= im.width || yy >= im.height) return 255;
        return im.pixels[static_cast<std::size_t>(yy) * im.width + xx];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Output pixel (x, y) shows the input at the inverse of: turn by `degrees` about the
// input's centre, scale by `scale`, and centre on the output.
FolderImage Resample(const FolderImage& in, int width, int height, double scale, double degrees) {
    // The copy carries over the fields other than size and pixels, such as the impression number.
    FolderImage out = in;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height, 255);
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    // Pixel centres sit on whole coordinates, so a width of 400 has its centre at 199.5.
    const double icx = (in.width - 1) / 2.0, icy = (in.height - 1) / 2.0, ocx = (width - 1) / 2.0, ocy = (height - 1) / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x - ocx) / scale, v = (y - ocy) / scale;
            // A positive angle moves what lay towards smaller y to larger x: at 90 degrees the
            // output offset (1, 0) reads the input offset (0, -1).
            const double sx = icx + c * u + s * v, sy = icy - s * u + c * v;
            out.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::clamp(std::lround(Sample(in, sx, sy)), 0L, 255L));
        }
    return out;
}

// The output is the bounding box of the turned image, so no corner is cut off. Absolute values
// give both turning directions the same size: 300 x 400 at 25 or -25 degrees becomes 441 x 490.
FolderImage Turn(const FolderImage& in, double degrees) {
    const double c = std::abs(std::cos(degrees * M_PI / 180)), s = std::abs(std::sin(degrees * M_PI / 180));
    const int w = static_cast<int>(std::ceil(in.width * c + in.height * s)), h = static_cast<int>(std::ceil(in.width * s + in.height * c));
    return Resample(in, w, h, 1.0, degrees);
}

}  // namespace

const char* AugmentationName(Augmentation a) {
    switch (a) {
        case Augmentation::None: return "";
        case Augmentation::Scale088: return "scaled-0.88";
        case Augmentation::Scale114: return "scaled-1.14";
        case Augmentation::TurnPlus25: return "turned+25";
        case Augmentation::TurnMinus25: return "turned-25";
        case Augmentation::CropTwoThirds: return "cropped-2/3";
    }
    return "";
}

// None is left out because SetsOfFolder adds the unaltered set itself.
std::vector<Augmentation> AllAugmentations() {
    return {Augmentation::Scale088, Augmentation::Scale114, Augmentation::TurnPlus25, Augmentation::TurnMinus25,
            Augmentation::CropTwoThirds};
}

FolderImage Augment(const FolderImage& image, Augmentation a) {
    auto scaled = [&](double f) {
        return Resample(image, static_cast<int>(std::lround(image.width * f)), static_cast<int>(std::lround(image.height * f)), f, 0);
    };
    switch (a) {
        case Augmentation::None: return image;
        case Augmentation::Scale088: return scaled(0.88);
        case Augmentation::Scale114: return scaled(1.14);
        case Augmentation::TurnPlus25: return image.impression % 2 == 0 ? Turn(image, 25) : image;
        case Augmentation::TurnMinus25: return image.impression % 2 == 0 ? Turn(image, -25) : image;
        case Augmentation::CropTwoThirds: {
            FolderImage out = image;
            // Multiplying before dividing matters in integers: 400 * 2 / 3 is 266, whereas 2 / 3
            // alone would be 0. The left margin is then (400 - 266) / 2 = 67.
            out.width = image.width * 2 / 3;
            out.height = image.height * 2 / 3;
            out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
            const int x0 = (image.width - out.width) / 2, y0 = (image.height - out.height) / 2;
            for (int y = 0; y < out.height; ++y)
                std::copy_n(&image.pixels[static_cast<std::size_t>(y0 + y) * image.width + x0], out.width,
                            &out.pixels[static_cast<std::size_t>(y) * out.width]);
            return out;
        }
    }
    return image;
}

std::vector<std::string> SampleFolders(const std::string& dataRoot) {
    std::vector<std::string> out;
    for (const char* name : {"fvc2002-db1b", "fvc2004-db3b"}) {
        const std::string folder = dataRoot + "/fingerprints/" + name;
        if (std::filesystem::is_directory(folder)) out.push_back(folder);
    }
    return out;
}

std::vector<SampleSet> SetsOfFolder(const std::string& folder, bool augmented) {
    std::vector<SampleSet> sets;
    SampleSet source;
    source.name = std::filesystem::path(folder).filename().string();
    // A path ending in a slash has an empty filename; its parent path is the same folder without
    // the slash.
    if (source.name.empty()) source.name = std::filesystem::path(folder).parent_path().filename().string();
    source.images = LoadFingerprintFolder(folder);
    if (augmented)
        for (Augmentation a : AllAugmentations()) {
            SampleSet s;
            s.name = source.name + "/" + AugmentationName(a);
            for (const FolderImage& image : source.images) s.images.push_back(Augment(image, a));
            sets.push_back(std::move(s));
        }
    // Goes in last because the loop above still reads the source's name and images, yet ends up
    // first in the result.
    sets.insert(sets.begin(), std::move(source));
    return sets;
}

// Tries each candidate threshold on both lists; if either list is empty, both rates stay at 1.
// Genuine {3, 5, 7, 9} against impostor {1, 2, 4, 6} gives an eer of 0.25 at t = 5, and an
// fnmrAtFmr1 of 0.5 at t = 7, the first threshold that no impostor reaches.
ErrorRates MeasureErrorRates(const std::vector<float>& genuine, const std::vector<float>& impostor) {
    ErrorRates r;
    if (genuine.empty() || impostor.empty()) return r;
    std::vector<float> g = genuine, m = impostor;
    std::sort(g.begin(), g.end());
    std::sort(m.begin(), m.end());
    // Every distinct score is a threshold worth trying (accept at score >= t), and one above all.
    std::vector<float> thresholds = g;
    thresholds.insert(thresholds.end(), m.begin(), m.end());
    thresholds.push_back(std::max(g.back(), m.back()) + 1);
    std::sort(thresholds.begin(), thresholds.end());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    for (float t : thresholds) {
        // The lower bound puts a score equal to t on the accepted side in both rates.
        const double fnmr = double(std::lower_bound(g.begin(), g.end(), t) - g.begin()) / g.size();
        const double fmr = double(m.end() - std::lower_bound(m.begin(), m.end(), t)) / m.size();
        // The two rates seldom cross exactly at a threshold, so the smallest value of the larger
        // one is taken, without interpolation.
        r.eer = std::min(r.eer, std::max(fnmr, fmr));
        // With fewer than 100 impostor scores, this admits only thresholds that reject them all.
        if (fmr <= 0.01) r.fnmrAtFmr1 = std::min(r.fnmrAtFmr1, fnmr);
    }
    return r;
}

}  // namespace vz::fp::testing
