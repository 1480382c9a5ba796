// Turns the scanner's bulk stream into whole frames. The stream is a sequence of header
// packets (a marker, then the frame width and height) each followed by one frame of
// width x height bytes; every transfer begins at a packet boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace scancore {

inline constexpr std::uint8_t kFrameMarker[4] = {0x07, 0x93, 0x07, 0x93};
inline constexpr int kMinStreamWidth = 256, kMaxStreamWidth = 1280;
inline constexpr int kMinStreamHeight = 360, kMaxStreamHeight = 1024;
// The largest frame plus one packet.
inline constexpr std::size_t kRawFrameBytes = 0x140400;

class FrameAssembler {
public:
    using FrameSink = std::function<void(const std::uint8_t* frame, int width, int height)>;

    FrameAssembler(int packetSize, int width, int height);

    // Feeds one transfer; calls `sink` for every frame it completes.
    void feed(const std::uint8_t* data, std::size_t length, const FrameSink& sink);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t frameBytes() const { return static_cast<std::size_t>(width_) * height_; }
    // What one read asks for: a frame and its header packet.
    std::size_t transferBytes() const { return frameBytes() + packet_; }
    // Set when a header changed the geometry; cleared by the caller.
    bool takeGeometryChanged();
    // Trades the buffer holding the frame just handed to the sink for `spare` (of at least
    // kRawFrameBytes), so that a sink can keep the frame without copying it. Call it from
    // the sink only; the next frame is assembled into `spare`.
    void exchangeFrame(std::vector<std::uint8_t>& spare);

private:
    void header(const std::uint8_t* packet, std::size_t length);

    int packet_;
    int width_, height_;
    std::vector<std::uint8_t> frame_;
    std::size_t filled_ = 0;
    bool assembling_ = false;
    bool geometryChanged_ = false;
};

} // namespace scancore
