// The one small interface between the driver and a scanner: a provider that counts and
// opens scanners, and a link that carries the standard and vendor requests and the bulk
// stream of one open scanner. libusb-1.0 implements it for real devices, the simulated
// scanner of scancore/sim for tests.
//
// Test hook: when the environment variable VIDAZO_SCANCORE_LINK is exactly "sim", scancore
// loads libscansim.so from its own folder (never from the current directory or the library
// search path) and talks to the simulated scanner instead of USB. Nothing else selects it;
// with the variable set and the file missing there is simply no scanner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace scancore {

// Request codes of the scanner's vendor requests.
enum VendorRequestCode : std::uint8_t {
    kRequestStartStreaming = 176,
    kRequestStopStreaming = 177,
    kRequestSetFrameRate = 178,
    kRequestGetFrameRate = 179,
    kRequestSetBrightness = 180,
    kRequestGetBrightness = 181,
    kRequestSetContrast = 182,
    kRequestGetContrast = 183,
    kRequestSetExposure = 184,
    kRequestGetExposure = 185,
    kRequestSensorWindow = 186,
    kRequestHardwareInfo = 187,
    kRequestAttribRanges = 188,
    kRequestProductInfo = 225,
    kRequestDefaultAttributes = 227,
    kRequestDeviceMemory = 228,
    kRequestFirmwareMemory = 229,
    kRequestBlackLevel = 231,
};

inline constexpr std::uint16_t kScannerVendorId = 0x7d45;
inline constexpr std::uint16_t kScannerProductIds[] = {0x1004, 0x1008, 0x100a};
inline constexpr int kMaxLinks = 8;

class ScanLink {
public:
    virtual ~ScanLink() = default;

    // GET_DESCRIPTOR on endpoint 0: bytes read, or -1.
    virtual int getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t language,
                              std::uint8_t* data, int length) = 0;
    // GET_CONFIGURATION: the value (0 unconfigured), or -1.
    virtual int getConfiguration() = 0;
    virtual bool setConfiguration(int value) = 0;
    // GET_INTERFACE: the alternate setting, or -1.
    virtual int getAlternateSetting(int interfaceNumber) = 0;
    virtual bool setAlternateSetting(int interfaceNumber, int alternateSetting) = 0;

    // A vendor request to the device (request type vendor, recipient device): bytes moved, or -1.
    virtual int vendorRequest(bool toHost, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                              unsigned timeoutMs) = 0;
    // Bulk or interrupt transfer on `endpoint` (bit 7 set: read). Returns the bytes moved,
    // possibly fewer than asked when the time-out passed; -1 when the link failed.
    virtual int bulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length,
                             unsigned timeoutMs) = 0;
    // Clears a stalled endpoint after lost frames.
    virtual bool resetEndpoint(std::uint8_t endpoint) = 0;
};

class ScanLinkProvider {
public:
    virtual ~ScanLinkProvider() = default;
    // Scanners present (matching vendor and product ids); -1 when the list cannot be read.
    virtual int countScanners() = 0;
    // Link `index` (0..7); null when it does not open.
    virtual std::unique_ptr<ScanLink> openLink(int index) = 0;
    // Name of the state that processes using these scanners share (the process count).
    virtual std::string sharedStateName() = 0;
};

// The provider in use: libusb, or the simulated scanner when the test hook selects it.
ScanLinkProvider& linkProvider();

} // namespace scancore
