// The fax decoder. The code tables are the fax standards' own (terminating, make-up and
// extended make-up codes, the two-dimensional mode codes); they are turned into binary trees
// once and looked up bit by bit.
#include "formats/tiff/tiffccitt.h"

#include <algorithm>
#include <array>

namespace velkaro {
namespace {

// One code of a table: the low `length` bits of `bits`, first bit highest, stand for `value`,
// which is a run length or a TMode. No length exceeds kLongestCode.
struct TCode {
    uint8_t length;
    uint16_t bits;
    int16_t value;
};

// White run codes 0..63 and make-up codes 64..1728.
constexpr TCode kWhiteCodes[] = {
    {8, 0x35, 0},    {6, 0x7, 1},     {4, 0x7, 2},     {4, 0x8, 3},     {4, 0xB, 4},
    {4, 0xC, 5},     {4, 0xE, 6},     {4, 0xF, 7},     {5, 0x13, 8},    {5, 0x14, 9},
    {5, 0x7, 10},    {5, 0x8, 11},    {6, 0x8, 12},    {6, 0x3, 13},    {6, 0x34, 14},
    {6, 0x35, 15},   {6, 0x2A, 16},   {6, 0x2B, 17},   {7, 0x27, 18},   {7, 0xC, 19},
    {7, 0x8, 20},    {7, 0x17, 21},   {7, 0x3, 22},    {7, 0x4, 23},    {7, 0x28, 24},
    {7, 0x2B, 25},   {7, 0x13, 26},   {7, 0x24, 27},   {7, 0x18, 28},   {8, 0x2, 29},
    {8, 0x3, 30},    {8, 0x1A, 31},   {8, 0x1B, 32},   {8, 0x12, 33},   {8, 0x13, 34},
    {8, 0x14, 35},   {8, 0x15, 36},   {8, 0x16, 37},   {8, 0x17, 38},   {8, 0x28, 39},
    {8, 0x29, 40},   {8, 0x2A, 41},   {8, 0x2B, 42},   {8, 0x2C, 43},   {8, 0x2D, 44},
    {8, 0x4, 45},    {8, 0x5, 46},    {8, 0xA, 47},    {8, 0xB, 48},    {8, 0x52, 49},
    {8, 0x53, 50},   {8, 0x54, 51},   {8, 0x55, 52},   {8, 0x24, 53},   {8, 0x25, 54},
    {8, 0x58, 55},   {8, 0x59, 56},   {8, 0x5A, 57},   {8, 0x5B, 58},   {8, 0x4A, 59},
    {8, 0x4B, 60},   {8, 0x32, 61},   {8, 0x33, 62},   {8, 0x34, 63},   {5, 0x1B, 64},
    {5, 0x12, 128},  {6, 0x17, 192},  {7, 0x37, 256},  {8, 0x36, 320},  {8, 0x37, 384},
    {8, 0x64, 448},  {8, 0x65, 512},  {8, 0x68, 576},  {8, 0x67, 640},  {9, 0xCC, 704},
    {9, 0xCD, 768},  {9, 0xD2, 832},  {9, 0xD3, 896},  {9, 0xD4, 960},  {9, 0xD5, 1024},
    {9, 0xD6, 1088}, {9, 0xD7, 1152}, {9, 0xD8, 1216}, {9, 0xD9, 1280}, {9, 0xDA, 1344},
    {9, 0xDB, 1408}, {9, 0x98, 1472}, {9, 0x99, 1536}, {9, 0x9A, 1600}, {6, 0x18, 1664},
    {9, 0x9B, 1728},
};

// Black run codes 0..63 and make-up codes 64..1728.
constexpr TCode kBlackCodes[] = {
    {10, 0x37, 0},    {3, 0x2, 1},      {2, 0x3, 2},      {2, 0x2, 3},      {3, 0x3, 4},
    {4, 0x3, 5},      {4, 0x2, 6},      {5, 0x3, 7},      {6, 0x5, 8},      {6, 0x4, 9},
    {7, 0x4, 10},     {7, 0x5, 11},     {7, 0x7, 12},     {8, 0x4, 13},     {8, 0x7, 14},
    {9, 0x18, 15},    {10, 0x17, 16},   {10, 0x18, 17},   {10, 0x8, 18},    {11, 0x67, 19},
    {11, 0x68, 20},   {11, 0x6C, 21},   {11, 0x37, 22},   {11, 0x28, 23},   {11, 0x17, 24},
    {11, 0x18, 25},   {12, 0xCA, 26},   {12, 0xCB, 27},   {12, 0xCC, 28},   {12, 0xCD, 29},
    {12, 0x68, 30},   {12, 0x69, 31},   {12, 0x6A, 32},   {12, 0x6B, 33},   {12, 0xD2, 34},
    {12, 0xD3, 35},   {12, 0xD4, 36},   {12, 0xD5, 37},   {12, 0xD6, 38},   {12, 0xD7, 39},
    {12, 0x6C, 40},   {12, 0x6D, 41},   {12, 0xDA, 42},   {12, 0xDB, 43},   {12, 0x54, 44},
    {12, 0x55, 45},   {12, 0x56, 46},   {12, 0x57, 47},   {12, 0x64, 48},   {12, 0x65, 49},
    {12, 0x52, 50},   {12, 0x53, 51},   {12, 0x24, 52},   {12, 0x37, 53},   {12, 0x38, 54},
    {12, 0x27, 55},   {12, 0x28, 56},   {12, 0x58, 57},   {12, 0x59, 58},   {12, 0x2B, 59},
    {12, 0x2C, 60},   {12, 0x5A, 61},   {12, 0x66, 62},   {12, 0x67, 63},   {10, 0xF, 64},
    {12, 0xC8, 128},  {12, 0xC9, 192},  {12, 0x5B, 256},  {12, 0x33, 320},  {12, 0x34, 384},
    {12, 0x35, 448},  {13, 0x6C, 512},  {13, 0x6D, 576},  {13, 0x4A, 640},  {13, 0x4B, 704},
    {13, 0x4C, 768},  {13, 0x4D, 832},  {13, 0x72, 896},  {13, 0x73, 960},  {13, 0x74, 1024},
    {13, 0x75, 1088}, {13, 0x76, 1152}, {13, 0x77, 1216}, {13, 0x52, 1280}, {13, 0x53, 1344},
    {13, 0x54, 1408}, {13, 0x55, 1472}, {13, 0x5A, 1536}, {13, 0x5B, 1600}, {13, 0x64, 1664},
    {13, 0x65, 1728},
};

// Make-up codes 1792..2560, the same for both colours.
constexpr TCode kExtendedMakeUpCodes[] = {
    {11, 0x8, 1792},  {11, 0xC, 1856},  {11, 0xD, 1920},  {12, 0x12, 1984}, {12, 0x13, 2048},
    {12, 0x14, 2112}, {12, 0x15, 2176}, {12, 0x16, 2240}, {12, 0x17, 2304}, {12, 0x1C, 2368},
    {12, 0x1D, 2432}, {12, 0x1E, 2496}, {12, 0x1F, 2560},
};

// The vertical modes mV0 to mVL3 must stay consecutive and in this order, because
// DecodeTwoDimensional indexes its offset table with mode - mV0.
enum TMode : int16_t { mPass, mHorizontal, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mExtension };

// These codes are prefix-free among themselves, so one tree holds them all. V0 is the single bit
// 1, horizontal is 001, pass is 0001, and the extension code 0000001 is followed by three more
// bits that are read separately.
constexpr TCode kModeCodes[] = {
    {4, 0x1, mPass}, {3, 0x1, mHorizontal}, {1, 0x1, mV0},  {3, 0x3, mVR1}, {6, 0x3, mVR2},
    {7, 0x3, mVR3},  {3, 0x2, mVL1},        {6, 0x2, mVL2}, {7, 0x2, mVL3}, {7, 0x1, mExtension},
};

// The 13-bit black make-up codes are the longest in any table, and this bounds how deep
// TCodeTree::Read walks.
constexpr int kLongestCode = 13;
// An end-of-line code is eleven zeros and a one. No code in these tables starts with more than
// seven zeros, so eleven zeros ahead can only be an end-of-line.
constexpr int kEndOfLineZeros = 11;

// Callers answer NoMatch by skipping one bit. EndOfData means a code would need bits past the
// input.
enum class TLookup { Found, NoMatch, EndOfData };

// A binary tree over code bits; leaves carry the code's value.
class TCodeTree {
  public:
    // Starts with only the root at index 0; Add grows the vector by one node for each new bit.
    TCodeTree() { nodes_.resize(1); }

