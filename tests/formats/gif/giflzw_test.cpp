/*
 * Tests DecodeGifLzw directly. Image data (a code size byte and sub-blocks) is either made by the
 * support encoder or packed code by code. It gets two trailing bytes and is decoded from a memory
 * stream into a buffer 16 bytes longer than the frame, prefilled with a marker. Decode returns
 * where the stream was left, the frame bytes and the 16 guard bytes. Each case therefore checks
 * what was consumed, what was written, and that nothing past the frame changed; refused data must
 * leave the stream at 0.
 */
#include "formats/gif/giflzw.h"

#include <gtest/gtest.h>

#include <random>

#include "support/byte_stream.h"
#include "support/gif_builder.h"

namespace velkaro {
namespace {

using testing::GifImageData;
using testing::GifInterlaceRows;
using testing::GifLzwEncode;
using testing::TGifCodePacker;

// Prefilled into every buffer byte; reading it back means no pixel was written there.
constexpr uint8_t kUntouched = 0xEE;
// Bytes after the image data, so that the decoder's end position tells what it consumed.
const std::vector<uint8_t> kAfter = {0x3B, 0x3B};

struct TDecoded {
    bool ok = false;              // the stream moved on
    int64_t position = 0;         // where the decoder left the stream
    std::vector<uint8_t> output;  // width x height bytes
    std::vector<uint8_t> guard;   // bytes after the output, never to be written
};

// Decodes into a buffer 16 bytes longer than the frame and splits it into frame and guard;
// DecodeGifLzw takes the height before the width. An empty `after` lets the input end inside the
// data.
TDecoded Decode(const std::vector<uint8_t>& imageData, int width, int height,
                bool interlaced = false, const std::vector<uint8_t>& after = kAfter) {
    std::vector<uint8_t> bytes = imageData;
    bytes.insert(bytes.end(), after.begin(), after.end());
    TMemoryStream stream = testing::StreamOf(bytes);
    std::vector<uint8_t> buffer(static_cast<size_t>(width * height) + 16, kUntouched);
    DecodeGifLzw(stream, height, width, buffer.data(), interlaced);
    TDecoded result;
    result.position = stream.Position();
    // A refused stream is put back at 0, so any movement counts as success; NoDataAtAll still
    // moves past its two bytes.
    result.ok = result.position != 0;
    result.output.assign(buffer.begin(), buffer.begin() + width * height);
    result.guard.assign(buffer.begin() + width * height, buffer.end());
    return result;
}

// Packs each code at the width given beside it, e.g. {{4, 3}, {1, 3}} is a clear code then literal
// 1, three bits each.
std::vector<uint8_t> Codes(std::initializer_list<std::pair<int, int>> codesAndWidths) {
    TGifCodePacker packer;
    for (const auto& [code, width] : codesAndWidths) packer.Put(code, width);
    return packer.Bytes();
}

std::vector<uint8_t> RandomIndexes(size_t count, int bits, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> indexes(count);
    for (uint8_t& index : indexes) index = static_cast<uint8_t>(random() & ((1u << bits) - 1));
    return indexes;
}

// --- whole pictures through a plain encoder ------------------------------------------------------

struct RoundTripCase {
    const char* name;
    int minCodeSize;
    int width, height;
    bool interlaced;
    bool clearWhenFull;
    std::vector<uint8_t> indexes;
};

class LzwRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzwRoundTrip, DecodesWhatWasEncoded) {
    const RoundTripCase& c = GetParam();
    // The encoder gets the rows in pass order and the decoder must return display order, hence the
    // comparison with c.indexes rather than with stored.
    const std::vector<uint8_t> stored =
        c.interlaced ? GifInterlaceRows(c.indexes, c.width, c.height) : c.indexes;
    const std::vector<uint8_t> data =
        GifImageData(c.minCodeSize, GifLzwEncode(stored, c.minCodeSize, c.clearWhenFull));
    const TDecoded decoded = Decode(data, c.width, c.height, c.interlaced);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.position, static_cast<int64_t>(data.size()));  // after the zero size
    EXPECT_EQ(decoded.output, c.indexes);
    EXPECT_EQ(decoded.guard, std::vector<uint8_t>(16, kUntouched));
}

std::vector<RoundTripCase> RoundTripCases() {
    // LongestStrings repeats one value 200000 times, so each new dictionary string is one longer
    // than the last, up to the longest the dictionary holds.
    std::vector<RoundTripCase> cases = {
        {"FourColours", 2, 40, 30, false, true, RandomIndexes(1200, 2, 1)},
        {"SixteenColours", 4, 33, 17, false, true, RandomIndexes(33 * 17, 4, 2)},
        {"NoiseFillsTheDictionaryAndClears", 8, 120, 100, false, true, RandomIndexes(12000, 8, 3)},
        // Encoders may keep a full dictionary until they choose to clear; valid GIF data.
        {"NoiseGoesOnWithAFullDictionary", 8, 120, 100, false, false, RandomIndexes(12000, 8, 4)},
        {"FewColoursGoOnWithAFullDictionary", 2, 200, 150, false, false,
         RandomIndexes(30000, 1, 5)},
        {"LongestStrings", 2, 500, 400, false, false, std::vector<uint8_t>(200000, 3)},
        {"Interlaced", 8, 7, 37, true, true, RandomIndexes(7 * 37, 8, 6)},
    };
    // Every height up to two interlace groups visits each row once.
    for (int height = 1; height <= 17; ++height) {
        std::vector<uint8_t> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = static_cast<uint8_t>(y);
        // Width 1 with row y holding y exposes a lost, repeated or misplaced row; code size 5 has
        // literals up to 31, enough for heights up to 17.
        cases.push_back({"", 5, 1, height, true, true, rows});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gif, LzwRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) {
                             const RoundTripCase& c = info.param;
                             return *c.name ? std::string(c.name)
                                            : "InterlacedHeight" + std::to_string(c.height);
                         });

