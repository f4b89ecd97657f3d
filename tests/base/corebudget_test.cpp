#include "base/corebudget.h"

#include <gtest/gtest.h>

#include <vector>

namespace velkaro {
namespace {

TEST(CoreBudget, SpareCoresOnlyWhileCallsLeaveSome) {
    ASSERT_EQ(CoresInUse(), 0);
    std::vector<TCoreLease> calls;
    for (int32_t i = 0; i < AvailableCores(); ++i) calls.push_back(TCoreLease::ForCall());
    EXPECT_FALSE(TCoreLease::TrySpare());
    calls.push_back(TCoreLease::ForCall());  // a call runs even without a free core
    EXPECT_EQ(CoresInUse(), AvailableCores() + 1);
    calls.pop_back();
    calls.pop_back();
    {
        std::optional<TCoreLease> spare = TCoreLease::TrySpare();
        EXPECT_TRUE(spare);
        EXPECT_FALSE(TCoreLease::TrySpare());
    }
    calls.clear();
    EXPECT_EQ(CoresInUse(), 0);
}

}  // namespace
}  // namespace velkaro
