// The icon and cursor readers: directory, entry, then a bitmap image, a PNG image or (icons
// only) a whole BMP file.
#include "formats/ico/ico.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "formats/bmp/bmp.h"
#include "formats/bmp/pixelspermetre.h"
#include "formats/ico/icodirectory.h"
#include "formats/ico/icoimage.h"
#include "formats/ioparams.h"
#include "formats/png/png.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Selects the rules that differ between the two formats: where the depth comes from, the sample
// layout, the colour-table length, the size override, hot spot or size list, the background, and
// whether the mask is handed out.
enum class TIconKind { Icon, Cursor };

// Compared with the first eight bytes of an entry's data so that PNG entries go to the PNG reader.
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A 1-bit image packs 8 pixels in a byte; no entry image is denser.
constexpr int64_t kBestPixelsPerByte = 8;

// Turns a header's pixels-per-metre into dpi, and uses the given default when the result is below
// 1.
int32_t Resolution(int32_t pixelsPerMetre, int32_t fallback) {
    const int32_t dpi = DpiFromPixelsPerMetre(pixelsPerMetre);
    return dpi < 1 ? fallback : dpi;
}

// The sizes and bit counts of the first 16 entries of an icon directory.
void RecordIconSizes(TBoundedReader& reader, int64_t start, int count, TIOParamsVals& params) {
    // Every size slot is cleared first, so slots past count or skipped below stay at width 0,
    // which IconDetails leaves out.
    params.IconSizes.fill(TIEIconSize{});
    for (int i = 0; i < std::min(count, 16); ++i) {
        const std::optional<TIconEntry> entry = ReadIconEntry(reader, start, i);
        // Entries with a 0 width or height (256 or more pixels) are left out of the size list.
        if (!entry || entry->width == 0 || entry->height == 0) continue;
        params.IconSizes[i] = {entry->width, entry->height};
        int bits = entry->bitCountOrHotSpotY;
        // The bit count falls back to what the colour count needs, e.g. colourCount 16 gives 4,
        // and to 24 when that also gives 0 (colourCount 0 or 1).
        if (bits == 0) bits = BitsForColourCount(entry->colourCount);
        params.IconBitCounts[i] = bits != 0 ? bits : 24;
    }
}

bool StartsWithPngSignature(TBoundedReader& reader) {
    // Only peeks: the position is restored so that the bitmap header read that follows starts at
    // the entry's first byte.
    const int64_t position = reader.Position();
    const auto bytes = reader.ReadRecord<kPngSignature.size()>();
    reader.Seek(position);
    return bytes == kPngSignature;
}

// An icon file that holds a plain BMP.
void ReadWholeBmp(TStream& stream, int64_t start, TIEBitmap& bitmap, TIOParamsVals& params,
                  TProgressRec& progress, TIEReadOptions& options) {
    // Rewinds to where the read began, because the directory header was already consumed, so the
    // BMP reader starts at the 'BM' signature.
    stream.SetPosition(start);
    TBmpReadOptions bmp;
    bmp.dataLength = stream.Size();
    bmp.ignoreAlpha = options.ignoreAlpha;
    bmp.headerOnly = options.headerOnly;
    // The caller's mask is lent to the BMP reader and taken back afterwards, so a mask that it
    // allocates or replaces reaches the caller.
    bmp.alphaMask = std::move(options.alphaMask);
    ReadBmp(stream, bitmap, params, progress, bmp);
    options.alphaMask = std::move(bmp.alphaMask);
}

// Picture size: the entry's bytes, the header where they are 0. For icons the header also
// wins over bytes that disagree with it, as long as it is of a believable icon size.
void PictureSize(TIconKind kind, const TIconEntry& entry, const TIconImageHeader& header,
                 int64_t& width, int64_t& height) {
    // The height falls back to half the header height because the header counts the colour rows
    // and the mask rows together, e.g. header 256x512 gives 256x256.
    width = entry.width != 0 ? entry.width : header.width;
    height = entry.height != 0 ? entry.height : header.height / 2;
    // Example: an icon entry saying 32 whose header says 48x96 is read as 48x48. A header 4096
    // wide is not believed, so the entry's 32 stands.
    if (kind == TIconKind::Icon && entry.width != 0 && entry.width != header.width &&
        header.width > 0 && header.width < 2048 && header.height < 2048) {
        width = header.width;
        height = header.height / 2;
    }
}

