// GIF LZW: variable-width codes (minimum code size + 1 up to 12 bits, least significant bit
// first), a clear code that resets the dictionary and an end code.
#include "formats/gif/giflzw.h"

#include <array>
#include <span>
#include <vector>

#include "formats/gif/gifrows.h"
#include "formats/gif/gifsubblocks.h"
#include "formats/streams.h"
#include "formats/toolkit/bitreader.h"
#include "formats/toolkit/boundedreader.h"

namespace velkaro {
namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kDictionarySize = 1 << kMaxCodeWidth;
constexpr int kMinCodeSizeLow = 2;
constexpr int kMinCodeSizeHigh = 9;

// Puts decoded indexes into the frame's rows in arrival order; drops what does not fit.
class TIndexSink {
  public:
    TIndexSink(uint8_t* output, int64_t width, int64_t height, bool interlaced)
        : output_(output), width_(width), rows_(width > 0 ? height : 0, interlaced) {}

    bool Full() const { return rows_.Row() < 0; }
    void Put(uint8_t index) {
        if (Full()) return;
        output_[rows_.Row() * width_ + x_] = index;
        if (++x_ == width_) {
            x_ = 0;
            rows_.Next();
        }
    }

  private:
    uint8_t* output_;
    int64_t width_;
    int64_t x_ = 0;
    TGifRowOrder rows_;
};

enum class TLzwOutcome { Done, Broken };

class TLzwDecoder {
  public:
    TLzwDecoder(std::span<const uint8_t> data, int minCodeSize, TIndexSink& sink)
        : bits_(data, TBitOrder::LsbFirst),
          minCodeSize_(minCodeSize),
          clear_(1 << minCodeSize),
          end_(clear_ + 1),
          sink_(sink) {
        for (int code = 0; code < clear_; ++code) {
            suffix_[code] = first_[code] = static_cast<uint8_t>(code);
        }
        Reset();
    }

    TLzwOutcome Run() {
        for (;;) {
            int code = 0;
            if (!NextCode(code) || code == end_) return TLzwOutcome::Done;
            if (code == clear_) {
                Reset();
                do {
                    if (!NextCode(code)) return TLzwOutcome::Done;
                } while (code == clear_);
                if (code == end_) return DataLeft() ? TLzwOutcome::Broken : TLzwOutcome::Done;
                if (code >= next_) code = 0;
                Output(code);
            } else if (old_ < 0) {
                // A stream that does not open with a clear code starts with a literal.
                if (code >= clear_) return TLzwOutcome::Broken;
                Output(code);
            } else if (code < next_) {
                Output(code);
                Add(first_[code]);
            } else if (code == next_) {
                Add(first_[old_]);
                Output(code);
            } else {
                return TLzwOutcome::Broken;
            }
            old_ = code;
        }
    }

  private:
    void Reset() {
        width_ = minCodeSize_ + 1;
        next_ = end_ + 1;
        limit_ = 1 << width_;
    }

    // False when the data cannot supply a whole code.
    bool NextCode(int& code) {
        if (bits_.BitsLeft() < width_) return false;
        code = static_cast<int>(bits_.Read(width_));
        return true;
    }

    // Whole bytes follow the code just read.
    bool DataLeft() const { return bits_.BitsLeft() >= 8; }

    // A full dictionary stays as it is until the next clear code; encoders rely on that.
    void Add(uint8_t suffix) {
        if (next_ >= kDictionarySize) return;
        prefix_[next_] = static_cast<uint16_t>(old_);
        suffix_[next_] = suffix;
        first_[next_] = first_[old_];
        ++next_;
        if (next_ == limit_ && width_ < kMaxCodeWidth) {
            ++width_;
            limit_ <<= 1;
        }
    }

    // Writes the string of `code`. Every entry's prefix is an older code, so the walk ends.
    void Output(int code) {
        if (sink_.Full()) return;  // the rest of the data only has to be checked
        int length = 0;
        for (; code >= clear_; code = prefix_[code]) stack_[length++] = suffix_[code];
        stack_[length++] = static_cast<uint8_t>(code);
        while (length > 0) sink_.Put(stack_[--length]);
    }

    TBitReader bits_;
    int minCodeSize_;
    int clear_;
    int end_;
    int width_ = 0;
    int next_ = 0;
    int limit_ = 0;
    int old_ = -1;  // none before the first code
    TIndexSink& sink_;
    std::array<uint16_t, kDictionarySize> prefix_{};
    std::array<uint8_t, kDictionarySize> suffix_{};
    std::array<uint8_t, kDictionarySize> first_{};
    std::array<uint8_t, kDictionarySize> stack_{};
};

}  // namespace

void DecodeGifLzw(TStream& stream, int32_t height, int32_t width, uint8_t* output,
                  bool interlaced) {
    const int64_t start = stream.Position();
    TBoundedReader reader(stream);
    const int minCodeSize = reader.U8();
    if (minCodeSize < kMinCodeSizeLow || minCodeSize > kMinCodeSizeHigh) {
        stream.SetPosition(start);
        return;
    }
    const std::vector<uint8_t> data = ReadGifSubBlocks(reader);
    if (data.empty()) return;
    TIndexSink sink(output, width, height, interlaced);
    if (TLzwDecoder(data, minCodeSize, sink).Run() == TLzwOutcome::Broken) {
        stream.SetPosition(start);
    }
}

}  // namespace velkaro
