// Fuzz target for the download client's reading of a response header: the input is
// what a server sends, through a loopback connection, and every question the client
// asks of the header (status, fields, lines) is asked of it.
#include "net/http/http_socket.h"

#include "net/tests/fuzz_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return;
        data += n;
        size -= std::size_t(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vz::nettest::FuzzListener listener;
    static const bool quiet = (CHttpSocket::SetErrorReporter([](const std::string&) {}), true);
    (void)quiet;
    // Larger answers would not fit the socket buffers of this one-thread exchange.
    if (size > 32768) return 0;
    CHttpSocket client;
    if (client.Socket() == 0 || client.Connect("127.0.0.1", listener.port) == 0) std::abort();
    const int server = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (server < 0) std::abort();
    writeAll(server, data, size);
    ::shutdown(server, SHUT_WR);

    long length = 0;
    client.FormatRequestHeader("127.0.0.1", "/file.zip", length, nullptr, nullptr, 100, 0);
    if (length == 0 || client.SendRequest() == 0) std::abort();
    int headerLength = 0;
    const char* header = client.GetResponseHeader(headerLength);
    if (headerLength < 0 || headerLength >= CHttpSocket::kBufferSize || header[headerLength] != '\0') std::abort();
    const int status = client.GetServerState();
    if (status != -1 && (status < 0 || status > 999)) std::abort();
    char value[64];
    for (const char* field : {"Content-Length", "Content-Range", "Location", "Transfer-Encoding", ""}) {
        const int n = client.GetField(field, value, sizeof value);
        if (n >= int(sizeof value) || (n >= 0 && value[n] != '\0')) std::abort();
    }
    char line[128];
    for (int lines = 0; client.GetResponseLine(line, sizeof line) >= 0; ++lines)
        if (lines > CHttpSocket::kBufferSize) std::abort();
    char body[256];
    while (client.Receive(body, sizeof body) > 0) {
    }
    vz::nettest::resetConnection(server);
    client.CloseSocket();
    return 0;
}
