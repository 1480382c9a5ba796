// A scripted stand-in for the three fingerprint libraries of scanner setting 2 in one file:
// its acquisition sends samples from a thread of its own.
#include "capture/multilibrary/tests/fake_script.h"

#include "dpfp.h"

#include <cstring>
#include <string>

using fakelib::script;

namespace {

struct Acquisition {
    std::mutex lock;
    DPFPEventProc handler = nullptr;
    void* context = nullptr;
    unsigned int message = 0;
    bool started = false;
    fakelib::EventThread events;
} acquisition;

int extractionContext = 0;
int matchingContext = 0;

// A sample: width and height as 32-bit words, then the rows.
std::vector<unsigned char> sampleOf(const fakelib::Frame& frame)
{
    std::vector<unsigned char> sample(8 + frame.pixels.size());
    std::memcpy(sample.data(), &frame.width, 4);
    std::memcpy(sample.data() + 4, &frame.height, 4);
    std::memcpy(sample.data() + 8, frame.pixels.data(), frame.pixels.size());
    return sample;
}

int status(const char* name) { return static_cast<int>(script().result(name, DPFP_OK)); }

} // namespace

extern "C" {

VZ_EXPORT int DPFPInit(void)
{
    script().log("DPFPInit");
    return DPFP_OK;
}

VZ_EXPORT int DPFPCreateAcquisition(int priority, const DPFPSubject*, int options, DPFPEventProc handler,
                                    void* context, unsigned int message, DPFPAcquisition* handle)
{
    script().log("DPFPCreateAcquisition " + std::to_string(priority) + " " + std::to_string(options) + " " +
                 std::to_string(message));
    {
        std::lock_guard<std::mutex> guard(acquisition.lock);
        acquisition.handler = handler;
        acquisition.context = context;
        acquisition.message = message;
    }
    *handle = 7;
    acquisition.events.start([] {
        std::lock_guard<std::mutex> guard(acquisition.lock);
        auto frame = script().nextFrame();
        if (!acquisition.started || !acquisition.handler || !frame)
            return;
        const auto sample = sampleOf(*frame);
        acquisition.handler(acquisition.context, acquisition.message, DPFP_EVENT_SAMPLE_READY, sample.data(),
                            static_cast<unsigned int>(sample.size()));
    });
    return status("DPFPCreateAcquisition");
}

VZ_EXPORT int DPFPStartAcquisition(DPFPAcquisition)
{
    script().log("DPFPStartAcquisition");
    std::lock_guard<std::mutex> guard(acquisition.lock);
    acquisition.started = true;
    return DPFP_OK;
}

VZ_EXPORT int DPFPStopAcquisition(DPFPAcquisition)
{
    script().log("DPFPStopAcquisition");
    std::lock_guard<std::mutex> guard(acquisition.lock);
    acquisition.started = false;
    return DPFP_OK;
}

VZ_EXPORT int DPFPDestroyAcquisition(DPFPAcquisition)
{
    script().log("DPFPDestroyAcquisition");
    acquisition.events.stop();
    std::lock_guard<std::mutex> guard(acquisition.lock);
    acquisition.handler = nullptr;
    return DPFP_OK;
}

VZ_EXPORT int DPFPConvertSampleToBitmap(const unsigned char* sample, unsigned int sampleSize, unsigned char* bitmap,
                                        unsigned int* size)
{
    script().count("DPFPConvertSampleToBitmap");
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> guard(script().lock);
        if (!script().rawFiles.empty())
            bytes = script().rawFiles.front();
    }
    if (bytes.empty()) {
        fakelib::Frame frame;
        if (sampleSize < 8)
            return -1;
        std::memcpy(&frame.width, sample, 4);
        std::memcpy(&frame.height, sample + 4, 4);
        frame.pixels.assign(sample + 8, sample + sampleSize);
        bytes = fakelib::greyBitmap(frame);
    }
    if (!bitmap) {
        *size = static_cast<unsigned int>(bytes.size());
        return DPFP_OK;
    }
    if (*size < bytes.size())
        return -1;
    std::memcpy(bitmap, bytes.data(), bytes.size());
    *size = static_cast<unsigned int>(bytes.size());
    std::lock_guard<std::mutex> guard(script().lock);
    if (!script().rawFiles.empty())
        script().rawFiles.pop_front();
    return DPFP_OK;
}

VZ_EXPORT int FX_init(void)
{
    script().log("FX_init");
    return status("FX_init");
}

VZ_EXPORT int FX_createContext(FXContext* context)
{
    script().log("FX_createContext");
    *context = &extractionContext;
    return status("FX_createContext");
}

VZ_EXPORT int FX_closeContext(FXContext)
{
    script().log("FX_closeContext");
    return DPFP_OK;
}

VZ_EXPORT int MC_init(void)
{
    script().log("MC_init");
    return status("MC_init");
}

VZ_EXPORT int MC_createContext(MCContext* context)
{
    script().log("MC_createContext");
    *context = &matchingContext;
    return status("MC_createContext");
}

VZ_EXPORT int MC_getSettings(MCContext, MCSettings* settings)
{
    script().log("MC_getSettings");
    settings->numPreRegFeatures = static_cast<int>(script().value("featureSets", 4));
    return status("MC_getSettings");
}

VZ_EXPORT int MC_closeContext(MCContext)
{
    script().log("MC_closeContext");
    return DPFP_OK;
}
}
