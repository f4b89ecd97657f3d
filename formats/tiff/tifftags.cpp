/*
 * Turns a page's directory into the decoding state, then into the parameter record. ReadTiffVars
 * has to run first. WriteTiffParams takes the sizes, compression, photometric and colour map from
 * the state ReadTiffVars filled, and reads text, resolution and metadata blocks from the directory
 * itself. Absent tags get defaults at each read.
 */
#include "formats/tiff/tifftags.h"

#include <algorithm>
#include <cmath>

#include "formats/ioparams.h"
#include "formats/iptc.h"

namespace velkaro {
namespace {

// Arrays of offsets and counts are read up to this many entries (far beyond any real page);
// the stream's size bounds them further.
constexpr uint32_t kLongestArray = 1u << 24;

// ColorMap: 1 << BitsPerSample entries per colour, reds, greens, blues; 16-bit values unless
// every value is below 256.
std::vector<TRGB> ReadColorMap(const TTiffDirectory& directory, int32_t bitsPerSample) {
    // Palettes exist only for 1 to 8 bits, so at most 256 entries.
    if (bitsPerSample < 1 || bitsPerSample > 8) return {};
    const size_t entries = size_t{1} << bitsPerSample;
    // Tag 320 must supply all 3 * entries values; any fewer gives no palette.
    const std::vector<int64_t> values = directory.Integers(320, static_cast<uint32_t>(entries * 3));
    if (values.size() < entries * 3) return {};
    // If every value is below 256, the values are taken as bytes. Otherwise each value's high byte
    // is used, so 0xFF00 gives 0xFF.
    const bool eightBit =
        std::all_of(values.begin(), values.end(), [](int64_t v) { return v < 256; });
    const auto value = [&](size_t i) {
        return static_cast<uint8_t>(eightBit ? values[i] : values[i] >> 8);
    };
    std::vector<TRGB> map(entries);
    for (size_t i = 0; i < entries; ++i) {
        map[i].r = value(i);
        // All reds come first, then greens, then blues. With 4 bits, entry 5's green is value 21.
        map[i].g = value(entries + i);
        map[i].b = value(2 * entries + i);
    }
    return map;
}

// Resolution tags are in the unit of ResolutionUnit; centimetres become inches.
double UnitFactor(int64_t resolutionUnit) {
    // Only unit 3 (centimetres) is scaled: 118.11 per centimetre gives about 300 per inch. Inches
    // and unknown units keep their values.
    return resolutionUnit == 3 ? 2.54 : 1.0;
}

// No resolution (or none that makes sense) gives `fallback`.
int32_t RoundedDpi(double dpi, int32_t fallback) {
    // The negated comparison also sends NaN to the fallback.
    if (!(dpi > 0) || dpi > INT32_MAX) return fallback;
    return static_cast<int32_t>(std::nearbyint(dpi));  // halves to even
}

}  // namespace

// Group 3 splits on bit 0 of T4Options: set gives 3, clear gives 2. Unknown compressions give 11.
uint8_t TiffCompressionCode(int32_t compression, int64_t t4Options) {
    switch (compression) {
        case tcNone:
            return 0;
        case tcCcittHuffman:
            return 1;
        case tcGroup3:
            return (t4Options & 1) ? 3 : 2;
        case tcGroup4:
            return 4;
        case tcLzw:
            return 5;
        case tcOldJpeg:
            return 6;
        case tcJpeg:
            return 7;
        case tcPackBits:
            return 8;
        case tcAdobeDeflate:
            return 9;
        case tcDeflate:
            return 10;
        default:
            return 11;
    }
}

bool ReadTiffVars(const TTiffDirectory& directory, TTiffVars& vars) {
    const TTiffDirectory& d = directory;
    vars.order = d.Order();
    vars.imageWidth = d.Integer(256, 0);
    vars.imageLength = d.Integer(257, 0);
    // SamplesPerPixel defaults to 1 and is clamped to 0..65535.
    vars.samplesPerPixel = static_cast<int32_t>(std::clamp<int64_t>(d.Integer(277, 1), 0, 0xFFFF));
    // One BitsPerSample value is asked for per sample, and at least one. An absent tag gives 1.
    const std::vector<int64_t> bits =
        d.Integers(258, static_cast<uint32_t>(std::max(vars.samplesPerPixel, 1)));
    vars.bitsPerSample = bits.empty() ? 1 : static_cast<int32_t>(bits[0]);
    // On false, the fields above have already been written.
    if (std::any_of(bits.begin(), bits.end(), [&](int64_t b) { return b != bits[0]; }))
        return false;
    vars.compression = static_cast<int32_t>(d.Integer(259, tcNone));
    vars.photometric = static_cast<int32_t>(d.Integer(262, tpRgb));
    vars.fillOrder = static_cast<int32_t>(d.Integer(266, 1));
    vars.stripOffsets = d.Integers(273, kLongestArray);
    vars.stripByteCounts = d.Integers(279, kLongestArray);
    vars.orientation = static_cast<int32_t>(d.Integer(274, 1));
    // Without RowsPerStrip the page is one strip. 0xFFFFFFFF and values of 0 or less are handled
    // the same way.
    vars.rowsPerStrip = d.Integer(278, vars.imageLength);
    // 0 cannot be meant: it would make endless strips.
    if (vars.rowsPerStrip == 0xFFFFFFFF || vars.rowsPerStrip <= 0)
        vars.rowsPerStrip = vars.imageLength;
    vars.planarConfiguration = static_cast<int32_t>(d.Integer(284, 1));
    vars.t4Options = d.Integer(292, 0);
    vars.t6Options = d.Integer(293, 0);
    vars.predictor = static_cast<int32_t>(d.Integer(317, 1));
    // An absent tile tag leaves -1, the "not tiled" value.
    vars.tileWidth = d.Has(322) ? d.Integer(322, -1) : -1;
    vars.tileLength = d.Has(323) ? d.Integer(323, -1) : -1;
    vars.tileOffsets = d.Integers(324, kLongestArray);
    vars.tileByteCounts = d.Integers(325, kLongestArray);
    for (const int64_t e : d.Integers(338, 10))
        vars.extraSamples.push_back(static_cast<int32_t>(e));
    vars.jpegTables = d.Block(347);
    vars.jpegProc = static_cast<int32_t>(d.Integer(512, 0));
    vars.jpegInterchangeFormat = d.Integer(513, 0);
    vars.jpegInterchangeFormatLength = d.Integer(514, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        // Two factors, the first then the second of tag 530. Each is 2 when the tag is absent or
        // the factor is 0.
        const int64_t factor = d.Has(530) ? d.IntegerAt(530, i) : 2;
        vars.yCbCrSubSampling[i] = factor == 0 ? 2 : static_cast<int32_t>(factor);
    }
    vars.software = d.Text(305);
    // A bilevel page marked RGB is a fax page.
    if (vars.samplesPerPixel == 1 && vars.bitsPerSample == 1 && vars.compression >= tcNone &&
        vars.compression <= tcGroup4 && vars.photometric == tpRgb) {
        // This applies to one 1-bit sample with Compression 1 to 4.
        vars.photometric = tpWhiteIsZero;
    }
    // The colour map is read whatever the photometric is.
    vars.colorMap = ReadColorMap(d, vars.bitsPerSample);
    return true;
}

void WriteTiffParams(const TTiffDirectory& directory, const TTiffVars& vars,
                     TIOParamsVals& params) {
    const TTiffDirectory& d = directory;
    params.BitsPerSample = vars.bitsPerSample;
    params.SamplesPerPixel = vars.samplesPerPixel;
    // Sizes are clamped to 0..INT32_MAX before narrowing.
    params.Width = params.StoredWidth =
        static_cast<int32_t>(std::clamp<int64_t>(vars.imageWidth, 0, INT32_MAX));
    params.Height = params.StoredHeight =
        static_cast<int32_t>(std::clamp<int64_t>(vars.imageLength, 0, INT32_MAX));
    params.TiffLittleEndian = !vars.BigEndian();
    params.SetOrientation(vars.orientation);
    params.TiffCompression = TiffCompressionCode(vars.compression, vars.t4Options);
    // Values 0 to 6 are copied and CIE Lab is stored as 7. Any other value leaves the record's
    // field unchanged.
    if (vars.photometric >= 0 && vars.photometric <= 6) {
        params.TiffPhotometric = static_cast<uint8_t>(vars.photometric);
    } else if (vars.photometric == tpCieLab) {
        params.TiffPhotometric = 7;
    }
    params.TiffPlanarConfig = vars.planarConfiguration;
    params.TiffDocumentName = d.Text(269);
    params.TiffImageDescription = d.Text(270);
    params.TiffPageName = d.Text(285);
    // Tag 297's first value is the page number and its second is the total.
    params.TiffPageNumber = static_cast<int32_t>(d.IntegerAt(297, 0));
    params.TiffPageNumberTotal = static_cast<int32_t>(d.IntegerAt(297, 1));
    params.TiffFillOrder = vars.fillOrder;
    // The page counts as tiled when either tile tag holds a positive size.
    params.TiffTiled = vars.tileWidth > 0 || vars.tileLength > 0;

    // ResolutionUnit defaults to 2.
    const int64_t unit = d.Integer(296, 2);
    const double factor = UnitFactor(unit);
    // Both resolutions are scaled to per-inch values with the same factor.
    const double xResolution = d.Rational(282) * factor;
    const double yResolution = d.Rational(283) * factor;
    params.SetExifXResolution(xResolution);
    params.SetExifYResolution(yResolution);
    // A missing or invalid resolution stores the default DPI.
    params.StoreDpi(RoundedDpi(xResolution, DefaultDpiX), RoundedDpi(yResolution, DefaultDpiY));
    params.ExifResolutionUnit = static_cast<int32_t>(unit);
    // The value is clamped to ±2e9 so the cast stays within int32.
    params.TiffXPosition = static_cast<int32_t>(std::clamp(d.Rational(286) * factor, -2e9, 2e9));
    params.TiffYPosition = static_cast<int32_t>(std::clamp(d.Rational(287) * factor, -2e9, 2e9));

    // Every call either sets or frees the palette.
    if (vars.colorMap.empty()) {
        params.FreePalette();
    } else {
        params.SetPalette(vars.colorMap);
    }

    // XMP is taken only when stored as bytes or as undefined. Otherwise the record's packet is
    // left unchanged.
    if (const TTiffEntry* xmp = d.Find(700);
        xmp && (xmp->type == ttByte || xmp->type == ttUndefined)) {
        const std::vector<uint8_t> packet = d.Block(700);
        params.XmpPacket.assign(packet.begin(), packet.end());
    }
    // IPTC is parsed when present; otherwise the record's IPTC info is cleared.
    if (d.Has(33723)) {
        ParseIptcBlock(params.IptcInfo, d.Block(33723));
    } else {
        params.IptcInfo.Clear();
    }
    if (d.Has(32932)) params.Annotations().Data = d.Block(32932);
    if (d.Has(34675)) params.SourceColorProfile().LoadFromBuffer(d.Block(34675));
}

}  // namespace velkaro
