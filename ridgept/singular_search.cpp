// The search: every pixel whose small ring winds a half turn is a candidate, scored on
// larger rings; candidates are merged into at most two cores and two deltas.
#include <algorithm>
#include <cstdlib>

#include "ridgept/singular_point_extractor.h"

namespace vz::ridgept {

namespace {

int Chebyshev(const Point& a, const Point& b) { return std::max(std::abs(a.row - b.row), std::abs(a.column - b.column)); }

int NearestDistance(const std::vector<Point>& list, const Point& p) {
    int best = 2048;
    for (const Point& q : list) best = std::min(best, Chebyshev(p, q));
    return best;
}

}  // namespace

int SingularPointExtractor::CandidateScore(int row, int column, bool core) const {
    // Four larger rings, from just outside the test ring to well inside the print.
    static constexpr int kRadii[4] = {6, 9, 12, 15};
    int sum = 0;
    for (int r : kRadii) sum += RingScore(r, row, column, core);
    return sum / 4;
}

void SingularPointExtractor::FindSingularPoints() {
    rawCores_.clear();
    rawDeltas_.clear();
    for (int row = 0; row < height_; ++row) {
        for (int column = 0; column < width_; ++column) {
            if (direction_[row * width_ + column] >= kDirections) continue;
            const RingWalk walk = WalkRing(3, row, column);
            if (walk.atBorder || (walk.poincare != 12 && walk.poincare != -12)) continue;
            const bool core = walk.poincare == 12;
            const int score = CandidateScore(row, column, core);
            std::vector<Point>& raw = core ? rawCores_ : rawDeltas_;
            if (score > (core ? 60 : 70) && raw.size() < 4096) {
                Point p{row, column, 0, score};
                p.distance = NearestDistance(raw, p);
                raw.push_back(p);
            }
        }
    }
}

void SingularPointExtractor::Select(std::vector<Point>& raw, std::vector<Point>& final, bool core) {
    // The working list may hold three points; only two are kept at the end.
    final.clear();
    for (const Point& c : raw) {
        if (c.score < 80 && c.distance >= 64) continue;
        int nearest = -1, best = 1 << 30;
        for (int i = 0; i < static_cast<int>(final.size()); ++i) {
            const int d = Chebyshev(c, final[i]);
            if (d < best) { best = d; nearest = i; }
        }
        if (nearest >= 0 && best <= 20) {
            if (c.score > final[nearest].score) final[nearest] = c;
        } else if (final.size() <= 2) {
            final.push_back(c);
        } else {
            auto lowest = std::min_element(final.begin(), final.end(), [](const Point& a, const Point& b) { return a.score < b.score; });
            if (c.score > lowest->score) *lowest = c;
        }
    }
    std::vector<Point> kept;
    for (const Point& p : final) {
        if (core) {
            if (p.row < height_ / 10 || p.row >= height_ - height_ / 10 || p.column < width_ / 10 ||
                p.column >= width_ - width_ / 10)
                continue;
        } else if (p.row * 1000 < 333 * height_) {
            continue;
        }
        kept.push_back(p);
    }
    for (Point& p : kept) {
        int sum = 0, n = 0;
        for (int r = 8; r <= (core ? 32 : 48); r += 2, ++n) sum += RingScore(r, p.row, p.column, core);
        p.score = n ? sum / n : 0;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Point& a, const Point& b) { return a.score > b.score; });
    if (kept.size() > 2) kept.resize(2);
    final = kept;
}

const Point* ReportedCore(const std::vector<Point>& cores) {
    if (cores.size() == 1) return &cores[0];
    if (cores.size() == 2) return cores[1].row <= cores[0].row ? &cores[1] : &cores[0];
    return nullptr;
}

void SingularPointExtractor::SelectSingularPoints() {
    Select(rawCores_, cores_, true);
    Select(rawDeltas_, deltas_, false);
}

}  // namespace vz::ridgept

namespace vz::ridgept {

// The wide vote that makes the search robust also pulls a loop's singular point towards
// its curved side; each selected point moves to the nearest place within 28 pixels where
// the lightly voted field winds the same way, when there is one.
void SingularPointExtractor::RefineSingularPoints() {
    auto refine = [&](std::vector<Point>& list, int winding) {
        std::swap(direction_, fineDirection_);
        for (Point& p : list) {
            long sr = 0, sc = 0, n = 0;
            int best = 1 << 30;
            for (int r = p.row - 28; r <= p.row + 28; ++r)
                for (int c = p.column - 28; c <= p.column + 28; ++c) {
                    if (r < 0 || c < 0 || r >= height_ || c >= width_ || direction_[r * width_ + c] >= kDirections) continue;
                    const RingWalk walk = WalkRing(3, r, c);
                    if (walk.atBorder || walk.poincare != winding) continue;
                    const int d = std::max(std::abs(r - p.row), std::abs(c - p.column));
                    if (d < best - 4) { best = d; sr = sc = n = 0; }
                    if (d <= best + 4) { sr += r; sc += c; ++n; best = std::min(best, d); }
                }
            if (n) {
                p.row = static_cast<int>(sr / n);
                p.column = static_cast<int>(sc / n);
            }
        }
        std::swap(direction_, fineDirection_);
    };
    refine(cores_, 12);
    refine(deltas_, -12);
}

}  // namespace vz::ridgept
