// The metadata of a HEIF picture: its EXIF and XMP items and its ICC profile.
#pragma once

struct heif_image_handle;

namespace velkaro {

class TIOParamsVals;

// The first EXIF item, the first XMP item and an ICC colour profile of `picture` into the
// record. The EXIF orientation is set to 1: the reader turns the pixels as the file says.
void TakeHeifMetadata(const heif_image_handle* picture, TIOParamsVals& params);

}  // namespace velkaro
