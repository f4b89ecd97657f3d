/*
 * Maps each EXIF tag the record keeps to a field of TIEExifFields through a pointer to member,
 * plus a rule for when the builder writes it. Three static tables hold the entries, one per
 * directory, and the three accessors below hand them out. Reader and builder walk them in the same
 * order, and entries with no member fall to code that handles them by tag number.
 */
#include "formats/exiftags.h"

namespace velkaro {
namespace {

using F = TIEExifFields;
using enum TExifWritten;

// The empty alternative of TExifField: an entry holding it names no member, so neither table walk
// can fill or write it by itself. The tag's own code has to do that, as for orientation and the
// resolutions, which sit behind setters.
constexpr std::monostate kOwnConversion{};

// Rating uses NonNegative because its cleared value is -1. A record never given a rating skips the
// tag, while a stored 0 is still written.
const TExifTag kIfd0[] = {
    {270, &F::ExifImageDescription, NotEmpty},
    {kExifTagXResolution, kOwnConversion, Always},
    {kExifTagYResolution, kOwnConversion, Always},
    {kExifTagOrientation, kOwnConversion, Always},
    {kExifTagResolutionUnit, kOwnConversion, Always},
    {305, &F::ExifSoftware, NotEmpty},
    {kExifTagRating, &F::ExifRating, NonNegative},
    {40091, &F::ExifXPTitle, NotEmpty},
    {40092, &F::ExifXPComment, NotEmpty},
    {40093, &F::ExifXPAuthor, NotEmpty},
    {40094, &F::ExifXPKeywords, NotEmpty},
    {40095, &F::ExifXPSubject, NotEmpty},
    {315, &F::ExifArtist, NotEmpty},
    {271, &F::ExifMake, NotEmpty},
    {272, &F::ExifModel, NotEmpty},
    {306, &F::ExifDateTime, NotEmpty},
    {318, &F::ExifWhitePoint, Always},
    {531, &F::ExifYCbCrPositioning, Always},
    {319, &F::ExifPrimaryChromaticities, Always},
    {529, &F::ExifYCbCrCoefficients, Always},
    {532, &F::ExifReferenceBlackWhite, Always},
    {33432, &F::ExifCopyright, NotEmpty},
};

// The 41986..41996 entries use NotUnset to match their -1 cleared values. For example,
// ExifWhiteBalance at -1 is left out, while 0 is written as a real value. ExifDigitalZoomRatio is
// a double, so the same test applies to a RATIONAL.
const TExifTag kExifIfd[] = {
    {33434, &F::ExifExposureTime, Always},
    {33437, &F::ExifFNumber, Always},
    {34850, &F::ExifExposureProgram, Always},
    {34855, &F::ExifISOSpeedRatings, Always},
    {36864, &F::ExifExifVersion, Always},
    {36867, &F::ExifDateTimeOriginal, NotEmpty},
    {36868, &F::ExifDateTimeDigitized, NotEmpty},
    {37122, &F::ExifCompressedBitsPerPixel, Always},
    {37377, &F::ExifShutterSpeedValue, Always},
    {37378, &F::ExifApertureValue, Always},
    {37379, &F::ExifBrightnessValue, Always},
    {37380, &F::ExifExposureBiasValue, Always},
    {37381, &F::ExifMaxApertureValue, Always},
    {37382, &F::ExifSubjectDistance, Always},
    {37383, &F::ExifMeteringMode, Always},
    {37384, &F::ExifLightSource, Always},
    {37385, &F::ExifFlash, Always},
    {37386, &F::ExifFocalLength, Always},
    {37520, &F::ExifSubsecTime, NotEmpty},
    {37521, &F::ExifSubsecTimeOriginal, NotEmpty},
    {37522, &F::ExifSubsecTimeDigitized, NotEmpty},
    {40960, &F::ExifFlashpixVersion, NotEmpty},
    {40961, &F::ExifColorSpace, Always},
    {40962, &F::ExifPixelXDimension, Always},
    {40963, &F::ExifPixelYDimension, Always},
    {40964, &F::ExifRelatedSoundFile, NotEmpty},
    {41486, &F::ExifFocalPlaneXResolution, Always},
    {41487, &F::ExifFocalPlaneYResolution, Always},
    {41488, &F::ExifFocalPlaneResolutionUnit, Always},
    {41493, &F::ExifExposureIndex, Always},
    {41495, &F::ExifSensingMethod, Always},
    {41728, &F::ExifFileSource, Always},
    {41729, &F::ExifSceneType, Always},
    {41986, &F::ExifExposureMode, NotUnset},
    {41987, &F::ExifWhiteBalance, NotUnset},
    {41988, &F::ExifDigitalZoomRatio, NotUnset},
    {41989, &F::ExifFocalLengthIn35mmFilm, NotUnset},
    {41990, &F::ExifSceneCaptureType, NotUnset},
    {41991, &F::ExifGainControl, NotUnset},
    {41992, &F::ExifContrast, NotUnset},
    {41993, &F::ExifSaturation, NotUnset},
    {41994, &F::ExifSharpness, NotUnset},
    {41996, &F::ExifSubjectDistanceRange, NotUnset},
    {42016, &F::ExifImageUniqueID, NotEmpty},
    {kExifTagUserComment, kOwnConversion, NotEmpty},
    {kExifTagMakerNote, kOwnConversion, NotEmpty},
};

// The version (tag 0) and altitude reference (tag 5) entries carry no member and are converted by
// tag number. Most other GPS entries are Always, so once the GPS block is written, zero
// coordinates are written too, unless the tag is one a read block lacked.
const TExifTag kGpsIfd[] = {
    {kExifTagGpsVersion, kOwnConversion, Always},
    {1, &F::ExifGPSLatitudeRef, Always},
    {2, &F::ExifGPSLatitude, Always},
    {3, &F::ExifGPSLongitudeRef, Always},
    {4, &F::ExifGPSLongitude, Always},
    {kExifTagGpsAltitudeRef, kOwnConversion, Always},
    {6, &F::ExifGPSAltitude, Always},
    {7, &F::ExifGPSTimeStamp, Always},
    {8, &F::ExifGPSSatellites, NotEmpty},
    {9, &F::ExifGPSStatus, Always},
    {10, &F::ExifGPSMeasureMode, Always},
    {11, &F::ExifGPSDOP, Always},
    {12, &F::ExifGPSSpeedRef, Always},
    {13, &F::ExifGPSSpeed, Always},
    {14, &F::ExifGPSTrackRef, Always},
    {15, &F::ExifGPSTrack, Always},
    {16, &F::ExifGPSImgDirectionRef, Always},
    {17, &F::ExifGPSImgDirection, Always},
    {18, &F::ExifGPSMapDatum, NotEmpty},
    {19, &F::ExifGPSDestLatitudeRef, Always},
    {20, &F::ExifGPSDestLatitude, Always},
    {21, &F::ExifGPSDestLongitudeRef, Always},
    {22, &F::ExifGPSDestLongitude, Always},
    {23, &F::ExifGPSDestBearingRef, Always},
    {24, &F::ExifGPSDestBearing, Always},
    {25, &F::ExifGPSDestDistanceRef, Always},
    {26, &F::ExifGPSDestDistance, Always},
    {29, &F::ExifGPSDateStamp, NotEmpty},
};

}  // namespace

// Each accessor returns a span over a namespace-scope array with static storage. The view
// therefore stays valid for the whole program, and callers must not assume it owns or copies the
// entries.
std::span<const TExifTag> ExifIfd0Tags() {
    return kIfd0;
}
std::span<const TExifTag> ExifSubIfdTags() {
    return kExifIfd;
}
std::span<const TExifTag> ExifGpsTags() {
    return kGpsIfd;
}

}  // namespace velkaro
