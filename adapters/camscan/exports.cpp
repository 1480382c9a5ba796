// The 22 live-scan exports over the camera, and the library's load and unload.
// One lock covers every use of the camera state, so a setting never changes the
// parameter block while a frame is being read through it.
#include "adapters/camscan/camera_sdk_binding.h"
#include "adapters/camscan/camera_session.h"
#include "adapters/camscan/interface_texts.h"
#include "livescan.h"
#include "platform/message_sink.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace camscan {
namespace {

// Everything the exports share. The session keeps a pointer to the entry table inside `binding`,
// so the binding must stay bound for as long as the session can call it. `initialised` and an open
// camera are separate facts: after a failed reopen the interface is still initialised while the
// session is closed.
struct Interface {
    std::mutex lock;
    CameraSdkBinding binding;
    CameraSession session{nullptr};

    bool initialised = false;
    int channelCount = 0;
    int maxWidth = kFrameWidth, maxHeight = kFrameHeight;
    int captureWidth = kFrameWidth, captureHeight = kFrameHeight;
    int brightness = 150;
    int contrast = 200;
    // The SDK writes frames here through the pointer stored in the parameter block, so it must
    // live as long as the camera is open.
    std::unique_ptr<unsigned char[]> raw;
    std::size_t rawSize = 0;

    // Frees the raw buffer without touching the session, so callers close an open camera first;
    // otherwise the SDK would keep a pointer to freed memory.
    void clear()
    {
        initialised = false;
        channelCount = 0;
        maxWidth = captureWidth = kFrameWidth;
        maxHeight = captureHeight = kFrameHeight;
        brightness = 150;
        contrast = 200;
        raw.reset();
        rawSize = 0;
    }
    // Init sets the count to 1, so 0 is the one channel that passes.
    bool channelValid(int ch) const { return initialised && ch >= 0 && ch < channelCount; }
};

// Made at load, freed at unload once the camera is closed.
Interface* instance = nullptr;

// Valid from the load function to the unload function; outside that span the pointer is null.
Interface& state() { return *instance; }

// Writes all `capacity` bytes, so the target must be that large. Copying at most capacity - 1
// bytes keeps the final zero as terminator for a text that is too long.
void copyText(char* target, std::size_t capacity, const char* text)
{
    std::memset(target, 0, capacity);
    std::strncpy(target, text, capacity - 1);
}

// Runs when the library is loaded. Its own address serves as the anchor inside camscan. A failed
// bind does not stop the load: the session keeps its null table, and a later Init answers "no
// device".
__attribute__((constructor)) void bindCameraSdk()
{
    instance = new Interface;
    Interface& s = state();
    if (s.binding.bind(reinterpret_cast<const void*>(&bindCameraSdk)))
        s.session = CameraSession(&s.binding.sdk());
    else
        vz::libraryMessage(std::string("无法加载摄像头模块库 " MVC_SDK_FILE_NAME ": ") + s.binding.error(),
                           "camscan", VZ_MESSAGE_ICON_ERROR);
}

// The order matters: the camera is closed while its entry points are still loaded, the buffer is
// freed after that, and the session drops its table pointer before the binding is undone.
__attribute__((destructor)) void closeCameraAtUnload()
{
    Interface& s = state();
    {
        // The inner scope releases the lock before the mutex is deleted along with the instance.
        std::lock_guard guard(s.lock);
        s.session.close();
        s.clear();
        s.session = CameraSession(nullptr);
        s.binding.unbind();
    }
    delete instance;
    instance = nullptr;
}

// Runs `body` under the lock for a valid channel of an initialised interface.
template <class Body>
int onChannel(int ch, Body body)
{
    Interface& s = state();
    std::lock_guard guard(s.lock);
    if (!s.channelValid(ch))
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    return body(s);
}

// The value is stored as given, and the session converts it to the SDK range. An unchanged value
// skips the conversion. The stored copy is what a reopen hands to the session, since opening wipes
// the block.
int changeSetting(int ch, int value, int Interface::*setting, void (CameraSession::*apply)(int))
{
    return onChannel(ch, [&](Interface& s) {
        if (value != s.*setting) {
            s.*setting = value;
            (s.session.*apply)(value);
        }
        return LIVESCAN_SUCCESS;
    });
}

// The channel is checked before the pointer, so a null pointer before Init reports "not
// initialised".
int readSetting(int ch, int* value, int Interface::*setting)
{
    return onChannel(ch, [&](Interface& s) {
        if (!value)
            return LIVESCAN_ERROR_PARAMETER;
        *value = s.*setting;
        return LIVESCAN_SUCCESS;
    });
}

int channelCheck(int ch)
{
    return onChannel(ch, [](Interface&) { return LIVESCAN_SUCCESS; });
}

int noSupport() { return 0; }

} // namespace
} // namespace camscan

using namespace camscan;

// Allocates and zeroes the raw buffer before opening, because the block handed to the SDK already
// points to it. `initialised` is set last, so every failure path returns with the defaults
// restored and the buffer freed.
VZ_EXPORT int VZ_CALL LIVESCAN_Init(void)
{
    Interface& s = state();
    std::lock_guard guard(s.lock);
    if (s.initialised)
        return LIVESCAN_SUCCESS;
    s.clear();
    s.rawSize = kRawSize;
    s.raw.reset(new (std::nothrow) unsigned char[kRawSize]);
    if (!s.raw) {
        s.clear();
        return LIVESCAN_ERROR_MEMORY;
    }
    std::memset(s.raw.get(), 0, kRawSize);
    const int result = s.session.open(s.raw.get(), s.brightness, s.contrast);
    if (result != MVC_OK) {
        // The failed open has already released its handle, so clearing needs no close before it.
        const int code = s.session.interfaceCode(result);
        if (code != LIVESCAN_SUCCESS)
            s.clear();
        return code;
    }
    s.channelCount = 1;
    s.initialised = true;
    return LIVESCAN_SUCCESS;
}

