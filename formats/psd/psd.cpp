// The Photoshop reader: header, colour table, resources and layers to parameters, then the
// merged picture (or the stored thumbnail).
#include "formats/psd/psd.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "formats/ioparams.h"
#include "formats/psd/psdheader.h"
#include "formats/psd/psdlayers.h"
#include "formats/psd/psdmerged.h"
#include "formats/psd/psdresources.h"
#include "formats/psd/psdthumbnail.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

constexpr int32_t kPsdDpi = 96;
constexpr int64_t kColourTableSize = 768;

// The most pixels one byte of data can stand for: a two-byte run gives 128 samples (1024
// pixels of a bitmap-mode row), twice over for files cut short.
int64_t PixelsPerByte(const TPsdHeader& header) {
    return 2 * 64 * (header.depth == 1 ? 8 : 1);
}

void WriteHeaderFields(const TPsdHeader& header, TIOParamsVals& params) {
    params.Width = params.StoredWidth = static_cast<int32_t>(header.width);
    params.Height = params.StoredHeight = static_cast<int32_t>(header.height);
    params.BitsPerSample = header.depth;
    params.SamplesPerPixel = header.channels;
    params.PsdColorMode = header.mode;
    params.PsdLayerCount = 0;
    params.PsdResourceIds.clear();
    params.SetDpiX(kPsdDpi);
    params.SetDpiY(kPsdDpi);
}

// The colour mode data: an indexed picture's colour table when 768 bytes long.
std::vector<uint8_t> ReadColourTable(TBoundedReader& reader) {
    const int64_t length = reader.U32BE();
    if (length == kColourTableSize) return reader.ReadBytes(length);
    reader.Skip(length);
    return {};
}

// Every picture but a bitmap-mode one becomes ie24RGB unless kept in its own format.
bool SettleFormat(TIEBitmap& picture, bool nativePixelFormat) {
    if (nativePixelFormat || picture.PixelFormat() == ie1g) return true;
    return picture.SetPixelFormat(ie24RGB);
}

struct TPsdRead {
    TBoundedReader& reader;
    const TPsdHeader& header;
    TIOParamsVals& params;
    TProgressRec& progress;
    TPsdReadOptions& options;
};

// After the resources: the thumbnail, the layers and the picture. False on bad data.
bool DecodeDocument(TPsdRead& read, const std::vector<uint8_t>& colourTable,
                    const TPsdResources& resources, TIEBitmap& picture) {
    const TPsdHeader& header = read.header;
    // An empty picture, or one the data cannot back, is refused before allocating.
    if (header.width == 0 || header.height == 0 ||
        !AdmitPictureSize(read.progress, header.width, header.height, read.reader.Remaining(),
                          PixelsPerByte(header))) {
        return false;
    }
    const bool thumbnailTaken =
        DecodePsdThumbnail(resources.thumbnailJpeg, read.params) && read.params.ThumbnailOnly();
    const bool wantAlpha = !read.options.ignoreAlpha && !thumbnailTaken;
    TPsdLayerSection layers = ReadPsdLayers(read.reader, header, wantAlpha, read.progress);
    read.params.PsdLayerCount = layers.layerCount;
    if (read.progress.IsAborting()) return true;
    if (thumbnailTaken) {
        picture.Assign(*read.params.ExifThumbnail());
    } else {
        const TPsdMergedInput input{header, colourTable, resources.transparentIndex};
        if (!DecodePsdMerged(read.reader, input, picture,
                             wantAlpha ? &read.options.alphaMask : nullptr, read.progress)) {
            return false;
        }
        // The only layer's transparency stands for the document's.
        if (layers.singleLayerAlpha) read.options.alphaMask = std::move(layers.singleLayerAlpha);
    }
    return SettleFormat(picture, read.options.nativePixelFormat);
}

}  // namespace

void ReadPsd(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TPsdReadOptions& options) {
    progress.ReportPercent(0);
    const int64_t start = stream.Position();
    TBoundedReader reader(stream);
    const TPsdHeader header = ParsePsdHeader(reader.ReadRecord<kPsdHeaderSize>());
    if (!header.Valid()) {
        progress.Fail(TLoadFailureKind::DamagedData, "not a Photoshop header");
        return;
    }
    WriteHeaderFields(header, params);
    const std::vector<uint8_t> colourTable = ReadColourTable(reader);
    const TPsdResources resources = ReadPsdResources(reader, start, params);
    // Modes and depths without a decoding are refused rather than loaded as no picture.
    if (!header.Decodable()) {
        progress.Fail(TLoadFailureKind::UnsupportedVariant, "this colour mode or depth");
        return;
    }
    if (options.headerOnly) {
        params.PsdLayerCount = ReadPsdLayers(reader, header, false, progress).layerCount;
        return;
    }
    TPsdRead read{reader, header, params, progress, options};
    // A platform bitmap cannot hold every format decoded here: decode beside it, then copy.
    std::unique_ptr<TIEBitmap> separate;
    if (bitmap.Location() == ieTBitmap) separate = std::make_unique<TIEBitmap>();
    TIEBitmap& picture = separate ? *separate : bitmap;
    if (!DecodeDocument(read, colourTable, resources, picture)) {
        options.alphaMask.reset();
        progress.Fail();
    }
    if (separate && !separate->IsEmpty()) bitmap.Assign(*separate);
    bitmap.ReleaseRows();
}

}  // namespace velkaro
