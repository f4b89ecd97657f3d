#include "library/fastroad.h"

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/streams.h"
#include "image/vazadirer.h"

namespace velkaro {

TIOJPEGScale FastLoadScale(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight) {
    // The fit scales by s = min(boxWidth / width, boxHeight / height); a shrink by d leaves
    // twice the fitted size when 2 × d × s <= 1, that is when either side allows it.
    for (const TIOJPEGScale scale : {jsEighth, jsQuarter, jsHalf}) {
        const int64_t twice = 2 * int64_t{ScaleDenominatorOf(scale)};
        if (twice * boxWidth <= width || twice * boxHeight <= height) return scale;
    }
    return jsFull;
}

TIOJPEGScale FastLoadScaleOfFile(const std::string& path, int32_t boxWidth, int32_t boxHeight) {
    TFileStream file(path, TFileMode::fmOpenRead);
    TIEBitmap unused;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TJpegReadOptions header;
    header.headerOnly = true;
    header.readMetadata = false;
    ReadJpeg(file, unused, params, progress, header);
    if (aborting || params.StoredWidth <= 0 || params.StoredHeight <= 0) return jsFull;
    return FastLoadScale(params.StoredWidth, params.StoredHeight, boxWidth, boxHeight);
}

}  // namespace velkaro
