/*
 * Takes spare cores one at a time until none is free or the leases plus the calling thread reach
 * AvailableCores(): 8 cores give at most 7 leases.
 */
#include "formats/toolkit/sparecores.h"

#include <optional>

namespace velkaro {

std::vector<TCoreLease> LeaseSpareCores() {
    std::vector<TCoreLease> leases;
    while (static_cast<int32_t>(leases.size()) + 1 < AvailableCores()) {
        std::optional<TCoreLease> spare = TCoreLease::TrySpare();
        if (!spare) break;
        leases.push_back(std::move(*spare));
    }
    return leases;
}

}  // namespace velkaro
