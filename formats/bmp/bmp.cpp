// The BMP reader: headers to parameters, then pixels by bit count and compression.
#include "formats/bmp/bmp.h"

#include <algorithm>
#include <vector>

#include "formats/bmp/bmpdecode.h"
#include "formats/bmp/bmpheader.h"
#include "formats/bmp/pixelspermetre.h"
#include "formats/ioparams.h"
#include "formats/toolkit/samplelayout.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Run-length data cover 255 pixels in two bytes and a delta escape skips whole rows; with
// room for files cut short, no BMP holds more pixels than this per byte.
constexpr int64_t kBmpPixelsPerByte = 1 << 14;

// Any info header size other than 12, 40 and 64 maps to 0.
uint8_t HeaderKind(uint32_t infoSize) {
    switch (infoSize) {
        case 12:
            return 2;
        case 40:
            return 1;
        case 64:
            return 3;
        default:
            return 0;
    }
}

int32_t Resolution(const TBmpHeader& header, int32_t pixelsPerMetre, int32_t fallback) {
    // Core headers carry no resolution. A result below 2, from zero or negative pixels per metre,
    // falls back to the default, while 2835 gives 72.
    if (header.core) return fallback;
    const int32_t dpi = DpiFromPixelsPerMetre(pixelsPerMetre);
    return dpi < 2 ? fallback : dpi;
}

void WriteParams(const TBmpHeader& header, TIOParamsVals& params) {
    params.Palette.assign(header.table.begin(), header.table.begin() + header.tableCount);
    // Compression values other than these four leave params.BmpRle as it was.
    if (header.compression == bcNone || header.compression == bcBitFields) params.BmpRle = 0;
    if (header.compression == bcRle8 || header.compression == bcRle4) params.BmpRle = 1;
    params.BmpHeaderKind = HeaderKind(header.infoSize);
    // Both fit int32 here, because ReadBmp rejects a negative width and an oversized height before
    // calling.
    params.Width = params.StoredWidth = static_cast<int32_t>(header.width);
    params.Height = params.StoredHeight = static_cast<int32_t>(header.height);
    params.SetDpiX(Resolution(header, header.pixelsPerMetreX, DefaultDpiX));
    params.SetDpiY(Resolution(header, header.pixelsPerMetreY, DefaultDpiY));
    SetPackedPixelLayout(header.bitCount, params);
}

TIEPixelFormat FormatFor(const TBmpHeader& header, bool native) {
    // 1-bit data stay packed. 4- and 8-bit data stay indexed only when the caller asks for native
    // formats. 16, 24 and 32 bits, and indexed data otherwise, become 24-bit RGB.
    if (header.bitCount == 1) return ie1g;
    if ((header.bitCount == 4 || header.bitCount == 8) && native) return ie8p;
    return ie24RGB;
}

bool IsRle(const TBmpHeader& header) {
    return (header.bitCount == 8 && header.compression == bcRle8) ||
           (header.bitCount == 4 && header.compression == bcRle4);
}

bool IsUncompressedKind(const TBmpHeader& header) {
    switch (header.bitCount) {
        case 1:
        case 4:
        case 8:
            return header.compression == bcNone;
        case 16:
            return header.compression == bcNone || header.compression == bcBitFields;
        case 24:
        case 32:
            return true;  // read as uncompressed whatever the compression says
        default:
            return false;
    }
}

// The RLE data: the header's image size, or what the caller's data length leaves; never
// more than the stream still holds.
int64_t CompressedLength(TBoundedReader& reader, const TBmpHeader& header, int64_t start,
                         int64_t dataLength) {
    int64_t length = header.imageSize;
    // With a data length, the RLE bytes are what it leaves after the headers: dataLength 5000 with
    // 1078 bytes already read gives 3922.
    if (dataLength > 0) length = dataLength - (reader.Position() - start);
    // A negative remainder becomes 0.
    return std::clamp<int64_t>(length, 0, reader.Remaining());
}

