#include "scancore/driver/scan_device.h"

#include "platform/le_bytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace scancore {
namespace {

constexpr std::uint8_t kDescriptorDevice = 1;
constexpr std::uint8_t kDescriptorConfiguration = 2;
constexpr std::uint8_t kDescriptorString = 3;
constexpr std::uint8_t kDescriptorInterface = 4;
constexpr std::uint8_t kDescriptorEndpoint = 5;
constexpr std::uint16_t kLanguageEnglishUs = 1033;
constexpr int kMaxConfigurations = 2;
constexpr int kMaxConfigurationBytes = 4096;

// UTF-16LE string descriptor body to UTF-8.
void utf16ToUtf8(const std::uint8_t* data, int bytes, char* target, std::size_t capacity) {
    std::string out;
    for (int i = 0; i + 1 < bytes; i += 2) {
        unsigned c = vz::readLe16(data + i);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::size_t n = std::min(out.size(), capacity - 1);
    while (n > 0 && n < out.size() && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80)
        --n;  // never end inside a character
    std::memcpy(target, out.data(), n);
    target[n] = '\0';
}

int countOpenableLinks(ScanLinkProvider& provider, int* lastOpened) {
    int count = 0;
    *lastOpened = -1;
    for (int i = 0; i < kMaxLinks; ++i) {
        if (provider.openLink(i)) {
            ++count;
            *lastOpened = i;
        }
    }
    return count;
}

} // namespace

class ScanDevice::InProgress {
public:
    explicit InProgress(std::atomic<int>& counter) : counter_(counter) { ++counter_; }
    ~InProgress() { --counter_; }

private:
    std::atomic<int>& counter_;
};

ScanDevice::ScanDevice() { object_.linkIndex = -1; }

ScanDevice::~ScanDevice() { closeLink(); }

std::unique_ptr<ScanDevice> ScanDevice::openFirst() {
    int last = -1;
    int count = countOpenableLinks(linkProvider(), &last);
    auto device = std::make_unique<ScanDevice>();
    device->object_.linkCount = count;
    device->linkCount_ = count;
    if (last >= 0)
        device->openLink(last);
    return device;
}

std::unique_ptr<ScanDevice> ScanDevice::openIndex(int index) {
    int last = -1;
    int count = countOpenableLinks(linkProvider(), &last);
    auto device = std::make_unique<ScanDevice>();
    device->object_.linkCount = count;
    device->linkCount_ = count;
    if (index >= 0 && index < kMaxLinks)
        device->openLink(index);
    return device;
}

bool ScanDevice::openLink(int index) {
    // Another thread's request waits until the new link is open and described.
    std::lock_guard<std::mutex> guard(requestMutex_);
    closeLinkLocked();
    link_ = linkProvider().openLink(index);
    if (!link_)
        return false;
    object_.linkIndex = index;
    if (!readDescriptors()) {
        closeLinkLocked();
        return false;
    }
    return true;
}

void ScanDevice::closeLink() {
    std::lock_guard<std::mutex> guard(requestMutex_);
    closeLinkLocked();
}

void ScanDevice::closeLinkLocked() {
    link_.reset();
    int links = object_.linkCount;
    object_ = ScanDeviceObject{};
    object_.linkCount = links;
    object_.linkIndex = -1;
}

void ScanDevice::fail() { object_.lastError = -1; }

bool ScanDevice::readDescriptors() {
    std::uint8_t d[18] = {};
    if (link_->getDescriptor(kDescriptorDevice, 0, 0, d, 18) != 18 || d[0] != 18 ||
        d[1] != kDescriptorDevice)
        return false;
    std::memcpy(object_.deviceDescriptor, d, 18);
    object_.release = vz::readLe16(d + 12);
    object_.deviceClass = d[4];
    object_.deviceSubClass = d[5];
    object_.deviceProtocol = d[6];
    object_.maxPacketSize0 = d[7];
    object_.vendorId = vz::readLe16(d + 8);
    object_.productId = vz::readLe16(d + 10);
    object_.configurationCount = d[17];
    readString(d[14], object_.manufacturer, sizeof object_.manufacturer);
    readString(d[15], object_.product, sizeof object_.product);
    readString(d[16], object_.serialNumber, sizeof object_.serialNumber);

    int configurations = std::min<int>(object_.configurationCount, kMaxConfigurations);
    if (configurations < 1)
        return false;
    std::vector<std::vector<std::uint8_t>> raw(configurations);
    std::vector<std::uint8_t> values(configurations);
    for (int i = 0; i < configurations; ++i) {
        std::uint8_t head[9] = {};
        if (link_->getDescriptor(kDescriptorConfiguration, static_cast<std::uint8_t>(i), 0, head, 9) != 9 ||
            head[0] != 9 || head[1] != kDescriptorConfiguration)
            return false;
        int total = vz::readLe16(head + 2);
        if (total < 9 || total > kMaxConfigurationBytes)
            return false;
        raw[i].resize(total);
        if (link_->getDescriptor(kDescriptorConfiguration, static_cast<std::uint8_t>(i), 0,
                                 raw[i].data(), total) != total)
            return false;
        values[i] = raw[i][5];
    }

    int configuration = link_->getConfiguration();
    if (configuration < 0)
        return false;
    if (configuration == 0) {
        if (!link_->setConfiguration(1))
            return false;
        configuration = 1;
    }
    object_.configuration = configuration;
    object_.interfaceNumber = 0;
    int alt = link_->getAlternateSetting(0);
    object_.alternateSetting = alt < 0 ? 0 : alt;

    object_.control = ScanEndpointInfo{0, 0, object_.maxPacketSize0, 0, 0, 10000};
    for (int i = 0; i < configurations; ++i) {
        if (values[i] == configuration) {
            parseEndpoints(raw[i].data(), static_cast<int>(raw[i].size()));
            break;
        }
    }
    return true;
}

void ScanDevice::readString(std::uint8_t index, char* target, std::size_t capacity) {
    target[0] = '\0';
    if (index == 0)
        return;
    std::uint8_t s[255] = {};
    int n = link_->getDescriptor(kDescriptorString, index, kLanguageEnglishUs, s, sizeof s);
    if (n < 2 || s[1] != kDescriptorString)
        return;
    int bytes = std::min<int>(n, s[0]) - 2;
    if (bytes > 0)
        utf16ToUtf8(s + 2, bytes, target, capacity);
}

void ScanDevice::parseEndpoints(const std::uint8_t* config, int length) {
    bool inCurrent = false;
    object_.endpointCount = 0;
    for (int p = 0; p + 2 <= length;) {
        int len = config[p];
        if (len < 2 || p + len > length)
            break;
        std::uint8_t type = config[p + 1];
        if (type == kDescriptorInterface && len >= 9) {
            inCurrent = config[p + 2] == object_.interfaceNumber &&
                        config[p + 3] == object_.alternateSetting;
        } else if (type == kDescriptorEndpoint && len >= 7 && inCurrent &&
                   object_.endpointCount < 16) {
            ScanEndpointInfo& e = object_.endpoints[object_.endpointCount++];
            std::uint16_t size = vz::readLe16(config + p + 4);
            e.address = config[p + 2];
            e.attributes = config[p + 3];
            e.maxPacketSize = static_cast<std::uint16_t>((size & 0x7FF) * (1 + ((size >> 11) & 3)));
            e.interval = config[p + 6];
            e.isIn = (e.address & 0x80) ? 1 : 0;
            e.timeoutMs = 10000;
        }
        p += len;
    }
    for (int i = 0; i < object_.endpointCount; ++i) {
        const ScanEndpointInfo* e = &object_.endpoints[i];
        switch (e->attributes & 3) {
        case 1: (e->isIn ? object_.isocIn : object_.isocOut) = e; break;
        case 2: (e->isIn ? object_.bulkIn : object_.bulkOut) = e; break;
        case 3: (e->isIn ? object_.interruptIn : object_.interruptOut) = e; break;
        default: break;
        }
        if ((e->attributes & 3) == 2 && e->isIn && e->maxPacketSize > 0 && !object_.bulkIn)
            object_.bulkIn = e;
    }
}

int ScanDevice::vendorRequest(bool toHost, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                              unsigned timeoutMs) {
    if (firmwareUpdate_ && request != kRequestFirmwareMemory)
        return -1;
    if (length > 0 && !data)
        return -1;
    std::lock_guard<std::mutex> guard(requestMutex_);
    if (!link_)
        return -1;
    InProgress mark(inProgress_);
    int r = link_->vendorRequest(toHost, request, value, index, data, length, timeoutMs);
    if (r < 0)
        fail();
    return r;
}

bool ScanDevice::readRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             std::uint8_t* data, std::uint16_t length) {
    return vendorRequest(true, request, value, index, data, length) == length;
}

bool ScanDevice::writeRequest(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                              const std::uint8_t* data, std::uint16_t length) {
    return vendorRequest(false, request, value, index, const_cast<std::uint8_t*>(data), length) ==
           length;
}

int ScanDevice::bulkRead(const ScanEndpointInfo& endpoint, std::uint8_t* data, int length,
                         unsigned timeoutMs) {
    // The stream has its own pipe: it does not wait for control requests.
    ScanLink* link = link_.get();
    if (!link || length <= 0)
        return -1;
    InProgress mark(inProgress_);
    int r = link->bulkTransfer(endpoint.address, data, length, timeoutMs);
    if (r < 0)
        fail();
    return r;
}

bool ScanDevice::resetEndpoint(const ScanEndpointInfo& endpoint) {
    std::lock_guard<std::mutex> guard(requestMutex_);
    return link_ && link_->resetEndpoint(endpoint.address);
}

} // namespace scancore
