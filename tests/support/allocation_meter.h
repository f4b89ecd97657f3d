// Bytes requested through the global operator new, for tests that bound a reader's work by what
// it allocates rather than by time. Only a program that links allocation_meter.cpp counts (it
// replaces operator new and delete); tests/CMakeLists.txt names the programs that do.
#pragma once

#include <cstdint>

namespace velkaro::testing {

// Bytes requested since the program started (what was freed is not subtracted).
int64_t AllocatedBytes();

// While above zero, requests on this thread larger than `bytes` fail as exhausted memory does
// (the throwing forms raise std::bad_alloc, the others give null); 0 ends it.
void FailAllocationsAbove(int64_t bytes);

}  // namespace velkaro::testing
