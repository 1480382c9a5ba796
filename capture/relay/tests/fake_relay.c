/* A stand-in relay for the binding tests: the LIVESCAN_* or MOSAIC_* names, built once per
   variant. OMIT_<name> leaves a name out; FAKE_VERSION is what the version query answers;
   the description names the variant, so a test can tell which file was bound. */
#include "livescan.h"
#include "mosaic.h"

#include <string.h>

#ifdef FAKE_LIVESCAN
/* Defines one exported function that ignores its arguments and answers 1. The parameter list comes
   in its own parentheses, so its commas do not split the macro argument, and the casts are joined
   by semicolons for the same reason. Output pointers are never written, so a caller gets success
   but no values. */
#define LS(name, params, args) VZ_EXPORT int VZ_CALL LIVESCAN_##name params { args; return 1; }
#ifndef OMIT_Init
/* Functions without parameters pass (void)0 as a body that does nothing: this line becomes
   LIVESCAN_Init(void) { (void)0; return 1; }. */
LS(Init, (void), (void)0)
#endif
LS(Close, (void), (void)0)
LS(GetChannelCount, (void), (void)0)
LS(SetContrast, (int ch, int v), (void)ch; (void)v)
LS(GetBright, (int ch, int* v), (void)ch; (void)v)
LS(SetBright, (int ch, int v), (void)ch; (void)v)
LS(GetContrast, (int ch, int* v), (void)ch; (void)v)
LS(GetMaxImageSize, (int ch, int* w, int* h), (void)ch; (void)w; (void)h)
LS(GetCaptWindow, (int ch, int* x, int* y, int* w, int* h), (void)ch; (void)x; (void)y; (void)w; (void)h)
#ifndef OMIT_SetCaptWindow
LS(SetCaptWindow, (int ch, int x, int y, int w, int h), (void)ch; (void)x; (void)y; (void)w; (void)h)
#endif
LS(Setup, (void), (void)0)
LS(GetErrorInfo, (int code, char* text), (void)code; (void)text)
LS(BeginCapture, (int ch), (void)ch)
LS(GetFPRawData, (int ch, unsigned char* image), (void)ch; (void)image)
LS(EndCapture, (int ch), (void)ch)
LS(IsSupportCaptWindow, (int ch), (void)ch)
LS(IsSupportSetup, (void), (void)0)
#ifndef OMIT_GetDesc
VZ_EXPORT int VZ_CALL LIVESCAN_GetDesc(char* text) { strcpy(text, FAKE_NAME); return 1; }
#endif
#ifndef OMIT_SetBeginVideo
/* Leaving this name out makes the whole binding fail, while SetCaptWindow and SetEndVideo may be
   absent. */
LS(SetBeginVideo, (LIVESCAN_BeginVideoProc p), (void)p)
#endif
#ifndef OMIT_SetEndVideo
LS(SetEndVideo, (LIVESCAN_EndVideoProc p), (void)p)
#endif
LS(SetVideoWindow, (VzWindowId w), (void)w)
VZ_EXPORT int VZ_CALL LIVESCAN_GetVersion(void) { return FAKE_VERSION; }
#endif

#ifdef FAKE_MOSAIC
/* The same pattern as LS, with the MOSAIC_ prefix. */
#define MC(name, params, args) VZ_EXPORT int VZ_CALL MOSAIC_##name params { args; return 1; }
/* With nothing omitted this half exports 18 names and the live-scan half 22, the counts the
   binding tests expect; a name added here or to a table changes them. */
MC(Init, (void), (void)0)
MC(Close, (void), (void)0)
MC(IsSupportIdentifyFinger, (void), (void)0)
MC(IsSupportImageQuality, (void), (void)0)
MC(IsSupportFingerQuality, (void), (void)0)
MC(IsSupportImageEnhance, (void), (void)0)
MC(IsSupportRollCap, (void), (void)0)
MC(SetRollMode, (int m), (void)m)
MC(Start, (unsigned char* o, int w, int h), (void)o; (void)w; (void)h)
#ifndef OMIT_DoMosaic
MC(DoMosaic, (unsigned char* f, int w, int h), (void)f; (void)w; (void)h)
#endif
MC(Stop, (void), (void)0)
MC(ImageQuality, (unsigned char* f, int w, int h), (void)f; (void)w; (void)h)
MC(FingerQuality, (unsigned char* f, int w, int h), (void)f; (void)w; (void)h)
MC(ImageEnhance, (unsigned char* i, int w, int h, unsigned char* o), (void)i; (void)w; (void)h; (void)o)
MC(IsFinger, (unsigned char* f, int w, int h), (void)f; (void)w; (void)h)
MC(GetErrorInfo, (int code, char* text), (void)code; (void)text)
VZ_EXPORT int VZ_CALL MOSAIC_GetDesc(char* text) { strcpy(text, FAKE_NAME); return 1; }
/* A variant built to answer MCRELAY_UNBOUND exports its names like the others, yet the loader
   closes it and reports it as not found. */
VZ_EXPORT int VZ_CALL MOSAIC_GetVersion(void) { return FAKE_VERSION; }
#endif
