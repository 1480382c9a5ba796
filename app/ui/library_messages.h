// The message boxes of the suite's libraries (include/library_message.h), shown through
// the program's message interface.
#pragma once

namespace vz::app {

// Shows a library's message; from another thread it is shown later by the interface
// thread, never waited for. Without an application object nothing is shown (the library
// has written it to standard error).
void showLibraryMessage(const char* text, const char* caption, int icon);

} // namespace vz::app
