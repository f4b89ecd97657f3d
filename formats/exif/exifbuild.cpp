// Building an EXIF block from the record's fields: a little-endian TIFF structure with IFD0,
// the EXIF directory, the GPS directory when there is GPS data, and the thumbnail as IFD1.
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "formats/exif/exifblock.h"
#include "formats/exif/ifdbuilder.h"
#include "formats/exiftags.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Field-type codes passed straight to Raw and Field: kUndefined for the maker note's bytes, kLong
// for IFD0's sub-directory offset entries.
enum : uint16_t { kUndefined = 7, kLong = 4 };

// Maker-note values of this size or more are not carried over.
constexpr size_t kLongestMakerNoteValue = 1024;

// A tag listed in ExifAbsentTags for this directory is skipped whatever its value. Otherwise the
// rules look only at numbers or sizes: NotEmpty skips empty containers and passes any number,
// NotUnset skips a number equal to -1 (0 is written), and NonNegative skips negatives; any other
// type or rule writes the field.
bool ShouldWrite(const TExifTag& item, TExifDirectory directory, const TIEExifFields& fields) {
    if (fields.ExifAbsentTags.contains({directory, item.tag})) return false;
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                return true;
            } else {
                const auto& value = fields.*member;
                using T = std::decay_t<decltype(value)>;
                switch (item.written) {
                    case TExifWritten::NotEmpty:
                        if constexpr (requires { value.empty(); }) return !value.empty();
                        return true;
                    case TExifWritten::NotUnset:
                        if constexpr (std::is_arithmetic_v<T>) return value != -1;
                        return true;
                    case TExifWritten::NonNegative:
                        if constexpr (std::is_arithmetic_v<T>) return value >= 0;
                        return true;
                    default:
                        return true;
                }
            }
        },
        item.field);
}

// Picks the writer from the member's C++ type, so a table row supplies only the tag: text becomes
// ASCII, UTF-16 text BYTE data, int32 a SHORT, a double one rational, and any other type goes to
// Rationals as a sequence of doubles.
void WriteField(TIfdBuilder& ifd, const TExifTag& item, const TIEExifFields& fields) {
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                const auto& value = fields.*member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    ifd.Ascii(item.tag, value);
                } else if constexpr (std::is_same_v<T, std::u16string>) {
                    ifd.WideText(item.tag, value);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    ifd.Short(item.tag, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    ifd.Rationals(item.tag, std::span<const double>(&value, 1));
                } else if constexpr (std::is_same_v<T, std::array<int32_t, 2>>) {
                    // Both values are cut to 16 bits, as Short does with a single one.
                    const uint16_t pair[2] = {static_cast<uint16_t>(value[0]),
                                              static_cast<uint16_t>(value[1])};
                    // A second value of 0 is one the source never had (cameras write one
                    // ISO speed); writing it would make readers show "64 0".
                    ifd.Shorts(item.tag, std::span(pair, value[1] == 0 ? 1 : 2));
                } else {
                    ifd.Rationals(item.tag, value);
                }
            }
        },
        item.field);
}

