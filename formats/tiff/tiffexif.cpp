#include "formats/tiff/tiffexif.h"

#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include "formats/ioparams.h"

namespace velkaro {
namespace {

using F = TIEExifFields;
using TField = std::variant<std::string F::*, int32_t F::*, double F::*, std::array<double, 2> F::*,
                            std::array<double, 3> F::*, std::array<double, 6> F::*,
                            std::array<int32_t, 2> F::*, std::u16string F::*>;

struct TFieldTag {
    uint16_t tag;
    TField field;
};

// Texts, numbers and rationals by their standard tag numbers.
const TFieldTag kIfd0Fields[] = {
    {270, &F::ExifImageDescription},
    {305, &F::ExifSoftware},
    {315, &F::ExifArtist},
    {271, &F::ExifMake},
    {272, &F::ExifModel},
    {306, &F::ExifDateTime},
    {33432, &F::ExifCopyright},
    {318, &F::ExifWhitePoint},
    {531, &F::ExifYCbCrPositioning},
    {319, &F::ExifPrimaryChromaticities},
    {529, &F::ExifYCbCrCoefficients},
    {532, &F::ExifReferenceBlackWhite},
    {40091, &F::ExifXPTitle},
    {40092, &F::ExifXPComment},
    {40093, &F::ExifXPAuthor},
    {40094, &F::ExifXPKeywords},
    {40095, &F::ExifXPSubject},
};

const TFieldTag kExifFields[] = {
    {33434, &F::ExifExposureTime},
    {33437, &F::ExifFNumber},
    {34850, &F::ExifExposureProgram},
    {34855, &F::ExifISOSpeedRatings},
    {36864, &F::ExifExifVersion},
    {36867, &F::ExifDateTimeOriginal},
    {36868, &F::ExifDateTimeDigitized},
    {37122, &F::ExifCompressedBitsPerPixel},
    {37377, &F::ExifShutterSpeedValue},
    {37378, &F::ExifApertureValue},
    {37379, &F::ExifBrightnessValue},
    {37380, &F::ExifExposureBiasValue},
    {37381, &F::ExifMaxApertureValue},
    {37382, &F::ExifSubjectDistance},
    {37383, &F::ExifMeteringMode},
    {37384, &F::ExifLightSource},
    {37385, &F::ExifFlash},
    {37386, &F::ExifFocalLength},
    {37520, &F::ExifSubsecTime},
    {37521, &F::ExifSubsecTimeOriginal},
    {37522, &F::ExifSubsecTimeDigitized},
    {40960, &F::ExifFlashpixVersion},
    {40961, &F::ExifColorSpace},
    {40962, &F::ExifPixelXDimension},
    {40963, &F::ExifPixelYDimension},
    {40964, &F::ExifRelatedSoundFile},
    {41486, &F::ExifFocalPlaneXResolution},
    {41487, &F::ExifFocalPlaneYResolution},
    {41488, &F::ExifFocalPlaneResolutionUnit},
    {41493, &F::ExifExposureIndex},
    {41495, &F::ExifSensingMethod},
    {41728, &F::ExifFileSource},
    {41729, &F::ExifSceneType},
    {41986, &F::ExifExposureMode},
    {41987, &F::ExifWhiteBalance},
    {41988, &F::ExifDigitalZoomRatio},
    {41989, &F::ExifFocalLengthIn35mmFilm},
    {41990, &F::ExifSceneCaptureType},
    {41991, &F::ExifGainControl},
    {41992, &F::ExifContrast},
    {41993, &F::ExifSaturation},
    {41994, &F::ExifSharpness},
    {41996, &F::ExifSubjectDistanceRange},
    {42016, &F::ExifImageUniqueID},
};

const TFieldTag kGpsFields[] = {
    {1, &F::ExifGPSLatitudeRef},      {2, &F::ExifGPSLatitude},
    {3, &F::ExifGPSLongitudeRef},     {4, &F::ExifGPSLongitude},
    {6, &F::ExifGPSAltitude},         {7, &F::ExifGPSTimeStamp},
    {8, &F::ExifGPSSatellites},       {9, &F::ExifGPSStatus},
    {10, &F::ExifGPSMeasureMode},     {11, &F::ExifGPSDOP},
    {12, &F::ExifGPSSpeedRef},        {13, &F::ExifGPSSpeed},
    {14, &F::ExifGPSTrackRef},        {15, &F::ExifGPSTrack},
    {16, &F::ExifGPSImgDirectionRef}, {17, &F::ExifGPSImgDirection},
    {18, &F::ExifGPSMapDatum},        {19, &F::ExifGPSDestLatitudeRef},
    {20, &F::ExifGPSDestLatitude},    {21, &F::ExifGPSDestLongitudeRef},
    {22, &F::ExifGPSDestLongitude},   {23, &F::ExifGPSDestBearingRef},
    {24, &F::ExifGPSDestBearing},     {25, &F::ExifGPSDestDistanceRef},
    {26, &F::ExifGPSDestDistance},    {29, &F::ExifGPSDateStamp},
};

bool IsRational(const TTiffDirectory& d, uint16_t tag) {
    const TTiffEntry* entry = d.Find(tag);
    return entry && (entry->type == ttRational || entry->type == ttSRational);
}

template <size_t N>
void ReadNumbers(const TTiffDirectory& d, uint16_t tag, std::array<double, N>& values) {
    for (uint32_t i = 0; i < N; ++i) {
        values[i] =
            IsRational(d, tag) ? d.RationalAt(tag, i) : static_cast<double>(d.IntegerAt(tag, i));
    }
}

void ReadField(const TTiffDirectory& d, const TFieldTag& item, F& fields) {
    const uint16_t tag = item.tag;
    std::visit(
        [&](auto member) {
            auto& field = fields.*member;
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, std::string>) {
                field = d.Text(tag);
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                field = d.WideText(tag);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                field = static_cast<int32_t>(d.Integer(tag, 0));
            } else if constexpr (std::is_same_v<T, double>) {
                field =
                    IsRational(d, tag) ? d.Rational(tag) : static_cast<double>(d.Integer(tag, 0));
                if (!d.Has(tag)) field = 0;
            } else if constexpr (std::is_same_v<T, std::array<int32_t, 2>>) {
                for (uint32_t i = 0; i < 2; ++i)
                    field[i] = static_cast<int32_t>(d.IntegerAt(tag, i));
            } else {
                ReadNumbers(d, tag, field);
            }
        },
        item.field);
}

template <size_t N>
void ReadFields(const TTiffDirectory& d, const TFieldTag (&table)[N], F& fields) {
    for (const TFieldTag& item : table) ReadField(d, item, fields);
}

// A maker note is kept only when it is a bare directory; its entries are stored little-endian.
void ReadMakerNote(const TTiffDirectory& exif, TIETagsHandler& notes) {
    notes.Clear();
    const std::vector<uint8_t> note = exif.Block(37500);
    if (note.size() < 2) return;
    const TByteOrder order = exif.Order();
    const uint16_t count = Get16(note.data(), order);
    if (count > 256 || note.size() < 2 + size_t{count} * 12) return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &note[2 + i * 12];
        TTiffEntry entry;
        entry.tag = Get16(p, order);
        entry.type = Get16(p + 2, order);
        entry.count = Get32(p + 4, order);
        std::copy_n(p + 8, 4, entry.field.begin());
        if (entry.type == 0 || entry.type > ttDouble) break;
        const int size = TiffTypeSize(entry.type);
        const int64_t bytes = int64_t{entry.count} * size;
        std::vector<uint8_t> value = exif.ValueBytes(entry, bytes);
        if (static_cast<int64_t>(value.size()) != bytes) continue;  // outside the TIFF data
        // Values to little-endian, element by element (rationals as two 32-bit halves).
        const int element = entry.type == ttRational || entry.type == ttSRational ? 4 : size;
        if (order == TByteOrder::BigEndian && element > 1) {
            for (size_t at = 0; at + static_cast<size_t>(element) <= value.size();
                 at += static_cast<size_t>(element)) {
                std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at),
                             value.begin() + static_cast<std::ptrdiff_t>(at) + element);
            }
        }
        notes.Add(TIETagEntry{entry.tag, entry.type, entry.count, std::move(value)});
    }
}

}  // namespace

