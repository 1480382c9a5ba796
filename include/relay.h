/* How the relays (liblsrelay.so, libmcrelay.so) bind their targets, and how a host
   tells a usable relay from an unusable one. Plain C.

   Target missing: the target (libscancore.so, librollmix.so) is a link-time
   dependency of the relay, searched in the relay's own folder first ($ORIGIN, as
   DT_RPATH so that it wins over LD_LIBRARY_PATH) and then by the default library
   search. Without it dlopen of the relay fails: the relay refuses to load. None of
   the relay's code runs then, so the host's failed dlopen is the only report.

   Target found but lacking a required name: a constructor cannot fail dlopen, so the
   relay loads but stays unbound. It reports through the library message sink
   (library_message.h) with the error icon: the live-scan relay "Load function error"
   with an empty caption, the mosaic relay "rollmix.dll not found" with the caption
   "Error". It keeps no entry point, and every one of its forwarders returns the
   relay's unbound code below without calling anything.

   The relays export nothing beyond their interface names, so a host asks the
   version query right after loading:

     liblsrelay.so: LIVESCAN_GetVersion() == LSRELAY_UNBOUND  means unbound
     libmcrelay.so: MOSAIC_GetVersion()   == MCRELAY_UNBOUND  means unbound

   and treats an unbound relay as one that did not load (it closes it again).

   The relay holds its target for its life: unloading the relay releases it, and the
   target unloads, running its own teardown, once nothing else holds it.

   Optional names of the live-scan relay, and its four unchecked names, return
   LIVESCAN_ERROR_NOT_IMPLEMENTED (-3) when the target lacks them. */
#ifndef VZ_RELAY_H
#define VZ_RELAY_H

#include "livescan.h"
#include "mosaic.h"

/* Every forwarder of an unbound live-scan relay: "function isn't achieved". */
#define LSRELAY_UNBOUND LIVESCAN_ERROR_NOT_IMPLEMENTED
/* Every forwarder of a mosaic relay without its target: "target library not loaded". */
#define MCRELAY_UNBOUND MOSAIC_ERROR_NO_TARGET

#define LSRELAY_FILE_NAME "liblsrelay.so"
#define MCRELAY_FILE_NAME "libmcrelay.so"
#define LSRELAY_TARGET_FILE_NAME "libscancore.so"
#define MCRELAY_TARGET_FILE_NAME "librollmix.so"

#endif
