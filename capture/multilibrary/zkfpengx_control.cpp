#include "capture/multilibrary/zkfpengx_control.h"

#include "capture/multilibrary/outside_library.h"

bool CZKFPEngX::Create(const std::string& file)
{
    Destroy();
    module_ = vz::capture::openOutsideLibrary(file);
    if (!module_ ||
        !vz::capture::SymbolBinder(module_)("ZKFPEngX_CreateControl", api_.create)(
             "ZKFPEngX_DestroyControl", api_.destroy)("ZKFPEngX_SetEventHandler", api_.setEventHandler)(
             "ZKFPEngX_Invoke", api_.invoke)(
             "ZKFPEngX_PutProperty", api_.putProperty).ok() ||
        !(control_ = api_.create())) {
        api_ = {};
        module_.close();
        return false;
    }
    api_.setEventHandler(control_, &CZKFPEngX::onEvent, this);
    return true;
}

void CZKFPEngX::Destroy()
{
    if (control_) {
        api_.setEventHandler(control_, nullptr, nullptr);
        api_.destroy(control_);
    }
    control_ = nullptr;
    api_ = {};
    module_.close();
}

void CZKFPEngX::SetImageHandler(std::function<void()> handler)
{
    // Set before the engine starts and cleared only after it is destroyed.
    imageHandler_ = std::move(handler);
}

void CZKFPEngX::onEvent(void* context, int event)
{
    auto* self = static_cast<CZKFPEngX*>(context);
    if (self && event == ZKFPENGX_EVENT_IMAGE_RECEIVED && self->imageHandler_)
        self->imageHandler_();
}

long CZKFPEngX::invoke(int dispid, const char* text)
{
    long result = 0;
    if (!control_ || api_.invoke(control_, dispid, text, &result) != 0)
        return -1;
    return result;
}

void CZKFPEngX::Prepare() { invoke(ZKFPENGX_DISPID_PREPARE, nullptr); }
long CZKFPEngX::InitEngine() { return invoke(ZKFPENGX_DISPID_INIT_ENGINE, nullptr); }
long CZKFPEngX::SaveBitmap(const std::string& file) { return invoke(ZKFPENGX_DISPID_SAVE_BITMAP, file.c_str()); }

void CZKFPEngX::SetImageWidth(long value)
{
    if (control_)
        api_.putProperty(control_, ZKFPENGX_DISPID_IMAGE_WIDTH, value);
}

void CZKFPEngX::SetImageHeight(long value)
{
    if (control_)
        api_.putProperty(control_, ZKFPENGX_DISPID_IMAGE_HEIGHT, value);
}
