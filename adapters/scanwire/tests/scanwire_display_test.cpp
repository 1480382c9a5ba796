// The display under Xvfb: frames shown in a host's window and in the floating window,
// read back from the X server; the draw callback's context; re-targeting and palettes.
#include "adapters/scanwire/tests/scanwire_fixture.h"
#include "scancore/driver/tests/x11_test_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace scanwiretest;
using scantest::grey;
using scantest::TestWindow;

namespace {

bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A connection of the test's own, to find and read windows scanwire made.
class Observer {
public:
    Observer() : display_(XOpenDisplay(nullptr)) {}
    ~Observer() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    Window findByTitle(const char* title) {
        Window root, parent, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name) {
                if (std::string(name) == title)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    bool geometry(Window w, int* x, int* y, unsigned* width, unsigned* height) {
        Window root;
        unsigned border, depth;
        return XGetGeometry(display_, w, &root, x, y, width, height, &border, &depth) != 0;
    }
    std::uint32_t pixel(Window w, int x, int y) {
        XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xDEADBEEF;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<std::uint32_t>(p & 0xFFFFFF);
    }

private:
    Display* display_;
};

// Where a destination pixel takes its frame pixel from (nearest, as the canvas stretches).
std::uint8_t frameValueAt(const std::vector<std::uint8_t>& frame, int px, int py, int destW, int destH) {
    return frame[static_cast<std::size_t>(py * 640 / destH) * 640 + px * 640 / destW];
}

class Display_ : public ScanwireTest {
protected:
    void SetUp() override {
        ScanwireTest::SetUp();
        scansim::setPicture(halvesPicture().data(), kSide, kSide);
    }
    // A live frame, once the blank first one has passed.
    std::vector<std::uint8_t> liveFrame() {
        std::vector<std::uint8_t> f;
        for (int i = 0; i < 5 && (f.empty() || allWhite(f)); ++i)
            f = frame();
        return f;
    }
};

TEST_F(Display_, AHostWindowShowsTheFrameAtTheRectangleAndTheCallbackDrawsOverIt) {
    TestWindow window(400, 400);
    ASSERT_TRUE(window.ok());
    open(window.id(), ScanwireRect{10, 20, 330, 340});
    const auto f = liveFrame();
    ASSERT_FALSE(f.empty());
    const int points[][2] = {{40, 200}, {280, 200}, {160, 10}, {300, 310}};
    EXPECT_TRUE(eventually([&] {
        const auto shown = window.pixels();
        for (const auto& p : points)
            if (shown[(20 + p[1]) * 400 + 10 + p[0]] != grey(frameValueAt(f, p[0], p[1], 320, 320)))
                return false;
        return true;
    }));
    EXPECT_EQ(window.pixels()[5 * 400 + 5], grey(0)) << "outside the rectangle nothing is drawn";

    static std::atomic<int> calls{0};
    static std::atomic<int> seenWidth{0};
    ASSERT_EQ(Fp_SetDrawImageCallback([](ScanwireDrawContext* c, ScanwireRect rect) {
        auto* display = static_cast<::Display*>(c->display);
        GC gc = XCreateGC(display, c->pixmap, 0, nullptr);
        XSetForeground(display, gc, 0xFF0000);
        XFillRectangle(display, c->pixmap, gc, 0, 0, 8, 8);
        XFreeGC(display, gc);
        seenWidth = rect.right - rect.left;
        ++calls;
    }), 1);
    EXPECT_TRUE(eventually([&] { return window.pixels()[(20 + 4) * 400 + 10 + 4] == 0xFF0000u; }));
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(seenWidth.load(), 320);
    ASSERT_EQ(Fp_SetDrawImageCallback(nullptr), 1);
}

TEST_F(Display_, TheFloatingWindowShowsTheFrameAndGoesWithTheConnection) {
    Observer observer;
    ASSERT_TRUE(observer.ok());
    open(SCANWIRE_OWN_WINDOW, ScanwireRect{50, 60, 50 + 256, 60 + 360});
    Window floating = 0;
    ASSERT_TRUE(eventually([&] { return (floating = observer.findByTitle(SCANWIRE_FLOATING_WINDOW_TITLE)) != 0; }));
    int x, y;
    unsigned w, h;
    ASSERT_TRUE(observer.geometry(floating, &x, &y, &w, &h));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 360u);
    const auto f = liveFrame();
    ASSERT_FALSE(f.empty());
    const int points[][2] = {{30, 200}, {220, 200}, {128, 10}};
    EXPECT_TRUE(eventually([&] {
        for (const auto& p : points)
            if (observer.pixel(floating, p[0], p[1]) != grey(frameValueAt(f, p[0], p[1], 256, 360)))
                return false;
        return true;
    }));
    // Inverted colours once the palette says so (entries blue, green, red, reserved).
    std::vector<unsigned char> inverted(256 * 4);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            inverted[4 * i + c] = static_cast<unsigned char>(255 - i);
    ASSERT_EQ(Fp_ChangePalette(inverted.data(), 256), 1);
    EXPECT_TRUE(eventually([&] {
        return observer.pixel(floating, 30, 200) == grey(255 - frameValueAt(f, 30, 200, 256, 360));
    }));
    EXPECT_EQ(Fp_ChangePalette(inverted.data(), 0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    EXPECT_EQ(Fp_ChangePalette(nullptr, 4), 0);
    EXPECT_EQ(Fp_ChangePalette(inverted.data(), 257), 0);

    Fp_Uninit(0);
    EXPECT_EQ(observer.findByTitle(SCANWIRE_FLOATING_WINDOW_TITLE), 0u);
}

TEST_F(Display_, SetWindowMovesTheFramesFromTheFloatingWindowToAHostWindow) {
    Observer observer;
    TestWindow window(300, 300);
    ASSERT_TRUE(window.ok());
    open(SCANWIRE_OWN_WINDOW, ScanwireRect{0, 0, 128, 128});
    ASSERT_TRUE(eventually([&] { return observer.findByTitle(SCANWIRE_FLOATING_WINDOW_TITLE) != 0; }));
    const ScanwireRect tooWide{0, 0, 5000, 10};
    EXPECT_EQ(Fp_SetWindow(window.id(), &tooWide), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_FAILURE);
    const ScanwireRect area{100, 100, 200, 200};
    ASSERT_EQ(Fp_SetWindow(window.id(), &area), 1);
    EXPECT_EQ(observer.findByTitle(SCANWIRE_FLOATING_WINDOW_TITLE), 0u);
    const auto f = liveFrame();
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(eventually([&] {
        return window.pixels()[(100 + 50) * 300 + 100 + 10] == grey(frameValueAt(f, 10, 50, 100, 100));
    }));
    EXPECT_EQ(Fp_SetWindow(0x7FFFFFFF, &area), 0) << "not a window";
    ASSERT_EQ(Fp_SetWindow(SCANWIRE_OWN_WINDOW, nullptr), 1);
    EXPECT_TRUE(eventually([&] { return observer.findByTitle(SCANWIRE_FLOATING_WINDOW_TITLE) != 0; }));
}

TEST_F(Display_, ADisplayThatCannotBeMadeFailsTheOpen) {
    ScanwireRect huge{0, 0, 4001, 100};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(Fp_Init(SCANWIRE_OWN_WINDOW, &huge, &r, 0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_DISPLAY);
    EXPECT_EQ(Fp_Pause(1), 0);
    EXPECT_EQ(Fp_SetDrawImageCallback(nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_DISPLAY);
}

} // namespace
