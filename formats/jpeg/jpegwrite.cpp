// The JPEG writer: drives the codec with the settings of the parameter record, writes the
// kept markers and feeds the rows one at a time.
#include <cstring>
#include <memory>
#include <vector>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegcodec.h"
#include "formats/jpeg/jpegcompress.h"
#include "formats/jpeg/jpegrows.h"
#include "image/accessguard.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

void WriteRows(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors, TIEBitmap& source,
               uint8_t colorSpace, TProgressRec& progress) {
    const int width = source.Width();
    const bool cmyk = colorSpace == jcCMYK || colorSpace == jcYCbCrK;
    std::vector<JSAMPLE> scratch(cmyk ? static_cast<size_t>(width) * 4 : 0);
    TAccessGuard readOnly(source, ieAccessRead);
    StartJpegRowProgress(progress, source.Height());
    for (int row = 0; cinfo.next_scanline < cinfo.image_height; ++row) {
        JSAMPROW rows[1] = {source.ScanRow(row)};
        if (cmyk) {
            ConvertColorRow(rows[0], crBGR, scratch.data(), crCMYK, width, nullptr);
            rows[0] = scratch.data();
        }
        JDIMENSION written = 0;
        JpegCall(errors, [&] { written = jpeg_write_scanlines(&cinfo, rows, 1); });
        AddJpegRows(progress, static_cast<int32_t>(written));
        if (progress.IsAborting()) break;
    }
}

}  // namespace

void WriteJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
    std::unique_ptr<TIEBitmap> copy;
    TIEBitmap* source = JpegCodecSource(bitmap, copy, progress);
    if (!source) return;

    TCompressSession session;
    CreateCompressor(session, progress, &stream);
    if (progress.IsAborting()) return;
    jpeg_compress_struct& cinfo = session.cinfo;
    ApplyJpegSettings(cinfo, session.errors, source->Width(), source->Height(), params);
    JpegCall(session.errors, [&] { jpeg_start_compress(&cinfo, TRUE); });
    WriteKeptJpegMarkers(cinfo, session.errors, params.JpegMarkerList);
    WriteRows(cinfo, session.errors, *source, params.JpegColorSpace, progress);
    if (!progress.IsAborting()) JpegCall(session.errors, [&] { jpeg_finish_compress(&cinfo); });
}

}  // namespace velkaro
