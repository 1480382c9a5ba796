// V4L2 calls answered the way a recorded camera answered them: its capability,
// its formats, the format it settles on, and the buffers it fills.
#pragma once

#include "capture/photo/v4l2_io.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <linux/videodev2.h>

namespace vz::capture::testing {

// A driver's format answer.
v4l2_pix_format pixFormat(std::uint32_t fourcc, std::uint32_t width, std::uint32_t height,
                          std::uint32_t bytesPerLine, std::uint32_t sizeImage);

struct RecordedNode {
    std::string card;
    std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<std::uint32_t> formats{V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
    // What S_FMT answers; pixelformat 0 keeps the one asked for.
    v4l2_pix_format settled{};
};

class RecordedV4l2Device : public V4l2Io {
public:
    // Nodes by path; a path not listed does not open.
    std::map<std::string, RecordedNode> nodes;

    // A queued buffer filled with `bytes` (and the error flag when asked); false when
    // the driver holds no queued buffer.
    bool fill(const std::vector<std::uint8_t>& bytes, bool error = false);

    // What happened.
    v4l2_pix_format asked{};
    int openFds = 0;
    int mapped = 0;
    bool streaming = false;
    std::size_t queued() const { return queued_.size(); }

    int open(const char* path) override;
    void close(int fd) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    void* map(int fd, std::size_t length, std::int64_t offset) override;
    void unmap(void* start, std::size_t length) override;
    int poll(int fd, int timeoutMs, short* events) override;

private:
    struct Filled {
        std::uint32_t index;
        std::uint32_t bytesUsed;
        bool error;
    };
    static constexpr std::uint32_t kPage = 4096;
    std::map<int, std::string> open_;
    int nextFd_ = 100;
    v4l2_pix_format current_{};
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::deque<std::uint32_t> queued_;
    std::deque<Filled> filled_;
};

} // namespace vz::capture::testing
