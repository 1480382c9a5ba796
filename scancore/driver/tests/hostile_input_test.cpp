// Sizes and records that come from the scanner are checked before they drive a copy or
// an allocation: stream headers, calibration records and tables, shading records.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/device_memory.h"
#include "scancore/driver/distortion.h"
#include "scancore/driver/device_session.h"
#include "scancore/driver/frame_stream.h"
#include "scancore/driver/shading.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace scancore;
using namespace scantest;

namespace {

constexpr int kPacket = 512;

// The marker stands twice at the front, then width and height as little-endian words: 640 is
// 0x0280, so p[8] is 0x80 and p[9] is 0x02. Values up to 65535 fit, which lets the tests claim
// 60000.
std::vector<std::uint8_t> header(int width, int height) {
    std::vector<std::uint8_t> p(kPacket, 0);
    std::memcpy(p.data(), kFrameMarker, 4);
    std::memcpy(p.data() + 4, kFrameMarker, 4);
    p[8] = static_cast<std::uint8_t>(width);
    p[9] = static_cast<std::uint8_t>(width >> 8);
    p[10] = static_cast<std::uint8_t>(height);
    p[11] = static_cast<std::uint8_t>(height >> 8);
    return p;
}

// Keeps the size of each delivered frame and drops the pixels. The sink captures this, so the
// object has to outlive the calls that use it.
struct Frames {
    std::vector<std::pair<int, int>> sizes;
    FrameAssembler::FrameSink sink() {
        return [this](const std::uint8_t*, int w, int h) { sizes.emplace_back(w, h); };
    }
};

// Low byte first, in two's complement, so negative values survive: -5 becomes 0xFB 0xFF.
void put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Builds the 16-byte record, with 0x41 0x42 as its magic. tableBytes is only what the record
// claims; the grids need two words per node and one per column and row, so 9 x 9 takes 2 * (162 +
// 18) = 360 bytes.
std::vector<std::uint8_t> record(int version, int tableBytes, int columns, int rows, int width, int height) {
    std::vector<std::uint8_t> r(16, 0);
    r[0] = 0x41;
    r[1] = 0x42;
    put16(&r[2], version);
    put16(&r[4], tableBytes);
    put16(&r[6], columns);
    put16(&r[8], rows);
    put16(&r[10], width);
    put16(&r[12], height);
    return r;
}

class HostileDevice : public SimTest {};

} // namespace

