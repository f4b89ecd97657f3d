// The JPEG writer: drives the codec with the settings of the parameter record, writes the
// kept markers and feeds the rows one at a time. The encoding itself changes nothing it is
// given, so that several qualities of one picture can be encoded at once.
#include <cstring>
#include <memory>
#include <vector>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegcodec.h"
#include "formats/jpeg/jpegrows.h"
#include "image/accessguard.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

J_COLOR_SPACE CodecColorSpace(uint8_t colorSpace) {
    switch (colorSpace) {
        case jcGrayScale:
            return JCS_GRAYSCALE;
        case jcYCbCr:
            return JCS_YCbCr;
        case jcCMYK:
            return JCS_CMYK;
        case jcYCbCrK:
            return JCS_YCCK;
        default:
            return JCS_RGB;
    }
}

// Luminance sampling factors (horizontal, vertical) for a YCbCr file.
void SetLumaSampling(jpeg_compress_struct& cinfo, uint8_t subsampling) {
    int h = 2, v = 2;
    if (subsampling == jss422) v = 1;
    if (subsampling == jss444) h = v = 1;
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
}

uint16_t JfifDensity(int32_t dpi, int32_t defaultDpi) {
    return static_cast<uint16_t>((dpi == 0 ? defaultDpi : dpi) & 0xFFFF);
}

// The compressor and its destination; destroyed on every way out, also when an error
// unwinds through the writer.
struct TCompressSession {
    jpeg_compress_struct cinfo{};
    TJpegErrorMgr errors;
    TJpegDestinationMgr destination;
    bool created = false;
    ~TCompressSession() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

void ApplySettings(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors, int32_t width,
                   int32_t height, const TIOParamsVals& params, int32_t quality) {
    const bool fourComponents =
        params.JpegColorSpace == jcCMYK || params.JpegColorSpace == jcYCbCrK;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = fourComponents ? 4 : 3;
    // B,G,R rows go to the codec as they are; it converts them exactly as it would R,G,B.
    cinfo.in_color_space = fourComponents ? JCS_CMYK : JCS_EXT_BGR;
    JpegCall(errors, [&] {
        jpeg_set_defaults(&cinfo);
        jpeg_set_colorspace(&cinfo, CodecColorSpace(params.JpegColorSpace));
    });
    cinfo.density_unit = 1;
    cinfo.X_density = JfifDensity(params.DpiX(), DefaultDpiX);
    cinfo.Y_density = JfifDensity(params.DpiY(), DefaultDpiY);
    cinfo.dct_method = CodecDctMethod(params.JpegDctMethod);
    cinfo.optimize_coding = params.JpegOptimalHuffman ? TRUE : FALSE;
    cinfo.smoothing_factor = params.JpegSmoothingFactor;
    JpegCall(errors, [&] { jpeg_set_quality(&cinfo, quality, TRUE); });
    if (params.JpegColorSpace == jcYCbCr) SetLumaSampling(cinfo, params.JpegChromaSubsampling);
    if (params.JpegColorSpace == jcCMYK) cinfo.write_JFIF_header = TRUE;
    if (params.JpegProgressive) JpegCall(errors, [&] { jpeg_simple_progression(&cinfo); });
}

// The markers in their list's order (sorted beforehand). APP14 entries are left out: the
// codec writes its own Adobe segment where the colour space needs one, and a copied one could
// contradict it.
void WriteKeptMarkers(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors,
                      const TIEMarkerList& markers) {
    for (int32_t i = 0; i < markers.Count(); ++i) {
        const uint8_t code = markers.MarkerCode(i);
        if (code == kMarkerAPP14) continue;
        const auto data = markers.MarkerData(i);
        JpegCall(errors, [&] {
            jpeg_write_marker(&cinfo, code, data.data(), static_cast<unsigned>(data.size()));
        });
    }
}

void WriteRows(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors, const TJpegRowSource& source,
               uint8_t colorSpace, TProgressRec& progress) {
    const int width = source.width;
    const bool cmyk = colorSpace == jcCMYK || colorSpace == jcYCbCrK;
    std::vector<JSAMPLE> scratch(cmyk ? static_cast<size_t>(width) * 4 : 0);
    StartJpegRowProgress(progress, source.height);
    for (int row = 0; cinfo.next_scanline < cinfo.image_height; ++row) {
        // The codec only reads the rows it is given.
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(source.row(row))};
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

void WriteJpegAtQuality(TStream& stream, const TJpegRowSource& source, const TIOParamsVals& params,
                        int32_t quality, TProgressRec& progress) {
    TCompressSession session;
    jpeg_compress_struct& cinfo = session.cinfo;
    cinfo.err = InitJpegErrors(session.errors, progress.Aborting);
    JpegCall(session.errors,
             [&] { jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct)); });
    session.created = true;
    InstallJpegDestination(&cinfo, session.destination, stream, progress.Aborting);
    if (progress.IsAborting()) return;

    ApplySettings(cinfo, session.errors, source.width, source.height, params, quality);
    JpegCall(session.errors, [&] { jpeg_start_compress(&cinfo, TRUE); });
    WriteKeptMarkers(cinfo, session.errors, params.JpegMarkerList);
    WriteRows(cinfo, session.errors, source, params.JpegColorSpace, progress);
    if (!progress.IsAborting()) JpegCall(session.errors, [&] { jpeg_finish_compress(&cinfo); });
}

void WriteJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
    // Only ie24RGB rows can be fed as they are; anything else is encoded from a converted
    // copy so the caller's buffer keeps its format.
    std::unique_ptr<TIEBitmap> copy;
    TIEBitmap* source = &bitmap;
    if (bitmap.PixelFormat() != ie24RGB) {
        copy = std::make_unique<TIEBitmap>();
        copy->Assign(bitmap);
        if (!copy->SetPixelFormat(ie24RGB)) {
            if (progress.Aborting) *progress.Aborting = true;
            return;
        }
        source = copy.get();
    }
    if (source->Width() == 0 || source->Height() == 0) {
        if (progress.Aborting) *progress.Aborting = true;
        return;
    }
    params.JpegMarkerList.SortMarkers();
    TAccessGuard readOnly(*source, ieAccessRead);
    const TJpegRowSource rows{
        source->Width(), source->Height(),
        [source](int32_t row) -> const uint8_t* { return source->ScanRow(row); }};
    WriteJpegAtQuality(stream, rows, params, params.JpegQuality, progress);
}

}  // namespace velkaro
