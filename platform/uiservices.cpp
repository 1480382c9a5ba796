#include "platform/uiservices.h"

namespace vz {
} // namespace vz