    // Tables may share a tree only when no code of one is a prefix of a code of the other, as
    // holds for the extended make-up codes added to both colours.
    template <size_t N>
    void Add(const TCode (&codes)[N]) {
        for (const TCode& code : codes) Add(code);
    }

    // Looks the code at the reader's position up and moves past it when found.
    TLookup Read(TBitReader& bits, int16_t& value) const {
        // Sixteen bits are peeked at once and walked from the highest. Only a matched code's bits
        // are consumed, so a failed lookup leaves the position where it was.
        if (bits.AtEnd()) return TLookup::EndOfData;
        const uint32_t peeked = bits.Peek(16);
        int node = 0;
        for (int depth = 0; depth < kLongestCode; ++depth) {
            node = nodes_[node].next[(peeked >> (15 - depth)) & 1];
            if (node < 0) return TLookup::NoMatch;
            if (nodes_[node].value >= 0) {
                // A leaf reached with more bits than remain is not taken, because those bits are
                // not part of the input.
                if (depth + 1 > bits.BitsLeft()) return TLookup::EndOfData;
                bits.Skip(depth + 1);
                value = nodes_[node].value;
                return TLookup::Found;
            }
        }
        // Thirteen bits without reaching a leaf: no code of the table matches.
        return TLookup::NoMatch;
    }

