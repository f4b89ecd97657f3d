// The loader's PNG operations: the document's load frame around ReadPng.
#include "formats/filetypes.h"
#include "formats/png/png.h"
#include "formats/radidario.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The loader's background goes in as the default and a file's bKGD colour comes back, so a
// file without one leaves the background as it was. libpng reads small pieces, straight
// from the file without an extra read buffer.
TIEStreamCoder PngDecoder(TRadidArIO& io) {
    return [&io](TStream& stream, TProgressRec& progress) {
        TIEBitmap& bitmap = *io.IEBitmap();
        io.Params().PngBackground = io.Background;
        bitmap.DropAlphaChannel(false, 0);
        ReadPng(stream, bitmap, io.Params(), false, progress);
        io.Background = io.Params().PngBackground;
    };
}

}  // namespace

void LoadPngFromFile(TRadidArIO& io, const std::string& fileName) {
    io.LoadWithFrame(fileName, ioPNG, PngDecoder(io), false);
}

void LoadPngFromStream(TRadidArIO& io, TStream& stream) {
    io.LoadStreamWithFrame(stream, ioPNG, PngDecoder(io));
}

}  // namespace velkaro
