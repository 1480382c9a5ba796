// A scripted stand-in for the fingerprint engine control of scanner settings 1 and 4: its
// image events come from a thread of its own.
#include "capture/multilibrary/tests/fake_script.h"

#include "zkfpengx.h"

#include <fstream>
#include <map>
#include <string>

using fakelib::script;

struct ZKFPEngXControl {
    std::mutex lock;
    ZKFPEngX_EventProc handler = nullptr;
    void* context = nullptr;
    std::map<int, long> properties;
    fakelib::EventThread events;
};

extern "C" {

VZ_EXPORT ZKFPEngXControl* ZKFPEngX_CreateControl(void)
{
    script().log("create");
    if (!script().result("create", 1))
        return nullptr;
    auto* control = new ZKFPEngXControl;
    control->events.start([control] {
        std::lock_guard<std::mutex> guard(control->lock);
        if (control->handler)
            control->handler(control->context, ZKFPENGX_EVENT_IMAGE_RECEIVED);
    });
    return control;
}

VZ_EXPORT void ZKFPEngX_DestroyControl(ZKFPEngXControl* control)
{
    script().log("destroy");
    control->events.stop();
    delete control;
}

VZ_EXPORT int ZKFPEngX_SetEventHandler(ZKFPEngXControl* control, ZKFPEngX_EventProc handler, void* context)
{
    std::lock_guard<std::mutex> guard(control->lock);
    control->handler = handler;
    control->context = context;
    return 0;
}

VZ_EXPORT int ZKFPEngX_Invoke(ZKFPEngXControl*, int dispid, const char* text, long* result)
{
    script().log("invoke " + std::to_string(dispid));
    *result = script().result("invoke " + std::to_string(dispid), 0);
    if (dispid == ZKFPENGX_DISPID_SAVE_BITMAP && text) {
        std::vector<std::uint8_t> bytes;
        if (auto raw = script().nextRawFile())
            bytes = *raw;
        else if (auto frame = script().nextFrame())
            bytes = fakelib::greyBitmap(*frame);
        std::ofstream out(text, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

VZ_EXPORT int ZKFPEngX_PutProperty(ZKFPEngXControl* control, int dispid, long value)
{
    script().log("put " + std::to_string(dispid) + "=" + std::to_string(value));
    std::lock_guard<std::mutex> guard(control->lock);
    control->properties[dispid] = value;
    return 0;
}
}
