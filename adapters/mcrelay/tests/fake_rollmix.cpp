// A scripted librollmix.so with the eighteen names the relay forwards; the build
// leaves one out of a variant through a version script.
#include "mosaic.h"
#include "adapters/lsrelay/tests/fake_target.h"

namespace {

relaytest::FakeScript& fakeScript()
{
    static relaytest::FakeScript script;
    return script;
}

using Bytes = unsigned char*;

} // namespace

extern "C" {

VZ_EXPORT relaytest::FakeScript* FakeTarget_Script() { return &fakeScript(); }

RELAYTEST_FAKE0(MOSAIC_Init)
RELAYTEST_FAKE0(MOSAIC_Close)
RELAYTEST_FAKE0(MOSAIC_IsSupportIdentifyFinger)
RELAYTEST_FAKE0(MOSAIC_IsSupportImageQuality)
RELAYTEST_FAKE0(MOSAIC_IsSupportFingerQuality)
RELAYTEST_FAKE0(MOSAIC_IsSupportImageEnhance)
RELAYTEST_FAKE0(MOSAIC_IsSupportRollCap)
RELAYTEST_FAKE1(MOSAIC_SetRollMode, int)
RELAYTEST_FAKE3(MOSAIC_Start, Bytes, int, int)
RELAYTEST_FAKE3(MOSAIC_DoMosaic, Bytes, int, int)
RELAYTEST_FAKE0(MOSAIC_Stop)
RELAYTEST_FAKE3(MOSAIC_ImageQuality, Bytes, int, int)
RELAYTEST_FAKE3(MOSAIC_FingerQuality, Bytes, int, int)
RELAYTEST_FAKE4(MOSAIC_ImageEnhance, Bytes, int, int, Bytes)
RELAYTEST_FAKE3(MOSAIC_IsFinger, Bytes, int, int)
RELAYTEST_FAKE2(MOSAIC_GetErrorInfo, int, char*)
RELAYTEST_FAKE0(MOSAIC_GetVersion)
RELAYTEST_FAKE1(MOSAIC_GetDesc, char*)

} // extern "C"
