// The loader's parameter record: everything about a picture that is not pixels. Loaders
// write what they found in the file, encoders read the settings of the next save.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/datetime.h"
#include "formats/exiffields.h"
#include "formats/filetypes.h"
#include "formats/iccprofile.h"
#include "formats/iptc.h"
#include "formats/jpegoptions.h"
#include "formats/lzwhooks.h"
#include "formats/markers.h"
#include "image/platformbitmap.h"

namespace velkaro {

class TIEBitmap;

inline constexpr TRGB kBlackRGB{0, 0, 0};
inline constexpr TRGB kWhiteRGB{255, 255, 255};

// Resolution given to a record whose reader found none (also the record's initial DpiX/DpiY).
inline int32_t DefaultDpiX = 300;
inline int32_t DefaultDpiY = 300;

// What a record needs from the loader object that owns it (OwnerIO). The loader implements
// it and passes itself to the record's constructor; a record without owner works alone.
class TIOParamsOwner {
  public:
    // Called by SetDpiX/SetDpiY (and the EXIF resolution setters) with the new integer
    // resolution; the loader passes it on to its attached document, which ignores 0.
    virtual void SetResolutionX(int32_t dpi) = 0;
    virtual void SetResolutionY(int32_t dpi) = 0;
    // Width and height of the platform bitmap the owner's buffer wraps, or nullopt when the
    // buffer does not live in a platform bitmap. Read by SetDefaults only.
    virtual std::optional<std::pair<int32_t, int32_t>> PlatformBitmapSize() const = 0;

  protected:
    ~TIOParamsOwner() = default;
};

// Raw TIFF image annotations (tag 32932), kept as read.
struct TIEImagingAnnot {
    std::vector<uint8_t> Data;
    friend bool operator==(const TIEImagingAnnot&, const TIEImagingAnnot&) = default;
};

struct TIEIconSize {
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TIEIconSize&, const TIEIconSize&) = default;
};

// The plain fields and their defaults. Every owned block here is a value (vector, list,
// string), so copying the struct copies them independently.
struct TIOParamsFields : TIEExifFields {
    // Common
    std::string FileName;  // path of the last loaded file
    TIOFileType FileType = ioNone;
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    int32_t Width = 0;  // after loading; for the automatic JPEG scale also the wanted width
    int32_t Height = 0;
    int32_t StoredWidth = 0;  // as stored in the file, before load-time scaling
    int32_t StoredHeight = 0;
    bool NativePixelFormat = false;  // keep palette, grey and CMYK pictures in their own format
    std::vector<TRGB> Palette;       // colour table of the file; PaletteCount() entries

    int32_t PaletteCount() const { return static_cast<int32_t>(Palette.size()); }

    // JPEG
    TIOJPEGColorSpace JpegColorSpace = jcYCbCr;
    int32_t JpegQuality = 80;  // 1..100
    TIOJPEGDctMethod JpegDctMethod = jdmISlow;
    TIOJPEGChromaSubsampling JpegChromaSubsampling = jss420;
    bool JpegOptimalHuffman = false;
    int32_t JpegSmoothingFactor = 0;  // 0..100
    bool JpegProgressive = false;
    TIOJPEGScale JpegScale = jsFull;
    int32_t JpegScaleUsed = 1;  // denominator 1, 2, 4 or 8 chosen by the last decode
    int32_t JpegWarningCount = 0;
    int32_t JpegWarningCode = 0;
    bool JpegApplyOrientation = false;   // set together with ApplyOrientation
    bool JpegExifThumbnailOnly = false;  // set together with ThumbnailOnly
    TIEMarkerList JpegMarkerList;

    // Metadata (the EXIF group is inherited)
    TIEIPTCInfoList IptcInfo;
    std::string XmpPacket;  // bytes as stored

    // BMP
    uint8_t BmpHeaderKind = 1;
    uint8_t BmpRle = 0;
    bool BmpReadAlpha = false;

    // GIF
    std::string GifVersion = "GIF89a";
    int32_t GifImageIndex = 0;
    int32_t GifImageCount = 0;
    int32_t GifLeft = 0;
    int32_t GifTop = 0;
    int32_t GifDelay = 0;  // hundredths of a second
    bool GifTransparent = false;
    TRGB GifTransparentColor;
    bool GifInterlaced = false;
    int32_t GifScreenWidth = 0;
    int32_t GifScreenHeight = 0;
    TRGB GifBackground;
    uint8_t GifAspect = 0;
    std::vector<std::string> GifComments;
    uint8_t GifDisposal = 2;
    TGifLzwDecoder GifLzwDecoder = DefaultGifLzwDecoder;
    TGifLzwEncoder GifLzwEncoder = DefaultGifLzwEncoder;

