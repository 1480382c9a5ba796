// Two builds of this file (PROBE_LETTER 'A' and 'B') export the same names.
#include "vz_export.h"

namespace {
int counter = 0;
}

VZ_EXTERN_C VZ_EXPORT int VZ_CALL vz_probe_which(void) { return PROBE_LETTER; }

// An internal call to an exported name: it must stay in this library.
VZ_EXTERN_C VZ_EXPORT int VZ_CALL vz_probe_through(void) { return vz_probe_which(); }

VZ_EXTERN_C VZ_EXPORT int VZ_CALL vz_probe_bump(void) { return ++counter; }

VZ_EXTERN_C int vz_probe_unmarked(void) { return PROBE_LETTER; }
