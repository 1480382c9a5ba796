#include "platform/module.h"

#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace vz {
namespace {

namespace fs = std::filesystem;
using IntFn = int (*)();

fs::path binFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

int call(const Module& m, const char* name) {
    auto f = m.function<IntFn>(name);
    return f ? f() : -1;
}

TEST(PlatformModule, SameNamesInTwoLibrariesEachCallLandsInItsOwn) {
    Module a = Module::open((binFolder() / "libvzprobe_a.so").string());
#ifndef __SANITIZE_ADDRESS__
    Module b = Module::open("libvzprobe_b.so");  // plain name: the default search
#else
    // The sanitizer's dlopen makes the loader search its own RUNPATH, not this program's.
    Module b = Module::open((binFolder() / "libvzprobe_b.so").string());
#endif
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b.path(), binFolder() / "libvzprobe_b.so");

    EXPECT_EQ(call(a, "vz_probe_which"), 'A');
    EXPECT_EQ(call(b, "vz_probe_which"), 'B');
    EXPECT_EQ(call(a, "vz_probe_through"), 'A');
    EXPECT_EQ(call(b, "vz_probe_through"), 'B');
    // Each keeps its own state.
    call(a, "vz_probe_bump");
    call(a, "vz_probe_bump");
    EXPECT_EQ(call(a, "vz_probe_bump"), 3);
    EXPECT_EQ(call(b, "vz_probe_bump"), 1);
}

// A host may have pulled one of them into the global scope; the other's calls
// to its own exported names must still not be captured by it.
TEST(PlatformModule, AGloballyLoadedTwinDoesNotCaptureInternalCalls) {
    void* global = ::dlopen((binFolder() / "libvzprobe_a.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(global, nullptr) << ::dlerror();
    Module b = Module::open((binFolder() / "libvzprobe_b.so").string());
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(reinterpret_cast<IntFn>(::dlsym(RTLD_DEFAULT, "vz_probe_which"))(), 'A');
    EXPECT_EQ(call(b, "vz_probe_through"), 'B');
    EXPECT_EQ(call(b, "vz_probe_which"), 'B');
    ::dlclose(global);
}

TEST(PlatformModule, OnlyMarkedNamesAreExported) {
    Module a = Module::open((binFolder() / "libvzprobe_a.so").string());
    ASSERT_TRUE(a);
    EXPECT_EQ(a.symbol("vz_probe_unmarked"), nullptr);
    EXPECT_NE(a.error().find("vz_probe_unmarked"), std::string::npos) << a.error();
    EXPECT_NE(a.symbol("vz_probe_which"), nullptr);
    EXPECT_TRUE(a.error().empty());
}

TEST(PlatformModule, OwnFolderComesBeforeTheDefaultSearch) {
    test::TempFolder folder;
    // A library in another folder that asks for "libvzprobe_b.so": its folder
    // holds a file of that name that answers 'A', the default search one that answers 'B'.
    fs::copy_file(binFolder() / "libvzprobe_a.so", folder / "libloader.so");
    fs::copy_file(binFolder() / "libvzprobe_a.so", folder / "libvzprobe_b.so");
    Module loader = Module::open((folder / "libloader.so").string());
    ASSERT_TRUE(loader) << loader.error();
    const void* anchor = loader.symbol("vz_probe_which");
    EXPECT_EQ(folderOfAddress(anchor), folder.path());

    Module beside = Module::openBeside(anchor, "libvzprobe_b.so");
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(beside.path(), fs::weakly_canonical(folder / "libvzprobe_b.so"));
    EXPECT_EQ(call(beside, "vz_probe_which"), 'A');

    Module fromDefault = Module::openBeside(reinterpret_cast<const void*>(&binFolder), "libvzprobe_b.so");
    ASSERT_TRUE(fromDefault);
    EXPECT_EQ(call(fromDefault, "vz_probe_which"), 'B');
}

TEST(PlatformModule, FallsBackToThePlainNameAndReportsWhatFailed) {
    // Nothing of that name beside the test program: the default search finds it.
    Module m = Module::openBeside(reinterpret_cast<const void*>(&binFolder), "libm.so.6");
    ASSERT_TRUE(m) << m.error();
    EXPECT_NE(m.symbol("cos"), nullptr);
    EXPECT_NE(m.path().parent_path(), binFolder());

    Module missing = Module::openBeside(reinterpret_cast<const void*>(&binFolder), "libvz_absent.so");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error().find("libvz_absent.so"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.symbol("x"), nullptr);

    EXPECT_FALSE(Module::openBeside(nullptr, "sub/libvzprobe_a.so"));
    EXPECT_FALSE(Module::open(""));
}

TEST(PlatformModule, NeverLoadsFromTheCurrentDirectory) {
    test::TempFolder folder;
    fs::copy_file(binFolder() / "libvzprobe_a.so", folder / "libvzprobe_cwd.so");
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    Module plain = Module::open("libvzprobe_cwd.so");
    Module relative = Module::open("./libvzprobe_cwd.so");
    fs::current_path(before);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(relative);
    EXPECT_NE(relative.error().find("relative"), std::string::npos) << relative.error();
}

TEST(PlatformModule, MovesAndClosesItsHandle) {
    Module a = Module::open((binFolder() / "libvzprobe_a.so").string());
    ASSERT_TRUE(a);
    Module moved = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(call(moved, "vz_probe_which"), 'A');
    moved.close();
    EXPECT_FALSE(moved);
    EXPECT_EQ(moved.symbol("vz_probe_which"), nullptr);
    EXPECT_TRUE(moved.path().empty());
    EXPECT_EQ(folderOfAddress(reinterpret_cast<const void*>(&binFolder)), binFolder());
    EXPECT_TRUE(folderOfAddress(nullptr).empty());
}

} // namespace
} // namespace vz
