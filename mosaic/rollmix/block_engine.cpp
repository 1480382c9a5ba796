/*
 * Builds one rolled print from a series of frames and scores images. For each frame, stitch maps
 * the ridge blocks, lets updateRollRegion compare the finger rectangle with the area rolled so
 * far, and stretches a copy of the frame. Narrower frames are merged by mergeNewBlocks, which
 * copies the areas marked in change_ to the output; wider ones are not merged, and the frame with
 * the most finger blocks is kept whole. The maps must be allocated before begin, and begin must
 * succeed before stitch. The scoring and enhancing functions at the end use no engine state.
 */
#include "mosaic/rollmix/block_engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace vz::rollmix {

namespace {
// One byte per 4 x 4 cell of a 1280 x 1024 frame: 320 * 256 = 81920.
constexpr std::size_t kHalfMapBytes = 81920;
constexpr int kCell = 4; // half-block cells of the merge
} // namespace

bool BlockEngine::allocateMaps()
{
    if (hasMaps())
        return true;
    if (current_.allocate(kMaxBlocks) && accumulated_.allocate(kMaxBlocks) &&
        change_.allocate(kMaxBlocks) && work_.allocate(kMaxBlocks) &&
        halfMap_.allocate(2 * kHalfMapBytes)) // the second half is the merge's scratch copy
        return true;
    // One failed allocation gives back the buffers already obtained, so the maps exist together or
    // not at all.
    release();
    return false;
}

void BlockEngine::release()
{
    for (mosaic::LockedBuffer* b : {&current_, &accumulated_, &change_, &work_, &halfMap_, &frameCopy_})
        b->release();
    output_ = nullptr;
    width_ = height_ = blocksWide_ = blocksHigh_ = 0;
}

bool BlockEngine::begin(unsigned char* output, int width, int height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // The frame copy is reused while the pixel count stays the same. On failure the roll's state
    // is still untouched.
    if (frameCopy_.size() != pixels && !frameCopy_.allocate(pixels))
        return false;
    output_ = output;
    width_ = width;
    height_ = height;
    blocksWide_ = width / kBlock;
    blocksHigh_ = height / kBlock;
    previous_ = union_ = kNoFingerRect;
    mode_ = UpdateMode::None;
    frames_ = 0;
    bestScore_ = 0;
    // The output starts white, so whatever no frame covers stays blank. It must hold width *
    // height bytes.
    std::memset(output_, 255, pixels);
    std::memset(accumulated_.bytes(), 0, static_cast<std::size_t>(blocksWide_) * blocksHigh_);
    std::memset(change_.bytes(), 0, static_cast<std::size_t>(blocksWide_) * blocksHigh_);
    return true;
}

// Only the output pointer is dropped; the maps and the frame copy stay for the next begin.
void BlockEngine::end() { output_ = nullptr; }

// Only the distance to the left and right sides counts, not top or bottom. For a rectangle from 10
// to 20, columns 10, 11 and 12 get 4, 3 and 2, and 13 to 17 get 1. The result is never 0, which in
// the maps means an empty block.
unsigned char BlockEngine::grade(int bx, const vz::Rect& rect) const
{
    // How far inside the contact a block lies: 1 well inside .. 4 on its edge,
    // where the finger barely touches.
    const int d = std::min(bx - rect.left, rect.right - bx);
    return static_cast<unsigned char>(d >= 3 ? 1 : 4 - d);
}