// "2.2.0.0" as four bytes; parts that are missing or not numbers give 0.
std::array<uint8_t, 4> DottedBytes(std::string_view text) {
    std::array<uint8_t, 4> bytes{};
    // Each pass takes the text up to the next dot and stops once no dot is left, so parts past the
    // fourth are dropped; a value over 255 keeps only its low byte, so "300" gives 44.
    for (uint8_t& byte : bytes) {
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        byte = static_cast<uint8_t>(value);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return bytes;
}

// Parses like one part of DottedBytes: text not starting with digits gives 0, and a larger number
// keeps only its low byte.
uint8_t NumberOrZero(std::string_view text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<uint8_t>(value);
}

// The kept maker-note entries as a directory of their own, to be placed at `at` in the TIFF
// structure: count, entries, then the longer values (each padded to an even length).
std::vector<uint8_t> MakerNote(const TIETagsHandler& notes, size_t at) {
    std::vector<const TIETagEntry*> kept;
    for (const TIETagEntry& entry : notes.Entries()) {
        // Only entries with a type code from 1 to 12 and a value shorter than
        // kLongestMakerNoteValue are copied; if none qualify, the note is just its 2-byte count.
        if (entry.Type >= 1 && entry.Type <= 12 && entry.Value.size() < kLongestMakerNoteValue) {
            kept.push_back(&entry);
        }
    }
    TByteWriter note;
    note.LE16(static_cast<uint16_t>(kept.size()));
    // Values start after the 2-byte count and the 12-byte entries, at an offset in the whole TIFF
    // block: with `at` 1000 and three kept entries they start at 1038.
    size_t valueAt = at + 2 + kept.size() * 12;
    TByteWriter values;
    for (const TIETagEntry* entry : kept) {
        note.LE16(entry->Tag);
        note.LE16(entry->Type);
        note.LE32(entry->Count);
        // A value of up to four bytes stands in the entry, left-aligned and zero-filled; a longer
        // one gets the offset where it will land in `values`, which follows all entries.
        if (entry->Value.size() <= 4) {
            std::array<uint8_t, 4> field{};
            for (size_t i = 0; i < entry->Value.size(); ++i) field[i] = entry->Value[i];
            note.Append(field);
        } else {
            note.LE32(static_cast<uint32_t>(valueAt + values.Size()));
            values.Append(entry->Value);
            values.PadToEven();
        }
    }
    note.Append(values.Bytes());
    return note.Take();
}

// Writes the table rows that have no member to copy, each by its own rule from the record's
// accessors; a tag with no case here writes nothing.
void WriteOwnConversion(TIfdBuilder& ifd, TByteWriter& tiff, uint16_t tag,
                        const TIOParamsVals& params) {
    switch (tag) {
        case kExifTagXResolution:
        case kExifTagYResolution: {
            const double resolution =
                tag == kExifTagXResolution ? params.ExifXResolution() : params.ExifYResolution();
            // A zero resolution leaves the tag out; any other value is clamped to the signed
            // 32-bit range and truncated toward zero as the numerator over 1, so 72.9 is written
            // as 72/1.
            if (resolution != 0) {
                ifd.Rational(tag,
                             static_cast<uint32_t>(static_cast<int64_t>(
                                 std::trunc(std::clamp(resolution, -2147483648.0, 2147483647.0)))),
                             1);
            }
            break;
        }
        case kExifTagOrientation:
            ifd.Short(tag, params.ExifOrientation());
            break;
        case kExifTagResolutionUnit:
            ifd.Short(tag, 2);  // inches: the resolutions are kept per inch
            break;
        case kExifTagUserComment: {
            // The character-code prefix and the text are joined into one ASCII value, written only
            // when the two together are not empty.
            const std::string comment = params.ExifUserCommentCode + params.ExifUserComment;
            if (!comment.empty()) ifd.Ascii(tag, comment);
            break;
        }
        case kExifTagMakerNote: {
            // MakerNote computes its value offsets from `at`, so the note must land exactly there:
            // padding now makes the size even, Raw's own padding then adds nothing, and nothing
            // else may be written between the two calls.
            tiff.PadToEven();
            const std::vector<uint8_t> note = MakerNote(params.MakerNotes, tiff.Size());
            // A note with no kept entries is only 2 bytes and is left out; any kept entry makes it
            // at least 14.
            if (note.size() >= 12)
                ifd.Raw(tag, kUndefined, static_cast<uint32_t>(note.size()), note);
            break;
        }
        case kExifTagGpsVersion:
            ifd.Bytes(tag, DottedBytes(params.ExifGPSVersionID));
            break;
        case kExifTagGpsAltitudeRef:
            // Empty when the source had none: a 0 would claim "above sea level".
            if (!params.ExifGPSAltitudeRef.empty())
                ifd.Byte(tag, NumberOrZero(params.ExifGPSAltitudeRef));
            break;
        default:
            break;
    }
}

void WriteTags(TIfdBuilder& ifd, TByteWriter& tiff, TExifDirectory directory,
               std::span<const TExifTag> table, const TIOParamsVals& params) {
    for (const TExifTag& item : table) {
        if (std::holds_alternative<std::monostate>(item.field)) {
            WriteOwnConversion(ifd, tiff, item.tag, params);
        } else if (ShouldWrite(item, directory, params)) {
            WriteField(ifd, item, params);
        }
    }
}

// A sub-directory (EXIF or GPS): its values, then the directory, then four bytes holding its
// own offset. Result: the directory's offset.
uint32_t PlaceSubDirectory(TByteWriter& tiff, TExifDirectory directory,
                           std::span<const TExifTag> table, const TIOParamsVals& params) {
    TIfdBuilder ifd(tiff);
    WriteTags(ifd, tiff, directory, table, params);
    const uint32_t offset = ifd.Place().offset;
    tiff.LE32(offset);
    return offset;
}

// The thumbnail as a JPEG written with a fresh record's TIFF JPEG settings; empty on failure.
std::vector<uint8_t> EncodeThumbnail(const TIEBitmap& thumbnail) {
    // WriteJpeg gets a copy, so the const thumbnail stays as it is.
    TIEBitmap copy;
    copy.Assign(thumbnail);
    TIOParamsVals settings;
    settings.JpegQuality = settings.TiffJpegQuality;
    settings.JpegColorSpace = settings.TiffJpegColorSpace;
    settings.StoreDpi(0, 0);
    TMemoryStream stream;
    bool failed = false;
    TProgressRec quiet;
    quiet.Aborting = &failed;
    try {
        WriteJpeg(stream, copy, settings, quiet);
    } catch (const std::exception&) {
        failed = true;
    }
    // Failure comes either from the writer setting *Aborting or from an exception; both give an
    // empty result.
    if (failed) return {};
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// Offset of the first start-of-scan marker, or the length when there is none.
size_t StartOfScan(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    }
    return jpeg.size();
}

// IFD1: the thumbnail JPEG and the tags that describe it. Result: the directory's offset,
// or 0 when the thumbnail cannot be encoded.
uint32_t PlaceThumbnail(TByteWriter& tiff, const TIEBitmap& thumbnail) {
    const std::vector<uint8_t> jpeg = EncodeThumbnail(thumbnail);
    if (jpeg.empty()) return 0;
    TIfdBuilder ifd(tiff);
    // Place sorts the entries by tag, so their order here does not matter; the eight-byte
    // rationals and the three shorts are longer than four bytes and go into the block at once,
    // ahead of the JPEG.
    ifd.Rational(282, 0, 1);
    ifd.Rational(283, 0, 1);
    ifd.Short(296, 2);
    ifd.Long(256, static_cast<uint32_t>(thumbnail.Width()));
    ifd.Long(257, static_cast<uint32_t>(thumbnail.Height()));
    static constexpr uint16_t kBits[] = {8, 8, 8};
    ifd.Shorts(258, kBits);
    ifd.Short(259, 6);
    ifd.Short(262, 6);
    ifd.Long(514, static_cast<uint32_t>(jpeg.size()));
    // The offset must be read right before the append, after the values above have grown the
    // block.
    const auto jpegAt = static_cast<uint32_t>(tiff.Size());
    tiff.Append(jpeg);
    ifd.Long(513, jpegAt);
    ifd.Long(278, static_cast<uint32_t>(thumbnail.Height()));
    // Entries 513 and 514 span the whole JPEG, while 273 and 279 cover it only from the
    // start-of-scan marker on: a 5000-byte JPEG at offset 800 with its marker at byte 600 gives
    // 273 = 1400 and 279 = 4400.
    const size_t scan = StartOfScan(jpeg);
    ifd.Long(279, static_cast<uint32_t>(jpeg.size() - scan));
    ifd.Long(273, static_cast<uint32_t>(jpegAt + scan));
    ifd.Short(512, 1);
    static constexpr uint16_t kSubsampling[] = {2, 2};
    ifd.Shorts(530, kSubsampling);
    ifd.Short(277, 3);
    ifd.Long(254, 0);
    return ifd.Place().offset;
}

std::vector<uint8_t> Build(const TIOParamsVals& params, bool withThumbnail) {
    TByteWriter tiff;
    tiff.U8('I');
    tiff.U8('I');
    tiff.LE16(42);
    tiff.LE32(0);  // IFD0's offset, known at the end

    TIfdBuilder ifd0(tiff);
    WriteTags(ifd0, tiff, TExifDirectory::Ifd0, ExifIfd0Tags(), params);
    // The sub-directories go into the block before IFD0 is placed because IFD0's entries must hold
    // their offsets; IFD0's own entries wait in memory until Place.
    ifd0.Field(kExifTagExifIfd, kLong, 1,
               PlaceSubDirectory(tiff, TExifDirectory::Exif, ExifSubIfdTags(), params));
    if (!params.ExifGPSVersionID.empty()) {
        ifd0.Field(kExifTagGpsIfd, kLong, 1,
                   PlaceSubDirectory(tiff, TExifDirectory::Gps, ExifGpsTags(), params));
    }
    const TIfdBuilder::TPlaced placed = ifd0.Place();
    tiff.PatchLE32(4, placed.offset);

    const TIEBitmap* thumbnail = params.ExifThumbnail();
    if (withThumbnail && thumbnail && !thumbnail->IsEmpty()) {
        // A thumbnail that cannot be encoded gives 0, leaving IFD0's next-directory offset at 0
        // and the block without IFD1.
        if (const uint32_t ifd1 = PlaceThumbnail(tiff, *thumbnail)) {
            tiff.PatchLE32(placed.nextOffsetAt, ifd1);
        }
    }

    // The signature is added only after the structure is finished, so every offset inside counts
    // from the "II" header, not from the block's first byte.
    static constexpr uint8_t kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<uint8_t> block(sizeof kSignature + tiff.Size());
    std::copy(std::begin(kSignature), std::end(kSignature), block.begin());
    std::copy(tiff.Bytes().begin(), tiff.Bytes().end(), block.begin() + sizeof kSignature);
    return block;
}

}  // namespace

std::vector<uint8_t> BuildExifBlock(const TIOParamsVals& params) {
    return Build(params, true);
}

std::vector<uint8_t> BuildExifBlockWithoutThumbnail(const TIOParamsVals& params) {
    return Build(params, false);
}

}  // namespace velkaro
