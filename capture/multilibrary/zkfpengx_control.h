// CZKFPEngX: the fingerprint engine control of scanner settings 1 and 4, created from its
// library and driven through its dispatch identifiers.
#pragma once

#include "platform/module.h"

#include "zkfpengx.h"

#include <functional>
#include <string>

class CZKFPEngX {
public:
    CZKFPEngX() = default;
    ~CZKFPEngX() { Destroy(); }
    CZKFPEngX(const CZKFPEngX&) = delete;
    CZKFPEngX& operator=(const CZKFPEngX&) = delete;

    // Loads the control's library and creates the control; false when either fails.
    bool Create(const std::string& file);
    // Ends the control's events (none runs once this returns) and unloads it.
    void Destroy();
    bool IsCreated() const { return control_ != nullptr; }

    // Called on the control's own thread for every image it takes.
    void SetImageHandler(std::function<void()> handler);

    void Prepare();              // dispatch 9
    long InitEngine();           // dispatch 26: non-zero on failure
    long SaveBitmap(const std::string& file);  // dispatch 22
    void SetImageWidth(long value);            // property 53
    void SetImageHeight(long value);           // property 52

private:
    static void onEvent(void* context, int event);
    long invoke(int dispid, const char* text);

    struct Api {
        ZKFPEngX_CreateControlFn create = nullptr;
        ZKFPEngX_DestroyControlFn destroy = nullptr;
        ZKFPEngX_SetEventHandlerFn setEventHandler = nullptr;
        ZKFPEngX_InvokeFn invoke = nullptr;
        ZKFPEngX_PutPropertyFn putProperty = nullptr;
    };
    vz::Module module_;
    Api api_;
    ZKFPEngXControl* control_ = nullptr;
    std::function<void()> imageHandler_;
};
