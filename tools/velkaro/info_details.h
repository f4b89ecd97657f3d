// The lines of `velkaro info` beyond the common ones: the fields of the picture's format (from
// its row of the format table) and the main EXIF fields.
#pragma once

#include <string>
#include <vector>

namespace velkaro {
class TIOParamsVals;
}

namespace velkaro::cli {

struct InfoDetail {
    std::string key;   // JSON key and the text line's label, e.g. "compression"
    std::string text;  // the value as the text output shows it
    std::string json;  // the value as a JSON value (number, true/false or a quoted string)
};

InfoDetail Detail(const std::string& key, int value);
InfoDetail Detail(const std::string& key, int64_t value);
InfoDetail Detail(const std::string& key, bool value);
InfoDetail Detail(const std::string& key, const std::string& value);

// The main EXIF fields (camera, date taken, exposure, orientation, GPS, thumbnail); empty
// without an EXIF block.
std::vector<InfoDetail> ExifDetails(const TIOParamsVals& params);

// The details of the format the record was loaded from (params.FileType); empty for formats
// without any.
std::vector<InfoDetail> FormatDetails(const TIOParamsVals& params);

}  // namespace velkaro::cli
