// The ten fingers the multi-finger dialog walks through by itself: which one is
// current, where its work image lies, and which one comes after a save.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace vz::capture {

inline constexpr int kFingerCount = 10;

// The scanner's position code of each finger, in the main window's finger order
// (left thumb to little finger, then the right hand).
inline constexpr std::array<int, kFingerCount> kFingerPositionCodes{16, 17, 18, 19, 20,
                                                                    11, 12, 13, 14, 15};

class FingerWalk {
public:
    // `workFolder` holds the images "<finger>_a.bmp"; `start` is clamped to 0-9.
    FingerWalk(std::filesystem::path workFolder, int start);

    int current() const { return current_; }
    void select(int index);

    static std::string name(int index);
    static int positionCode(int index);
    std::filesystem::path workImage(int index) const;
    // The image name in a record folder.
    static std::string imageName(int index);
    bool captured(int index) const;

    // After a save: the first finger past the current one, wrapping after the right
    // little finger, that has no image yet; nullopt when all ten have one.
    std::optional<int> nextToCapture() const;

private:
    std::filesystem::path workFolder_;
    int current_ = 0;
};

} // namespace vz::capture
