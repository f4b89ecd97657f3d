#include "formats/jxl/jxldecoder.h"

#include "formats/jxl/jxllibrary.h"

namespace velkaro {

void TJxlDecoderDeleter::operator()(JxlDecoderStruct* decoder) const {
    jxllib::JxlDecoderDestroy(decoder);
}

TJxlDecoder NewJxlDecoder(std::span<const uint8_t> file, int events) {
    TJxlDecoder decoder(jxllib::JxlDecoderCreate(nullptr));
    if (!decoder || jxllib::JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        jxllib::JxlDecoderSetInput(decoder.get(), file.data(), file.size()) != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    jxllib::JxlDecoderCloseInput(decoder.get());
    return decoder;
}

}  // namespace velkaro
