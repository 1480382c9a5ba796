#include "scancore/driver/shading.h"

#include "scancore/driver/device_memory.h"
#include "scancore/driver/distortion.h"

#include "platform/le_bytes.h"

#include <algorithm>
#include <cmath>

namespace scancore {
namespace {

bool learningFrozen(int level) { return level >= 221 && level <= 229; }

} // namespace

int Shading::storedTableBytes(const std::uint8_t* r) {
    if (!r || r[0] != 0x42 || r[1] != 0x4B || r[2] != 0x31 || r[3] != 0x30)
        return 0;
    if (vz::readLe16(r + 4) != kOutputSide || vz::readLe16(r + 6) != kOutputSide)
        return 0;
    int bw = vz::readLe16(r + 8), bh = vz::readLe16(r + 10);
    if (bw < 1 || bw > kOutputSide || bh < 1 || bh > kOutputSide)
        return 0;
    int bytes = ((kOutputSide + bw - 1) / bw) * ((kOutputSide + bh - 1) / bh);
    // Small blocks make a table larger than the reserved area that holds it.
    if (kShadingTableOffset + bytes > kReservedBytes)
        return 0;
    return bytes;
}

bool Shading::loadStored(const std::uint8_t* record, const std::uint8_t* table, int bytes) {
    int need = storedTableBytes(record);
    if (need == 0 || !table || bytes < need)
        return false;
    blockWidth_ = vz::readLe16(record + 8);
    blockHeight_ = vz::readLe16(record + 10);
    columns_ = (kOutputSide + blockWidth_ - 1) / blockWidth_;
    rows_ = (kOutputSide + blockHeight_ - 1) / blockHeight_;
    base_.assign(need, 0);
    for (int i = 0; i < need; ++i)
        base_[i] = static_cast<std::int8_t>(table[i]);
    tableLevel_ = 0;
    scaledFor_ = -1;
    valid_ = true;
    fromDevice_ = true;
    return true;
}

void Shading::reset() {
    if (fromDevice_) {
        scaledFor_ = -1;
        return;
    }
    base_.clear();
    scaled_.clear();
    valid_ = false;
    scaledFor_ = -1;
    bestLevel_ = -1;
    bestCount_ = 65535;
}

void Shading::clear() {
    fromDevice_ = false;
    reset();
}

bool Shading::wantsToLearn(int width, int height, int level) const {
    if (fromDevice_ || width != kOutputSide || height != kOutputSide)
        return false;
    if (bestLevel_ >= 0 && learningFrozen(bestLevel_))
        return false;
    return level >= 226 && level < 256 && (bestLevel_ < 0 || level <= bestLevel_);
}

void Shading::learn(const std::uint8_t* image, int width, int height, int level) {
    if (!wantsToLearn(width, height, level))
        return;
    BlockMap map;
    learn(image, width, height, level, analyzeBlocks(image, width, height, level, map).foreground);
}

void Shading::learn(const std::uint8_t* image, int width, int height, int level, int count) {
    if (!wantsToLearn(width, height, level))
        return;
    bool better = bestLevel_ < 0 || level < bestLevel_ || (level == bestLevel_ && count < bestCount_);
    if (!better || count >= 64)
        return;

    blockWidth_ = blockHeight_ = kBlock;
    columns_ = width / kBlock;
    rows_ = height / kBlock;
    base_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
    for (int by = 0; by < rows_; ++by)
        for (int bx = 0; bx < columns_; ++bx) {
            int sum = 0;
            for (int y = 0; y < kBlock; ++y)
                for (int x = 0; x < kBlock; ++x)
                    sum += image[(by * kBlock + y) * width + bx * kBlock + x];
            base_[by * columns_ + bx] = std::clamp(level - sum / (kBlock * kBlock), -128, 127);
        }
    for (int by = 0; by < rows_; ++by) {
        std::vector<int> row(base_.begin() + by * columns_, base_.begin() + (by + 1) * columns_);
        for (int bx = 2; bx + 1 < columns_; ++bx) {
            int s = row[bx - 1] + row[bx] + row[bx + 1];
            base_[by * columns_ + bx] = static_cast<int>(std::lround(s / 3.0));
        }
    }
    tableLevel_ = level;
    scaledFor_ = -1;
    valid_ = true;
    bestLevel_ = level;
    bestCount_ = count;
}

void Shading::rescale(int level) {
    scaled_.resize(base_.size());
    int table = tableLevel_ == 255 ? 254 : tableLevel_;
    if (table == 0 || level == table) {
        scaled_ = base_;
    } else if (level > table) {
        double k = (255.0 - level) / (255.0 - table);
        for (std::size_t i = 0; i < base_.size(); ++i)
            scaled_[i] = base_[i] < 0 ? static_cast<int>(base_[i] * k) : base_[i];
    } else {
        double k = std::sqrt(static_cast<double>(level) / table);
        for (std::size_t i = 0; i < base_.size(); ++i)
            scaled_[i] = static_cast<int>(base_[i] * k);
    }
    scaledFor_ = level;
}

void Shading::apply(std::uint8_t* image, int width, int height, int level, const CaptureWindow& window) {
    if (!valid_ || width != kOutputSide || height != kOutputSide)
        return;
    if (level != scaledFor_)
        rescale(level);
    const int x0 = std::max(0, window.x), y0 = std::max(0, window.y);
    const int x1 = std::min(width, window.x + window.width), y1 = std::min(height, window.y + window.height);
    for (int y = y0; y < y1; ++y) {
        const int* row = scaled_.data() + (y / blockHeight_) * columns_;
        std::uint8_t* p = image + static_cast<std::size_t>(y) * width;
        for (int x = x0; x < x1; ++x)
            p[x] = static_cast<std::uint8_t>(std::clamp(p[x] + row[x / blockWidth_], 0, 255));
    }
}

} // namespace scancore
