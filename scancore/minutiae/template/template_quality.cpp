// Record sanity checks and the extraction-quality share that comes from the record.
#include <algorithm>

#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

bool IsValidFeatureRecord(const FeatureRecord& record) {
    return record.format == kFormatTag && record.singularCount <= kMaxSingular && record.minutiaCount >= 3 &&
           record.minutiaCount <= kMaxMinutiae && record.gridCols * record.gridRows <= kGridCells;
}

int MeanMinutiaQuality(const FeatureRecord& record) {
    const int n = std::min<int>(record.minutiaCount, kMaxMinutiae);
    if (n == 0) return 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += record.minutiae[i].quality;
    return sum / n;
}

int TemplateQualityScore(const FeatureRecord& record) {
    if (!IsValidFeatureRecord(record)) return 0;
    int b = std::clamp(4 * MeanMinutiaQuality(record) / 6, 0, 40);
    if (record.minutiaCount < 10) b = 2 * b / 3;
    int c = 0;
    for (int k = 0; k < record.singularCount; ++k)
        if (record.singular[k].isCore) c = record.singularCount < 3 ? record.singularCount + 48 : 50;
    if (c <= 0 || b <= 10) return c + b;
    const int bonus = b > 30 ? 10 : b > 25 ? 9 : b > 20 ? 8 : b > 15 ? 7 : 6;
    return c + b + bonus;
}

}  // namespace vz::fp
