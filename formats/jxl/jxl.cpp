// The JPEG XL reader: a first pass over the file for the record and the metadata, a second for
// the first frame's pixels.
#include "formats/jxl/jxl.h"

#include "formats/jxl/jxllibrary.h"

#include <algorithm>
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
    if (!LoadJxlLibrary()) {
        return progress.Fail(TLoadFailureKind::UnsupportedVariant,
                             "libjxl (Debian package libjxl0.7) could not be loaded");
    }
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

// Checked here rather than by libjxl, so that probing a file never loads the library.
bool IsJxlStream(TStream& stream) {
    // The bare codestream's marker, or the container's signature box.
    static constexpr uint8_t kContainer[12] = {0,   0,   0,    0x0C, 'J',  'X',
                                               'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const std::vector<uint8_t> head = PeekBytes(stream, 12);
    if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0x0A) return true;
    return head.size() == 12 && std::equal(head.begin(), head.end(), kContainer);
}

TFormatDetails JxlInfoLines(const TIOParamsVals& params) {
    return CodedPictureInfoLines(params);
}

}  // namespace velkaro
