// libscancore.so as a host sees it: every export of the interface by name, and the
// simulated scanner chosen through the test hook from the library's own folder.
#include "livescan.h"
#include "livescan_table.h"
#include "scancore/sim/scansim.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path programFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

} // namespace

TEST(Library, ExportsEveryInterfaceName) {
    void* library = dlopen((programFolder() / "libscancore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const char* names[] = {
        "LIVESCAN_Init", "LIVESCAN_Close", "LIVESCAN_GetChannelCount", "LIVESCAN_SetBright",
        "LIVESCAN_SetContrast", "LIVESCAN_GetBright", "LIVESCAN_GetContrast", "LIVESCAN_GetMaxImageSize",
        "LIVESCAN_GetCaptWindow", "LIVESCAN_SetCaptWindow", "LIVESCAN_Setup", "LIVESCAN_BeginCapture",
        "LIVESCAN_GetFPRawData", "LIVESCAN_GetFPBmpData", "LIVESCAN_EndCapture", "LIVESCAN_IsSupportCaptWindow",
        "LIVESCAN_IsSupportSetup", "LIVESCAN_IsSupportPreview", "LIVESCAN_GetPreviewImageSize",
        "LIVESCAN_GetPreviewData", "LIVESCAN_GetErrorInfo", "LIVESCAN_GetVersion", "LIVESCAN_GetDesc",
        "LIVESCAN_GetDevCount", "LIVESCAN_SetActiveDev", "LIVESCAN_Get_Version", "LIVESCAN_GetCode",
        "LIVESCAN_GetDeviceState", "LIVESCAN_GetImageSize", "LIVESCAN_SetDefaultImageCapture",
        "LIVESCAN_GetFPBmpDataEx", "LIVESCAN_GetFPRawDataEx", "LIVESCAN_SetFrameRate", "LIVESCAN_GetFrameRate",
        "LIVESCAN_SetBeginVideo", "LIVESCAN_SetEndVideo", "LIVESCAN_SetVideoWindow", "LIVESCAN_SetVideoWindowEx",
        "LIVESCAN_CancelSetVideoWindow", "LIVESCAN_ChangePalette", "LIVESCAN_SaveToFile",
        "LIVESCAN_SetCaptureQuality", "LIVESCAN_AutoBeginCapture", "LIVESCAN_AutoBeginCaptureMem",
        "LIVESCAN_AutoGetFPBmpData", "LIVESCAN_CancelAutoCapture", "LIVESCAN_CancelAutoGetFPBmpData",
        "LIVESCAN_AutoAdjust", "LIVESCAN_GetProductInfo", "LIVESCAN_GetUserSpace", "LIVESCAN_ReadUserData",
        "LIVESCAN_WriteUserData", "LIVESCAN_BitmapToWSQ", "LIVESCAN_WSQToBitmap", "LIVESCAN_RawToBmp",
        "LIVESCAN_BmpToRaw", "ZEVA_VendorRequest", "ZEVA_ReadReserved", "ZEVA_WriteReserved",
        "ZEVA_GetDeviceObject", "ZEVA_GetCaptureEngine", "ZEVA_GetImgAttribRange", "ZEVA_GetImgAttrib",
        "ZEVA_SetImgAttrib", "ZEVA_GetDefaultAttr", "ZEVA_SetDefaultAttr", "ZEVA_GetBlackLevel",
        "ZEVA_SetBlackLevel", "ZEVA_AutoAdjust", "ZEVA_SetAlg", "ZEVA_GetHardwareInfo", "ZEVA_GetProductInfo",
        "ZEVA_GetUserSpace", "ZEVA_ReadUserData", "ZEVA_WriteUserData", "ZEVA_AccessImageSize",
        "ZEVA_GetFPRawData", "ZEVA_GetFPRawSize", "ZEVA_UpdateFirmware", "scancore_export6",
    };
    for (const char* name : names)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    const char* table[] = LIVESCAN_TABLE_NAMES;
    EXPECT_EQ(sizeof table / sizeof table[0], static_cast<std::size_t>(LIVESCAN_TABLE_ENTRY_COUNT));
    for (const char* name : table)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlsym(library, "GetFingerImageQuality"), nullptr) << "inner helpers stay private";
    dlclose(library);
}

TEST(Library, PreviewUserAreaAndConversionsAnswerWithoutADevice) {
    EXPECT_EQ(LIVESCAN_SetVideoWindow(VZ_NO_WINDOW), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_GetUserSpace(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_RawToBmp(nullptr, 0, 0, nullptr, 0), LIVESCAN_ERROR_PARAMETER);
}

TEST(Library, HostWindowThroughTheHook) {
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    scansim::reset();
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_SetCaptWindow(0, 120, 200, 400, 400), 1);
    std::vector<unsigned char> buffer(409600, 0x5A);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, buffer.data()), 1);
    ASSERT_EQ(LIVESCAN_EndCapture(0), 1);
    EXPECT_TRUE(std::all_of(buffer.begin() + 160000, buffer.end(), [](unsigned char b) { return b == 0x5A; }));
    EXPECT_GT(scansim::requestCount(176), 0) << "frames came from the simulated scanner";
    EXPECT_EQ(LIVESCAN_Close(), 1);
}
