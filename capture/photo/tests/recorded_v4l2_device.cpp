/*
 * Plays a V4L2 camera from memory. Buffer indexes go round in a ring: VIDIOC_QBUF puts one into
 * queued_, fill copies a frame into that buffer and moves the index to filled_, and VIDIOC_DQBUF
 * hands it back. VIDIOC_S_FMT has to come before VIDIOC_REQBUFS, because the buffers take their
 * size from the current format. Failed open and ioctl calls set errno and return -1, like the
 * system calls.
 */
#include "capture/photo/tests/recorded_v4l2_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>

namespace vz::capture::testing {

v4l2_pix_format pixFormat(std::uint32_t fourcc, std::uint32_t width, std::uint32_t height,
                          std::uint32_t bytesPerLine, std::uint32_t sizeImage)
{
    v4l2_pix_format f{};
    f.pixelformat = fourcc;
    f.width = width;
    f.height = height;
    f.bytesperline = bytesPerLine;
    f.sizeimage = sizeImage;
    return f;
}

// Returns false and drops the frame when no buffer is queued. A frame longer than the buffer is
// cut: 100 bytes into a buffer of 64 report 64 used.
bool RecordedV4l2Device::fill(const std::vector<std::uint8_t>& bytes, bool error)
{
    if (queued_.empty())
        return false;
    const std::uint32_t index = queued_.front();
    queued_.pop_front();
    std::vector<std::uint8_t>& buffer = buffers_[index];
    const std::size_t used = std::min(bytes.size(), buffer.size());
    std::copy_n(bytes.begin(), used, buffer.begin());
    filled_.push_back({index, static_cast<std::uint32_t>(used), error});
    return true;
}

int RecordedV4l2Device::open(const char* path)
{
    if (!nodes.count(path)) {
        errno = ENOENT;
        return -1;
    }
    open_[nextFd_] = path;
    ++openFds;
    // Numbers are not used again, so a call on a closed descriptor gets EBADF instead of reaching
    // a newer one.
    return nextFd_++;
}

void RecordedV4l2Device::close(int fd)
{
    // Closing an unknown or already closed descriptor leaves the count alone.
    if (open_.erase(fd))
        --openFds;
}

int RecordedV4l2Device::ioctl(int fd, unsigned long request, void* argument)
{
    const auto node = open_.find(fd);
    if (node == open_.end()) {
        errno = EBADF;
        return -1;
    }
    const RecordedNode& n = nodes[node->second];
    auto fail = [](int code) {
        errno = code;
        return -1;
    };
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(argument);
        *cap = {};
        std::memcpy(cap->card, n.card.data(), std::min(n.card.size(), sizeof cap->card));
        // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in.
        cap->capabilities = n.capabilities | V4L2_CAP_DEVICE_CAPS;
        cap->device_caps = n.capabilities;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* description = static_cast<v4l2_fmtdesc*>(argument);
        // An index past the last format is how the caller learns that the list has ended.
        if (description->index >= n.formats.size())
            return fail(EINVAL);
        description->pixelformat = n.formats[description->index];
        return 0;
    }
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(argument);
        asked = format->fmt.pix;
        // The node's settled format wins over the request, as a driver may change what it is asked
        // for. A settled pixelformat of 0 takes over the asked one, but size and stride stay the
        // node's.
        current_ = n.settled;
        if (current_.pixelformat == 0)
            current_.pixelformat = asked.pixelformat;
        format->fmt.pix = current_;
        return 0;
    }
    case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(argument)->fmt.pix = current_;
        return 0;
    case VIDIOC_REQBUFS: {
        auto* request = static_cast<v4l2_requestbuffers*>(argument);
        // Queued and filled indexes refer to the old buffers, so they go before new ones are made.
        queued_.clear();
        filled_.clear();
        // Grants three buffers at most and reports the number back: a request for 4 gets 3. Each
        // has at least one byte, even when sizeimage is 0.
        buffers_.assign(std::min<std::uint32_t>(request->count, 3),
                        std::vector<std::uint8_t>(std::max<std::uint32_t>(current_.sizeimage, 1)));
        request->count = static_cast<std::uint32_t>(buffers_.size());
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= buffers_.size())
            return fail(EINVAL);
        buffer->length = static_cast<std::uint32_t>(buffers_[buffer->index].size());
        // The offset carries the index: buffer 2 gets 2 * kPage, and map divides it back to 2.
        buffer->m.offset = buffer->index * kPage;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= buffers_.size())
            return fail(EINVAL);
        queued_.push_back(buffer->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        if (filled_.empty())
            return fail(EAGAIN);
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        const Filled f = filled_.front();
        filled_.pop_front();
        buffer->index = f.index;
        buffer->bytesused = f.bytesUsed;
        buffer->flags = f.error ? V4L2_BUF_FLAG_ERROR : 0;
        return 0;
    }
    case VIDIOC_STREAMON:
        streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        streaming = false;
        return 0;
    default:
        return fail(ENOTTY);
    }
}

void* RecordedV4l2Device::map(int, std::size_t length, std::int64_t offset)
{
    const std::size_t index = static_cast<std::size_t>(offset) / kPage;
    // The length must be exactly the one that VIDIOC_QUERYBUF reported.
    if (index >= buffers_.size() || length != buffers_[index].size())
        return nullptr;
    ++mapped;
    return buffers_[index].data();
}

void RecordedV4l2Device::unmap(void*, std::size_t)
{
    // The memory belongs to buffers_, so only the count of open mappings changes.
    --mapped;
}

int RecordedV4l2Device::poll(int, int, short* events)
{
    // A recorded device never waits: what is filled is ready, anything else timed out.
    *events = filled_.empty() ? 0 : POLLIN;
    return filled_.empty() ? 0 : 1;
}

} // namespace vz::capture::testing