TEST(FrameAssembler, HeaderGeometryOutsideTheLimitsIsIgnored) {
    // The sizes sit on both sides of the limits: width 256 to 1280 and height 360 to 1024 are
    // taken, ends included, and one step outside on either axis refuses the whole header.
    struct Case { int width, height; bool changes; } cases[] = {
        {60000, 60000, false}, {1281, 640, false}, {640, 1025, false}, {255, 640, false},
        {640, 359, false},     {0, 0, false},      {1280, 1024, true}, {256, 360, true},
    };
    for (const Case& c : cases) {
        FrameAssembler assembler(kPacket, 640, 640);
        Frames frames;
        auto h = header(c.width, c.height);
        assembler.feed(h.data(), h.size(), frames.sink());
        EXPECT_EQ(assembler.takeGeometryChanged(), c.changes) << c.width << "x" << c.height;
        EXPECT_LE(assembler.transferBytes(), kRawFrameBytes);
        const int w = assembler.width(), hgt = assembler.height();
        EXPECT_EQ(w, c.changes ? c.width : 640);
        // The frame that follows is taken at the geometry in use.
        std::vector<std::uint8_t> body(static_cast<std::size_t>(w) * hgt, 7);
        assembler.feed(body.data(), body.size(), frames.sink());
        ASSERT_EQ(frames.sizes.size(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(frames.sizes[0], std::make_pair(w, hgt));
    }
}

TEST(FrameAssembler, ShortHeadersAndStrayDataDoNotMakeFrames) {
    FrameAssembler assembler(kPacket, 256, 360);
    Frames frames;
    std::vector<std::uint8_t> stray(256 * 360, 9);
    assembler.feed(stray.data(), stray.size(), frames.sink());  // no header seen yet
    EXPECT_TRUE(frames.sizes.empty());
    const std::uint8_t cut[6] = {0x07, 0x93, 0x07, 0x93, 0x80, 0x02};  // a marker without sizes
    assembler.feed(cut, sizeof cut, frames.sink());
    // Read as a width, the two bytes after the marker would give 640. The width staying at 256
    // shows that a header cut off there does not change the geometry.
    EXPECT_EQ(assembler.width(), 256);
    // A marker in the middle of a frame starts it over.
    std::vector<std::uint8_t> half(256 * 180, 1);
    assembler.feed(half.data(), half.size(), frames.sink());
    auto h = header(256, 360);
    assembler.feed(h.data(), h.size(), frames.sink());
    assembler.feed(stray.data(), stray.size(), frames.sink());
    ASSERT_EQ(frames.sizes.size(), 1u);
}

TEST(CalibrationRecord, RulesOfTheRecord) {
    // A 100 x 4 grid needs only 2 * (800 + 104) = 1808 bytes, so its 4998 are ample and the table
    // is not too short for it. 358 is one word less than 9 x 9 needs.
    struct Case { const char* what; std::vector<std::uint8_t> bytes; bool valid; } cases[] = {
        {"sound", record(0x0100, 360, 9, 9, 672, 672), true},
        {"version 0x0101", record(0x0101, 360, 9, 9, 672, 672), false},
        {"grid 3 x 10", record(0x0100, 360, 3, 10, 672, 672), false},
        {"grid 100 wide", record(0x0100, 4998, 100, 4, 672, 672), false},
        {"table 5000 bytes", record(0x0100, 5000, 9, 9, 672, 672), false},
        {"table too short", record(0x0100, 358, 9, 9, 672, 672), false},
        {"width 500", record(0x0100, 360, 9, 9, 500, 672), false},
        {"width 1025", record(0x0100, 360, 9, 9, 1025, 672), false},
        {"height 500", record(0x0100, 360, 9, 9, 672, 500), false},
        {"height 65535", record(0x0100, 360, 9, 9, 672, 65535), false},
    };
    cases[0].bytes[0] = 0x41;
    for (const Case& c : cases)
        EXPECT_EQ(parseCalibrationRecord(c.bytes.data()).has_value(), c.valid) << c.what;
    auto badMagic = record(0x0100, 360, 9, 9, 672, 672);
    badMagic[1] = 0x43;
    EXPECT_FALSE(parseCalibrationRecord(badMagic.data()));
}

TEST(CalibrationRecord, TableValuesMustBeInRangeAndGridsMustCoverTheWindow) {
    auto r = parseCalibrationRecord(record(0x0100, 360, 9, 9, 672, 672).data());
    ASSERT_TRUE(r);
    // These 180 words are 81 measured x, y pairs, then 9 column and 9 row positions. Word 100,
    // which is spoilt below, therefore belongs to a measured node.
    std::vector<std::uint8_t> table(360);
    for (int i = 0; i < 180; ++i)
        put16(&table[2 * i], 1000);
    EXPECT_TRUE(parseCalibrationTable(*r, table.data(), 360));
    put16(&table[2 * 100], -5);  // one negative value before the end
    EXPECT_FALSE(parseCalibrationTable(*r, table.data(), 360));
    // The limit follows the record's own width: 672 * 10 = 6720, so 6721 is just over it. The
    // 1024-wide record of the next test may hold 10240.
    put16(&table[2 * 100], 6721);  // above ten times the sensor width
    EXPECT_FALSE(parseCalibrationTable(*r, table.data(), 360));
    put16(&table[2 * 100], 1000);
    EXPECT_FALSE(parseCalibrationTable(*r, table.data(), 200)) << "fewer bytes than the grids need";

    // A sensor narrower than the output window cannot be mapped onto it.
    auto narrow = parseCalibrationRecord(record(0x0100, 360, 9, 9, 600, 672).data());
    // A width of 600 is legal in a record and the table values are in range, so both parse steps
    // accept them. The refusal is left to build, where the 640-pixel output matters.
    ASSERT_TRUE(narrow);
    auto grids = parseCalibrationTable(*narrow, table.data(), 360);
    ASSERT_TRUE(grids);
    EXPECT_FALSE(DistortionMap::build(*narrow, *grids));
}

TEST(CalibrationRecord, MeasuredPointsFarOutsideStayInsideTheFrame) {
    auto r = parseCalibrationRecord(record(0x0100, 200, 4, 4, 1024, 1024).data());
    ASSERT_TRUE(r);
    std::vector<std::uint8_t> table(200);
    const int ideal[4] = {0, 3400, 6800, 10240};
    for (int n = 0; n < 16; ++n) {
        put16(&table[4 * n], 10240);  // every measured node at the far corner
        put16(&table[4 * n + 2], 10240);
    }
    // After 16 pairs (64 bytes) come four column positions at byte 64 and four row positions at
    // byte 72. They rise from 0 to 10240 across the sensor, so only the measured nodes are
    // extreme.
    for (int i = 0; i < 4; ++i) {
        put16(&table[64 + 2 * i], ideal[i]);
        put16(&table[72 + 2 * i], ideal[i]);
    }
    auto grids = parseCalibrationTable(*r, table.data(), 200);
    ASSERT_TRUE(grids);
    auto map = DistortionMap::build(*r, *grids);
    ASSERT_TRUE(map);
    std::vector<std::uint8_t> frame(kCorrectedFrameBytes, 50), out(640 * 640);
    // Only the last pixel is bright. A blend of 200 and 50 exceeds 190 only with more than 93
    // percent of the weight on that pixel, so a source held further inside would fail the check.
    frame[kCorrectedFrameBytes - 1] = 200;
    map->apply(frame.data(), out.data());  // must not read past the frame (ASan)
    // Every source is held at the frame's last pixel with its neighbours.
    EXPECT_GT(out[320 * 640 + 320], 190);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::uint8_t v) { return v == out[0]; }));
}

