// A mosaic library opened the way hosts open it (RTLD_LOCAL), with its table bound.
#pragma once

#include "mosaic_table.h"
#include "platform/module.h"

#include <filesystem>
#include <string>

namespace vz::mosaic::testing {

struct LoadedMosaic {
    vz::Module module;
    MosaicTable table{};
    bool complete = false; // every entry was found

    static LoadedMosaic open(const std::filesystem::path& path);
};

// lib<name>.so in the folder of the test program (the build's program folder).
std::filesystem::path libraryBeside(const std::string& name);

} // namespace vz::mosaic::testing
