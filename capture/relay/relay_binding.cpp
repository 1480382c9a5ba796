#include "capture/relay/relay_binding.h"

#include "platform/module.h"
#include "platform/paths.h"
#include "platform/uiservices.h"
#include "relay.h"

#include <array>

namespace vz::capture {
namespace {

LiveScanTable liveScan{};
MosaicTable mosaic{};
// Bound for the life of the process: never closed at exit, when a library thread or
// another library's exit handler may still call through them.
Module& liveScanModule = *new Module;
Module& mosaicModule = *new Module;

constexpr std::array<const char*, LIVESCAN_TABLE_ENTRY_COUNT> kLiveScanNames = LIVESCAN_TABLE_NAMES;
constexpr std::array<const char*, MOSAIC_TABLE_ENTRIES> kMosaicNames = {MOSAIC_TABLE_NAMES};

// Entries a relay may lack. LIVESCAN_SetBeginVideo is not among them: the capture dialog
// cannot work without its frame callback.
bool liveScanOptional(const char* name)
{
    return std::string_view(name) == "LIVESCAN_SetCaptWindow" ||
           std::string_view(name) == "LIVESCAN_SetEndVideo";
}

// The mosaic entries the capture dialog calls, and the version query that tells a relay
// without its target.
bool mosaicUsed(const char* name)
{
    for (const char* used : {"MOSAIC_Init", "MOSAIC_Close", "MOSAIC_IsFinger", "MOSAIC_Start",
                             "MOSAIC_DoMosaic", "MOSAIC_Stop", "MOSAIC_GetVersion"})
        if (std::string_view(name) == used)
            return true;
    return false;
}

// The entries of a table in the order of its names: both structs are function pointers in
// that order, followed by the module handle.
template <class Table, std::size_t N>
void** entries(Table& table)
{
    static_assert(sizeof(Table) == (N + 1) * sizeof(void*));
    return reinterpret_cast<void**>(&table);
}

void error(const char* text, const char* caption)
{
    uiServices().messageBox(nullptr, QString::fromUtf8(text), QString::fromUtf8(caption),
                            MessageButtons::Ok, MessageIcon::Error);
}

// The program folder's copy first, then the default search; never the current directory.
Module openRelay(const char* fileName)
{
    const auto folder = programFolder();
    if (!folder.empty())
        if (Module m = Module::open((folder / fileName).string()))
            return m;
    return Module::open(fileName);
}

// Resolves every name into `table`; false (and a cleared table) when one that `needed`
// names is missing.
template <class Table, std::size_t N, class Needed>
bool resolve(Table& table, const Module& module, const std::array<const char*, N>& names, Needed needed)
{
    Table resolved{};
    void** slot = entries<Table, N>(resolved);
    bool complete = true;
    for (std::size_t i = 0; i < N; ++i) {
        slot[i] = module.symbol(names[i]);
        complete = complete && (slot[i] || !needed(names[i]));
    }
    if (!complete) {
        table = Table{};
        return false;
    }
    resolved.module = module.handle();
    table = resolved;
    return true;
}

void closeMosaic()
{
    mosaic = MosaicTable{};
    mosaicModule.close();
}

void closeLiveScan()
{
    liveScan = LiveScanTable{};
    liveScanModule.close();
}

} // namespace

const LiveScanTable& liveScanTable() { return liveScan; }
const MosaicTable& mosaicTable() { return mosaic; }
bool liveScanRelayBound() { return liveScan.module != nullptr; }

int LoadLiveScanRelay()
{
    if (!liveScanModule) {
        Module m = openRelay(LSRELAY_FILE_NAME);
        // A relay whose target lacks a name loads but forwards nothing: as good as missing.
        auto version = m ? m.function<LIVESCAN_GetVersionFn>("LIVESCAN_GetVersion") : nullptr;
        if (version && version() == LSRELAY_UNBOUND)
            m.close();
        if (!m) {
            error("Not find lsrelay.dll", "Error");
            return 0;
        }
        liveScanModule = std::move(m);
    }
    if (!resolve(liveScan, liveScanModule, kLiveScanNames, [](const char* n) { return !liveScanOptional(n); })) {
        error("Load function error", "");
        closeLiveScan();
        return 0;
    }

    if (mosaicModule)
        return 1;
    Module m = openRelay(MCRELAY_FILE_NAME);
    auto version = m ? m.function<MOSAIC_GetVersion_Fn>("MOSAIC_GetVersion") : nullptr;
    if (!version || version() == MCRELAY_UNBOUND)
        m.close();
    if (!m) {
        error("Not find mcrelay.dll", "Error");
        return 1;
    }
    mosaicModule = std::move(m);
    if (!resolve(mosaic, mosaicModule, kMosaicNames, mosaicUsed)) {
        error("Load function error", "");
        closeMosaic();
    }
    return 1;
}

void unloadRelaysForTesting()
{
    closeMosaic();
    closeLiveScan();
}

} // namespace vz::capture
