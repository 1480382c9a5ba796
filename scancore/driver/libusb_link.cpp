// Scanners on the USB bus through libusb-1.0: link n is the n-th scanner found.
#include "scancore/driver/libusb_link.h"

#include <libusb.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace scancore {
namespace {

constexpr std::uint8_t kVendorToDevice = static_cast<std::uint8_t>(LIBUSB_REQUEST_TYPE_VENDOR) | static_cast<std::uint8_t>(LIBUSB_RECIPIENT_DEVICE);

bool isScanner(const libusb_device_descriptor& d) {
    if (d.idVendor != kScannerVendorId)
        return false;
    return std::find(std::begin(kScannerProductIds), std::end(kScannerProductIds), d.idProduct) !=
           std::end(kScannerProductIds);
}

class LibusbLink final : public ScanLink {
public:
    explicit LibusbLink(libusb_device_handle* handle) : handle_(handle) {}
    ~LibusbLink() override {
        if (claimed_)
            libusb_release_interface(handle_, 0);
        libusb_close(handle_);
    }

    bool claim() {
        libusb_set_auto_detach_kernel_driver(handle_, 1);
        claimed_ = libusb_claim_interface(handle_, 0) == 0;
        return claimed_;
    }

    int getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t language,
                      std::uint8_t* data, int length) override {
        int r = libusb_control_transfer(handle_, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                        static_cast<std::uint16_t>((type << 8) | index), language,
                                        data, static_cast<std::uint16_t>(length), 1000);
        return r < 0 ? -1 : r;
    }
    int getConfiguration() override {
        int value = -1;
        return libusb_get_configuration(handle_, &value) == 0 ? value : -1;
    }
    bool setConfiguration(int value) override {
        return libusb_set_configuration(handle_, value) == 0;
    }
    int getAlternateSetting(int interfaceNumber) override {
        std::uint8_t alt = 0;
        int r = libusb_control_transfer(handle_, static_cast<std::uint8_t>(LIBUSB_ENDPOINT_IN) | static_cast<std::uint8_t>(LIBUSB_RECIPIENT_INTERFACE),
                                        LIBUSB_REQUEST_GET_INTERFACE, 0,
                                        static_cast<std::uint16_t>(interfaceNumber), &alt, 1, 1000);
        return r == 1 ? alt : -1;
    }
    bool setAlternateSetting(int interfaceNumber, int alternateSetting) override {
        return libusb_set_interface_alt_setting(handle_, interfaceNumber, alternateSetting) == 0;
    }
    int vendorRequest(bool toHost, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) override {
        std::uint8_t type = kVendorToDevice | (toHost ? LIBUSB_ENDPOINT_IN : LIBUSB_ENDPOINT_OUT);
        int r = libusb_control_transfer(handle_, type, request, value, index, data, length,
                                        timeoutMs);
        return r < 0 ? -1 : r;
    }
    int bulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length,
                     unsigned timeoutMs) override {
        int moved = 0;
        int r = libusb_bulk_transfer(handle_, endpoint, data, length, &moved, timeoutMs);
        if (r == 0 || r == LIBUSB_ERROR_TIMEOUT)
            return moved;
        return -1;
    }
    bool resetEndpoint(std::uint8_t endpoint) override {
        return libusb_clear_halt(handle_, endpoint) == 0;
    }

private:
    libusb_device_handle* handle_;
    bool claimed_ = false;
};

class LibusbProvider final : public ScanLinkProvider {
public:
    ~LibusbProvider() override {
        if (context_)
            libusb_exit(context_);
    }

    int countScanners() override {
        std::vector<libusb_device*> found;
        libusb_device** list = nullptr;
        if (!scanners(list, found))
            return -1;
        int count = static_cast<int>(found.size());
        libusb_free_device_list(list, 1);
        return count;
    }

    std::unique_ptr<ScanLink> openLink(int index) override {
        if (index < 0 || index >= kMaxLinks)
            return nullptr;
        std::vector<libusb_device*> found;
        libusb_device** list = nullptr;
        if (!scanners(list, found))
            return nullptr;
        std::unique_ptr<ScanLink> link;
        if (index < static_cast<int>(found.size())) {
            libusb_device_handle* handle = nullptr;
            if (libusb_open(found[index], &handle) == 0) {
                auto opened = std::make_unique<LibusbLink>(handle);
                if (opened->claim())
                    link = std::move(opened);
            }
        }
        libusb_free_device_list(list, 1);
        return link;
    }

    std::string sharedStateName() override {
        return "vidazo-scancore-" + std::to_string(::getuid());
    }

private:
    bool scanners(libusb_device**& list, std::vector<libusb_device*>& found) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!context_ && libusb_init(&context_) != 0) {
                context_ = nullptr;
                return false;
            }
        }
        ssize_t n = libusb_get_device_list(context_, &list);
        if (n < 0)
            return false;
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) == 0 && isScanner(d))
                found.push_back(list[i]);
        }
        return true;
    }

    std::mutex mutex_;
    libusb_context* context_ = nullptr;
};

} // namespace

std::unique_ptr<ScanLinkProvider> makeLibusbProvider() {
    return std::make_unique<LibusbProvider>();
}

} // namespace scancore
