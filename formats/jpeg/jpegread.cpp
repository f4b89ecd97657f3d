// The JPEG reader: finds the stream's start, drives the codec, fills the buffer and the
// record, and hands the kept markers over.
#include <optional>
#include <span>
#include <vector>

#include "base/errors.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegcodec.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/jpeg/jpegrows.h"
#include "formats/jpeg/jpegscan.h"
#include "formats/jpeg/jpegscanlimit.h"
#include "formats/jpeg/jpegwarnings.h"
#include "formats/toolkit/sizelimit.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The decompressor with its error structure and source; destroyed on every way out.
struct TDecompressSession {
    jpeg_decompress_struct cinfo{};
    TJpegErrorMgr errors;
    TJpegSourceMgr source;
    jpeg_progress_mgr scanLimit{};
    TJpegWarningContext warnings;
    bool created = false;
    void Destroy() {
        if (created) jpeg_destroy_decompress(&cinfo);
        created = false;
    }
    ~TDecompressSession() { Destroy(); }
};

// Colour space of the file as the record keeps it, and what the codec is asked to deliver.
// Unknown layouts (for instance two components) leave the record alone.
void ApplyColorSpace(jpeg_decompress_struct& cinfo, TIOParamsVals& params) {
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            params.JpegColorSpace = jcGrayScale;
            params.SamplesPerPixel = 1;
            cinfo.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_RGB:
        case JCS_YCbCr:
            params.JpegColorSpace = cinfo.jpeg_color_space == JCS_RGB ? jcRGB : jcYCbCr;
            params.SamplesPerPixel = 3;
            // The codec's B,G,R output matches the buffer's byte order: no swap pass.
            cinfo.out_color_space = JCS_EXT_BGR;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            params.JpegColorSpace = cinfo.jpeg_color_space == JCS_CMYK ? jcCMYK : jcYCbCrK;
            params.SamplesPerPixel = 4;
            cinfo.out_color_space = JCS_CMYK;
            break;
        default:
            break;
    }
}

// JFIF density: units 0 (aspect only) and 1 (per inch) as they stand, 2 (per centimetre)
// converted to per inch and truncated; other units leave the resolution alone. A file
// without JFIF reports unit 0 and 1 by 1, which the loader's clean-up turns into the default.
void ApplyDensity(const jpeg_decompress_struct& cinfo, TIOParamsVals& params) {
    if (cinfo.density_unit == 0 || cinfo.density_unit == 1) {
        params.SetDpiX(cinfo.X_density);
        params.SetDpiY(cinfo.Y_density);
    } else if (cinfo.density_unit == 2) {
        params.SetDpiX(static_cast<int32_t>(cinfo.X_density / 2.54));
        params.SetDpiY(static_cast<int32_t>(cinfo.Y_density / 2.54));
    }
}

// Scale denominator: fixed by JpegScale, or with jsAuto the largest that still yields at
// least the wanted Width and Height.
int32_t ScaleDenominator(const jpeg_decompress_struct& cinfo, const TIOParamsVals& params) {
    if (params.JpegScale == jsAuto && params.Width > 0 && params.Height > 0) {
        for (const int32_t d : {8, 4, 2}) {
            if (static_cast<int64_t>(cinfo.image_width / d) >= params.Width &&
                static_cast<int64_t>(cinfo.image_height / d) >= params.Height) {
                return d;
            }
        }
    }
    return ScaleDenominatorOf(params.JpegScale);
}

// Beyond the fixed allowance a JPEG needs at least one byte per 1,024 pixels (a file cut
// short keeps that easily).
constexpr int64_t kJpegPixelsPerByte = 1024;

bool AdmitSize(TProgressRec& progress, const jpeg_decompress_struct& cinfo,
               int64_t availableBytes) {
    return AdmitPictureSize(progress, cinfo.image_width, cinfo.image_height, availableBytes,
                            kJpegPixelsPerByte);
}

enum class TRowKind { Gray8, GrayTo24, Bgr, CmykTo24, CmykNative, None };

TRowKind RowKindFor(J_COLOR_SPACE output, bool nativePixelFormat) {
    switch (output) {
        case JCS_GRAYSCALE:
            return nativePixelFormat ? TRowKind::Gray8 : TRowKind::GrayTo24;
        case JCS_EXT_BGR:
            return TRowKind::Bgr;
        case JCS_CMYK:
            return nativePixelFormat ? TRowKind::CmykNative : TRowKind::CmykTo24;
        default:
            return TRowKind::None;
    }
}

