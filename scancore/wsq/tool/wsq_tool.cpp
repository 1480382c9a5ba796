// Runs the codec on files so other WSQ implementations can be checked against it.
//   wsq-tool encode IN.raw WIDTH HEIGHT BITRATE OUT.wsq [PPI]
//   wsq-tool decode IN.wsq OUT.raw        (prints WIDTH HEIGHT)
// Raw files hold 8-bit pixels, rows top first, nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "scancore/wsq/wsq.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inputs are whole files: a device or a pipe could feed the tool without end.
constexpr off_t kMaxInputBytes = off_t{1} << 26;

// Empty on success, else why the file cannot be used.
std::string readFile(const char* path, Bytes& out) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string("cannot read ") + path + ": " + std::strerror(errno);
    struct stat st{};
    std::string problem;
    if (::fstat(fd, &st) != 0) problem = std::string("cannot read ") + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) problem = std::string(path) + " is not a regular file";
    else if (st.st_size > kMaxInputBytes)
        problem = std::string(path) + " is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
    if (problem.empty()) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got != out.size()) problem = std::string("cannot read ") + path + ": it changed while it was read";
    }
    ::close(fd);
    return problem;
}

// A failed write leaves the file that was there before as it was.
bool writeFile(const char* path, const Bytes& data) {
    return vz::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

template <typename T>
bool parse(const char* text, T& v) {
    const std::string s(text);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "wsq-tool: %s\n", message.c_str());
    return 1;
}

int encodeFile(int argc, char** argv) {
    int width = 0, height = 0, ppi = -1;
    double bitrate = 0;
    if (!parse(argv[3], width) || !parse(argv[4], height) || !parse(argv[5], bitrate) ||
        (argc == 8 && !parse(argv[7], ppi)))
        return fail("width, height, bit rate and resolution must be numbers");
    Bytes raw;
    if (const std::string problem = readFile(argv[2], raw); !problem.empty()) return fail(problem);
    if (width <= 0 || height <= 0 || raw.size() != std::size_t(width) * std::size_t(height))
        return fail(std::string(argv[2]) + " does not hold " + argv[3] + " x " + argv[4] + " bytes");
    const vz::wsq::Encoded e = vz::wsq::encode(raw, width, height, ppi, bitrate);
    if (!e.ok()) return fail(e.error);
    if (!writeFile(argv[6], e.bytes)) return fail(std::string("cannot write ") + argv[6]);
    return 0;
}

int decodeFile(char** argv) {
    Bytes file;
    if (const std::string problem = readFile(argv[2], file); !problem.empty()) return fail(problem);
    const vz::wsq::Decoded d = vz::wsq::decode(file);
    if (!d.ok()) return fail(d.error);
    if (!writeFile(argv[3], d.image.pixels)) return fail(std::string("cannot write ") + argv[3]);
    std::printf("%d %d\n", d.image.width, d.image.height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "encode" && (argc == 7 || argc == 8)) return encodeFile(argc, argv);
    if (verb == "decode" && argc == 4) return decodeFile(argv);
    std::fprintf(stderr,
                 "usage: wsq-tool encode IN.raw WIDTH HEIGHT BITRATE OUT.wsq [PPI]\n"
                 "       wsq-tool decode IN.wsq OUT.raw\n");
    return 2;
}
