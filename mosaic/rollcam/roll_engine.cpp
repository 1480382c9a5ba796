#include "mosaic/rollcam/roll_engine.h"

#include "mosaic/rollcam/finger_presence.h"
#include "mosaic/rollcam/stitch_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace vz::rollcam {

namespace {
// A pixel whose 17 x 17 window is at least this dark lies well inside the
// finger, away from the rim the frame mask adds around it.
constexpr int kSolidCount = 100;
constexpr long kDragMinPixels = 2000;
// How far the first try of the distance maps reaches around the overlap.
constexpr int kFirstMargin = 24;
// Columns summed in ints at a time.
constexpr int kStretch = 2048;
} // namespace

bool RollEngine::prepare(int width, int height)
{
    if (width == width_ && height == height_ && !working_.empty())
        return true;
    reset();
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    bool ok = solid_.allocate(pixels) && working_.allocate(pixels) &&
              accumulated_.allocate(pixels) && label_.allocate(pixels) &&
              frameMask_.allocate(pixels) && count_.allocate(pixels) &&
              columnSums_.allocate(static_cast<std::size_t>(width) * sizeof(std::uint16_t)) &&
              distances_.allocate(2 * pixels * sizeof(double)) && rater_.resize(width, height);
    if (!ok) {
        reset();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void RollEngine::begin(unsigned char* output)
{
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    output_ = output;
    frames_ = 0;
    direction_ = 0;
    firstColumn_ = furthestColumn_ = 0;
    last_ = FrameStatistics{};
    rolledBox_ = frameBox_ = kNoBox;
    std::memset(output_, 255, pixels);
    std::memset(working_.bytes(), 255, pixels);
    std::memset(accumulated_.bytes(), 0, pixels);
    std::memset(solid_.bytes(), 0, pixels);
    // Labels beyond the area a roll reaches are never written during it.
    std::memset(label_.bytes(), 0, pixels);
}

void RollEngine::reset()
{
    for (LockedBuffer* b : {&solid_, &working_, &accumulated_, &label_, &frameMask_, &count_,
                            &columnSums_, &distances_})
        b->release();
    rater_.release();
    output_ = nullptr;
    width_ = height_ = 0;
    frames_ = 0;
    direction_ = 0;
    firstColumn_ = furthestColumn_ = 0;
    last_ = FrameStatistics{};
}

int RollEngine::stitch(const unsigned char* frame)
{
    if (!isFingerPresent(frame, width_, height_))
        return 0;
    buildFrameMask(frame, width_, height_, columnSums_.as<std::uint16_t>(), count_.bytes(),
                   frameMask_.bytes(), &frameBox_);
    int fault = checkFaults(frame);
    if (fault != 1)
        return fault;
    mergeFrame(frame);
    ++frames_;
    return 1;
}

int RollEngine::checkFaults(const unsigned char* frame)
{
    const unsigned char* mask = frameMask_.bytes();
    const unsigned char* acc = accumulated_.bytes();
    const unsigned char* count = count_.bytes();
    const unsigned char* solid = solid_.bytes();
    const unsigned char* work = working_.bytes();

    FrameStatistics s;
    long framePixels = 0, solidPixels = 0;
    long long frameColumns = 0, overlapColumns = 0, difference = 0;
    for (int y = frameBox_.top; y <= frameBox_.bottom; ++y) {
        const long row = static_cast<long>(y) * width_;
        // Sums without branches over the frame's box, in ints over stretches
        // short enough for them (columns counted from the stretch's start): the
        // compiler vectorises them. The new area is the frame less the overlap.
        for (int start = frameBox_.left; start <= frameBox_.right; start += kStretch) {
            const int end = std::min(frameBox_.right, start + kStretch - 1);
            int frameRow = 0, overlapRow = 0, solidRow = 0;
            int frameColumnsRow = 0, overlapColumnsRow = 0, differenceRow = 0;
            for (int x = start; x <= end; ++x) {
                const long i = row + x;
                const int inFrame = mask[i] != 0;
                const int before = inFrame & (acc[i] != 0);
                const int firm = before & (solid[i] != 0) & (count[i] >= kSolidCount);
                frameRow += inFrame;
                overlapRow += before;
                frameColumnsRow += inFrame * (x - start);
                overlapColumnsRow += before * (x - start);
                solidRow += firm;
                differenceRow += firm * std::abs(frame[i] - work[i]);
            }
            framePixels += frameRow;
            s.overlapPixels += overlapRow;
            frameColumns += frameColumnsRow + static_cast<long long>(frameRow) * start;
            overlapColumns += overlapColumnsRow + static_cast<long long>(overlapRow) * start;
            solidPixels += solidRow;
            difference += differenceRow;
        }
    }
    s.newPixels = framePixels - s.overlapPixels;
    const long long newColumns = frameColumns - overlapColumns;
    if (s.overlapPixels)
        s.overlapColumn = static_cast<double>(overlapColumns) / s.overlapPixels;
    if (s.newPixels)
        s.newColumn = static_cast<double>(newColumns) / s.newPixels;
    if (framePixels)
        s.frameColumn = static_cast<double>(frameColumns) / framePixels;
    if (solidPixels)
        s.overlapDifference = static_cast<double>(difference) / solidPixels;
    last_ = s;

    if (solidPixels >= kDragMinPixels && s.overlapDifference > kDragDifference)
        return -102;
    if (frames_ == 0 || framePixels == 0) {
        firstColumn_ = furthestColumn_ = s.frameColumn;
        return 1;
    }
    if (direction_ == 0 && std::abs(s.frameColumn - firstColumn_) > kRollBackPixels)
        direction_ = s.frameColumn > firstColumn_ ? 1 : -1;
    if (direction_ != 0) {
        if ((furthestColumn_ - s.frameColumn) * direction_ > kRollBackPixels)
            return -101;
        if ((s.frameColumn - furthestColumn_) * direction_ > 0)
            furthestColumn_ = s.frameColumn;
    }
    return 1;
}

void RollEngine::mergeFrame(const unsigned char* frame)
{
    unsigned char* label = label_.bytes();
    unsigned char* working = working_.bytes();
    unsigned char* solid = solid_.bytes();
    const unsigned char* count = count_.bytes();
    const unsigned char* mask = frameMask_.bytes();
    unsigned char* acc = accumulated_.bytes();
    // Pixels rolled before (label 1 or 3) lie in the box of the roll so far, new
    // ones (2 or 3) in the frame's: both boxes hold every overlap pixel.
    const Box rolledBox = rolledBox_, newBox = frameBox_;
    rolledBox_ = unite(rolledBox_, frameBox_);

    // Labels, the merge outside the overlap, the output and the solid area, row
    // by row while the row is in cache. Beyond the area rolled so far and a
    // one-pixel ring around it (the most the distance passes read) every label
    // is 0 for the whole roll, so only the darker-of merge runs there.
    // (Sizes held in locals: stores through byte pointers could alias members.)
    long overlap = 0;
    const int width = width_, height = height_;
    unsigned char* output = output_;
    const Box area = isEmpty(rolledBox_) ? kNoBox : grow(rolledBox_, 1, width, height);
    for (int y = 0; y < height; ++y) {
        const long row = static_cast<long>(y) * width;
        if (isEmpty(area) || y < area.top || y > area.bottom) {
            blendDarker(frame + row, width, working + row, output + row);
            continue;
        }
        const long at = row + area.left, n = area.right - area.left + 1;
        blendDarker(frame + row, area.left, working + row, output + row);
        overlap += classifyAndBlendOutside(frame + at, mask + at, acc + at, label + at, n,
                                           working + at, output + at);
        blendDarker(frame + at + n, width - area.right - 1, working + at + n, output + at + n);
        unsigned char* solidRow = solid + at;
        const unsigned char* countRow = count + at;
        for (long x = 0; x < n; ++x)
            solidRow[x] = solidRow[x] | (countRow[x] >= kSolidCount);
    }
    if (overlap == 0)
        return;
    blendOverlapByDistance(frame, rolledBox, newBox, intersect(rolledBox, newBox));
}

void RollEngine::blendOverlapByDistance(const unsigned char* frame, const Box& rolledBox,
                                        const Box& newBox, const Box& both)
{
    const unsigned char* label = label_.bytes();
    unsigned char* working = working_.bytes();

    // Distances are needed only up to where the seam weight saturates. Both
    // maps run over one box: a value no larger than a pixel's distance to the
    // box's sides is the full one (a path that short stays inside), a larger one
    // means the full value is larger too; sides beyond the map's own area (the
    // roll's box for d1, the frame's for d2) never limit, as a shortest path
    // stays inside the bounding box of its two ends. Where one distance is not
    // sure the other must then be clearly shorter, so the blend is the one the
    // full distances give. The box starts close around the overlap and widens
    // until every overlap pixel is known.
    // Each row is blended into the output as soon as its distances are final,
    // while they are in cache; the working image takes the rows once all are sure.
    auto sureIn = [&](const Box& box, const Box& own) {
        return Box{box.left > std::max(0, own.left) ? box.left : -kOpen,
                   box.top > std::max(0, own.top) ? box.top : -kOpen,
                   box.right < std::min(width_ - 1, own.right) ? box.right : kOpen,
                   box.bottom < std::min(height_ - 1, own.bottom) ? box.bottom : kOpen};
    };
    auto blendWithin = [&](const Box& box) {
        const Box sure1 = sureIn(box, rolledBox), sure2 = sureIn(box, newBox);
        bool fine = true;
        auto blendRow = [&](int y, const double* pairs) {
            if (!fine || y < both.top || y > both.bottom)
                return;
            const long at = static_cast<long>(y) * width_ + both.left;
            const double* pair = pairs + 2 * (both.left - std::max(0, box.left - 1));
            fine = blendByDistances(frame + at, label + at, pair, both.right - both.left + 1,
                                    both.left, y, sure1, sure2, working + at, output_ + at);
        };
        chamferDistancePairIn(label, width_, height_, box, distances_.as<double>(), blendRow);
        return fine;
    };
    auto near = [&](int by) {
        const Box around = grow(both, by, width_, height_);
        return unite(intersect(rolledBox, around), intersect(newBox, around));
    };
    const int reach = std::max(32, (both.right - both.left + 1) / 2 + 24);
    if (!blendWithin(near(kFirstMargin)) && !blendWithin(near(reach + 1)) &&
        !blendWithin(near(2 * reach + 1)))
        blendWithin(unite(rolledBox, newBox));
    for (int y = both.top; y <= both.bottom; ++y) {
        const long at = static_cast<long>(y) * width_ + both.left;
        std::memcpy(working + at, output_ + at, static_cast<std::size_t>(both.right - both.left + 1));
    }
}

} // namespace vz::rollcam
