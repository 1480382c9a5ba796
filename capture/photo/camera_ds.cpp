#include "capture/photo/camera_ds.h"

#include "capture/photo/frame_conversion.h"

namespace vz::capture {

CCameraDS::CCameraDS(std::unique_ptr<CameraBackend> backend) : backend_(std::move(backend)) {}

CCameraDS::~CCameraDS()
{
    CloseCamera();
}

void CCameraDS::enumerateIfNeeded()
{
    if (!enumerated_) {
        devices_ = backend_->enumerate();
        enumerated_ = true;
    }
}

int CCameraDS::CameraCount()
{
    devices_ = backend_->enumerate();
    enumerated_ = true;
    return static_cast<int>(devices_.size());
}

std::optional<std::string> CCameraDS::CameraName(int index)
{
    enumerateIfNeeded();
    if (index < 0 || index >= static_cast<int>(devices_.size()))
        return std::nullopt;
    return devices_[static_cast<std::size_t>(index)].name;
}

bool CCameraDS::OpenCamera(int index, bool, int width, int height)
{
    CloseCamera();
    enumerateIfNeeded();
    if (index < 0 || index >= static_cast<int>(devices_.size()) || width <= 0 || height <= 0)
        return false;
    const auto layout = backend_->open(devices_[static_cast<std::size_t>(index)], width, height);
    if (!layout || minimumFrameBytes(*layout) == 0) {
        if (layout)
            backend_->close();
        return false;
    }
    const auto [w, h] = fittedSize(layout->width, layout->height, width, height);
    width_ = w;
    height_ = h;
    maxWidth_ = width;
    maxHeight_ = height;
    open_ = true;
    return true;
}

const CameraImage* CCameraDS::QueryFrame()
{
    if (!open_)
        return nullptr;
    if (!backend_->readFrame(raw_, timeout_) || !convertFrame(raw_, converted_))
        return nullptr;
    std::lock_guard lock(frameLock_);
    fitImage(converted_, maxWidth_, maxHeight_, image_);
    haveImage_ = true;
    return &image_;
}

std::optional<CameraImage> CCameraDS::LastFrame() const
{
    std::lock_guard lock(frameLock_);
    if (!haveImage_)
        return std::nullopt;
    return image_;
}

void CCameraDS::CloseCamera()
{
    if (open_)
        backend_->close();
    open_ = false;
    width_ = height_ = 0;
    std::lock_guard lock(frameLock_);
    haveImage_ = false;
    image_ = CameraImage{};
}

} // namespace vz::capture
