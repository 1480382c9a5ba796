// Shared set-up of the tests of the linked library: one scanner in a sysfs fixture tree
// and a closed connection around every test.
#pragma once

#include "adapters/scanwire/tests/sim_environment.h"
#include "adapters/scanwire/tests/sysfs_tree.h"
#include "scancore/sim/scansim.h"
#include "scanwire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace scanwiretest {

class ScanwireTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fp_Init on device 0 without a display; the record it filled.
    ScanwireDeviceRecord open(VzWindowId window = SCANWIRE_NO_DISPLAY, ScanwireRect rect = {0, 0, 256, 360});
    // The next frame of the open connection (empty on time-out).
    std::vector<std::uint8_t> frame();
    int lastError();

    std::unique_ptr<SysfsTree> sysfs;
    ScanwireDeviceRecord record{};
};

} // namespace scanwiretest
