// Format-specific lines of `velkaro info`: each format with fields of its own contributes a
// function here that reads them from the parameter record after a load.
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
InfoDetail Detail(const std::string& key, bool value);
InfoDetail Detail(const std::string& key, const std::string& value);

// Each format's own fields, one function per format (info_<format>.cpp).
std::vector<InfoDetail> GifDetails(const TIOParamsVals& params);
std::vector<InfoDetail> PcxDetails(const TIOParamsVals& params);
std::vector<InfoDetail> DcxDetails(const TIOParamsVals& params);
std::vector<InfoDetail> TgaDetails(const TIOParamsVals& params);
std::vector<InfoDetail> IconDetails(const TIOParamsVals& params);
std::vector<InfoDetail> CursorDetails(const TIOParamsVals& params);
std::vector<InfoDetail> AnymapDetails(const TIOParamsVals& params);
std::vector<InfoDetail> TiffDetails(const TIOParamsVals& params);
std::vector<InfoDetail> PsdDetails(const TIOParamsVals& params);

// The main EXIF fields (camera, date taken, exposure, orientation, GPS, thumbnail); empty
// without an EXIF block.
std::vector<InfoDetail> ExifDetails(const TIOParamsVals& params);

// The details of the format the record was loaded from (params.FileType); empty for formats
// without any.
std::vector<InfoDetail> FormatDetails(const TIOParamsVals& params);

}  // namespace velkaro::cli
