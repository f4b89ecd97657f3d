/*
 * Fills the EXIF fields of a TIOParamsVals from up to three directories: IFD0, the Exif
 * sub-directory and the GPS directory, where the last two may be absent. Each directory is read
 * against its own tag table, in which each tag maps to a member pointer whose type picks the
 * reader. Tags that are not found are listed in ExifAbsentTags under their directory. The Exif
 * directory also supplies the user comment and the maker note, and the GPS directory supplies its
 * version and altitude reference as text.
 */
#include "formats/tiff/tiffexif.h"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "formats/exiftags.h"
#include "formats/ioparams.h"

namespace velkaro {
namespace {

// Chooses between the rational and the integer reader for a tag; an absent tag is not rational.
bool IsRational(const TTiffDirectory& d, uint16_t tag) {
    const TTiffEntry* entry = d.Find(tag);
    return entry && (entry->type == ttRational || entry->type == ttSRational);
}

// Reads N values whatever the entry's count; elements past the count come out 0.
template <size_t N>
void ReadNumbers(const TTiffDirectory& d, uint16_t tag, std::array<double, N>& values) {
    for (uint32_t i = 0; i < N; ++i) {
        values[i] =
            IsRational(d, tag) ? d.RationalAt(tag, i) : static_cast<double>(d.IntegerAt(tag, i));
    }
}

// The table entry holds a pointer to a member of TIEExifFields, or monostate for a tag with no
// field. The member's type selects the reader at compile time, and any type not listed here goes
// to ReadNumbers, which takes a std::array of doubles.
void ReadField(const TTiffDirectory& d, const TExifTag& item, TIEExifFields& fields) {
    const uint16_t tag = item.tag;
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                auto& field = fields.*member;
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    field = d.Text(tag);
                } else if constexpr (std::is_same_v<T, std::u16string>) {
                    field = d.WideText(tag);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    // A 32-bit field keeps the low 32 bits of the tag's value.
                    field = static_cast<int32_t>(d.Integer(tag, 0));
                } else if constexpr (std::is_same_v<T, double>) {
                    field = IsRational(d, tag) ? d.Rational(tag)
                                               : static_cast<double>(d.Integer(tag, 0));
                    if (!d.Has(tag)) field = 0;
                } else if constexpr (std::is_same_v<T, std::array<int32_t, 2>>) {
                    // Two elements; one missing from the array gives 0.
                    for (uint32_t i = 0; i < 2; ++i)
                        field[i] = static_cast<int32_t>(d.IntegerAt(tag, i));
                } else {
                    ReadNumbers(d, tag, field);
                }
            }
        },
        item.field);
}

// `d` is null when the block has no such directory.
void ReadFields(const TTiffDirectory* d, TExifDirectory directory, std::span<const TExifTag> table,
                TIEExifFields& fields) {
    // Monostate entries are neither read nor marked absent. With no directory, every field keeps
    // its previous value and every tag is marked absent.
    for (const TExifTag& item : table) {
        if (std::holds_alternative<std::monostate>(item.field)) continue;
        if (d) ReadField(*d, item, fields);
        if (!d || !d->Has(item.tag)) fields.ExifAbsentTags.emplace(directory, item.tag);
    }
}

