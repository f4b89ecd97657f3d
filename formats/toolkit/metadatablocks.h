// Metadata that container formats carry as whole blocks (EXIF, XMP, an ICC profile), put where
// the JPEG writer takes a JPEG source's metadata from, so that the copy keeps them the same way.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

class TIOParamsVals;
struct TProgressRec;

// An EXIF TIFF structure, "Exif" and two zero bytes in front or not (WebP files have both):
// parsed into the EXIF fields. False, and nothing changed, when the data hold no TIFF header.
// A thumbnail left out for damage is said through `progress`.
bool TakeExifTiff(std::span<const uint8_t> data, TIOParamsVals& params,
                  const TProgressRec& progress);
// EXIF as HEIF items and JPEG XL boxes hold it: a 4-byte big-endian offset from the end of
// that number to the TIFF structure, then the data.
bool TakeOffsetExif(std::span<const uint8_t> data, TIOParamsVals& params,
                    const TProgressRec& progress);

// The packet goes into XmpPacket as it is.
void TakeXmpPacket(std::span<const uint8_t> data, TIOParamsVals& params);

// The profile becomes SourceColorProfile and the APP2 "ICC_PROFILE" chunks a JPEG copy
// carries (a profile beyond 255 chunks is kept in the record only).
void TakeIccProfile(std::span<const uint8_t> profile, TIOParamsVals& params);

}  // namespace velkaro
