// The libraries scanwire works over: scancore (required) and the mosaic relay (when
// present), each loaded from scanwire's own folder first, then by plain name.
#pragma once

#include "livescan.h"
#include "mosaic_table.h"

namespace scanwire {

// name, required
#define SCANWIRE_SCANCORE_ENTRIES(X)                                                              \
    X(LIVESCAN_Init, true) X(LIVESCAN_Close, true) X(LIVESCAN_GetChannelCount, true)              \
    X(LIVESCAN_SetContrast, true) X(LIVESCAN_GetBright, true) X(LIVESCAN_SetBright, true)         \
    X(LIVESCAN_GetContrast, true) X(LIVESCAN_GetMaxImageSize, true)                               \
    X(LIVESCAN_GetCaptWindow, true) X(LIVESCAN_SetCaptWindow, false) X(LIVESCAN_Setup, true)      \
    X(LIVESCAN_GetErrorInfo, true) X(LIVESCAN_BeginCapture, true) X(LIVESCAN_GetFPRawData, true)  \
    X(LIVESCAN_EndCapture, true) X(LIVESCAN_IsSupportCaptWindow, true)                            \
    X(LIVESCAN_IsSupportSetup, true) X(LIVESCAN_GetVersion, true) X(LIVESCAN_GetDesc, true)       \
    X(LIVESCAN_SetActiveDev, false) X(ZEVA_GetImgAttribRange, false) X(ZEVA_GetDefaultAttr, false) \
    X(ZEVA_SetDefaultAttr, false) X(ZEVA_GetHardwareInfo, false) X(ZEVA_AccessImageSize, false)   \
    X(ZEVA_GetImgAttrib, false) X(ZEVA_SetImgAttrib, false) X(ZEVA_AutoAdjust, false)             \
    X(ZEVA_UpdateFirmware, false) X(ZEVA_VendorRequest, false) X(ZEVA_ReadReserved, false)        \
    X(ZEVA_WriteReserved, false) X(ZEVA_GetDeviceObject, false) X(ZEVA_GetUserSpace, false)       \
    X(ZEVA_WriteUserData, false) X(ZEVA_ReadUserData, false) X(ZEVA_GetProductInfo, true)

// scancore's entry points; null where scancore lacks one or nothing is bound.
struct ScancoreEntries {
#define SCANWIRE_ENTRY_FIELD(name, required) decltype(&::name) name = nullptr;
    SCANWIRE_SCANCORE_ENTRIES(SCANWIRE_ENTRY_FIELD)
#undef SCANWIRE_ENTRY_FIELD
};

// scancore bound with every required entry point; shows "Load function error" and
// leaves nothing bound when one is missing. Loaded once, kept for the life of the
// process: it runs threads and GUI code that cannot be unloaded safely.
bool bindScancore();
// The mosaic relay when it loads and is bound to its target; else nothing.
void bindMosaicRelay();

const ScancoreEntries& scancore();
// Entries are null where the relay lacks them or is absent.
const MosaicTable& mosaic();
bool mosaicPresent();

} // namespace scanwire
