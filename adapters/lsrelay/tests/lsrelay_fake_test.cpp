// The live-scan relay over scripted fake targets: the contract both relays keep, its
// table of bindings, and the optional and unchecked names a target may lack.
#include "livescan.h"
#include "library_message.h"
#include "relay.h"
#include "adapters/lsrelay/lsrelay_functions.h"
#include "adapters/lsrelay/tests/relay_contract.h"

#include <cstring>

using namespace relaytest;

namespace {

const std::vector<TableEntry> kTable = {LSRELAY_FUNCTIONS(RELAYTEST_TABLE_ENTRY)};

RelayCase liveScanRelay()
{
    return {"LiveScan", LSRELAY_FILE, LSRELAY_TARGET_FILE_NAME, FAKE_FOLDER, kTable, "LIVESCAN_GetVersion",
            LSRELAY_UNBOUND, {"Load function error", "", VZ_MESSAGE_ICON_ERROR}};
}

int countBinding(const char* binding)
{
    int n = 0;
    for (const TableEntry& e : kTable)
        n += std::strcmp(e.binding, binding) == 0;
    return n;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(LsRelay, RelayContract, ::testing::Values(liveScanRelay()), caseName);

TEST(LsRelayTable, HoldsTheFortyNamesByBinding)
{
    EXPECT_EQ(kTable.size(), 40u);
    EXPECT_EQ(countBinding("Required"), 25);
    EXPECT_EQ(countBinding("Optional"), 11);
    EXPECT_EQ(countBinding("Unchecked"), 4);
}

TEST(LsRelayTable, MissingOptionalAndUncheckedNamesAnswerNotImplementedWithoutACall)
{
    hostMessages().clear();
    const RelayCase c = liveScanRelay();
    RelayBesideFake install(c.relay, c.fake("partial"));
    ASSERT_NE(install.script(), nullptr);
    FakeScript& script = *install.script();
    ArgumentPool pool;
    for (int f = 0; f < static_cast<int>(kTable.size()); ++f) {
        const TableEntry& e = kTable[f];
        const bool missing = std::strcmp(e.name, "LIVESCAN_AutoAdjust") == 0 ||
                             std::strcmp(e.name, "LIVESCAN_GetPreviewData") == 0;
        script.calls.clear();
        script.results[e.name] = -101;
        const ForwarderCall call = e.call(install.entry(e.name), f, pool);
        EXPECT_EQ(call.result, missing ? LIVESCAN_ERROR_NOT_IMPLEMENTED : -101) << e.name;
        EXPECT_EQ(script.calls.size(), missing ? 0u : 1u) << e.name;
    }
    EXPECT_TRUE(hostMessages().empty()) << "a missing optional name is not reported";
}
