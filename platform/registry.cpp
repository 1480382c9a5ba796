#include "platform/registry.h"

namespace vz {
} // namespace vz
