// A scripted stand-in for the outside mosaic engine: it records every call with
// its arguments and answers what the test scripted. Built in three variants:
// complete, with a stale stamp (FAKE_STALE_STAMP) and without one entry
// (FAKE_INCOMPLETE).
#include "mosaic.h"
#include "mosaic/rollmix/rollext.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

std::string& calls()
{
    static std::string* log = new std::string;
    return *log;
}

std::map<std::string, int>& results()
{
    static auto* r = new std::map<std::string, int>;
    return *r;
}

int answer(const char* name, const std::string& arguments = {})
{
    calls() += std::string(name) + "(" + arguments + ");";
    auto it = results().find(name);
    return it == results().end() ? 7000 : it->second;
}

std::string image(const unsigned char* p, int w, int h)
{
    char text[96];
    std::snprintf(text, sizeof text, "%p,%d,%d", static_cast<const void*>(p), w, h);
    return text;
}

} // namespace

extern "C" {

VZ_EXPORT std::uint32_t RollEngineStamp = 0;

__attribute__((constructor)) static void stampAtLoad()
{
#ifdef FAKE_STALE_STAMP
    RollEngineStamp = vz::rollmix::engineStampAt(vz::tickCount() - 3600000u);
#else
    RollEngineStamp = vz::rollmix::engineStampAt(vz::tickCount());
#endif
}

// Test side.
VZ_EXPORT const char* FakeEngine_Calls() { return calls().c_str(); }
VZ_EXPORT void FakeEngine_SetResult(const char* name, int value) { results()[name] = value; }

VZ_EXPORT int MOSAIC_Init(void) { return answer("Init"); }
VZ_EXPORT int MOSAIC_Close(void) { return answer("Close"); }
VZ_EXPORT int MOSAIC_IsSupportIdentifyFinger(void) { return answer("IsSupportIdentifyFinger"); }
VZ_EXPORT int MOSAIC_IsSupportImageQuality(void) { return answer("IsSupportImageQuality"); }
VZ_EXPORT int MOSAIC_IsSupportFingerQuality(void) { return answer("IsSupportFingerQuality"); }
VZ_EXPORT int MOSAIC_IsSupportImageEnhance(void) { return answer("IsSupportImageEnhance"); }
VZ_EXPORT int MOSAIC_IsSupportRollCap(void) { return answer("IsSupportRollCap"); }
VZ_EXPORT int MOSAIC_SetRollMode(int mode) { return answer("SetRollMode", std::to_string(mode)); }
VZ_EXPORT int MOSAIC_Start(unsigned char* out, int w, int h) { return answer("Start", image(out, w, h)); }
VZ_EXPORT int MOSAIC_DoMosaic(unsigned char* f, int w, int h) { return answer("DoMosaic", image(f, w, h)); }
VZ_EXPORT int MOSAIC_Stop(void) { return answer("Stop"); }
VZ_EXPORT int MOSAIC_ImageQuality(unsigned char* i, int w, int h) { return answer("ImageQuality", image(i, w, h)); }
VZ_EXPORT int MOSAIC_FingerQuality(unsigned char* i, int w, int h) { return answer("FingerQuality", image(i, w, h)); }
#ifndef FAKE_INCOMPLETE
VZ_EXPORT int MOSAIC_ImageEnhance(unsigned char* in, int w, int h, unsigned char* out)
{
    return answer("ImageEnhance", image(in, w, h) + "," + image(out, w, h));
}
#endif
VZ_EXPORT int MOSAIC_IsFinger(unsigned char* f, int w, int h) { return answer("IsFinger", image(f, w, h)); }
VZ_EXPORT int MOSAIC_GetErrorInfo(int code, char* text)
{
    if (text)
        std::strcpy(text, "fake engine text");
    return answer("GetErrorInfo", std::to_string(code));
}
VZ_EXPORT int MOSAIC_GetVersion(void) { return answer("GetVersion"); }
VZ_EXPORT int MOSAIC_GetDesc(char* text)
{
    if (text)
        std::strcpy(text, "fake engine");
    return answer("GetDesc");
}

} // extern "C"
