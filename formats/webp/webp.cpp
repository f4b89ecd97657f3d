// The WebP reader: the file demuxed, the record and metadata from its chunks, then the first
// frame decoded onto the canvas.
#include "formats/webp/webp.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/corebudget.h"
#include "formats/ioparams.h"
#include "formats/toolkit/metadatablocks.h"
#include "formats/toolkit/readguard.h"
#include "formats/toolkit/rgbrows.h"
#include "formats/toolkit/sizelimit.h"
#include "formats/webp/webpdecode.h"
#include "formats/webp/webpfile.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// A flat 4096 × 4096 picture takes 704 bytes in lossless WebP (some 24,000 pixels a byte);
// forty times that leaves room for files made to be smaller still.
constexpr int64_t kWebpPixelsPerByte = 1 << 20;

void WriteRecord(const TWebpFile& file, const TWebpFrame& frame, TIOParamsVals& params) {
    params.Width = params.StoredWidth = file.CanvasWidth();
    params.Height = params.StoredHeight = file.CanvasHeight();
    params.BitsPerSample = 8;
    params.SamplesPerPixel = frame.alpha ? 4 : 3;
    params.SetImageCount(file.FrameCount());
    params.CodecName = frame.lossless ? "lossless WebP" : "lossy WebP";
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
}

// The EXIF orientation stays as stored, as a JPEG's does: the pixels are not turned.
void TakeMetadata(const TWebpFile& file, TIOParamsVals& params, const TProgressRec& progress) {
    TakeIccProfile(file.Chunk("ICCP"), params);
    TakeExifTiff(file.Chunk("EXIF"), params, progress);
    TakeXmpPacket(file.Chunk("XMP "), params);
}

bool CoversCanvas(const TWebpFile& file, const TWebpFrame& frame) {
    return frame.x == 0 && frame.y == 0 && frame.width == file.CanvasWidth() &&
           frame.height == file.CanvasHeight();
}

void Read(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
          TIEReadOptions& options) {
    TWebpFile file;
    const std::optional<TWebpFrame> frame =
        file.Open(stream) ? file.FirstFrame() : std::optional<TWebpFrame>();
    if (!frame) return progress.Fail(TLoadFailureKind::DamagedData, "not a readable WebP file");
    WriteRecord(file, *frame, params);
    TakeMetadata(file, params, progress);
    if (options.headerOnly) return;
    if (!AdmitPictureSize(progress, params.Width, params.Height, file.FileBytes(),
                          kWebpPixelsPerByte)) {
        return;
    }
    // The canvas outside a smaller first frame is transparent.
    const bool covers = CoversCanvas(file, *frame);
    // Filtering a lossy picture on a thread of its own shortens libwebp's decoding, the longer
    // part, more than fitting the rows on the side shortens the rest: a spare core goes to it
    // before the row target can take it. Lossless decoding has no such thread.
    const std::optional<TCoreLease> spareCore =
        frame->lossless ? std::nullopt : TCoreLease::TrySpare();
    TRgbRowTarget target(bitmap, options, progress);
    if (!target.Begin(params.Width, params.Height, frame->alpha || !covers, covers,
                      covers ? 255 : 0)) {
        return progress.Fail(TLoadFailureKind::OutOfMemory);
    }
    if (!DecodeWebpFrame(*frame, target, spareCore.has_value()) || !frame->complete) {
        progress.Fail();
    }
    target.Finish();
}

}  // namespace

void ReadWebp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options) {
    RunGuarded(progress, options, [&] { Read(stream, bitmap, params, progress, options); });
}

bool IsWebpStream(TStream& stream) {
    const std::vector<uint8_t> header = PeekBytes(stream, 12);
    return header.size() == 12 && std::equal(header.begin(), header.begin() + 4, "RIFF") &&
           std::equal(header.begin() + 8, header.end(), "WEBP");
}

TFormatDetails WebpInfoLines(const TIOParamsVals& params) {
    return CodedPictureInfoLines(params);
}

}  // namespace velkaro
