// libmcrelay.so: every mosaic call goes, unchanged, to librollmix.so.
#include "mosaic.h"
#include "relay.h"
#include "adapters/mcrelay/mcrelay_functions.h"

#define RELAY_FUNCTIONS MCRELAY_FUNCTIONS
#define RELAY_TARGET_FILE MCRELAY_TARGET_FILE_NAME
#define RELAY_MISSING_RESULT(binding) MCRELAY_UNBOUND
// An incomplete rollmix is as good as none.
#define RELAY_UNBOUND_TEXT "rollmix.dll not found"
#define RELAY_UNBOUND_CAPTION "Error"
// The twin of the live-scan relay: one body for both.
#include "adapters/lsrelay/relay_forwarding.h"
