#include "platform/secret_store.h"

namespace vz {
} // namespace vz
