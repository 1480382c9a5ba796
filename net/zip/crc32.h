// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vz::zip {

// Continues crc (0 for a fresh start) over the bytes.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t length);

}  // namespace vz::zip
