// A small HTTP/1.1 GET client over a TCP socket, with an optional byte range
// for resuming. Failed calls are reported as a text naming the call.
#pragma once

#include "vz_export.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

class VZ_EXPORT CHttpSocket {
public:
    static constexpr int kBufferSize = 1024;

    CHttpSocket();
    CHttpSocket(const CHttpSocket& other);  // buffers, port and address; not the connection
    CHttpSocket& operator=(const CHttpSocket& other);
    virtual ~CHttpSocket();

    int Socket();
    // Resolves and connects; 0 for a null host or any failure.
    int Connect(const char* host, int port);
    // Builds the request in the request buffer. Path, host, cookie and referer
    // holding a line break, or a request that does not fit the buffer, give an
    // empty request (length 0). `serverType` does not change the text.
    const char* FormatRequestHeader(const char* host, const char* path, long& length,
                                    const char* cookie = nullptr, const char* referer = nullptr,
                                    long from = 0, long to = 0, int serverType = 0);
    int GetRequestHeader(char* buffer, int size) const;
    // Sends data (the request buffer when null; length 0 = its text length), then
    // reads the response header.
    int SendRequest(const char* data = nullptr, long length = 0);
    // kind 0: receive time-out, kind 1: send time-out.
    int SetTimeout(int milliseconds, int kind = 0);
    // Every later wait (connect, header, body) ends by this time, however the
    // server paces its bytes.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    // A set flag (from any thread) ends the wait under way within a tenth of a
    // second, as a failure.
    void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    const char* GetResponseHeader(int& length);
    // Copies the next header line (with its LF); -1 at the end, which rewinds.
    int GetResponseLine(char* buffer, int size);
    // Value of the named field (any case, blanks around the value dropped), at
    // most size-1 characters; -1 when there is no header or no such field.
    int GetField(const char* name, char* buffer, int size);
    // The status code of a well-formed status line ("HTTP/1.1 200 OK", or with
    // no reason phrase), else -1.
    int GetServerState();
    int Receive(char* buffer, int size);
    int CloseSocket();

    // False when the header had no end within the buffer (it was cut).
    bool ResponseHeaderComplete() const { return headerComplete_; }
    bool Connected() const { return connected_; }

    // Where failure texts go (the program shows them in a message box with the
    // caption "错误"); by default they go to the error stream.
    static void SetErrorReporter(std::function<void(const std::string& text)> reporter);

private:
    void report(const char* text) const;
    void readResponseHeader();
    // 0 readable or writable, 1 timed out (its own time-out or the deadline),
    // -1 cancelled or failed.
    int waitFor(short events, int timeoutMs) const;

    int socket_ = -1;
    char request_[kBufferSize] = {};
    char header_[kBufferSize] = {};
    int port_ = 0;
    char address_[256] = {};
    bool connected_ = false;
    int readPosition_ = 0;
    bool headerReceived_ = false;
    int headerLength_ = 0;
    bool headerComplete_ = false;
    long requestLength_ = 0;
    int receiveTimeoutMs_ = 0;  // 0: none
    int sendTimeoutMs_ = 0;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* cancel_ = nullptr;
};
