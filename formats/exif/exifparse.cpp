// Reading an EXIF block through the TIFF reader: its first directory (with the EXIF and GPS
// directories) header-only, then its second image as the thumbnail.
#include <algorithm>

#include "base/errors.h"
#include "formats/exif/exifblock.h"
#include "formats/exiftags.h"
#include "formats/ioparams.h"
#include "formats/markers.h"
#include "formats/tiff/tiff.h"
#include "image/vazadirer.h"
#include "processing/orientation.h"

namespace velkaro {
namespace {

// "Exif" and two zero bytes precede the TIFF structure.
constexpr size_t kTiffStart = 6;

// The fields of a block that was read but holds none of the EXIF directory's tags: numbers
// 0 (also those a cleared record keeps at -1 to tell absence apart), texts empty.
TIEExifFields AbsentFromBlock() {
    TIEExifFields fields;
    for (const TExifTag& item : ExifSubIfdTags()) {
        if (const auto* member = std::get_if<int32_t TIEExifFields::*>(&item.field))
            fields.*(*member) = 0;
        if (const auto* member = std::get_if<double TIEExifFields::*>(&item.field))
            fields.*(*member) = 0;
    }
    return fields;
}

void ReadFields(std::span<const uint8_t> tiff, TIOParamsVals& params) {
    TIOParamsVals scratch;
    static_cast<TIEExifFields&>(scratch) = AbsentFromBlock();
    TIEBitmap none;
    bool failed = false;  // the first directory has no picture size: the pass always "fails"
    TProgressRec quiet;
    quiet.Aborting = &failed;
    TTiffReadOptions headerOnly;
    headerOnly.headerOnly = true;
    ReadTiffBlock(tiff, none, scratch, quiet, headerOnly);

    static_cast<TIEExifFields&>(params) = static_cast<const TIEExifFields&>(scratch);
    params.SetOrientation(scratch.ExifOrientation());
    params.SetExifXResolution(scratch.ExifXResolution());
    params.SetExifYResolution(scratch.ExifYResolution());
    params.HasExif = true;
}

void ReadThumbnail(std::span<const uint8_t> tiff, TIOParamsVals& params,
                   const TProgressRec* progress) {
    TIEBitmap& thumbnail = params.EnsureExifThumbnail();
    thumbnail.Free();
    TIOParamsVals scratch;
    scratch.SetImageIndex(1);
    bool failed = false;
    TLoadFailure why;
    TProgressRec quiet;
    quiet.Aborting = &failed;
    quiet.Failure = &why;
    TTiffReadOptions thumbnailMode;
    thumbnailMode.thumbnail = true;
    thumbnailMode.ignoreAlpha = true;
    try {
        ReadTiffBlock(tiff, thumbnail, scratch, quiet, thumbnailMode);
    } catch (const EZDecompressionError&) {
        // A damaged deflate thumbnail costs the thumbnail, not the picture.
        failed = true;
        why.kind = TLoadFailureKind::DamagedData;
    }
    if (failed) {
        thumbnail.Free();
        // A block with one directory has no thumbnail to lose; one too large to keep is sound.
        const bool damaged = scratch.ImageCount() > 1 && why.kind == TLoadFailureKind::DamagedData;
        if (damaged && progress)
            progress->Warn(TLoadWarningKind::PartLeftOut, "the EXIF thumbnail");
        return;
    }
    // The thumbnail follows the picture: turned upright only when the picture is.
    if (params.JpegApplyOrientation) UndoExifOrientation(thumbnail, params.ExifOrientation());
}

}  // namespace

bool ParseExifBlock(std::span<const uint8_t> data, TIOParamsVals& params,
                    const TProgressRec* progress) {
    if (!IsExifBlock(data)) return false;
    const std::span<const uint8_t> tiff = data.subspan(std::min(kTiffStart, data.size()));
    ReadFields(tiff, params);
    ReadThumbnail(tiff, params, progress);
    return true;
}

}  // namespace velkaro
