// The fields `velkaro info` shows for Targa files.
#include <cstdio>
#include <string>

#include "formats/ioparams.h"
#include "formats/tga/tga.h"

namespace velkaro {
namespace {

std::string Number(double value) {
    char text[32];
    // %g drops trailing zeros: the default gamma 2.2 reads as 2.2, and the aspect ratio 1.0 reads
    // as 1.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string DateText(const TIEDateTime& d) {
    char text[32];
    // Each field is zero-padded to a fixed width: the year to four digits and the rest to two.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day,
                  d.Hour, d.Minute, d.Second);
    return text;
}

std::string ColourText(const TRGB& c) {
    char text[16];
    // Lowercase hex in red, green, blue order: red 255, green 0 and blue 16 read as #ff0010.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

}  // namespace

// The description is cut at its first zero byte, since TgaDescription holds the identification
// field's bytes as read.
TFormatDetails TgaDetails(const TIOParamsVals& params) {
    return {
        Detail("run_length", params.TgaCompressed),
        Detail("grey", params.TgaGrayscale),
        Detail("colours", params.PaletteCount()),
        Detail("origin_x", params.TgaXPosition),
        Detail("origin_y", params.TgaYPosition),
        Detail("description", std::string(params.TgaDescription.c_str())),  // up to a closing zero
        Detail("author", params.TgaAuthor),
        Detail("job_name", params.TgaName),
        Detail("date", DateText(params.TgaDate)),
        Detail("key_colour", ColourText(params.TgaBackground)),
        Detail("aspect_ratio", Number(params.TgaAspectRatio)),
        Detail("gamma", Number(params.TgaGamma))};
}

}  // namespace velkaro