// Calling it again, or before Init, does nothing and still succeeds.
VZ_EXPORT int VZ_CALL LIVESCAN_Close(void)
{
    Interface& s = state();
    std::lock_guard guard(s.lock);
    if (s.initialised) {
        s.session.close();
        s.clear();
    }
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetChannelCount(void)
{
    Interface& s = state();
    std::lock_guard guard(s.lock);
    return s.initialised ? s.channelCount : LIVESCAN_ERROR_NOT_INITIALIZED;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetBright(int ch, int bright)
{
    return changeSetting(ch, bright, &Interface::brightness, &CameraSession::setBrightness);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetContrast(int ch, int contrast)
{
    return changeSetting(ch, contrast, &Interface::contrast, &CameraSession::setContrast);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetBright(int ch, int* bright)
{
    return readSetting(ch, bright, &Interface::brightness);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetContrast(int ch, int* contrast)
{
    return readSetting(ch, contrast, &Interface::contrast);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetMaxImageSize(int ch, int* width, int* height)
{
    return onChannel(ch, [&](Interface& s) {
        if (!width || !height)
            return LIVESCAN_ERROR_PARAMETER;
        *width = s.maxWidth;
        *height = s.maxHeight;
        return LIVESCAN_SUCCESS;
    });
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetCaptWindow(int ch, int* x, int* y, int* width, int* height)
{
    return onChannel(ch, [&](Interface& s) {
        if (!x || !y || !width || !height)
            return LIVESCAN_ERROR_PARAMETER;
        *x = 0;
        *y = 0;
        *width = s.captureWidth;
        *height = s.captureHeight;
        return LIVESCAN_SUCCESS;
    });
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptWindow(int ch, int x, int y, int width, int height)
{
    return onChannel(ch, [&](Interface& s) {
        // Only the full window is offered; where it starts does not matter.
        return width == s.captureWidth && height == s.captureHeight ? LIVESCAN_SUCCESS
                                                                    : LIVESCAN_ERROR_PARAMETER;
    });
}

VZ_EXPORT int VZ_CALL LIVESCAN_BeginCapture(int ch) { return channelCheck(ch); }

VZ_EXPORT int VZ_CALL LIVESCAN_EndCapture(int ch) { return channelCheck(ch); }

// Reads into the raw buffer, then copies the frame out. A failed read gets one close and reopen,
// but the caller receives the code of that read; the next call uses the reopened camera.
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawData(int ch, unsigned char* image)
{
    return onChannel(ch, [&](Interface& s) {
        if (!image)
            return LIVESCAN_ERROR_PARAMETER;
        // A reopen after an earlier failed read did not succeed: there is no handle to read through.
        if (!s.session.isOpen())
            return LIVESCAN_ERROR_NO_DEVICE;
        // Bytes the camera leaves unwritten stay 0 and come out as 255 instead of showing the
        // previous frame.
        std::memset(s.raw.get(), 0, s.rawSize);
        const int result = s.session.readFrame();
        // Mapped before the reopen, which starts the parameter block afresh.
        const int code = s.session.interfaceCode(result);
        if (result != MVC_OK) {
            s.session.close();
            s.session.open(s.raw.get(), s.brightness, s.contrast);
        }
        // 640 x 640 = 409600 bytes, the room `image` needs even when the read fails; the last 1280
        // raw bytes are left out.
        const std::size_t frameBytes = static_cast<std::size_t>(s.captureWidth) * s.captureHeight;
        std::memcpy(image, s.raw.get(), frameBytes);
        if (code != LIVESCAN_SUCCESS)
            return code;
        // The module delivers negatives.
        for (std::size_t i = 0; i < frameBytes; ++i)
            image[i] = static_cast<unsigned char>(255 - image[i]);
        return LIVESCAN_SUCCESS;
    });
}

// The success code doubles as the "yes" answer here, unlike the two queries below, which answer 0.
VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportCaptWindow(int ch) { return channelCheck(ch); }

VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportSetup(void) { return noSupport(); }

VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportPreview(void) { return noSupport(); }

VZ_EXPORT int VZ_CALL LIVESCAN_Setup(void) { return LIVESCAN_ERROR_NOT_IMPLEMENTED; }

VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewImageSize(int ch, int* width, int* height)
{
    return LIVESCAN_ERROR_NOT_IMPLEMENTED;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewData(int ch, unsigned char* data)
{
    return LIVESCAN_ERROR_NOT_IMPLEMENTED;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetVersion(void) { return 100; }

VZ_EXPORT int VZ_CALL LIVESCAN_GetDesc(char* text)
{
    if (!text)
        return LIVESCAN_ERROR_PARAMETER;
    copyText(text, LIVESCAN_DESC_TEXT_SIZE, descriptionText());
    return LIVESCAN_SUCCESS;
}

// An unknown code still fills the buffer, with the general text, and is told apart by the return
// value. No lock is needed because no camera state is touched.
VZ_EXPORT int VZ_CALL LIVESCAN_GetErrorInfo(int code, char* text)
{
    if (!text)
        return LIVESCAN_ERROR_PARAMETER;
    const char* known = errorText(code);
    copyText(text, LIVESCAN_ERROR_TEXT_SIZE, known ? known : unknownErrorText());
    return known ? LIVESCAN_SUCCESS : LIVESCAN_ERROR_BAD_ERROR_CODE;
}
