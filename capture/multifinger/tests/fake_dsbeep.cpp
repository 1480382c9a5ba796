// The tests' beep library: counts the beeps instead of sounding them.
#include "capture/multifinger/gbms_api.h"
#include "capture/multifinger/tests/fake_gbms_control.h"

#include <atomic>

namespace {
// Atomic, so that a beep may come from another thread than the one that reads the values.
std::atomic<int> beeps{0};
std::atomic<int> lastFrequency{0};
std::atomic<int> lastDuration{0};
} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL DSBeep_Beep(int frequency, int durationMs)
{
    // Both values are stored before the count goes up, so a reader that sees the new count also
    // finds that beep's values.
    lastFrequency = frequency;
    lastDuration = durationMs;
    ++beeps;
    return 1;
}

VZ_EXPORT int DsBeepFake_Count(void) { return beeps; }
VZ_EXPORT void DsBeepFake_Reset(void) { beeps = 0; lastFrequency = 0; lastDuration = 0; }
VZ_EXPORT int DsBeepFake_LastFrequency(void) { return lastFrequency; }
VZ_EXPORT int DsBeepFake_LastDuration(void) { return lastDuration; }

}
