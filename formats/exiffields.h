// The EXIF values of a picture, one field per tag (field name = "Exif" + the tag's name).
// The parameter record inherits them, so they read as Params.ExifMake and so on.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "formats/tagshandler.h"

namespace velkaro {

// The initial values are the cleared state: numbers 0, texts empty, and -1 for the tags
// whose absence must be told apart from a stored 0 (rating, the 41986..41996 group and the
// digital zoom ratio). A block parser replaces the -1 values by 0 when the tag is absent.
// Orientation and the two resolutions are not here: setting them has side effects, so the
// record keeps them behind setters (SetOrientation, SetExifXResolution, SetExifYResolution).
// The directories of an EXIF block, as the tag tables group them.
enum class TExifDirectory : uint8_t { Ifd0, Exif, Gps };

struct TIEExifFields {
    bool HasExif = false;  // an EXIF block was read, or one is wanted on save
    // Tags of the tables that the block read did not hold. The builder leaves them out rather
    // than write values the camera never recorded (an f-number of 0, a position of 0°, 0°);
    // fields set by a program, with no block read, are all written.
    std::set<std::pair<TExifDirectory, uint16_t>> ExifAbsentTags;

    // IFD0
    std::string ExifImageDescription;
    int32_t ExifResolutionUnit = 0;
    std::string ExifSoftware;
    int32_t ExifRating = -1;
    std::u16string ExifXPTitle;  // the Windows-style UTF-16 texts, tags 40091..40095
    std::u16string ExifXPComment;
    std::u16string ExifXPAuthor;
    std::u16string ExifXPKeywords;
    std::u16string ExifXPSubject;
    std::string ExifArtist;
    std::string ExifMake;
    std::string ExifModel;
    std::string ExifDateTime;
    std::array<double, 2> ExifWhitePoint{};
    int32_t ExifYCbCrPositioning = 0;
    std::array<double, 6> ExifPrimaryChromaticities{};
    std::array<double, 3> ExifYCbCrCoefficients{};
    std::array<double, 6> ExifReferenceBlackWhite{};
    std::string ExifCopyright;

    // EXIF IFD
    double ExifExposureTime = 0;
    double ExifFNumber = 0;
    int32_t ExifExposureProgram = 0;
    std::array<int32_t, 2> ExifISOSpeedRatings{};
    std::string ExifExifVersion;  // raw bytes, e.g. "0230"
    std::string ExifDateTimeOriginal;
    std::string ExifDateTimeDigitized;
    double ExifCompressedBitsPerPixel = 0;
    double ExifShutterSpeedValue = 0;
    double ExifApertureValue = 0;
    double ExifBrightnessValue = 0;
    double ExifExposureBiasValue = 0;
    double ExifMaxApertureValue = 0;
    double ExifSubjectDistance = 0;
    int32_t ExifMeteringMode = 0;
    int32_t ExifLightSource = 0;
    int32_t ExifFlash = 0;
    double ExifFocalLength = 0;
    std::string ExifSubsecTime;
    std::string ExifSubsecTimeOriginal;
    std::string ExifSubsecTimeDigitized;
    std::string ExifFlashpixVersion;  // raw bytes
    int32_t ExifColorSpace = 0;
    int32_t ExifPixelXDimension = 0;
    int32_t ExifPixelYDimension = 0;
    std::string ExifRelatedSoundFile;
    double ExifFocalPlaneXResolution = 0;
    double ExifFocalPlaneYResolution = 0;
    int32_t ExifFocalPlaneResolutionUnit = 0;
    double ExifExposureIndex = 0;
    int32_t ExifSensingMethod = 0;
    int32_t ExifFileSource = 0;
    int32_t ExifSceneType = 0;
    int32_t ExifExposureMode = -1;
    int32_t ExifWhiteBalance = -1;
    double ExifDigitalZoomRatio = -1;
    int32_t ExifFocalLengthIn35mmFilm = -1;
    int32_t ExifSceneCaptureType = -1;
    int32_t ExifGainControl = -1;
    int32_t ExifContrast = -1;
    int32_t ExifSaturation = -1;
    int32_t ExifSharpness = -1;
    int32_t ExifSubjectDistanceRange = -1;
    std::string ExifImageUniqueID;
    std::string ExifUserCommentCode;  // the 8-character character-code prefix of the comment
    std::string ExifUserComment;
    TIETagsHandler MakerNotes;  // maker-note entries kept from a bare-IFD maker note

    // GPS IFD; the GPS block is written only when ExifGPSVersionID is not empty.
    std::string ExifGPSVersionID;  // dotted decimal, e.g. "2.2.0.0"
    std::string ExifGPSLatitudeRef;
    std::array<double, 3> ExifGPSLatitude{};  // degrees, minutes, seconds
    std::string ExifGPSLongitudeRef;
    std::array<double, 3> ExifGPSLongitude{};
    std::string ExifGPSAltitudeRef;
    double ExifGPSAltitude = 0;
    std::array<double, 3> ExifGPSTimeStamp{};  // hours, minutes, seconds
    std::string ExifGPSSatellites;
    std::string ExifGPSStatus;
    std::string ExifGPSMeasureMode;
    double ExifGPSDOP = 0;
    std::string ExifGPSSpeedRef;
    double ExifGPSSpeed = 0;
    std::string ExifGPSTrackRef;
    double ExifGPSTrack = 0;
    std::string ExifGPSImgDirectionRef;
    double ExifGPSImgDirection = 0;
    std::string ExifGPSMapDatum;
    std::string ExifGPSDestLatitudeRef;
    std::array<double, 3> ExifGPSDestLatitude{};
    std::string ExifGPSDestLongitudeRef;
    std::array<double, 3> ExifGPSDestLongitude{};
    std::string ExifGPSDestBearingRef;
    double ExifGPSDestBearing = 0;
    std::string ExifGPSDestDistanceRef;
    double ExifGPSDestDistance = 0;
    std::string ExifGPSDateStamp;

    friend bool operator==(const TIEExifFields&, const TIEExifFields&) = default;
};

}  // namespace velkaro