void WriteSampleLayout(TIconKind kind, int bitCount, TIOParamsVals& params) {
    // Cursors and indexed depths record the raw bit count as one sample. For icons, 24 and 32 bits
    // become 8-bit samples, 3 or 4 per pixel.
    if (bitCount <= 8 || kind == TIconKind::Cursor) {
        params.BitsPerSample = bitCount;
        params.SamplesPerPixel = 1;
    } else {
        params.BitsPerSample = 8;
        params.SamplesPerPixel = bitCount == 32 ? 4 : 3;
    }
}

// The colour table after the image header: 1 << bits entries, for cursors as many as the
// entry counts when it counts any (255 standing for 256).
std::vector<TRGB> ReadColourTable(TBoundedReader& reader, TIconKind kind, const TIconEntry& entry,
                                  int bitCount) {
    if (bitCount > 8) return {};
    // Example: 4 bits gives 16 entries of 4 bytes each, read as 64 bytes, with the fourth byte of
    // each entry ignored.
    int count = 1 << bitCount;
    if (kind == TIconKind::Cursor && entry.colourCount != 0) {
        // A cursor whose entry gives colourCount 2 at 8 bits reads only 2 entries. A count of 255
        // is taken as 256.
        count = entry.colourCount == 255 ? 256 : entry.colourCount;
    }
    const std::vector<uint8_t> bytes = reader.ReadBytes(int64_t{count} * 4);
    std::vector<TRGB> table(static_cast<size_t>(count));
    // A table cut short by the data keeps value-initialized colours in its remaining entries.
    for (size_t i = 0; i < table.size() && 4 * i + 2 < bytes.size(); ++i) {
        table[i] = TRGB{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]};
    }
    return table;
}

void ReadBitmapImage(TIconKind kind, const TIconEntry& entry, TBoundedReader& reader,
                     TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                     TIEReadOptions& options) {
    // Remembered because the colour table starts header.size bytes after this point, not after the
    // 40 bytes read.
    const int64_t imageStart = reader.Position();
    const TIconImageHeader header = ReadIconImageHeader(reader);
    if (!IsIconImageHeaderSize(header.size)) {
        progress.Fail(TLoadFailureKind::DamagedData, "an unknown image header");
        return;
    }
    params.SetDpiX(Resolution(header.pixelsPerMetreX, DefaultDpiX));
    params.SetDpiY(Resolution(header.pixelsPerMetreY, DefaultDpiY));
    int bitCount = header.bitCount;
    // An icon with header depth 0 falls back to its entry's bit count. A cursor's entry field
    // holds a hot spot instead, so cursors go straight to the colour count.
    if (bitCount == 0 && kind == TIconKind::Icon) bitCount = entry.bitCountOrHotSpotY;
    if (bitCount == 0) bitCount = BitsForColourCount(entry.colourCount);
    // Depths the decoder does not know would give a blank picture reported as loaded.
    if (!IsDecodableIconDepth(bitCount)) {
        progress.Fail(TLoadFailureKind::UnsupportedVariant, "this colour depth");
        return;
    }
    WriteSampleLayout(kind, bitCount, params);
    int64_t width = 0, height = 0;
    PictureSize(kind, entry, header, width, height);
    // Skips any header bytes past the 40 that were read, e.g. a 124-byte header, to reach the
    // colour table.
    reader.Seek(imageStart + header.size);
    params.SetPalette(ReadColourTable(reader, kind, entry, bitCount));
    // The size check is handed the bytes left after the colour table and the densest packing, 8
    // pixels per byte, so that sizes the remaining data cannot back are refused.
    if (width < 1 || height < 1 ||
        !AdmitPictureSize(progress, width, height, reader.Remaining(), kBestPixelsPerByte)) {
        progress.Fail();
        return;
    }
    params.Width = params.StoredWidth = static_cast<int32_t>(width);
    params.Height = params.StoredHeight = static_cast<int32_t>(height);
    // Header-only reads stop here with the size, layout, resolution and palette recorded, before
    // any pixel memory is allocated.
    if (options.headerOnly) return;

    // 1-bit pictures keep their packed bits as ie1g. Every other depth is expanded to ie24RGB.
    if (!bitmap.Allocate(params.Width, params.Height, bitCount == 1 ? ie1g : ie24RGB)) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    TIconPixelsSetup setup;
    setup.bitCount = bitCount;
    setup.palette = TIndexPalette(params.Palette);
    setup.background = kind == TIconKind::Icon ? params.IconBackground : params.CursorBackground;
    // A mask left from an earlier read is reused. When the mask cannot be allocated, the picture
    // is still decoded, only without transparency.
    if (!options.ignoreAlpha) {
        if (!options.alphaMask) options.alphaMask = std::make_unique<TIEMask>();
        if (!options.alphaMask->Allocate(params.Width, params.Height)) options.alphaMask.reset();
        setup.mask = options.alphaMask.get();
    }
    // Rows arrive bottom row first, as the entry stores them.
    TRowSink sink(bitmap, TRowOrder::BottomUp, progress);
    DecodeIconPixels(reader, sink, setup);
    bitmap.ReleaseRows();
    // An icon whose pixels are all opaque needs no alpha; a cursor always hands its mask out.
    if (options.alphaMask && kind == TIconKind::Icon) {
        options.alphaMask->RecomputeFull();
        if (options.alphaMask->Full()) options.alphaMask.reset();
    }
}

