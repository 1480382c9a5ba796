// The live-scan and mosaic relays, bound at run time into the program's two function
// tables. The live-scan capture dialog calls the scanner and the stitcher only through them.
#pragma once

#include "livescan_table.h"
#include "mosaic_table.h"

namespace vz::capture {

// The process-wide tables; every entry null while its relay is not bound. A non-null
// mosaic module means that rolled capture through the relay is available.
const LiveScanTable& liveScanTable();
const MosaicTable& mosaicTable();
bool liveScanRelayBound();

// Binds liblsrelay.so (and, once, libmcrelay.so) from the program folder, else by the
// default library search. 1 when the live-scan table is bound, with or without the mosaic
// relay; 0 when it is not. Shows its own message boxes. The tables stay bound for the life
// of the process; nothing but a failed binding closes a relay.
int LoadLiveScanRelay();

// Tests: closes both relays and clears the tables.
void unloadRelaysForTesting();

} // namespace vz::capture
