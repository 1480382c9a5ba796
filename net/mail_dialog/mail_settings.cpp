/*
 * Loads and stores the mail fields as text in one section of the settings file. Reader and writer
 * share the key names and the sealing context, so a password sealed on writing opens again on
 * reading. The password is the one value that gets transformed on the way.
 */
#include "net/mail_dialog/mail_settings.h"

#include "platform/profile.h"
#include "platform/secret_store.h"

#include <utility>

namespace vz::mail {

namespace {

// Limits the five plain fields; the sealed password is read without it, because its text is longer
// than the password itself.
constexpr std::size_t kFieldCapacity = 128;
constexpr const char* kPasswordContext = "vidazo mail password";

} // namespace

MailSettings readMailSettings(const std::filesystem::path& settingsFile)
{
    const Profile ini = Profile::load(settingsFile);
    MailSettings s;
    s.recipient = ini.value(kMailSection, "m_MailTo", "", kFieldCapacity);
    s.user = ini.value(kMailSection, "m_User", "", kFieldCapacity);
    // No public mail server is assumed: a first-time operator names one.
    s.server = ini.value(kMailSection, "m_Smtp", "", kFieldCapacity);
    s.port = ini.value(kMailSection, "m_Port", "25", kFieldCapacity);
    s.message = ini.value(kMailSection, "m_MSG", "", kFieldCapacity);
    const std::string sealed = ini.value(kMailSection, "m_Pwd");
    if (!sealed.empty())
        s.password = unprotectFromBase64(sealed, kPasswordContext).value_or(std::string());
    return s;
}

bool writeMailSettings(const std::filesystem::path& settingsFile, const MailSettings& s, bool savePassword,
                       std::string* error)
{
    // Stays empty when saving is off or no password was given, so the loop below overwrites an
    // earlier sealed value.
    std::string sealed;
    if (savePassword && !s.password.empty()) {
        // Sealing precedes the first write: a failure here leaves the file untouched.
        const auto protectedText = protectToBase64(s.password, kPasswordContext, error);
        if (!protectedText)
            return false;
        sealed = *protectedText;
    }
    const std::pair<const char*, const std::string*> keys[] = {
        {"m_Smtp", &s.server}, {"m_MailTo", &s.recipient}, {"m_User", &s.user},
        {"m_MSG", &s.message}, {"m_Pwd", &sealed},        {"m_Port", &s.port},
    };
    for (const auto& [key, value] : keys)
        if (!writeProfileString(settingsFile, kMailSection, key, *value, error))
            return false;
    return true;
}

} // namespace vz::mail
