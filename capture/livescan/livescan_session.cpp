#include "capture/livescan/livescan_session.h"

#include <atomic>
#include <system_error>

namespace vz::capture {
namespace {

// The machine the preview thread's callback feeds; null while no session is open.
std::atomic<RollMachine*> frameTarget{nullptr};

} // namespace

int VZ_CALL LiveScanFrameCallback(void*, ScanVideoRect*, unsigned char* frame, int* width, int* height)
{
    RollMachine* machine = frameTarget.load();
    if (machine && width && height)
        machine->onFrame(frame, *width, *height);
    return 0;
}

LiveScanSession::LiveScanSession(const LiveScanTable& scanner, const MosaicTable& mosaic,
                                 std::filesystem::path workImage)
    : scanner_(scanner), mosaic_(mosaic), machine_(std::move(workImage))
{
}

LiveScanSession::~LiveScanSession() { release(); }

LiveScanSession::Opened LiveScanSession::open(VzWindowId window)
{
    if (open_ || !scanner_.Init || !scanner_.Close || !scanner_.SetVideoWindow || !scanner_.SetBeginVideo)
        return open_ ? Opened::Yes : Opened::InitFailed;
    scanner_.Close();  // a device left open by someone else
    if (scanner_.Init() != 1)
        return Opened::InitFailed;
    open_ = true;

    // The machine gets its stitcher before the first frame can reach it.
    if (mosaic_.module) {
        machine_.useMosaic(&mosaic_);
        if (machine_.stitches() && mosaic_.Init() == 1) {
            mosaicOpen_ = true;
        } else {
            mosaicFailed_ = true;
            machine_.useMosaic(nullptr);
        }
    }
    frameTarget.store(&machine_);
    if (scanner_.SetVideoWindow(window) != 1 || scanner_.SetBeginVideo(LiveScanFrameCallback) != 1) {
        release();
        return Opened::PreviewFailed;
    }
    machine_.setActive(true);
    return Opened::Yes;
}

void LiveScanSession::setup()
{
    if (open_ && scanner_.Setup)
        scanner_.Setup();
}

void LiveScanSession::release()
{
    if (open_) {
        // Detaching the window stops and joins the preview thread: no frame arrives after.
        scanner_.SetVideoWindow(VZ_NO_WINDOW);
        if (scanner_.EndCapture)
            scanner_.EndCapture(0);
        scanner_.Close();
        open_ = false;
    }
    machine_.setActive(false);
    RollMachine* self = &machine_;
    frameTarget.compare_exchange_strong(self, nullptr);
    machine_.release();
    if (mosaicOpen_) {
        mosaic_.Close();
        mosaicOpen_ = false;
    }
    // The upload zips the work folder whole: no stray capture goes with it.
    std::error_code ec;
    std::filesystem::remove(machine_.workImage(), ec);
}

} // namespace vz::capture
