/*
 * Opens the scanner and beep libraries, looks up their script functions by name and wraps the
 * event queue in helpers that build frames. The constructor fills the function pointers, and
 * loaded_ becomes true only when both modules opened and each name was found. Callers must check
 * loaded() first, because neither the helpers nor the public pointers test for null. Each queue
 * helper ends in queueEvent_, so events enter the queue in the order the helpers are called.
 */
#include "capture/multifinger/tests/fake_scanner.h"

namespace vz::capture::testing {
namespace {

// Only the address is used, passed to both openBeside calls; the value is not read.
const int kAnchor = 0;

// Once ok is false it stays false, yet later slots are still looked up and filled.
template <class F>
void resolve(const Module& module, const char* name, F& slot, bool& ok)
{
    slot = module.function<F>(name);
    ok = ok && slot;
}

} // namespace

FakeScanner::FakeScanner()
    : scanner_(Module::openBeside(&kAnchor, kGbmsLibraryFile)),
      beep_(Module::openBeside(&kAnchor, kBeepLibraryFile))
{
    bool ok = scanner_.isOpen() && beep_.isOpen();
    resolve(scanner_, "GbmsFake_Reset", reset_, ok);
    resolve(scanner_, "GbmsFake_SetDeviceCount", setDeviceCount, ok);
    resolve(scanner_, "GbmsFake_SetOptions", setOptions, ok);
    resolve(scanner_, "GbmsFake_SetFeatures", setFeatures, ok);
    resolve(scanner_, "GbmsFake_SetStatus", setStatus, ok);
    resolve(scanner_, "GbmsFake_QueueResult", queueResult, ok);
    resolve(scanner_, "GbmsFake_QueueEvent", queueEvent_, ok);
    resolve(scanner_, "GbmsFake_QueueBlock", queueBlock, ok);
    resolve(scanner_, "GbmsFake_WaitDelivered", waitDelivered, ok);
    resolve(scanner_, "GbmsFake_WaitBlocking", waitBlocking, ok);
    resolve(scanner_, "GbmsFake_Delivered", delivered, ok);
    resolve(scanner_, "GbmsFake_EventThreadRunning", eventThreadRunning, ok);
    resolve(scanner_, "GbmsFake_LastCallbackResult", lastCallbackResult, ok);
    resolve(scanner_, "GbmsFake_Calls", calls_, ok);
    resolve(scanner_, "GbmsFake_CallCount", callCount, ok);
    resolve(beep_, "DsBeepFake_Reset", resetBeep_, ok);
    resolve(beep_, "DsBeepFake_Count", beepCount, ok);
    resolve(beep_, "DsBeepFake_LastFrequency", beepFrequency, ok);
    resolve(beep_, "DsBeepFake_LastDuration", beepDuration, ok);
    loaded_ = ok;
    // The script state lives in the libraries, not in this object, so it is reset at both ends of
    // each handle's life to keep one test's events out of the next.
    if (loaded_)
        reset();
}

FakeScanner::~FakeScanner()
{
    // After a failed lookup reset_ or resetBeep_ may be null, and calling it would crash.
    if (loaded_)
        reset();
}

void FakeScanner::reset()
{
    reset_();
    resetBeep_();
}

std::string FakeScanner::calls() const
{
    // Copies the text, so a test can keep one log and compare it with a later one.
    return calls_();
}

void FakeScanner::queueEvent(unsigned int code)
{
    queueEvent_(code, nullptr, 0, 0, 0, 0, 0, 0);
}

void FakeScanner::queueFrame(unsigned int code, int width, int height, std::uint8_t value,
                             unsigned int flags)
{
    // The buffer is freed on return, so the pointer passed on is valid only during this call.
    const std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height), value);
    queuePixels(code, width, height, bytes.data(), flags);
}

void FakeScanner::queuePixels(unsigned int code, int width, int height, const std::uint8_t* pixels,
                              unsigned int flags)
{
    // One byte per pixel: 400 x 300 reports 120000 bytes.
    queueEvent_(code, pixels, width * height, width, height, flags, 500, 80);
}

void FakeScanner::queueLyingFrame(unsigned int code, int width, int height, int bytes)
{
    // The buffer really holds the reported number of bytes; only width and height may disagree
    // with it.
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 7);
    queueEvent_(code, data.data(), bytes, width, height, GBMSAPI_FRAME_PREVIEW, 500, 80);
}

void FakeScanner::queueAcquisition(int finalWidth, int finalHeight, std::uint8_t value)
{
    queueEvent(GBMSAPI_EVENT_STARTED);
    queueFrame(GBMSAPI_EVENT_FRAME, 400, 300, 90, GBMSAPI_FRAME_PREVIEW);
    // Differs from the first preview in grey value and flag, so a test can tell the two apart.
    queueFrame(GBMSAPI_EVENT_FRAME, 400, 300, 100, GBMSAPI_FRAME_PREVIEW | GBMSAPI_FRAME_SECOND_BUFFER);
    queueEvent(GBMSAPI_EVENT_PREVIEW_END);
    queueFrame(GBMSAPI_EVENT_ACQUISITION_END, finalWidth, finalHeight, value);
}

GreyFrame flatFrame(int width, int height, std::uint8_t value)
{
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), value)};
}

} // namespace vz::capture::testing
