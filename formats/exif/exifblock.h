// The EXIF block of a JPEG APP1 segment: "Exif", two zero bytes and a small TIFF structure
// whose directories hold the EXIF fields of the record and whose second image is the
// thumbnail.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velkaro {

class TIOParamsVals;
struct TProgressRec;

// Fills the EXIF fields of `params` (orientation and resolution through their setters, which
// also set TiffOrientation, DpiX and DpiY), HasExif and ExifThumbnail. A damaged structure
// leaves the fields the TIFF reader could take and no thumbnail; a thumbnail left out for
// damage is said through `progress` when given. Result: the data are an EXIF block.
bool ParseExifBlock(std::span<const uint8_t> data, TIOParamsVals& params,
                    const TProgressRec* progress = nullptr);

// The APP1 data rebuilt from the fields: little-endian, the directories of the tables in
// formats/exiftags.h, the GPS directory only when ExifGPSVersionID is set, the thumbnail
// re-encoded as the second image.
std::vector<uint8_t> BuildExifBlock(const TIOParamsVals& params);

// As BuildExifBlock, without the thumbnail image.
std::vector<uint8_t> BuildExifBlockWithoutThumbnail(const TIOParamsVals& params);

}  // namespace velkaro
