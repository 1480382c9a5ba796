// Mailing one record: the archive is made in a fresh private folder, sent as the
// attachment of one mail through the SMTP client on a worker thread, and removed
// afterwards whatever happened. No window: the dialog gets texts by callback.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vz::mail {

struct RecordMail {
    std::string recordName;               // names the archive and the subject
    std::filesystem::path recordFolder;
    std::string recipient, server, user, password, message;
    unsigned short port = 25;
    int security = 0;                     // the SMTP client's security type; see securityForPort
    std::filesystem::path temporaryRoot;  // private: the archive's folder is made inside
    std::string extraCaFile;              // one more certificate authority for TLS (tests)
};

// The sender: the login when it is an address already, else the login, "@" and
// the server name in lower case with every "smtp." removed.
std::string senderAddress(const std::string& login, const std::string& server);
// TLS from the start on 465; anywhere else STARTTLS, which falls back to a plain
// session only when the server does not offer it.
int securityForPort(unsigned short port);
// The port text as the dialog takes it: a decimal number in 1..65535.
std::optional<unsigned short> parsePort(const std::string& text);
std::string mailSubject(const std::string& recordName);

// Runs the whole sending on the calling thread. `status` receives "发送..."
// once the archive is made; the result is the dialog's final text.
std::string sendRecordMail(const RecordMail& mail, const std::function<void(const std::string&)>& status);

// One sending at a time on its own thread.
class RecordMailer {
public:
    using Status = std::function<void(const std::string& text, bool finished)>;

    RecordMailer() = default;
    ~RecordMailer();  // waits for a sending to end: the client cannot be interrupted
    RecordMailer(const RecordMailer&) = delete;
    RecordMailer& operator=(const RecordMailer&) = delete;

    // False while a sending runs. `status` is called on the worker thread.
    bool start(RecordMail mail, Status status);
    bool running() const { return running_; }
    void wait();

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace vz::mail
