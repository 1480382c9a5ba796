// What the interface's settings and the SDK's results become on the other side:
// exposure and gain from brightness and contrast, interface codes from SDK results.
#pragma once

namespace camscan {

// Brightness clamped to 0..255: 40 - 8b/50, at least 1 (150 gives 16).
int exposureFromBrightness(int brightness);
// Contrast below 0 gives 1, from 256 on 63, else c/4 at least 1 (200 gives 50).
int gainFromContrast(int contrast);

// 0 success; 4, 9, 255 no camera; 5 bad parameter; 6 no memory; anything else
// "not initialised".
int interfaceCodeFromSdkResult(int sdkResult);
// The results that mean the camera is not there (any more).
bool sdkResultMeansNoDevice(int sdkResult);

} // namespace camscan