void ReadTiffExifFields(const TTiffDirectory& ifd0, const TTiffDirectory* exif,
                        const TTiffDirectory* gps, TIOParamsVals& params) {
    ReadFields(ifd0, kIfd0Fields, params);
    params.ExifRating = static_cast<int32_t>(ifd0.Integer(18246, -1));
    if (exif) {
        ReadFields(*exif, kExifFields, params);
        const std::vector<uint8_t> raw = exif->Block(37510);
        const std::string text(raw.begin(), raw.end());
        params.ExifUserCommentCode = text.substr(0, std::min<size_t>(8, text.size()));
        params.ExifUserComment = text.size() > 8 ? text.substr(8) : std::string();
        while (!params.ExifUserComment.empty() && params.ExifUserComment.back() == '\0') {
            params.ExifUserComment.pop_back();
        }
        ReadMakerNote(*exif, params.MakerNotes);
        params.HasExif = true;
    }
    if (gps) {
        ReadFields(*gps, kGpsFields, params);
        const std::vector<uint8_t> version = gps->Block(0);
        std::string dotted;
        for (size_t i = 0; i < version.size() && i < 4; ++i) {
            if (i > 0) dotted.push_back('.');
            dotted.append(std::to_string(version[i]));
        }
        params.ExifGPSVersionID = dotted;
        // A BYTE: kept as the number it holds.
        params.ExifGPSAltitudeRef =
            gps->Has(5) ? std::to_string(gps->Integer(5, 0)) : std::string();
    }
}

}  // namespace velkaro