    // TIFF
    uint8_t TiffCompression = 0;
    int32_t TiffIfdIndex = 0;
    int32_t TiffSubIfdIndex = -1;
    uint8_t TiffPhotometric = 2;
    int32_t TiffPlanarConfig = 1;
    int32_t TiffXPosition = 0;
    int32_t TiffYPosition = 0;
    int32_t TiffTileIndex = -1;
    std::string TiffDocumentName;
    std::string TiffImageDescription;
    std::string TiffPageName;
    int32_t TiffPageNumber = -1;
    int32_t TiffPageNumberTotal = -1;
    int32_t TiffOrientation = 1;  // set together with ExifOrientation through SetOrientation
    TTiffLzwDecoder TiffLzwDecoder = DefaultTiffLzwDecoder;
    TTiffLzwEncoder TiffLzwEncoder = DefaultTiffLzwEncoder;
    bool TiffApplyOrientation = false;
    int32_t TiffIfdCount = 0;
    int32_t TiffFillOrder = 1;
    bool TiffLittleEndian = true;
    bool TiffTiled = false;        // the page was stored in tiles rather than strips (informative)
    int32_t TiffJpegQuality = 80;  // for writing
    TIOJPEGColorSpace TiffJpegColorSpace = jcYCbCr;

    // PNG
    bool PngInterlaced = false;
    TRGB PngBackground = kBlackRGB;
    uint8_t PngFilter = 0;
    int32_t PngCompression = 5;
    std::vector<std::string> PngTextKeys;  // matched with PngTextValues by position
    std::vector<std::string> PngTextValues;

    // PCX and multi-page PCX
    int32_t PcxVersion = 5;
    uint8_t PcxCompression = 1;  // read by the writer only
    int32_t DcxImageIndex = 0;

    // Targa
    int32_t TgaXPosition = 0;
    int32_t TgaYPosition = 0;
    bool TgaCompressed = true;
    std::string TgaDescription;
    std::string TgaAuthor;
    std::string TgaName;
    TIEDateTime TgaDate = TIEDateTime::Today();
    TRGB TgaBackground = kBlackRGB;
    double TgaAspectRatio = 1.0;
    double TgaGamma = 2.2;
    bool TgaGrayscale = false;

    // Icons and cursors
    int32_t IconIndex = 0;
    std::array<TIEIconSize, 16> IconSizes{{{64, 64}}};
    std::array<int32_t, 16> IconBitCounts{8};
    TRGB IconBackground = kWhiteRGB;
    int32_t CursorIndex = 0;
    int32_t CursorHotSpotX = 0;
    int32_t CursorHotSpotY = 0;
    TRGB CursorBackground = kWhiteRGB;

    // Photoshop
    bool PsdReadLayers = false;  // no document view holds layers here: not acted on
    bool PsdReplaceViewLayers = true;
    int32_t PsdColorMode = 0;             // the file's colour mode (0 bitmap ... 9 Lab)
    int32_t PsdLayerCount = 0;            // layers the file declares
    std::vector<int32_t> PsdResourceIds;  // numbers of the image resources found, in order

    // Portable anymap: the comment lines of the last header read
    std::vector<std::string> PxmComments;

    // HEIF, AVIF, WebP and JPEG XL: how the picture is coded ("HEVC", "AV1", "lossy WebP", ...)
    std::string CodecName;
};

// One record per loader object. Plain fields are public members (inherited above); the
// fields whose setting has side effects are private behind the setters below.
class TIOParamsVals : public TIOParamsFields {
  public:
    // Runs SetDefaults; `owner` (may be null) is not owned and must outlive the record.
    explicit TIOParamsVals(TIOParamsOwner* owner = nullptr);
    ~TIOParamsVals();
    TIOParamsVals(const TIOParamsVals&) = delete;
    TIOParamsVals& operator=(const TIOParamsVals&) = delete;

    TIOParamsOwner* OwnerIO() const { return owner_; }

    // Every field to its default; frees the palette, lists, markers, annotations, profiles and
    // the thumbnail. Runs ClearExif last, so the EXIF resolutions and orientation end at 0
    // while DpiX/DpiY are DefaultDpiX/Y and TiffOrientation is 1. Width and Height come from
    // the owner's platform bitmap when it has one. The owner hears of the resolution.
    void SetDefaults();
    // The reset every loader runs before decoding: IPTC, annotations, markers, EXIF, GIF
    // comments, PNG texts, the TIFF and Targa texts, anymap comments, XMP and the source
    // profile. Size, resolution, file type, image index, encoder settings and palette stay.
    void ClearMetadata();
    // HasExif false, thumbnail freed, every EXIF field cleared (-1 where absence is told
    // apart), EXIF orientation and resolutions 0, and the first EXIF APP1 marker deleted.
    void ClearExif();
    // Copies every field of `other`; owned blocks are copied, not shared. Profiles and
    // annotations follow the source (copied when present, freed when absent), and so does
    // the thumbnail: a thumbnail of this record's earlier picture never outlives the copy.
    // The owner is not copied and hears of the new resolution.
    void Assign(const TIOParamsVals& other);

