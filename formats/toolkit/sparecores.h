// Cores for a library's own worker threads, taken from the process's one budget.
#pragma once

#include <vector>

#include "base/corebudget.h"

namespace velkaro {

// Every spare core free now (none when a batch keeps them busy), each held until its lease
// is dropped. A library given these runs one thread more than the leases: the calling thread,
// which only waits for them.
std::vector<TCoreLease> LeaseSpareCores();

}  // namespace velkaro
