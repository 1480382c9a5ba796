// Raw deflate (RFC 1951) compressor at level 8: one stream per call, no zlib or
// gzip wrapper. Input is pulled through a read function and output pushed through
// a write function in pieces of up to 16384 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vz::zip {

struct DeflateState;

class Deflater {
public:
    // Fills buf with up to cap bytes; returns the count, 0 at the end, -1 on error.
    using ReadFn = std::function<long(std::uint8_t* buf, std::size_t cap)>;
    // Takes count bytes; false stops the stream.
    using WriteFn = std::function<bool(const std::uint8_t* data, std::size_t count)>;

    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses everything read into one final-terminated stream. The state is
    // reset at the start, so one Deflater serves any number of streams.
    // False when reading or writing failed or an internal check tripped (error()).
    bool compress(const ReadFn& read, const WriteFn& write);

    std::uint64_t compressedSize() const;  // bytes of the last stream
    const std::string& error() const;      // text of the last failed check, or empty

private:
    std::unique_ptr<DeflateState> state_;
};

// Whole buffer in, whole stream out (tests and benchmarks).
std::vector<std::uint8_t> DeflateBytes(const std::uint8_t* data, std::size_t size);

}  // namespace vz::zip
