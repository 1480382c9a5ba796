#include "platform/sync.h"

namespace vz {
} // namespace vz
