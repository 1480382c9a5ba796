#include "platform/clock.h"

namespace vz {
} // namespace vz
