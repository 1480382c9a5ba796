// What the live-scan dialog does with every preview frame: it finds a finger, stitches the
// rolled print while the stitcher takes the frames, lets the preview show the stitched
// image and keeps the latest one in the work image file. No window, no device: tests
// drive it with a scripted stitcher.
#pragma once

#include "mosaic_table.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vz::capture {

class RollMachine {
public:
    explicit RollMachine(std::filesystem::path workImage);
    RollMachine(const RollMachine&) = delete;
    RollMachine& operator=(const RollMachine&) = delete;

    // The stitcher's entries (copied), or nullptr: then the preview shows the raw frames
    // and no work image is written. Only while inactive.
    void useMosaic(const MosaicTable* mosaic);
    bool stitches() const { return stitches_; }

    // Frames are processed only while active.
    void setActive(bool active) { active_.store(active); }
    bool active() const { return active_.load(); }

    // One frame on the preview thread: `frame` holds width x height bytes and is shown
    // by the preview afterwards, changed as the roll needs.
    void onFrame(std::uint8_t* frame, int width, int height);

    // Once no frame can arrive any more: ends a roll and frees the roll buffer.
    void release();

    // May be asked from any thread.
    bool rolling() const { return rolling_.load(); }
    const std::filesystem::path& workImage() const { return workImage_; }

private:
    void endRoll();

    const std::filesystem::path workImage_;
    MosaicTable mosaic_{};
    bool stitches_ = false;
    std::atomic<bool> active_{false};
    // Set by the preview thread only while active, and by release() after it stopped.
    std::atomic<bool> rolling_{false};
    // Touched by the preview thread only while active, and by release() after it stopped.
    std::vector<std::uint8_t> roll_;
    int width_ = 0, height_ = 0;
};

} // namespace vz::capture
