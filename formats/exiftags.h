// The EXIF tags kept in the record's fields, in the order an EXIF block is built: one table
// per directory, read by the TIFF reader and written by the EXIF block builder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "formats/exiffields.h"

namespace velkaro {

// The field a tag fills. Its type gives the value form: texts ASCII, wide texts UTF-16,
// int32 SHORT, doubles RATIONAL (arrays: that many values). monostate marks a tag whose
// field lives behind a setter or needs its own conversion (the builder writes it by tag).
using TExifField =
    std::variant<std::monostate, std::string TIEExifFields::*, std::u16string TIEExifFields::*,
                 int32_t TIEExifFields::*, double TIEExifFields::*,
                 std::array<double, 2> TIEExifFields::*, std::array<double, 3> TIEExifFields::*,
                 std::array<double, 6> TIEExifFields::*, std::array<int32_t, 2> TIEExifFields::*>;

// When the builder writes a tag.
enum class TExifWritten : uint8_t {
    Always,
    NotEmpty,    // a text that is not empty
    NotUnset,    // a number other than -1
    NonNegative  // a number of 0 or more
};

struct TExifTag {
    uint16_t tag;
    TExifField field;
    TExifWritten written;
};

std::span<const TExifTag> ExifIfd0Tags();
std::span<const TExifTag> ExifSubIfdTags();
std::span<const TExifTag> ExifGpsTags();

// Directory pointers and the tags with a conversion of their own.
inline constexpr uint16_t kExifTagXResolution = 282;
inline constexpr uint16_t kExifTagYResolution = 283;
inline constexpr uint16_t kExifTagOrientation = 274;
inline constexpr uint16_t kExifTagResolutionUnit = 296;
inline constexpr uint16_t kExifTagRating = 18246;
inline constexpr uint16_t kExifTagExifIfd = 34665;
inline constexpr uint16_t kExifTagGpsIfd = 34853;
inline constexpr uint16_t kExifTagUserComment = 37510;
inline constexpr uint16_t kExifTagMakerNote = 37500;
inline constexpr uint16_t kExifTagGpsVersion = 0;
inline constexpr uint16_t kExifTagGpsAltitudeRef = 5;

}  // namespace velkaro
