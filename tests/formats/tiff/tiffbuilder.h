// Writes small TIFF files for the reader tests: pages of tags and strips in either byte order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/progress.h"
#include "formats/ioparams.h"
#include "formats/tiff/tiff.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"

namespace velkaro::testing {

// One tag's value, kept either as numbers (`values`) or as raw bytes (`bytes`). When `bytes` is
// not empty it wins in both `Count` and `Encode`, and `values` is ignored. `type` is the TIFF
// field type; the default 3 is SHORT.
struct TTiffTag {
    uint16_t type = 3;
    std::vector<uint32_t> values;  // numbers (rationals as numerator, denominator pairs)
    std::vector<uint8_t> bytes;    // ASCII and UNDEFINED values
};

struct TTiffPage {
    std::map<uint16_t, TTiffTag> tags;
    std::vector<std::vector<uint8_t>> strips;  // StripOffsets/StripByteCounts are added
    bool tiles = false;                        // the pieces are tiles (TileOffsets/ByteCounts)
    bool byteCounts = true;                    // write StripByteCounts (or TileByteCounts)

    TTiffPage& Short(uint16_t tag, std::vector<uint32_t> values) {
        // The tag map is keyed by tag number, so setting a tag a second time replaces the earlier
        // value. `std::map` also keeps tags in ascending order, and `Build` writes the directory
        // entries in that order.
        tags[tag] = {3, std::move(values), {}};
        return *this;
    }
    TTiffPage& Long(uint16_t tag, std::vector<uint32_t> values) {
        tags[tag] = {4, std::move(values), {}};
        return *this;
    }
    TTiffPage& Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
        tags[tag] = {5, {numerator, denominator}, {}};
        return *this;
    }
    TTiffPage& Ascii(uint16_t tag, const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // TIFF ASCII counts include the terminating NUL, so "ab" is stored as 3 bytes with a count
        // of 3.
        bytes.push_back(0);
        tags[tag] = {2, {}, bytes};
        return *this;
    }
    TTiffPage& Bytes(uint16_t tag, uint16_t type, std::vector<uint8_t> bytes) {
        tags[tag] = {type, {}, std::move(bytes)};
        return *this;
    }
    // Width, height, samples, bits, compression, photometric; one strip of `data`.
    static TTiffPage Picture(uint32_t width, uint32_t height, uint32_t samples, uint32_t bits,
                             uint32_t compression, uint32_t photometric,
                             std::vector<uint8_t> data) {
        TTiffPage page;
        page.Long(256, {width}).Long(257, {height}).Short(277, {samples});
        // BitsPerSample holds one SHORT per sample. With samples = 3 it needs 6 bytes, which is
        // more than the 4-byte entry field, so `Build` writes it out of line.
        page.Short(258, std::vector<uint32_t>(samples, bits)).Short(259, {compression});
        page.Short(262, {photometric});
        page.strips.push_back(std::move(data));
        return page;
    }
};

class TTiffBuilder {
  public:
    // `big_` chooses the byte order for the header and for every number `Build` writes.
    explicit TTiffBuilder(bool bigEndian = false) : big_(bigEndian) {}
    std::vector<TTiffPage> pages;
    // Offsets of each page's directory once built; the last page's next offset is 0 unless set.
    std::vector<uint32_t> directoryOffsets;
    // Overrides are applied after all pages are written. An index at or beyond `pages.size()`
    // makes `nextFields.at` throw `std::out_of_range`.
    std::map<size_t, uint32_t> nextOffsetOverride;  // page index -> next-directory offset

