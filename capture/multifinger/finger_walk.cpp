#include "capture/multifinger/finger_walk.h"

#include "app/core/capture_areas.h"

#include <algorithm>
#include <system_error>

namespace vz::capture {

FingerWalk::FingerWalk(std::filesystem::path workFolder, int start)
    : workFolder_(std::move(workFolder)), current_(std::clamp(start, 0, kFingerCount - 1))
{
}

void FingerWalk::select(int index)
{
    if (index >= 0 && index < kFingerCount)
        current_ = index;
}

std::string FingerWalk::name(int index)
{
    return app::kFingers[static_cast<std::size_t>(index)].name;
}

int FingerWalk::positionCode(int index)
{
    return kFingerPositionCodes[static_cast<std::size_t>(index)];
}

std::string FingerWalk::imageName(int index)
{
    return name(index) + "_a.bmp";
}

std::filesystem::path FingerWalk::workImage(int index) const
{
    return workFolder_ / imageName(index);
}

bool FingerWalk::captured(int index) const
{
    std::error_code ec;
    return std::filesystem::exists(workImage(index), ec);
}

std::optional<int> FingerWalk::nextToCapture() const
{
    for (int step = 1; step <= kFingerCount; ++step) {
        const int index = (current_ + step) % kFingerCount;
        if (!captured(index))
            return index;
    }
    return std::nullopt;
}

} // namespace vz::capture
