#include "formats/lzwhooks.h"

#include "formats/tiff/tifflzw.h"

namespace velkaro {

// The built-in coders that exist are the defaults; the others are installed here as they come.
TGifLzwDecoder DefaultGifLzwDecoder = nullptr;
TGifLzwEncoder DefaultGifLzwEncoder = nullptr;
TTiffLzwDecoder DefaultTiffLzwDecoder = DecodeTiffLzw;
TTiffLzwEncoder DefaultTiffLzwEncoder = nullptr;

}  // namespace velkaro
