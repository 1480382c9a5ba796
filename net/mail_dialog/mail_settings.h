// The mail dialog's settings: section "邮箱" of the settings file, with the
// password kept sealed by the per-user data-protection layer.
#pragma once

#include <filesystem>
#include <string>

namespace vz::mail {

inline constexpr const char* kMailSection = "邮箱";

struct MailSettings {
    std::string recipient;  // "m_MailTo"
    std::string user;       // "m_User"
    std::string server;     // "m_Smtp"
    std::string port = "25";  // "m_Port", as text until the dialog checks it
    std::string password;   // "m_Pwd", in clear only in memory
    std::string message;    // "m_MSG"
};

// Missing keys give their defaults. A stored password that cannot be unsealed
// (another user's, altered, or an old clear text) reads as empty.
MailSettings readMailSettings(const std::filesystem::path& settingsFile);

// Writes every key; "m_Pwd" holds the sealed password when `savePassword`,
// else it is emptied. False with `error` when the file cannot be written.
bool writeMailSettings(const std::filesystem::path& settingsFile, const MailSettings& settings,
                       bool savePassword, std::string* error = nullptr);

} // namespace vz::mail