int BlockEngine::updateRollRegion(const vz::Rect& rect)
{
    // Too small a contact leaves previous_, union_, the mode and the maps of the roll as they
    // were.
    if (!spansTwoBlocks(rect))
        return 0;
    const int blocks = blocksWide_ * blocksHigh_;
    unsigned char* cur = current_.bytes();
    unsigned char* acc = accumulated_.bytes();
    unsigned char* change = change_.bytes();
    const vz::Rect grown = vz::inclusive::unite(rect, union_);

    if (rect == previous_) {
        mode_ = UpdateMode::Unchanged;
        // With no block marked, mergeNewBlocks copies nothing, yet the frame still counts as a
        // success.
        std::memset(change, 0, blocks);
    } else if (grown == rect) {
        // The finger covers everything rolled so far: start over from this frame.
        mode_ = UpdateMode::Replaced;
        for (int by = 0; by < blocksHigh_; ++by)
            for (int bx = 0; bx < blocksWide_; ++bx) {
                const int i = by * blocksWide_ + bx;
                acc[i] = cur[i] ? grade(bx, rect) : 0;
            }
        std::memcpy(change, acc, blocks);
        union_ = rect;
    } else if (grown == union_) {
        // The finger lies within the area already rolled, so the frame adds nothing.
        mode_ = UpdateMode::Unchanged;
        std::memset(change, 0, blocks);
    } else {
        mode_ = UpdateMode::Grown;
        std::memset(change, 0, blocks);
        // The growing roll keeps being stitched: mark the blocks this frame adds,
        // and those it sees from further inside the contact than before.
        for (int by = rect.top; by <= rect.bottom; ++by)
            for (int bx = rect.left; bx <= rect.right; ++bx) {
                const int i = by * blocksWide_ + bx;
                if (!cur[i])
                    continue;
                const int g = grade(bx, rect), a = acc[i];
                // A stored grade of 0 or 4 gives way to any new one, 1 only to 1, 2 to 1 or 2, and
                // 3 to 1 or 3.
                if (a == 0 || a == 4 || g == 1 || (g == a && (g == 2 || g == 3)) || g == a - 2)
                    change[i] = static_cast<unsigned char>(g);
            }
    }
    previous_ = rect;
    if (mode_ != UpdateMode::Replaced)
        union_ = grown;
    return 1;
}

void BlockEngine::mergeNewBlocks(const unsigned char* stretched)
{
    const int cw = width_ / kCell, ch = height_ / kCell;
    unsigned char* half = halfMap_.bytes();
    unsigned char* change = change_.bytes();
    unsigned char* acc = accumulated_.bytes();
    auto blockOf = [&](int cx, int cy) -> int {
        const int bx = cx / 2, by = cy / 2;
        // A block is two cells wide and high. In a frame 644 wide there are 161 cells but 80 whole
        // blocks, so cell 160 has no block and starts unmarked.
        return bx < blocksWide_ && by < blocksHigh_ ? by * blocksWide_ + bx : -1;
    };
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            const int b = blockOf(cx, cy);
            half[cy * cw + cx] = b >= 0 && change[b] ? 1 : 0;
        }
    // Close the marked area: fill notches, drop spurs.
    unsigned char* before = half + kHalfMapBytes;
    // Neighbours are read from the copy, so the outcome does not depend on the order in which
    // cells are visited.
    std::memcpy(before, half, static_cast<std::size_t>(cw) * ch);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            int empty = 0;
            empty += cx == 0 || !before[cy * cw + cx - 1];
            empty += cx == cw - 1 || !before[cy * cw + cx + 1];
            empty += cy == 0 || !before[(cy - 1) * cw + cx];
            empty += cy == ch - 1 || !before[(cy + 1) * cw + cx];
            // Exactly two empty sides leave a cell as it is, so a lone marked block, four cells
            // with two empty sides each, survives. Beyond the frame counts as empty.
            if (empty <= 1)
                half[cy * cw + cx] = 1;
            else if (empty >= 3)
                half[cy * cw + cx] = 0;
        }
    // The grades follow change alone: a cell filled in above gets its pixels copied, but its block
    // is not recorded as seen.
    for (int i = 0; i < blocksWide_ * blocksHigh_; ++i)
        if (change[i])
            acc[i] = change[i];
    // Copy every run of marked cells.
    for (int cy = 0; cy < ch; ++cy) {
        int cx = 0;
        while (cx < cw) {
            if (!half[cy * cw + cx]) {
                ++cx;
                continue;
            }
            const int start = cx;
            while (cx < cw && half[cy * cw + cx])
                ++cx;
            const std::size_t bytes = static_cast<std::size_t>(cx - start) * kCell;
            for (int r = 0; r < kCell; ++r) {
                // Both images share one layout, so one offset serves both. Cells 3 to 6 become 16
                // bytes from x = 12, in each of four rows.
                const long offset = static_cast<long>(cy * kCell + r) * width_ + start * kCell;
                std::memcpy(output_ + offset, stretched + offset, bytes);
            }
        }
    }
}

