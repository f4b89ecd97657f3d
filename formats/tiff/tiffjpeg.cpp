// The two JPEG roads of TIFF pages: JPEG strips and tiles (with shared tables), and old-style
// JPEG pages whose picture is one JPEG stream, whole or cut into strips.
#include <algorithm>
#include <optional>
#include <vector>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiffpage.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Decodes one JPEG stream held in memory with a record of its own, so that the page's fields
// (size, resolution, scale settings) stay as the TIFF reader set them. An ICC profile the
// stream carries becomes the page's when it has none. A stream that declares a picture larger
// than `largest` (a piece cannot be bigger than its page) is not decoded.
// Reads the header of the JPEG stream in `stream` (from its start) into `jpegParams`; false
// when it is broken.
bool ReadJpegHeader(TStream& stream, TIOParamsVals& jpegParams, std::span<const uint8_t> tables) {
    TJpegReadOptions header;
    header.headerOnly = true;
    header.readIccChunks = false;
    header.readMetadata = false;
    header.tables = tables;
    TIEBitmap none;
    bool broken = false;
    TProgressRec quiet;
    quiet.Aborting = &broken;
    stream.SetPosition(0);
    ReadJpeg(stream, none, jpegParams, quiet, header);
    stream.SetPosition(0);
    return !broken;
}

TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return stream;
}

int32_t DecodeJpeg(const std::vector<uint8_t>& bytes, TIEBitmap& target, const TTiffVars& vars,
                   TProgressRec& progress, const TJpegReadOptions& options, TTiffPageSize largest) {
    TMemoryStream stream = StreamOf(bytes);
    TIOParamsVals jpegParams;
    if (!ReadJpegHeader(stream, jpegParams, options.tables) ||
        jpegParams.StoredWidth > largest.width || jpegParams.StoredHeight > largest.height) {
        progress.Fail();
        return 0;
    }
    TIOParamsVals& page = *vars.params;
    jpegParams.JpegDctMethod = page.JpegDctMethod;
    if (page.HasSourceColorProfile()) jpegParams.SourceColorProfile() = page.SourceColorProfile();
    const int32_t rows = ReadJpeg(stream, target, jpegParams, progress, options);
    if (!page.HasSourceColorProfile() && jpegParams.HasSourceColorProfile()) {
        page.SourceColorProfile() = jpegParams.SourceColorProfile();
    }
    return rows;
}

// The progress a piece's decoder reports to: the caller's for a single piece; for several a
// silent one sharing the abort flag, the page counting pieces instead. The pieces' warnings
// then go to `pieceWarnings`: their words speak of a piece, not of the picture.
TProgressRec PieceProgress(TProgressRec& progress, size_t pieces, TLoadWarnings& pieceWarnings) {
    if (pieces <= 1) return progress;
    TProgressRec silent;
    silent.Aborting = progress.Aborting;
    silent.Warnings = &pieceWarnings;
    return silent;
}

// What the pieces' own warnings mean for the picture.
void SayPieceWarnings(const TProgressRec& progress, const TLoadWarnings& pieceWarnings) {
    if (!pieceWarnings.Empty())
        progress.Warn(TLoadWarningKind::DamagedData, "parts of the picture may be grey or wrong");
}

void ReportPiece(TProgressRec& progress, size_t done, size_t pieces) {
    if (pieces > 1) progress.ReportPercent(static_cast<int32_t>(done * 100 / pieces));
}

// Length of the JPEG stream at the start of `bytes` up to and including its end-of-image
// marker, found by walking its segments and entropy-coded data; 0 without one.
size_t JpegStreamLength(const std::vector<uint8_t>& bytes) {
    size_t at = 2;
    bool entropy = false;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xD9) return at + 2;
        if (marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) ||
            marker == 0x01 || marker == 0xD8) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (entropy && marker != 0xDA && marker < 0xC0) {
            at += 2;
            continue;
        }
        if (at + 3 >= bytes.size()) return 0;
        const size_t length = static_cast<size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
        at += 2 + length;
        entropy = marker == 0xDA;
    }
    return 0;
}

// The page's one JPEG stream, from its start-of-image marker up to and including its
// end-of-image marker; empty when there is none.
std::vector<uint8_t> WholeOldJpegStream(const TTiffSource& source, const TTiffVars& vars) {
    const int64_t start = vars.jpegInterchangeFormat != 0 ? vars.jpegInterchangeFormat
                          : vars.stripOffsets.empty()     ? 0
                                                          : vars.stripOffsets[0];
    std::vector<uint8_t> bytes = ReadTiffPiece(source, start, 0);
    const size_t length =
        bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8 ? JpegStreamLength(bytes) : 0;
    bytes.resize(length);
    return bytes;
}

}  // namespace

std::optional<TTiffPageSize> OldJpegStreamSize(const TTiffSource& source, const TTiffVars& vars) {
    if (!vars.stripByteCounts.empty()) return std::nullopt;
    const std::vector<uint8_t> bytes = WholeOldJpegStream(source, vars);
    if (bytes.empty()) return std::nullopt;
    TMemoryStream stream = StreamOf(bytes);
    TIOParamsVals jpegParams;
    if (!ReadJpegHeader(stream, jpegParams, {})) return std::nullopt;
    return TTiffPageSize{jpegParams.StoredWidth, jpegParams.StoredHeight};
}

