/*
 * Creates libjxl decoders owned by a pointer that destroys them through the bound library, and
 * feeds them a file held in memory, either whole or step by step. After Start, each Next offers
 * again what libjxl left unread, plus one more step; the last step closes the input.
 */
#include "formats/jxl/jxldecoder.h"

#include "formats/jxl/jxllibrary.h"

#include <algorithm>

namespace velkaro {
namespace {

// About 32 steps a file, as progress goes; big files in steps of at most 256 KB, which cost
// libjxl nothing measurable, small ones in steps of at least 64 bytes.
size_t StepFor(size_t fileBytes) {
    // A 1 MiB file gives 32768-byte steps; a 100-byte file gives 3, which is raised to 64.
    return std::clamp<size_t>(fileBytes / 32, 64, 256 * 1024);
}

}  // namespace

void TJxlDecoderDeleter::operator()(JxlDecoderStruct* decoder) const {
    jxllib::JxlDecoderDestroy(decoder);
}

TJxlDecoder NewJxlDecoder(int events) {
    TJxlDecoder decoder(jxllib::JxlDecoderCreate(nullptr));
    if (!decoder || jxllib::JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    return decoder;
}

TJxlDecoder NewJxlDecoder(std::span<const uint8_t> file, int events) {
    TJxlDecoder decoder = NewJxlDecoder(events);
    if (!decoder ||
        jxllib::JxlDecoderSetInput(decoder.get(), file.data(), file.size()) != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    jxllib::JxlDecoderCloseInput(decoder.get());
    return decoder;
}

TJxlStepwiseInput::TJxlStepwiseInput(JxlDecoderStruct* decoder, std::span<const uint8_t> file)
    : decoder_(decoder), file_(file), step_(StepFor(file.size())) {}

bool TJxlStepwiseInput::Next() {
    const size_t unread = jxllib::JxlDecoderReleaseInput(decoder_);
    if (handed_ == file_.size() || unread > handed_ - taken_) return false;
    // With 64-byte steps, 64 bytes handed and 10 unread, the next offer starts at byte 54 and
    // holds 74 bytes, up to byte 128.
    return Offer(handed_ - unread);
}

int32_t TJxlStepwiseInput::PercentTaken() const {
    return file_.empty() ? 100 : static_cast<int32_t>(taken_ * 100 / file_.size());
}

bool TJxlStepwiseInput::Offer(size_t from) {
    taken_ = from;
    handed_ = std::min(file_.size(), handed_ + step_);
    if (jxllib::JxlDecoderSetInput(decoder_, file_.data() + from, handed_ - from) !=
        JXL_DEC_SUCCESS) {
        return false;
    }
    // Closing tells libjxl that no more input comes, so a file cut short ends in an error rather
    // than another request for input.
    if (handed_ == file_.size()) jxllib::JxlDecoderCloseInput(decoder_);
    return true;
}

}  // namespace velkaro
