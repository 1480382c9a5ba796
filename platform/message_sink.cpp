#include "platform/message_sink.h"

#include <dlfcn.h>

#include <cstdio>

namespace vz {

void libraryMessage(const std::string& text, const std::string& caption, int icon)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // Looked up at the time of the message: the host may install it after we loaded.
    auto handler = reinterpret_cast<VzLibraryMessageFn>(dlsym(RTLD_DEFAULT, VZ_LIBRARY_MESSAGE_HANDLER));
    if (handler)
        handler(text.c_str(), caption.c_str(), icon);
}

} // namespace vz