    std::vector<uint8_t> Build() {
        // The 8-byte header is the order mark, the magic 42, and the first directory's offset.
        // That offset is patched at byte 4 once the first directory's position is known.
        out_.assign(8, 0);
        out_[0] = out_[1] = big_ ? 'M' : 'I';
        Put16At(2, 42);
        std::vector<size_t> nextFields;
        directoryOffsets.clear();
        // The page is taken by value so that the StripOffsets/StripByteCounts tags added below
        // never change `pages`. `Build` can therefore run again and give the same bytes.
        for (TTiffPage page : pages) {
            std::vector<uint32_t> offsets, counts;
            for (const auto& strip : page.strips) {
                // Each piece starts on an even offset. For example, with a 5-byte first strip at
                // offset 8, the next strip begins at 14, not 13.
                Align();
                offsets.push_back(static_cast<uint32_t>(out_.size()));
                counts.push_back(static_cast<uint32_t>(strip.size()));
                out_.insert(out_.end(), strip.begin(), strip.end());
            }
            if (!page.strips.empty()) {
                // The TIFF tag numbers are 273/279 for StripOffsets/StripByteCounts and 324/325
                // for TileOffsets/TileByteCounts.
                const uint16_t offsetTag = page.tiles ? 324 : 273;
                const uint16_t countTag = page.tiles ? 325 : 279;
                // A tag the page already sets is kept. This lets a test write its own, possibly
                // wrong, offsets or counts.
                if (!page.tags.count(offsetTag)) page.Long(offsetTag, offsets);
                if (!page.tags.count(countTag) && page.byteCounts) page.Long(countTag, counts);
            }
            // Values that do not fit in the entry go before the directory.
            std::map<uint16_t, uint32_t> valueOffsets;
            for (const auto& [tag, value] : page.tags) {
                const std::vector<uint8_t> bytes = Encode(value);
                // Only values longer than 4 bytes go out of line. Each one is preceded by padding
                // to an even offset, and its position is recorded for the entry written below.
                if (bytes.size() > 4) {
                    Align();
                    valueOffsets[tag] = static_cast<uint32_t>(out_.size());
                    out_.insert(out_.end(), bytes.begin(), bytes.end());
                }
            }
            Align();
            const auto directory = static_cast<uint32_t>(out_.size());
            directoryOffsets.push_back(directory);
            // The first page's directory is linked from the header. Each later one is linked from
            // the previous page's next-directory field.
            if (nextFields.empty()) {
                Put32At(4, directory);
            } else {
                Put32At(nextFields.back(), directory);
            }
            // The entry count is taken after the strip tags were added, so it includes them.
            Append16(static_cast<uint16_t>(page.tags.size()));
            for (const auto& [tag, value] : page.tags) {
                Append16(tag);
                Append16(value.type);
                Append32(Count(value));
                // The value is encoded again here, giving the same bytes as the first pass. Its
                // size picks the same inline or offset form.
                const std::vector<uint8_t> bytes = Encode(value);
                if (bytes.size() > 4) {
                    Append32(valueOffsets[tag]);
                } else {
                    // Short values sit left-justified in the 4-byte field and are padded with
                    // zeros. A single SHORT 5 in little-endian order becomes 05 00 00 00.
                    std::vector<uint8_t> field(4, 0);
                    std::copy(bytes.begin(), bytes.end(), field.begin());
                    out_.insert(out_.end(), field.begin(), field.end());
                }
            }
            // Each page's next-directory field is recorded here and written as 0, which ends the
            // chain unless `nextOffsetOverride` replaces it.
            nextFields.push_back(out_.size());
            Append32(0);
        }
        for (const auto& [page, offset] : nextOverrideCopy()) Put32At(nextFields.at(page), offset);
        return out_;
    }

  private:
    std::map<size_t, uint32_t> nextOverrideCopy() const { return nextOffsetOverride; }
    static uint32_t Count(const TTiffTag& value) {
        if (!value.bytes.empty()) return static_cast<uint32_t>(value.bytes.size());
        // A RATIONAL keeps numerator and denominator as two numbers but counts as one value. For
        // example, {72, 1} has a count of 1.
        return static_cast<uint32_t>(value.type == 5 ? value.values.size() / 2
                                                     : value.values.size());
    }
    std::vector<uint8_t> Encode(const TTiffTag& value) const {
        if (!value.bytes.empty()) return value.bytes;
        std::vector<uint8_t> bytes;
        // BYTE values take 1 byte and SHORT values take 2. Every other type, including LONG and
        // each half of a RATIONAL, takes 4.
        const int size = value.type == 1 ? 1 : value.type == 3 ? 2 : 4;
        for (const uint32_t v : value.values) {
            for (int i = 0; i < size; ++i) {
                // Each number is written in the builder's byte order. For example, SHORT 0x0102
                // becomes 01 02 when big-endian and 02 01 otherwise.
                const int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
                bytes.push_back(static_cast<uint8_t>(v >> shift));
            }
        }
        return bytes;
    }
    void Align() {
        if (out_.size() % 2) out_.push_back(0);
    }
    void Append16(uint16_t v) {
        out_.resize(out_.size() + 2);
        Put16At(out_.size() - 2, v);
    }
    void Append32(uint32_t v) {
        out_.resize(out_.size() + 4);
        Put32At(out_.size() - 4, v);
    }
    void Put16At(size_t at, uint16_t v) {
        // The low byte goes to the second position when big-endian and to the first otherwise.
        out_[at + (big_ ? 1 : 0)] = static_cast<uint8_t>(v);
        out_[at + (big_ ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    }
    void Put32At(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[at + (big_ ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    }

    bool big_;
    std::vector<uint8_t> out_;
};

// One ReadTiff call over bytes in memory.
struct TTiffRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    TTiffReadOptions options;
    bool aborting = false;
    TSizeRefusal refusal;

    // The read is done during construction. The default constructor leaves `Run` to be called
    // later, for example after adjusting `params` or `options`.
    explicit TTiffRead(const std::vector<uint8_t>& bytes, bool native = false,
                       bool headerOnly = false) {
        Run(bytes, native, headerOnly);
    }
    TTiffRead() = default;
    void Run(const std::vector<uint8_t>& bytes, bool native = false, bool headerOnly = false) {
        params.NativePixelFormat = native;
        options.headerOnly = headerOnly;
        TMemoryStream stream = StreamOf(bytes);
        TProgressRec progress;
        // The progress record points at this object's own fields. A test can therefore read
        // `aborting` after the call to see whether the load failed.
        progress.Aborting = &aborting;
        progress.Refusal = &refusal;
        ReadTiff(stream, bitmap, params, progress, options);
    }
};

}  // namespace velkaro::testing
