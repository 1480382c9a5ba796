// Finger-area analysis on 8 x 8-pixel blocks: the background level of a frame, the map of
// finger blocks, its counts and its bounding box.
#pragma once

#include "platform/rect.h"

#include <cstdint>
#include <vector>

namespace scancore {

inline constexpr int kBlock = 8;
inline constexpr int kCoarseCell = 32;
// Finger areas smaller than this many blocks do not count as coherent.
inline constexpr int kCoherentBlocks = 100;

// One grey value for the frame's background; 0 for images below 200 in either direction.
int backgroundLevel(const std::uint8_t* image, int width, int height);

// Blocks of one image: 0 background, 1..3 finger blocks by ridge strength.
struct BlockMap {
    int columns = 0, rows = 0;
    std::vector<std::int8_t> cells;
    std::int8_t at(int x, int y) const {
        return (x < 0 || y < 0 || x >= columns || y >= rows) ? 0 : cells[y * columns + x];
    }
    std::int8_t& operator()(int x, int y) { return cells[y * columns + x]; }
    int foreground() const;
};

struct BlockAnalysis {
    int foreground = 0;   // finger blocks
    int contiguity = 0;   // coherent finger areas; 0 when none
    // The packed form callers pass around: foreground in the low 16 bits.
    int packed() const { return (foreground & 0xFFFF) | (contiguity << 16); }
};

// Classifies every block of `image` against the background level into `map`.
BlockAnalysis analyzeBlocks(const std::uint8_t* image, int width, int height, int level, BlockMap& map);
// Recounts a map changed after the analysis.
BlockAnalysis countBlocks(const BlockMap& map);
// The finger blocks' bounding box in blocks, right and bottom outside; all zero when none.
vz::Rect fingerBox(const BlockMap& map);
// Clears finger blocks without any finger neighbour; returns how many were cleared.
int eraseIsolated(BlockMap& map);

} // namespace scancore
