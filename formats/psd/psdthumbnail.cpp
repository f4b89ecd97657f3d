#include "formats/psd/psdthumbnail.h"

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "image/vazadirer.h"

namespace velkaro {

bool DecodePsdThumbnail(std::span<const uint8_t> jpeg, TIOParamsVals& params) {
    if (jpeg.empty()) return false;
    TMemoryStream stream;
    stream.Write(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    stream.SetPosition(0);
    // A record and an abort flag of its own: the thumbnail's JPEG fields and failures stay
    // apart from the picture's.
    TIOParamsVals thumbnailParams;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEBitmap& thumbnail = params.EnsureExifThumbnail();
    TJpegReadOptions plain;  // the thumbnail's own markers are of no use
    plain.readMetadata = false;
    plain.readIccChunks = false;
    ReadJpeg(stream, thumbnail, thumbnailParams, progress, plain);
    if (aborting || thumbnail.IsEmpty()) {
        params.FreeExifThumbnail();
        return false;
    }
    return true;
}

}  // namespace velkaro
