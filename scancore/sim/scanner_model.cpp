// The simulated scanner's state and behaviour, in one place.
#include "scancore/sim/scansim.h"

#include "scancore/driver/device_memory.h"
#include "scancore/driver/usb_link.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <unistd.h>

namespace scansim {
namespace {

using scancore::memoryByteOffset;

// One instance serves every simulated scanner. The helpers that take a Model& do not lock, so
// their caller must hold `mutex`; only the one-time setup in ready() runs without it.
struct Model {
    std::mutex mutex;
    int scanners = 1;
    std::uint16_t productId = 0x1004;
    int configuration = 0;
    // Registers.
    int frameRate = 15, brightness = 120, contrast = 100, exposure = 50;
    // The window stays inside the sensor, since renderUnit copies rows from the picture without
    // checking bounds. Request 186 refuses a window that would break this.
    int winX = 32, winY = 32, winW = 640, winH = 640;
    std::uint8_t hardware[12] = {};
    std::uint8_t product[24] = {};
    std::uint8_t factory[23] = {}, user[23] = {};
    std::uint8_t ranges[18] = {};
    bool rangesAvailable = true;
    // Request numbers that vendorRequest answers with -1 before it touches any state.
    std::set<int> failing;
    std::vector<std::uint8_t> memory;  // as stored: each byte carries its address offset
    std::vector<std::uint8_t> firmware;
    std::uint8_t blackLevel[256] = {};
    // Stream.
    bool streaming = false;
    std::vector<std::uint8_t> picture;  // kSensorSide x kSensorSide
    // A sequence of pictures played in place of `picture`, one per framesPerPicture frames.
    std::vector<std::vector<std::uint8_t>> sequence;
    int framesPerPicture = 1;
    bool loop = false;
    std::uint64_t sequenceFrames = 0;
    std::size_t shown = 0;  // the sequence picture the unit holds
    // Zero means the header states the window's real size. Another value changes only what the
    // header announces, not how many pixels follow it.
    int headerW = 0, headerH = 0;
    int intervalMs = 2;
    std::vector<std::uint8_t> unit;      // header packet and one frame
    bool dirty = true;                   // the unit must be rendered again
    // Bytes of `unit` already handed to the host. Once it reaches the unit's size, the next bulk
    // read moves on to a new frame.
    std::size_t position = 0;
    // Counts units begun, including those that repeat an unchanged picture.
    std::uint64_t frames = 0;
    std::vector<LoggedRequest> log;
};

// Never deleted, so it stays valid while other statics are destroyed at exit. Its arrays are still
// empty here, so code outside the setup goes through ready() instead.
Model& model() {
    static Model* m = new Model;
    return *m;
}

// Low byte first: 640 is 0x0280 and is stored as 0x80, 0x02. Bits above the sixteenth are dropped.
void put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Discards the old contents. Each cell is set to its own address offset, which is how a plain zero
// is stored, so readMemory returns zeros afterwards.
void setMemorySize(Model& m, std::uint32_t bytes) {
    m.memory.assign(bytes, 0);
    for (std::uint32_t a = 0; a < bytes; ++a)
        m.memory[a] = memoryByteOffset(a);
    // The size is reported low byte first in bytes 7 to 10 of the hardware record, so the record
    // and the real memory size change together.
    m.hardware[7] = static_cast<std::uint8_t>(bytes);
    m.hardware[8] = static_cast<std::uint8_t>(bytes >> 8);
    m.hardware[9] = static_cast<std::uint8_t>(bytes >> 16);
    m.hardware[10] = static_cast<std::uint8_t>(bytes >> 24);
}

// `loop`, `framesPerPicture` and `shown` are not reset here. They are read only while a sequence
// exists, and startSequence sets all three.
void defaults(Model& m) {
    m.scanners = 1;
    m.productId = 0x1004;
    m.configuration = 0;
    m.frameRate = 15;
    m.brightness = 120;
    m.contrast = 100;
    m.exposure = 50;
    m.winX = m.winY = 32;
    m.winW = m.winH = 640;
    std::memset(m.hardware, 0, sizeof m.hardware);
    m.hardware[3] = 0;
    m.hardware[5] = 1;
    // Has to follow the clearing of `hardware`, because it writes the memory size into bytes 7 to
    // 10.
    setMemorySize(m, kDefaultMemoryBytes);
    std::memset(m.product, 0, sizeof m.product);
    std::memcpy(m.product, "P472KSIM", 8);
    put16(m.product + 16, 2024);
    m.product[18] = 6;
    m.product[19] = 1;
    m.product[20] = 'A';
    m.product[21] = '1';
    std::memset(m.factory, 0, sizeof m.factory);
    // The same 120, 100, 50 and 15 that the brightness, contrast, exposure and frame rate
    // registers start with; change them together.
    m.factory[8] = 120;
    m.factory[9] = 100;
    m.factory[10] = 50;
    m.factory[12] = 15;
    put16(m.factory + 13, kSensorSide);
    put16(m.factory + 15, kSensorSide);
    // Both blocks start out equal and differ only after request 227 or setDefaultBlock writes one
    // of them.
    std::memcpy(m.user, m.factory, sizeof m.user);
    std::memset(m.ranges, 0, sizeof m.ranges);
    m.ranges[0] = 6;
    m.ranges[1] = 30;
    put16(m.ranges + 2, 0);
    put16(m.ranges + 4, 255);
    put16(m.ranges + 6, 0);
    put16(m.ranges + 8, 255);
    put16(m.ranges + 10, 1);
    put16(m.ranges + 12, 1000);
    m.rangesAvailable = true;
    m.failing.clear();
    m.firmware.assign(16384, 0xFF);
    std::memset(m.blackLevel, 0, sizeof m.blackLevel);
    m.streaming = false;
    m.picture.assign(static_cast<std::size_t>(kSensorSide) * kSensorSide, 0);
    // The product wraps at 32 bits and the shift keeps its top three, so a value from 0 to 7 is
    // added to 236. Pixels 0, 1 and 2 become 236, 240 and 237, the same on every run.
    for (std::size_t i = 0; i < m.picture.size(); ++i)  // a light, slightly uneven glass
        m.picture[i] = static_cast<std::uint8_t>(236 + (static_cast<std::uint32_t>(i) * 2654435761u >> 29));
    m.sequence.clear();
    m.sequenceFrames = 0;
    m.headerW = m.headerH = 0;
    m.intervalMs = 2;
    m.unit.clear();
    m.dirty = true;
    m.position = 0;
    m.frames = 0;
    m.log.clear();
}

// The caller must pass at least one picture, each of full sensor size; playPictures checks this
// for outside callers.
void startSequence(Model& m, std::vector<std::vector<std::uint8_t>> pictures, int framesPerPicture, bool loop) {
    m.sequence = std::move(pictures);
    // At least 1, because currentPicture divides by it.
    m.framesPerPicture = std::max(1, framesPerPicture);
    m.loop = loop;
    m.sequenceFrames = 0;
    m.shown = 0;
    // The first picture has index 0, equal to `shown`, so currentPicture would not notice a
    // change. Without this line the previous frame would be sent again.
    m.dirty = true;
}

// The try-out hook: a roll played over and over at a pace a person can follow.
void applyPlayHook(Model& m) {
    // Read once, during the first ready() call, so changing the variable later has no effect in a
    // running process.
    const char* play = std::getenv("VIDAZO_SCANSIM_PLAY");
    if (!play || std::strcmp(play, "roll") != 0)
        return;
    startSequence(m, syntheticRoll(), 1, true);
    // Replaces the default 2 ms, giving at most about 25 frames a second.
    m.intervalMs = 40;
}

// The way into the model for every public function and link. call_once makes other threads wait
// until the defaults are in place, so the setup needs no lock.
Model& ready() {
    static std::once_flag once;
    std::call_once(once, [] {
        defaults(model());
        applyPlayHook(model());
    });
    return model();
}

// The picture on the glass for the next frame.
const std::vector<std::uint8_t>& currentPicture(Model& m) {
    if (m.sequence.empty())
        return m.picture;
    // With 3 frames per picture, frames 0 to 2 show picture 0 and frames 3 to 5 show picture 1.
    std::uint64_t index = m.sequenceFrames / static_cast<std::uint64_t>(m.framesPerPicture);
    // Past the end the sequence wraps or holds its last picture. With four pictures, index 5
    // becomes 1 when looping and 3 otherwise.
    if (index >= m.sequence.size())
        index = m.loop ? index % m.sequence.size() : m.sequence.size() - 1;
    // Keeps counting while the last picture is held, so sequenceFramesShown() can exceed the
    // length of the sequence.
    ++m.sequenceFrames;
    if (index != m.shown)
        m.dirty = true;
    m.shown = static_cast<std::size_t>(index);
    return m.sequence[m.shown];
}

// Starts the next unit and rewinds the read position. A call counts as a frame even when the bytes
// are reused.
void renderUnit(Model& m) {
    m.position = 0;
    ++m.frames;
    // Must run before `dirty` is tested: it advances the sequence and may set that flag itself.
    const std::vector<std::uint8_t>& picture = currentPicture(m);
    if (!m.dirty && !m.unit.empty())
        return;  // the picture and the window are unchanged: the same frame again
    m.dirty = false;
    const std::size_t frame = static_cast<std::size_t>(m.winW) * m.winH;
    m.unit.assign(kPacketBytes + frame, 0);
    // The marker is written twice and fills bytes 0 to 7. Width and height follow at 8 and 10, and
    // the rest of the header packet stays zero.
    const std::uint8_t marker[4] = {0x07, 0x93, 0x07, 0x93};
    std::memcpy(m.unit.data(), marker, 4);
    std::memcpy(m.unit.data() + 4, marker, 4);
    put16(m.unit.data() + 8, m.headerW ? m.headerW : m.winW);
    put16(m.unit.data() + 10, m.headerH ? m.headerH : m.winH);
    std::uint8_t* out = m.unit.data() + kPacketBytes;
    // Output rows are packed at the window's width while source rows are a full sensor side apart,
    // so each row needs its own copy.
    for (int y = 0; y < m.winH; ++y)  // the window lies inside the sensor
        std::memcpy(out + static_cast<std::size_t>(y) * m.winW,
                    picture.data() + static_cast<std::size_t>(m.winY + y) * kSensorSide + m.winX, m.winW);
}

// The sum is taken in 64 bits, so an address near the top of the 32-bit range cannot wrap to a
// small one. A range ending exactly at the memory's size is accepted.
bool memoryRange(const Model& m, std::uint32_t address, std::size_t length) {
    return address + static_cast<std::uint64_t>(length) <= m.memory.size();
}

// One vendor request; the bytes moved, or -1.
int vendorRequest(Model& m, bool toHost, int request, int value, int index, std::uint8_t* data, int length) {
    if (m.failing.count(request))
        return -1;
    // A buffer shorter than the record fails instead of receiving part of it. A longer one gets
    // just the record, and the result says how many bytes that was.
    auto answer = [&](const std::uint8_t* src, int n) {
        if (!toHost || length < n)
            return -1;
        std::memcpy(data, src, n);
        return n;
    };
    // Only the low byte travels: a register set to 300 reads back as 44.
    auto one = [&](int& reg) {
        std::uint8_t b = static_cast<std::uint8_t>(reg);
        return answer(&b, 1);
    };
    switch (request) {
    // Emptying the unit makes the next bulk read begin with a fresh header, and without the pause
    // that separates frames.
    case 176: m.streaming = true; m.unit.clear(); m.position = 0; m.dirty = true; return 0;
    case 177: m.streaming = false; return 0;
    case 178: m.frameRate = value; return 0;
    case 179: return one(m.frameRate);
    case 180: m.brightness = value; return 0;
    case 181: return one(m.brightness);
    case 182: m.contrast = value; return 0;
    case 183: return one(m.contrast);
    // Exposure travels as two data bytes, low byte first, unlike the three registers above, which
    // take theirs from the request's value field.
    case 184:
        if (length < 2)
            return -1;
        m.exposure = data[0] | (data[1] << 8);
        return 2;
    case 185: {
        std::uint8_t b[2];
        put16(b, m.exposure);
        return answer(b, 2);
    }
    case 186: {
        if (toHost) {
            std::uint8_t b[8];
            put16(b, m.winX);
            put16(b + 2, m.winY);
            put16(b + 4, m.winW);
            put16(b + 6, m.winH);
            return answer(b, 8);
        }
        if (length < 8)
            return -1;
        int x = data[0] | (data[1] << 8), y = data[2] | (data[3] << 8);
        int w = data[4] | (data[5] << 8), h = data[6] | (data[7] << 8);
        // The coordinates are built from unsigned bytes and cannot be negative, so only the size
        // and the far edges need checking. A refused window leaves the old one in place.
        if (w < 1 || h < 1 || x + w > kSensorSide || y + h > kSensorSide)
            return -1;
        m.winX = x;
        m.winY = y;
        m.winW = w;
        m.winH = h;
        // The unit's size depends on the window. A unit already being read is finished at its old
        // size, and the new window applies from the next one.
        m.dirty = true;
        return 8;
    }
    case 187: return answer(m.hardware, 12);
    case 188: return m.rangesAvailable ? answer(m.ranges, 18) : -1;
    case 225: return answer(m.product, 24);
    case 227: {
        // Any nonzero value selects the factory block, zero the user block.
        std::uint8_t* block = value ? m.factory : m.user;
        if (toHost)
            return answer(block, 23);
        if (length < 23)
            return -1;
        std::memcpy(block, data, 23);
        return 23;
    }
    case 228: {
        // The address is split over two fields: value 0x0010 with index 1 means 0x10010. Bytes
        // move as stored, so the host has to add or remove the address offsets itself.
        std::uint32_t address = static_cast<std::uint32_t>(value) | (static_cast<std::uint32_t>(index) << 16);
        if (!memoryRange(m, address, length))
            return -1;
        if (toHost)
            std::memcpy(data, m.memory.data() + address, length);
        else
            std::memcpy(m.memory.data() + address, data, length);
        return length;
    }
    case 229: {
        // The address comes from `value` alone, and firmware bytes carry no address offset.
        if (static_cast<std::size_t>(value) + length > m.firmware.size())
            return -1;
        if (toHost)
            std::memcpy(data, m.firmware.data() + value, length);
        else
            std::memcpy(m.firmware.data() + value, data, length);
        return length;
    }
    case 231:
        // One register moves per request, chosen by `index`; a longer buffer still moves a single
        // byte.
        if (index < 0 || index > 255 || length < 1)
            return -1;
        if (toHost)
            data[0] = m.blackLevel[index];
        else
            m.blackLevel[index] = data[0];
        return 1;
    default: return -1;
    }
}

// Each character becomes two bytes with a zero high byte, which suits plain ASCII. The first byte
// holds the total length, so the text may have at most 126 characters: 7 characters give 16 bytes.
std::vector<std::uint8_t> utf16Descriptor(const std::string& text) {
    std::vector<std::uint8_t> d(2 + 2 * text.size());
    d[0] = static_cast<std::uint8_t>(d.size());
    d[1] = 3;
    for (std::size_t i = 0; i < text.size(); ++i)
        d[2 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    return d;
}

// Holds nothing but its index. All links share the one model, so a stream started or a register
// written through one is seen through the others.
class SimLink final : public scancore::ScanLink {
public:
    explicit SimLink(int index) : index_(index) {}

    int getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t, std::uint8_t* data, int length) override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        std::vector<std::uint8_t> d;
        if (type == 1) {
            // The product id comes from the model, low byte first, so setProductId shows up on the
            // next read. The 1, 2, 3 near the end are the string indexes answered below.
            d = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x45, 0x7d,
                 static_cast<std::uint8_t>(m.productId), static_cast<std::uint8_t>(m.productId >> 8),
                 0x00, 0x01, 1, 2, 3, 1};
        } else if (type == 2 && index == 0) {
            // The total length of 32 is 9 + 9 + 7 + 7 and must follow any change to the endpoints.
            // 0x81 is the endpoint bulkTransfer serves.
            d = {9, 2, 32, 0, 1, 1, 0, 0x80, 50,
                 9, 4, 0, 0, 2, 0xFF, 0, 0, 0,
                 7, 5, 0x81, 2, 0x00, 0x02, 0,
                 7, 5, 0x02, 2, 0x00, 0x02, 0};
        } else if (type == 3) {
            if (index == 0)
                d = {4, 3, 0x09, 0x04};
            else if (index == 1)
                d = utf16Descriptor("Tavrin");
            else if (index == 2)
                d = utf16Descriptor("P472K scanner (simulated)");
            else if (index == 3)
                d = utf16Descriptor("SIM000" + std::to_string(index_));
        }
        if (d.empty())
            return -1;
        // A short buffer gets the start of the descriptor, so a host can read the first bytes to
        // learn the full length and then ask again.
        int n = std::min<int>(length, static_cast<int>(d.size()));
        std::memcpy(data, d.data(), n);
        return n;
    }
    int getConfiguration() override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        return m.configuration;
    }
    bool setConfiguration(int value) override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        if (value != 1)
            return false;
        m.configuration = value;
        return true;
    }
    int getAlternateSetting(int) override { return 0; }
    bool setAlternateSetting(int, int alternateSetting) override { return alternateSetting == 0; }

    int vendorRequest(bool toHost, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint8_t* data, std::uint16_t length, unsigned) override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        // Failed requests are logged too. Outgoing data is copied before the call, and incoming
        // data afterwards, limited to the bytes actually answered.
        LoggedRequest entry{index_, toHost, request, value, index, {}, false};
        if (!toHost && data)
            entry.data.assign(data, data + length);
        // The qualifier is required, because the member function of the same name hides the free
        // one.
        int r = scansim::vendorRequest(m, toHost, request, value, index, data, length);
        if (toHost && r > 0)
            entry.data.assign(data, data + r);
        entry.failed = r < 0;
        m.log.push_back(std::move(entry));
        return r;
    }

    // Hands out the rest of the current unit, or the start of a new one, never bytes from two
    // frames in one call.
    int bulkTransfer(std::uint8_t endpoint, std::uint8_t* data, int length, unsigned timeoutMs) override {
        Model& m = ready();
        if (endpoint != 0x81)
            return -1;
        int copied = 0;
        std::unique_lock<std::mutex> lock(m.mutex);
        while (copied < length && m.streaming) {
            if (m.unit.empty() || m.position >= m.unit.size()) {
                if (copied > 0)
                    break;  // a transfer ends with its frame
                // The pause falls between frames only; request 176 empties the unit, so the first
                // frame comes at once. The lock is released while sleeping so that control
                // requests can get through.
                if (!m.unit.empty() && m.intervalMs > 0) {
                    const int pause = m.intervalMs;
                    lock.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                    lock.lock();
                    // Request 177 may have stopped the stream during the sleep.
                    if (!m.streaming)
                        break;
                }
                renderUnit(m);
            }
            std::size_t n = std::min<std::size_t>(length - copied, m.unit.size() - m.position);
            std::memcpy(data + copied, m.unit.data() + m.position, n);
            m.position += n;
            copied += static_cast<int>(n);
        }
        lock.unlock();
        // An idle stream returns 0 and not an error. The sleep of at most 5 ms keeps a polling
        // host from spinning, and happens after the lock is released.
        if (copied == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5u)));
        return copied;
    }
    bool resetEndpoint(std::uint8_t) override { return true; }

