#include "platform/x11_canvas.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vz {
namespace {

// Our own connections, so the error handler can tell them from the host's.
constexpr int kConnectionSlots = 32;
std::atomic<Display*> ourConnections[kConnectionSlots];
XErrorHandler previousHandler = nullptr;

bool ours(Display* display) {
    for (auto& slot : ourConnections)
        if (slot.load() == display)
            return true;
    return false;
}

int onXError(Display* display, XErrorEvent* event) {
    if (ours(display))
        return 0;
    return previousHandler ? previousHandler(display, event) : 0;
}

Display* openConnection() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = XSetErrorHandler(onXError); });
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    for (auto& slot : ourConnections) {
        Display* empty = nullptr;
        if (slot.compare_exchange_strong(empty, display))
            return display;
    }
    XCloseDisplay(display);  // more connections than slots: errors could not be kept from the host
    return nullptr;
}

void closeConnection(Display* display) {
    if (!display)
        return;
    XCloseDisplay(display);
    for (auto& slot : ourConnections) {
        Display* expected = display;
        if (slot.compare_exchange_strong(expected, nullptr))
            break;
    }
}

// Spreads an 8-bit channel value over the bits of a visual's colour mask.
unsigned long toMask(std::uint8_t value, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1ul << shift))
        ++shift;
    const unsigned long max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

} // namespace

Palette greyPalette() {
    Palette p;
    for (int i = 0; i < 256; ++i)
        p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    return p;
}

bool isX11Window(VzWindowId window) {
    if (window == VZ_NO_WINDOW || window == VZ_INVALID_WINDOW)
        return false;
    Display* display = openConnection();
    if (!display)
        return false;
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, window, &attributes) != 0;
    closeConnection(display);
    return found;
}

X11Canvas::X11Canvas() : display_(openConnection()) {}

X11Canvas::~X11Canvas() {
    dropWindowResources();
    closeConnection(display_);
}

void X11Canvas::dropWindowResources() {
    if (image_) {
        XDestroyImage(image_);  // frees the pixel memory too
        image_ = nullptr;
    }
    if (gc_) {
        XFreeGC(display_, gc_);
        gc_ = nullptr;
    }
    gcWindow_ = 0;
}

bool X11Canvas::clientRect(VzWindowId window, Rect* rect) {
    if (!display_)
        return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
        return false;
    *rect = Rect{0, 0, a.width, a.height};
    return true;
}

bool X11Canvas::useWindow(VzWindowId window) {
    if (gcWindow_ == window && gc_)
        return true;
    dropWindowResources();
    // Copies between our own drawables need no exposure events: nobody reads them.
    XGCValues values;
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window, GCGraphicsExposures, &values);
    gcWindow_ = window;
    return gc_ != nullptr;
}

bool X11Canvas::draw(VzWindowId window, const Rect& target, const std::uint8_t* frame, int width,
                     int height, const Palette& palette) {
    Rect area;
    if (!clientRect(window, &area))
        return false;
    return render(window, window, target, area.right, area.bottom, frame, width, height, palette);
}

bool X11Canvas::drawToPixmap(VzWindowId window, unsigned long pixmap, int pixmapWidth, int pixmapHeight,
                             const std::uint8_t* frame, int width, int height, const Palette& palette) {
    if (!pixmap)
        return false;
    return render(window, pixmap, Rect{0, 0, pixmapWidth, pixmapHeight}, pixmapWidth, pixmapHeight,
                  frame, width, height, palette);
}

