// Background shading: a table of per-block offsets from the background grey, stored in the
// scanner's reserved memory or learned from frames without a finger, scaled to each frame's
// background level and added to its pixels.
#pragma once

#include "scancore/driver/capture_window.h"
#include "scancore/imaging/block_map.h"

#include <cstdint>
#include <vector>

namespace scancore {

inline constexpr int kShadingRecordOffset = 872;
inline constexpr int kShadingTableOffset = 888;
inline constexpr int kShadingRecordBytes = 16;

class Shading {
public:
    // Number of table bytes the record at 872 announces; 0 when the record is not valid or
    // its table would not fit the reserved area.
    static int storedTableBytes(const std::uint8_t* record16);
    // Takes a table from the device; false (state unchanged) when it does not fit the record.
    bool loadStored(const std::uint8_t* record16, const std::uint8_t* table, int bytes);

    void reset();          // forgets a learned table; a stored one stays
    void clear();          // forgets everything
    bool valid() const { return valid_; }
    bool fromDevice() const { return fromDevice_; }
    int learnedLevel() const { return bestLevel_; }
    const std::vector<int>& baseTable() const { return base_; }

    // Learns a table from a frame without a finger (640 x 640, level L).
    void learn(const std::uint8_t* image, int width, int height, int level);
    // The two halves of learn: whether a frame at `level` may teach a table (its block
    // analysis is needed then), and learning from it given its foreground block count.
    bool wantsToLearn(int width, int height, int level) const;
    void learn(const std::uint8_t* image, int width, int height, int level, int foreground);
    // Adds the table, scaled for `level`, to the pixels inside `window`.
    void apply(std::uint8_t* image, int width, int height, int level, const CaptureWindow& window);

private:
    void rescale(int level);

    std::vector<int> base_, scaled_;
    int blockWidth_ = kBlock, blockHeight_ = kBlock, columns_ = 0, rows_ = 0;
    int tableLevel_ = 0;     // level the base table belongs to; 0 means do not scale
    int scaledFor_ = -1;
    bool valid_ = false, fromDevice_ = false;
    int bestLevel_ = -1, bestCount_ = 65535;
};

} // namespace scancore
