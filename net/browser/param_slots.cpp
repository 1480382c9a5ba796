#include "net/browser/param_slots.h"

namespace vz::browser {

namespace {
// Touched from the interface thread only, where every bridge call runs.
QString paramSlots[2];
} // namespace

void SetParams(const QString& first, const QString& second)
{
    paramSlots[0] = first;
    paramSlots[1] = second;
}

QString Param(unsigned index)
{
    return index == 1 || index == 2 ? paramSlots[index - 1] : QString();
}

} // namespace vz::browser