// A maker note is kept only when it is a bare directory; its entries are stored little-endian.
void ReadMakerNote(const TTiffDirectory& exif, TIETagsHandler& notes) {
    // The note starts with a 16-bit entry count. More than 256 entries, or a block too short to
    // hold them, gives no notes. Values outside the block are read through the Exif directory, so
    // their offsets count from its TIFF base.
    notes.Clear();
    const std::vector<uint8_t> note = exif.Block(kExifTagMakerNote);
    if (note.size() < 2) return;
    const TByteOrder order = exif.Order();
    const uint16_t count = Get16(note.data(), order);
    if (count > 256 || note.size() < 2 + size_t{count} * 12) return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &note[2 + i * 12];
        TTiffEntry entry;
        entry.tag = Get16(p, order);
        entry.type = Get16(p + 2, order);
        entry.count = Get32(p + 4, order);
        std::copy_n(p + 8, 4, entry.field.begin());
        // An entry of type 0 or past DOUBLE ends the list there; the entries before it are kept.
        if (entry.type == 0 || entry.type > ttDouble) break;
        const int size = TiffTypeSize(entry.type);
        const int64_t bytes = int64_t{entry.count} * size;
        std::vector<uint8_t> value = exif.ValueBytes(entry, bytes);
        if (static_cast<int64_t>(value.size()) != bytes) continue;  // outside the TIFF data
        // Values to little-endian, element by element (rationals as two 32-bit halves).
        const int element = entry.type == ttRational || entry.type == ttSRational ? 4 : size;
        // Example: a big-endian SHORT stored as 01 02 becomes 02 01, and a RATIONAL reverses its
        // numerator and denominator separately.
        if (order == TByteOrder::BigEndian && element > 1) {
            for (size_t at = 0; at + static_cast<size_t>(element) <= value.size();
                 at += static_cast<size_t>(element)) {
                std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at),
                             value.begin() + static_cast<std::ptrdiff_t>(at) + element);
            }
        }
        notes.Add(TIETagEntry{entry.tag, entry.type, entry.count, std::move(value)});
    }
}

}  // namespace

void ReadTiffExifFields(const TTiffDirectory& ifd0, const TTiffDirectory* exif,
                        const TTiffDirectory* gps, TIOParamsVals& params) {
    // Cleared once here, because each of the three ReadFields calls adds to it.
    params.ExifAbsentTags.clear();
    ReadFields(&ifd0, TExifDirectory::Ifd0, ExifIfd0Tags(), params);
    // -1 when IFD0 has no rating.
    params.ExifRating = static_cast<int32_t>(ifd0.Integer(kExifTagRating, -1));
    ReadFields(exif, TExifDirectory::Exif, ExifSubIfdTags(), params);
    ReadFields(gps, TExifDirectory::Gps, ExifGpsTags(), params);
    if (exif) {
        std::vector<uint8_t> raw = exif->Block(kExifTagUserComment);
        // Written as ASCII (not the usual UNDEFINED), the text ends at its trailing zero
        // bytes: the terminator, or padding of a comment stored within its entry.
        if (const TTiffEntry* comment = exif->Find(kExifTagUserComment);
            comment && comment->type == ttAscii) {
            while (!raw.empty() && raw.back() == 0) raw.pop_back();
        }
        // The first 8 bytes are the character code and the rest is the comment with trailing zeros
        // trimmed: "ASCII\0\0\0Hello\0" gives that 8-byte code, zeros included, and the comment
        // "Hello".
        const std::string text(raw.begin(), raw.end());
        params.ExifUserCommentCode = text.substr(0, std::min<size_t>(8, text.size()));
        params.ExifUserComment = text.size() > 8 ? text.substr(8) : std::string();
        while (!params.ExifUserComment.empty() && params.ExifUserComment.back() == '\0') {
            params.ExifUserComment.pop_back();
        }
        ReadMakerNote(*exif, params.MakerNotes);
        // Set when the Exif directory is present; nothing in this function clears it.
        params.HasExif = true;
    }
    if (gps) {
        const std::vector<uint8_t> version = gps->Block(kExifTagGpsVersion);
        std::string dotted;
        for (size_t i = 0; i < version.size() && i < 4; ++i) {
            if (i > 0) dotted.push_back('.');
            dotted.append(std::to_string(version[i]));
        }
        // The version is what marks GPS data as present; a directory without one (which the
        // standard does not allow) still holds a position worth keeping.
        params.ExifGPSVersionID = dotted.empty() ? "2.2.0.0" : dotted;
        // A BYTE: kept as the number it holds.
        params.ExifGPSAltitudeRef = gps->Has(kExifTagGpsAltitudeRef)
                                        ? std::to_string(gps->Integer(kExifTagGpsAltitudeRef, 0))
                                        : std::string();
    }
}

}  // namespace velkaro