void ReadIconFile(TIconKind kind, TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                  TProgressRec& progress, TIEReadOptions& options) {
    // Entry offsets count from this start, not from the file's beginning.
    const int64_t start = stream.Position();
    TBoundedReader reader(stream);
    const auto header = reader.ReadRecord<kIconDirectoryHeaderBytes>();
    // Only icons check for a leading 'BM'. A cursor file that starts so is still read as a
    // directory.
    if (kind == TIconKind::Icon && header[0] == 'B' && header[1] == 'M') {
        ReadWholeBmp(stream, start, bitmap, params, progress, options);
        return;
    }
    // Bytes 4 and 5 of the directory header hold the entry count, little-endian.
    const int count = GetLE16(&header[4]);
    const int32_t index = kind == TIconKind::Icon ? params.IconIndex : params.CursorIndex;
    // An entry the directory does not hold is a picture that is not there.
    const std::optional<TIconEntry> entry =
        index >= 0 && index < count ? ReadIconEntry(reader, start, index) : std::nullopt;
    if (!entry) {
        progress.Fail(TLoadFailureKind::DamagedData, "the directory holds no such picture");
        return;
    }
    if (kind == TIconKind::Icon) {
        RecordIconSizes(reader, start, count, params);
    } else {
        // A cursor entry's planes and bit-count fields hold its hot spot.
        params.CursorHotSpotX = entry->planesOrHotSpotX;
        params.CursorHotSpotY = entry->bitCountOrHotSpotY;
    }
    // Drops a palette left by an earlier read, so that an entry that sets none does not keep stale
    // colours.
    params.FreePalette();
    const int64_t imageStart = start + entry->dataOffset;
    reader.Seek(imageStart);
    // The position is compared to catch an offset that the reader could not reach. A full 40-byte
    // image header must also remain.
    if (reader.Position() != imageStart || reader.Remaining() < kIconImageHeaderBytes) {
        progress.Fail(TLoadFailureKind::DamagedData, "the picture lies outside the file");
        return;
    }
    if (StartsWithPngSignature(reader)) {
        // The PNG reader reads from the stream itself, not through the bounded reader.
        ReadPng(stream, bitmap, params, progress, options);
        return;
    }
    ReadBitmapImage(kind, *entry, reader, bitmap, params, progress, options);
}

}  // namespace

void ReadIco(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    ReadIconFile(TIconKind::Icon, stream, bitmap, params, progress, options);
}

void ReadCur(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    ReadIconFile(TIconKind::Cursor, stream, bitmap, params, progress, options);
}

}  // namespace velkaro
