/*
 * Reads a window's pixels back from the X server for tests to compare with what was drawn. Both
 * public functions go through withImage, which opens a connection, fetches the image, lends a
 * pixel reader to their lambda and frees everything again. If the display or the image cannot be
 * had, the lambda never runs and the result stays empty.
 */
#include "capture/livescan/tests/x11_readback.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vz::capture::testing {
namespace {

// The window's image on a connection of our own, handed to `use` while it exists.
template <class Use>
void withImage(unsigned long window, int width, int height, Use use)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    if (XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap)) {
        use([image](int x, int y) { return XGetPixel(image, x, y); });
        XDestroyImage(image);
    }
    XCloseDisplay(display);
}

} // namespace

std::vector<std::uint8_t> windowGreys(unsigned long window, int width, int height)
{
    std::vector<std::uint8_t> out;
    withImage(window, width, height, [&](auto pixel) {
        out.resize(static_cast<std::size_t>(width) * height);
        // The shift picks green out of a 0xRRGGBB pixel: 0x123456 gives 0x34.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(pixel(x, y) >> 8 & 0xFF);
    });
    return out;
}

QImage windowImage(unsigned long window, int width, int height)
{
    QImage out;
    withImage(window, width, height, [&](auto pixel) {
        // Each pixel's alpha byte is forced to 0xFF, whatever the server left there.
        out = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.setPixel(x, y, static_cast<QRgb>(pixel(x, y)) | 0xFF000000u);
    });
    return out;
}

} // namespace vz::capture::testing
