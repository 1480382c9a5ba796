// Base64 of RFC 4648 (alphabet with '+' and '/', '=' padding), written without line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
inline std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    return base64Encode(std::span<const std::uint8_t>(bytes));
}

// Whole text: white space is skipped; nullopt for any other stray character, data
// after the padding, or a length that is not a multiple of 4.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// The leading run of alphabet characters only: stops at the first '=' or other
// character, and drops the bits of an unfinished byte. For texts that may trail
// other data, such as a server's reply line.
std::string base64DecodeLeading(std::string_view text);

} // namespace vz
