#include "base/corebudget.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velkaro {
namespace {

TEST(CoreBudget, SpareCoresOnlyWhileCallsLeaveSome) {
    ASSERT_EQ(CoresInUse(), 0);
    {
        const TCoreLease call = TCoreLease::ForCall();
        const TCoreLease nested = TCoreLease::ForCall();  // the same thread counts once
        EXPECT_EQ(CoresInUse(), 1);
        std::vector<TCoreLease> spares;
        while (std::optional<TCoreLease> spare = TCoreLease::TrySpare()) {
            spares.push_back(std::move(*spare));
        }
        EXPECT_EQ(static_cast<int32_t>(spares.size()), AvailableCores() - 1);
        // Another thread's call runs even without a free core, and counts.
        std::thread([] {
            const TCoreLease other = TCoreLease::ForCall();
            EXPECT_EQ(CoresInUse(), AvailableCores() + 1);
        }).join();
        EXPECT_EQ(CoresInUse(), AvailableCores());
        if (!spares.empty()) {
            spares.pop_back();
            EXPECT_TRUE(TCoreLease::TrySpare());
        }
    }
    EXPECT_EQ(CoresInUse(), 0);
    // A thread's count ends with the lease that made it.
    { const TCoreLease call = TCoreLease::ForCall(); }
    const TCoreLease again = TCoreLease::ForCall();
    EXPECT_EQ(CoresInUse(), 1);
}

}  // namespace
}  // namespace velkaro
