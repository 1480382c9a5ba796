// A copy of libscanwire.so in a temporary folder of its own, beside links to the libraries
// it should find there, loaded apart from any other copy; its exports bound by name.
#pragma once

#include "platform/module.h"
#include "platform/testing/temp_env.h"
#include "scanwire.h"

#include <filesystem>
#include <map>
#include <string>

namespace scanwiretest {

class LibraryCopy {
public:
    // `beside`: file name in the folder -> the file it links to.
    explicit LibraryCopy(const std::map<std::string, std::filesystem::path>& beside) {
        static const char anchor = 0;
        const auto own = vz::folderOfAddress(&anchor);
        std::filesystem::copy_file(own / "libscanwire.so", folder_ / "libscanwire.so");
        for (const auto& [name, target] : beside)
            std::filesystem::create_symlink(target, folder_ / name);
        module_ = vz::Module::open((folder_ / "libscanwire.so").string());
        Init = module_.function<decltype(&Fp_Init)>("Fp_Init");
        Uninit = module_.function<decltype(&Fp_Uninit)>("Fp_Uninit");
        GetImage = module_.function<decltype(&Fp_GetImage)>("Fp_GetImage");
        GetLastError = module_.function<decltype(&Fp_GetLastError)>("Fp_GetLastError");
        SetRollMode = module_.function<decltype(&Fp_SetRollMode)>("Fp_SetRollMode");
        Flush = module_.function<decltype(&Fp_Flush)>("Fp_Flush");
    }
    ~LibraryCopy() {
        if (Uninit)
            Uninit(0);
    }
    bool loaded() const { return module_ && Init && Uninit && GetImage && GetLastError && SetRollMode && Flush; }
    const std::string& error() const { return module_.error(); }
    static std::filesystem::path buildFolder() {
        static const char anchor = 0;
        return vz::folderOfAddress(&anchor);
    }

    decltype(&Fp_Init) Init = nullptr;
    decltype(&Fp_Uninit) Uninit = nullptr;
    decltype(&Fp_GetImage) GetImage = nullptr;
    decltype(&Fp_GetLastError) GetLastError = nullptr;
    decltype(&Fp_SetRollMode) SetRollMode = nullptr;
    decltype(&Fp_Flush) Flush = nullptr;

private:
    vz::test::TempFolder folder_;
    vz::Module module_;
};

} // namespace scanwiretest
