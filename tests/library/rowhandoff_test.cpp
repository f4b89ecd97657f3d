#include "library/rowhandoff.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/corebudget.h"
#include "image/colorrow.h"

namespace velkaro {
namespace {

// Keeps what reaches it; may raise at one row.
class RecordingStream final : public TRowStream {
  public:
    bool Begin(int32_t width, int32_t) override {
        width_ = width;
        return true;
    }
    void Row(int32_t y, const uint8_t* pixels) override {
        if (y == failAt) throw std::runtime_error("row refused");
        rows.push_back(y);
        firstBytes.push_back(pixels[0]);
        lastBytes.push_back(pixels[width_ * 3 - 1]);
    }
    int32_t failAt = -1;
    std::vector<int32_t> rows;
    std::vector<uint8_t> firstBytes, lastBytes;

  private:
    int32_t width_ = 0;
};

std::vector<TCoreLease> HoldEveryCore() {
    std::vector<TCoreLease> held;
    while (std::optional<TCoreLease> spare = TCoreLease::TrySpare())
        held.push_back(std::move(*spare));
    return held;
}

// Every row arrives once, in order, with its bytes, whether a helper thread carries them (a
// core free) or the reader's thread does (none free); more rows than the ring holds.
TEST(RowHandOff, PassesEveryRowInOrderWithOrWithoutAHelper) {
    constexpr int32_t kWidth = 50, kHeight = 1000;
    for (const bool coresBusy : {false, true}) {
        const std::vector<TCoreLease> held =
            coresBusy ? HoldEveryCore() : std::vector<TCoreLease>();
        RecordingStream target;
        TRowHandOff handOff(target);
        ASSERT_TRUE(handOff.Begin(kWidth, kHeight));
        EXPECT_EQ(handOff.UsesHelper(), !coresBusy && AvailableCores() > 0);
        std::vector<uint8_t> row(kWidth * 3);
        for (int32_t y = 0; y < kHeight; ++y) {
            row.front() = static_cast<uint8_t>(y);
            row.back() = static_cast<uint8_t>(y * 7);
            handOff.Row(y, row.data());
        }
        handOff.Drain();
        ASSERT_EQ(target.rows.size(), static_cast<size_t>(kHeight)) << coresBusy;
        for (int32_t y = 0; y < kHeight; ++y) {
            ASSERT_EQ(target.rows[y], y);
            ASSERT_EQ(target.firstBytes[y], static_cast<uint8_t>(y));
            ASSERT_EQ(target.lastBytes[y], static_cast<uint8_t>(y * 7));
        }
    }
}

// Rows of inks are converted as the reader would have converted them, on either thread.
TEST(RowHandOff, ConvertsInksAsTheReaderWould) {
    constexpr int32_t kWidth = 40, kHeight = 200;
    std::vector<uint8_t> inks(kWidth * 4);
    std::vector<uint8_t> expected(kWidth * 3);
    for (const bool coresBusy : {false, true}) {
        const std::vector<TCoreLease> held =
            coresBusy ? HoldEveryCore() : std::vector<TCoreLease>();
        RecordingStream target;
        TRowHandOff handOff(target);
        ASSERT_TRUE(handOff.Begin(kWidth, kHeight));
        EXPECT_EQ(handOff.TakesInks(), handOff.UsesHelper());
        std::vector<uint8_t> firstExpected, lastExpected;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (size_t i = 0; i < inks.size(); ++i) inks[i] = static_cast<uint8_t>(i * 13 + y * 5);
            ConvertColorRow(inks.data(), crCMYK, expected.data(), crBGR, kWidth);
            firstExpected.push_back(expected.front());
            lastExpected.push_back(expected.back());
            handOff.CmykRow(y, inks.data(), nullptr);
        }
        handOff.Drain();
        EXPECT_EQ(target.firstBytes, firstExpected);
        EXPECT_EQ(target.lastBytes, lastExpected);
    }
}

// What the target raises on the helper thread reaches the caller, and the reader never waits
// for room meanwhile.
TEST(RowHandOff, TargetFailureReachesTheCaller) {
    RecordingStream target;
    target.failAt = 3;
    TRowHandOff handOff(target);
    ASSERT_TRUE(handOff.Begin(10, 500));
    std::vector<uint8_t> row(30);
    for (int32_t y = 0; y < 500; ++y) handOff.Row(y, row.data());
    EXPECT_THROW(handOff.Drain(), std::runtime_error);
    EXPECT_EQ(target.rows.size(), 3u);
    EXPECT_EQ(CoresInUse(), 0);
}

}  // namespace
}  // namespace velkaro
