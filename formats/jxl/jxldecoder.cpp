#include "formats/jxl/jxldecoder.h"

#include <jxl/decode.h>

namespace velkaro {

void TJxlDecoderDeleter::operator()(JxlDecoderStruct* decoder) const {
    JxlDecoderDestroy(decoder);
}

TJxlDecoder NewJxlDecoder(std::span<const uint8_t> file, int events) {
    TJxlDecoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), file.data(), file.size()) != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

}  // namespace velkaro
