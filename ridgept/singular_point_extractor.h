// The singular-point extractor behind GetSglPosition: a 12-direction field of the image,
// smoothed by weighted voting, searched with the Poincare test on square rings.
#pragma once
#include <cstdint>
#include <vector>

namespace vz::ridgept {

constexpr int kDirections = 12;     // 15 degrees apart, 0 horizontal, growing clockwise on screen
constexpr int kNoDirection = 12;

struct Point {
    int row, column, distance, score;
};

struct RingWalk {
    int poincare = 0;     // sum of wrapped steps; +12 core, -12 delta
    int directionsMet = 0;
    int changes = 0;      // reversals of the turning sense, plus two
    int withoutDirection = 0;
    int points = 0;
    bool atBorder = false;
};

// The core GetSglPosition reports: the only one, or the upper of two (the second on a tie).
const Point* ReportedCore(const std::vector<Point>& cores);

class SingularPointExtractor {
public:
    SingularPointExtractor(int width, int height);

    // Runs the pipeline; the output plane receives the points drawn on black.
    void Run(const std::uint8_t* image, std::uint8_t* output);

    const std::vector<Point>& cores() const { return cores_; }
    const std::vector<Point>& deltas() const { return deltas_; }
    const std::vector<std::uint8_t>& directions() const { return direction_; }

    // Pipeline stages, in order.
    void BlockStatistics();
    void DirectionField(int window);
    void VoteDirections(int window);
    void FindSingularPoints();
    void SelectSingularPoints();
    void RefineSingularPoints();

    RingWalk WalkRing(int radius, int row, int column) const;
    int RingScore(int radius, int row, int column, bool core) const;

private:
    int RingMeanGrey(int radius, int row, int column) const;
    int CandidateScore(int row, int column, bool core) const;
    void Select(std::vector<Point>& raw, std::vector<Point>& final, bool core);

    int width_, height_, cols_, rows_;
    // configuration: mode, two window parameters, the image size, two limits, spare, angle, step
    int config_[10];
    int voteWindow_ = 8, directionWindow_ = 12;
    std::vector<std::uint8_t> input_, work_, byteMap_;
    std::vector<std::uint8_t> direction_, magnitude_;
    std::vector<std::uint8_t> fineDirection_;  // the field after a small vote only
    std::vector<std::uint8_t> blockForeground_;
    std::vector<int> blockMap_, pixelMap_;
    int centralMean_ = 128;
    std::vector<Point> rawCores_, rawDeltas_, cores_, deltas_;
};

}  // namespace vz::ridgept
