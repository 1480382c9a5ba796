// The texts of scanwire's last error codes.
#pragma once

namespace scanwire {

// "Operation failure" for a code without a text of its own.
const char* errorText(int code);

} // namespace scanwire
