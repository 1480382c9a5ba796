// The texts of the interface's codes and its description, in English and Chinese (UTF-8).
#pragma once

namespace scancore {

bool errorTextKnown(int code);
// The text of a known code; any other code gives the "invalid error code" text.
const char* errorText(int code, bool chinese);
const char* description(bool chinese, bool standardImageSize);

} // namespace scancore
