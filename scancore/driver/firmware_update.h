// Writing a new boot image into the scanner's firmware memory.
#pragma once

#include "scancore/driver/scan_device.h"

#include <cstdint>

namespace scancore {

// The image: 16-bit vendor id, 16-bit product id, 16 bits of any value, 16-bit required
// hardware version, 32-bit byte sum of everything after this header, then the boot image
// (an 8-byte boot header and the body).
inline constexpr int kFirmwareHeaderBytes = 12;
inline constexpr int kBootHeaderBytes = 8;
inline constexpr int kFirmwareChunkBytes = 64;
inline constexpr int kFirmwareAttempts = 3;
// Firmware memory is addressed with 16 bits.
inline constexpr int kMaxBootImageBytes = 0x10000;

// 1; -1 for an image that is too short, too long, for another scanner or hardware
// version, or with a wrong sum; -102 when the memory could not be written and verified
// (the boot header then still marks the update as unfinished).
int updateFirmware(ScanDevice& device, const std::uint8_t* image, int length);

} // namespace scancore
