#include "adapters/camscan/tests/camscan_install.h"

#include <filesystem>

namespace camscan::testing {

namespace fs = std::filesystem;

const char* builtCamscanFile() { return CAMSCAN_LIBRARY_FILE; }

std::unique_ptr<CamscanInstall> CamscanInstall::create(Sdk sdk)
{
    auto install = std::make_unique<CamscanInstall>();
    const fs::path folder = install->folder.path();
    fs::copy_file(CAMSCAN_LIBRARY_FILE, folder / "libcamscan.so");
    bool complete = true;
    if (sdk != Sdk::Missing) {
        fs::copy_file(sdk == Sdk::Complete ? CAMSCAN_FAKE_SDK_FILE : CAMSCAN_INCOMPLETE_SDK_FILE,
                      folder / MVC_SDK_FILE_NAME);
        install->fakeSdk = vz::Module::open((folder / MVC_SDK_FILE_NAME).string());
#define CAMSCAN_BIND_CONTROL(field, name)                                                                \
    install->sdk.field = install->fakeSdk.function<decltype(FakeCameraSdk::field)>("FakeMvc_" #name); \
    complete = complete && install->sdk.field;
        FAKE_CAMERA_SDK_CONTROLS(CAMSCAN_BIND_CONTROL)
#undef CAMSCAN_BIND_CONTROL
    }
    install->camscan = vz::Module::open((folder / "libcamscan.so").string());
#define CAMSCAN_BIND_ENTRY(name)                                                                  \
    install->api.name = install->camscan.function<decltype(&LIVESCAN_##name)>("LIVESCAN_" #name); \
    complete = complete && install->api.name;
    CAMSCAN_EXPORT_NAMES(CAMSCAN_BIND_ENTRY)
#undef CAMSCAN_BIND_ENTRY
    install->complete = complete;
    return install;
}

} // namespace camscan::testing
