// The bytes of one image file, as a picture control holds them, and the turn of
// an 8-bit BMP file by 180 degrees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vz::app {

// Larger files are refused: the scanner and camera images are far below this.
inline constexpr std::uintmax_t kMaxImageFileBytes = 64u << 20;

class ImageFileData {
public:
    // Reads the whole file. -1 when it cannot be opened (or is too large), else 0;
    // a short read also leaves the data empty. The data is emptied first.
    int load(const std::filesystem::path& file);
    // Replaces `file` with the bytes, whole or not at all; the number written, 0
    // when empty or not writable (the old file then stays as it was).
    std::int64_t save(const std::filesystem::path& file) const;
    void clear() { bytes_.clear(); }

    bool empty() const { return bytes_.empty(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // From the BMP headers: 0 when there are no such bytes.
    std::int32_t width() const;
    std::int32_t height() const;

private:
    std::int32_t field(std::size_t offset) const;
    std::vector<std::uint8_t> bytes_;
};

// Writes `source` (an 8-bit BMP with a 256-entry palette) turned by 180 degrees to
// `destination`, which may be the same file. Anything else, an unreadable source or
// an uncreatable destination leaves the destination as it was. False then, also
// when the write fails part-way: the destination is replaced whole or not at all.
bool rotateBmp180(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace vz::app
