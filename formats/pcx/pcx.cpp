// The PCX reader: header to parameters, then plane lines to rows by layout.
#include "formats/pcx/pcx.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/ioparams.h"
#include "formats/pcx/pcxheader.h"
#include "formats/pcx/pcxlines.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/indexunpack.h"
#include "formats/toolkit/rowsink.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// A run pair (2 bytes) gives at most 63 line bytes of eight 1-bit pixels, 252 pixels a byte;
// twice that leaves room for files cut short.
constexpr int64_t kPcxPixelsPerByte = 512;

struct TPcxTables {
    std::array<TRGB, 16> headerTable{};
    std::array<TRGB, 256> longTable{};
};

void WritePalette(const TPcxHeader& header, const TPcxTables& tables, TIOParamsVals& params) {
    params.FreePalette();
    const int bits = header.bitsPerPixel;
    if (header.planes == 4 && bits == 1) {
        params.SetPalette(tables.headerTable);
        params.BitsPerSample = 4;
        params.SamplesPerPixel = 1;
    } else if (header.HasLongTable()) {
        // 5 to 7 bits: as many entries of the 256-colour table as the bits can index.
        params.SetPalette(std::span(tables.longTable).first(size_t{1} << bits));
    } else if (bits >= 1 && bits <= 4) {
        params.SetPalette(std::span(tables.headerTable).first(size_t{1} << bits));
    }
}

void WriteParams(const TPcxHeader& header, const TPcxTables& tables, TIOParamsVals& params) {
    params.BitsPerSample = header.bitsPerPixel;
    params.SamplesPerPixel = header.planes;
    params.Width = params.StoredWidth = static_cast<int32_t>(header.Width());
    params.Height = params.StoredHeight = static_cast<int32_t>(header.Height());
    params.PcxVersion = header.version;
    params.SetDpiX(header.dpiX);
    params.SetDpiY(header.dpiY);
    if (params.DpiX() == 0) {
        params.SetDpiX(DefaultDpiX);
        params.SetDpiY(DefaultDpiY);
    }
    WritePalette(header, tables, params);
}

TIndexPalette DecodingPalette(const TPcxHeader& header, const TPcxTables& tables) {
    if (header.Layout() == TPcxLayout::Bytes) return TIndexPalette(tables.longTable);
    return TIndexPalette(tables.headerTable);
}

// One row's plane lines, each `stride` bytes: the line as decoded, then zeros up to what a
// row needs, so a short bytes-per-line value never makes the assembly read past a line.
struct TPlaneLines {
    std::vector<uint8_t> bytes;
    size_t stride = 0;
    std::span<const uint8_t> Line(int plane) const {
        return std::span(bytes).subspan(plane * stride, stride);
    }
};

// Builds the 4-bit indices of four bit planes, plane p giving index bit p.
void GatherBitPlanes(const TPlaneLines& lines, std::vector<uint8_t>& indices,
                     std::vector<uint8_t>& bits) {
    std::fill(indices.begin(), indices.end(), 0);
    for (int plane = 0; plane < 4; ++plane) {
        UnpackIndices(lines.Line(plane), 1, bits);
        for (size_t x = 0; x < indices.size(); ++x) {
            indices[x] = static_cast<uint8_t>(indices[x] | (bits[x] << plane));
        }
    }
}

void AssembleRow(TPcxLayout layout, const TPlaneLines& lines, TRowSink& sink, int64_t fileRow,
                 std::vector<uint8_t>& indices, std::vector<uint8_t>& bits) {
    uint8_t* row = sink.Row(fileRow);
    if (row == nullptr) return;
    const auto width = static_cast<size_t>(sink.Width());
    switch (layout) {
        case TPcxLayout::Bilevel:
            std::memcpy(row, lines.Line(0).data(), (width + 7) / 8);
            break;
        case TPcxLayout::Nibbles:
            UnpackIndices(lines.Line(0), 4, indices);
            sink.PutIndices(row, indices);
            break;
        case TPcxLayout::Bytes:
            sink.PutIndices(row, lines.Line(0).first(width));
            break;
        case TPcxLayout::ThreePlane:
            for (size_t x = 0; x < width; ++x) {
                row[3 * x] = lines.Line(2)[x];
                row[3 * x + 1] = lines.Line(1)[x];
                row[3 * x + 2] = lines.Line(0)[x];
            }
            break;
        case TPcxLayout::BitPlanes:
            GatherBitPlanes(lines, indices, bits);
            sink.PutIndices(row, indices);
            break;
        case TPcxLayout::Undecoded:
            break;
    }
}

