// The anymap reader: header, then the raster of its magic.
#include <algorithm>
#include <string>

#include "formats/ioparams.h"
#include "formats/pnm/pnm.h"
#include "formats/pnm/pxmheader.h"
#include "formats/pnm/pxmraster.h"
#include "formats/toolkit/sizelimit.h"

namespace velkaro {
namespace {

enum class TPxmKind { None, AsciiBits, AsciiGrey, AsciiColour, Bits, Grey, Colour };

TPxmKind KindOf(const std::string& magic) {
    if (magic.size() != 2 || magic[0] != 'P') return TPxmKind::None;
    switch (magic[1]) {
        case '1':
            return TPxmKind::AsciiBits;
        case '2':
            return TPxmKind::AsciiGrey;
        case '3':
            return TPxmKind::AsciiColour;
        case '4':
            return TPxmKind::Bits;
        case '5':
            return TPxmKind::Grey;
        case '6':
            return TPxmKind::Colour;
        default:
            return TPxmKind::None;
    }
}

bool IsBits(TPxmKind kind) {
    return kind == TPxmKind::AsciiBits || kind == TPxmKind::Bits;
}
bool IsAscii(TPxmKind kind) {
    return kind == TPxmKind::AsciiBits || kind == TPxmKind::AsciiGrey ||
           kind == TPxmKind::AsciiColour;
}
int SamplesPerPixel(TPxmKind kind) {
    return kind == TPxmKind::AsciiColour || kind == TPxmKind::Colour ? 3 : 1;
}
// Binary graymaps and pixmaps with a maxval above 255 hold two bytes per sample.
int BytesPerSample(TPxmKind kind, int64_t maxval) {
    return !IsAscii(kind) && !IsBits(kind) && maxval > 255 ? 2 : 1;
}

TIEPixelFormat FormatFor(TPxmKind kind, int64_t maxval, bool native) {
    if (IsBits(kind)) return ie1g;
    if (native && BytesPerSample(kind, maxval) == 2) {
        return kind == TPxmKind::Colour ? ieRGB48 : ieGray16;
    }
    return ie24RGB;
}

// Whether the data after the header can back the declared size. Binary rows must be there in
// full; an ASCII sample takes at least a digit and a separator (a plain bitmap's digits may
// touch: one byte per pixel).
bool AdmitSize(TProgressRec& progress, TPxmKind kind, int64_t width, int64_t height, int64_t maxval,
               int64_t available) {
    if (kind == TPxmKind::Bits) {
        const int64_t rowBytes = (width + 7) / 8;
        const int64_t coveredPixels =
            available / rowBytes * width + std::min(width, available % rowBytes * 8);
        return AdmitPictureSize(progress, width, height, coveredPixels, 1);
    }
    int64_t bytesPerPixel = 1;
    if (kind == TPxmKind::AsciiGrey || kind == TPxmKind::AsciiColour) {
        bytesPerPixel = 2 * SamplesPerPixel(kind);
    } else if (!IsAscii(kind)) {
        bytesPerPixel = SamplesPerPixel(kind) * BytesPerSample(kind, maxval);
    }
    // The last sample needs no separator after it.
    const int64_t slack = IsAscii(kind) && !IsBits(kind) ? 1 : 0;
    return AdmitPictureSize(progress, width, height, (available + slack) / bytesPerPixel, 1);
}

// The size is written whatever the magic; the rest only for a magic the reader knows.
void WriteSize(const TPxmHeader& header, TIOParamsVals& params) {
    params.FreePalette();
    params.Width = params.StoredWidth = static_cast<int32_t>(header.width);
    params.Height = params.StoredHeight = static_cast<int32_t>(header.height);
}

void WriteLayout(const TPxmHeader& header, TPxmKind kind, TIOParamsVals& params) {
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    params.SamplesPerPixel = SamplesPerPixel(kind);
    params.BitsPerSample = IsBits(kind) ? 1 : 8 * BytesPerSample(kind, header.maxval);
}

void DecodeRaster(TPxmKind kind, const TPxmHeader& header, TPxmScanner& scanner,
                  TBoundedReader& reader, TRowSink& sink) {
    const TPxmSampleScale scale(header.maxval);
    switch (kind) {
        case TPxmKind::AsciiBits:
            DecodeAsciiBits(scanner, sink);
            break;
        case TPxmKind::AsciiGrey:
        case TPxmKind::AsciiColour:
            DecodeAsciiSamples(scanner, sink, SamplesPerPixel(kind), scale);
            break;
        case TPxmKind::Bits:
            DecodePackedBits(reader, sink, true);  // 1 is black here, white in the buffer
            break;
        case TPxmKind::Grey:
        case TPxmKind::Colour:
            DecodeBinarySamples(reader, sink, SamplesPerPixel(kind),
                                BytesPerSample(kind, header.maxval), scale);
            break;
        case TPxmKind::None:
            break;
    }
}

}  // namespace

void ReadPxm(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    params.PxmComments.clear();
    TBoundedReader reader(stream);
    TPxmScanner scanner(reader);
    const TPxmHeader header = ReadPxmHeader(scanner, params.PxmComments);
    if (header.width < 1 || header.height < 1) {
        progress.Fail(TLoadFailureKind::DamagedData, "the picture has no size");
        return;
    }
    const TPxmKind kind = KindOf(header.magic);
    WriteSize(header, params);
    // Samples scale by maxval, so it must be 1..65535.
    if (kind == TPxmKind::None || header.maxval < 1 || header.maxval > 65535) {
        progress.Fail(TLoadFailureKind::DamagedData, "an unknown kind or maximum value");
        return;
    }
    WriteLayout(header, kind, params);
    if (options.headerOnly) return;

    // The raster starts right after the byte that ended the header.
    const int64_t available = reader.End() - scanner.Position();
    if (!AdmitSize(progress, kind, header.width, header.height, header.maxval, available)) return;
    const TIEPixelFormat format = FormatFor(kind, header.maxval, params.NativePixelFormat);
    if (!bitmap.Allocate(params.Width, params.Height, format)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    if (!IsAscii(kind)) reader.Seek(scanner.Position());
    TRowSink sink(bitmap, TRowOrder::TopDown, progress);
    DecodeRaster(kind, header, scanner, reader, sink);
    bitmap.ReleaseRows();
}

}  // namespace velkaro
