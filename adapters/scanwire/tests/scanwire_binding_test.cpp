// How scanwire binds its targets: a scancore without a required name, and no mosaic relay.
#include "adapters/scanwire/tests/library_copy.h"
#include "adapters/scanwire/tests/sim_environment.h"
#include "adapters/scanwire/tests/sysfs_tree.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace scanwiretest;

namespace {

std::mutex messagesMutex;
std::vector<std::string> messages;

} // namespace

// The host's message interface, found by the library in the global scope.
extern "C" VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon) {
    std::lock_guard<std::mutex> guard(messagesMutex);
    messages.push_back(std::string(caption) + "|" + text + "|" + std::to_string(icon));
}

namespace {

TEST(Binding, AScancoreWithoutARequiredNameIsRefusedAndClosingAfterwardsCallsNothing) {
    SysfsTree sysfs;
    sysfs.addDevice("1-1", "7d45", "1004", "480");
    const auto bin = LibraryCopy::buildFolder();
    LibraryCopy lib({{"libscancore.so", bin / "libscanwire_fake_scancore.so"}});
    ASSERT_TRUE(lib.loaded()) << lib.error();
    vz::Module fake = vz::Module::open((bin / "libscanwire_fake_scancore.so").string());
    auto* calls = static_cast<int*>(fake.symbol("fakeScancoreCalls"));
    ASSERT_TRUE(calls);
    messages.clear();
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(lib.Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 0);
    EXPECT_EQ(lib.GetLastError(nullptr), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(messages, std::vector<std::string>{"|Load function error|3"});
    EXPECT_EQ(lib.Uninit(0), 1);
    EXPECT_EQ(lib.GetLastError(nullptr), 0);
    EXPECT_EQ(*calls, 0) << "nothing of an unbound scancore is ever called";
}

TEST(Binding, WithoutTheMosaicRelayCaptureWorksAndRollModesAreRefused) {
    SysfsTree sysfs;
    sysfs.addDevice("1-1", "7d45", "1004", "480");
    scansim::reset();
    const auto bin = LibraryCopy::buildFolder();
    LibraryCopy lib({{"libscancore.so", bin / "libscancore.so"}, {"libscansim.so", bin / "libscansim.so"}});
    ASSERT_TRUE(lib.loaded()) << lib.error();
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    ASSERT_EQ(lib.Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 1) << lib.GetLastError(nullptr);
    std::vector<std::uint8_t> frame(640 * 640);
    EXPECT_EQ(lib.GetImage(nullptr, frame.data()), 1);
    EXPECT_EQ(lib.SetRollMode(0), -1);
    EXPECT_EQ(lib.GetLastError(nullptr), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(lib.SetRollMode(SCANWIRE_ROLL_QUERY), -1);
}

} // namespace
