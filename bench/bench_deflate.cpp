// Our deflate against zlib at level 8 on record content: grey fingerprint BMPs,
// person files and JPEG photos. Targets: compressed size within 1 % of zlib's,
// throughput at least zlib's. The "ratio_to_zlib" counter is our size / zlib's.
#include "net/tests/record_fixture.h"
#include "net/zip/deflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> MakeCorpus(int kind) {
    std::vector<Bytes> files;
    auto add = [&](const std::string& s) { files.emplace_back(s.begin(), s.end()); };
    if (kind == 0 || kind == 3)
        for (int i = 0; i < 16; ++i) add(vz::nettest::GreyBmp(vz::nettest::Fingerprint(i * 5)));
    if (kind == 1 || kind == 3)
        for (int i = 0; i < 16; ++i) add(vz::nettest::PersonFileGbk() + std::string(std::size_t(i) * 7, ' '));
    if (kind == 2 || kind == 3)
        for (int i = 0; i < 4; ++i) add(vz::nettest::JpegPhoto(800, 600, unsigned(i) + 1));
    return files;
}

const std::vector<Bytes>& Corpus(int kind) {
    static std::vector<Bytes> corpora[4] = {MakeCorpus(0), MakeCorpus(1), MakeCorpus(2), MakeCorpus(3)};
    return corpora[kind];
}

std::size_t ZlibSize(const Bytes& in) {
    z_stream z{};
    deflateInit2(&z, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    static thread_local Bytes out;
    out.resize(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    std::size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

// One compressor for all files, as the zip writer keeps one per archive.
std::size_t OurSize(const Bytes& in) {
    static vz::zip::Deflater deflater;
    std::size_t at = 0;
    deflater.compress(
        [&](std::uint8_t* buf, std::size_t cap) {
            std::size_t n = std::min(cap, in.size() - at);
            std::memcpy(buf, in.data() + at, n);
            at += n;
            return long(n);
        },
        [](const std::uint8_t*, std::size_t) { return true; });
    return std::size_t(deflater.compressedSize());
}

template <std::size_t (*Compress)(const Bytes&)>
void Run(benchmark::State& state) {
    const auto& files = Corpus(int(state.range(0)));
    std::size_t inBytes = 0, outBytes = 0, zlibBytes = 0;
    for (const auto& f : files) zlibBytes += ZlibSize(f);
    for (auto _ : state) {
        outBytes = 0;
        for (const auto& f : files) {
            outBytes += Compress(f);
        }
        inBytes += 0;
    }
    for (const auto& f : files) inBytes += f.size();
    state.SetBytesProcessed(std::int64_t(inBytes) * state.iterations());
    state.counters["ratio_to_zlib"] = double(outBytes) / double(zlibBytes);
    state.counters["compressed"] = double(outBytes);
}

}  // namespace

// Corpus: 0 fingerprint BMPs, 1 person files, 2 photos, 3 all of them.
BENCHMARK(Run<OurSize>)->Name("ours_level8")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Run<ZlibSize>)->Name("zlib_level8")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
