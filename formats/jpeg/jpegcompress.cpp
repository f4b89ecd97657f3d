/*
 * Sets up a libjpeg compressor for one picture and feeds it the parameter record's choices.
 * CreateCompressor wires the error manager into the codec, creates the codec inside JpegCall and
 * only then marks the session so its destructor destroys it; a stream, when given, becomes the
 * destination. ApplyJpegSettings must run next: it sets the size and input colour space before
 * jpeg_set_defaults, then overrides what the defaults chose. WriteKeptJpegMarkers adds the stored
 * markers, and JpegCodecSource hands over B,G,R rows, converting a copy of the bitmap when its
 * format differs.
 */
#include "formats/jpeg/jpegcompress.h"

#include "base/progress.h"

#include "formats/ioparams.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Only the four listed record values change the result; any other value, an unknown one included,
// gives JCS_RGB.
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
    // Starts at 2x2 (4:2:0); jss422 keeps h at 2 and gives 2x1, jss444 gives 1x1, and any other
    // value stays 2x2. The chroma components are set to 1x1, so the luminance factors alone fix
    // the ratio.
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
    // Zero falls back to the default, and the value is masked to the 16 bits the JFIF density
    // fields hold: 300 stays 300, while 70000 becomes 4464.
    return static_cast<uint16_t>((dpi == 0 ? defaultDpi : dpi) & 0xFFFF);
}

}  // namespace

void CreateCompressor(TCompressSession& session, const TProgressRec& progress, TStream* stream) {
    jpeg_compress_struct& cinfo = session.cinfo;
    // The error manager is attached before the codec is created, because errors raised during
    // creation already go through cinfo.err.
    cinfo.err = InitJpegErrors(session.errors, progress.Aborting);
    JpegCall(session.errors,
             [&] { jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct)); });
    // Set only after creation returns; if JpegCall throws, created stays false and the destructor
    // leaves the uncreated structure alone.
    session.created = true;
    // Without a stream no destination is installed here, so the codec's destination is left to the
    // caller.
    if (stream) InstallJpegDestination(&cinfo, session.destination, *stream, progress.Aborting);
}

TCompressSession::~TCompressSession() {
    // Guarded by created, so a session whose creation failed is never passed to
    // jpeg_destroy_compress.
    if (created) jpeg_destroy_compress(&cinfo);
}

bool JpegHasFourComponents(const TIOParamsVals& params) {
    return params.JpegColorSpace == jcCMYK || params.JpegColorSpace == jcYCbCrK;
}

void ApplyJpegSettings(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors, int32_t width,
                       int32_t height, const TIOParamsVals& params) {
    const bool fourComponents = JpegHasFourComponents(params);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // in_color_space and input_components must be set before jpeg_set_defaults, which reads them
    // to choose its default colour space.
    cinfo.input_components = fourComponents ? 4 : 3;
    // B,G,R rows go to the codec as they are; it converts them exactly as it would R,G,B.
    cinfo.in_color_space = fourComponents ? JCS_CMYK : JCS_EXT_BGR;
    JpegCall(errors, [&] {
        jpeg_set_defaults(&cinfo);
        jpeg_set_colorspace(&cinfo, CodecColorSpace(params.JpegColorSpace));
    });
    // Unit 1 tells JFIF readers that the densities below are dots per inch.
    cinfo.density_unit = 1;
    cinfo.X_density = JfifDensity(params.DpiX(), DefaultDpiX);
    cinfo.Y_density = JfifDensity(params.DpiY(), DefaultDpiY);
    cinfo.dct_method = CodecDctMethod(params.JpegDctMethod);
    cinfo.optimize_coding = params.JpegOptimalHuffman ? TRUE : FALSE;
    cinfo.smoothing_factor = params.JpegSmoothingFactor;
    JpegCall(errors, [&] { jpeg_set_quality(&cinfo, params.JpegQuality, TRUE); });
    // Comes after jpeg_set_colorspace, which resets the sampling factors, so these choices are not
    // overwritten.
    if (params.JpegColorSpace == jcYCbCr) SetLumaSampling(cinfo, params.JpegChromaSubsampling);
    // jpeg_set_colorspace turns the JFIF header off for CMYK; this turns it back on.
    if (params.JpegColorSpace == jcCMYK) cinfo.write_JFIF_header = TRUE;
    // Last, because the progressive scan script is built from the component count and colour space
    // set above.
    if (params.JpegProgressive) JpegCall(errors, [&] { jpeg_simple_progression(&cinfo); });
}

// APP14 entries are left out: the codec writes its own Adobe segment where the colour space
// needs one, and a copied one could contradict it.
void WriteKeptJpegMarkers(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors,
                          TIEMarkerList& markers) {
    // Sorting first makes the file order the sorted order, whatever order the list was filled in.
    markers.SortMarkers();
    for (int32_t i = 0; i < markers.Count(); ++i) {
        const uint8_t code = markers.MarkerCode(i);
        if (code == kMarkerAPP14) continue;
        const auto data = markers.MarkerData(i);
        // One guarded call per marker; `data` is captured by reference, so the lambda creates no
        // object with a destructor.
        JpegCall(errors, [&] {
            jpeg_write_marker(&cinfo, code, data.data(), static_cast<unsigned>(data.size()));
        });
    }
}

TIEBitmap* JpegCodecSource(TIEBitmap& bitmap, std::unique_ptr<TIEBitmap>& copy,
                           const TProgressRec& progress) {
    // Only ie24RGB rows can be fed as they are; anything else is encoded from a converted
    // copy so the caller's buffer keeps its format.
    TIEBitmap* source = &bitmap;
    // Any other format is converted on a copy held by `copy`, which must outlive the compression
    // that reads from the returned pointer.
    if (bitmap.PixelFormat() != ie24RGB) {
        copy = std::make_unique<TIEBitmap>();
        copy->Assign(bitmap);
        // A failed conversion sets the abort flag and yields null, and the bitmap passed in keeps
        // its format.
        if (!copy->SetPixelFormat(ie24RGB)) {
            progress.SetAborting();
            return nullptr;
        }
        source = copy.get();
    }
    // Checked after the conversion, so an empty picture is refused whichever path supplied it.
    if (source->Width() == 0 || source->Height() == 0) {
        progress.SetAborting();
        return nullptr;
    }
    return source;
}

}  // namespace velkaro
