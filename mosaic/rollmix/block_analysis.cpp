/*
 * Turns a grey frame into a map of ridge directions, one byte per block, finds the finger in it
 * and stretches the contrast of a pixel area. analyseFrameBlocks fills the map by calling
 * blockDirection through the routine table it is given, and fingerRectangle then bounds the map.
 * That rectangle, in blocks, tells backgroundLevel where to sample and stretchContrast what to
 * change, with the level from the first capping the white point of the second. No state is kept
 * between calls: results go to return values and the caller's buffers.
 */
#include "mosaic/rollmix/block_analysis.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace vz::rollmix {

int blockMeanGrey(const unsigned char* image, int width, int x, int y)
{
    int sum = 0;
    for (int r = 0; r < kBlock; ++r) {
        const unsigned char* row = image + static_cast<long>(y + r) * width + x;
        sum += row[0] + row[2] + row[4] + row[6];
    }
    // 8 rows of 4 samples make 32, so the shift by 5 divides by the sample count, rounding down.
    return sum >> 5;
}

namespace {

constexpr int kMinEnergy = 400;      // mean squared grey step: ridges, not noise
constexpr double kMinCoherence = 0.5; // one clear direction in the block
constexpr double kPi = 3.14159265358979323846;
constexpr int kGlassWhite = 245;     // the scanner's empty glass
constexpr int kMinSamples = 16;      // of the block's 64 steps

} // namespace

int blockDirection(const unsigned char* image, int width, int height, int x, int y)
{
    // The clamp keeps the neighbours read at c - 1, c + 1 and one row up or down inside the image.
    // Blocks at the border are therefore judged from a shifted position: in a frame 640 wide, x =
    // 632 becomes 625 and x = 0 becomes 6. Both sides must be at least 21 pixels, or the limits
    // cross.
    x = std::clamp(x, 6, width - 15);
    y = std::clamp(y, 6, height - 15);
    // The grey steps of the block, summed as a tensor: their energy says whether
    // ridges show, their agreement in which direction they run. Steps that touch
    // the white of the glass are left out, so that the rim of a finger (or of a
    // speck) does not pass for a ridge.
    long sxx = 0, syy = 0, sxy = 0;
    int samples = 0;
    for (int r = 0; r < kBlock; ++r) {
        const unsigned char* p = image + static_cast<long>(y + r) * width + x;
        for (int c = 0; c < kBlock; ++c) {
            const int left = p[c - 1], right = p[c + 1], up = p[c - width], down = p[c + width];
            if (std::max(std::max(left, right), std::max(up, down)) >= kGlassWhite)
                continue;
            const int gx = right - left, gy = down - up;
            sxx += gx * gx;
            syy += gy * gy;
            sxy += gx * gy;
            ++samples;
        }
    }
    if (samples < kMinSamples)
        return 0;
    const long energy = sxx + syy;
    // Comparing with 400 * samples avoids a division and allows for skipped steps: all 64 samples
    // need an energy of 25600, 16 samples only 6400.
    if (energy < static_cast<long>(kMinEnergy) * samples)
        return 0;
    // spread is the difference of the tensor's two eigenvalues and energy their sum, so the ratio
    // runs from 0 (steps in all directions alike) to 1 (all along one line). With sxx = 30000, syy
    // = 10000 and sxy = 0 it is 20000 / 40000, which just passes.
    const double spread = std::sqrt(static_cast<double>(sxx - syy) * (sxx - syy) + 4.0 * sxy * sxy);
    if (spread < kMinCoherence * energy)
        return 0;
    // Ridges run across the grey steps; eight classes of 22.5 degrees.
    const double gradient = 0.5 * std::atan2(2.0 * sxy, static_cast<double>(sxx - syy));
    // Adding 90 turns the gradient into the ridge direction, and 11.25, half a class, centres the
    // classes on their angles. A horizontal gradient (0) gives 101.25 and class 5; a vertical one
    // (90) gives 191.25, wrapped to 11.25, and class 1.
    double ridge = gradient * 180 / kPi + 90 + 11.25;
    ridge = std::fmod(ridge + 360, 180);
    return static_cast<int>(ridge / 22.5) % 8 + 1;
}

