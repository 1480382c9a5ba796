// The remembered web-service login: the file "vrtk.ds" in the per-user
// twain_32 folder, section "varnofx". The password hash is kept only sealed by
// the per-user data-protection layer, as Base64 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vz::net {

struct RememberedLogin {
    std::string user;   // "LogInUser"
    std::string hash;   // the unsealed "ppp"; empty when none could be restored
};

// configFolder/twain_32/vrtk.ds; nullopt when the folder cannot be used.
std::optional<std::filesystem::path> rememberedLoginFile();

// A hash counts only when "sss" is "1" and "ppp" unseals to 32 hexadecimal digits.
RememberedLogin readRememberedLogin(const std::filesystem::path& file);

// "LogInUser" := user; with a hash "sss" := "1" and "ppp" := the sealed hash,
// without one "sss" := "0" and "ppp" := "". A hash that cannot be sealed is not
// remembered.
bool saveRememberedLogin(const std::filesystem::path& file, const std::string& user,
                         const std::optional<std::string>& hash, std::string* error = nullptr);

} // namespace vz::net
