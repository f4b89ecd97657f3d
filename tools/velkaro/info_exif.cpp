// `velkaro info` lines of the EXIF block: camera, date taken, exposure, orientation, GPS
// position and thumbnail size.
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "tools/velkaro/info_details.h"

namespace velkaro::cli {
namespace {

// Formats one number with a printf pattern; snprintf cuts any text longer than 47 characters.
std::string Format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "1/60 s, f/2.8, ISO 400, 35 mm", leaving out what the camera did not record.
std::string Exposure(const TIOParamsVals& p) {
    std::string text;
    // Puts ", " between parts and none before the first, so missing fields leave no stray
    // separators.
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (p.ExifExposureTime > 0) {
        // Times under a second are shown as a reciprocal rounded to a whole number: 0.0166 s gives
        // 1/(0.0166) = 60.24, shown as "1/60 s". A time of 2.5 s stays "2.5 s".
        add(p.ExifExposureTime < 1 ? Format("1/%.0f s", 1 / p.ExifExposureTime)
                                   : Format("%g s", p.ExifExposureTime));
    }
    if (p.ExifFNumber > 0) add(Format("f/%g", p.ExifFNumber));
    // Only the first ISO rating entry is read.
    if (p.ExifISOSpeedRatings[0] > 0) add(Format("ISO %.0f", p.ExifISOSpeedRatings[0]));
    if (p.ExifFocalLength > 0) add(Format("%g mm", p.ExifFocalLength));
    return text;
}

// Degrees, minutes, seconds and a reference letter as signed decimal degrees (south and west
// negative).
double Degrees(const std::array<double, 3>& dms, const std::string& reference) {
    // Worked example: 48° 51' 24" gives 48 + 51/60 + 24/3600 = 48 + 0.85 + 0.006667 = 48.856667.
    const double degrees = dms[0] + dms[1] / 60 + dms[2] / 3600;
    // Any reference other than "S" or "W", an empty one included, leaves the value positive.
    return reference == "S" || reference == "W" ? -degrees : degrees;
}

}  // namespace

std::vector<InfoDetail> ExifDetails(const TIOParamsVals& p) {
    if (!p.HasExif) return {};
    std::vector<InfoDetail> details;
    std::string camera = p.ExifMake;
    // Make and model are joined with a space only when both are present; either alone stands as
    // the camera.
    if (!p.ExifModel.empty()) camera += (camera.empty() ? "" : " ") + p.ExifModel;
    if (!camera.empty()) details.push_back(Detail("camera", camera));
    // The original capture date wins, and the plain date-time stands in only when it is empty.
    const std::string& taken =
        p.ExifDateTimeOriginal.empty() ? p.ExifDateTime : p.ExifDateTimeOriginal;
    if (!taken.empty()) details.push_back(Detail("taken", taken));
    if (const std::string exposure = Exposure(p); !exposure.empty()) {
        details.push_back(Detail("exposure", exposure));
    }
    // Unlike the other fields, the orientation line is added for every EXIF block, even when it
    // holds the default.
    details.push_back(Detail("orientation", p.ExifOrientation()));
    // The GPS line depends only on a recorded version ID; the coordinate values themselves are not
    // checked.
    if (!p.ExifGPSVersionID.empty()) {
        const double latitude = Degrees(p.ExifGPSLatitude, p.ExifGPSLatitudeRef);
        const double longitude = Degrees(p.ExifGPSLongitude, p.ExifGPSLongitudeRef);
        char text[64];
        std::snprintf(text, sizeof text, "%.6f, %.6f", latitude, longitude);
        InfoDetail position = Detail("gps", std::string(text));
        // The JSON value becomes an array of two numbers in place of the quoted string Detail
        // produced.
        std::snprintf(text, sizeof text, "[%.6f,%.6f]", latitude, longitude);
        position.json = text;
        details.push_back(position);
    }
    // Example: a 160 by 120 thumbnail shows "160 x 120" in text and [160,120] in JSON.
    if (const TIEBitmap* thumbnail = p.ExifThumbnail(); thumbnail && !thumbnail->IsEmpty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%d x %d", thumbnail->Width(), thumbnail->Height());
        InfoDetail size = Detail("thumbnail", std::string(text));
        std::snprintf(text, sizeof text, "[%d,%d]", thumbnail->Width(), thumbnail->Height());
        size.json = text;
        details.push_back(size);
    }
    return details;
}

}  // namespace velkaro::cli
