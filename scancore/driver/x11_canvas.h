// Drawing grey frames into a host's X11 window from a library thread, over a connection
// of our own. Errors on our connections (a window the host destroyed meanwhile) are
// swallowed; errors on anybody else's connection go to the handler that was there before.
#pragma once

#include "livescan.h"

#include <array>
#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;
typedef struct _XGC* GC;
struct _XImage;

namespace scancore {

// Drawing palette: red, green, blue per grey level.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;
Palette greyPalette();

// True when `window` names an existing window of the default display.
bool isX11Window(VzWindowId window);

class X11Canvas {
public:
    X11Canvas();  // opens the connection; connected() tells whether that worked
    ~X11Canvas();
    X11Canvas(const X11Canvas&) = delete;
    X11Canvas& operator=(const X11Canvas&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The window's client area as a rectangle at 0, 0; false when it is not a window.
    bool clientRect(VzWindowId window, ScanVideoRect* rect);
    // Stretches the width x height frame (rows top first) through the palette into
    // `target` of the window, nearest pixel; the part outside the window is skipped.
    bool draw(VzWindowId window, const ScanVideoRect& target, const std::uint8_t* frame, int width,
              int height, const Palette& palette);
    // Clears the window and asks its owner to paint it again.
    void redraw(VzWindowId window);

private:
    void dropWindowResources();

    Display* display_ = nullptr;
    VzWindowId gcWindow_ = 0;
    GC gc_ = nullptr;
    _XImage* image_ = nullptr;
};

} // namespace scancore
