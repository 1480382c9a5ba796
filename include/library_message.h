/* Where the message boxes of the suite's libraries go. Plain C.

   A library that has something to tell the operator (a relay whose target lacks a
   function, a camera module that cannot be opened) writes the text to standard error
   and, when the host program offers one, hands it to the host's message interface: the
   host defines and exports from its executable

     VZ_EXTERN_C void VzLibraryMessage(const char* text, const char* caption, int icon);

   (texts UTF-8; icon one of the values below), which the library finds in the global
   symbol scope at the time of the message. Hosts without it get standard error only.
   The handler may be called from any thread and from inside dlopen. */
#ifndef VZ_LIBRARY_MESSAGE_H
#define VZ_LIBRARY_MESSAGE_H

#include "vz_export.h"

#define VZ_MESSAGE_ICON_NONE        0
#define VZ_MESSAGE_ICON_INFORMATION 1
#define VZ_MESSAGE_ICON_WARNING     2
#define VZ_MESSAGE_ICON_ERROR       3

#define VZ_LIBRARY_MESSAGE_HANDLER "VzLibraryMessage"

typedef void (*VzLibraryMessageFn)(const char* text, const char* caption, int icon);

#endif
