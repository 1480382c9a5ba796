// The binding to the outside engine: found beside rollmix or by the default
// search, accepted only with a fresh stamp and every MOSAIC_* entry present.
#pragma once

#include "mosaic_table.h"
#include "platform/module.h"

#include <filesystem>
#include <string>

namespace vz::rollmix {

class EngineBinding {
public:
    // `anchor` is an address inside rollmix. False (and nothing loaded) when the
    // engine is missing, not accepted or incomplete.
    bool bind(const void* anchor);
    void unbind();

    bool bound() const { return module_.isOpen(); }
    const MosaicTable& table() const { return table_; }
    std::filesystem::path path() const { return module_.path(); }

private:
    vz::Module module_;
    MosaicTable table_{};
};

// Where the engine file would be loaded from, found without loading it: rollmix's
// folder, then the folders of the default search. Empty when absent.
std::filesystem::path findEngineFile(const void* anchor);

} // namespace vz::rollmix
