/*
 * Finds V4L2 capture nodes and streams frames from one of them through memory-mapped buffers.
 * enumerate() gives each camera its node path as id and its card name; open() uses both to find
 * the node again and confirm it is still the same camera. It then agrees on a format and has
 * startStreaming() map and queue the buffers. readFrame() takes filled buffers out, copies the
 * newest and returns it to the driver. The descriptor, mappings and streaming flag are shared
 * state, and close() releases whatever part of it exists, which is how a failed open() cleans up.
 */
#include "capture/photo/v4l2_camera_backend.h"

#include "capture/photo/v4l2_format.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include <poll.h>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

// Only a request: the driver may grant another number, and the code below follows the number
// granted.
constexpr unsigned kBufferCount = 4;

// "video12" -> 12; -1 for any other name.
int videoNodeNumber(const std::string& name)
{
    constexpr std::string_view prefix = "video";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        // The limit is tested before another digit is added, so the value cannot overflow: after
        // 123456 a seventh digit is refused.
        if (name[i] < '0' || name[i] > '9' || number > 100000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Gives a value only when the query succeeds and the node can capture, so callers need a single
// test.
std::optional<v4l2_capability> captureCapability(V4l2Io& io, int fd)
{
    v4l2_capability capability{};
    if (io.ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 || !isV4l2CaptureNode(capability))
        return std::nullopt;
    return capability;
}

std::vector<std::uint32_t> offeredFormats(V4l2Io& io, int fd)
{
    std::vector<std::uint32_t> formats;
    // The driver ends the list by refusing an index. The bound of 64 ends the loop even if it
    // never does.
    for (std::uint32_t index = 0; index < 64; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io.ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0)
            break;
        formats.push_back(description.pixelformat);
    }
    return formats;
}

// V4L2 expects the type and memory kind in every buffer call, so query, queue and dequeue all
// start from this.
v4l2_buffer mmapBuffer()
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return buffer;
}

} // namespace

// The calls object is held by reference and must outlive the backend, whose destructor still uses
// it.
V4l2CameraBackend::V4l2CameraBackend(fs::path deviceFolder, V4l2Io& io)
    : deviceFolder_(std::move(deviceFolder)), io_(io)
{
}

V4l2CameraBackend::~V4l2CameraBackend()
{
    close();
}