bool X11Canvas::render(VzWindowId window, unsigned long drawable, const Rect& target, int clipWidth,
                       int clipHeight, const std::uint8_t* frame, int width, int height,
                       const Palette& palette) {
    if (!display_ || !frame || width <= 0 || height <= 0)
        return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
        return false;
    Visual* visual = a.visual;
    if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor))
        return false;
    const int targetW = halfopen::width(target), targetH = halfopen::height(target);
    if (targetW <= 0 || targetH <= 0)
        return false;
    // Only the part of the target inside the drawable is rendered.
    const int left = std::max(target.left, 0), top = std::max(target.top, 0);
    const int right = std::min(target.right, clipWidth), bottom = std::min(target.bottom, clipHeight);
    if (right <= left || bottom <= top)
        return true;
    const int w = right - left, h = bottom - top;

    if (!useWindow(window))
        return false;
    if (!image_ || image_->width != w || image_->height != h || image_->depth != a.depth) {
        if (image_) {
            XDestroyImage(image_);
            image_ = nullptr;
        }
        image_ = XCreateImage(display_, visual, static_cast<unsigned>(a.depth), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!image_)
            return false;
        image_->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image_->bytes_per_line), h));
        if (!image_->data) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
    }

    // On a 32-bit visual the bits beside the colours are alpha: the frame is opaque.
    const unsigned long colourBits = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long alpha = a.depth == 32 ? 0xFFFFFFFFul & ~colourBits : 0;
    unsigned long colour[256];
    for (int i = 0; i < 256; ++i)
        colour[i] = toMask(palette[i][0], visual->red_mask) | toMask(palette[i][1], visual->green_mask) |
                    toMask(palette[i][2], visual->blue_mask) | alpha;
    std::vector<int> sourceColumn(w);
    for (int x = 0; x < w; ++x)
        sourceColumn[x] = static_cast<int>(static_cast<long long>(left + x - target.left) * width / targetW);
    const std::uint16_t probe = 1;
    const bool nativeOrder = (image_->byte_order == LSBFirst) == (*reinterpret_cast<const std::uint8_t*>(&probe) == 1);
    const bool direct32 = image_->bits_per_pixel == 32 && nativeOrder;
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(top + y - target.top) * height / targetH);
        const std::uint8_t* row = frame + static_cast<std::size_t>(sy) * width;
        if (direct32) {
            auto* out = reinterpret_cast<std::uint32_t*>(image_->data + static_cast<std::size_t>(y) * image_->bytes_per_line);
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<std::uint32_t>(colour[row[sourceColumn[x]]]);
        } else {
            for (int x = 0; x < w; ++x)
                XPutPixel(image_, x, y, colour[row[sourceColumn[x]]]);
        }
    }
    XPutImage(display_, drawable, gc_, image_, 0, 0, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display_, False);
    return true;
}

void X11Canvas::redraw(VzWindowId window) {
    if (!display_ || window == VZ_NO_WINDOW || window == VZ_INVALID_WINDOW)
        return;
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

unsigned long X11Canvas::createPixmap(VzWindowId window, int width, int height) {
    if (!display_ || width <= 0 || height <= 0)
        return 0;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
        return 0;
    const Pixmap pixmap = XCreatePixmap(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(a.depth));
    XSync(display_, False);
    return pixmap;
}

void X11Canvas::freePixmap(unsigned long pixmap) {
    if (!display_ || !pixmap)
        return;
    XFreePixmap(display_, pixmap);
    XSync(display_, False);
}

bool X11Canvas::copyToWindow(unsigned long pixmap, int width, int height, VzWindowId window, int x, int y) {
    if (!display_ || !pixmap || width <= 0 || height <= 0)
        return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a) || !useWindow(window))
        return false;
    XCopyArea(display_, pixmap, window, gc_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
    XSync(display_, False);
    return true;
}

VzWindowId X11Canvas::createTopWindow(const Rect& area, const std::string& title) {
    const int width = halfopen::width(area), height = halfopen::height(area);
    if (!display_ || width <= 0 || height <= 0)
        return VZ_NO_WINDOW;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes;
    attributes.background_pixel = BlackPixel(display_, screen);
    // What was drawn stays readable where another window passes over it.
    attributes.backing_store = Always;
    // A popup the window manager leaves alone: no frame whose close button would end our
    // connection, and so the host process with it.
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display_, RootWindow(display_, screen), area.left, area.top,
                                        static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWBackingStore | CWOverrideRedirect, &attributes);
    if (!window)
        return VZ_NO_WINDOW;
    XStoreName(display_, window, title.c_str());
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
}

void X11Canvas::destroyWindow(VzWindowId window) {
    if (!display_ || window == VZ_NO_WINDOW || window == VZ_INVALID_WINDOW)
        return;
    if (gcWindow_ == window)
        dropWindowResources();
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

} // namespace vz