private:
    int index_;
};

class SimProvider final : public scancore::ScanLinkProvider {
public:
    int countScanners() override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        return m.scanners;
    }
    std::unique_ptr<scancore::ScanLink> openLink(int index) override {
        Model& m = ready();
        std::lock_guard<std::mutex> guard(m.mutex);
        // The count is checked only on opening; a link that is already open keeps working after
        // setScannerCount lowers it.
        if (index < 0 || index >= m.scanners)
            return nullptr;
        return std::make_unique<SimLink>(index);
    }
    std::string sharedStateName() override {
        const char* session = std::getenv("VIDAZO_SCANSIM_SESSION");
        // Processes of one user that set the same session name get the same state name. Otherwise
        // the process id keeps them apart.
        std::string tag = session && *session ? session : std::to_string(::getpid());
        return "vidazo-scansim-" + std::to_string(::getuid()) + "-" + tag;
    }
};

void putTable(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

// ready() comes first, so the play hook has already run and cannot start later; defaults() then
// clears any sequence it began.
void reset() {
    Model& m = ready();
    std::lock_guard<std::mutex> guard(m.mutex);
    defaults(m);
}

// Declares `m` and a guard that lasts to the end of the enclosing block. The mutex is not
// recursive, so a function using this must not call another that does.
#define WITH_MODEL                  \
    Model& m = ready();             \
    std::lock_guard<std::mutex> guard(m.mutex)

void setScannerCount(int count) { WITH_MODEL; m.scanners = std::clamp(count, 0, 8); }
void setProductId(std::uint16_t productId) { WITH_MODEL; m.productId = productId; }
void setHardwareType(int type) { WITH_MODEL; m.hardware[3] = static_cast<std::uint8_t>(type); }
// Also wipes the memory, so set the size before installing calibration or shading.
void setMemoryBytes(std::uint32_t bytes) { WITH_MODEL; setMemorySize(m, bytes); }
void setDefaultBlock(bool factory, const std::uint8_t* block) {
    WITH_MODEL;
    std::memcpy(factory ? m.factory : m.user, block, 23);
}
std::vector<std::uint8_t> defaultBlock(bool factory) {
    WITH_MODEL;
    const std::uint8_t* b = factory ? m.factory : m.user;
    return std::vector<std::uint8_t>(b, b + 23);
}
// Makes the record available again even after setRangesAvailable(false).
void setRanges(const std::uint8_t* record) { WITH_MODEL; std::memcpy(m.ranges, record, 18); m.rangesAvailable = true; }
void setRangesAvailable(bool available) { WITH_MODEL; m.rangesAvailable = available; }
void failRequest(int request, bool fail) {
    WITH_MODEL;
    if (fail)
        m.failing.insert(request);
    else
        m.failing.erase(request);
}
// Scales to the sensor by nearest lower pixel and ends any running sequence. Integer division
// keeps the last column and row inside the source.
void setPicture(const std::uint8_t* grey, int width, int height) {
    WITH_MODEL;
    if (!grey || width <= 0 || height <= 0)
        return;
    m.sequence.clear();
    for (int y = 0; y < kSensorSide; ++y)
        for (int x = 0; x < kSensorSide; ++x)
            m.picture[static_cast<std::size_t>(y) * kSensorSide + x] =
                grey[static_cast<std::size_t>(y * height / kSensorSide) * width + x * width / kSensorSide];
    m.dirty = true;
}
bool playPictures(std::vector<std::vector<std::uint8_t>> pictures, int framesPerPicture, bool loop) {
    const std::size_t side = static_cast<std::size_t>(kSensorSide) * kSensorSide;
    // Checked before the model is touched, so a refused call leaves the current picture or
    // sequence running.
    if (pictures.empty() || std::any_of(pictures.begin(), pictures.end(),
                                        [side](const auto& p) { return p.size() != side; }))
        return false;
    WITH_MODEL;
    startSequence(m, std::move(pictures), framesPerPicture, loop);
    return true;
}
std::uint64_t sequenceFramesShown() { WITH_MODEL; return m.sequence.empty() ? 0 : m.sequenceFrames; }
void setHeaderGeometry(int width, int height) {
    WITH_MODEL;
    m.headerW = width;
    m.headerH = height;
    m.dirty = true;
}
void setFrameIntervalMs(int ms) { WITH_MODEL; m.intervalMs = std::max(0, ms); }

// Takes plain bytes and adds each address's offset, wrapping at 256. Bytes past the end of the
// memory are dropped.
void writeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    WITH_MODEL;
    for (std::size_t i = 0; i < bytes.size() && address + i < m.memory.size(); ++i)
        m.memory[address + i] = static_cast<std::uint8_t>(bytes[i] + memoryByteOffset(static_cast<std::uint32_t>(address + i)));
}
// The inverse of writeMemory. The result is shorter than asked when the range runs past the end.
std::vector<std::uint8_t> readMemory(std::uint32_t address, std::uint32_t length) {
    WITH_MODEL;
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < length && address + i < m.memory.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(m.memory[address + i] - memoryByteOffset(address + i)));
    return out;
}

