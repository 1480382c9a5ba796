#include "adapters/scanwire/tests/scanwire_fixture.h"

namespace scanwiretest {

void ScanwireTest::SetUp() {
    Fp_Uninit(0);
    scansim::reset();
    sysfs = std::make_unique<SysfsTree>();
    sysfs->addDevice("1-1", "7d45", "1004", "480");
}

void ScanwireTest::TearDown() {
    Fp_Uninit(0);
    sysfs.reset();
}

ScanwireDeviceRecord ScanwireTest::open(VzWindowId window, ScanwireRect rect) {
    record = ScanwireDeviceRecord{};
    record.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(Fp_Init(window, &rect, &record, 0), 1) << lastError();
    return record;
}

std::vector<std::uint8_t> ScanwireTest::frame() {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(record.width) * record.height);
    if (f.empty() || Fp_GetImage(nullptr, f.data()) != 1)
        return {};
    return f;
}

int ScanwireTest::lastError() { return Fp_GetLastError(nullptr); }

} // namespace scanwiretest
