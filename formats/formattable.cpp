// The table of formats. A row's read function passes the loader's settings kept in the record
// (BmpReadAlpha, NativePixelFormat) on as the reader's own options.
#include "formats/formattable.h"

#include <iterator>
#include <vector>

#include "formats/bmp/bmp.h"
#include "formats/filetypes.h"
#include "formats/gif/gif.h"
#include "formats/ico/ico.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/jpeg/jpegscan.h"
#include "formats/libraryformatrows.h"
#include "formats/pcx/pcx.h"
#include "formats/png/png.h"
#include "formats/pnm/pnm.h"
#include "formats/psd/psd.h"
#include "formats/signature.h"
#include "formats/tga/tga.h"
#include "formats/tiff/tiff.h"

namespace velkaro {
namespace {

// Runs `read` with format options built from the loader's, and hands the alpha back.
template <typename Options, typename Read>
void ReadWith(Options formatOptions, TIEReadOptions& options, Read&& read) {
    formatOptions.headerOnly = options.headerOnly;
    formatOptions.rowStream = options.rowStream;
    formatOptions.ignoreAlpha = formatOptions.ignoreAlpha || options.ignoreAlpha;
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
    ReadWith(TTiffReadOptions(), options,
             [&](TTiffReadOptions& o) { ReadTiff(stream, bitmap, params, progress, o); });
}

void ReadPsdFile(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                 TIEReadOptions& options) {
    TPsdReadOptions psd;
    psd.nativePixelFormat = params.NativePixelFormat;
    ReadWith(std::move(psd), options,
             [&](TPsdReadOptions& o) { ReadPsd(stream, bitmap, params, progress, o); });
}

// --- content probes: the formats' own where they define one, else their signature -------

bool IsTiffContent(TStream& stream) {
    return IsTiffStream(stream) && !IsCameraRawTiff(stream);
}

bool IsJpegContent(TStream& stream) {
    return FindJpegStart(stream) >= 0;
}

bool IsPngContent(TStream& stream) {
    return ReadStreamHead(stream).StartsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}

bool IsGifContent(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    return head.StartsWith({'G', 'I', 'F', '8', '7', 'a'}) ||
           head.StartsWith({'G', 'I', 'F', '8', '9', 'a'});
}

// "BM" alone is too common a start: the size of the header after it must be a known one.
bool IsBmpContent(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    const uint32_t infoSize = head.bytes[14] | head.bytes[15] << 8;
    return head.count >= 16 && head.StartsWith({'B', 'M'}) &&
           (infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 ||
            infoSize == 64 || infoSize == 108 || infoSize == 124);
}

// Manufacturer 10, a known version, run-length or no encoding, a known depth.
bool IsPcxContent(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    const uint8_t version = head.bytes[1];
    const uint8_t depth = head.bytes[3];
    return head.count >= 4 && head.bytes[0] == 10 && version <= 5 && version != 1 &&
           head.bytes[2] <= 1 && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
}

bool IsDcxContent(TStream& stream) {
    return ReadStreamHead(stream).StartsWith({0xB1, 0x68, 0xDE, 0x3A});  // 987654321
}

// A directory of at least one picture of the kind (1 icon, 2 cursor).
template <uint8_t kind>
bool IsIconDirectory(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    return head.StartsWith({0, 0, kind, 0}) && (head.bytes[4] | head.bytes[5]) != 0;
}

// "P1" to "P6" and a separator.
bool IsAnymapContent(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    const uint8_t separator = head.bytes[2];
    return head.count >= 3 && head.bytes[0] == 'P' && head.bytes[1] >= '1' &&
           head.bytes[1] <= '6' &&
           (separator == ' ' || separator == '\t' || separator == '\n' || separator == '\r' ||
            separator == '#');
}

bool IsPsdContent(TStream& stream) {
    const TStreamHead head = ReadStreamHead(stream);
    return head.StartsWith({'8', 'B', 'P', 'S', 0}) && (head.bytes[5] == 1 || head.bytes[5] == 2);
}

// In the registry's order, followed by the formats read through their own libraries
// (libraryformatrows.h). Formats this build cannot read keep their row with no reader.
constexpr TFormatRow kOwnRows[] = {
    {ioTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", 8, IsTiffContent, ReadTiffFile, nullptr,
     true, "TIFF", TiffDetails},
    {ioGIF, "CompuServe Bitmap", "GIF", 16, IsGifContent, ReadGif, nullptr, true, nullptr,
     GifDetails},
    {ioJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", 4, IsJpegContent, ReadJpegFile, SaveJpeg, true,
     "JFIF"},
    // PCX and DCX readers copy their data in one read.
    {ioPCX, "PaintBrush", "PCX", 64, IsPcxContent, ReadPcxFile, nullptr, false, "PCX2", PcxDetails},
    {ioBMP, "Windows Bitmap", "BMP;DIB;RLE", 32, IsBmpContent, ReadBmpFile},
    {ioBMPRAW, "Raw Bitmap", ""},
    // Icons read a few blocks at known offsets, straight from the file.
    {ioICO, "Windows Icon", "ICO", 0, IsIconDirectory<1>, ReadIco, nullptr, false, nullptr,
     IconDetails},
    {ioCUR, "Windows Cursor", "CUR", 0, IsIconDirectory<2>, ReadCur, nullptr, false, nullptr,
     CursorDetails},
    // libpng reads small pieces, straight from the file.
    {ioPNG, "Portable Network Graphics", "PNG", 128, IsPngContent, ReadPng, nullptr, false},
    {ioDICOM, "DICOM Bitmap", "DCM;DIC;DICOM"},
    {ioWMF, "Windows Metafile", "WMF"},
    {ioEMF, "Enhanced Windows Metafile", "EMF"},
    {ioTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", 256, nullptr, ReadTga, nullptr, true,
     nullptr, TgaDetails},
    // Anymap headers and ASCII samples are read byte by byte: through the read buffer.
    {ioPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", 0, IsAnymapContent, ReadPxm,
     nullptr, true, nullptr, AnymapDetails},
    {ioWBMP, "Wireless Bitmap", "WBMP", 0, nullptr, ReadWbmp},
    {ioJP2, "JPEG2000", "JP2", 512},
    {ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", 512},
    {ioPS, "PostScript Level 2", "PS;EPS"},
    {ioPDF, "Adobe PDF", "PDF"},
    {ioDCX, "Multipage PCX", "DCX", 0, IsDcxContent, ReadDcx, nullptr, false, nullptr, DcxDetails},
    {ioRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2"},
    // Row byte counts and rows are small reads: through the read buffer.
    {ioPSD, "Photoshop PSD", "PSD", 0, IsPsdContent, ReadPsdFile, nullptr, true, nullptr,
     PsdDetails},
    {ioIEV, "Vectorial objects", "IEV"},
    {ioLYR, "Layers", "LYR"},
    {ioALL, "Layers and objects", "ALL"},
};

// The order in which content finds its format: fixed signatures and checked headers before
// looser tests, so that a file is not taken for a format whose test it passes by chance. The
// JPEG test searches the first 149 bytes for its start, which pixel data can hold.
constexpr int32_t kDetectionOrder[] = {ioPNG, ioGIF, ioHEIF, ioAVIF, ioWEBP, ioJXL, ioTIFF, ioPSD,
                                       ioDCX, ioBMP, ioPXM,  ioJPEG, ioICO,  ioCUR, ioPCX};

}  // namespace

std::span<const TFormatRow> FormatRows() {
    static const std::vector<TFormatRow> rows = [] {
        std::vector<TFormatRow> all(std::begin(kOwnRows), std::end(kOwnRows));
        const std::span<const TFormatRow> more = LibraryFormatRows();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return rows;
}

const TFormatRow* FindFormatRow(int32_t fileType) {
    for (const TFormatRow& row : FormatRows()) {
        if (row.fileType == fileType) return &row;
    }
    return nullptr;
}

int32_t FindFormatByContent(TStream& stream) {
    for (const int32_t fileType : kDetectionOrder) {
        const TFormatRow* row = FindFormatRow(fileType);
        if (row && row->probe && row->read && row->probe(stream)) return fileType;
    }
    return ioNone;
}

}  // namespace velkaro