// Installs a 9 by 9 grid displaced evenly by (dx, dy) in tenths of a pixel, so dx = 10 means one
// pixel. The table takes 324 bytes for the node pairs and 36 for the axes, 360 in all.
void installShiftCalibration(int dx, int dy) {
    constexpr int f = 9, g = 9, side = 672;
    std::vector<std::uint8_t> table;
    // Tenths of a pixel: nodes every 80 pixels from 16 to 656, around the 640 x 640 output.
    auto ideal = [](int i) { return 160 + i * 800; };
    for (int r = 0; r < g; ++r)
        for (int c = 0; c < f; ++c) {
            // Nodes go row by row, x before y. Clamping holds them within 0 to 6720, so a dx below
            // -160 leaves the first column at 0.
            putTable(table, std::clamp(ideal(c) + dx, 0, 10 * side));
            putTable(table, std::clamp(ideal(r) + dy, 0, 10 * side));
        }
    // The undisplaced node positions follow, columns first and then rows.
    for (int c = 0; c < f; ++c)
        putTable(table, ideal(c));
    for (int r = 0; r < g; ++r)
        putTable(table, ideal(r));
    std::vector<std::uint8_t> record(16, 0);
    record[0] = 0x41;
    record[1] = 0x42;
    put16(record.data() + 2, 0x0100);
    put16(record.data() + 4, static_cast<int>(table.size()));
    put16(record.data() + 6, f);
    put16(record.data() + 8, g);
    put16(record.data() + 10, side);
    put16(record.data() + 12, side);
    // The 16-byte record at 128 ends where the table begins. The table ends at 504, short of the
    // shading record at 872.
    writeMemory(128, record);
    writeMemory(144, table);
}

