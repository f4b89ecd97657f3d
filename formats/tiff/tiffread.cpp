// The TIFF reader: header, directory chain, page selection, buffer, then the pixel data by
// layout.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "formats/ioparams.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiffexif.h"
#include "formats/tiff/tiffpage.h"
#include "formats/tiff/tiffrowdecoder.h"
#include "formats/tiff/tiffsamples.h"
#include "formats/tiff/tifftags.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/iemask.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"
#include "processing/orientation.h"

namespace velkaro {
namespace {

// Thumbnail pages wider or taller than this many pixels are refused before any pixel data are
// read.
constexpr int64_t kLargestThumbnail = 400;

struct THeader {
    TByteOrder order = TByteOrder::LittleEndian;
    int64_t firstOffset = 0;
};

// The 8-byte header at `base`; nullopt without a byte-order mark.
std::optional<THeader> ReadHeader(TStream& stream, int64_t base) {
    TBoundedReader reader(stream);
    reader.Seek(base);
    // A base past the stream's end, or fewer than 8 bytes from it, gives no header. The two bytes
    // after the byte-order mark are not looked at, and the first directory's offset counts from
    // base.
    if (reader.Position() != base || reader.Remaining() < 8) return std::nullopt;
    const auto bytes = reader.ReadRecord<8>();
    THeader header;
    if (bytes[0] == 'I' && bytes[1] == 'I') {
        header.order = TByteOrder::LittleEndian;
    } else if (bytes[0] == 'M' && bytes[1] == 'M') {
        header.order = TByteOrder::BigEndian;
    } else {
        return std::nullopt;
    }
    header.firstOffset = Get32(&bytes[4], header.order);
    return header;
}

// Walks the directory chain, loading directory `wanted` into `page`. Result: directories
// counted. A repeated offset, an offset before the first directory could start or past the
// stream's end ends the chain.
int32_t WalkChain(TTiffDirectory& page, int64_t firstOffset, int32_t wanted, bool& loaded) {
    TStream& stream = page.Stream();
    const int64_t base = page.Base();
    TBoundedReader reader(stream);
    std::set<int64_t> visited;
    int32_t count = 0;
    loaded = false;
    for (int64_t offset = firstOffset; offset != 0;) {
        // An offset seen before ends the walk, so a chain that loops back counts each directory
        // once.
        if (!visited.insert(offset).second) break;
        reader.Seek(base + offset);
        if (reader.Position() != base + offset || reader.Remaining() < 2) break;
        const uint16_t entries = reader.U16(page.Order());
        // A directory with no entries ends the chain and is not counted.
        if (entries == 0) break;
        // Only directory number `wanted` is loaded; the others are just counted. A negative
        // `wanted` loads none, and each skip passes 2 bytes plus 12 bytes per entry to reach the
        // next-directory offset.
        if (count == wanted) loaded = page.Load(offset);
        reader.Seek(base + offset + 2 + int64_t{entries} * 12);
        ++count;
        if (reader.Remaining() < 4) break;
        const int64_t next = reader.U32(page.Order());
        // A next offset below 8 (inside the header), from 0x80000000 up, or at or past the
        // stream's end ends the chain as 0 does.
        const bool usable = next >= 8 && next < 0x80000000LL && base + next < stream.Size();
        offset = usable ? next : 0;
    }
    return count;
}

// Compressed bytes of the page as its byte counts give them, at most what the stream holds.
int64_t DataAvailable(const TTiffVars& vars, int64_t streamBytes) {
    const auto& counts = vars.tileWidth > 0 && !vars.tileByteCounts.empty() ? vars.tileByteCounts
                                                                            : vars.stripByteCounts;
    // Uncompressed pages, and pages without byte counts, are measured by the stream from base.
    // Otherwise the counts are summed, negatives taken as 0, capped at the stream's size: counts
    // 500 and 800 in a 1000-byte stream give 1000.
    if (vars.compression == tcNone || counts.empty()) return streamBytes;
    int64_t sum = 0;
    for (const int64_t count : counts)
        sum = std::min(streamBytes, sum + std::max<int64_t>(count, 0));
    return sum;
}

// Whether the data could carry the declared picture: decoded bytes against the stored ones
// at the scheme's best ratio (fax pages by pixels: a blank row codes in one bit).
bool AdmitPage(TProgressRec& progress, const TTiffVars& vars, int64_t width, int64_t height,
               int64_t available) {
    // The general size check with a factor of 1 << 17 comes first. Fax pages pass on it alone, and
    // JPEG pages repeat it with 1024 instead of a byte ratio.
    if (!AdmitPictureSize(progress, width, height, available, 1 << 17)) return false;
    // Uncompressed pages and schemes not listed here keep a ratio of 4.
    int64_t ratio = 4;
    switch (vars.compression) {
        case tcCcittHuffman:
        case tcGroup3:
        case tcGroup4:
            return true;
        case tcPackBits:
            ratio = 64;
            break;
        case tcLzw:
            ratio = 4096;
            break;
        case tcDeflate:
        case tcAdobeDeflate:
            ratio = 2048;
            break;
        case tcJpeg:
        case tcOldJpeg:
            return AdmitPictureSize(progress, width, height, available, 1024);
        default:
            break;
    }
    // Tiles are decoded whole, so their rows may reach past the picture's edge.
    const int64_t rowBytes = TiffRowLength(vars, std::max(width, vars.tileWidth));
    // A row longer than INT32_MAX bytes refuses the page before the ratio check.
    return rowBytes <= INT32_MAX &&
           AdmitFileData(progress, width * height, rowBytes * height, available, ratio);
}

bool KnownCompression(int32_t compression) {
    switch (compression) {
        case tcNone:
        case tcCcittHuffman:
        case tcGroup3:
        case tcGroup4:
        case tcLzw:
        case tcOldJpeg:
        case tcJpeg:
        case tcDeflate:
        case tcPackBits:
        case tcAdobeDeflate:
            return true;
        default:
            return false;
    }
}

// A mask is wanted in any of four cases: 4 samples with an ExtraSamples value of 2; more than 3
// samples with any ExtraSamples; two 8-bit samples; or 4-sample RGB, even without ExtraSamples.
bool WantsMask(const TTiffVars& vars) {
    const int32_t s = vars.samplesPerPixel;
    const bool extra2 =
        std::find(vars.extraSamples.begin(), vars.extraSamples.end(), 2) != vars.extraSamples.end();
    return (s == 4 && extra2) || (s > 3 && !vars.extraSamples.empty()) ||
           (s == 2 && vars.bitsPerSample == 8) || (s == 4 && vars.photometric == tpRgb);
}

// A JPEGInterchangeFormat offset makes the page old-style JPEG whatever its Compression says,
// unless that is LZW.
bool IsOldJpegPage(const TTiffVars& vars) {
    return vars.compression == tcOldJpeg ||
           (vars.jpegInterchangeFormat != 0 && vars.compression != tcLzw);
}

// Turns the mask the same way as the picture.
void TurnMask(TIEMask& mask, int32_t orientation) {
    // The mask is copied into an 8-bit gray bitmap so the picture's orientation routine can turn
    // it, then copied back into a mask allocated at the turned size. If any step fails, the mask
    // is left as it was.
    TIEBitmap turned(mask.Width(), mask.Height(), ie8g);
    if (turned.IsEmpty()) return;
    for (int32_t y = 0; y < mask.Height(); ++y) {
        std::copy_n(mask.ScanRow(y), mask.Width(), turned.ScanRow(y));
    }
    if (!UndoExifOrientation(turned, orientation)) return;
    if (!mask.Allocate(turned.Width(), turned.Height())) return;
    for (int32_t y = 0; y < mask.Height(); ++y) {
        std::copy_n(turned.ScanRow(y), mask.Width(), mask.ScanRow(y));
    }
    mask.RecomputeFull();
}

// Loads the directory an offset tag of `page` points at; null when it cannot be loaded.
std::unique_ptr<TTiffDirectory> SubDirectory(const TTiffDirectory& page, uint16_t tag) {
    // The tag's value is read as an offset in the page's own stream, base and byte order.
    if (!page.Has(tag)) return nullptr;
    auto directory = std::make_unique<TTiffDirectory>(page.Stream(), page.Base(), page.Order());
    if (!directory->Load(page.Integer(tag, 0))) return nullptr;
    return directory;
}

void ReadPage(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TTiffReadOptions& options) {
    // The count stays 0 until the chain is walked, so a bad header leaves it 0.
    params.SetImageCount(0);
    // With relativeBase, all offsets count from where the stream stands (ReadTiffBlock sets it);
    // otherwise they count from byte 0.
    const int64_t base = options.relativeBase ? stream.Position() : 0;
    const std::optional<THeader> header = ReadHeader(stream, base);
    if (!header || header->firstOffset == 0)
        return progress.Fail(TLoadFailureKind::DamagedData, "not a TIFF header");

    auto chosen = std::make_unique<TTiffDirectory>(stream, base, header->order);
    bool loaded = false;
    // One walk both counts the directories for the image count and loads the one TiffIfdIndex
    // names.
    params.SetImageCount(WalkChain(*chosen, header->firstOffset, params.TiffIfdIndex, loaded));
    if (!loaded)
        return progress.Fail(TLoadFailureKind::DamagedData, "the page directory cannot be read");
    // A SubIFD index replaces the page only when the SubIFDs tag holds offsets and the one at that
    // index loads. Otherwise the main page is read.
    if (params.TiffSubIfdIndex >= 0) {
        const TTiffEntry* sub = chosen->Find(kTagSubIfds);
        if (sub && (sub->type == ttLong || sub->type == ttShort || sub->type == ttIfd)) {
            const int64_t offset =
                chosen->IntegerAt(kTagSubIfds, static_cast<uint32_t>(params.TiffSubIfdIndex));
            auto subPage = std::make_unique<TTiffDirectory>(stream, base, header->order);
            if (offset > 0 && subPage->Load(offset)) chosen = std::move(subPage);
        }
    }
    const TTiffDirectory& page = *chosen;
    // EXIF and GPS come from the chosen page, so a SubIFD page has them only when it names them
    // itself.
    const std::unique_ptr<TTiffDirectory> exif = SubDirectory(page, kTagExifIfd);
    const std::unique_ptr<TTiffDirectory> gps = SubDirectory(page, kTagGpsIfd);

    TTiffVars vars;
    vars.params = &params;
    vars.ignoreAlpha = options.ignoreAlpha;
    if (!ReadTiffVars(page, vars))
        return progress.Fail(TLoadFailureKind::DamagedData, "the tags of the page cannot be read");
    // With a tile index the picture is that one tile. Its size replaces the page's in params and
    // in every check below.
    const bool oneTile = params.TiffTileIndex >= 0;
    int64_t width = oneTile ? vars.tileWidth : vars.imageWidth;
    int64_t height = oneTile ? vars.tileLength : vars.imageLength;
    ReadTiffExifFields(page, exif.get(), gps.get(), params);
    WriteTiffParams(page, vars, params);
    if (oneTile) {
        params.Width = params.StoredWidth =
            static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
        params.Height = params.StoredHeight =
            static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    }
    // A thumbnail may go on without a size, because an old-style JPEG stream can supply one
    // further down.
    if ((width <= 0 || height <= 0) && !options.thumbnail)
        return progress.Fail(TLoadFailureKind::DamagedData, "the page has no size");
    // A decoder set on params wins over the process-wide default. With neither, an LZW page fails
    // here, even for headerOnly.
    vars.lzwDecoder = params.TiffLzwDecoder ? params.TiffLzwDecoder : DefaultTiffLzwDecoder;
    if (vars.compression == tcLzw && !vars.lzwDecoder)
        return progress.Fail(TLoadFailureKind::UnsupportedVariant, "LZW compression");
    // Header-only reads stop once params are filled, before the compression checks.
    if (options.headerOnly) return;

    // Pages this reader has no decoder for fail rather than load blank.
    const bool oldJpeg = IsOldJpegPage(vars);
    // Old-style JPEG pages are judged by JPEGProc, and values of 2 or more fail. Other pages are
    // judged by their Compression tag.
    if (oldJpeg ? vars.jpegProc >= 2 : !KnownCompression(vars.compression))
        return progress.Fail(TLoadFailureKind::UnsupportedVariant,
                             "compression " + std::to_string(vars.compression));
    if (options.thumbnail && oldJpeg && (width <= 0 || height <= 0)) {
        // Cameras store their thumbnail as a bare JPEG stream without size tags: the stream's
        // own header gives the size, and the checks below apply to it.
        const std::optional<TTiffPageSize> size = OldJpegStreamSize({stream, base}, vars);
        if (!size)
            return progress.Fail(TLoadFailureKind::DamagedData, "the JPEG stream of the thumbnail");
        width = vars.imageWidth = size->width;
        height = vars.imageLength = size->height;
    }
    // The fax schemes code bilevel rows only.
    if (vars.IsCcitt() && (vars.samplesPerPixel != 1 || vars.bitsPerSample != 1))
        return progress.Fail(TLoadFailureKind::UnsupportedVariant,
                             "fax compression of a page that is not bilevel");
    std::unique_ptr<TIEMask> mask;
    // A mask that cannot be allocated is dropped, and vars.mask is then null.
    if (!options.ignoreAlpha && WantsMask(vars)) {
        mask = std::make_unique<TIEMask>();
        if (!mask->Allocate(static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)),
                            static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX)))) {
            mask.reset();
        }
        vars.mask = mask.get();
    }
    // This check comes after a size has been taken from an old-style JPEG stream, so such
    // thumbnails are limited too.
    if (options.thumbnail && (width > kLargestThumbnail || height > kLargestThumbnail)) {
        return progress.Fail(TLoadFailureKind::UnsupportedVariant, "a thumbnail this large");
    }
    const int64_t available = DataAvailable(vars, stream.Size() - base);
    if (width <= 0 || height <= 0 || !AdmitPage(progress, vars, width, height, available)) {
        return progress.Fail(TLoadFailureKind::DamagedData, "the page has no size");
    }
    const TTiffSource source{stream, base};
    // Progress counts rows: each of imageLength's rows is worth 100 / imageLength percent. val
    // starts at 0, and SayMissingTiffRows later reads it as the rows that came.
    progress.per1 = 100.0 / static_cast<double>(std::max<int64_t>(vars.imageLength, 1));
    progress.val = 0;
    // The old-style JPEG reader allocates its own buffer, and no missing-row warning follows it.
    if (oldJpeg) {
        ReadTiffOldJpeg(source, vars, bitmap, progress);
    } else {
        const TIEPixelFormat format = TiffPixelFormat(vars, params.NativePixelFormat);
        if (!bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), format)) {
            return progress.Fail(TLoadFailureKind::OutOfMemory);
        }
        // Only the first 256 color-map entries fit an 8-bit palette.
        if (format == ie8p) {
            for (size_t i = 0; i < vars.colorMap.size() && i < 256; ++i) {
                bitmap.SetPaletteColor(static_cast<int>(i), vars.colorMap[i]);
            }
        }
        // Thumbnails are cleared first, so the parts that no data reach hold 0.
        if (options.thumbnail) bitmap.Fill(0);
        const bool tiled = vars.tileWidth > 0 || vars.tileLength > 0;
        // JPEG strips and tiles both go this way, and get no missing-row warning.
        if (vars.compression == tcJpeg) {
            ReadTiffJpegPieces(source, vars, bitmap, progress);
        } else if (tiled) {
            if (!ReadTiffTiles(source, vars, bitmap, progress, std::max(params.TiffTileIndex, 0),
                               oneTile)) {
                return progress.Fail(TLoadFailureKind::UnsupportedVariant, "this tile layout");
            }
            // Every row of the picture comes once from each tile across it.
            const int64_t across = oneTile ? 1 : (width + vars.tileWidth - 1) / vars.tileWidth;
            SayMissingTiffRows(source, vars, bitmap, progress, across * bitmap.Height(),
                               page.Cut());
        } else {
            // A page with no strip offsets reads nothing, so every row is reported missing.
            if (!vars.stripOffsets.empty()) ReadTiffStrips(source, vars, bitmap, progress);
            SayMissingTiffRows(source, vars, bitmap, progress, bitmap.Height(), page.Cut());
        }
    }
    // The mask is recomputed only once every reader has written to it.
    if (mask) mask->RecomputeFull();
    // Orientation is undone only on request and when the read was not aborted. Params then take
    // the turned size and orientation 1, so the turn is not applied again.
    if (params.TiffApplyOrientation && !progress.IsAborting() &&
        UndoExifOrientation(bitmap, vars.orientation)) {
        if (mask) TurnMask(*mask, vars.orientation);
        params.Width = bitmap.Width();
        params.Height = bitmap.Height();
        params.SetOrientation(1);
    }
    // The mask reaches the caller only through options. With ignoreAlpha, or when allocation
    // failed, no mask is given.
    if (mask) options.alphaMask = std::move(mask);
}

}  // namespace

