// The HEIF and AVIF reader: libheif opens the file, the record and metadata come from the
// primary picture's handle, then the picture is decoded whole (libheif has no row-by-row
// decoding) and its rows handed on.
#include "formats/heif/heif.h"

#include "formats/heif/heiflibrary.h"

#include <algorithm>

#include "formats/heif/heifbrand.h"
#include "formats/heif/heifdecode.h"
#include "formats/heif/heiffile.h"
#include "formats/heif/heifmetadata.h"
#include "formats/heif/heiftracks.h"
#include "formats/ioparams.h"
#include "formats/toolkit/readguard.h"
#include "formats/toolkit/rgbrows.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// A flat 4096 × 4096 picture takes 504 bytes as AVIF and 4,312 as HEIC (some 33,000 pixels a
// byte at best); thirty times that leaves room for files made to be smaller still.
constexpr int64_t kHeifPixelsPerByte = 1 << 20;
// Enough of the file's start to hold the file-type box and its brands.
constexpr int64_t kBrandBytes = 64;

THeifFamily FamilyAt(TStream& stream) {
    return HeifFamilyOf(PeekBytes(stream, kBrandBytes));
}

void WriteRecord(const THeifFile& file, THeifFamily family, int32_t sequenceFrames,
                 TIOParamsVals& params) {
    const heif_image_handle* picture = file.Primary();
    params.Width = heiflib::heif_image_handle_get_width(picture);
    params.Height = heiflib::heif_image_handle_get_height(picture);
    params.StoredWidth = heiflib::heif_image_handle_get_ispe_width(picture);
    params.StoredHeight = heiflib::heif_image_handle_get_ispe_height(picture);
    params.BitsPerSample = heiflib::heif_image_handle_get_luma_bits_per_pixel(picture);
    params.SamplesPerPixel = heiflib::heif_image_handle_has_alpha_channel(picture) ? 4 : 3;
    // A sequence's first frame is also stored as the primary picture.
    params.SetImageCount(std::max(file.PictureCount(), sequenceFrames));
    params.CodecName = family == THeifFamily::Avif ? "AV1" : "HEVC";
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
}

void Read(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
          TIEReadOptions& options) {
    const THeifFamily family = FamilyAt(stream);
    const int32_t sequenceFrames = CountSequenceFrames(stream);
    if (!LoadHeifLibrary()) {
        return progress.Fail(TLoadFailureKind::UnsupportedVariant,
                             "libheif (Debian package libheif1) could not be loaded");
    }
    THeifFile file;
    if (!file.Open(stream))
        return progress.Fail(TLoadFailureKind::DamagedData, "not a readable HEIF file");
    // Without its coding settings (no hvcC or av1C box) libheif knows no depth and decodes the
    // stream at whatever size it claims: a 2 KB file took 42 s and 3 GB before its size could
    // be checked. Such a file breaks the format's rules; libheif's own tool refuses it too.
    if (heiflib::heif_image_handle_get_luma_bits_per_pixel(file.Primary()) < 1) {
        return progress.Fail(TLoadFailureKind::DamagedData,
                             "the picture's coding settings are missing");
    }
    WriteRecord(file, family, sequenceFrames, params);
    TakeHeifMetadata(file.Primary(), params, progress);
    if (options.headerOnly) return;
    // Both the size as stored and the turned and cropped size must pass.
    if (params.Width <= 0 || params.Height <= 0)
        return progress.Fail(TLoadFailureKind::DamagedData, "the picture has no size");
    if (!AdmitPictureSize(progress, params.StoredWidth, params.StoredHeight, file.FileBytes(),
                          kHeifPixelsPerByte) ||
        !AdmitPictureSize(progress, params.Width, params.Height, file.FileBytes(),
                          kHeifPixelsPerByte)) {
        return;
    }
    const bool alpha = params.SamplesPerPixel == 4 && !options.ignoreAlpha;
    TRgbRowTarget target(bitmap, options, progress);
    if (!DecodeHeifPicture(file.Context(), file.Primary(), alpha, target, progress)) {
        progress.Fail();
    }
    target.Finish();
}

}  // namespace

void ReadHeif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options) {
    RunGuarded(progress, options, [&] { Read(stream, bitmap, params, progress, options); });
}

bool IsHeifStream(TStream& stream) {
    return FamilyAt(stream) == THeifFamily::Heif;
}

bool IsAvifStream(TStream& stream) {
    return FamilyAt(stream) == THeifFamily::Avif;
}

TFormatDetails HeifInfoLines(const TIOParamsVals& params) {
    return CodedPictureInfoLines(params);
}

}  // namespace velkaro
