// A stitcher for tests: MOSAIC_IsFinger and MOSAIC_DoMosaic answer from scripts, and a
// frame that DoMosaic takes is "stitched" by copying it whole into the roll buffer. Every
// call is logged (the scripted scanner of the session tests logs into the same list). One script per process, like the real libraries' one roll.
#pragma once

#include "mosaic_table.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vz::capture::testing {

struct MosaicScript {
    std::deque<int> isFinger;  // answers in order; 0 once used up
    std::deque<int> doMosaic;  // answers in order; 0 once used up
    int init = 1;
    int start = 1;
    std::vector<std::string> calls;
    unsigned char* output = nullptr;  // the buffer MOSAIC_Start was given
    std::size_t outputSize = 0;
};

MosaicScript& mosaicScript();
// A table over the script; its module is a dummy non-null handle.
MosaicTable scriptedMosaic();

} // namespace vz::capture::testing
