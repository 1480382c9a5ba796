#include "adapters/scanwire/connection.h"

#include "adapters/scanwire/device_kinds.h"
#include "adapters/scanwire/target_binding.h"
#include "adapters/scanwire/usb_devices.h"

namespace scanwire {
namespace {

// Whether LIVESCAN_Init ran for the connection being opened or open.
bool scancoreInitialised = false;

constexpr unsigned kFastPacketSize = 512;

} // namespace

Connection& connection() {
    static Connection* instance = new Connection;  // never destroyed: unload still closes through it
    return *instance;
}

int openConnection(VzWindowId window, const ScanwireRect* rect, ScanwireDeviceRecord* record) {
    Connection& c = connection();
    if (!rect || !record)
        return fail(SCANWIRE_ERROR_PARAMETER);
    if (c.open.load())
        return fail(SCANWIRE_ERROR_RUNNING);
    c.frameCallback.store(nullptr);
    if (!bindScancore())
        return fail(SCANWIRE_ERROR_FAILURE);
    bindMosaicRelay();
    const ScancoreEntries& s = scancore();

    c.record.state = SCANWIRE_STATE_CLOSED;
    record->state = SCANWIRE_STATE_CLOSED;
    if (s.LIVESCAN_SetActiveDev)
        s.LIVESCAN_SetActiveDev(record->index);
    s.LIVESCAN_Init();
    scancoreInitialised = true;
    if (s.LIVESCAN_GetChannelCount() < 1)
        return fail(SCANWIRE_ERROR_NO_DEVICE);
    int width = 0, height = 0;
    if (s.LIVESCAN_GetCaptWindow(0, nullptr, nullptr, &width, &height) != LIVESCAN_SUCCESS)
        return fail(SCANWIRE_ERROR_BANDWIDTH);
    record->width = static_cast<unsigned short>(width);
    record->height = static_cast<unsigned short>(height);
    record->attribute1 = 1;
    record->attribute2 = 2;
    record->attribute3 = 110;
    record->pixelFormat = 1;
    record->attribute4 = 3;
    record->resolution = 500;

    // A device index that no present scanner has is no device at all.
    const auto scanners = presentScanners();
    const std::size_t count = scanners ? scanners->size() : 0;
    if (record->index >= count || count >= SCANWIRE_DEVICE_LIST_SIZE)
        return fail(SCANWIRE_ERROR_NO_DEVICE);
    const unsigned short kind = static_cast<unsigned short>((*scanners)[record->index].kind);
    if (record->kind == SCANWIRE_KIND_QUERY) {
        record->kind = kind;
        return succeed();
    }
    record->kind = kind;

    const std::size_t frameBytes = static_cast<std::size_t>(width) * height;
    if (width <= 0 || height <= 0 || frameBytes > SCANWIRE_FRAME_BUFFER_SIZE)
        return fail(SCANWIRE_ERROR_BANDWIDTH);
    c.captureBuffer.assign(SCANWIRE_FRAME_BUFFER_SIZE, 255);
    c.captureWidth = width;
    c.captureHeight = height;

    if (window != SCANWIRE_NO_DISPLAY) {
        if (int rc = FrameDisplay::create(window, *rect, width, height, &c.display); rc != SCANWIRE_OK)
            return fail(rc);
    }
    c.record = *record;
    c.pauseCount.store(0);
    c.rollMode.store(SCANWIRE_ROLL_OFF);
    c.handoff.requestBlank();  // the first frame of a connection is blank
    if (!startCapture())
        return fail(SCANWIRE_ERROR_FAILURE);

    c.fastBus = false;
    if (s.ZEVA_GetDeviceObject)
        if (const ScanDeviceObject* device = s.ZEVA_GetDeviceObject()) {
            const ScanEndpointInfo* data = device->bulkIn ? device->bulkIn : device->isocIn;
            c.fastBus = data && data->maxPacketSize >= kFastPacketSize;
        }
    c.record.state = SCANWIRE_STATE_RUNNING;
    record->state = SCANWIRE_STATE_RUNNING;
    c.open.store(true);
    return succeed();
}

void closeConnection() {
    Connection& c = connection();
    c.frameCallback.store(nullptr);
    if (c.display)
        c.display->setDrawCallback(nullptr);
    stopCapture();
    // Only what was opened is closed: a failed load leaves scancore unbound.
    if (scancoreInitialised && scancore().LIVESCAN_Close)
        scancore().LIVESCAN_Close();
    scancoreInitialised = false;
    c.display.reset();
    c.captureBuffer.clear();
    c.captureBuffer.shrink_to_fit();
    c.captureWidth = c.captureHeight = 0;
    c.open.store(false);
    c.record.state = SCANWIRE_STATE_CLOSED;
    c.pauseCount.store(0);
    c.rollMode.store(SCANWIRE_ROLL_OFF);
    c.lastError.store(SCANWIRE_OK);
}

} // namespace scanwire
