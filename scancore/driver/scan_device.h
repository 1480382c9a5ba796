// The open scanner: one link, its descriptors and endpoints, and every request and
// transfer to it with a time-out.
#pragma once

#include "livescan.h"
#include "scancore/driver/usb_link.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace scancore {

inline constexpr unsigned kVendorRequestTimeoutMs = 2000;

class ScanDevice {
public:
    ScanDevice();
    ~ScanDevice();
    ScanDevice(const ScanDevice&) = delete;
    ScanDevice& operator=(const ScanDevice&) = delete;

    // Tries links 0..7, counts those that open and opens the last one that did.
    static std::unique_ptr<ScanDevice> openFirst();
    // Counts the links the same way, then opens `index` (0..7); null when it does not open.
    static std::unique_ptr<ScanDevice> openIndex(int index);

    // Closes any open link, opens link `index` and reads its descriptors; false (link
    // closed) when the link does not open or a descriptor is malformed.
    bool openLink(int index);
    void closeLink();
    bool isOpen() const { return link_ != nullptr; }

    const ScanDeviceObject& object() const { return object_; }
    ScanDeviceObject& object() { return object_; }
    std::uint16_t vendorId() const { return object_.vendorId; }
    std::uint16_t productId() const { return object_.productId; }
    int linkCount() const { return linkCount_.load(); }

    // A vendor request: bytes moved, or -1 (the link's failure is kept in lastError).
    // While a firmware update runs only the firmware-memory request passes.
    int vendorRequest(bool toHost, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint8_t* data, std::uint16_t length,
                      unsigned timeoutMs = kVendorRequestTimeoutMs);
    // Convenience forms: true when exactly `length` bytes moved.
    bool readRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                     std::uint8_t* data, std::uint16_t length);
    bool writeRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index = 0,
                      const std::uint8_t* data = nullptr, std::uint16_t length = 0);

    // Reads up to `length` bytes from `endpoint`; bytes read, or -1.
    int bulkRead(const ScanEndpointInfo& endpoint, std::uint8_t* data, int length,
                 unsigned timeoutMs);
    bool resetEndpoint(const ScanEndpointInfo& endpoint);

    bool transferInProgress() const { return inProgress_.load() > 0; }
    void setFirmwareUpdateRunning(bool running) { firmwareUpdate_ = running; }

private:
    bool readDescriptors();
    void parseEndpoints(const std::uint8_t* config, int length);
    void readString(std::uint8_t index, char* target, std::size_t capacity);
    void fail();
    void closeLinkLocked();

    class InProgress;
    std::unique_ptr<ScanLink> link_;
    ScanDeviceObject object_{};
    std::atomic<int> inProgress_{0};
    std::atomic<int> linkCount_{0};  // also in object_, where a reopen rewrites it
    std::atomic<bool> firmwareUpdate_{false};
    std::mutex requestMutex_;  // one request on the control pipe at a time, or the link's (re)opening
};

} // namespace scancore
