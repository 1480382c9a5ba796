// A scripted stand-in for the capture and control libraries of scanner settings 6 and 7 in
// one file. GetFPRawData writes the whole capture window, as a live-scan library does.
#include "capture/multilibrary/tests/fake_script.h"

#include "id_fpr.h"

#include <cstring>

using fakelib::script;

namespace {

int windowWidth() { return static_cast<int>(script().value("windowWidth", 256)); }
int windowHeight() { return static_cast<int>(script().value("windowHeight", 360)); }

} // namespace

extern "C" {

VZ_EXPORT int LIVESCAN_Init(void)
{
    script().log("LIVESCAN_Init");
    return static_cast<int>(script().result("LIVESCAN_Init", 1));
}

VZ_EXPORT int LIVESCAN_Close(void)
{
    script().checkNotInside();
    script().log("LIVESCAN_Close");
    return 1;
}

#ifndef FAKE_WITHOUT_CAPTURE_WINDOW
VZ_EXPORT int LIVESCAN_GetCaptWindow(int ch, int* x, int* y, int* width, int* height)
{
    script().log("LIVESCAN_GetCaptWindow");
    *x = *y = 0;
    *width = windowWidth();
    *height = windowHeight();
    return 1;
}
#endif

VZ_EXPORT int LIVESCAN_BeginCapture(int ch)
{
    script().count("LIVESCAN_BeginCapture");
    return 1;
}

VZ_EXPORT int LIVESCAN_GetFPRawData(int ch, unsigned char* image)
{
    script().enterCapture();
    script().count("LIVESCAN_GetFPRawData");
    const std::size_t size = static_cast<std::size_t>(windowWidth()) * static_cast<std::size_t>(windowHeight());
    auto frame = script().nextFrame();
    int result = 0;
    if (frame) {
        if (frame->pixels.size() == size)
            std::memcpy(image, frame->pixels.data(), size);
        else
            std::memset(image, 0x80, size);
        result = 1;
    }
    script().leaveCapture();
    return result;
}

VZ_EXPORT int LIVESCAN_EndCapture(int ch)
{
    script().count("LIVESCAN_EndCapture");
    return 1;
}

VZ_EXPORT int FP_Begin(void)
{
    script().log("FP_Begin");
    return static_cast<int>(script().result("FP_Begin", 1));
}

VZ_EXPORT int FP_End(void)
{
    script().checkNotInside();
    script().log("FP_End");
    return 1;
}
}
