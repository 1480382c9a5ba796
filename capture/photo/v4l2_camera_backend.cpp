#include "capture/photo/v4l2_camera_backend.h"

#include "capture/photo/v4l2_format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

constexpr unsigned kBufferCount = 4;

int xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// "video12" -> 12; -1 for any other name.
int videoNodeNumber(const std::string& name)
{
    constexpr std::string_view prefix = "video";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 100000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::optional<v4l2_capability> captureCapability(int fd)
{
    v4l2_capability capability{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 || !isV4l2CaptureNode(capability))
        return std::nullopt;
    return capability;
}

std::vector<std::uint32_t> offeredFormats(int fd)
{
    std::vector<std::uint32_t> formats;
    for (std::uint32_t index = 0; index < 64; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_ENUM_FMT, &description) != 0)
            break;
        formats.push_back(description.pixelformat);
    }
    return formats;
}

} // namespace

V4l2CameraBackend::V4l2CameraBackend(fs::path deviceFolder) : deviceFolder_(std::move(deviceFolder)) {}

V4l2CameraBackend::~V4l2CameraBackend()
{
    close();
}

std::vector<CameraDevice> V4l2CameraBackend::enumerate()
{
    std::vector<std::pair<int, fs::path>> nodes;
    std::error_code ec;
    for (fs::directory_iterator it(deviceFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const int number = videoNodeNumber(it->path().filename().string());
        if (number >= 0)
            nodes.emplace_back(number, it->path());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraDevice> devices;
    for (const auto& [number, path] : nodes) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (const auto capability = captureCapability(fd))
            devices.push_back({v4l2CardName(*capability), path.string()});
        ::close(fd);
    }
    return devices;
}

std::optional<FrameLayout> V4l2CameraBackend::open(const CameraDevice& device, int width, int height)
{
    close();
    fd_ = ::open(device.id.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return std::nullopt;
    // The node may have been given to another device since the list was made.
    const auto capability = captureCapability(fd_);
    const auto pixelFormat = chooseV4l2PixelFormat(offeredFormats(fd_));
    if (!capability || v4l2CardName(*capability) != device.name || !pixelFormat) {
        close();
        return std::nullopt;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(width);
    format.fmt.pix.height = static_cast<std::uint32_t>(height);
    format.fmt.pix.pixelformat = *pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver answers with what it settled on, which may differ in every field.
    if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0 || xioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
        close();
        return std::nullopt;
    }
    const auto layout = layoutOfV4l2Format(format.fmt.pix);
    if (!layout || !startStreaming()) {
        close();
        return std::nullopt;
    }
    layout_ = *layout;
    return layout_;
}

bool V4l2CameraBackend::startStreaming()
{
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0)
            return false;
        void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                             buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        buffers_.push_back({start, buffer.length});
        if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0)
            return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0)
        return false;
    streaming_ = true;
    return true;
}

bool V4l2CameraBackend::readFrame(RawFrame& frame, std::chrono::milliseconds timeout)
{
    if (fd_ < 0 || !streaming_)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        // A camera pulled out reports an error on the node rather than a frame.
        if (ready <= 0 || (watch.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;

        // Everything queued up since the last read: keep the newest, give the rest back.
        std::optional<v4l2_buffer> newest;
        for (;;) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0)
                break;
            if (buffer.index >= buffers_.size())
                continue;
            if (newest)
                xioctl(fd_, VIDIOC_QBUF, &*newest);
            newest = buffer;
        }
        if (!newest) {
            if (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline)
                return false;
            continue;
        }
        const Buffer& mapped = buffers_[newest->index];
        const bool good = !(newest->flags & V4L2_BUF_FLAG_ERROR) && newest->bytesused > 0;
        if (good) {
            const std::size_t used = std::min<std::size_t>(newest->bytesused, mapped.length);
            const auto* bytes = static_cast<const std::uint8_t*>(mapped.start);
            frame.layout = layout_;
            frame.bytes.assign(bytes, bytes + used);
        }
        xioctl(fd_, VIDIOC_QBUF, &*newest);
        if (good)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

void V4l2CameraBackend::close()
{
    if (fd_ >= 0 && streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    streaming_ = false;
    for (const Buffer& buffer : buffers_)
        ::munmap(buffer.start, buffer.length);
    buffers_.clear();
    if (fd_ >= 0) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        xioctl(fd_, VIDIOC_REQBUFS, &release);
        ::close(fd_);
    }
    fd_ = -1;
}

} // namespace vz::capture
