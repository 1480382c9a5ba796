#include "scancore/driver/post_process.h"

#include "scancore/imaging/block_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace scancore {

void writeFrameMark(std::uint8_t* pixels) {
    for (int bit = 0; bit < 64; ++bit) {
        int v = (static_cast<unsigned char>(kFrameMark[bit / 8]) >> (bit % 8)) & 1;
        pixels[bit] = static_cast<std::uint8_t>((pixels[bit] & 0xFE) | v);
    }
}

void PostProcessor::reset() {
    shading_.reset();
    filter_.reset();
}

void PostProcessor::run(std::uint8_t* image, int width, int height, bool algorithmOn, const CaptureWindow& window) {
    if (!image || width != 640 || height != 640)
        return;
    const int level = backgroundLevel(image, width, height);
    // The block analysis learning makes serves the finger filter too while no shading
    // has changed the image in between.
    BlockAnalysis analysis;
    bool analysed = false;
    if (algorithmOn && shading_.wantsToLearn(width, height, level)) {
        analysis = analyzeBlocks(image, width, height, level, blocks_);
        analysed = true;
        shading_.learn(image, width, height, level, analysis.foreground);
    }
    if (shading_.valid()) {
        shading_.apply(image, width, height, level, window);
        analysed = false;
    }
    if (algorithmOn) {
        if (analysed)
            filter_.run(image, width, height, level, blocks_, analysis);
        else
            filter_.run(image, width, height, level);
    }
    writeFrameMark(image);
}

} // namespace scancore

void FlipRowsVertical(int rows, unsigned char* destination, int rowBytes, const unsigned char* source) {
    if (!destination || !source || rows <= 0 || rowBytes <= 0)
        return;
    if (destination == source) {
        for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(destination + static_cast<std::size_t>(top) * rowBytes,
                             destination + static_cast<std::size_t>(top + 1) * rowBytes,
                             destination + static_cast<std::size_t>(bottom) * rowBytes);
        return;
    }
    for (int r = 0; r < rows; ++r)
        std::memmove(destination + static_cast<std::size_t>(r) * rowBytes,
                     source + static_cast<std::size_t>(rows - 1 - r) * rowBytes, rowBytes);
}

void* ScanMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void ScanMemFree(void* block) { std::free(block); }
