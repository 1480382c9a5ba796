#include "platform/module.h"

namespace vz {
} // namespace vz
