// The codec table. A row's read function passes the loader's settings kept in the record
// (BmpReadAlpha, NativePixelFormat) on as the reader's own options.
#include "formats/codecs.h"

#include "formats/bmp/bmp.h"
#include "formats/filetypes.h"
#include "formats/gif/gif.h"
#include "formats/heif/heif.h"
#include "formats/ico/ico.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/jxl/jxl.h"
#include "formats/pcx/pcx.h"
#include "formats/png/png.h"
#include "formats/pnm/pnm.h"
#include "formats/psd/psd.h"
#include "formats/tga/tga.h"
#include "formats/tiff/tiff.h"
#include "formats/webp/webp.h"

namespace velkaro {
namespace {

// Runs `read` with format options built from the loader's, and hands the alpha back.
template <typename Options, typename Read>
void ReadWith(Options formatOptions, TIEReadOptions& options, Read&& read) {
    formatOptions.headerOnly = options.headerOnly;
    formatOptions.rowStream = options.rowStream;
    read(formatOptions);
    options.alphaMask = std::move(formatOptions.alphaMask);
}

void ReadBmpFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 TIEReadOptions& options) {
    TBmpReadOptions bmp;
    bmp.ignoreAlpha = !params.BmpReadAlpha;
    ReadWith(std::move(bmp), options,
             [&](TBmpReadOptions& o) { ReadBmp(stream, bitmap, params, progress, o); });
}

void ReadJpegFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                  TIEReadOptions& options) {
    TJpegReadOptions jpeg;
    jpeg.nativePixelFormat = params.NativePixelFormat;
    ReadWith(std::move(jpeg), options,
             [&](TJpegReadOptions& o) { ReadJpeg(stream, bitmap, params, progress, o); });
}

void ReadPcxFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 TIEReadOptions& options) {
    ReadWith(TPcxReadOptions(), options,
             [&](TPcxReadOptions& o) { ReadPcx(stream, bitmap, params, progress, o); });
}

// Offsets count from where the TIFF starts, also inside a stream of several pictures.
void ReadTiffFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                  TIEReadOptions& options) {
    TTiffReadOptions tiff;
    tiff.ignoreAlpha = options.ignoreAlpha;
    ReadWith(std::move(tiff), options,
             [&](TTiffReadOptions& o) { ReadTiff(stream, bitmap, params, progress, o); });
}

void ReadPsdFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 TIEReadOptions& options) {
    TPsdReadOptions psd;
    psd.ignoreAlpha = options.ignoreAlpha;
    psd.nativePixelFormat = params.NativePixelFormat;
    ReadWith(std::move(psd), options,
             [&](TPsdReadOptions& o) { ReadPsd(stream, bitmap, params, progress, o); });
}

constexpr TIECodec kCodecs[] = {
    {ioTIFF, ReadTiffFile, nullptr, true, "TIFF"},
    {ioJPEG, ReadJpegFile, SaveJpeg, true, "JFIF"},
    {ioBMP, ReadBmpFile, nullptr},
    {ioGIF, ReadGif, nullptr},
    // libpng reads small pieces, straight from the file.
    {ioPNG, ReadPng, nullptr, false},
    // PCX and DCX readers copy their data in one read.
    {ioPCX, ReadPcxFile, nullptr, false, "PCX2"},
    {ioDCX, ReadDcx, nullptr, false},
    {ioTGA, ReadTga, nullptr},
    // Icons read a few blocks at known offsets, straight from the file.
    {ioICO, ReadIco, nullptr, false},
    {ioCUR, ReadCur, nullptr, false},
    // Anymap headers and ASCII samples are read byte by byte: through the read buffer.
    {ioPXM, ReadPxm, nullptr},
    {ioWBMP, ReadWbmp, nullptr},
    // Row byte counts and rows are small reads: through the read buffer.
    {ioPSD, ReadPsdFile, nullptr},
    // libheif reads the boxes in small pieces: through the read buffer.
    {ioHEIF, ReadHeif, nullptr},
    {ioAVIF, ReadHeif, nullptr},
    // WebP and JPEG XL files are taken in one read, straight from the file.
    {ioWEBP, ReadWebp, nullptr, false},
    {ioJXL, ReadJxl, nullptr, false},
};

}  // namespace

const TIECodec* FindCodec(int32_t fileType) {
    for (const TIECodec& codec : kCodecs) {
        if (codec.fileType == fileType) return &codec;
    }
    return nullptr;
}

}  // namespace velkaro