TEST(ShadingRecord, TablesThatDoNotFitTheReservedAreaAreRefused) {
    // The size is blocks across times blocks down, partial blocks counted: 640 / 7 rounds up to
    // 92, and 92 * 92 = 8464. Blocks of 4 x 8 would need 160 * 80 = 12800 bytes, more than the
    // 10240 of the reserved area, so the answer is 0, as it is for a zero block side.
    struct Case { int width, height, blockW, blockH, bytes; } cases[] = {
        {640, 640, 8, 8, 6400},   {640, 640, 32, 32, 400}, {640, 640, 7, 7, 8464},
        {640, 640, 1, 1, 0},      {640, 640, 4, 8, 0},     {640, 640, 0, 8, 0},
        {640, 640, 641, 8, 0},    {512, 640, 8, 8, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t r[16] = {0x42, 0x4B, 0x31, 0x30};
        put16(r + 4, c.width);
        put16(r + 6, c.height);
        put16(r + 8, c.blockW);
        put16(r + 10, c.blockH);
        EXPECT_EQ(Shading::storedTableBytes(r), c.bytes) << c.blockW << "x" << c.blockH;
    }
    std::uint8_t r[16] = {0x42, 0x4B, 0x31, 0x30};
    put16(r + 4, 640);
    put16(r + 6, 640);
    put16(r + 8, 32);
    put16(r + 10, 32);
    std::vector<std::uint8_t> table(399);
    Shading shading;
    EXPECT_FALSE(shading.loadStored(r, table.data(), 399)) << "a short table";
    EXPECT_FALSE(shading.valid());
}

TEST_F(HostileDevice, HeaderWithHugeGeometryStillDeliversFrames) {
    // This size is outside the assembler's limits, so the header's geometry is ignored and the 640
    // x 640 frames behind it still complete.
    scansim::setHeaderGeometry(60000, 60000);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::vector<std::uint8_t> image(640 * 640);
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
}

TEST_F(HostileDevice, HeaderThatLiesAboutAValidGeometryGivesNoFrameAndNoOverrun) {
    // The header claims 1280 x 1024 while 640 x 640 frames follow: the frames never
    // complete and the grab gives up instead of copying a wrong-sized frame.
    scansim::setHeaderGeometry(1280, 1024);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::vector<std::uint8_t> image(640 * 640);
    // The claimed size is within the limits and so is believed: it promises 1310720 bytes, while a
    // real frame brings 409600, less than a third.
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), LIVESCAN_ERROR_DEVICE_ACCESS);
}

