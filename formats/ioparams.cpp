/*
 * Keeps the I/O parameter record's grouped settings consistent. Each setter for resolution,
 * orientation, image index and count, thumbnail-only and apply-orientation writes one value into
 * the guarded copy and into the matching per-format fields. Resolution changes are passed on to
 * the owner when there is one. Colour profiles, annotations and the EXIF thumbnail are created on
 * first access. SetDefaults and ClearExif reset whole field groups by assigning fresh base
 * structs, and Assign copies another record, including a separate copy of its thumbnail.
 */
#include "formats/ioparams.h"

#include <cmath>
#include <limits>

#include "image/vazadirer.h"

namespace velkaro {

namespace {

// Resolutions come from files as arbitrary rationals: keep the conversion defined for
// every double (truncation toward zero, clamped, NaN as 0).
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Example: 1e12 gives INT32_MAX, -3.7 gives -3, and NaN gives 0.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

}  // namespace

TIOParamsVals::TIOParamsVals(TIOParamsOwner* owner) : owner_(owner) {
    SetDefaults();
}

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::SetDefaults() {
    // Assigning a fresh base struct resets every plain field at once. The guarded values and the
    // thumbnail lie outside it and are reset separately.
    static_cast<TIOParamsFields&>(*this) = TIOParamsFields{};
    guarded_ = TGuarded{};
    exifThumbnail_.reset();
    if (owner_ != nullptr) {
        // With an owner that reports a platform bitmap size, Width and Height start at that size.
        if (const auto size = owner_->PlatformBitmapSize()) {
            Width = size->first;
            Height = size->second;
        }
    }
    // Goes through the setters so that the owner is told the default resolution.
    SetDpiX(DefaultDpiX);
    SetDpiY(DefaultDpiY);
    ClearExif();
}

void TIOParamsVals::ClearMetadata() {
    IptcInfo.Clear();
    FreeAnnotations();
    JpegMarkerList.ClearMarkers();
    ClearExif();
    GifComments.clear();
    PngTextKeys.clear();
    PngTextValues.clear();
    TiffDocumentName.clear();
    TiffImageDescription.clear();
    TiffPageName.clear();
    TgaDescription.clear();
    TgaAuthor.clear();
    TgaName.clear();
    PxmComments.clear();
    XmpPacket.clear();
    FreeSourceColorProfile();
}

void TIOParamsVals::ClearExif() {
    // Resets the EXIF field group and the guarded EXIF copies. dpiX and dpiY are left alone, so
    // the integer resolution survives.
    static_cast<TIEExifFields&>(*this) = TIEExifFields{};
    exifThumbnail_.reset();
    guarded_.exifOrientation = 0;
    guarded_.exifXResolution = 0;
    guarded_.exifYResolution = 0;
    JpegMarkerList.DeleteExifMarker();
}

void TIOParamsVals::Assign(const TIOParamsVals& other) {
    if (&other == this) return;
    static_cast<TIOParamsFields&>(*this) = other;
    guarded_ = other.guarded_;
    // A record without thumbnail copied over one with a thumbnail must not keep the old
    // picture's thumbnail: it would be written into the next EXIF block.
    if (other.exifThumbnail_) {
        EnsureExifThumbnail().Assign(*other.exifThumbnail_);
    } else {
        exifThumbnail_.reset();
    }
    // The owner is told the copied resolution just as if it had been set.
    NotifyResolutionX();
    NotifyResolutionY();
}

void TIOParamsVals::SetDpiX(int32_t dpi) {
    guarded_.dpiX = dpi;
    // The integer dpi and the EXIF resolution are set together, so both readings match.
    guarded_.exifXResolution = dpi;
    NotifyResolutionX();
}

void TIOParamsVals::SetDpiY(int32_t dpi) {
    guarded_.dpiY = dpi;
    guarded_.exifYResolution = dpi;
    NotifyResolutionY();
}

void TIOParamsVals::SetExifXResolution(double dpi) {
    // The exact value stays in exifXResolution, while dpiX gets it truncated, e.g. 72.9 gives 72.
    guarded_.dpiX = TruncateToInt32(dpi);
    guarded_.exifXResolution = dpi;
    NotifyResolutionX();
}

void TIOParamsVals::SetExifYResolution(double dpi) {
    guarded_.dpiY = TruncateToInt32(dpi);
    guarded_.exifYResolution = dpi;
    NotifyResolutionY();
}

void TIOParamsVals::NotifyResolutionX() const {
    if (owner_ != nullptr) owner_->SetResolutionX(guarded_.dpiX);
}

void TIOParamsVals::NotifyResolutionY() const {
    if (owner_ != nullptr) owner_->SetResolutionY(guarded_.dpiY);
}

void TIOParamsVals::SetOrientation(int32_t orientation) {
    TiffOrientation = orientation;
    guarded_.exifOrientation = orientation;
}

void TIOParamsVals::SetImageIndex(int32_t index) {
    // One index is copied into each multi-image format's own field, so a reader of any of these
    // formats picks the same picture.
    guarded_.imageIndex = index;
    TiffIfdIndex = index;
    GifImageIndex = index;
    DcxImageIndex = index;
    IconIndex = index;
    CursorIndex = index;
}

void TIOParamsVals::SetImageCount(int32_t count) {
    // Only TIFF and GIF have their own count fields.
    guarded_.imageCount = count;
    TiffIfdCount = count;
    GifImageCount = count;
}

void TIOParamsVals::SetThumbnailOnly(bool value) {
    guarded_.thumbnailOnly = value;
    JpegExifThumbnailOnly = value;
}

void TIOParamsVals::SetApplyOrientation(bool value) {
    guarded_.applyOrientation = value;
    TiffApplyOrientation = value;
    JpegApplyOrientation = value;
}

TIEICC& TIOParamsVals::SourceColorProfile() {
    // Created empty on first access, so callers always get a profile they can fill.
    if (!guarded_.sourceProfile) guarded_.sourceProfile.emplace();
    return *guarded_.sourceProfile;
}

TIEICC& TIOParamsVals::TargetColorProfile() {
    // The target profile defaults to sRGB on first access. If LoadSRGB throws, it stays unset and
    // the next access tries again.
    if (!guarded_.targetProfile) {
        TIEICC srgb;
        srgb.LoadSRGB();
        guarded_.targetProfile = std::move(srgb);
    }
    return *guarded_.targetProfile;
}

TIEICC& TIOParamsVals::FallbackColorProfile() {
    if (!guarded_.fallbackProfile) guarded_.fallbackProfile.emplace();
    return *guarded_.fallbackProfile;
}

TIEImagingAnnot& TIOParamsVals::Annotations() {
    if (!guarded_.annotations) guarded_.annotations.emplace();
    return *guarded_.annotations;
}

TIEBitmap& TIOParamsVals::EnsureExifThumbnail() {
    // Allocated only when first needed. Assign and ClearExif drop it again.
    if (!exifThumbnail_) exifThumbnail_ = std::make_unique<TIEBitmap>();
    return *exifThumbnail_;
}

void TIOParamsVals::FreeExifThumbnail() {
    exifThumbnail_.reset();
}

}  // namespace velkaro
