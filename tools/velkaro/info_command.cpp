/*
 * Implements "velkaro info". For each named file, Inspect loads it through LoadPicture and copies
 * into a PictureInfo what the document's IO params, JPEG marker list and bitmap hold. PrintText or
 * PrintJson then writes that record as an indented block or a one-line JSON object. The EXIF, XMP
 * and ICC flags combine a scan of the JPEG markers with the params' own fields, so they also work
 * for other formats. A file that fails to load still gets its record printed, and it makes the
 * exit status 1.
 */
#include <cstring>
#include <string>
#include <vector>

#include "document/radidario.h"
#include "formats/ioparams.h"
#include "formats/registry.h"
#include "formats/xmp.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"
#include "tools/velkaro/commands.h"
#include "tools/velkaro/info_details.h"
#include "tools/velkaro/loaded_picture.h"
#include "tools/velkaro/text.h"
#include "tools/velkaro/warnings.h"

namespace velkaro::cli {

namespace {

const char* const kInfoHelp =
    "usage: velkaro info [--json] FILE...\n"
    "\n"
    "Loads each file as the library does and shows what the load found: format, size in\n"
    "pixels (and as stored), pixel format, bits and samples, resolution, JPEG colour space\n"
    "and progressive flag, the JPEG markers kept with their sizes, whether EXIF, IPTC, XMP\n"
    "and ICC data are present, the main EXIF fields (camera, date taken, exposure,\n"
    "orientation, GPS position, thumbnail size), the number of IPTC datasets and XMP bytes,\n"
    "the format's own fields (pages, compression, ...), the number of frames or pages, and\n"
    "what the reader passed over or filled in (a file that ends early, damaged data, a damaged\n"
    "thumbnail left out), one warning a line.\n"
    "\n"
    "  --json          one JSON object per file, one per line\n"
    "  --by-extension  read each file as the format its extension names (by default a file\n"
    "                  whose content is another format, such as a PNG named .jpg, is read\n"
    "                  as that format, and the output says so)\n"
    "\n"
    "exit status: 0 every file loaded, 1 some did not, 2 usage error\n";

// One kept JPEG marker: its display name and the byte size of its data.
struct MarkerInfo {
    std::string name;
    int size = 0;
};

// The whole record printed for one file. Inspect fills it and both printers only read it; empty
// strings and zeros stand for what the load did not give.
struct PictureInfo {
    std::string file, format, pixelFormat, colorSpace, error;
    TLoadWarnings warnings;  // of a picture that loaded
    // readAs stays 0 unless the file was read as a format other than the one its name gives.
    int fileType = 0, readAs = 0, width = 0, height = 0, storedWidth = 0, storedHeight = 0;
    int bitsPerSample = 0, samplesPerPixel = 0, dpiX = 0, dpiY = 0, frames = 0;
    bool loaded = false, aborted = false, progressive = false, alpha = false;
    bool exif = false, iptc = false, xmp = false, icc = false;
    std::vector<MarkerInfo> markers;
    std::vector<InfoDetail> details;  // fields of the format itself
    std::vector<InfoDetail> exifDetails;
    int iptcDatasets = 0, xmpBytes = 0;
};

// 0xE0 to 0xEF become APPn (0xE1 gives "APP1") and 0xFE gives "COM"; any other code prints as hex,
// such as "0xDB", which fits the 8-byte buffer with its terminator.
std::string MarkerName(uint8_t code) {
    if (code >= 0xE0 && code <= 0xEF) return "APP" + std::to_string(code - 0xE0);
    if (code == 0xFE) return "COM";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Any value other than the five listed gives "unknown".
const char* ColorSpaceName(TIOJPEGColorSpace space) {
    switch (space) {
        case jcRGB:
            return "RGB";
        case jcGrayScale:
            return "grey";
        case jcYCbCr:
            return "YCbCr";
        case jcCMYK:
            return "CMYK";
        case jcYCbCrK:
            return "YCCK";
    }
    return "unknown";
}

// A failed load still returns a record with its error. When the load left a document behind, the
// remaining fields are filled from it as well.
PictureInfo Inspect(const std::string& path, bool byExtension) {
    PictureInfo info;
    info.file = path;
    LoadedPicture picture = LoadPicture(path, byExtension);
    info.readAs = picture.readAs;
    info.loaded = picture.loaded;
    info.aborted = picture.aborted;
    info.error = picture.error;
    if (info.loaded) info.warnings = picture.warnings;
    // Without a document only the name, the load flags and the error are known.
    if (!picture.document) return info;

    TRadidArIO& io = picture.document->IO();
    TIOParamsVals& params = io.Params();
    info.fileType = params.FileType;
    // The description stays empty for an unknown type; PrintText then stops after the error of an
    // unloaded file.
    if (const auto format = FindFormatByType(params.FileType)) info.format = format->Description;
    const TIEBitmap* bitmap = io.IEBitmap();
    if (bitmap) {
        info.pixelFormat = PixelFormatName(bitmap->PixelFormat());
        info.alpha = bitmap->HasAlphaChannel();
    }
    info.width = params.Width;
    info.height = params.Height;
    // A stored size of 0 falls back to the displayed size. For example, StoredWidth 0 and Width
    // 640 give 640.
    info.storedWidth = params.StoredWidth ? params.StoredWidth : params.Width;
    info.storedHeight = params.StoredHeight ? params.StoredHeight : params.Height;
    info.bitsPerSample = params.BitsPerSample;
    info.samplesPerPixel = params.SamplesPerPixel;
    info.dpiX = params.DpiX();
    info.dpiY = params.DpiY();
    // A loaded picture counts at least 1 frame even when the params report 0; an unloaded one can
    // show 0.
    info.frames = std::max(params.ImageCount(), info.loaded ? 1 : 0);
    // Only JPEG sets a colour space. The empty string elsewhere makes PrintText skip that line,
    // and JSON shows it as "".
    if (params.FileType == ioJPEG) {
        info.colorSpace = ColorSpaceName(params.JpegColorSpace);
        info.progressive = params.JpegProgressive;
    }
    info.details = FormatDetails(params);
    info.exifDetails = ExifDetails(params);
    info.iptcDatasets = params.IptcInfo.Count();
    info.xmpBytes = static_cast<int>(params.XmpPacket.size());
    const TIEMarkerList& markers = params.JpegMarkerList;
    // APP1 data may be an EXIF or an XMP block, and APP2 counts as ICC only when its data starts
    // with the ICC_PROFILE text.
    for (int32_t i = 0; i < markers.Count(); ++i) {
        const uint8_t code = markers.MarkerCode(i);
        const auto data = markers.MarkerData(i);
        info.markers.push_back({MarkerName(code), static_cast<int>(data.size())});
        if (code == 0xE1 && IsExifBlock(data)) info.exif = true;
        if (code == 0xE1 && IsXmpBlock(data)) info.xmp = true;
        if (code == 0xE2 && MarkerDataIsText(data, "ICC_PROFILE")) info.icc = true;
    }
    // Formats other than JPEG bring their EXIF block as fields, not as a marker.
    info.exif = info.exif || params.HasExif;
    info.xmp = info.xmp || !params.XmpPacket.empty();
    // Unlike the other flags, IPTC comes from the dataset count alone, not from the markers.
    info.iptc = params.IptcInfo.Count() > 0;
    info.icc = info.icc || params.HasSourceColorProfile();
    return info;
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// One line per detail, labels padded to `width` so that the values line up.
void PrintDetails(const std::vector<InfoDetail>& details, int indent, int width, FILE* out) {
    // "%*s" prints `indent` spaces and "%-*s" pads the label on the right to `width`. For example,
    // indent 4, width 12 and key "camera" give "    camera:      " and then the value.
    for (const InfoDetail& detail : details) {
        const std::string label = detail.key + ":";
        std::fprintf(out, "%*s%-*s %s\n", indent, "", width, label.c_str(), detail.text.c_str());
    }
}

// Each detail's json text is already valid JSON (a quoted string, number or true/false), so it is
// inserted as is; no details give "{}".
std::string JsonObject(const std::vector<InfoDetail>& details) {
    std::string object;
    for (const InfoDetail& detail : details) {
        if (!object.empty()) object += ',';
        object += JsonString(detail.key);
        object += ':';
        object += detail.json;
    }
    return "{" + object + "}";
}

// An unloaded file whose format is unknown prints only its name and error; one whose format is
// known goes on to print the fields as well.
void PrintText(const PictureInfo& info, FILE* out) {
    std::fprintf(out, "%s\n", TerminalText(info.file).c_str());
    if (!info.loaded) {
        std::fprintf(out, "  not loaded: %s\n", info.error.c_str());
        if (info.format.empty()) return;
    }
    std::fprintf(out, "  format:       %s (file type %d)\n", info.format.c_str(), info.fileType);
    // Shown only when the content, not the name, decided the format.
    if (info.readAs != 0)
        std::fprintf(out, "  read as:      %s (the name says otherwise)\n",
                     FileTypeName(info.readAs).c_str());
    std::fprintf(out, "  size:         %d x %d (stored %d x %d)\n", info.width, info.height,
                 info.storedWidth, info.storedHeight);
    std::fprintf(out, "  pixels:       %s, %d bits x %d samples%s\n", info.pixelFormat.c_str(),
                 info.bitsPerSample, info.samplesPerPixel, info.alpha ? ", alpha channel" : "");
    std::fprintf(out, "  resolution:   %d x %d dpi\n", info.dpiX, info.dpiY);
    if (!info.colorSpace.empty())
        std::fprintf(out, "  colour space: %s, progressive: %s\n", info.colorSpace.c_str(),
                     YesNo(info.progressive));
    // The markers are joined with commas, and the line is left out when there are none.
    std::string markers;
    for (const MarkerInfo& marker : info.markers)
        markers += (markers.empty() ? "" : ", ") + marker.name + " (" +
                   std::to_string(marker.size) + " bytes)";
    if (!markers.empty()) std::fprintf(out, "  markers:      %s\n", markers.c_str());
    std::fprintf(out, "  metadata:     EXIF %s, IPTC %s, XMP %s, ICC %s\n", YesNo(info.exif),
                 YesNo(info.iptc), YesNo(info.xmp), YesNo(info.icc));
    if (info.iptcDatasets > 0)
        std::fprintf(out, "  IPTC:         %d datasets\n", info.iptcDatasets);
    if (info.xmpBytes > 0) std::fprintf(out, "  XMP:          %d bytes\n", info.xmpBytes);
    if (!info.exifDetails.empty()) std::fputs("  EXIF\n", out);
    // An empty list prints nothing, matching the heading above that appears only when there are
    // EXIF fields.
    PrintDetails(info.exifDetails, 4, 12, out);
    // Width 13 plus the space gives 14 columns, which lines the format's own fields up with the
    // fixed labels such as "format:".
    PrintDetails(info.details, 2, 13, out);
    std::fprintf(out, "  frames:       %d\n", info.frames);
    for (const std::string& line : DescribeLoadWarnings(info.warnings))
        std::fprintf(out, "  warning:      %s\n", line.c_str());
}

// Always one line per file, with every string passed through JsonString; read_as is "" when the
// name's format was used.
void PrintJson(const PictureInfo& info, FILE* out) {
    std::string markers;
    for (const MarkerInfo& marker : info.markers)
        markers += std::string(markers.empty() ? "" : ",") +
                   "{\"marker\":" + JsonString(marker.name) +
                   ",\"bytes\":" + std::to_string(marker.size) + "}";
    // Yields the JSON literals true and false for the %s slots.
    auto b = [](bool value) { return value ? "true" : "false"; };
    std::fprintf(out,
                 "{\"file\":%s,\"loaded\":%s,\"error\":%s,\"format\":%s,\"file_type\":%d,"
                 "\"width\":%d,\"height\":%d,\"stored_width\":%d,\"stored_height\":%d,"
                 "\"pixel_format\":%s,\"bits_per_sample\":%d,\"samples_per_pixel\":%d,"
                 "\"alpha\":%s,\"dpi_x\":%d,\"dpi_y\":%d,\"color_space\":%s,\"progressive\":%s,"
                 "\"markers\":[%s],\"exif\":%s,\"iptc\":%s,\"xmp\":%s,\"icc\":%s,\"frames\":%d,"
                 "\"details\":%s,\"exif_fields\":%s,\"iptc_datasets\":%d,\"xmp_bytes\":%d,"
                 "\"aborted\":%s,\"read_as\":%s,\"warnings\":%s}\n",
                 JsonString(info.file).c_str(), b(info.loaded), JsonString(info.error).c_str(),
                 JsonString(info.format).c_str(), info.fileType, info.width, info.height,
                 info.storedWidth, info.storedHeight, JsonString(info.pixelFormat).c_str(),
                 info.bitsPerSample, info.samplesPerPixel, b(info.alpha), info.dpiX, info.dpiY,
                 JsonString(info.colorSpace).c_str(), b(info.progressive), markers.c_str(),
                 b(info.exif), b(info.iptc), b(info.xmp), b(info.icc), info.frames,
                 JsonObject(info.details).c_str(), JsonObject(info.exifDetails).c_str(),
                 info.iptcDatasets, info.xmpBytes, b(info.aborted),
                 JsonString(info.readAs != 0 ? FileTypeName(info.readAs) : "").c_str(),
                 WarningsJson(info.warnings).c_str());
}

}  // namespace

// Help anywhere wins. A lone "-" counts as a file, since only longer arguments are taken as
// options. An unknown option stops the run with status 2 before any file is read.
int RunInfo(const std::vector<std::string>& args, FILE* out, FILE* err) {
    bool json = false;
    bool byExtension = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            std::fputs(kInfoHelp, out);
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--by-extension") {
            byExtension = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(err, "velkaro info: unknown option %s\nTry 'velkaro info --help'.\n",
                         arg.c_str());
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs("velkaro info: no files named\nTry 'velkaro info --help'.\n", err);
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        const PictureInfo info = Inspect(file, byExtension);
        // A failure sets status 1, but the remaining files are still inspected. In text mode the
        // error also goes to err; in JSON mode it appears only in the object.
        if (!info.loaded) {
            status = 1;
            if (!json)
                std::fprintf(err, "velkaro info: %s: %s\n", file.c_str(), info.error.c_str());
        }
        // Unloaded files are printed too, so each file named gets one block or one JSON line.
        json ? PrintJson(info, out) : PrintText(info, out);
    }
    return status;
}

}  // namespace velkaro::cli
