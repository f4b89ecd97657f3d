// The JPEG XL reader: a first pass over the file for the record and the metadata, a second for
// the first frame's pixels.
#include "formats/jxl/jxl.h"

#include <jxl/decode.h>

#include <vector>

#include "formats/ioparams.h"
#include "formats/jxl/jxldecode.h"
#include "formats/jxl/jxlheader.h"
#include "formats/toolkit/metadatablocks.h"
#include "formats/toolkit/readguard.h"
#include "formats/toolkit/rgbrows.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// A flat 4096 × 4096 picture takes 2,228 bytes as lossless JPEG XL (some 7,500 pixels a byte);
// over a hundred times that leaves room for files made to be smaller still.
constexpr int64_t kJxlPixelsPerByte = 1 << 20;

void WriteRecord(const TJxlHeader& header, TIOParamsVals& params) {
    params.Width = params.StoredWidth = header.width;
    params.Height = params.StoredHeight = header.height;
    params.BitsPerSample = header.bitsPerSample;
    params.SamplesPerPixel = header.alpha ? 4 : 3;
    params.SetImageCount(header.frames);
    params.CodecName = header.recompressedJpeg ? "JPEG XL (recompressed JPEG)" : "JPEG XL";
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
}

// The decoder turns the pixels by the codestream's orientation, so the EXIF one becomes 1.
void TakeMetadata(const TJxlHeader& header, TIOParamsVals& params, const TProgressRec& progress) {
    TakeIccProfile(header.iccProfile, params);
    if (TakeOffsetExif(header.exif, params, progress)) params.SetOrientation(1);
    TakeXmpPacket(header.xmp, params);
}

void Read(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
          TIEReadOptions& options) {
    const std::vector<uint8_t> file = ReadToEnd(stream);
    TJxlHeader header;
    ReadJxlHeader(file, header);
    if (!header.sized)
        return progress.Fail(TLoadFailureKind::DamagedData, "not a readable JPEG XL file");
    WriteRecord(header, params);
    TakeMetadata(header, params, progress);
    // A size beyond the ceiling is the reason given, even when the rest is broken too.
    if (!options.headerOnly &&
        !AdmitPictureSize(progress, header.width, header.height, static_cast<int64_t>(file.size()),
                          kJxlPixelsPerByte)) {
        return;
    }
    if (!header.decodable)
        return progress.Fail(TLoadFailureKind::UnsupportedVariant, "this JPEG XL file");
    if (options.headerOnly) return;
    if (header.width <= 0 || header.height <= 0)
        return progress.Fail(TLoadFailureKind::DamagedData, "the picture has no size");
    TRgbRowTarget target(bitmap, options, progress);
    if (!DecodeJxlFrame(file, header, target, progress)) progress.Fail();
    target.Finish();
}

}  // namespace

void ReadJxl(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    RunGuarded(progress, options, [&] { Read(stream, bitmap, params, progress, options); });
}

bool IsJxlStream(TStream& stream) {
    const std::vector<uint8_t> head = PeekBytes(stream, 12);
    const JxlSignature signature = JxlSignatureCheck(head.data(), head.size());
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

TFormatDetails JxlInfoLines(const TIOParamsVals& params) {
    return CodedPictureInfoLines(params);
}

}  // namespace velkaro