// Whether the byte before the 256-colour table is the format's marker of the table.
bool LongTableMarked(TBoundedReader& reader, int64_t start, int64_t end) {
    constexpr uint8_t kLongTableMarker = 0x0C;
    if (end - start < kPcxHeaderSize + kPcxTableBytes + 1) return false;
    reader.Seek(end - kPcxTableBytes - 1);
    return reader.U8() == kLongTableMarker;
}

void DecodeRows(const TPcxHeader& header, std::span<const uint8_t> data, TRowSink& sink) {
    const TPcxLayout layout = header.Layout();
    if (layout == TPcxLayout::Undecoded) return;
    TPcxLineDecoder decoder(data, header.encoding == 1);
    TPlaneLines lines;
    lines.stride =
        static_cast<size_t>(std::max<int64_t>(header.bytesPerLine, header.LineBytesNeeded()));
    lines.bytes.assign(lines.stride * header.planes, 0);
    std::vector<uint8_t> indices(static_cast<size_t>(sink.Width()));
    std::vector<uint8_t> bits(indices.size());
    for (int64_t fileRow = 0; fileRow < sink.Height(); ++fileRow) {
        if (sink.Progress(fileRow)) return;
        for (int plane = 0; plane < header.planes; ++plane) {
            decoder.DecodeLine(
                std::span(lines.bytes).subspan(plane * lines.stride, header.bytesPerLine));
        }
        AssembleRow(layout, lines, sink, fileRow, indices, bits);
        // The rows after the data's end stay as allocated (black).
        if (decoder.Exhausted()) return sink.EndedEarly(fileRow + 1);
    }
}

}  // namespace

void ReadPcx(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TPcxReadOptions& options) {
    const int64_t start = stream.Position();
    const int64_t length = options.dataLength > 0 ? options.dataLength : stream.Size() - start;
    TBoundedReader reader(stream, start + length);
    if (reader.Remaining() < kPcxHeaderSize) {
        progress.Fail(TLoadFailureKind::DamagedData, "the file ends inside its header");
        return;
    }
    const TPcxHeader header = ParsePcxHeader(reader.ReadRecord<kPcxHeaderSize>());
    // A last column left of the first, or a last row above the first, leaves no picture.
    if (!header.Valid() || header.Width() <= 0 || header.Height() <= 0) {
        progress.Fail(TLoadFailureKind::DamagedData, "not a PaintBrush header");
        return;
    }
    TPcxTables tables;
    tables.headerTable = header.table;
    const int64_t end = reader.End();
    if (header.HasLongTable() && end - start >= kPcxTableBytes) {
        reader.Seek(end - kPcxTableBytes);
        tables.longTable = ParsePcxLongTable(reader.ReadRecord<kPcxTableBytes>());
    }
    WriteParams(header, tables, params);
    if (options.headerOnly) return;
    // The table is taken as it is, but a file cut short has pixel data where it should be.
    if (header.Layout() == TPcxLayout::Bytes && !LongTableMarked(reader, start, end))
        progress.Warn(TLoadWarningKind::DamagedData,
                      "the colour table at its end is missing, so the colours are wrong");

    const int64_t dataStart = start + kPcxHeaderSize;
    if (!AdmitPictureSize(progress, header.Width(), header.Height(), end - dataStart,
                          kPcxPixelsPerByte)) {
        return;
    }
    const TIEPixelFormat format = header.Layout() == TPcxLayout::Bilevel ? ie1g : ie24RGB;
    if (!bitmap.Allocate(static_cast<int>(header.Width()), static_cast<int>(header.Height()),
                         format)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    reader.Seek(dataStart);
    const std::vector<uint8_t> data = reader.ReadBytes(end - dataStart);
    TRowSink sink(bitmap, TRowOrder::TopDown, progress, DecodingPalette(header, tables));
    DecodeRows(header, data, sink);
    bitmap.ReleaseRows();
}

}  // namespace velkaro