TIEPixelFormat PixelFormatFor(TRowKind kind) {
    switch (kind) {
        case TRowKind::Gray8:
            return ie8g;
        case TRowKind::CmykNative:
            return ieCMYK;
        default:
            return ie24RGB;
    }
}

// Reads one row into `target` (the buffer row or the scratch row); false on a codec error.
bool ReadRow(TDecompressSession& session, uint8_t* target) {
    JSAMPROW rows[1] = {target};
    JDIMENSION read = 0;
    try {
        JpegCall(session.errors, [&] { read = jpeg_read_scanlines(&session.cinfo, rows, 1); });
    } catch (const EIEJpegException&) {
        return false;
    }
    return read == 1;
}

// Decodes the rows into the allocated buffer, or, when `stream` is set, one row at a time into
// the stream (the buffer is then not touched); result: rows decoded.
int32_t DecodeRows(TDecompressSession& session, TIEBitmap& bitmap, TRowStream* stream,
                   TIOParamsVals& params, TProgressRec& progress, TRowKind kind, int32_t requested,
                   bool plainInks) {
    jpeg_decompress_struct& cinfo = session.cinfo;
    const int32_t width = static_cast<int32_t>(cinfo.output_width);
    std::vector<uint8_t> scratch(static_cast<size_t>(width) * 4);
    std::vector<uint8_t> streamRow(stream ? static_cast<size_t>(width) * 3 : 0);
    // A stream that converts inks itself may do so off this thread.
    const bool inksToStream = kind == TRowKind::CmykTo24 && stream && stream->TakesInks();
    StartJpegRowProgress(progress, static_cast<int32_t>(cinfo.output_height));
    // Rows are only written: the file location need not read them back first.
    const uint8_t access = bitmap.Access;
    if (!stream) bitmap.Access = ieAccessWrite;
    int32_t done = 0;
    while (cinfo.output_scanline < cinfo.output_height && done < requested) {
        uint8_t* row = stream ? streamRow.data() : bitmap.ScanRow(done);
        const bool direct =
            kind == TRowKind::Gray8 || kind == TRowKind::Bgr || kind == TRowKind::CmykNative;
        if (!ReadRow(session, direct ? row : scratch.data())) {
            progress.Fail();
            break;
        }
        if (kind == TRowKind::CmykTo24 || kind == TRowKind::CmykNative) {
            if (progress.IsAborting()) break;
            if (plainInks) {
                uint8_t* inks = kind == TRowKind::CmykNative ? row : scratch.data();
                for (int32_t i = 0; i < width * 4; ++i)
                    inks[i] = static_cast<uint8_t>(255 - inks[i]);
            }
        }
        if (inksToStream) {
            stream->CmykRow(done, scratch.data(), &params);
        } else if (kind == TRowKind::GrayTo24) {
            for (int32_t x = 0; x < width; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = scratch[x];
        } else if (kind == TRowKind::CmykTo24) {
            ConvertColorRow(scratch.data(), crCMYK, row, crBGR, width, &params);
        }
        if (stream && !inksToStream) stream->Row(done, row);
        ++done;
        AddJpegRows(progress, 1);
        if (progress.IsAborting()) break;
    }
    if (!stream) {
        bitmap.ReleaseRows();
        bitmap.Access = access;
    }
    if (done < requested) progress.Fail();
    return done;
}

// Whether the rows may go to the options' row stream: 24-bit rows, all of them, and no
// turning of the whole picture after them.
bool MayStreamRows(TRowKind kind, const TIOParamsVals& params, const TJpegReadOptions& options) {
    return options.rowStream && options.rowsToRead < 0 && !params.JpegApplyOrientation &&
           (kind == TRowKind::Bgr || kind == TRowKind::GrayTo24 || kind == TRowKind::CmykTo24);
}

// Header, settings, start and rows. Result: rows decoded; `streamed` tells whether they went to
// the row stream.
int32_t Decode(TDecompressSession& session, TIEBitmap& bitmap, TIOParamsVals& params,
               TProgressRec& progress, const TJpegReadOptions& options, int64_t availableBytes,
               bool& streamed) {
    jpeg_decompress_struct& cinfo = session.cinfo;
    try {
        JpegCall(session.errors, [&] {
            jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
            for (int n = 0; n < 16; ++n) jpeg_save_markers(&cinfo, JPEG_APP0 + n, 0xFFFF);
            jpeg_read_header(&cinfo, TRUE);
        });
    } catch (const EIEJpegException& error) {
        progress.Fail(TLoadFailureKind::DamagedData, error.what());
        return 0;
    }
    if (progress.IsAborting()) return 0;

    params.BitsPerSample = 8;
    if (options.storedRgb && cinfo.num_components == 3) cinfo.jpeg_color_space = JCS_RGB;
    ApplyColorSpace(cinfo, params);
    cinfo.dct_method = CodecDctMethod(params.JpegDctMethod);
    ApplyDensity(cinfo, params);
    params.FreePalette();
    params.JpegProgressive = cinfo.progressive_mode != 0;
    params.StoredWidth = static_cast<int32_t>(cinfo.image_width);
    params.StoredHeight = static_cast<int32_t>(cinfo.image_height);
    const int32_t denominator = ScaleDenominator(cinfo, params);
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(denominator);
    params.JpegScaleUsed = denominator;
    if (options.headerOnly) {
        params.Width = params.StoredWidth;
        params.Height = params.StoredHeight;
        return 0;
    }

    if (!AdmitSize(progress, cinfo, availableBytes)) return 0;
    try {
        JpegCall(session.errors, [&] { jpeg_start_decompress(&cinfo); });
    } catch (const EIEJpegException& error) {
        progress.Fail(TLoadFailureKind::DamagedData, error.what());
        return 0;
    }
    if (progress.IsAborting()) return 0;
    params.Width = static_cast<int32_t>(cinfo.output_width);
    params.Height = static_cast<int32_t>(cinfo.output_height);
    const TRowKind kind = RowKindFor(cinfo.out_color_space, options.nativePixelFormat);
    if (kind == TRowKind::None && options.nativePixelFormat) return 0;
    if (MayStreamRows(kind, params, options) &&
        options.rowStream->Begin(params.Width, params.Height)) {
        streamed = true;
        return DecodeRows(session, bitmap, options.rowStream, params, progress, kind, params.Height,
                          options.plainInks);
    }
    // The size comes from the file: a buffer that cannot be had ends the read, it does not
    // throw.
    if (!bitmap.Allocate(params.Width, params.Height, PixelFormatFor(kind))) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
        return 0;
    }
    const int32_t requested = options.rowsToRead < 0 ? bitmap.Height() : options.rowsToRead;
    if (kind == TRowKind::None) {
        // A layout the buffer cannot show: the picture keeps its allocated rows.
        if (requested > 0)
            progress.Fail(TLoadFailureKind::UnsupportedVariant, "this colour layout");
        return 0;
    }
    return DecodeRows(session, bitmap, nullptr, params, progress, kind, requested,
                      options.plainInks);
}

