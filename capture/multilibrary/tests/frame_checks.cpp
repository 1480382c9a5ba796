#include "capture/multilibrary/tests/frame_checks.h"

#include "capture/multilibrary/capture_station.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace multilibrary_test {

GreyFrame readGrey(const fs::path& file)
{
    QImage image(QString::fromStdString(file.string()), "BMP");
    GreyFrame frame;
    if (image.isNull())
        return frame;
    image = image.convertToFormat(QImage::Format_Grayscale8);
    frame.width = image.width();
    frame.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        frame.pixels.insert(frame.pixels.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
    return frame;
}

GreyFrame greyOf(const QImage& shown)
{
    GreyFrame frame{shown.width(), shown.height(), {}};
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        frame.pixels.insert(frame.pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    return frame;
}

GreyFrame mirrored(GreyFrame f)
{
    for (int y = 0; y < f.height; ++y)
        std::reverse(f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
    return f;
}

GreyFrame flipped(GreyFrame f)
{
    vz::capture::flipRows(f);
    return f;
}

GreyFrame turned(GreyFrame f)
{
    std::reverse(f.pixels.begin(), f.pixels.end());
    return f;
}

bool samePixels(const GreyFrame& a, const GreyFrame& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A header that claims 5000 x 5000 pixels in a file of a few bytes.

} // namespace multilibrary_test