TEST_F(HostileDevice, BrokenCalibrationLeavesFramesUncorrected) {
    struct Case { const char* what; std::vector<std::uint8_t> head; int poison; } cases[] = {
        {"version 0x0101", record(0x0101, 360, 9, 9, 672, 672), -1},
        {"grid 3 x 10", record(0x0100, 360, 3, 10, 672, 672), -1},
        {"negative table value", record(0x0100, 360, 9, 9, 672, 672), 50},
        {"huge height", record(0x0100, 360, 9, 9, 672, 40000), -1},
    };
    for (const Case& c : cases) {
        LIVESCAN_Close();
        scansim::reset();
        // A complete calibration goes in first and the broken part is written over it, so the
        // case's own defect is what has to be noticed.
        scansim::installShiftCalibration(0, 0);
        scansim::writeMemory(kCalibrationRecordOffset, c.head);
        // poison counts 16-bit words: 50 means byte 100 of the table, which becomes -1. A negative
        // poison leaves the table alone.
        if (c.poison >= 0)
            scansim::writeMemory(kCalibrationTableOffset + 2 * c.poison, {0xFF, 0xFF});
        ASSERT_EQ(LIVESCAN_Init(), 1) << c.what;
        std::vector<std::uint8_t> image(640 * 640);
        EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1) << c.what;
        int x, y, w, h;
        scansim::sensorWindow(&x, &y, &w, &h);
        // The records name a sensor width of 672, so a window of 640 shows that the refused record
        // did not set the read-out.
        EXPECT_EQ(w, 640) << c.what;
        EXPECT_FALSE(session().calibrationLoaded) << c.what;
    }
}

TEST_F(HostileDevice, ReadOutOffsetsOutsideTheSensorAreNotSent) {
    std::vector<std::uint8_t> block = scansim::defaultBlock(false);
    block[0] = 0x00;
    block[1] = 0x80;  // word 0 = -32768
    scansim::setDefaultBlock(false, block.data());
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::vector<std::uint8_t> image(640 * 640);
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    // The grab above still succeeds, so an offset out of range is dropped without an error. Only
    // writes to the device count here, not reads.
    for (const auto& r : scansim::requests())
        EXPECT_FALSE(r.request == 186 && !r.toHost) << "a window write was sent";
}

TEST_F(HostileDevice, MemoryRangesAreChecked) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ScanDevice& device = *session().device;
    std::uint8_t buffer[64] = {};
    // 10176 + 64 = 10240 just fills the reserved area, and 10230 + 11 is one byte over. The user
    // area has the remaining 65536 - 10240 = 55296 bytes, so 55233 + 64 is one over as well.
    // 0x7FFFFFF0 + 64 does not fit in an int, so a check that adds the two would overflow.
    struct Case { MemoryArea area; int offset, length, result; } cases[] = {
        {MemoryArea::Reserved, 0, 64, 1},        {MemoryArea::Reserved, -1, 4, -1},
        {MemoryArea::Reserved, 10230, 11, -1},   {MemoryArea::Reserved, 10176, 64, 1},
        {MemoryArea::User, 0, 64, 1},            {MemoryArea::User, 65536 - 10240 - 63, 64, -1},
        {MemoryArea::User, 0x7FFFFFF0, 64, -1},  {MemoryArea::User, 4, -8, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readDeviceMemory(device, c.area, c.offset, buffer, c.length), c.result) << c.offset;
    scansim::setMemoryBytes(10240);
    EXPECT_EQ(writeDeviceMemory(device, MemoryArea::User, 0, buffer, 1), -1) << "no user area";

    // Bytes round-trip through the stored offsets, also across a chunk boundary.
    scansim::setMemoryBytes(65536);
    std::vector<std::uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_EQ(writeDeviceMemory(device, MemoryArea::User, 100, data.data(), 5000), 1);
    // Looks into the simulator's memory at the absolute offset. A wrong base used by both the
    // write and the read would cancel out in the round trip below.
    EXPECT_EQ(scansim::readMemory(10240 + 100, 5000), data);
    std::vector<std::uint8_t> back(5000);
    ASSERT_EQ(readDeviceMemory(device, MemoryArea::User, 100, back.data(), 5000), 1);
    EXPECT_EQ(back, data);
}
