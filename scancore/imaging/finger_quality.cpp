/*
 * Scores finger images by classifying their 8 x 8 blocks and weighing the resulting map. Each
 * entry point refuses unreadable input first, then takes the background level from the image,
 * classifies the blocks against it and gets the finger blocks' bounding box. One then grades the
 * map by its neighbouring block strengths, one hands back the box in pixels with the packed
 * counts, and one adds up points for grey range, brightness, area and ridge strength.
 */
#include "scancore/imaging/finger_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace scancore {
namespace {

// At least one whole block must fit each way, so an image 7 pixels wide is refused.
bool readable(const std::uint8_t* image, int width, int height) {
    return image && width >= kBlock && height >= kBlock && width <= 4096 && height <= 4096;
}

// Mean of every other pixel of a block, 8 rows of 4 samples.
int blockBrightness(const std::uint8_t* image, int stride, int bx, int by) {
    int sum = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; x += 2)
            sum += image[(by * kBlock + y) * stride + bx * kBlock + x];
    return sum / 32;
}

} // namespace

// Both outputs may be null. They are filled before the empty-map return, so a frame without finger
// blocks still yields a box and 255, while -1 and -2 leave them untouched.
int fingerQualityWithBox(int height, int width, const std::uint8_t* image, vz::Rect* box, int* darkest) {
    if (!readable(image, width, height))
        return -1;
    BlockMap map;
    try {
        analyzeBlocks(image, width, height, backgroundLevel(image, width, height), map);
    } catch (const std::bad_alloc&) {
        return -2;
    }
    const vz::Rect b = fingerBox(map);
    if (box)
        *box = b;
    int n = 0, paired = 0, brightness = 0;
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.columns; ++x) {
            int c = map.at(x, y);
            if (c <= 0)
                continue;
            ++n;
            brightness += blockBrightness(image, width, x, y);
            // Strengths 1..3 reach 4 as 1 + 3, 2 + 2 or 3 + 1. Looking only right and down meets
            // each neighbour pair once, and a block counts once even when both match.
            if ((map.at(x + 1, y) > 0 && c + map.at(x + 1, y) == 4) ||
                (map.at(x, y + 1) > 0 && c + map.at(x, y + 1) == 4))
                ++paired;
        }
    if (darkest)
        *darkest = n ? brightness / n : 255;
    if (n == 0)
        return 0;
    // The allowance is the circumference of a circle of n blocks; only pairs beyond it cost score.
    // With n = 500 and paired = 200 it is about 79.2, so uneven is 120.8 and the score 75.
    double uneven = std::max(0.0, paired - 2.0 * std::sqrt(3.14 * n));
    double score = (n - uneven) * 100.0 / n;
    // Below 400 finger blocks the score cannot exceed 60.
    if (n < 400)
        score = score * 6 / 10;
    return std::clamp(static_cast<int>(score), 0, 100);
}

int fingerBoxPixels(int width, const std::uint8_t* image, int height, vz::Rect* box) {
    if (!readable(image, width, height))
        return -1;
    BlockMap map;
    BlockAnalysis a = analyzeBlocks(image, width, height, backgroundLevel(image, width, height), map);
    const vz::Rect b = fingerBox(map);
    if (box)
        *box = vz::Rect{b.left * kBlock, b.top * kBlock, b.right * kBlock, b.bottom * kBlock};
    return a.packed();
}

} // namespace scancore

int GetFingerImageQuality(int height, const unsigned char* image, int width) {
    using namespace scancore;
    if (!readable(image, width, height))
        return -1;
    const int level = backgroundLevel(image, width, height);
    BlockMap map;
    analyzeBlocks(image, width, height, level, map);
    const vz::Rect box = fingerBox(map);
    const int boxWidth = vz::halfopen::width(box), boxHeight = vz::halfopen::height(box);
    if (boxWidth <= 11 || boxHeight <= 11)
        return 0;

    // The histogram covers the whole box, background blocks included; only the sums are split.
    std::array<int, 256> histogram{};
    int fingerPixels = 0, fingerSum = 0, backgroundSum = 0, backgroundPixels = 0;
    // Block by block: a block's pixels are all finger or all background.
    for (int y = box.top * kBlock; y < box.bottom * kBlock; ++y) {
        const unsigned char* row = image + static_cast<std::size_t>(y) * width;
        for (int bx = box.left; bx < box.right; ++bx) {
            const unsigned char* p = row + bx * kBlock;
            int sum = 0;
            for (int i = 0; i < kBlock; ++i) {
                ++histogram[p[i]];
                sum += p[i];
            }
            if (map.at(bx, y / kBlock) > 0) {
                fingerPixels += kBlock;
                fingerSum += sum;
            } else {
                backgroundPixels += kBlock;
                backgroundSum += sum;
            }
        }
    }
    // The parts reach at most 10 + 5 + 5 + 25 + 55 = 100.
    int score = 0;
    int levels = static_cast<int>(std::count_if(histogram.begin(), histogram.end(), [](int n) { return n > 25; }));
    score += std::min(10, levels / 12);
    int backgroundMean = backgroundPixels ? backgroundSum / backgroundPixels : level;
    score += std::min(5, backgroundMean / 40);
    int fingerMean = fingerPixels ? fingerSum / fingerPixels : 255;
    // A mean of 239 earns 1 point, 176 or darker the full 5.
    if (fingerMean < 240)
        score += std::min(5, (240 - fingerMean) / 16 + 1);
    const int boxPixels = boxWidth * boxHeight * kBlock * kBlock;
    // Area earns nothing below 256 finger blocks or a 500-block box; the full 25 needs 44000
    // finger pixels.
    if (fingerPixels >= 16384 && boxPixels >= 32000) {
        if (boxWidth < 12 || boxHeight < 44)
            score += 5;
        else
            score += std::min(25, fingerPixels * 25 / 44000);
    }
    // Ridge strength of the upper half of the finger, left and right halves apart.
    const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
    // Each half earns its share of blocks of strength 2 or 3: 30 of 40 on the left give 30 * 27 /
    // 40 = 20.
    for (int half = 0; half < 2; ++half) {
        int blocks = 0, strong = 0;
        for (int y = box.top; y < midY; ++y)
            for (int x = half ? midX : box.left; x < (half ? box.right : midX); ++x) {
                int c = map.at(x, y);
                if (c > 0) {
                    ++blocks;
                    strong += c >= 2;
                }
            }
        if (blocks)
            score += strong * (half ? 28 : 27) / blocks;
    }
    return std::clamp(score, 0, 100);
}
