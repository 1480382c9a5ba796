#include "mosaic/tests/loaded_mosaic.h"

#include "platform/paths.h"

namespace vz::mosaic::testing {

LoadedMosaic LoadedMosaic::open(const std::filesystem::path& path)
{
    LoadedMosaic loaded;
    loaded.module = vz::Module::open(path.string());
    if (!loaded.module)
        return loaded;
    static const char* const names[] = {MOSAIC_TABLE_NAMES};
    void** entries = reinterpret_cast<void**>(&loaded.table);
    loaded.complete = true;
    for (int i = 0; i < MOSAIC_TABLE_ENTRIES; ++i) {
        entries[i] = loaded.module.symbol(names[i]);
        loaded.complete = loaded.complete && entries[i] != nullptr;
    }
    loaded.table.module = loaded.module.handle();
    return loaded;
}

std::filesystem::path libraryBeside(const std::string& name)
{
    return vz::programFolder() / ("lib" + name + ".so");
}

} // namespace vz::mosaic::testing
