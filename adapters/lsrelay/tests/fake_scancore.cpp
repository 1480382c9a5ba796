// A scripted libscancore.so with the forty names the relay forwards; the build leaves
// some out of variants through a version script.
#include "livescan.h"
#include "adapters/lsrelay/tests/fake_target.h"

namespace {

relaytest::FakeScript& fakeScript()
{
    static relaytest::FakeScript script;
    return script;
}

using Bytes = unsigned char*;
using ConstBytes = const unsigned char*;

} // namespace

extern "C" {

VZ_EXPORT relaytest::FakeScript* FakeTarget_Script() { return &fakeScript(); }

RELAYTEST_FAKE0(LIVESCAN_Init)
RELAYTEST_FAKE0(LIVESCAN_Close)
RELAYTEST_FAKE0(LIVESCAN_GetChannelCount)
RELAYTEST_FAKE2(LIVESCAN_SetBright, int, int)
RELAYTEST_FAKE2(LIVESCAN_SetContrast, int, int)
RELAYTEST_FAKE2(LIVESCAN_GetBright, int, int*)
RELAYTEST_FAKE2(LIVESCAN_GetContrast, int, int*)
RELAYTEST_FAKE3(LIVESCAN_GetMaxImageSize, int, int*, int*)
RELAYTEST_FAKE5(LIVESCAN_GetCaptWindow, int, int*, int*, int*, int*)
RELAYTEST_FAKE5(LIVESCAN_SetCaptWindow, int, int, int, int, int)
RELAYTEST_FAKE0(LIVESCAN_Setup)
RELAYTEST_FAKE2(LIVESCAN_GetErrorInfo, int, char*)
RELAYTEST_FAKE1(LIVESCAN_BeginCapture, int)
RELAYTEST_FAKE2(LIVESCAN_GetFPRawData, int, Bytes)
RELAYTEST_FAKE1(LIVESCAN_EndCapture, int)
RELAYTEST_FAKE1(LIVESCAN_IsSupportCaptWindow, int)
RELAYTEST_FAKE0(LIVESCAN_IsSupportSetup)
RELAYTEST_FAKE0(LIVESCAN_GetVersion)
RELAYTEST_FAKE1(LIVESCAN_GetDesc, char*)
RELAYTEST_FAKE3(LIVESCAN_GetPreviewImageSize, int, int*, int*)
RELAYTEST_FAKE0(LIVESCAN_IsSupportPreview)
RELAYTEST_FAKE2(LIVESCAN_GetPreviewData, int, Bytes)
RELAYTEST_FAKE1(LIVESCAN_SetBeginVideo, LIVESCAN_BeginVideoProc)
RELAYTEST_FAKE1(LIVESCAN_SetEndVideo, LIVESCAN_EndVideoProc)
RELAYTEST_FAKE1(LIVESCAN_SetVideoWindow, VzWindowId)
RELAYTEST_FAKE5(LIVESCAN_SetVideoWindowEx, VzWindowId, int, int, int, int)
RELAYTEST_FAKE2(LIVESCAN_GetFPBmpData, int, Bytes)
RELAYTEST_FAKE1(LIVESCAN_Get_Version, char*)
RELAYTEST_FAKE3(LIVESCAN_FeatureExtractMem, ConstBytes, int, Bytes)
RELAYTEST_FAKE3(LIVESCAN_FeatureMatchMem, ConstBytes, ConstBytes, float*)
RELAYTEST_FAKE3(LIVESCAN_ChangePalette, int, int, ConstBytes)
RELAYTEST_FAKE5(LIVESCAN_SaveToFile, ConstBytes, int, int, const char*, int)
RELAYTEST_FAKE2(LIVESCAN_GetProductInfo, int, ScanProductInfo*)
RELAYTEST_FAKE4(LIVESCAN_BitmapToWSQ, ConstBytes, int, Bytes, int*)
RELAYTEST_FAKE4(LIVESCAN_WSQToBitmap, ConstBytes, int, Bytes, int*)
RELAYTEST_FAKE2(LIVESCAN_SetFrameRate, int, int)
RELAYTEST_FAKE2(LIVESCAN_GetFrameRate, int, int*)
RELAYTEST_FAKE5(LIVESCAN_RawToBmp, ConstBytes, int, int, Bytes, int)
RELAYTEST_FAKE6(LIVESCAN_BmpToRaw, ConstBytes, int, Bytes, int, int*, int*)
RELAYTEST_FAKE2(LIVESCAN_AutoAdjust, int, int)

} // extern "C"
