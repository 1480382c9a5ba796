// Texts of the web service's replies written as "\uXXXX" escapes.
#pragma once

#include <string>
#include <string_view>

namespace vz::app {

// Every "\u" with four hexadecimal digits becomes that UTF-16 unit (pairs join
// into one character); everything else is dropped. Texts of five bytes or fewer
// give "". The result is UTF-8.
std::string decodeUnicodeEscapes(std::string_view text);

} // namespace vz::app
