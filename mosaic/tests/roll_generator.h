// Synthetic rolled-finger sequences: a fixed print (rings of about 9 pixels'
// period inside a finger-shaped outline on white) and the live frames a scanner
// would show while a contact strip crosses it, with dragging, rolling back,
// lifting and a dark speck on the glass as options.
#pragma once

#include <cstdint>
#include <vector>

namespace vz::mosaic::testing {

using Image = std::vector<std::uint8_t>;

struct PrintOptions {
    int width = 640, height = 640;
    double centreX = 320, centreY = 330;     // of the finger outline
    double halfWidth = 220, halfHeight = 280; // of the finger outline
    double period = 9.0;                      // ridge period in pixels
    double coreAbove = 60;                    // core this far above the centre
};

class SyntheticPrint {
public:
    explicit SyntheticPrint(const PrintOptions& options = {});
    const PrintOptions& options() const { return options_; }
    int width() const { return options_.width; }
    int height() const { return options_.height; }
    bool inFinger(double x, double y) const;
    // Grey of the print at a point of the skin (white outside the finger).
    std::uint8_t grey(double x, double y) const;
    const Image& image() const { return image_; }
    int left() const { return static_cast<int>(options_.centreX - options_.halfWidth); }
    int right() const { return static_cast<int>(options_.centreX + options_.halfWidth); }

private:
    PrintOptions options_;
    Image image_;
};

struct RollOptions {
    int strip = 140;     // width of the contact strip
    int step = 12;       // strip move per frame
    int noise = 3;       // +- grey noise on every pixel
    unsigned seed = 1;
    int dragFrom = -1;   // from this frame on the skin slides with the strip
    int rollBackAt = -1; // from this frame on the strip moves back
    int rollBackFrames = 4;
    int liftAt = -1;     // this frame shows no finger, and the sequence ends there
    bool speck = false;  // a dark speck on the glass outside the finger
};

struct Roll {
    std::vector<Image> frames;
    // Per frame: where it shows the finger (1) or not (0).
    std::vector<Image> contact;
    // The print where the strips of frames [0, cleanFrames) touched it.
    Image covered;
    int cleanFrames = 0; // frames before the first fault (drag, roll back, lift)
    int speckX = -1, speckY = -1;
};

Roll makeRoll(const SyntheticPrint& print, const RollOptions& options = {});

// Union of the contact of frames [0, count).
Image coveredBy(const Roll& roll, int count);

// Pearson correlation of a and b over the pixels where `where` is not 0.
double correlation(const Image& a, const Image& b, const Image& where);

// A frame of plain background with noise (nothing on the glass).
Image blankFrame(int width, int height, int noise = 3, unsigned seed = 7);

} // namespace vz::mosaic::testing
