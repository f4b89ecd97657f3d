// The metadata of a HEIF picture: its EXIF and XMP items and its ICC profile.
#pragma once

struct heif_image_handle;

namespace velkaro {

class TIOParamsVals;
struct TProgressRec;

// The first EXIF item, the first XMP item and an ICC colour profile of `picture` into the
// record. The EXIF orientation is set to 1: the reader turns the pixels as the file says. A
// thumbnail left out for damage is said through `progress`.
void TakeHeifMetadata(const heif_image_handle* picture, TIOParamsVals& params,
                      const TProgressRec& progress);

}  // namespace velkaro
