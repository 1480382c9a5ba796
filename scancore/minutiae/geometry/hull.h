// Convex hull of a minutiae set and the point-inside test used for common-area checks.
#pragma once
#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

struct Hull {
    int count;
    int x[kMaxMinutiae];
    int y[kMaxMinutiae];
};

// Gift wrapping from the leftmost point; collinear boundary points become vertices (the
// nearer first), repeated points are stepped over, and the walk stops after one lap.
bool ConvexHull(const int* xs, const int* ys, int count, Hull& hull);
bool MinutiaeHull(const FeatureRecord& record, Hull& hull);

// 1 inside (or within `margin` pixels outside), 0 outside; a negative margin also
// rejects points closer than |margin| to an edge. A point on an edge counts as inside
// exactly when margin >= 0.
int PointInHull(int x, int y, const Hull& hull, int margin);
// How many of the record's minutiae PointInHull counts inside.
int MinutiaeInHull(const FeatureRecord& record, const Hull& hull, int margin);

}  // namespace vz::fp
