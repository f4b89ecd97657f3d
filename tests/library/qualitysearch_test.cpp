// The size search with a second core: the steps and the copy are the plain search's on any
// size curve; what is encoded beside them only costs time.
#include "library/qualitysearch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/corebudget.h"
#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "library/fitstream.h"
#include "library/uDLL.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

// A copy of `size` bytes, each the quality, so that the copy kept shows which quality it is.
int64_t WriteCopy(TMemoryStream& out, int32_t quality, int64_t size) {
    const std::vector<uint8_t> bytes(static_cast<size_t>(size), static_cast<uint8_t>(quality));
    out.Write(bytes.data(), size);
    return size;
}

// Curves like camera photos' (log-size roughly linear in the quality) with a ripple, and
// targets all over their range.
TEST(SearchAhead, SameStepsAndCopyAsThePlainSearchOnEveryCurve) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> base(2000, 40000), slope(0.005, 0.05), ripple(0, 0.2);
    int extraEncodings = 0, steps = 0;
    for (int curve = 0; curve < 200; ++curve) {
        const double a = base(random), k = slope(random), r = ripple(random);
        const auto sizeAt = [&](int32_t q) {
            return static_cast<int64_t>(a * std::exp(k * q) * (1 + r * std::sin(q)));
        };
        const int64_t target = static_cast<int64_t>(sizeAt(5 + curve % 96) * 1.03);
        const QualitySearchResult plain = SearchQuality(target, sizeAt);
        std::mutex mutex;
        std::multiset<int32_t> encoded;
        TMemoryStream chosen;
        const QualitySearchResult ahead = SearchQualityAhead(
            target,
            [&](int32_t quality, TMemoryStream& out, const std::atomic<bool>&) {
                {
                    const std::lock_guard lock(mutex);
                    encoded.insert(quality);
                }
                return WriteCopy(out, quality, sizeAt(quality));
            },
            true, chosen);
        ASSERT_EQ(ahead.qualitiesTried, plain.qualitiesTried) << "curve " << curve;
        ASSERT_EQ(ahead.finalQuality, plain.finalQuality);
        ASSERT_EQ(chosen.Size(), sizeAt(plain.finalQuality));
        EXPECT_EQ(chosen.Memory()[0], plain.finalQuality);
        for (const int32_t quality : plain.qualitiesTried) EXPECT_EQ(encoded.count(quality), 1u);
        extraEncodings += static_cast<int>(encoded.size() - plain.qualitiesTried.size());
        steps += static_cast<int>(plain.qualitiesTried.size());
    }
    // Guesses are mostly right: fewer wasted encodings than half the steps.
    EXPECT_LT(extraEncodings * 2, steps) << extraEncodings << " wasted of " << steps;
}

// An encoding beside the search that fails is dropped with its guess; one the search needs
// raises its error.
TEST(SearchAhead, ErrorsCountOnlyForQualitiesTheSearchTakes) {
    const auto sizeAt = [](int32_t q) { return int64_t{q} * 300; };  // target 10,000: 50 28 39 34
    const auto failingAt = [&](int32_t failing) {
        return [=](int32_t quality, TMemoryStream& out, const std::atomic<bool>&) -> int64_t {
            if (quality == failing) throw std::runtime_error("codec error");
            return WriteCopy(out, quality, sizeAt(quality));
        };
    };
    TMemoryStream chosen;
    // 75 is the guess after 50 (most targets lie above a quality-50 copy) but never taken.
    const QualitySearchResult result = SearchQualityAhead(10000, failingAt(75), true, chosen);
    EXPECT_EQ(result.qualitiesTried, (std::vector<int32_t>{50, 28, 39, 34}));
    EXPECT_THROW(SearchQualityAhead(10000, failingAt(39), true, chosen), std::runtime_error);
    EXPECT_THROW(SearchQualityAhead(10000, failingAt(39), false, chosen), std::runtime_error);
}

TEST(SearchAhead, EncodingsNotNeededAreAskedToStop) {
    std::atomic<int> stopped{0};
    TMemoryStream chosen;
    const QualitySearchResult result = SearchQualityAhead(
        10000,
        [&](int32_t quality, TMemoryStream& out, const std::atomic<bool>& stop) -> int64_t {
            // 75, the first guess, is wrong: it waits until it is told to stop.
            if (quality == 75) {
                while (!stop) std::this_thread::yield();
                ++stopped;
                return 0;
            }
            return WriteCopy(out, quality, int64_t{quality} * 300);
        },
        true, chosen);
    EXPECT_EQ(result.finalQuality, 34);
    EXPECT_EQ(stopped, 1);
}

TEST(SearchAhead, ExpectedSizeFollowsTheKnownSizes) {
    const int64_t target = 10000;
    EXPECT_FALSE(ExpectedOver({}, 50, target));
    EXPECT_TRUE(ExpectedOver({{50, 20000}}, 28, target));  // one size: the usual slope
    EXPECT_FALSE(ExpectedOver({{50, 11000}}, 28, target));
    EXPECT_TRUE(ExpectedOver({{50, 20000}, {28, 8000}}, 39, target));  // between two sizes
    EXPECT_FALSE(ExpectedOver({{50, 20000}, {28, 8000}}, 33, target));
    EXPECT_FALSE(ExpectedOver({{50, 2000}, {75, 4000}}, 88, target));  // beyond them
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The copy the search writes, with a core free or none, is what saving the fitted and
// sharpened picture at the chosen quality writes, metadata and all.
TEST(SearchAhead, CopiesAreTheSavesOfTheFittedPicture) {
    for (const char* name :
         {"camera/fujifilm-dx10.jpg", "camera/Canon_40D.jpg", "camera/nikon-e950.jpg"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string(VELKARO_TEST_DATA) + "/" + name;
        ResizeRequest request;
        request.sourcePath = source;
        request.maxWidth = request.maxHeight = 400;
        request.desiredKB = 30;
        testing::ScratchFolder spare, none;
        request.saveFolder = spare.Path().string();
        const ResizeResult withSpare = Resize(request);
        std::vector<TCoreLease> held;  // every core taken: the search runs alone
        while (auto lease = TCoreLease::TrySpare()) held.push_back(std::move(*lease));
        request.saveFolder = none.Path().string();
        const ResizeResult alone = Resize(request);
        held.clear();
        ASSERT_EQ(withSpare.code, 0);
        ASSERT_EQ(alone.code, 0);
        EXPECT_EQ(withSpare.qualitiesTried, alone.qualitiesTried);
        EXPECT_EQ(FileBytes(withSpare.outputPath), FileBytes(alone.outputPath));

        TRadidArView document;
        TRadidArIO& io = document.IO();
        io.LoadFromFile(source);
        const TFitRequest fit = FitRequestFor(io.Params().Width, io.Params().Height, 400, 400);
        document.Proc().Resample(fit.newWidth, fit.newHeight, rfLanczos3);
        document.Proc().Sharpen(withSpare.sharpenFactor, 4);
        io.Params().JpegQuality = withSpare.finalQuality;
        TMemoryStream saved;
        io.SaveToStream(saved, ioJPEG);
        EXPECT_EQ(FileBytes(withSpare.outputPath),
                  std::vector<uint8_t>(saved.Memory(), saved.Memory() + saved.Size()));
    }
}

}  // namespace
}  // namespace velkaro
