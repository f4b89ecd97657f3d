// Bytes requested through the global operator new, for tests that bound a reader's work by what
// it allocates rather than by time. Only a program that links allocation_meter.cpp counts (it
// replaces operator new and delete); tests/CMakeLists.txt names the programs that do.
#pragma once

#include <cstdint>

namespace velkaro::testing {

// Bytes requested since the program started (what was freed is not subtracted).
int64_t AllocatedBytes();

}  // namespace velkaro::testing
