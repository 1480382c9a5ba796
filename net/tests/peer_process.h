// A test peer (a Python server on loopback) started by the test itself. It
// prints "PORT <n>" when it listens and ends when its standard input closes.
#pragma once

#include <string>
#include <vector>

namespace vz::nettest {

class PeerProcess {
public:
    // Runs Debian's python3 with the script and arguments; waits up to 20 s for the port.
    PeerProcess(const std::string& script, const std::vector<std::string>& args);
    ~PeerProcess();  // closes the peer's input, waits briefly, then kills it
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    unsigned short port() const { return port_; }

private:
    int pid_ = -1;
    int input_ = -1;
    unsigned short port_ = 0;
};

// Runs a shell command with a 60 s bound; returns the exit code and output.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult RunCommand(const std::string& command);

// A loopback port that refuses connections: bound, never listened on.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};
std::string ShellQuote(const std::string& s);

}  // namespace vz::nettest
