#include "platform/shared_segment.h"

namespace vz {
} // namespace vz
