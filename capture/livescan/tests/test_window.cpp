// A mapped X window for the preview to draw into, on a connection kept for its life.
#include <X11/Xlib.h>

namespace {
Display* display = nullptr;
}

unsigned long makeTestWindow(int width, int height)
{
    display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void destroyTestWindow(unsigned long window)
{
    if (!display)
        return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    display = nullptr;
}
