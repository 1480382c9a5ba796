// The two parameter slots that every browser window's pages share: one page
// stores them, a page in another window reads them back.
#pragma once

#include <QString>

namespace vz::browser {

void SetParams(const QString& first, const QString& second);
// Slot 1 or 2; any other index reads as empty.
QString Param(unsigned index);

} // namespace vz::browser
