// The target taken as a ceiling: the search for the highest quality that fits, and the
// smaller boxes for pictures that fit at no quality.
#include "library/ceiling.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/uDLL.h"
#include "support/scratch_folder.h"

namespace velkaro {
namespace {

using testing::ScratchFolder;

struct CeilingCase {
    const char* name;
    std::function<int64_t(int32_t quality)> sizeAt;  // for a ceiling of 10,000 bytes
    int32_t expectedQuality;                         // of the last encoding made
    std::vector<int32_t> expectedTried;
};

class CeilingSearch : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(CeilingSearch, KeepsTheHighestQualityThatFits) {
    std::vector<int32_t> encoded;
    const QualitySearchResult result = SearchQualityAtMost(10000, [&](int32_t quality) {
        encoded.push_back(quality);
        return GetParam().sizeAt(quality);
    });
    EXPECT_EQ(result.qualitiesTried, GetParam().expectedTried);
    EXPECT_EQ(encoded, GetParam().expectedTried);
    EXPECT_EQ(result.finalQuality, GetParam().expectedQuality);
    EXPECT_EQ(encoded.back(), GetParam().expectedQuality);  // the kept encoding is the last
}

INSTANTIATE_TEST_SUITE_P(
    Ceiling, CeilingSearch,
    ::testing::Values(
        // 33 × 300 = 9900 fits, 34 × 300 = 10200 does not.
        CeilingCase{"SizeFollowsQuality",
                    [](int32_t q) { return int64_t{q} * 300; },
                    33,
                    {52, 28, 40, 34, 31, 32, 33}},
        // The last trial (35) was over, so the best (34) is encoded again.
        CeilingCase{"BestEncodedAgain",
                    [](int32_t q) { return int64_t{q} * 290; },
                    34,
                    {52, 28, 40, 34, 37, 35, 34}},
        CeilingCase{"ExactlyTheCeilingFits",
                    [](int32_t q) { return q <= 60 ? 10000 : 10001; },
                    60,
                    {52, 76, 64, 58, 61, 59, 60}},
        CeilingCase{
            "EverythingFits", [](int32_t) { return 1; }, 100, {52, 76, 88, 94, 97, 99, 100}},
        // Even the lowest quality is over: the search ends on it, for the caller to see.
        CeilingCase{"NothingFits", [](int32_t) { return 10001; }, 5, {52, 28, 16, 10, 7, 5}},
        CeilingCase{"OnlyTheLowestFits",
                    [](int32_t q) { return q == 5 ? 9000 : 20000; },
                    5,
                    {52, 28, 16, 10, 7, 5, 6, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ceiling, ShrunkBoxFollowsTheSquareRootWithAMarginAndAlwaysShrinks) {
    // A quarter of the bytes: half of each side, less the margin.
    EXPECT_EQ(ShrunkBox({1000, 800}, 40000, 10000).width, 475);
    EXPECT_EQ(ShrunkBox({1000, 800}, 40000, 10000).height, 380);
    // Only just over: still a tenth smaller, so that the tries end.
    EXPECT_EQ(ShrunkBox({1000, 800}, 10001, 10000).width, 900);
    EXPECT_EQ(ShrunkBox({1000, 800}, 10001, 10000).height, 720);
    // Below one pixel: no box left.
    EXPECT_EQ(ShrunkBox({1, 400}, 10001, 10000).width, 0);
    EXPECT_EQ(ShrunkBox({1, 400}, 10001, 10000).height, 0);
}

// --- whole requests on the sample photos -------------------------------------------------------

std::string Sample(const std::string& name) {
    return std::string(VELKARO_SAMPLES_DIR) + "/" + name;
}

// The default search may land up to 10 % over the target; the ceiling never does, and takes
// the highest quality under it: the next quality up was tried and found too big.
TEST(CeilingRequest, NeverOverTheTargetWhereTheDefaultSearchIs) {
    ScratchFolder folder;
    const std::string out = folder.Folder("out");
    const struct {
        const char* name;
        int32_t box, kb;
    } cases[] = {{"rocket.jpg", 500, 20},     {"coffee.png", 500, 20},  {"chelsea.bmp", 1000, 25},
                 {"astronaut.jpg", 1000, 50}, {"rocket.jpg", 1000, 60}, {"chelsea.bmp", 500, 80}};
    for (const auto& c : cases) {
        const std::string where = std::string(c.name) + " at " + std::to_string(c.kb) + " KB";
        ResizeRequest request{Sample(c.name), out, c.box, c.box, 4, c.kb};
        const ResizeResult searched = Resize(request);
        ASSERT_EQ(searched.code, 0) << where;
        EXPECT_GT(searched.outputBytes, c.kb * 1000) << where << ": the default search is over";

        request.atMost = true;
        const ResizeResult capped = Resize(request);
        ASSERT_EQ(capped.code, 0) << where;
        EXPECT_LE(capped.outputBytes, c.kb * 1000) << where;
        EXPECT_EQ(std::filesystem::file_size(capped.outputPath),
                  static_cast<uintmax_t>(capped.outputBytes))
            << where;
        EXPECT_EQ(capped.outputWidth, searched.outputWidth) << where;
        ASSERT_LT(capped.finalQuality, 100) << where;
        const auto& tried = capped.qualitiesTried;
        EXPECT_NE(std::find(tried.begin(), tried.end(), capped.finalQuality + 1), tried.end())
            << where;
    }
}

TEST(CeilingRequest, OverEvenAtTheLowestQualityWritesNothingUnlessTheBoxMayShrink) {
    ScratchFolder folder;
    const std::string out = folder.Folder("out");
    ResizeRequest request{Sample("astronaut.jpg"), out, 2000, 2000, 4, 10};
    request.atMost = true;
    const ResizeResult refused = Resize(request);
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.error.find("even the lowest quality, 5, gives "), std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find("over the ceiling of 10000 bytes"), std::string::npos)
        << refused.error;
    EXPECT_TRUE(folder.Entries(out).empty());

    request.shrinkToFit = true;
    const ResizeResult shrunk = Resize(request);
    ASSERT_EQ(shrunk.code, 0) << shrunk.error;
    EXPECT_LE(shrunk.outputBytes, 10000);
    EXPECT_LT(shrunk.outputWidth, 2000);
    EXPECT_EQ(shrunk.outputWidth, shrunk.outputHeight);  // the square photo stays square
    EXPECT_EQ(shrunk.maxWidth, 2000);                    // the box asked for, as clamped
}

}  // namespace
}  // namespace velkaro
