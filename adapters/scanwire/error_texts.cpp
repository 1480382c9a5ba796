#include "adapters/scanwire/error_texts.h"

namespace scanwire {

const char* errorText(int code) {
    // The texts are the interface's own, spelling included.
    static const char* const texts[] = {
        "Initialize DirectShow failure", "Device not found",       "Save file failure",
        "Invalid pamameter",             "Device is running",      "Device not opened",
        "Device has been stoped",        "Access registry error",  "No enough bandwidth",
        "No support the function",
    };
    if (code == 0)
        return "Operation successful";
    if (code <= -272 && code >= -281)
        return texts[-272 - code];
    return "Operation failure";
}

} // namespace scanwire
