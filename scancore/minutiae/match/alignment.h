// Rigid alignment of one record onto another and the measures taken under it.
#pragma once
#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

// Rotate by `rotation` direction units about (cx, cy), then move by (tx, ty).
struct Alignment {
    int rotation = 0;
    int cx = 0, cy = 0;
    int tx = 0, ty = 0;
};

void AlignPoint(const Alignment& a, int x, int y, int& ox, int& oy);
// Moves the minutiae and singular points of `record` and turns their directions.
void AlignRecord(FeatureRecord& record, const Alignment& a);
// The orientation grid of `from` as seen in the frame of a grid of the same size after
// `a`: cells sampled at their centres, orientations turned, 255 where nothing falls.
void AlignGrid(const FeatureRecord& from, const Alignment& a, std::uint8_t* grid);
// Composition: first `first`, then `second`.
Alignment Compose(const Alignment& first, const Alignment& second);

// Similarity 0..100 of two grids of cols x rows cells; 0 when fewer than cells / divisor
// cells overlap.
int GridSimilarity(const std::uint8_t* a, const std::uint8_t* b, int cells, int tolerance, int divisor);

// The cells of a grid that hold an orientation, listed once for scoring many alignments
// against the grid.
struct OrientedCells {
    int cols = 0, rows = 0, count = 0;
    std::uint8_t row[kGridCells], col[kGridCells], value[kGridCells];
};
void ListOrientedCells(const std::uint8_t* grid, int cols, int rows, OrientedCells& cells);
// GridSimilarity of AlignGrid(from, a) against the listed grid (of from's size), without
// building the aligned grid. A figure that would stay below `atLeast` may come out as 0
// before every cell is looked at.
int AlignedGridSimilarity(const FeatureRecord& from, const Alignment& a, const OrientedCells& to, int tolerance,
                          int divisor, int atLeast = 0);

// Minutiae of `a` with a partner in `b` within `distance` pixels and `angle` units
// (strictly below when `strict`); the smaller count of both sides.
int AgreeingMinutiae(const FeatureRecord& a, const FeatureRecord& b, int distance, int angle, bool strict);
// Both counts at once: `loose` as with strict false, `strict` as with strict true.
struct Agreement {
    int loose = 0, strict = 0;
};
Agreement AgreeingMinutiaeBoth(const FeatureRecord& a, const FeatureRecord& b, int distance, int angle);

// Centre of a record's minutiae: mean position.
void MeanPosition(const FeatureRecord& r, int& x, int& y);

}  // namespace vz::fp
