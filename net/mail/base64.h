// Base64 of RFC 4648 with '=' padding and no line breaks, as the mail client speaks it.
#pragma once

#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// Stops at the first '=' or at the first character outside the alphabet.
std::string Base64Decode(std::string_view text);
