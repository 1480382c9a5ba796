#include "platform/testing/recording_uiservices.h"

namespace vz::testing {
} // namespace vz::testing