int BlockEngine::stitch(const unsigned char* frame, const StitchRoutines& routines)
{
    unsigned char* cur = current_.bytes();
    const int fingerBlocks = analyseFrameBlocks(frame, width_, height_, routines, cur, work_.bytes());
    if (fingerBlocks == 0) {
        mode_ = UpdateMode::None;
        return 0;
    }
    const vz::Rect rect = fingerRectangle(cur, blocksWide_, blocksHigh_);
    const int result = updateRollRegion(rect);
    // Frames with a finger too small to use are counted too.
    ++frames_;
    if (result == 0)
        return 0;

    // The stretch works on a copy: the host's frame stays as it was handed in.
    unsigned char* stretched = frameCopy_.bytes();
    std::memcpy(stretched, frame, static_cast<std::size_t>(width_) * height_);
    stretchContrast(stretched, width_, rect, routines.backgroundLevel(frame, width_, height_, &rect));

    if (width_ <= kWidestStitched) {
        mergeNewBlocks(stretched);
        return result;
    }
    // On a tie the earlier frame stays. A frame slightly below the best leaves the output alone
    // but still returns success; only a larger drop returns 0.
    if (fingerBlocks > bestScore_) {
        bestScore_ = fingerBlocks;
        std::memcpy(output_, stretched, static_cast<std::size_t>(width_) * height_);
    } else if (fingerBlocks < bestScore_ - kDropBelowBest) {
        return 0;
    }
    return result;
}

int imageQuality(const unsigned char* image, int width, int height, const StitchRoutines& routines)
{
    // Without a rectangle the level comes from the fixed points of the frame.
    const int b = routines.backgroundLevel(image, width, height, nullptr);
    const long pixels = static_cast<long>(width) * height;
    std::array<long, 256> histogram{};
    for (long i = 0; i < pixels; ++i)
        ++histogram[image[i]];
    int lo = 0, hi = 0;
    for (int v = 0; v < 256; ++v)
        if (histogram[v] > 25) {
            lo = v;
            break;
        }
    for (int v = 255; v >= 0; --v)
        if (histogram[v] > 25) {
            hi = v;
            break;
        }
    // A grey range of 180 earns the full 30 points. With the three parts below, at most 10, 30 and
    // 30, the sum stays within 0..100.
    const int spread = std::min(30, (hi - lo) * 15 / 90);

    long dark = 0, darkSum = 0, lightSum = 0;
    for (long i = 0; i < pixels; ++i) {
        if (image[i] + 30 < b) {
            ++dark;
            darkSum += image[i];
        } else {
            lightSum += image[i];
        }
    }
    const long d = dark ? darkSum / dark : b;
    const long light = dark < pixels ? lightSum / (pixels - dark) : image[0];
    // A light mean of 160 or less gives 0 points, and 220 or more gives 10.
    const long meanPart = std::clamp((light * 5 - 800) / 30, 0L, 10L);
    // Darker ridges score higher: a mean of 50 gives 5100 / 170 = 30, 135 gives 15 and 220 gives
    // 0.
    const long darknessPart = d >= 221 ? 0 : std::min(30L, (6600 - 30 * d) / 170);
    const long countPart = dark >= 51200 ? 30 : dark * 30 / 51200;
    return static_cast<int>(spread + meanPart + darknessPart + countPart);
}

int fingerQuality(const unsigned char* image, int width, int height, const StitchRoutines& routines,
                  unsigned char* map, unsigned char* work)
{
    const int fingerBlocks = analyseFrameBlocks(image, width, height, routines, map, work);
    const vz::Rect rect = fingerRectangle(map, width / kBlock, height / kBlock);
    if (fingerBlocks == 0 || rect.right < rect.left)
        return 0;
    const int area = (rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
    // The share of the rectangle that shows ridges, in percent: 105 finger blocks in a 10 x 14
    // rectangle give 75.
    return std::clamp(fingerBlocks * 100 / area, 0, 100);
}

void enhanceImage(const unsigned char* in, int width, int height, unsigned char* out)
{
    // memmove allows out to be the same buffer as in. Pixels beyond the last whole block are
    // copied but not stretched.
    std::memmove(out, in, static_cast<std::size_t>(width) * height);
    stretchContrast(out, width, vz::Rect{0, 0, width / kBlock - 1, height / kBlock - 1}, 255);
}

} // namespace vz::rollmix
