#include "adapters/scanwire/target_binding.h"

#include "platform/message_sink.h"
#include "platform/module.h"
#include "relay.h"

#include <atomic>
#include <mutex>

namespace scanwire {
namespace {

struct Targets {
    std::mutex mutex;
    vz::Module scancoreModule, mosaicModule;
    ScancoreEntries scancore;
    MosaicTable mosaic{};
    bool scancoreBound = false;
    bool mosaicTried = false;
};

// Never destroyed: the library's unload still closes the connection through it.
Targets& targets() {
    static Targets* instance = new Targets;
    return *instance;
}

const char anchor = 0;

} // namespace

bool bindScancore() {
    Targets& t = targets();
    std::lock_guard<std::mutex> guard(t.mutex);
    if (t.scancoreBound)
        return true;
    vz::Module module = vz::Module::openBeside(&anchor, LSRELAY_TARGET_FILE_NAME);
    if (!module)
        return false;
    ScancoreEntries entries;
    bool complete = true;
#define SCANWIRE_BIND_ENTRY(name, required)                                   \
    entries.name = module.function<decltype(&::name)>(#name);                 \
    if (required && !entries.name)                                            \
        complete = false;
    SCANWIRE_SCANCORE_ENTRIES(SCANWIRE_BIND_ENTRY)
#undef SCANWIRE_BIND_ENTRY
    if (!complete) {
        vz::libraryMessage("Load function error", "", VZ_MESSAGE_ICON_ERROR);
        return false;
    }
    t.scancore = entries;
    t.scancoreModule = std::move(module);
    t.scancoreBound = true;
    return true;
}

void bindMosaicRelay() {
    Targets& t = targets();
    std::lock_guard<std::mutex> guard(t.mutex);
    if (t.mosaicTried)
        return;
    t.mosaicTried = true;
    vz::Module module = vz::Module::openBeside(&anchor, MCRELAY_FILE_NAME);
    if (!module)
        return;
    static const char* const names[MOSAIC_TABLE_ENTRIES] = {MOSAIC_TABLE_NAMES};
    MosaicTable table{};
    void** slots = reinterpret_cast<void**>(&table);
    for (int i = 0; i < MOSAIC_TABLE_ENTRIES; ++i)
        slots[i] = module.symbol(names[i]);
    // A relay without its target answers every call with its unbound code.
    if (!table.GetVersion || table.GetVersion() == MCRELAY_UNBOUND)
        return;
    table.module = module.handle();
    t.mosaic = table;
    t.mosaicModule = std::move(module);
}

const ScancoreEntries& scancore() { return targets().scancore; }
const MosaicTable& mosaic() { return targets().mosaic; }
bool mosaicPresent() { return targets().mosaic.module != nullptr; }

} // namespace scanwire
