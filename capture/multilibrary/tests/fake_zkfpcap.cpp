// A scripted stand-in for the sensor library of scanner setting 0.
#include "capture/multilibrary/tests/fake_script.h"

#include "zkfpcap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using fakelib::script;

namespace {
int device = 0;
}

extern "C" {

VZ_EXPORT int sensorInit(void)
{
    script().log("sensorInit");
    return static_cast<int>(script().result("sensorInit", 0));
}

VZ_EXPORT int sensorFree(void)
{
    script().checkNotInside();
    script().log("sensorFree");
    return 0;
}

VZ_EXPORT ZKFPCapHandle sensorOpen(int index)
{
    script().log("sensorOpen " + std::to_string(index));
    return script().result("sensorOpen", 1) ? &device : nullptr;
}

VZ_EXPORT int sensorClose(ZKFPCapHandle)
{
    script().checkNotInside();
    script().log("sensorClose");
    return 0;
}

VZ_EXPORT int sensorGetCount(void) { return 1; }

VZ_EXPORT int sensorGetVersion(char* text, int size)
{
    script().log("sensorGetVersion " + std::to_string(size));
    if (text && size > 0)
        std::snprintf(text, static_cast<std::size_t>(size), "fake 1.0");
    return 0;
}

VZ_EXPORT int sensorCapture(ZKFPCapHandle, unsigned char* buffer, int length)
{
    script().enterCapture();
    script().count("sensorCapture");
    auto frame = script().nextFrame();
    int result = 0;
    if (frame && script().value("noFinger", 0) == 0) {
        std::memcpy(buffer, frame->pixels.data(), std::min<std::size_t>(frame->pixels.size(), length));
        result = 1;
    }
    script().leaveCapture();
    return result;
}

VZ_EXPORT int sensorGetParameter(ZKFPCapHandle, int) { return 0; }
VZ_EXPORT int sensorSetParameter(ZKFPCapHandle, int, int) { return 0; }

#ifndef FAKE_WITHOUT_PARAMETERS
VZ_EXPORT int sensorGetParameterEx(ZKFPCapHandle, int code, unsigned char* value, int size)
{
    script().log("sensorGetParameterEx " + std::to_string(code) + " " + std::to_string(size));
    const long v = code == ZKFPCAP_PARAMETER_IMAGE_WIDTH ? script().value("width", 300)
                                                         : script().value("height", 400);
    for (int i = 0; i < 4 && i < size; ++i)
        value[i] = static_cast<unsigned char>(static_cast<unsigned long>(v) >> (8 * i));
    return 0;
}
#endif

VZ_EXPORT int sensorSetParameterEx(ZKFPCapHandle, int, const unsigned char*, int) { return 0; }
}