int backgroundLevel(const unsigned char* image, int width, int height, const vz::Rect* rect)
{
    std::vector<int> samples;
    if (!rect) {
        const int points[7][2] = {{32, 32},          {width - 32, 32},         {32, height - 32},
                                  {width - 32, height - 32}, {32, height / 2}, {width - 32, height / 2},
                                  {width / 2, height / 2}};
        for (const auto& p : points)
            samples.push_back(blockMeanGrey(image, width, p[0], p[1]));
        // Brightest first: the mean of the top three stands for the background even when a finger
        // covers the other four points.
        std::sort(samples.begin(), samples.end(), std::greater<>());
        return (samples[0] + samples[1] + samples[2]) / 3;
    }

    const int left = kBlock * rect->left, top = kBlock * rect->top;
    const int right = kBlock * rect->right + 7, bottom = kBlock * rect->bottom + 7;
    // A side counts as free only if the whole sample block beside it fits in the frame. On the
    // right that block starts at right + 9 and ends at right + 16, hence the limit width - 17.
    const bool leftFree = left >= 8, topFree = top >= 8;
    const bool rightFree = right <= width - 17, bottomFree = bottom <= height - 17;
    // Spaces the samples evenly between the corners; the 7 taken off keeps the last block from
    // running past the end. From 80 to 239 with two samples: 80 + 152 / 3 = 130 and 80 + 304 / 3 =
    // 181.
    auto along = [](int from, int to, int i, int count) {
        return from + (to - from - 7) * (i + 1) / (count + 1);
    };
    auto side = [&](bool free, bool oppositeFree, bool vertical, int fixed) {
        if (!free)
            return;
        // A lone free side takes four samples and two opposite ones take two each, so both axes
        // weigh the same when each has a free side.
        const int count = oppositeFree ? 2 : 4;
        for (int i = 0; i < count; ++i) {
            if (vertical)
                samples.push_back(blockMeanGrey(image, width, fixed, along(top, bottom, i, count)));
            else
                samples.push_back(blockMeanGrey(image, width, along(left, right, i, count), fixed));
        }
    };
    side(leftFree, rightFree, true, left - 8);
    side(rightFree, leftFree, true, right + 9);
    side(topFree, bottomFree, false, top - 8);
    side(bottomFree, topFree, false, bottom + 9);

    if (samples.empty())
        return 255; // the finger fills the frame: no background to limit the white point
    if (samples.size() <= 3) {
        int sum = 0;
        for (int s : samples)
            sum += s;
        return sum / static_cast<int>(samples.size()) - 1;
    }
    // The brightest and darkest samples are dropped, so one stain or reflection does not move the
    // level: 250, 248, 246, 200 gives (248 + 246) / 2 - 1 = 246.
    std::sort(samples.begin(), samples.end(), std::greater<>());
    int sum = 0;
    for (std::size_t i = 1; i + 1 < samples.size(); ++i)
        sum += samples[i];
    return sum / static_cast<int>(samples.size() - 2) - 1;
}

StitchRoutines ownStitchRoutines()
{
    StitchRoutines r;
    r.blockMean = &blockMeanGrey;
    r.backgroundLevel = &backgroundLevel;
    r.blockDirection = &blockDirection;
    return r;
}

namespace {

constexpr int kCoarseStep = 4;      // blocks: every 32 pixels
constexpr int kCoarseReach = 4;     // blocks marked around a coarse hit
constexpr int kMinNeighbourhood = 10; // ridge blocks in the 5 x 5 around a finger block
constexpr int kFillNeighbours = 6;  // of 8, to close a hole

} // namespace

