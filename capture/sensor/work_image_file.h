// The sensor dialog's work image: an 8-bit grey BMP as the dialog always wrote it
// (image size and colours-used filled in, palette entries i, i, i, 0), never enhanced.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vz::capture {

// Writes `width` x `height` bytes (top row first) under a temporary name and renames it
// over `path`, so a reader on another thread never sees part of a file. `pixels` is only
// read. 1 when written; 0 otherwise, with "open new.bmp failed" on standard output when
// the file cannot be created.
int writeWorkImage(const std::filesystem::path& path, const std::uint8_t* pixels, int width,
                   int height);

} // namespace vz::capture