void ReadTiffJpegPieces(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                        TProgressRec& progress) {
    const bool tiled = vars.tileWidth > 0 && vars.tileLength > 0;
    const bool stripTags = !tiled || vars.tileOffsets.empty();
    const auto& offsets = stripTags ? vars.stripOffsets : vars.tileOffsets;
    const auto& counts = stripTags ? vars.stripByteCounts : vars.tileByteCounts;
    const int64_t pieceWidth = tiled ? vars.tileWidth : bitmap.Width();
    const int64_t pieceHeight = tiled ? vars.tileLength : vars.rowsPerStrip;
    TJpegReadOptions options;
    options.readMetadata = false;
    options.tables = vars.jpegTables;
    options.storedRgb = !vars.jpegTables.empty() && vars.photometric == tpRgb;
    options.plainInks = true;
    TLoadWarnings pieceWarnings;
    TProgressRec pieceProgress = PieceProgress(progress, offsets.size(), pieceWarnings);
    int64_t x = 0;
    int64_t y = 0;
    for (size_t i = 0; i < offsets.size() && !progress.IsAborting(); ++i) {
        if (y >= bitmap.Height()) break;
        const std::vector<uint8_t> data =
            ReadTiffPiece(source, offsets[i], i < counts.size() ? counts[i] : 0);
        TIEBitmap piece;
        DecodeJpeg(data, piece, vars, pieceProgress, options,
                   {bitmap.Width() + pieceWidth, bitmap.Height() + pieceHeight});
        if (!piece.IsEmpty()) {
            piece.CopyRectTo(bitmap, 0, 0, static_cast<int>(x), static_cast<int>(y), piece.Width(),
                             piece.Height());
        }
        ReportPiece(progress, i + 1, offsets.size());
        x += pieceWidth;
        if (!tiled || x >= bitmap.Width()) {
            x = 0;
            y += pieceHeight;
        }
    }
    SayPieceWarnings(progress, pieceWarnings);
}

void ReadTiffOldJpeg(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                     TProgressRec& progress) {
    TJpegReadOptions options;
    options.readMetadata = false;
    options.plainInks = true;
    if (vars.stripByteCounts.empty()) {
        // One JPEG stream for the whole page, decoded straight into the buffer.
        const std::vector<uint8_t> bytes = WholeOldJpegStream(source, vars);
        if (bytes.empty()) {
            progress.Fail(TLoadFailureKind::DamagedData, "no JPEG stream");
            return;
        }
        DecodeJpeg(bytes, bitmap, vars, progress, options, {vars.imageWidth, vars.imageLength});
        return;
    }
    if (vars.stripOffsets.empty() ||
        !bitmap.Allocate(static_cast<int>(vars.imageWidth), static_cast<int>(vars.imageLength),
                         ie24RGB)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    // The shared header and tables, and the scan header that only the first strip carries.
    const std::vector<uint8_t> header = ReadTiffPiece(
        source, vars.jpegInterchangeFormat, std::max<int64_t>(vars.jpegInterchangeFormatLength, 1));
    const std::vector<uint8_t> first = ReadTiffPiece(source, vars.stripOffsets[0], 4);
    std::vector<uint8_t> scanHeader;
    if (first.size() == 4) {
        const int64_t length = first[2] << 8 | first[3];
        scanHeader = ReadTiffPiece(source, vars.stripOffsets[0], 2 + length);
        // The marker itself is kept unless the shared header already ends with it.
        const bool headerEndsWithMarker = header.size() >= 2 &&
                                          header[header.size() - 2] == first[0] &&
                                          header.back() == first[1];
        if (headerEndsWithMarker && scanHeader.size() >= 2)
            scanHeader.erase(scanHeader.begin(), scanHeader.begin() + 2);
    }
    const size_t strips = vars.stripOffsets.size();
    TLoadWarnings pieceWarnings;
    TProgressRec stripProgress = PieceProgress(progress, strips, pieceWarnings);
    for (size_t k = 0; k < strips && !progress.IsAborting(); ++k) {
        const int64_t firstRow = static_cast<int64_t>(k) * vars.rowsPerStrip;
        if (firstRow >= bitmap.Height()) break;
        std::vector<uint8_t> bytes = header;
        if (k > 0) bytes.insert(bytes.end(), scanHeader.begin(), scanHeader.end());
        const std::vector<uint8_t> strip =
            ReadTiffPiece(source, vars.stripOffsets[k],
                          k < vars.stripByteCounts.size() ? vars.stripByteCounts[k] : 0);
        bytes.insert(bytes.end(), strip.begin(), strip.end());
        options.rowsToRead = static_cast<int32_t>(std::min<int64_t>(vars.rowsPerStrip, INT32_MAX));
        TIEBitmap piece;
        const int32_t rows = DecodeJpeg(bytes, piece, vars, stripProgress, options,
                                        {bitmap.Width(), bitmap.Height()});
        // A strip cut short still gives its rows when most of them came.
        if (rows > vars.rowsPerStrip / 2 && progress.IsAborting()) {
            *progress.Aborting = false;
            pieceWarnings.Add(TLoadWarningKind::DamagedData, {});
        }
        if (!piece.IsEmpty() && piece.PixelFormat() == ie24RGB) {
            piece.CopyRectTo(bitmap, 0, 0, 0, static_cast<int>(firstRow), piece.Width(),
                             std::min<int>(rows, piece.Height()));
        }
        progress.ReportPercent(static_cast<int32_t>(k * 100 / strips));
    }
    SayPieceWarnings(progress, pieceWarnings);
}

}  // namespace velkaro
