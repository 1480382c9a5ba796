#include "platform/paths.h"

namespace vz {
} // namespace vz
