// What the web-service login dialog does, without the dialog: the two fields,
// the remembered hash, the request to "login.asp" and the reading of its reply.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vz::net {

class LoginForm {
public:
    enum class Outcome { FocusUser, FocusPassword, Refused, LoggedIn };
    struct Result {
        Outcome outcome;
        std::string message;  // shown to the operator when Refused
    };

    // `rememberedFile`: the remembered-login file; none means nothing is remembered.
    explicit LoginForm(std::optional<std::filesystem::path> rememberedFile);

    // Fills the fields from the remembered login. The box and the remembered-hash
    // flag are set only when a hash was restored.
    void load();

    std::string user;
    std::string password;
    bool rememberBox = false;

    bool passwordIsRememberedHash() const { return rememberedHash_; }
    // Any edit of the password field: the field now holds what was typed.
    void passwordEdited(const std::string& text);

    // Sends the login to the main server (off the interface thread). On success
    // the agent identity is set and the remembered login saved.
    Result submit(const std::string& host, unsigned port);

private:
    Result readReply(const std::string& reply, const std::string& hash);

    std::optional<std::filesystem::path> rememberedFile_;
    bool rememberedHash_ = false;
};

} // namespace vz::net