void installShading(int blockWidth, int blockHeight, const std::vector<std::int8_t>& offsets) {
    std::vector<std::uint8_t> record = {0x42, 0x4B, 0x31, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(record.data() + 4, 640);
    put16(record.data() + 6, 640);
    put16(record.data() + 8, blockWidth);
    put16(record.data() + 10, blockHeight);
    writeMemory(872, record);
    // Follows the 16-byte record directly. Signed offsets keep their two's complement form, so -1
    // becomes 0xFF before the address offset is added. Their count is not stored in the record.
    writeMemory(888, std::vector<std::uint8_t>(offsets.begin(), offsets.end()));
}

std::vector<LoggedRequest> requests() { WITH_MODEL; return m.log; }
// Includes requests that failed, and covers the time since the log was last cleared.
int requestCount(int request) {
    WITH_MODEL;
    return static_cast<int>(std::count_if(m.log.begin(), m.log.end(),
                                          [request](const LoggedRequest& r) { return r.request == request; }));
}
void clearRequests() { WITH_MODEL; m.log.clear(); }
bool streaming() { WITH_MODEL; return m.streaming; }
void sensorWindow(int* x, int* y, int* width, int* height) {
    WITH_MODEL;
    *x = m.winX;
    *y = m.winY;
    *width = m.winW;
    *height = m.winH;
}
int frameRate() { WITH_MODEL; return m.frameRate; }
int brightness() { WITH_MODEL; return m.brightness; }
int contrast() { WITH_MODEL; return m.contrast; }
int exposure() { WITH_MODEL; return m.exposure; }
// The index wraps at 256, so 256 reads register 0.
int blackLevelRegister(int index) { WITH_MODEL; return m.blackLevel[index & 0xFF]; }
std::uint64_t framesSent() { WITH_MODEL; return m.frames; }

} // namespace scansim

// C linkage keeps the symbol name plain for lookup at run time. The pointer is converted to the
// base class before becoming void*, so a caller must cast it back to ScanLinkProvider*. The
// provider is never deleted and is not the caller's to free.
extern "C" VZ_EXPORT void* scansim_link_provider() {
    static scansim::SimProvider* provider = new scansim::SimProvider;
    return static_cast<scancore::ScanLinkProvider*>(provider);
}