// Code size 4 gives clear 16, end 17 and first entry 18; ten literals only raise the next entry to
// 27, so every code stays 5 bits wide. Pass 1 takes rows 0 and 8, pass 2 row 4, pass 3 rows 2 and
// 6 and pass 4 the odd rows, so row 8 receives the second literal, 1.
TEST(GifLzw, InterlacedTenRowsArriveInPassOrder) {
    // Literal k is the k-th row to arrive.
    const std::vector<uint8_t> data = GifImageData(4, Codes({{16, 5},
                                                             {0, 5},
                                                             {1, 5},
                                                             {2, 5},
                                                             {3, 5},
                                                             {4, 5},
                                                             {5, 5},
                                                             {6, 5},
                                                             {7, 5},
                                                             {8, 5},
                                                             {9, 5},
                                                             {17, 5}}));
    const TDecoded decoded = Decode(data, 1, 10, true);
    ASSERT_TRUE(decoded.ok);
    // Rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 in that order.
    EXPECT_EQ(decoded.output, (std::vector<uint8_t>{0, 5, 3, 6, 2, 7, 4, 8, 1, 9}));
}

// --- hand-made code sequences (minimum code size 2: clear 4, end 5, first entry 6) -------------

struct CodeCase {
    const char* name;
    std::vector<uint8_t> imageData;
    int width, height;
    bool ok;
    std::vector<uint8_t> output;  // when ok; untouched bytes are kUntouched
};

class LzwCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LzwCodes, DecodeOrRefuse) {
    const CodeCase& c = GetParam();
    const TDecoded decoded = Decode(c.imageData, c.width, c.height);
    EXPECT_EQ(decoded.ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(decoded.position, static_cast<int64_t>(c.imageData.size()));
        EXPECT_EQ(decoded.output, c.output);
    } else {
        EXPECT_EQ(decoded.position, 0);  // put back where it was
    }
    // Checked for refusals too: even a refused decode must not write past the frame.
    EXPECT_EQ(decoded.guard, std::vector<uint8_t>(16, kUntouched));
}

const uint8_t U = kUntouched;

CodeCase Case(const char* name, std::vector<uint8_t> imageData, int width, int height, bool ok,
              std::vector<uint8_t> output = {}) {
    return {name, std::move(imageData), width, height, ok, std::move(output)};
}

// With clear 4, end 5 and first entry 6: in CodeEqualToTheNextOne, code 6 is the entry not yet
// made and reads as the previous string 1 plus its own first byte, giving 1, 1, 1. Codes may start
// without a clear. A 7 right after the first literal lies beyond the next entry and is refused,
// yet a 7 right after a clear gives 0. An end code right after a clear is refused only when data
// follows it, and code sizes 1 and 10 are refused.
INSTANTIATE_TEST_SUITE_P(
    Gif, LzwCodes,
    ::testing::Values(
        Case("CodeEqualToTheNextOne", GifImageData(2, Codes({{4, 3}, {1, 3}, {6, 3}, {5, 3}})), 3,
             1, true, {1, 1, 1}),
        Case("NoClearCodeFirst", GifImageData(2, Codes({{1, 3}, {2, 3}, {6, 3}, {5, 3}})), 4, 1,
             true, {1, 2, 1, 2}),
        Case("CodeBeyondTheNextOne", GifImageData(2, Codes({{4, 3}, {1, 3}, {7, 3}})), 4, 1, false),
        Case("FirstCodeAfterClearNotYetDefinedIsZero",
             GifImageData(2, Codes({{4, 3}, {7, 3}, {5, 3}})), 2, 1, true, {0, U}),
        Case("EndRightAfterClearWithDataLeft",
             GifImageData(2, Codes({{4, 3}, {5, 3}, {0, 3}, {0, 3}, {0, 3}})), 2, 1, false),
        Case("EndRightAfterClearAtTheEnd", GifImageData(2, Codes({{4, 3}, {5, 3}})), 2, 1, true,
             {U, U}),
        // Four 4-bit codes fill two bytes exactly.
        Case("DataEndWithoutEndCodeKeepsWhatCame",
             GifImageData(3, Codes({{8, 4}, {1, 4}, {2, 4}, {3, 4}})), 2, 2, true, {1, 2, 3, U}),
        Case("PixelsBeyondTheFrameAreDropped",
             GifImageData(2, Codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}})), 1, 2, true, {1, 2}),
        Case("NoDataAtAll", {2, 0}, 1, 1, true, {U}),
        Case("CodeSizeOneIsRefused", GifImageData(1, Codes({{2, 2}, {1, 2}, {3, 2}})), 1, 1, false),
        Case("CodeSizeTenIsRefused", GifImageData(10, Codes({{1024, 11}, {1, 11}})), 1, 1, false)),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifLzw, SubBlockLongerThanTheFileGivesWhatIsThere) {
    // Clear, literal 1, end: the sub-block claims 200 bytes, the file ends after two.
    const TDecoded decoded = Decode({2, 200, 0x4C, 0x01}, 2, 1, false, {});
    ASSERT_TRUE(decoded.ok);
    // Position 4 is the whole input: the decoder stops at the stream's end, keeps the pixel it
    // had, and still counts as having decoded.
    EXPECT_EQ(decoded.position, 4);
    EXPECT_EQ(decoded.output, (std::vector<uint8_t>{1, kUntouched}));
}

}  // namespace
}  // namespace velkaro
