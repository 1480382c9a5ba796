// rollmix's 32-byte record per host process, in a named shared segment
// ("Tavrin Quenmor <process id>"). Its first word, when not 0, names stitching
// routines another module of the process installed; the word at byte 24 and the
// bytes from 28 on are read back at Stop and Close.
#pragma once

#include "platform/shared_segment.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vz::rollmix {

inline constexpr std::size_t kSharedViewSize = 32;

struct SharedReadBack {
    std::uint32_t word24 = 0;
    std::array<unsigned char, 4> tail{};
};

class SharedView {
public:
    // Opens (creating it zeroed) once; later calls return whether it is open.
    bool open();
    // Detaches, and removes the name when this process created it.
    void release();
    bool isOpen() const { return segment_ != nullptr; }

    std::uint32_t routineSet();
    void clearReadBackWord();
    SharedReadBack readBack();

    static std::string nameForThisProcess();

private:
    std::unique_ptr<vz::SharedSegment> segment_;
    bool created_ = false;
};

} // namespace vz::rollmix
