// The texts camscan hands out: error texts by code and its description (UTF-8).
#pragma once

namespace camscan {

// The text of a code, or null for a code without one.
const char* errorText(int code);
// The text given for every code without one of its own.
const char* unknownErrorText();
const char* descriptionText();

} // namespace camscan
