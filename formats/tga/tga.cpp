// The Targa reader: footer and header to parameters, then rows through the colour table.
#include "formats/tga/tga.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/tga/tgacolours.h"
#include "formats/tga/tgaextension.h"
#include "formats/tga/tgaheader.h"
#include "formats/tga/tgapackets.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/rowsink.h"
#include "formats/toolkit/samplelayout.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The most pixels one data byte can stand for, twice over for files cut short: a run packet
// of a header byte and one value gives 128 units (a unit of a 1-bit row is a byte of eight
// pixels); plain data give one unit per unit's bytes.
int64_t PixelsPerByte(const TTgaHeader& header) {
    const int64_t unitsPerByte = header.RunLength() ? 128 / (1 + header.UnitBytes()) : 1;
    return 2 * std::max<int64_t>(1, unitsPerByte) * header.PixelsPerUnit();
}

// The identification field and the colour map, which lie between header and pixels.
TTgaColourTable ReadFieldsBeforePixels(TBoundedReader& reader, const TTgaHeader& header,
                                       TIOParamsVals& params) {
    const std::vector<uint8_t> id = reader.ReadBytes(header.idLength);
    params.TgaDescription.assign(id.begin(), id.end());
    // Entries of a size without colours are still passed over, so the pixels are found.
    const std::vector<uint8_t> map =
        header.HasMap() ? reader.ReadBytes(header.mapLength * header.MapEntryBytes())
                        : std::vector<uint8_t>();
    const TTgaColourTable table = MakeTgaColourTable(header, map);
    if (header.HasMap()) {
        const size_t count = std::min<size_t>(header.mapLength, table.colours.size());
        params.SetPalette(std::span(table.colours).first(count));
        params.TgaGrayscale = false;
    } else if (header.depth == 8) {
        params.TgaGrayscale = true;
    }
    params.TgaCompressed = header.RunLength();
    return table;
}

void WriteSizeFields(const TTgaHeader& header, TIOParamsVals& params) {
    params.Width = params.StoredWidth = header.width;
    params.Height = params.StoredHeight = header.height;
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    // 4-bit pictures are not decoded; their fields stay as they were.
    if (header.depth != 4) SetPackedPixelLayout(header.depth, params);
}

// Sizes the caller's mask to the picture, all 255; null when it cannot be had.
TIEMask* PrepareMask(std::unique_ptr<TIEMask>& mask, const TTgaHeader& header) {
    if (!mask) mask = std::make_unique<TIEMask>();
    if (mask->Allocate(header.width, header.height)) return mask.get();
    mask.reset();
    return nullptr;
}

void DecodeRows(TBoundedReader& reader, const TTgaHeader& header, const TTgaColourTable& table,
                TRowSink& sink, TIEMask* mask) {
    const int64_t unitBytes = header.UnitBytes();
    const int64_t pixelBytes = header.depth == 1 ? 1 : 3;
    const int64_t pixelUnits = header.depth == 1 ? header.RowUnits() : header.width;
    std::vector<uint8_t> fileRow(static_cast<size_t>(header.RowUnits() * unitBytes));
    std::vector<uint8_t> pixels(static_cast<size_t>(pixelUnits * pixelBytes));
    std::vector<uint8_t> alpha(mask ? header.width : 0, 255);
    TTgaRowDecoder decoder(reader, unitBytes, header.RunLength());
    for (int64_t fileRowIndex = 0; fileRowIndex < header.height; ++fileRowIndex) {
        decoder.DecodeRow(fileRow);
        ConvertTgaRow(header, table, fileRow, pixels, alpha);
        if (header.RightToLeft()) {
            if (header.depth == 1) {
                MirrorBits(pixels, header.width);
            } else {
                MirrorUnits(pixels, 3);
                MirrorUnits(alpha, 1);
            }
        }
        if (uint8_t* row = sink.Row(fileRowIndex)) std::copy(pixels.begin(), pixels.end(), row);
        if (mask) std::copy(alpha.begin(), alpha.end(), mask->ScanRow(sink.ImageRow(fileRowIndex)));
        if (sink.Progress(fileRowIndex + 1)) return;
        // Rows after the data's end stay as allocated (black).
        if (decoder.Exhausted()) return sink.EndedEarly(fileRowIndex + 1);
    }
}

// Frees the mask when every value in it is 0: such a file has no real alpha.
void SettleMask(std::unique_ptr<TIEMask>& mask) {
    if (!mask) return;
    bool allZero = true;
    for (int32_t y = 0; y < mask->Height() && allZero; ++y) {
        const uint8_t* row = mask->ScanRow(y);
        allZero = std::all_of(row, row + mask->Width(), [](uint8_t v) { return v == 0; });
    }
    if (allZero) {
        mask.reset();
    } else {
        mask->RecomputeFull();
    }
}

void DecodePicture(TBoundedReader& reader, const TTgaHeader& header, const TTgaColourTable& table,
                   TIEBitmap& bitmap, TProgressRec& progress, TIEReadOptions& options) {
    if (!bitmap.Allocate(header.width, header.height, header.depth == 1 ? ie1g : ie24RGB)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    // 4-bit pixels have no decoding: the picture stays as allocated.
    if (header.depth == 4) return;
    TIEMask* mask = !options.ignoreAlpha && header.CarriesAlpha()
                        ? PrepareMask(options.alphaMask, header)
                        : nullptr;
    TRowSink sink(bitmap, header.TopDown() ? TRowOrder::TopDown : TRowOrder::BottomUp, progress);
    DecodeRows(reader, header, table, sink, mask);
    if (mask) SettleMask(options.alphaMask);
}

}  // namespace

void ReadTga(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    const int64_t start = stream.Position();
    TBoundedReader reader(stream);
    ReadTgaExtension(reader, start, params);
    reader.Seek(start);
    const TTgaHeader header = ParseTgaHeader(reader.ReadRecord<kTgaHeaderSize>());
    params.TgaXPosition = header.xOrigin;
    params.TgaYPosition = header.yOrigin;
    if (!header.Valid()) {
        progress.Fail(TLoadFailureKind::DamagedData, "not a Targa header");
        return;
    }
    const TTgaColourTable table = ReadFieldsBeforePixels(reader, header, params);
    WriteSizeFields(header, params);
    if (options.headerOnly) return;
    // An empty picture, or one the data cannot back, is refused before allocating.
    if (header.width == 0 || header.height == 0 ||
        !AdmitPictureSize(progress, header.width, header.height, reader.Remaining(),
                          PixelsPerByte(header))) {
        progress.Fail(TLoadFailureKind::DamagedData, "the picture has no size");
        return;
    }
    DecodePicture(reader, header, table, bitmap, progress, options);
    bitmap.ReleaseRows();
}

}  // namespace velkaro