// Reads a tables-only stream (no picture) into the decompressor.
bool ReadTables(TDecompressSession& session, std::span<const uint8_t> tables) {
    TMemoryStream stream;
    stream.Write(tables.data(), static_cast<int64_t>(tables.size()));
    stream.SetPosition(0);
    InstallJpegSource(&session.cinfo, session.source, stream, session.errors.aborting);
    try {
        JpegCall(session.errors, [&] { jpeg_read_header(&session.cinfo, FALSE); });
    } catch (const EIEJpegException&) {
        return false;
    }
    return true;
}

// Every saved APPn and COM segment in file order, except the first APP0 (the JFIF header the
// writer makes anew).
void HandOverMarkers(const jpeg_decompress_struct& cinfo, TIEMarkerList& markers) {
    markers.ClearMarkers();
    bool firstApp0Seen = false;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 && !firstApp0Seen) {
            firstApp0Seen = true;
            continue;
        }
        markers.AddMarker(m->marker, std::span<const uint8_t>(m->data, m->data_length));
    }
}

// Reads only the header and the metadata; hands the EXIF thumbnail over as the picture when
// there is one. Result: the thumbnail's rows, or nothing when the picture itself is to be
// read (Width and Height restored, StoredWidth and StoredHeight set to them).
std::optional<int32_t> ReadExifThumbnailOnly(TStream& stream, TIEBitmap& bitmap,
                                             TIOParamsVals& params, TProgressRec& progress,
                                             const TJpegReadOptions& options) {
    params.FreeExifThumbnail();
    const int32_t width = params.Width;
    const int32_t height = params.Height;
    const int64_t start = stream.Position();
    TJpegReadOptions header;
    header.headerOnly = true;
    header.tables = options.tables;
    header.storedRgb = options.storedRgb;
    header.plainInks = options.plainInks;
    params.JpegExifThumbnailOnly = false;
    ReadJpeg(stream, bitmap, params, progress, header);
    params.JpegExifThumbnailOnly = true;
    stream.SetPosition(start);
    if (const TIEBitmap* thumbnail = params.ExifThumbnail(); thumbnail && !thumbnail->IsEmpty()) {
        bitmap.Assign(*thumbnail);
        return bitmap.Height();
    }
    params.Width = params.StoredWidth = width;
    params.Height = params.StoredHeight = height;
    return std::nullopt;
}

}  // namespace

