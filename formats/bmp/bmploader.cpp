// The loader's BMP operations: the document's load frame around ReadBmp.
#include "formats/bmp/bmp.h"
#include "formats/filetypes.h"
#include "formats/radidario.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// A kept 32-bit alpha arrives as a mask and becomes the buffer's alpha channel.
TIEStreamCoder BmpDecoder(TRadidArIO& io) {
    return [&io](TStream& stream, TProgressRec& progress) {
        TIEBitmap& bitmap = *io.IEBitmap();
        TIOParamsVals& params = io.Params();
        bitmap.DropAlphaChannel(false, 0);
        std::unique_ptr<TIEMask> mask;
        ReadBmp(stream, bitmap, 0, !params.BmpReadAlpha, mask, false, false, progress, params);
        if (mask) mask->CopyToAlphaChannel(bitmap);
    };
}

}  // namespace

void LoadBmpFromFile(TRadidArIO& io, const std::string& fileName) {
    io.LoadWithFrame(fileName, ioBMP, BmpDecoder(io));
}

void LoadBmpFromStream(TRadidArIO& io, TStream& stream) {
    io.LoadStreamWithFrame(stream, ioBMP, BmpDecoder(io));
}

}  // namespace velkaro
