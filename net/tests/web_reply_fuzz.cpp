// Fuzz target for the web service's JSON replies: the input is one reply body, read
// by the shared reply helpers, by the version check and the upload confirmation
// directly, and by the login form as the body of the service's answer to a login
// posted over a loopback connection.
#include "app/core/version_check.h"
#include "net/login/agent_identity.h"
#include "net/login/login_form.h"
#include "net/login/web_reply.h"
#include "net/tests/fuzz_listener.h"
#include "net/upload/upload_job.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace vz::net;

// Reads one request (headers and the body its Content-Length names) and answers it
// with `body`.
void serve(int listening, std::string_view body) {
    const int fd = vz::nettest::acceptConnection(listening, timeval{2, 0});
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    std::size_t headerEnd = std::string::npos, wanted = std::string::npos;
    while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, std::size_t(n));
        if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const std::size_t at = request.find("Content-Length:");
            wanted = headerEnd + 4 + (at < headerEnd ? std::strtoul(request.c_str() + at + 15, nullptr, 10) : 0);
        }
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    vz::nettest::resetConnection(fd);
}

// What the program reads of a reply object, member by member.
void readMembers(const Json::Value& root) {
    for (const char* key : {"rtn", "err", "name", "xm", "uid", "remark"}) (void)textMember(root, key);
    (void)replySucceeded(root);
    if (const Json::Value* info = objectMember(root, "info")) {
        for (const char* key : {"name", "Province", "city", "Region", "reportName", "status_name", "birthday"})
            (void)textMember(*info, key);
        for (const char* key : {"sex", "age", "status"}) (void)integerMember(*info, key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vz::nettest::FuzzListener listener;
    if (size > 65536) return 0;
    const std::string reply(reinterpret_cast<const char*>(data), size);

    // Texts of a reply are shown as UTF-8, whatever the server sent.
    const std::string text = replyTextAsUtf8(reply);
    if (replyTextAsUtf8(text) != text) std::abort();
    if (const auto root = parseReplyObject(reply)) readMembers(*root);
    (void)vz::app::parseVersionInfo(reply);
    (void)uploadConfirmed(200, reply);

    std::thread server(serve, listener.fd, std::string_view(reply));
    LoginForm form(std::nullopt);
    form.user = "operator";
    form.password = "secret";
    const LoginForm::Result result = form.submit("127.0.0.1", listener.port);
    server.join();
    // A login counts only with an agent id; a refusal leaves nobody logged in.
    if ((result.outcome == LoginForm::Outcome::LoggedIn) != agentLoggedIn()) std::abort();
    clearAgentIdentity();
    return 0;
}
