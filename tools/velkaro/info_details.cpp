/*
 * Supplies the format-specific fields shown by "velkaro info". FormatDetails finds the row of
 * kDetails whose file type matches and calls that row's function. Formats that describe themselves
 * through a generic info-lines function are adapted by FromInfoLines, which turns each line's
 * variant value into a detail through the matching Detail overload. Each detail carries both its
 * display text and its JSON text.
 */
#include "tools/velkaro/info_details.h"

#include <variant>

#include "formats/heif/heif.h"
#include "formats/infolines.h"
#include "formats/ioparams.h"
#include "formats/jxl/jxl.h"
#include "formats/webp/webp.h"
#include "tools/velkaro/text.h"

namespace velkaro::cli {

namespace {

using TDetailsFunction = std::vector<InfoDetail> (*)(const TIOParamsVals& params);

// Pairs a file type with the function that lists that format's own fields.
struct TDetailsRow {
    int32_t fileType;
    TDetailsFunction details;
};

// The lines a format's own function gives, as details.
template <TInfoLinesFunction lines>
std::vector<InfoDetail> FromInfoLines(const TIOParamsVals& params) {
    std::vector<InfoDetail> details;
    for (const TInfoLine& line : lines(params)) {
        // std::visit calls the lambda with the variant's current alternative, so overload
        // resolution picks the Detail taking int, bool or string.
        details.push_back(
            std::visit([&](const auto& value) { return Detail(line.label, value); }, line.value));
    }
    return details;
}

// One row per format with fields of its own.
const std::vector<TDetailsRow> kDetails = {
    {ioPCX, PcxDetails},
    {ioDCX, DcxDetails},
    {ioTGA, TgaDetails},
    {ioICO, IconDetails},
    {ioCUR, CursorDetails},
    {ioPXM, AnymapDetails},
    {ioGIF, GifDetails},
    {ioTIFF, TiffDetails},
    {ioPSD, PsdDetails},
    {ioHEIF, FromInfoLines<HeifInfoLines>},
    {ioAVIF, FromInfoLines<HeifInfoLines>},
    {ioWEBP, FromInfoLines<WebpInfoLines>},
    {ioJXL, FromInfoLines<JxlInfoLines>},
};

}  // namespace

// A number reads the same in text and in JSON.
InfoDetail Detail(const std::string& key, int value) {
    return {key, std::to_string(value), std::to_string(value)};
}

// Shown as yes/no on screen and true/false in JSON.
InfoDetail Detail(const std::string& key, bool value) {
    return {key, value ? "yes" : "no", value ? "true" : "false"};
}

// The JSON form is the quoted, escaped string; the text form is the raw value.
InfoDetail Detail(const std::string& key, const std::string& value) {
    return {key, value, JsonString(value)};
}

// The first row whose type matches wins, and HEIF and AVIF share one function. A type missing from
// the table gives no details, so no format lines are printed.
std::vector<InfoDetail> FormatDetails(const TIOParamsVals& params) {
    for (const TDetailsRow& row : kDetails) {
        if (row.fileType == params.FileType) return row.details(params);
    }
    return {};
}

}  // namespace velkaro::cli
