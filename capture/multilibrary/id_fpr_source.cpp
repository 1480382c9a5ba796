#include "capture/multilibrary/id_fpr_source.h"

#include "capture/multilibrary/outside_library.h"
#include "capture/multilibrary/source_texts.h"


namespace vz::capture {

bool IdFprSource::bind()
{
    captureModule_ = openOutsideLibrary(captureFile_);
    controlModule_ = openOutsideLibrary(controlFile_);
    // The capture window is asked for as well: it is what GetFPRawData writes.
    const bool ok = captureModule_ && controlModule_ &&
                    SymbolBinder(captureModule_)("LIVESCAN_Init", api_.init)("LIVESCAN_Close", api_.close)(
                        "LIVESCAN_GetCaptWindow", api_.getCaptWindow)("LIVESCAN_BeginCapture", api_.beginCapture)(
                        "LIVESCAN_GetFPRawData", api_.getRawData)("LIVESCAN_EndCapture", api_.endCapture).ok() &&
                    SymbolBinder(controlModule_)("FP_Begin", api_.begin)("FP_End", api_.end).ok();
    if (!ok) {
        api_ = {};
        captureModule_.close();
        controlModule_.close();
    }
    return ok;
}

bool IdFprSource::start(SourceHost& host)
{
    if (!bind()) {
        showOperatorMessage(texts::kLoadIdFprFailed);
        return false;
    }
    if (api_.init() != 1) {
        showOperatorMessage(texts::kScannerInitFailed);
        release();
        return false;
    }
    scannerOpen_ = true;
    int x = 0, y = 0;
    if (api_.getCaptWindow(0, &x, &y, &width_, &height_) != 1 || !imageSizeAccepted(width_, height_)) {
        showOperatorMessage(texts::kScannerInitFailed);
        release();
        return false;
    }
    if (api_.begin() != 1) {
        showOperatorMessage(texts::kControlInitFailed);
        release();
        return false;
    }
    controlOpen_ = true;
    buffer_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    if (!thread_.start([this, &host] { return poll(host); })) {
        release();
        return false;
    }
    return true;
}

bool IdFprSource::poll(SourceHost& host)
{
    api_.beginCapture(0);
    const bool taken = api_.getRawData(0, buffer_.data()) > 0;
    if (taken)
        host.frameCaptured(GreyFrame{width_, height_, buffer_}, turn_);
    api_.endCapture(0);
    return taken;
}

void IdFprSource::stop()
{
    thread_.stop();
    release();
}

void IdFprSource::release()
{
    if (controlOpen_)
        api_.end();
    controlOpen_ = false;
    if (scannerOpen_)
        api_.close();
    scannerOpen_ = false;
    api_ = {};
    captureModule_.close();
    controlModule_.close();
}

} // namespace vz::capture
