// liblsrelay.so: every live-scan call goes, unchanged, to libscancore.so.
#include "livescan.h"
#include "relay.h"
#include "adapters/lsrelay/lsrelay_functions.h"

#define RELAY_FUNCTIONS LSRELAY_FUNCTIONS
#define RELAY_TARGET_FILE LSRELAY_TARGET_FILE_NAME
#define RELAY_MISSING_RESULT(binding) \
    ((binding) == Binding::Required ? LSRELAY_UNBOUND : LIVESCAN_ERROR_NOT_IMPLEMENTED)
// The target was found, so there is no second "not found" message.
#define RELAY_UNBOUND_TEXT "Load function error"
#define RELAY_UNBOUND_CAPTION ""
#include "adapters/lsrelay/relay_forwarding.h"
