/*
 * Fakes the stitcher library with plain functions that all work on one static script. Start
 * remembers the caller's buffer and whitens it, DoMosaic copies a frame into it when the scripted
 * answer is positive, and Stop forgets it, so a roll needs them in that order.
 */
#include "capture/livescan/tests/scripted_mosaic.h"

#include <cstring>

namespace vz::capture::testing {
namespace {

int next(std::deque<int>& answers)
{
    if (answers.empty())
        return 0;
    const int v = answers.front();
    answers.pop_front();
    return v;
}

void log(const std::string& call) { mosaicScript().calls.push_back(call); }

int VZ_CALL init()
{
    log("MOSAIC_Init");
    return mosaicScript().init;
}
int VZ_CALL close()
{
    log("MOSAIC_Close");
    return 1;
}
int VZ_CALL isFinger(unsigned char*, int, int)
{
    log("MOSAIC_IsFinger");
    return next(mosaicScript().isFinger);
}
int VZ_CALL start(unsigned char* out, int w, int h)
{
    MosaicScript& s = mosaicScript();
    log("MOSAIC_Start " + std::to_string(w) + "x" + std::to_string(h));
    // A refused start leaves the buffer unwritten and unrecorded.
    if (s.start != 1)
        return s.start;
    s.output = out;
    s.outputSize = static_cast<std::size_t>(w) * h;
    std::memset(out, 255, s.outputSize);
    return 1;
}
int VZ_CALL doMosaic(unsigned char* frame, int w, int h)
{
    MosaicScript& s = mosaicScript();
    log("MOSAIC_DoMosaic");
    const int r = next(s.doMosaic);
    const std::size_t size = static_cast<std::size_t>(w) * h;
    // An answer of 0 or less, a stopped roll or a frame of another size leaves the buffer as it
    // was, while the answer is still used up.
    if (r > 0 && s.output && size == s.outputSize)
        std::memcpy(s.output, frame, size);
    return r;
}
int VZ_CALL stop()
{
    log("MOSAIC_Stop");
    mosaicScript().output = nullptr;
    return 1;
}

} // namespace

MosaicScript& mosaicScript()
{
    static MosaicScript script;
    return script;
}

MosaicTable scriptedMosaic()
{
    MosaicTable t{};
    t.Init = init;
    t.Close = close;
    t.IsFinger = isFinger;
    t.Start = start;
    t.DoMosaic = doMosaic;
    t.Stop = stop;
    static int handle;
    t.module = &handle;
    return t;
}

} // namespace vz::capture::testing