void ReadTiff(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TTiffReadOptions& options) {
    if (!progress.Aborting) {
        // Bad data are reported through the flag, so a caller without one gets a private one.
        bool aborting = false;
        TProgressRec withFlag = progress;
        withFlag.Aborting = &aborting;
        ReadPage(stream, bitmap, params, withFlag, options);
        return;
    }
    ReadPage(stream, bitmap, params, progress, options);
}

void ReadTiffBlock(std::span<const uint8_t> block, TIEBitmap& bitmap, TIOParamsVals& params,
                   TProgressRec& progress, TTiffReadOptions& options) {
    // The block is copied into a memory stream read from position 0, and its offsets count from
    // the block's first byte.
    TMemoryStream stream;
    stream.Write(block.data(), static_cast<int64_t>(block.size()));
    stream.SetPosition(0);
    options.relativeBase = true;
    ReadTiff(stream, bitmap, params, progress, options);
}

// Looks at the stream's current position and puts it back afterwards. It needs a header, more than
// 8 bytes, a first offset inside the stream, and a first directory that loads and has tags 256 and
// 257.
bool IsTiffStream(TStream& stream) {
    const int64_t start = stream.Position();
    bool result = false;
    if (const std::optional<THeader> header = ReadHeader(stream, start);
        header && stream.Size() - start > 8 && header->firstOffset > 0 &&
        start + header->firstOffset < stream.Size()) {
        bool eighthByteOk = true;
        // For big-endian streams, the byte right after the 8-byte header must not be 0xBA.
        if (header->order == TByteOrder::BigEndian) {
            TBoundedReader reader(stream);
            reader.Seek(start + 8);
            eighthByteOk = reader.U8() != 0xBA;
        }
        TTiffDirectory first(stream, start, header->order);
        result =
            eighthByteOk && first.Load(header->firstOffset) && first.Has(256) && first.Has(257);
    }
    stream.SetPosition(start);
    return result;
}

// True for any one of three marks in the first directory. The first is tag 50706 whose data take
// exactly 4 bytes. The second is a single-short photometric tag of 32803 or 34892. The third is
// SubIFDs together with tag 37398, while tags 256 and 257 are both below 200. The position is put
// back afterwards.
bool IsCameraRawTiff(TStream& stream) {
    const int64_t start = stream.Position();
    bool result = false;
    if (const std::optional<THeader> header = ReadHeader(stream, start)) {
        TTiffDirectory first(stream, start, header->order);
        if (first.Load(header->firstOffset)) {
            const TTiffEntry* dng = first.Find(50706);
            const TTiffEntry* photometric = first.Find(262);
            const int64_t value = first.Integer(262, 0);
            result = (dng && int64_t{dng->count} * TiffTypeSize(dng->type) == 4) ||
                     (photometric && photometric->type == ttShort && photometric->count == 1 &&
                      (value == 32803 || value == 34892)) ||
                     (first.Has(kTagSubIfds) && first.Has(37398) && first.Integer(256, 0) < 200 &&
                      first.Integer(257, 0) < 200);
        }
    }
    stream.SetPosition(start);
    return result;
}

}  // namespace velkaro
