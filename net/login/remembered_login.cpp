#include "net/login/remembered_login.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/secret_store.h"

#include <cctype>

namespace vz::net {
namespace {

constexpr const char* kSection = "varnofx";
constexpr const char* kSealContext = "vrtk.ds/ppp";
constexpr std::size_t kUserCapacity = 64;

bool isHash(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> rememberedLoginFile()
{
    const auto folder = twainFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "vrtk.ds";
}

RememberedLogin readRememberedLogin(const std::filesystem::path& file)
{
    const Profile ini = Profile::load(file);
    RememberedLogin login;
    login.user = ini.value(kSection, "LogInUser", "", kUserCapacity);
    if (ini.value(kSection, "sss") == "1") {
        const auto hash = unprotectFromBase64(ini.value(kSection, "ppp"), kSealContext);
        if (hash && isHash(*hash))
            login.hash = *hash;
    }
    return login;
}

bool saveRememberedLogin(const std::filesystem::path& file, const std::string& user,
                         const std::optional<std::string>& hash, std::string* error)
{
    Profile ini = Profile::load(file);
    std::optional<std::string> sealed;
    if (hash)
        sealed = protectToBase64(*hash, kSealContext, error);
    return ini.setValue(kSection, "LogInUser", user, error) &&
           ini.setValue(kSection, "sss", sealed ? "1" : "0", error) &&
           ini.setValue(kSection, "ppp", sealed ? *sealed : std::string(), error) && ini.save(file, error);
}

} // namespace vz::net
