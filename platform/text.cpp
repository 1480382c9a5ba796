#include "platform/text.h"

namespace vz {
} // namespace vz
