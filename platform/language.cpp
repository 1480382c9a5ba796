#include "platform/language.h"

namespace vz {
} // namespace vz