void DecodePixels(TBoundedReader& reader, const TBmpHeader& header, TRowSink& sink,
                  int64_t compressedLength, bool ignoreAlpha, std::unique_ptr<TIEMask>& mask) {
    if (IsRle(header)) {
        // RLE data are read whole into memory, sized by CompressedLength.
        const std::vector<uint8_t> data = reader.ReadBytes(compressedLength);
        DecodeBmpRle(data, header.compression == bcRle4, sink);
        return;
    }
    // Other bit counts or compressions leave the allocated bitmap undecoded.
    if (!IsUncompressedKind(header)) return;
    const bool keepAlpha = header.bitCount == 32 && !ignoreAlpha;
    if (keepAlpha) {
        if (!mask) mask = std::make_unique<TIEMask>();
        // If the mask cannot be allocated, the alpha is dropped and the colours are still decoded.
        if (!mask->Allocate(static_cast<int32_t>(header.width),
                            static_cast<int32_t>(header.height))) {
            mask.reset();
        }
    }
    TBmpAlphaSeen seen;
    DecodeBmpRows(reader, header, sink, keepAlpha ? mask.get() : nullptr, seen);
    if (keepAlpha && mask) {
        // A uniform alpha, all transparent or all opaque, carries nothing, so options.alphaMask
        // ends null.
        if (seen.allZero || seen.all255) {
            mask.reset();
        } else {
            mask->RecomputeFull();
        }
    }
}

}  // namespace

void ReadBmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TBmpReadOptions& options) {
    const int64_t start = stream.Position();
    const TBmpHeader header = ReadBmpHeader(stream, options.noFileHeader);
    int64_t dataLength = options.dataLength;
    // The file header's size counts only when the caller gave no positive length.
    if (header.fileSize != 0 && dataLength < 1) dataLength = header.fileSize;
    // The header reader stops after a bad signature, so no other header field is filled here.
    if (header.signature != kBmpSignature) {
        progress.Fail(TLoadFailureKind::DamagedData, "no bitmap signature");
        return;
    }
    // A negative width, or a height of -2^31, has no sound meaning.
    if (header.width < 0 || header.height > INT32_MAX) {
        progress.Fail(TLoadFailureKind::DamagedData, "an impossible picture size");
        return;
    }
    WriteParams(header, params);
    TBoundedReader reader(stream);
    // The offset counts from the file header's start. A value of 0, which is also what data
    // without a file header give, leaves the reader just after the colour table and masks.
    if (header.pixelOffset != 0) reader.Seek(start + header.pixelOffset);
    const int64_t compressedLength = CompressedLength(reader, header, start, dataLength);
    // Header-only reads and empty pictures still leave their parameters filled in above.
    if (options.headerOnly || header.width == 0 || header.height == 0) return;
    // The bytes the pixels must come from are the RLE data alone when compressed, otherwise
    // everything left in the stream.
    const int64_t available = IsRle(header) ? compressedLength : reader.Remaining();
    if (!AdmitPictureSize(progress, header.width, header.height, available, kBmpPixelsPerByte))
        return;

    const TIEPixelFormat format = FormatFor(header, params.NativePixelFormat);
    if (!bitmap.Allocate(static_cast<int>(header.width), static_cast<int>(header.height), format)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    if (format == ie8p) {
        // The palette length follows the bit depth, not tableCount; only the first tableCount
        // entries are set from the file.
        bitmap.SetPaletteLength(header.bitCount == 4 ? 16 : 256);
        for (int i = 0; i < header.tableCount; ++i) bitmap.SetPaletteColor(i, header.table[i]);
    }
    // Rows are placed by the header's row order, and indices map through the first tableCount
    // colours.
    TRowSink sink(bitmap, BmpRowOrder(header), progress,
                  TIndexPalette(std::span(header.table.data(), header.tableCount)));
    DecodePixels(reader, header, sink, compressedLength, options.ignoreAlpha, options.alphaMask);
    bitmap.ReleaseRows();
}

}  // namespace velkaro
