// The per-user data-protection service: data sealed with AES-256-GCM under a
// random key of this user, kept in a 0600 file in the config folder. Only the
// same user on the same machine can unseal it.
#pragma once

#include "platform/base64.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Seals `plain`; `context` is bound to the result and must be given again to unseal.
std::optional<std::vector<std::uint8_t>> protectData(std::string_view plain,
                                                     std::string_view context = {},
                                                     std::string* error = nullptr);
// nullopt when the data was altered, sealed under another key or another context.
std::optional<std::string> unprotectData(const std::vector<std::uint8_t>& sealed,
                                         std::string_view context = {},
                                         std::string* error = nullptr);

// The stored form: Base64 text of the sealed bytes.
std::optional<std::string> protectToBase64(std::string_view plain, std::string_view context = {},
                                           std::string* error = nullptr);
std::optional<std::string> unprotectFromBase64(std::string_view base64,
                                               std::string_view context = {},
                                               std::string* error = nullptr);

} // namespace vz
