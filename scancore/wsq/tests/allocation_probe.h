// The largest single allocation the program made since the last reset: the
// test program replaces the global operator new to watch it.
#pragma once

#include <cstddef>

namespace wsqtest {

void resetLargestAllocation();
std::size_t largestAllocation();

}  // namespace wsqtest
