/*
 * Implements "velkaro decode". It reads the flag and two file names, loads the file through
 * LoadPicture, and brings the bitmap to 24-bit colour when it is in another format. It then
 * streams the bitmap's rows to WritePng through a callback that reorders each pixel's bytes and
 * adds the alpha byte. Load warnings are printed only after the PNG has been written.
 */
#include <cstring>

#include "document/radidario.h"
#include "image/vazadirer.h"
#include "tools/velkaro/commands.h"
#include "tools/velkaro/loaded_picture.h"
#include "tools/velkaro/pngwriter.h"
#include "tools/velkaro/text.h"
#include "tools/velkaro/warnings.h"

namespace velkaro::cli {

namespace {

const char* const kDecodeHelp =
    "usage: velkaro decode [--by-extension] FILE OUT.png\n"
    "\n"
    "Loads FILE as the library does (before any resampling) and writes the picture as an\n"
    "8-bit RGB PNG, with its alpha channel when it has one; for checking the decoders against\n"
    "other tools. Pixel formats other than 24-bit colour are converted to it first. A file\n"
    "whose content is another format than its extension names is read as that format,\n"
    "unless --by-extension is given.\n"
    "\n"
    "exit status: 0 written, 1 the file did not load or OUT.png could not be written,\n"
    "2 usage error\n";

}  // namespace

int RunDecode(const std::vector<std::string>& args, FILE* out, FILE* err) {
    std::vector<std::string> files;
    bool byExtension = false;
    // Help anywhere in the arguments wins at once. Any other argument, even an unknown one that
    // starts with "-", is taken as a file name.
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            std::fputs(kDecodeHelp, out);
            return 0;
        }
        if (arg == "--by-extension") {
            byExtension = true;
        } else {
            files.push_back(arg);
        }
    }
    // Exactly FILE and OUT.png; one too many or too few is a usage error, status 2.
    if (files.size() != 2) {
        std::fputs("velkaro decode: needs FILE and OUT.png\nTry 'velkaro decode --help'.\n", err);
        return 2;
    }
    LoadedPicture picture = LoadPicture(files[0], byExtension);
    if (!picture.loaded) {
        std::fprintf(err, "velkaro decode: %s: %s\n", TerminalText(files[0]).c_str(),
                     picture.error.c_str());
        return 1;
    }
    TIEBitmap& bitmap = *picture.document->IO().IEBitmap();
    // The conversion is tried only when the bitmap is not already 24-bit.
    if (bitmap.PixelFormat() != ie24RGB && !bitmap.SetPixelFormat(ie24RGB)) {
        std::fprintf(err, "velkaro decode: %s: cannot convert %s pixels to 24-bit colour\n",
                     TerminalText(files[0]).c_str(), PixelFormatName(bitmap.PixelFormat()));
        return 1;
    }
    // Read after the conversion, so the row callback and the PNG header agree on whether there are
    // 4 bytes per pixel.
    const bool alpha = bitmap.HasAlphaChannel();
    const int32_t width = bitmap.Width();
    const std::string error =
        WritePng(files[1], width, bitmap.Height(), alpha, [&](int32_t y, uint8_t* row) {
            // The bitmap keeps its bytes in blue, green, red order and the PNG wants red first.
            // For example, stored 10,20,30 is written 30,20,10.
            const uint8_t* bgr = bitmap.ScanRow(y);
            const uint8_t* a = alpha ? bitmap.AlphaChannel()->ScanRow(y) : nullptr;
            for (int32_t x = 0; x < width; ++x, bgr += 3) {
                *row++ = bgr[2];
                *row++ = bgr[1];
                *row++ = bgr[0];
                // The alpha byte comes from the alpha channel's row at the same x and follows each
                // RGB triple.
                if (a) *row++ = a[x];
            }
        });
    // WritePng returns an empty string on success and a message otherwise.
    if (!error.empty()) {
        std::fprintf(err, "velkaro decode: %s\n", TerminalText(error).c_str());
        return 1;
    }
    // Warnings do not change the status: a written file exits 0 even with them.
    PrintWarnings(err, files[0], picture.warnings);
    return 0;
}

}  // namespace velkaro::cli