int32_t ReadJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 const TJpegReadOptions& options) {
    if (!progress.Aborting) {
        // Bad data are reported through the flag, so a caller without one gets a private one.
        bool aborting = false;
        TProgressRec withFlag = progress;
        withFlag.Aborting = &aborting;
        return ReadJpeg(stream, bitmap, params, withFlag, options);
    }
    if (params.JpegExifThumbnailOnly && !options.headerOnly) {
        if (const std::optional<int32_t> rows =
                ReadExifThumbnailOnly(stream, bitmap, params, progress, options)) {
            return *rows;
        }
    }
    params.JpegWarningCount = 0;
    params.JpegWarningCode = 0;

    const int64_t start = FindJpegStart(stream);
    if (start < 0) {
        progress.Fail(TLoadFailureKind::DamagedData, "no JPEG start marker");
        return 0;
    }
    stream.SetPosition(start);
    if (options.readIccChunks) {
        const std::vector<uint8_t> profile = ReadJpegIccChunks(stream);
        if (!profile.empty()) params.SourceColorProfile().LoadFromBuffer(profile);
    }

    TDecompressSession session;
    session.cinfo.err = InitJpegErrors(session.errors, progress.Aborting);
    try {
        JpegCall(session.errors, [&] {
            jpeg_CreateDecompress(&session.cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
        });
    } catch (const EIEJpegException& error) {
        progress.Fail(TLoadFailureKind::OutOfMemory, error.what());
        return 0;
    }
    session.created = true;
    LimitJpegScans(&session.cinfo, session.scanLimit);
    session.warnings = {&progress, &session.source};
    SayJpegWarnings(session.cinfo, session.warnings);
    if (!options.tables.empty() && !ReadTables(session, options.tables)) {
        progress.Fail(TLoadFailureKind::DamagedData, "damaged shared tables");
        return 0;
    }
    InstallJpegSource(&session.cinfo, session.source, stream, progress.Aborting);

    int32_t rows = 0;
    bool streamed = false;
    if (!progress.IsAborting()) {
        rows = Decode(session, bitmap, params, progress, options, stream.Size() - start, streamed);
    }
    HandOverMarkers(session.cinfo, params.JpegMarkerList);
    if (!progress.IsAborting() && !options.headerOnly) {
        // Errors while finishing (trailing garbage, a missing EOI) cost nothing: the rows are in.
        session.errors.aborting = nullptr;
        try {
            JpegCall(session.errors, [&] { jpeg_finish_decompress(&session.cinfo); });
        } catch (const EIEJpegException&) {
        }
    }
    // The codec's error exit sets the flag itself; its last message says why.
    if (progress.IsAborting())
        progress.Fail(TLoadFailureKind::DamagedData, JpegErrorText(session.errors.pub));
    session.Destroy();
    if (session.errors.warningCount > 0) {
        params.JpegWarningCount = session.errors.warningCount;
        params.JpegWarningCode = session.errors.lastWarningCode;
    }
    if (options.readMetadata) {
        ReadJpegMetadata(options.headerOnly || streamed ? nullptr : &bitmap, params, &progress);
    }
    return rows;
}

}  // namespace velkaro
