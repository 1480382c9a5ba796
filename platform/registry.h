// Per-user registry values, kept in configFolder()/registry.ini: the key path
// ("Software\\Maker\\Product") is the section, the value name the key.
// DWORD values are stored as decimal text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// The file behind the values; nullopt when the config folder is refused.
std::optional<std::filesystem::path> registryFile(std::string* error = nullptr);

std::optional<std::string> registryString(std::string_view keyPath, std::string_view name);
// nullopt when the value is missing or is not an unsigned 32-bit number.
std::optional<std::uint32_t> registryDword(std::string_view keyPath, std::string_view name);

bool setRegistryString(std::string_view keyPath, std::string_view name, std::string_view value,
                       std::string* error = nullptr);
bool setRegistryDword(std::string_view keyPath, std::string_view name, std::uint32_t value,
                      std::string* error = nullptr);
bool deleteRegistryValue(std::string_view keyPath, std::string_view name,
                         std::string* error = nullptr);
bool deleteRegistryKey(std::string_view keyPath, std::string* error = nullptr);

} // namespace vz
