// What every JPEG compression of a picture shares, whether it is fed rows (the writer) or
// coefficients (the quality trials): the codec session, the settings of the parameter
// record and the kept markers.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/jpeg/jpegcodec.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;
class TIEMarkerList;
struct TProgressRec;

// The compressor and its destination; destroyed on every way out, also when an error
// unwinds through the caller.
struct TCompressSession {
    jpeg_compress_struct cinfo{};
    TJpegErrorMgr errors;
    TJpegDestinationMgr destination;
    bool created = false;

    TCompressSession() = default;
    TCompressSession(const TCompressSession&) = delete;
    TCompressSession& operator=(const TCompressSession&) = delete;
    ~TCompressSession();
};

// Creates the compressor of `session`, its errors going to *progress.Aborting; with
// `stream` it also writes there, and a refused write sets *progress.Aborting.
void CreateCompressor(TCompressSession& session, const TProgressRec& progress,
                      TStream* stream = nullptr);

// The record's settings for a `width` x `height` picture: colour space and sampling,
// density, DCT method, Huffman optimisation, smoothing, quality, progression.
void ApplyJpegSettings(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors, int32_t width,
                       int32_t height, const TIOParamsVals& params);

// True when the record asks for four components (CMYK or YCCK).
bool JpegHasFourComponents(const TIOParamsVals& params);

// Writes the kept markers in their sorted order, after the codec's own header segments.
void WriteKeptJpegMarkers(jpeg_compress_struct& cinfo, TJpegErrorMgr& errors,
                          TIEMarkerList& markers);

// The picture as the codec takes it, B,G,R rows: `bitmap` itself when it is ie24RGB, else a
// converted copy held in `copy`. Null (with *progress.Aborting set) when it cannot be
// converted or has no pixels.
TIEBitmap* JpegCodecSource(TIEBitmap& bitmap, std::unique_ptr<TIEBitmap>& copy,
                           const TProgressRec& progress);

}  // namespace velkaro
