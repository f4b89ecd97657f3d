/*
 * Turns the compressed bytes of one strip or tile into rows of samples, one row per call to Next.
 * The constructor fixes the stored row length, reverses the bits of every byte for FillOrder 2
 * (except for LZW), sizes a zeroed work buffer and starts the CCITT decoder for fax schemes. Next
 * first asks whether the scheme's input is used up. DecodeScheme then produces a stored row,
 * Unpack spreads samples narrower than a byte to one per byte, and the predictor is undone.
 * Deflate strips are inflated whole on the first row and then sliced by rowIndex_, while LZW
 * progress is carried in lzw_ across calls to vars.lzwDecoder.
 */
#include "formats/tiff/tiffrowdecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "formats/tiff/tiffbits.h"
#include "formats/toolkit/packbits.h"

namespace velkaro {
namespace {

// With planar configuration 2 each strip carries a single sample per pixel; otherwise all
// samplesPerPixel samples are interleaved in the row.
int64_t SamplesInRow(const TTiffVars& vars) {
    return vars.planarConfiguration == 2 ? 1 : vars.samplesPerPixel;
}

// Uncompressed Y,Cb,Cr rows sampled (2, 1): units of Y0, Y1, Cb, Cr for two pixels.
bool IsSubsampledYCbCr(const TTiffVars& vars) {
    // Uses the same conditions as KindOf's YCbCr8 case in the sample converter, so the row length
    // computed here matches what that converter reads.
    return vars.photometric == tpYCbCr && vars.samplesPerPixel == 3 && vars.bitsPerSample == 8 &&
           vars.yCbCrSubSampling[0] == 2 && vars.yCbCrSubSampling[1] == 1 &&
           vars.compression != tcJpeg && vars.compression != tcOldJpeg;
}

// Samples narrower than a byte arrive one per byte; bilevel rows stay packed unless they
// hold palette indexes.
bool UnpacksSamples(const TTiffVars& vars) {
    // For example, 4-bit grey is unpacked, 1-bit grey stays packed for the bilevel converter,
    // 1-bit palette indexes are unpacked, and CCITT rows are never unpacked.
    const int32_t bits = vars.bitsPerSample;
    if (bits == 1) return vars.photometric == tpPalette && !vars.IsCcitt();
    return bits >= 2 && bits <= 7 && !vars.IsCcitt();
}

bool UsesPredictor(const TTiffVars& vars) {
    // Adobe-deflate strips are differenced the same way as the others.
    return vars.predictor == 2 && (vars.compression == tcLzw || vars.compression == tcDeflate ||
                                   vars.compression == tcAdobeDeflate);
}

// FillOrder 2 data are stored with the bits of every byte reversed, whatever the scheme
// (as libtiff writes them); the LZW routine reverses its input itself.
bool ReversesBits(const TTiffVars& vars) {
    return vars.fillOrder == 2 && vars.compression != tcLzw;
}

}  // namespace

// Bits per pixel is samples times bits, with negative bit counts taken as 0. For example, chunky
// 8-bit RGB at width 10 gives 240 bits, or 30 bytes, and 1-bit at width 10 gives 2 bytes.
// Subsampled YCbCr takes 4 bytes per pixel pair with odd widths rounded up, so width 5 gives 12
// bytes.
int64_t TiffRowLength(const TTiffVars& vars, int64_t width) {
    const int64_t bitsPerPixel = SamplesInRow(vars) * std::max(vars.bitsPerSample, 0);
    if (width <= 0 || bitsPerPixel == 0) return 0;
    if (IsSubsampledYCbCr(vars)) return 4 * ((width + 1) / 2);
    // A hostile page may declare rows longer than any memory: they saturate, not overflow.
    if (width > kLongestTiffRow / bitsPerPixel * 8) return kLongestTiffRow;
    return (bitsPerPixel * width + 7) / 8;
}

// For example, 4-bit grey at width 10 stores 5 bytes but decodes to 10, one per sample.
int64_t TiffDecodedRowLength(const TTiffVars& vars, int64_t width) {
    const int64_t stored = TiffRowLength(vars, width);
    if (!UnpacksSamples(vars)) return stored;
    return std::max(stored, SamplesInRow(vars) * width);
}

// Each sample gets the same sample of the previous pixel added to it, step samples back. Because
// it runs left to right, every addition uses a neighbour that is already restored. 8-bit sums wrap
// modulo 256, so 200 followed by a difference of 100 gives 44. Depths other than 8 and 16 are left
// untouched.
void UndoTiffPredictor(const TTiffVars& vars, uint8_t* row, int64_t width) {
    if (!UsesPredictor(vars) || width < 2) return;
    const int64_t step = SamplesInRow(vars);
    if (vars.bitsPerSample == 8) {
        for (int64_t i = step; i < width * step; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
    } else if (vars.bitsPerSample == 16) {
        for (int64_t i = step; i < width * step; ++i) {
            uint8_t* sample = row + 2 * i;
            const uint8_t* before = row + 2 * (i - step);
            const auto sum =
                static_cast<uint16_t>(Get16(sample, vars.order) + Get16(before, vars.order));
            // The sum is written back in the byte order it was read in, so later Get16 reads with
            // vars.order see the restored value.
            if (vars.BigEndian()) {
                sample[0] = static_cast<uint8_t>(sum >> 8), sample[1] = static_cast<uint8_t>(sum);
            } else {
                sample[0] = static_cast<uint8_t>(sum), sample[1] = static_cast<uint8_t>(sum >> 8);
            }
        }
    }
}

TTiffRowDecoder::TTiffRowDecoder(const TTiffVars& vars, std::span<const uint8_t> data,
                                 int64_t width, int64_t rows)
    : vars_(vars),
      data_(data),
      width_(std::max<int64_t>(width, 0)),
      rows_(rows),
      rowLength_(TiffRowLength(vars, width)) {
    // reversed_ owns the reversed copy and data_ is rebound to it. The CCITT decoder is created
    // after this so that it reads the reversed bytes.
    if (ReversesBits(vars)) {
        reversed_.assign(data.begin(), data.end());
        ReverseBitsOf(reversed_);
        data_ = reversed_;
    }
    // Room for whatever the converter reads from a row, even when a scheme fills less of it.
    const int64_t bytesPerSample = std::max<int64_t>(1, (vars.bitsPerSample + 7) / 8);
    // The buffer is sized for the widest reader. For example, 4-bit grey at width 10 takes the
    // largest of 5, 10, 2 and 10, plus one byte, which is 11.
    const int64_t size = std::max({rowLength_, TiffDecodedRowLength(vars, width_), (width_ + 7) / 8,
                                   width_ * SamplesInRow(vars) * bytesPerSample}) +
                         1;
    buffer_.assign(static_cast<size_t>(size), 0);
    if (vars.IsCcitt()) ccitt_ = std::make_unique<TCcittDecoder>(data_, width_);
}

// The decoder gets a final call with no data only when an LZW state was created, handing it lzw_.
TTiffRowDecoder::~TTiffRowDecoder() {
    if (lzw_ && vars_.lzwDecoder) vars_.lzwDecoder(nullptr, 0, 0, lzw_, vars_.fillOrder);
}

// At most rows_ * rowLength_ bytes are produced. The output grows in steps of the compressed size
// rounded up to 256 plus 256, and is cut back after each call to what inflate actually wrote. For
// example, 1000 compressed bytes wanting 3000 grow by 1280, 1280 and then 440. Z_STREAM_END stops
// early and leaves inflated_ short. Any other result except Z_OK, including the buffer error of a
// call that can make no progress, ends the stream and throws.
void TTiffRowDecoder::Inflate() {
    // Never more than the strip's rows need, however far the stream would go on.
    const int64_t wanted = rows_ * rowLength_;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EZDecompressionError(zError(Z_MEM_ERROR));
    z.next_in = const_cast<Bytef*>(data_.data());
    // Input beyond the range of uInt is not fed to zlib.
    z.avail_in = static_cast<uInt>(std::min<size_t>(data_.size(), UINT32_MAX));
    const int64_t step = ((static_cast<int64_t>(data_.size()) + 255) / 256) * 256 + 256;
    int result = Z_OK;
    while (static_cast<int64_t>(inflated_.size()) < wanted) {
        const int64_t have = static_cast<int64_t>(inflated_.size());
        const int64_t grow = std::min(step, wanted - have);
        inflated_.resize(static_cast<size_t>(have + grow));
        z.next_out = inflated_.data() + have;
        z.avail_out = static_cast<uInt>(grow);
        result = inflate(&z, Z_NO_FLUSH);
        inflated_.resize(static_cast<size_t>(have + grow - z.avail_out));
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) {
            inflateEnd(&z);
            throw EZDecompressionError(zError(result));
        }
    }
    inflateEnd(&z);
}

// The row is zeroed first so a run that ends early leaves zeros. position_ advances by the count
// ExpandPackBits returns, and nothing is read once the data are exhausted.
void TTiffRowDecoder::DecodePackBits() {
    std::span<uint8_t> row(buffer_.data(), static_cast<size_t>(rowLength_));
    std::fill(row.begin(), row.end(), 0);
    const auto size = static_cast<int64_t>(data_.size());
    if (position_ < size)
        position_ += ExpandPackBits(data_.subspan(static_cast<size_t>(position_)), row);
}

// Only the LZW branch returns false: when there is no decoder, when the row is longer than the
// int32 the decoder takes, or when it returns null. Every other scheme yields a row.
bool TTiffRowDecoder::DecodeScheme() {
    const auto size = static_cast<int64_t>(data_.size());
    switch (vars_.compression) {
        case tcNone:
            // Whole-byte samples with the full row present are used in place without copying.
            // Otherwise the row is copied into a zeroed buffer, so a short tail reads as zeros.
            if (vars_.bitsPerSample >= 8 && position_ + rowLength_ <= size) {
                row_ = data_.data() + position_;
            } else {
                std::fill(buffer_.begin(), buffer_.end(), 0);
                const int64_t count = std::clamp<int64_t>(size - position_, 0, rowLength_);
                std::memcpy(buffer_.data(), data_.data() + position_, static_cast<size_t>(count));
                row_ = buffer_.data();
            }
            // position_ advances by a whole row even after a short copy, so the next call to Next
            // reports DataUsedUp.
            position_ += rowLength_;
            return true;
        case tcCcittHuffman:
            ccitt_->DecodeHuffmanRow(buffer_.data());
            break;
        case tcGroup3:
            ccitt_->DecodeGroup3Row(buffer_.data(), (vars_.t4Options & 1) != 0);
            break;
        case tcGroup4:
            ccitt_->DecodeGroup4Row(buffer_.data(), (vars_.t4Options & 4) != 0);
            break;
        case tcLzw: {
            // position_ is not used here: each call passes the whole strip together with lzw_, and
            // the returned row is copied into buffer_.
            if (!vars_.lzwDecoder || rowLength_ > INT32_MAX) return false;
            const uint8_t* decoded = vars_.lzwDecoder(
                data_.data(), size, static_cast<int32_t>(rowLength_), lzw_, vars_.fillOrder);
            if (!decoded) return false;
            std::memcpy(buffer_.data(), decoded, static_cast<size_t>(rowLength_));
            break;
        }
        case tcDeflate:
        case tcAdobeDeflate: {
            // Row n is taken from bytes n * rowLength_ onward. For example, with 30-byte rows, row
            // 3 is bytes 90 to 119, zero-padded if the inflated data end sooner.
            if (rowIndex_ == 0) Inflate();
            std::fill(buffer_.begin(), buffer_.end(), 0);
            const int64_t from = rowIndex_ * rowLength_;
            const int64_t count =
                std::clamp<int64_t>(static_cast<int64_t>(inflated_.size()) - from, 0, rowLength_);
            std::memcpy(buffer_.data(), inflated_.data() + from, static_cast<size_t>(count));
            break;
        }
        case tcPackBits:
            DecodePackBits();
            break;
        default:
            break;
    }
    row_ = buffer_.data();
    return true;
}

// Samples are read most significant bit first from a copy of the packed row. For example, the
// 4-bit byte 0xA3 yields 10 and 3.
void TTiffRowDecoder::Unpack() {
    if (!UnpacksSamples(vars_)) return;
    const int bits = vars_.bitsPerSample;
    const int64_t samples = SamplesInRow(vars_) * width_;
    // The packed row is copied out first: unpacking writes over it.
    const std::vector<uint8_t> packed(row_, row_ + rowLength_);
    for (int64_t i = 0; i < samples; ++i) {
        const int64_t bit = i * bits;
        uint32_t value = 0;
        for (int b = 0; b < bits; ++b) {
            const int64_t at = bit + b;
            value = value << 1 | ((packed[static_cast<size_t>(at >> 3)] >> (7 - (at & 7))) & 1);
        }
        buffer_[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    row_ = buffer_.data();
    if (vars_.photometric == tpWhiteIsZero || vars_.photometric == tpBlackIsZero) {
        // Grey values are stretched to 8 bits: 4-bit by 17 (15 becomes 255), 2-bit by 85 (3
        // becomes 255) and 7-bit by 2 (127 becomes 254). Palette indexes and other widths keep
        // their raw values.
        const int factor = bits == 4 ? 17 : bits == 2 ? 85 : bits == 7 ? 2 : 1;
        for (int64_t i = 0; i < samples; ++i) {
            buffer_[static_cast<size_t>(i)] =
                static_cast<uint8_t>(buffer_[static_cast<size_t>(i)] * factor);
        }
    }
}

// Each scheme has its own end test. Byte-wise schemes compare position_ with the data size, and
// fax schemes ask the CCITT decoder. Deflate compares the slice start with the inflated size,
// skipping row 0 because nothing has been inflated yet. LZW and other schemes are never reported
// as used up here.
TTiffRow TTiffRowDecoder::Next() {
    const auto size = static_cast<int64_t>(data_.size());
    switch (vars_.compression) {
        case tcNone:
        case tcPackBits:
            if (position_ >= size) return TTiffRow::DataUsedUp;
            break;
        case tcCcittHuffman:
        case tcGroup3:
        case tcGroup4:
            if (ccitt_->Exhausted()) return TTiffRow::DataUsedUp;
            break;
        case tcDeflate:
        case tcAdobeDeflate:
            if (rowIndex_ > 0 && rowIndex_ * rowLength_ >= static_cast<int64_t>(inflated_.size()))
                return TTiffRow::DataUsedUp;
            break;
        default:
            break;
    }
    if (!DecodeScheme()) return TTiffRow::Broken;
    Unpack();
    // A row pointing into data_ is read-only input, so the in-place predictor runs only on rows
    // held in buffer_.
    if (row_ == buffer_.data()) UndoTiffPredictor(vars_, buffer_.data(), width_);
    ++rowIndex_;
    return TTiffRow::Decoded;
}

}  // namespace velkaro
