// Texts the main window's web-service requests build or receive.
#pragma once

#include <string>
#include <string_view>

namespace vz::app {

// A form value as the service's pages expect it: every UTF-16 unit an ASCII
// letter or digit as it is, a unit of 256 or more "%u" and its lower-case hex
// value, any other "%" and two lower-case hex digits.
std::string escapeForForm(std::string_view utf8);

// True when the text is exactly `length` decimal digits.
bool isDigits(std::string_view text, std::size_t length);

// The report page's token: "<report number>/<phone>", every byte combined with
// kReportTokenByte and written as two lower-case hex digits.
inline constexpr unsigned char kReportTokenByte = 0x37;
std::string reportViewToken(std::string_view reportNumber, std::string_view phone);

// A text from the service as it may stand in a one-line field: control
// characters (line breaks included) dropped.
std::string singleLineText(std::string_view utf8);

} // namespace vz::app
