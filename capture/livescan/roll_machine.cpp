#include "capture/livescan/roll_machine.h"

#include "capture/relay/gray_bmp.h"

#include <algorithm>

namespace vz::capture {
namespace {

// Far above any scanner's frame; a size beyond it is not a frame.
constexpr int kLargestSide = 4096;

} // namespace

RollMachine::RollMachine(std::filesystem::path workImage) : workImage_(std::move(workImage)) {}

void RollMachine::useMosaic(const MosaicTable* mosaic)
{
    mosaic_ = mosaic ? *mosaic : MosaicTable{};
    stitches_ = mosaic && mosaic->Init && mosaic->Close && mosaic->IsFinger && mosaic->Start &&
                mosaic->DoMosaic && mosaic->Stop;
}

void RollMachine::endRoll()
{
    if (rolling_) {
        rolling_ = false;
        mosaic_.Stop();
    }
}

void RollMachine::onFrame(std::uint8_t* frame, int width, int height)
{
    if (!active_.load() || !stitches_ || !frame || width <= 0 || height <= 0 || width > kLargestSide ||
        height > kLargestSide)
        return;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (width != width_ || height != height_) {
        // The stitcher writes into the roll buffer until it stops: never replace it under a roll.
        endRoll();
        roll_.assign(pixels, 255);
        width_ = width;
        height_ = height;
    }
    if (!rolling_ && mosaic_.IsFinger(frame, width, height) == 1)
        rolling_ = mosaic_.Start(roll_.data(), width, height) == 1;
    if (rolling_ && mosaic_.DoMosaic(frame, width, height) <= 0)
        endRoll();
    std::copy(roll_.begin(), roll_.end(), frame);
    if (rolling_)
        WriteGrayBmp(workImage_, frame, width, height);
}

void RollMachine::release()
{
    if (stitches_)
        endRoll();
    rolling_ = false;
    roll_.clear();
    roll_.shrink_to_fit();
    width_ = height_ = 0;
}

} // namespace vz::capture
