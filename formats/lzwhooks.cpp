#include "formats/lzwhooks.h"

#include "formats/gif/giflzw.h"
#include "formats/tiff/tifflzw.h"

namespace velkaro {

// The built-in coders; null where this build has none. Constant-initialised, so records made
// during static initialisation see them too.
TGifLzwDecoder DefaultGifLzwDecoder = DecodeGifLzw;
TGifLzwEncoder DefaultGifLzwEncoder = nullptr;
TTiffLzwDecoder DefaultTiffLzwDecoder = DecodeTiffLzw;
TTiffLzwEncoder DefaultTiffLzwEncoder = nullptr;

}  // namespace velkaro
