// A real X window for preview tests, on a connection of the test's own.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace scantest {

class TestWindow {
public:
    TestWindow(int width, int height) : width_(width), height_(height) {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0,
                                      BlackPixel(display_, screen), BlackPixel(display_, screen));
        // Tests may share one X server: the backing store keeps what was drawn readable
        // even where another test's window lies on top.
        XSetWindowAttributes attributes;
        attributes.backing_store = Always;
        XChangeWindowAttributes(display_, window_, CWBackingStore, &attributes);
        XSelectInput(display_, window_, StructureNotifyMask);
        XMapWindow(display_, window_);
        XEvent event;
        do
            XNextEvent(display_, &event);
        while (event.type != MapNotify);
        XSync(display_, False);
    }
    ~TestWindow() {
        if (!display_)
            return;
        destroy();
        XCloseDisplay(display_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool ok() const { return display_ && window_; }
    unsigned long id() const { return window_; }
    void destroy() {
        if (window_) {
            XDestroyWindow(display_, window_);
            XSync(display_, False);
            window_ = 0;
        }
    }

    // The window's pixels as 0xRRGGBB, rows top first.
    std::vector<std::uint32_t> pixels() {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.resize(static_cast<std::size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                auto channel = [p](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1ul << shift))
                        ++shift;
                    unsigned long max = mask >> shift;
                    return max ? static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / max) : 0u;
                };
                out[static_cast<std::size_t>(y) * width_ + x] =
                    channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
            }
        XDestroyImage(image);
        return out;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_, height_;
};

inline std::uint32_t grey(int g) { return static_cast<std::uint32_t>(g << 16 | g << 8 | g); }

} // namespace scantest
