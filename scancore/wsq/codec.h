// What the encoder and decoder share beyond the public interface.
#pragma once

#include <cstdint>

#include "scancore/wsq/wsq.h"

namespace vz::wsq::detail {

// Larger images are refused before anything is allocated for them.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
constexpr int kMaxSide = 65535;
constexpr int kHuffmanTables = 8;

// The vector loops get a second build for wider vectors where the processor
// has them, chosen when the library loads. Not under the sanitizers: their runtime is not
// set up yet when the clones' resolvers run at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define WSQ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WSQ_VECTOR_CLONES
#endif

// encode() with a restart marker after every `restartEvery` code symbols.
Encoded encodeWithRestarts(std::span<const std::uint8_t> pixels, int width, int height, int ppi,
                           double bitrate, std::string_view comment, unsigned restartEvery);

}  // namespace vz::wsq::detail
