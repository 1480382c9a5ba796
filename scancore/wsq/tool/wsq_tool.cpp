// Runs the codec on files so other WSQ implementations can be checked against it.
//   wsq-tool encode IN.raw WIDTH HEIGHT BITRATE OUT.wsq [PPI]
//   wsq-tool decode IN.wsq OUT.raw        (prints WIDTH HEIGHT)
// Raw files hold 8-bit pixels, rows top first, nothing else.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scancore/wsq/wsq.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool readFile(const char* path, Bytes& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

bool writeFile(const char* path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f.flush());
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
    if (!readFile(argv[2], raw)) return fail(std::string("cannot read ") + argv[2]);
    if (width <= 0 || height <= 0 || raw.size() != std::size_t(width) * std::size_t(height))
        return fail(std::string(argv[2]) + " does not hold " + argv[3] + " x " + argv[4] + " bytes");
    const vz::wsq::Encoded e = vz::wsq::encode(raw, width, height, ppi, bitrate);
    if (!e.ok()) return fail(e.error);
    if (!writeFile(argv[6], e.bytes)) return fail(std::string("cannot write ") + argv[6]);
    return 0;
}

int decodeFile(char** argv) {
    Bytes file;
    if (!readFile(argv[2], file)) return fail(std::string("cannot read ") + argv[2]);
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
