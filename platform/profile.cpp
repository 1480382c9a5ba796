#include "platform/profile.h"

namespace vz {
} // namespace vz
