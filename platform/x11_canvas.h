// Drawing grey frames into a host's X11 window from a library thread, over a connection
// of our own. Errors on our connections (a window the host destroyed meanwhile) are
// swallowed; errors on anybody else's connection go to the handler that was there before.
// One canvas is used by one thread at a time. Its rectangles have right and bottom exclusive.
#pragma once

#include "platform/rect.h"
#include "vz_export.h"  // include/: VzWindowId

#include <array>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef struct _XGC* GC;
struct _XImage;

namespace vz {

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
    Display* display() const { return display_; }

    // The window's client area as a rectangle at 0, 0; false when it is not a window.
    bool clientRect(VzWindowId window, Rect* rect);
    // Stretches the width x height frame (rows top first) through the palette into
    // `target` of the window, nearest pixel; the part outside the window is skipped.
    bool draw(VzWindowId window, const Rect& target, const std::uint8_t* frame, int width,
              int height, const Palette& palette);
    // Clears the window and asks its owner to paint it again.
    void redraw(VzWindowId window);

    // An off-screen picture of width x height pixels that can be shown in `window`
    // (same screen and depth); 0 when it cannot be made.
    unsigned long createPixmap(VzWindowId window, int width, int height);
    void freePixmap(unsigned long pixmap);
    // Stretches the frame over the whole pixmap made for `window`.
    bool drawToPixmap(VzWindowId window, unsigned long pixmap, int pixmapWidth, int pixmapHeight,
                      const std::uint8_t* frame, int width, int height, const Palette& palette);
    // Copies the pixmap into the window with its top left corner at x, y.
    bool copyToWindow(unsigned long pixmap, int width, int height, VzWindowId window, int x, int y);

    // A visible top-level popup of our own, raised above the others, covering `area` of
    // the screen; 0 on failure. It lives as long as this canvas or until
    // destroyWindow.
    VzWindowId createTopWindow(const Rect& area, const std::string& title);
    void destroyWindow(VzWindowId window);

private:
    bool useWindow(VzWindowId window);
    bool render(VzWindowId window, unsigned long drawable, const Rect& target, int clipWidth,
                int clipHeight, const std::uint8_t* frame, int width, int height, const Palette& palette);
    void dropWindowResources();

    Display* display_ = nullptr;
    VzWindowId gcWindow_ = 0;
    GC gc_ = nullptr;
    _XImage* image_ = nullptr;
};

} // namespace vz
