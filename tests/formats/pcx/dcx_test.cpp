/*
 * Checks DCX reading. DcxBytes packs small PCX pages behind a list of offsets, and TPcxRead reads
 * them with the DCX flag and a wanted page number. Each page carries its own red table entry, so
 * the decoded colour tells which page was read. The wanted number is clamped into the list, and
 * the page actually read is reported through both ImageIndex and DcxImageIndex. Malformed lists
 * must abort with nothing allocated, and only 1024 offsets are taken from a list.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/param_names.h"
#include "support/pcx_files.h"

namespace velkaro {
namespace {

using testing::TPcxRead;

// A 1 × 1 8-bit page whose only pixel takes entry 0 of the table at the page's end: the
// colour read shows both which page was read and where its data was taken to end.
std::vector<uint8_t> ColourPage(uint8_t red) {
    std::vector<uint8_t> page = testing::PcxBytes({}, {0});
    page.push_back(12);
    page.insert(page.end(), {red, 0, 0});
    // 3 + 765 = 768 bytes, that is 256 entries of three bytes; only entry 0 carries a colour.
    page.resize(page.size() + 765, 0);
    return page;
}

std::vector<uint8_t> ThreePages() {
    // Listed as pages 2, 0, 1: the first entry has the largest offset.
    return testing::DcxBytes({ColourPage(10), ColourPage(20), ColourPage(30)}, {2, 0, 1});
}

struct PageCase {
    int32_t wanted;
    int32_t read;
    uint8_t red;
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << "page" << c.wanted;
}

class DcxPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(DcxPage, ReadsTheClampedPageUpToTheNextOffsetOrTheEnd) {
    const PageCase& c = GetParam();
    // The last argument is the page asked for; the page read can differ from it after clamping.
    TPcxRead read(ThreePages(), false, -1, /*dcx=*/true, c.wanted);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0).r, c.red);
    // Both reports give the clamped page, not the wanted one: asking for 5 yields 2.
    EXPECT_EQ(read.params.ImageIndex(), c.read);
    EXPECT_EQ(read.params.DcxImageIndex, c.read);
}

// Because of the 2, 0, 1 order, list entries 0, 1 and 2 hold reds 30, 10 and 20. Asking for 5 is
// clamped down to entry 2, and -1 is clamped up to entry 0.
INSTANTIATE_TEST_SUITE_P(Dcx, DcxPage,
                         ::testing::Values(PageCase{0, 0, 30}, PageCase{1, 1, 10},
                                           PageCase{2, 2, 20}, PageCase{5, 2, 20},
                                           PageCase{-1, 0, 30}),
                         testing::PrintedName());

TEST(Dcx, HeaderOnlyReadsThePageHeader) {
    // Only page 1's header is read: its width of 1 reaches the record, while the bitmap stays
    // unallocated at width 0.
    TPcxRead read(ThreePages(), /*headerOnly=*/true, -1, true, 1);
    EXPECT_FALSE(read.aborting);
    EXPECT_EQ(read.params.Width, 1);
    EXPECT_EQ(read.bitmap.Width(), 0);
}

// Packs each value as four bytes, lowest first, so 12 becomes 0C 00 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

// Four bad inputs: a flipped first byte, a second offset of 5000 past the end, a list whose first
// entry is 0 and so names no page, and a file of only the leading word.
TEST(Dcx, RefusesWhatIsNoPageList) {
    const std::vector<uint8_t> page = ColourPage(1);
    std::vector<uint8_t> wrongIdentifier = testing::DcxBytes({page}, {0});
    wrongIdentifier[0] ^= 1;
    std::vector<uint8_t> offsetPastEnd = Words({987654321, 12, 5000, 0});
    offsetPastEnd.insert(offsetPastEnd.end(), page.begin(), page.end());
    std::vector<uint8_t> noPages = Words({987654321, 0});
    noPages.insert(noPages.end(), page.begin(), page.end());
    for (const auto& file : {wrongIdentifier, offsetPastEnd, noPages, Words({987654321})}) {
        TPcxRead read(file, false, -1, true);
        EXPECT_TRUE(read.aborting);
        EXPECT_EQ(read.bitmap.Width(), 0);
    }
}

TEST(Dcx, ReadsAtMost1024Offsets) {
    // 1024 entries naming one page, then a word that would be an offset past the end.
    std::vector<uint8_t> file = Words({987654321});
    // The page follows the 4-byte leading word, the 1024 entries and the extra word, so it starts
    // at 4 + 4 × 1025 = 4104.
    const uint32_t pageAt = 4 + 4 * 1025;
    for (int i = 0; i < 1024; ++i) {
        const std::vector<uint8_t> word = Words({pageAt});
        file.insert(file.end(), word.begin(), word.end());
    }
    // If this 1025th word were read as an offset, it would point past the end and the read would
    // abort.
    const std::vector<uint8_t> beyond = Words({0xFFFFFFFF});
    file.insert(file.end(), beyond.begin(), beyond.end());
    const std::vector<uint8_t> page = ColourPage(77);
    file.insert(file.end(), page.begin(), page.end());
    // Page 5000 is clamped to 1023, the last of the 1024 entries that are read.
    TPcxRead read(file, false, -1, true, 5000);
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.params.ImageIndex(), 1023);
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(0, 0).r, 77);
}

}  // namespace
}  // namespace velkaro
