#include "net/login/login_form.h"

#include "net/http/http_upload.h"
#include "net/login/agent_identity.h"
#include "net/login/off_thread_post.h"
#include "net/login/remembered_login.h"
#include "net/login/web_reply.h"
#include "net/md5/md5.h"

namespace vz::net {
namespace {

constexpr const char* kServerFault = "服务端异常";

} // namespace

LoginForm::LoginForm(std::optional<std::filesystem::path> rememberedFile)
    : rememberedFile_(std::move(rememberedFile))
{
}

void LoginForm::load()
{
    RememberedLogin remembered;
    if (rememberedFile_)
        remembered = readRememberedLogin(*rememberedFile_);
    user = remembered.user;
    password = remembered.hash;
    rememberedHash_ = !remembered.hash.empty();
    rememberBox = rememberedHash_;
}

void LoginForm::passwordEdited(const std::string& text)
{
    password = text;
    rememberedHash_ = false;
}

LoginForm::Result LoginForm::submit(const std::string& host, unsigned port)
{
    if (user.empty())
        return {Outcome::FocusUser, {}};
    if (password.empty())
        return {Outcome::FocusPassword, {}};
    const std::string hash = rememberedHash_ ? password : Md5Hex(password);

    CHttpUpload upload;
    upload.AddField("usertype", "2");
    upload.AddField("pwd", hash);
    upload.AddField("username", user);
    upload.AddField("version", "1.1");
    if (!postOffInterfaceThread(upload, host, "login.asp", port))
        return {Outcome::Refused, "向服务端发送登录信息异常!\n" + upload.ErrorText()};
    return readReply(upload.ResponseText(), hash);
}

LoginForm::Result LoginForm::readReply(const std::string& reply, const std::string& hash)
{
    const auto root = parseReplyObject(reply);
    if (!root || textMember(*root, "rtn") != std::optional<std::string>("ok"))
        return {Outcome::Refused, kServerFault};
    const auto err = textMember(*root, "err");
    if (!err)
        return {Outcome::Refused, kServerFault};
    if (err->find("成功") == std::string::npos)
        return {Outcome::Refused, *err};
    const auto name = textMember(*root, "name");
    const auto xm = textMember(*root, "xm");
    const auto uid = textMember(*root, "uid");
    // Without an id nobody would count as logged in.
    if (!name || !xm || !uid || uid->empty())
        return {Outcome::Refused, kServerFault};

    setAgentIdentity({*uid, *name, *xm, "2"});
    if (rememberedFile_)
        saveRememberedLogin(*rememberedFile_, agentIdentity().name,
                            rememberBox ? std::optional<std::string>(hash) : std::nullopt);
    return {Outcome::LoggedIn, {}};
}

} // namespace vz::net