    // Resolution. SetDpiX stores the value in DpiX and, as a double, in ExifXResolution, and
    // passes it to the owner. SetExifXResolution stores the exact value in ExifXResolution
    // and the value truncated toward zero (clamped to the 32-bit range, NaN as 0) in DpiX,
    // and passes the integer to the owner. Y likewise.
    int32_t DpiX() const { return guarded_.dpiX; }
    int32_t DpiY() const { return guarded_.dpiY; }
    void SetDpiX(int32_t dpi);
    void SetDpiY(int32_t dpi);
    // Plain store of both resolutions: no EXIF field changes and the owner is not told
    // (for callers that adjust the record after the document already holds its values).
    void StoreDpi(int32_t dpiX, int32_t dpiY) {
        guarded_.dpiX = dpiX;
        guarded_.dpiY = dpiY;
    }
    double ExifXResolution() const { return guarded_.exifXResolution; }
    double ExifYResolution() const { return guarded_.exifYResolution; }
    void SetExifXResolution(double dpi);
    void SetExifYResolution(double dpi);

    // Orientation: sets TiffOrientation and ExifOrientation.
    int32_t ExifOrientation() const { return guarded_.exifOrientation; }
    void SetOrientation(int32_t orientation);

    // Which image of a multi-image file to load; also sets TiffIfdIndex, GifImageIndex,
    // DcxImageIndex, IconIndex and CursorIndex.
    int32_t ImageIndex() const { return guarded_.imageIndex; }
    void SetImageIndex(int32_t index);
    // Images the last load found; also sets TiffIfdCount and GifImageCount.
    int32_t ImageCount() const { return guarded_.imageCount; }
    void SetImageCount(int32_t count);
    // Load a stored thumbnail instead of the picture; also sets JpegExifThumbnailOnly.
    bool ThumbnailOnly() const { return guarded_.thumbnailOnly; }
    void SetThumbnailOnly(bool value);
    // Turn the loaded picture by its stored orientation; also sets TiffApplyOrientation and
    // JpegApplyOrientation.
    bool ApplyOrientation() const { return guarded_.applyOrientation; }
    void SetApplyOrientation(bool value);

    // Colour profiles and annotations: the non-const accessor creates the object on first
    // use (the target profile loaded with sRGB); the Has* tests and Free* never create.
    TIEICC& SourceColorProfile();
    TIEICC& TargetColorProfile();
    TIEICC& FallbackColorProfile();
    TIEImagingAnnot& Annotations();
    bool HasSourceColorProfile() const { return guarded_.sourceProfile.has_value(); }
    // The source profile without creating one: null when there is none.
    const TIEICC* FindSourceColorProfile() const {
        return guarded_.sourceProfile ? &*guarded_.sourceProfile : nullptr;
    }
    bool HasTargetColorProfile() const { return guarded_.targetProfile.has_value(); }
    bool HasFallbackColorProfile() const { return guarded_.fallbackProfile.has_value(); }
    bool HasAnnotations() const { return guarded_.annotations.has_value(); }
    void FreeSourceColorProfile() { guarded_.sourceProfile.reset(); }
    void FreeAnnotations() { guarded_.annotations.reset(); }

    // The EXIF thumbnail: null when there is none. EnsureExifThumbnail creates an empty one
    // when missing and returns it; FreeExifThumbnail drops it.
    TIEBitmap* ExifThumbnail() const { return exifThumbnail_.get(); }
    TIEBitmap& EnsureExifThumbnail();
    void FreeExifThumbnail();

    // Replaces the palette by a copy of `entries`; FreePalette empties it.
    void SetPalette(std::span<const TRGB> entries) {
        Palette.assign(entries.begin(), entries.end());
    }
    void FreePalette() {
        Palette.clear();
        Palette.shrink_to_fit();
    }

  private:
    // Fields behind setters, grouped so that Assign copies them in one step.
    struct TGuarded {
        int32_t dpiX = DefaultDpiX;
        int32_t dpiY = DefaultDpiY;
        double exifXResolution = 0;
        double exifYResolution = 0;
        int32_t exifOrientation = 0;
        int32_t imageIndex = 0;
        int32_t imageCount = 0;
        bool thumbnailOnly = false;
        bool applyOrientation = false;
        std::optional<TIEICC> sourceProfile;
        std::optional<TIEICC> targetProfile;
        std::optional<TIEICC> fallbackProfile;
        std::optional<TIEImagingAnnot> annotations;
    };
    void NotifyResolutionX() const;
    void NotifyResolutionY() const;

    TGuarded guarded_;
    std::unique_ptr<TIEBitmap> exifThumbnail_;
    TIOParamsOwner* owner_ = nullptr;
};

}  // namespace velkaro
