// Little-endian fields of file headers and wire records, read and written at a
// byte pointer whatever the host's byte order.
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

inline std::uint16_t readLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::int16_t readLe16Signed(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(readLe16(p));
}

inline std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::int32_t readLe32Signed(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(readLe32(p));
}

inline void writeLe16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeLe32(std::uint8_t* p, std::uint32_t v)
{
    writeLe16(p, v);
    writeLe16(p + 2, v >> 16);
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    appendLe16(out, v);
    appendLe16(out, v >> 16);
}

} // namespace vz