int analyseFrameBlocks(const unsigned char* image, int width, int height,
                       const StitchRoutines& routines, unsigned char* map, unsigned char* work)
{
    const int bw = width / kBlock, bh = height / kBlock;
    const int blocks = bw * bh;
    std::memset(map, 0, blocks);
    std::memset(work, 0, blocks);
    auto at = [bw](int bx, int by) { return by * bw + bx; };

    // Coarse scan, then mark the neighbourhood of every hit.
    for (int by = 0; by < bh; by += kCoarseStep)
        for (int bx = 0; bx < bw; bx += kCoarseStep) {
            // Probes near the middle of each 4 x 4 group, or at the last block where the group is
            // cut off by the map's edge.
            const int cx = std::min(bx + kCoarseStep / 2, bw - 1), cy = std::min(by + kCoarseStep / 2, bh - 1);
            if (!routines.blockDirection(image, width, height, kBlock * cx, kBlock * cy))
                continue;
            // The marked 9 x 9 area reaches into the neighbouring groups, so ridge blocks beside a
            // hit are refined even where their own probe found nothing.
            for (int y = std::max(0, cy - kCoarseReach); y <= std::min(bh - 1, cy + kCoarseReach); ++y)
                for (int x = std::max(0, cx - kCoarseReach); x <= std::min(bw - 1, cx + kCoarseReach); ++x)
                    work[at(x, y)] = 1;
        }
    // Refinement on every marked block.
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            if (work[at(bx, by)])
                map[at(bx, by)] = static_cast<unsigned char>(
                    routines.blockDirection(image, width, height, kBlock * bx, kBlock * by));

    // Smoothing 1: ridge blocks too few to be a finger (a speck, a scratch) go.
    std::memcpy(work, map, blocks);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // Counts come from the copy in work, so removing one block does not lower the count of
            // the next.
            if (!work[at(bx, by)])
                continue;
            int n = 0;
            for (int y = std::max(0, by - 2); y <= std::min(bh - 1, by + 2); ++y)
                for (int x = std::max(0, bx - 2); x <= std::min(bw - 1, bx + 2); ++x)
                    n += work[at(x, y)] != 0;
            // The count includes the block itself, so it needs nine others. The window shrinks at
            // the border: a corner block sees 9 at most and is always cleared.
            if (n < kMinNeighbourhood)
                map[at(bx, by)] = 0;
        }
    // Smoothing 2: holes inside the finger take the commonest neighbouring direction.
    std::memcpy(work, map, blocks);
    int fingerBlocks = 0;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            unsigned char& b = map[at(bx, by)];
            if (!work[at(bx, by)]) {
                std::array<int, 9> votes{};
                int n = 0;
                for (int y = by - 1; y <= by + 1; ++y)
                    for (int x = bx - 1; x <= bx + 1; ++x)
                        if (x >= 0 && y >= 0 && x < bw && y < bh && work[at(x, y)]) {
                            // The class serves as the index, so the blockDirection in the table
                            // must return 0..8.
                            ++votes[work[at(x, y)]];
                            ++n;
                        }
                // A block on the map's border has at most five neighbours and is never filled. On
                // a tie the lowest class wins, as max_element returns the first maximum.
                if (n >= kFillNeighbours)
                    b = static_cast<unsigned char>(std::max_element(votes.begin() + 1, votes.end()) - votes.begin());
            }
            fingerBlocks += b != 0;
        }
    return fingerBlocks;
}

vz::Rect fingerRectangle(const unsigned char* map, int blocksWide, int blocksHigh)
{
    // Starts inside out, so the first non-zero block sets all four sides; a right side still at -1
    // means none was found.
    vz::Rect r{blocksWide, blocksHigh, -1, -1};
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx)
            if (map[by * blocksWide + bx]) {
                r.left = std::min(r.left, bx);
                r.right = std::max(r.right, bx);
                r.top = std::min(r.top, by);
                r.bottom = std::max(r.bottom, by);
            }
    if (r.right < 0)
        return kNoFingerRect;
    return r;
}

void stretchContrast(unsigned char* image, int width, const vz::Rect& rect, int level)
{
    const int x0 = kBlock * rect.left, x1 = kBlock * rect.right + 7;
    const int y0 = kBlock * rect.top, y1 = kBlock * rect.bottom + 7;
    // kNoFingerRect gives x1 = -8 + 7 = -1 and ends here, with the image untouched.
    if (x0 > x1 || y0 > y1)
        return;
    std::array<long, 256> histogram{};
    for (int y = y0; y <= y1; ++y) {
        const unsigned char* row = image + static_cast<long>(y) * width;
        for (int x = x0; x <= x1; ++x)
            ++histogram[row[x]];
    }
    int hi = -1, lo = -1;
    // A grey level must occur more than 25 times to count as an end of the range, so a few stray
    // pixels cannot set it.
    for (int v = 255; v >= 0 && hi < 0; --v)
        if (histogram[v] > 25)
            hi = v;
    for (int v = 0; v <= 255 && lo < 0; ++v)
        if (histogram[v] > 25)
            lo = v;
    if (hi < 0)
        return; // no grey common enough to set the range on: leave the pixels
    // Capping at the background level sends the background, and all that is brighter, to 255.
    hi = std::min(hi, level);
    lo = lo < 11 ? 0 : lo - 10;

    std::array<unsigned char, 256> curve{};
    for (int v = 0; v < 256; ++v) {
        if (v < lo)
            curve[v] = static_cast<unsigned char>(v);
        else if (v < hi)
            curve[v] = static_cast<unsigned char>(
                std::min(255, (v - lo) * (255 - lo / 2) / (hi - lo) + lo / 2));
        else
            curve[v] = 255;
    }
    for (int y = y0; y <= y1; ++y) {
        unsigned char* row = image + static_cast<long>(y) * width;
        for (int x = x0; x <= x1; ++x)
            row[x] = curve[row[x]];
    }
}

} // namespace vz::rollmix
