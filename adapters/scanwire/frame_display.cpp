#include "adapters/scanwire/frame_display.h"

#include <algorithm>
#include <cstring>

namespace scanwire {
namespace {

constexpr int kLargestSide = 4000;

} // namespace

int FrameDisplay::create(VzWindowId window, const ScanwireRect& rect, int frameWidth, int frameHeight,
                         std::unique_ptr<FrameDisplay>* display) {
    const long long width = static_cast<long long>(rect.right) - rect.left;
    const long long height = static_cast<long long>(rect.bottom) - rect.top;
    if (width > kLargestSide || height > kLargestSide || frameWidth % 4 != 0 || frameWidth > kLargestSide ||
        frameHeight > kLargestSide)
        return SCANWIRE_ERROR_DISPLAY;
    std::unique_ptr<FrameDisplay> d(new FrameDisplay);
    if (!d->canvas_.connected())
        return SCANWIRE_ERROR_DISPLAY;
    // An empty rectangle still gets a destination of one pixel.
    ScanwireRect area = rect;
    if (width <= 0)
        area.right = area.left + 1;
    if (height <= 0)
        area.bottom = area.top + 1;
    {
        vz::LockGuard guard(d->drawLock_);
        if (!d->retarget(window, area))
            return SCANWIRE_ERROR_DISPLAY;
    }
    FrameDisplay* self = d.get();
    if (!d->thread_.start([self](std::stop_token stop) { self->run(stop); }, vz::Thread::Priority::AboveNormal))
        return SCANWIRE_ERROR_DISPLAY;
    *display = std::move(d);
    return SCANWIRE_OK;
}

FrameDisplay::~FrameDisplay() {
    thread_.requestStop();
    wake_.set();
    thread_.join();
    vz::LockGuard guard(drawLock_);
    canvas_.freePixmap(pixmap_);
    if (floating_ != VZ_NO_WINDOW)
        canvas_.destroyWindow(floating_);
    else
        canvas_.redraw(target_);
}

// Under drawLock_.
bool FrameDisplay::retarget(VzWindowId window, const ScanwireRect& rect) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    VzWindowId target = window;
    VzWindowId floating = VZ_NO_WINDOW;
    if (window == SCANWIRE_OWN_WINDOW) {
        // The window manager adds the frame: the client area is the given rectangle.
        const vz::Rect area{std::max(rect.left, 0), std::max(rect.top, 0), std::max(rect.left, 0) + width,
                                  std::max(rect.top, 0) + height};
        floating = canvas_.createTopWindow(area, SCANWIRE_FLOATING_WINDOW_TITLE);
        if (floating == VZ_NO_WINDOW)
            return false;
        target = floating;
    }
    const unsigned long pixmap = canvas_.createPixmap(target, width, height);
    if (!pixmap) {
        if (floating != VZ_NO_WINDOW)
            canvas_.destroyWindow(floating);
        return false;
    }
    canvas_.freePixmap(pixmap_);
    if (floating_ != VZ_NO_WINDOW)
        canvas_.destroyWindow(floating_);
    else if (target_ != target)
        canvas_.redraw(target_);
    pixmap_ = pixmap;
    area_ = rect;
    floating_ = floating;
    target_ = target;
    destX_ = floating != VZ_NO_WINDOW ? 0 : rect.left;
    destY_ = floating != VZ_NO_WINDOW ? 0 : rect.top;
    destWidth_ = width;
    destHeight_ = height;
    return true;
}

bool FrameDisplay::setWindow(VzWindowId window, const ScanwireRect* rect) {
    vz::LockGuard guard(drawLock_);
    ScanwireRect area = area_;
    if (rect) {
        const long long width = static_cast<long long>(rect->right) - rect->left;
        const long long height = static_cast<long long>(rect->bottom) - rect->top;
        if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide)
            return false;
        area = *rect;
    }
    if (window != SCANWIRE_OWN_WINDOW && !vz::isX11Window(window))
        return false;
    return retarget(window, area);
}

void FrameDisplay::changePalette(const std::uint8_t* entries, int count) {
    vz::LockGuard guard(drawLock_);
    for (int i = 0; i < count; ++i)
        palette_[i] = {entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]};
}

VzWindowId FrameDisplay::targetWindow() {
    vz::LockGuard guard(drawLock_);
    return target_;
}

void FrameDisplay::passFrame(const std::uint8_t* frame, int width, int height) {
    {
        std::lock_guard<std::mutex> guard(frameMutex_);
        frame_.assign(frame, frame + static_cast<std::size_t>(width) * height);
        frameWidth_ = width;
        frameHeight_ = height;
        framePending_ = true;
    }
    wake_.set();
}

void FrameDisplay::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        wake_.wait();
        if (stop.stop_requested())
            break;
        show();
    }
}

void FrameDisplay::show() {
    int width, height;
    {
        std::lock_guard<std::mutex> guard(frameMutex_);
        if (!framePending_)
            return;
        framePending_ = false;
        drawn_.swap(frame_);
        width = frameWidth_;
        height = frameHeight_;
    }
    vz::LockGuard guard(drawLock_);
    if (!canvas_.drawToPixmap(target_, pixmap_, destWidth_, destHeight_, drawn_.data(), width, height, palette_))
        return;
    if (Fp_DrawCallback callback = drawCallback_.load()) {
        ScanwireDrawContext context{canvas_.display(), pixmap_, destWidth_, destHeight_, target_, destX_, destY_};
        try {
            callback(&context, ScanwireRect{0, 0, destWidth_, destHeight_});
        } catch (...) {
        }
    }
    canvas_.copyToWindow(pixmap_, destWidth_, destHeight_, target_, destX_, destY_);
    ++framesShown_;
}

} // namespace scanwire
