// The device kinds a record can name, with the frame geometry of each.
#pragma once

#include "scanwire.h"

#include <optional>

namespace scanwire {

// The kind table's row for `kind`; nothing for a kind it does not hold.
std::optional<ScanwireDeviceRecord> deviceKindRow(int kind);

} // namespace scanwire
