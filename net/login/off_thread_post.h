// One form post to the web service on a worker thread. The interface thread
// waits in a local event loop under the wait cursor: it keeps painting, takes no
// input, and returns only once the worker has ended and been joined. Without an
// application the post simply runs on the calling thread.
#pragma once

#include "net/http/http_upload.h"

#include <string>

namespace vz::net {

bool postOffInterfaceThread(CHttpUpload& upload, const std::string& host, const std::string& path,
                            unsigned port);

// True while any such post is waiting: windows do not close under it.
bool offThreadPostRunning();

// A port text as the C library reads it: its leading decimal digits, 0 when none.
unsigned portFromText(const std::string& text);

} // namespace vz::net
