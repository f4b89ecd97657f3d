/*
 * Checks a precomputed CMYK-to-RGB table against the colour engine's direct transform, for each
 * conversion kernel and each three-byte output layout. A parameterised fixture takes the table
 * from CmykToRgbTable::Shared and skips when there is no table or the kernel cannot run on this
 * processor. Its Convert sends a row through the chosen kernel and reorders the output to R,G,B,
 * so every comparison works the same for either layout. Further tests check that the installed row
 * converter gives the table's bytes, and that several threads racing on first use all get the same
 * row.
 */
#include "image/cmyktable.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "image/cmykprofile.h"
#include "support/profile_switch.h"

namespace velkaro {
namespace {

using testing::ProfileSwitch;
using Kernel = CmykToRgbTable::Kernel;

// The colour engine's own CMYK -> R,G,B conversion: complemented 8-bit CMYK in, 16-bit out,
// the high byte kept.
std::vector<uint8_t> EngineRgb(const std::vector<uint8_t>& cmyk) {
    const UniqueTransform engine =
        CreateCmykTransform(CmykDirection::ToSrgb, TYPE_CMYK_8_REV, TYPE_RGB_16);
    const size_t count = cmyk.size() / 4;
    std::vector<uint16_t> wide(count * 3);
    // If the transform could not be built, the zero-filled wide buffer is returned as is, so every
    // pixel reads as black instead of failing here.
    if (engine)
        cmsDoTransform(engine.get(), cmyk.data(), wide.data(), static_cast<cmsUInt32Number>(count));
    std::vector<uint8_t> rgb(wide.size());
    // Keeping the high byte truncates, so 65535 gives 255, 32896 gives 128 and 32767 gives 127.
    std::transform(wide.begin(), wide.end(), rgb.begin(),
                   [](uint16_t value) { return static_cast<uint8_t>(value >> 8); });
    return rgb;
}

// Every combination of the levels 0, 15, 30, ..., 255 of C, M, Y and K.
std::vector<uint8_t> CoarseCmykGrid() {
    std::vector<uint8_t> cmyk;
    // Stepping by 15 reaches 255 exactly, so there are 18 levels per channel, 18^4 = 104976 pixels
    // and 419904 bytes.
    for (int c = 0; c <= 255; c += 15)
        for (int m = 0; m <= 255; m += 15)
            for (int y = 0; y <= 255; y += 15)
                for (int k = 0; k <= 255; k += 15)
                    cmyk.insert(cmyk.end(), {uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)});
    return cmyk;
}

// The row is taken by value so the swap works on a copy; crBGR swaps bytes 0 and 2 of each pixel,
// and any other layout is returned unchanged.
std::vector<uint8_t> ToRgbOrder(std::vector<uint8_t> pixels, TIEColorRowFormat format) {
    if (format == crBGR)
        for (size_t i = 0; i < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// Converts through the installed row converter; R,G,B order whatever the layout.
std::vector<uint8_t> ConvertedRow(const std::vector<uint8_t>& cmyk, TIEColorRowFormat format) {
    const auto count = static_cast<int32_t>(cmyk.size() / 4);
    std::vector<uint8_t> target(static_cast<size_t>(count) * 3);
    // Goes through whichever row converter is installed at the call, unlike the fixture's Convert,
    // which calls the table directly.
    ConvertColorRow(cmyk.data(), crCMYK, target.data(), format, count);
    return ToRgbOrder(target, format);
}

// Parameterised over each (kernel, layout) pair; the instantiation below gives four cases.
class CmykTableKernel : public ::testing::TestWithParam<std::tuple<Kernel, TIEColorRowFormat>> {
  protected:
    void SetUp() override {
        table_ = CmykToRgbTable::Shared();
        // GTEST_SKIP in SetUp stops the body from running, so table_ is non-null in every body
        // that runs.
        if (!table_) GTEST_SKIP() << "CMYK profile or colour engine missing";
        if (!CmykToRgbTable::KernelAvailable(std::get<0>(GetParam())))
            GTEST_SKIP() << "kernel does not run on this processor";
    }

    // Converts through the kernel under test; R,G,B order whatever the layout.
    std::vector<uint8_t> Convert(const std::vector<uint8_t>& cmyk) const {
        const auto [kernel, format] = GetParam();
        const auto count = static_cast<int32_t>(cmyk.size() / 4);
        std::vector<uint8_t> target(static_cast<size_t>(count) * 3);
        // The kernel is passed explicitly, so each instance checks only that one code path.
        table_->Convert(cmyk.data(), target.data(), format, count, kernel);
        return ToRgbOrder(target, format);
    }

    const CmykToRgbTable* table_ = nullptr;
};

// Per-channel tolerance: the mean absolute difference must stay under half a step and no single
// value may be off by more than 4.
TEST_P(CmykTableKernel, StaysCloseToTheEngineOverTheCmykGrid) {
    const std::vector<uint8_t> cmyk = CoarseCmykGrid();
    const std::vector<uint8_t> expected = EngineRgb(cmyk);
    const std::vector<uint8_t> actual = Convert(cmyk);
    std::array<double, 3> sum{};
    std::array<int, 3> largest{};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Both bytes are promoted to int before subtracting, so the difference may be negative
        // before abs.
        const int difference = std::abs(expected[i] - actual[i]);
        // i % 3 picks the channel because both buffers hold three bytes per pixel in R,G,B order.
        sum[i % 3] += difference;
        largest[i % 3] = std::max(largest[i % 3], difference);
    }
    // Integer division counts pixels: 314928 bytes give 104976 pixels.
    const double pixels = static_cast<double>(expected.size() / 3);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_LT(sum[channel] / pixels, 0.5) << "channel " << channel;
        EXPECT_LE(largest[channel], 4) << "channel " << channel;
    }
}

TEST_P(CmykTableKernel, NoInkAndFullInkMatchTheEngine) {
    // The grid's two corners, all 255 (no ink) and all 0 (full ink), must match the engine byte
    // for byte, not just within the tolerance.
    const std::vector<uint8_t> corners{255, 255, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(Convert(corners), EngineRgb(corners));
}

// Short rows end early in a kernel's stride; each goes into a buffer of exactly its size, so
// a write past the end shows under the address sanitizer.
TEST_P(CmykTableKernel, ShortRowsGiveTheLongRowsBytes) {
    const std::vector<uint8_t> cmyk = CoarseCmykGrid();
    const std::vector<uint8_t> longRow = Convert(cmyk);
    // Lengths 1 to 5, each start stepping by the length, cover the first 60 grid pixels in
    // consecutive pieces; each piece must equal the matching slice of the full-row result.
    for (size_t length = 1; length <= 5; ++length) {
        for (size_t start = 0; start + length <= 60; start += length) {
            const std::vector<uint8_t> piece(cmyk.begin() + 4 * start,
                                             cmyk.begin() + 4 * (start + length));
            const std::vector<uint8_t> expected(longRow.begin() + 3 * start,
                                                longRow.begin() + 3 * (start + length));
            ASSERT_EQ(Convert(piece), expected) << "length " << length << " at " << start;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KernelsAndLayouts, CmykTableKernel,
                         ::testing::Combine(::testing::Values(Kernel::Portable, Kernel::Avx2),
                                            ::testing::Values(crRGB, crBGR)),
                         [](const auto& info) {
                             // Gives the names PortableRgb, PortableBgr, Avx2Rgb and Avx2Bgr.
                             return std::string(std::get<0>(info.param) == Kernel::Portable
                                                    ? "Portable"
                                                    : "Avx2") +
                                    (std::get<1>(info.param) == crRGB ? "Rgb" : "Bgr");
                         });

TEST(CmykTable, RowConversionGoesThroughTheTable) {
    const CmykToRgbTable* table = CmykToRgbTable::Shared();
    if (!table) GTEST_SKIP() << "CMYK profile or colour engine missing";
    ProfileSwitch on(true);
    const std::vector<uint8_t> cmyk = CoarseCmykGrid();
    std::vector<uint8_t> expected(cmyk.size() / 4 * 3);
    // The table's crRGB output is the reference for both layouts, because ConvertedRow reorders
    // BGR output to R,G,B.
    table->Convert(cmyk.data(), expected.data(), crRGB, static_cast<int32_t>(cmyk.size() / 4));
    EXPECT_EQ(ConvertedRow(cmyk, crRGB), expected);
    EXPECT_EQ(ConvertedRow(cmyk, crBGR), expected);
}

// Each test runs in its own process, so the threads here race to build the shared table.
TEST(CmykTable, FirstUseFromSeveralThreadsGivesOneResult) {
    ProfileSwitch on(true);
    const std::vector<uint8_t> cmyk = CoarseCmykGrid();
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&cmyk, &result] { result = ConvertedRow(cmyk, crRGB); });
    for (std::thread& thread : threads) thread.join();
    // Availability is checked only after the join, so the threads are the first to reach the
    // conversion code.
    if (!CmykProfileAvailable()) GTEST_SKIP() << "CMYK profile or colour engine missing";
    // The reference is taken after the race, and each thread's row must equal it exactly.
    const std::vector<uint8_t> expected = ConvertedRow(cmyk, crRGB);
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace velkaro
