#include "platform/registry.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <charconv>

namespace vz {

std::optional<std::filesystem::path> registryFile(std::string* error) {
    auto folder = configFolder(error);
    if (!folder)
        return std::nullopt;
    return *folder / "registry.ini";
}

std::optional<std::string> registryString(std::string_view keyPath, std::string_view name) {
    auto file = registryFile();
    if (!file)
        return std::nullopt;
    Profile p = Profile::load(*file);
    if (!p.contains(keyPath, name))
        return std::nullopt;
    return p.value(keyPath, name);
}

std::optional<std::uint32_t> registryDword(std::string_view keyPath, std::string_view name) {
    auto text = registryString(keyPath, name);
    if (!text || text->empty())
        return std::nullopt;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return v;
}

bool setRegistryString(std::string_view keyPath, std::string_view name, std::string_view value,
                       std::string* error) {
    auto file = registryFile(error);
    return file && writeProfileString(*file, keyPath, name, value, error);
}

bool setRegistryDword(std::string_view keyPath, std::string_view name, std::uint32_t value,
                      std::string* error) {
    return setRegistryString(keyPath, name, std::to_string(value), error);
}

bool deleteRegistryValue(std::string_view keyPath, std::string_view name, std::string* error) {
    auto file = registryFile(error);
    return file && deleteProfileKey(*file, keyPath, name, error);
}

bool deleteRegistryKey(std::string_view keyPath, std::string* error) {
    auto file = registryFile(error);
    return file && deleteProfileSection(*file, keyPath, error);
}

} // namespace vz
