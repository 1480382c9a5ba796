// A mosaic library opened the way hosts open it (RTLD_LOCAL), with its table bound.
#pragma once

#include "mosaic_table.h"
#include "platform/module.h"

#include <gtest/gtest.h>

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

// A test suite over one library, loaded once for the suite; each test ends with Close.
template <const char* Name>
class LoadedMosaicTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lib_ = new LoadedMosaic(LoadedMosaic::open(libraryBeside(Name)));
        ASSERT_TRUE(lib_->complete) << lib_->module.error();
    }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }
    void TearDown() override
    {
        if (lib_ && lib_->complete)
            t().Close();
    }
    static const MosaicTable& t() { return lib_->table; }
    static inline LoadedMosaic* lib_ = nullptr;
};

} // namespace vz::mosaic::testing
