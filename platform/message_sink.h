// The message boxes of the suite's libraries: standard error, and the host program's
// message interface when it exports one (include/library_message.h).
#pragma once

#include "library_message.h"  // include/: the handler's name and icons

#include <string>

namespace vz {

// Writes "caption: text" to standard error and hands the message to the host's handler,
// if the process has one.
void libraryMessage(const std::string& text, const std::string& caption, int icon);

} // namespace vz
