/*
 * Decodes TIFF LZW strip data one row at a time, through a heap state that the caller keeps
 * between calls. The first call copies the input, reversing its bits when FillOrder is 2, and sets
 * up the 256 single-byte entries. Each later call decodes codes until at least a row's worth of
 * bytes is buffered. A code's string may run past the row, so its surplus stays in `output` for
 * the next call. A call with a null input frees the state.
 */
#include "formats/tiff/tifflzw.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "formats/tiff/tiffbits.h"
#include "formats/toolkit/bitreader.h"

namespace velkaro {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
// Codes are at most 12 bits wide, but the table has one slot more (index 4096), and AddEntry still
// fills that slot before it refuses.
constexpr int kTableSize = 4096;

// A string is stored as a chain of prefixes. `first` and `length` are kept in each entry so that
// AddEntry and the KwKwK case need not walk the chain to find them.
struct TLzwEntry {
    int32_t prefix = -1;  // code of the string without its last byte; -1 for single bytes
    uint8_t last = 0;
    uint8_t first = 0;
    int32_t length = 1;
};

}  // namespace

struct TTiffLzwState {
    std::vector<uint8_t> input;  // a copy, bit-reversed for FillOrder 2
    TBitReader bits{{}, TBitOrder::MsbFirst};
    std::array<TLzwEntry, kTableSize + 1> table{};
    int nextCode = kFirstFreeCode;
    int width = 9;
    int previous = -1;
    bool ended = false;
    bool broken = false;
    std::vector<uint8_t> output;
    int64_t handedOut = 0;  // bytes at the front given out by the last call

    void Reset() {
        nextCode = kFirstFreeCode;
        width = 9;
        previous = -1;
    }
    // Appends the string of `code`.
    void Emit(int code) {
        // Reserves the string's whole length, then walks the prefix chain from the last byte back
        // to the first, filling right to left. A 3-byte string writes output[at+2], then [at+1],
        // then [at].
        const auto at = output.size();
        output.resize(at + static_cast<size_t>(table[code].length));
        for (int c = code, i = table[code].length - 1; c >= 0 && i >= 0; c = table[c].prefix, --i) {
            output[at + static_cast<size_t>(i)] = table[c].last;
        }
    }
    // Adds previous string + `byte`; false when the table is full.
    bool AddEntry(uint8_t byte) {
        if (nextCode > kTableSize) return false;
        TLzwEntry& entry = table[nextCode];
        entry.prefix = previous;
        entry.last = byte;
        entry.first = table[previous].first;
        entry.length = table[previous].length + 1;
        ++nextCode;
        // Early change: the entry that brings nextCode to 511 raises the width to 10, since 512 >=
        // 1 << 9, one code before 512 would need it. The same happens at 1023 and 2047, and the
        // width stops at 12.
        if (nextCode + 1 >= (1 << width) && width < 12) ++width;
        return true;
    }
    bool CodeLeft() const { return bits.BitsLeft() >= width; }
    void DecodeCode();
};

void TTiffLzwState::DecodeCode() {
    if (!CodeLeft()) {
        ended = true;
        return;
    }
    int code = static_cast<int>(bits.Read(width));
    // After a clear, any further clear codes are skipped. The next code must be a single byte,
    // because there is no previous string for it to extend.
    if (code == kClearCode) {
        Reset();
        do {
            if (!CodeLeft()) {
                ended = true;
                return;
            }
            code = static_cast<int>(bits.Read(width));
        } while (code == kClearCode);
        if (code == kEndCode) {
            ended = true;
        } else if (code > 255) {
            broken = true;
        } else {
            Emit(code);
            previous = code;
        }
        return;
    }
    if (code == kEndCode) {
        ended = true;
        return;
    }
    if (previous < 0) {
        // Data that start without a clear code: single bytes only.
        if (code > 255) {
            broken = true;
            return;
        }
        Emit(code);
        previous = code;
        return;
    }
    // A known code: its string is emitted, then the previous string plus this string's first byte
    // becomes the next entry.
    if (code < nextCode) {
        Emit(code);
        if (!AddEntry(table[code].first)) broken = true;
    } else if (code == nextCode) {
        if (!AddEntry(table[previous].first)) {
            broken = true;
            return;
        }
        Emit(code);
    } else {
        broken = true;
        return;
    }
    previous = code;
}

const uint8_t* DecodeTiffLzw(const uint8_t* input, int64_t inputSize, int32_t rowLength,
                             TTiffLzwState*& state, int32_t fillOrder) {
    if (input == nullptr) {
        delete state;  // the hook's contract hands the state around as a raw pointer
        state = nullptr;
        return nullptr;
    }
    if (rowLength <= 0) return nullptr;
    // Only the first call copies the input. Later calls go on decoding that copy and look at
    // `input` only for the null check.
    if (state == nullptr) {
        auto fresh = std::make_unique<TTiffLzwState>();
        fresh->input.assign(input, input + std::max<int64_t>(inputSize, 0));
        if (fillOrder == 2) ReverseBitsOf(fresh->input);
        fresh->bits = TBitReader(fresh->input, TBitOrder::MsbFirst);
        for (int c = 0; c < 256; ++c) {
            fresh->table[c].last = fresh->table[c].first = static_cast<uint8_t>(c);
        }
        state = fresh.release();
    }
    TTiffLzwState& s = *state;
    // The pointer returned by the last call stays valid until here. Only now are the bytes it
    // covered dropped, which keeps the surplus of a string that ran past the row.
    s.output.erase(s.output.begin(), s.output.begin() + s.handedOut);
    s.handedOut = 0;
    while (static_cast<int64_t>(s.output.size()) < rowLength && !s.ended && !s.broken) {
        s.DecodeCode();
    }
    // A broken stream does not free its state here. The caller still has to call with a null input
    // to free it.
    if (s.broken) return nullptr;
    // Codes that end before the row is full leave the rest of the row as zeros.
    if (static_cast<int64_t>(s.output.size()) < rowLength) s.output.resize(rowLength, 0);
    s.handedOut = rowLength;
    return s.output.data();
}

}  // namespace velkaro
