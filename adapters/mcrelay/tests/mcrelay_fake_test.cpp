// The mosaic relay over scripted fake targets: the contract both relays keep, with
// every name required and the target's absence reported as "rollmix.dll not found".
#include "library_message.h"
#include "mosaic.h"
#include "relay.h"
#include "adapters/lsrelay/tests/relay_contract.h"
#include "adapters/mcrelay/mcrelay_functions.h"

#include <cstring>

using namespace relaytest;

namespace {

const std::vector<TableEntry> kTable = {MCRELAY_FUNCTIONS(RELAYTEST_TABLE_ENTRY)};

RelayCase mosaicRelay()
{
    return {"Mosaic", MCRELAY_FILE, MCRELAY_TARGET_FILE_NAME, FAKE_FOLDER, kTable, "MOSAIC_GetVersion",
            MCRELAY_UNBOUND, {"rollmix.dll not found", "Error", VZ_MESSAGE_ICON_ERROR}};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(McRelay, RelayContract, ::testing::Values(mosaicRelay()), caseName);

TEST(McRelayTable, HoldsTheEighteenNamesAllRequired)
{
    EXPECT_EQ(kTable.size(), 18u);
    for (const TableEntry& e : kTable)
        EXPECT_STREQ(e.binding, "Required") << e.name;
}