  private:
    // Walks the code from its highest bit and creates missing nodes. Each code adds at most 13
    // nodes, which keeps the node count well within the range of int16_t indices.
    void Add(const TCode& code) {
        int node = 0;
        for (int i = code.length - 1; i >= 0; --i) {
            const int bit = (code.bits >> i) & 1;
            if (nodes_[node].next[bit] < 0) {
                nodes_[node].next[bit] = static_cast<int16_t>(nodes_.size());
                nodes_.resize(nodes_.size() + 1);
            }
            node = nodes_[node].next[bit];
        }
        // Value 0 (white or black run 0, or mPass) is a real leaf, which is why -1 marks inner
        // nodes.
        nodes_[node].value = code.value;
    }

    struct TNode {
        std::array<int16_t, 2> next{-1, -1};
        int16_t value = -1;
    };
    std::vector<TNode> nodes_;
};

struct TCodeTrees {
    TCodeTree white, black, modes;
    TCodeTrees() {
        white.Add(kWhiteCodes);
        white.Add(kExtendedMakeUpCodes);
        black.Add(kBlackCodes);
        black.Add(kExtendedMakeUpCodes);
        modes.Add(kModeCodes);
    }
};

// The trees are built on first use and shared afterwards. A function-local static is initialised
// only once, even when several threads reach it first.
const TCodeTrees& Trees() {
    static const TCodeTrees trees;
    return trees;
}

// Pixels [from, to) of a packed row (white = 1) become black.
void PaintBlack(uint8_t* row, int64_t from, int64_t to) {
    // Pixel x is the bit 0x80 >> (x % 8) of byte x / 8, so x = 10 clears 0x20 of byte 1. Rows
    // start as all 0xFF, so clearing a bit makes it black.
    for (int64_t x = from; x < to; ++x) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

bool IsBlack(const uint8_t* row, int64_t x) {
    // Tests the same bit PaintBlack clears; a 0 bit is black.
    return (row[x >> 3] & (0x80 >> (x & 7))) == 0;
}

}  // namespace

// A negative width counts as 0. The reference row starts all white, because the first
// two-dimensional row is coded against an imaginary white row.
TCcittDecoder::TCcittDecoder(std::span<const uint8_t> input, int64_t width)
    : bits_(input, TBitOrder::MsbFirst),
      width_(std::max<int64_t>(width, 0)),
      reference_(static_cast<size_t>((width_ + 7) / 8), 0xFF) {}

bool TCcittDecoder::AtEndOfLine() const {
    // Requires at least the 12 bits of a whole code, so eleven zeros at the very end of the data
    // are not taken as an end-of-line.
    return bits_.BitsLeft() > kEndOfLineZeros && bits_.Peek(kEndOfLineZeros) == 0;
}

// Any number of zero bits counts as fill before the one bit that closes the code.
void TCcittDecoder::SkipEndOfLine() {
    while (!bits_.AtEnd() && bits_.Peek(1) == 0) bits_.Skip(1);
    bits_.Skip(1);
}

// Each found code adds to `run`. A value of 64 or more is a make-up code and another code follows,
// so white 1800 is read as make-up 1792 plus terminating 8. An end of line or end of data returns
// early with the sum so far.
TCcittDecoder::TRunEnd TCcittDecoder::ReadRun(bool black, int64_t& run) {
    const TCodeTree& tree = black ? Trees().black : Trees().white;
    run = 0;
    for (;;) {
        if (AtEndOfLine()) return TRunEnd::EndOfLine;
        int16_t value = 0;
        switch (tree.Read(bits_, value)) {
            case TLookup::EndOfData:
                return TRunEnd::EndOfData;
            case TLookup::NoMatch:
                bits_.Skip(1);  // resynchronise
                continue;
            case TLookup::Found:
                run += value;
                if (value < 64) return TRunEnd::Terminated;
        }
    }
}

// Leading end-of-line codes (one or more) are passed over first. Runs then alternate, starting
// white at a0 = 0, and each is clipped to the width: runs of 3 white and 2 black leave pixels 3
// and 4 black.
void TCcittDecoder::DecodeOneDimensional(uint8_t* row) {
    while (AtEndOfLine()) SkipEndOfLine();
    int64_t a0 = 0;
    bool black = false;
    while (a0 < width_) {
        int64_t run = 0;
        const TRunEnd end = ReadRun(black, run);
        if (end != TRunEnd::Terminated) {
            // A row cut by an end-of-line during a black run is black to its end. A row cut by the
            // end of the data keeps only what was drawn.
            if (end == TRunEnd::EndOfLine && black) PaintBlack(row, a0, width_);
            return;
        }
        const int64_t to = std::min(width_, a0 + run);
        if (black) PaintBlack(row, a0, to);
        a0 = to;
        black = !black;
    }
}

// Each code is a run of zeros closed by a one, and the zero count sets the meaning: 01 is one
// white then one black, and 00000001 followed by its tag bit leaves after one white. Returns white
// (false) when eleven zeros (an end-of-line) come up or the bits run out before the closing one.
bool TCcittDecoder::ReadUncompressed(uint8_t* row, int64_t& a0) {
    for (;;) {
        int zeros = 0;
        // Peek(zeros + 1) is zero only when the bit after those already counted is also zero.
        while (zeros < kEndOfLineZeros && zeros < bits_.BitsLeft() && bits_.Peek(zeros + 1) == 0) {
            ++zeros;
        }
        if (zeros >= kEndOfLineZeros || zeros + 1 > bits_.BitsLeft()) return false;
        if (zeros <= 4) {  // that many white pixels and a black one
            bits_.Skip(zeros + 1);
            a0 = std::min(width_, a0 + zeros);
            if (a0 < width_) PaintBlack(row, a0, a0 + 1);
            a0 = std::min(width_, a0 + 1);
        } else if (zeros == 5) {  // five white pixels
            bits_.Skip(6);
            a0 = std::min(width_, a0 + 5);
        } else {  // leaves the mode after zeros - 6 white pixels; a tag bit gives the colour
            bits_.Skip(zeros + 1);
            a0 = std::min(width_, a0 + zeros - 6);
            // A tag bit of 1 resumes coding with black as the current colour, and 0 resumes with
            // white.
            return bits_.Read(1) != 0;
        }
    }
}

// Decodes one row against reference_, the row before it. a0 starts at -1, before the first pixel,
// so a change at pixel 0 counts as lying right of it. Each mode code then moves a0 until it
// reaches the width, and only black spans are painted.
void TCcittDecoder::DecodeTwoDimensional(uint8_t* row, bool endOfLineCodes) {
    // Changing elements of the reference row, the imaginary pixel before it white.
    changes_.clear();
    // Even indices of changes_ are changes to black and odd ones changes to white. Example:
    // reference pixels white, white, black, black, white give changes 2 and 4.
    bool previousBlack = false;
    for (int64_t x = 0; x < width_; ++x) {
        if (IsBlack(reference_.data(), x) != previousBlack) {
            changes_.push_back(x);
            previousBlack = !previousBlack;
        }
    }
    int64_t a0 = -1;
    bool black = false;
    size_t searchFrom = 0;
    while (a0 < width_) {
        // When end-of-line codes are in use, an end-of-line stops the row; if the current colour
        // is black, the rest of the row becomes black.
        if (endOfLineCodes && AtEndOfLine()) {
            if (black) PaintBlack(row, std::max<int64_t>(a0, 0), width_);
            return;
        }
        int16_t mode = 0;
        const TLookup lookup = Trees().modes.Read(bits_, mode);
        if (lookup == TLookup::EndOfData) return;
        if (lookup == TLookup::NoMatch) {
            bits_.Skip(1);  // resynchronise
            continue;
        }
        // b1: the first change right of a0 to the colour opposite the current one; b2 the next.
        while (searchFrom > 0 && changes_[searchFrom - 1] > a0) --searchFrom;
        // The search resumes where the last one stopped, after stepping back over changes beyond
        // a0 (a vertical-left code can put a0 left of the last b1). It skips changes at or left of
        // a0 and changes to the current colour; while white, only even indices qualify.
        size_t i = searchFrom;
        while (i < changes_.size() && (changes_[i] <= a0 || ((i % 2 == 0) == black))) ++i;
        searchFrom = i;
        // When no such change exists, b1 and b2 are the width, so a pass or V0 code then reaches
        // the end of the row.
        const int64_t b1 = i < changes_.size() ? changes_[i] : width_;
        const int64_t b2 = i + 1 < changes_.size() ? changes_[i + 1] : width_;
        // a0 is -1 only before the first code; painting and run starts use 0 instead.
        const int64_t start = std::max<int64_t>(a0, 0);
        switch (mode) {
            // Pass: the current colour runs on to b2 and stays current.
            case mPass:
                if (black) PaintBlack(row, start, b2);
                a0 = b2;
                break;
            // Horizontal: two one-dimensional runs, the first in the current colour and the second
            // in the other; the colour is unchanged afterwards. Example: current white, runs 4 and
            // 3 from a0 = 10 paint pixels 14 to 16 black and leave a0 at 17.
            case mHorizontal: {
                int64_t first = 0;
                int64_t second = 0;
                TRunEnd end = ReadRun(black, first);
                // The second run is read only after the first has ended with its terminating code.
                if (end == TRunEnd::Terminated) end = ReadRun(!black, second);
                const int64_t middle = std::min(width_, start + first);
                const int64_t to = std::min(width_, middle + second);
                if (black) PaintBlack(row, start, middle);
                if (end != TRunEnd::Terminated) {
                    if (end == TRunEnd::EndOfLine && black) PaintBlack(row, start, width_);
                    return;
                }
                if (!black) PaintBlack(row, middle, to);
                a0 = to;
                break;
            }
            case mExtension:
                // Any other value of the three bits is passed over, and decoding goes on with the
                // next mode code.
                if (bits_.Read(3) != 7) continue;  // only the uncompressed mode is defined
                a0 = start;
                black = ReadUncompressed(row, a0);
                break;
            // Vertical: a1 is b1 moved by the code's offset (VR adds, VL subtracts), clamped
            // between the run start and the width; b1 = 10 with VL2 gives a1 = 8. The colour then
            // changes.
            default: {
                static constexpr int kOffsets[] = {0, 1, 2, 3, -1, -2, -3};
                const int64_t a1 = std::clamp<int64_t>(b1 + kOffsets[mode - mV0], start, width_);
                if (black) PaintBlack(row, start, a1);
                a0 = a1;
                black = !black;
                break;
            }
        }
    }
}

// The decoded row becomes the reference for the next row's two-dimensional codes, whichever coding
// produced it.
void TCcittDecoder::FinishRow(const uint8_t* row) {
    std::copy_n(row, reference_.size(), reference_.begin());
}

void TCcittDecoder::DecodeHuffmanRow(uint8_t* row) {
    // The row starts white and only black runs are drawn. AlignToByte then drops the bits left in
    // the byte holding the row's last code.
    std::fill_n(row, reference_.size(), 0xFF);
    DecodeOneDimensional(row);
    bits_.AlignToByte();
    FinishRow(row);
}

// With two-dimensional coding, a row that no end-of-line precedes is decoded two-dimensionally.
// After an end-of-line, the tag bit decides: 1 means one-dimensional and 0 two-dimensional.
void TCcittDecoder::DecodeGroup3Row(uint8_t* row, bool twoDimensional) {
    std::fill_n(row, reference_.size(), 0xFF);
    bool oneDimensional = !twoDimensional;
    if (twoDimensional && AtEndOfLine()) {
        SkipEndOfLine();
        oneDimensional = bits_.Read(1) != 0;
    }
    if (oneDimensional) {
        DecodeOneDimensional(row);
    } else {
        DecodeTwoDimensional(row, true);
    }
    FinishRow(row);
}

void TCcittDecoder::DecodeGroup4Row(uint8_t* row, bool endOfLineCodes) {
    // Like the other row decoders, it starts the row white and saves the result as the next
    // reference.
    std::fill_n(row, reference_.size(), 0xFF);
    DecodeTwoDimensional(row, endOfLineCodes);
    FinishRow(row);
}

}  // namespace velkaro