std::vector<CameraDevice> V4l2CameraBackend::enumerate()
{
    std::vector<std::pair<int, fs::path>> nodes;
    std::error_code ec;
    // The error-code overloads make a missing or unreadable folder end the scan instead of
    // throwing; nodes found up to then are still listed.
    for (fs::directory_iterator it(deviceFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const int number = videoNodeNumber(it->path().filename().string());
        if (number >= 0)
            nodes.emplace_back(number, it->path());
    }
    // Pairs sort by number first, so video2 comes before video10.
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraDevice> devices;
    for (const auto& [number, path] : nodes) {
        const int fd = io_.open(path.c_str());
        // A node that cannot be opened is left out without failing the whole list.
        if (fd < 0)
            continue;
        if (const auto capability = captureCapability(io_, fd))
            devices.push_back({v4l2CardName(*capability), path.string()});
        io_.close(fd);
    }
    return devices;
}

std::optional<FrameLayout> V4l2CameraBackend::open(const CameraDevice& device, int width, int height)
{
    // Releases the previous camera first, so opening again leaks neither its descriptor nor its
    // mappings.
    close();
    fd_ = io_.open(device.id.c_str());
    if (fd_ < 0)
        return std::nullopt;
    // The node may have been given to another device since the list was made.
    const auto capability = captureCapability(io_, fd_);
    const auto pixelFormat = chooseV4l2PixelFormat(offeredFormats(io_, fd_));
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
    if (io_.ioctl(fd_, VIDIOC_S_FMT, &format) != 0 || io_.ioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
        close();
        return std::nullopt;
    }
    const auto layout = layoutOfV4l2Format(format.fmt.pix);
    // The layout is checked before any buffers are requested. If streaming fails halfway, close()
    // unmaps the buffers already recorded.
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
    // On success `count` holds the number granted, which bounds the loop below.
    if (io_.ioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer = mmapBuffer();
        buffer.index = index;
        if (io_.ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0)
            return false;
        void* start = io_.map(fd_, buffer.length, buffer.m.offset);
        if (!start)
            return false;
        // Recorded before it is queued, so that close() can unmap it if queuing fails. Pushing in
        // index order also makes a position in `buffers_` equal the driver's buffer index, which
        // readFrame() relies on.
        buffers_.push_back({start, buffer.length});
        if (io_.ioctl(fd_, VIDIOC_QBUF, &buffer) != 0)
            return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io_.ioctl(fd_, VIDIOC_STREAMON, &type) != 0)
        return false;
    streaming_ = true;
    return true;
}

bool V4l2CameraBackend::readFrame(RawFrame& frame, std::chrono::milliseconds timeout)
{
    if (fd_ < 0 || !streaming_)
        return false;
    // One deadline covers all the waits, so interruptions and damaged frames do not extend the
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        short events = 0;
        // Clamped at zero because a negative timeout would make poll wait without limit.
        const int ready = io_.poll(fd_, static_cast<int>(std::max<long long>(0, left.count())), &events);
        if (ready < 0 && errno == EINTR)
            continue;
        // A camera pulled out reports an error on the node rather than a frame.
        if (ready <= 0 || (events & (POLLERR | POLLHUP | POLLNVAL)))
            return false;

        // Everything filled since the last read: keep the newest, give the rest back.
        std::optional<v4l2_buffer> newest;
        int lastError = 0;
        // Runs until dequeuing fails, where EAGAIN means that nothing more is ready. With buffers
        // 0, 1 and 2 filled in turn, 0 and 1 are requeued along the way and 2 remains.
        for (;;) {
            v4l2_buffer buffer = mmapBuffer();
            if (io_.ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
                lastError = errno;
                break;
            }
            if (buffer.index >= buffers_.size())
                continue;
            if (newest)
                io_.ioctl(fd_, VIDIOC_QBUF, &*newest);
            newest = buffer;
        }
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (!newest) {
            // Being woken without a frame is worth another wait while time remains; any other
            // error ends the read.
            if (lastError != EAGAIN || late)
                return false;
            continue;
        }
        const Buffer& mapped = buffers_[newest->index];
        const bool good = !(newest->flags & V4L2_BUF_FLAG_ERROR) && newest->bytesused > 0;
        if (good) {
            // Never copies past the mapping: if 5000 bytes are reported for a mapping of 4096,
            // 4096 are copied.
            const std::size_t used = std::min<std::size_t>(newest->bytesused, mapped.length);
            const auto* bytes = static_cast<const std::uint8_t*>(mapped.start);
            frame.layout = layout_;
            frame.bytes.assign(bytes, bytes + used);
        }
        // Requeued only after the copy, because from here on the driver may overwrite the buffer.
        // Damaged or empty buffers go back as well, or the driver would run out of them.
        io_.ioctl(fd_, VIDIOC_QBUF, &*newest);
        if (good)
            return true;
        if (late)
            return false;
    }
}

// The order matters: streaming stops before the memory is unmapped, and the mappings go before the
// driver is asked to free its buffers, which it may refuse while they are mapped. A second call
// finds no descriptor and no buffers and does nothing.
void V4l2CameraBackend::close()
{
    if (fd_ >= 0 && streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io_.ioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    streaming_ = false;
    for (const Buffer& buffer : buffers_)
        io_.unmap(buffer.start, buffer.length);
    buffers_.clear();
    if (fd_ >= 0) {
        // The count stays zero, which in V4L2 asks for the buffers to be freed.
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        io_.ioctl(fd_, VIDIOC_REQBUFS, &release);
        io_.close(fd_);
    }
    fd_ = -1;
}

} // namespace vz::capture
