#include "scancore/driver/frame_stream.h"

#include "platform/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace scancore {

FrameAssembler::FrameAssembler(int packetSize, int width, int height)
    : packet_(packetSize > 0 ? packetSize : 512), width_(width), height_(height),
      frame_(kRawFrameBytes) {}

bool FrameAssembler::takeGeometryChanged() {
    bool changed = geometryChanged_;
    geometryChanged_ = false;
    return changed;
}

void FrameAssembler::exchangeFrame(std::vector<std::uint8_t>& spare) {
    if (spare.size() >= kRawFrameBytes)
        frame_.swap(spare);
}

void FrameAssembler::header(const std::uint8_t* packet, std::size_t length) {
    // A header whose geometry is out of range is a stream fault: the frame that follows
    // is still taken at the geometry in use.
    if (length >= 12) {
        int w = vz::readLe16(packet + 8);
        int h = vz::readLe16(packet + 10);
        bool valid = w >= kMinStreamWidth && w <= kMaxStreamWidth && h >= kMinStreamHeight &&
                     h <= kMaxStreamHeight;
        if (valid && (w != width_ || h != height_)) {
            width_ = w;
            height_ = h;
            geometryChanged_ = true;
        }
    }
    assembling_ = true;
    filled_ = 0;
}

void FrameAssembler::feed(const std::uint8_t* data, std::size_t length, const FrameSink& sink) {
    for (std::size_t p = 0; p < length; p += packet_) {
        std::size_t n = std::min<std::size_t>(packet_, length - p);
        const std::uint8_t* chunk = data + p;
        if (n >= sizeof kFrameMarker && std::memcmp(chunk, kFrameMarker, sizeof kFrameMarker) == 0) {
            header(chunk, n);
            continue;
        }
        if (!assembling_)
            continue;
        std::size_t take = std::min(n, frameBytes() - filled_);
        std::memcpy(frame_.data() + filled_, chunk, take);
        filled_ += take;
        if (filled_ == frameBytes()) {
            assembling_ = false;
            sink(frame_.data(), width_, height_);
        }
    }
}

} // namespace scancore
