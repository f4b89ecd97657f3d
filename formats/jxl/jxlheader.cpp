#include "formats/jxl/jxlheader.h"

#include "formats/jxl/jxllibrary.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "formats/jxl/jxldecoder.h"

namespace velkaro {
namespace {

// Metadata boxes past this size are left out rather than read into memory.
constexpr size_t kMaxBoxBytes = 16 << 20;
constexpr size_t kFirstBoxBuffer = 64 << 10;

bool IsSrgb(const JxlColorEncoding& c) {
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

void TakeProfile(JxlDecoder* decoder, TJxlHeader& header) {
    JxlColorEncoding encoding{};
    if (jxllib::JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   &encoding) == JXL_DEC_SUCCESS &&
        IsSrgb(encoding)) {
        return;
    }
    size_t size = 0;
    if (jxllib::JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                            &size) != JXL_DEC_SUCCESS ||
        size == 0) {
        return;
    }
    header.iccProfile.resize(size);
    if (jxllib::JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                               header.iccProfile.data(), size) != JXL_DEC_SUCCESS) {
        header.iccProfile.clear();
    }
}

// A decoder that turns the picture (the default) gives its sizes as turned.
void TakeBasicInfo(const JxlBasicInfo& info, TJxlHeader& header) {
    header.width = static_cast<int32_t>(std::min<uint32_t>(info.xsize, INT32_MAX));
    header.height = static_cast<int32_t>(std::min<uint32_t>(info.ysize, INT32_MAX));
    header.bitsPerSample = static_cast<int32_t>(info.bits_per_sample);
    header.alpha = info.alpha_bits > 0;
}

// Fills one metadata box across as many buffer grants as it needs.
class TBoxReader {
  public:
    explicit TBoxReader(JxlDecoder* decoder) : decoder_(decoder) {}

    // A new box begins: read it when it is one of the wanted ones not yet read.
    void Begin(TJxlHeader& header) {
        Finish();
        JxlBoxType type{};
        if (jxllib::JxlDecoderGetBoxType(decoder_, type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
        const std::string_view name(type, sizeof type);
        if (name == "jbrd") header.recompressedJpeg = true;
        target_ = name == "Exif" ? &header.exif : name == "xml " ? &header.xmp : nullptr;
        if (target_ != nullptr && !target_->empty()) target_ = nullptr;
        if (target_ == nullptr) return;
        target_->resize(kFirstBoxBuffer);
        Grant(0);
    }
    // The buffer is full: a larger one, unless the box outgrows the limit.
    void Grow() {
        const size_t used = Release();
        if (target_->size() >= kMaxBoxBytes) {
            target_->clear();
            target_ = nullptr;
            return;
        }
        target_->resize(target_->size() * 2);
        Grant(used);
    }
    // The box ended (another began or the file ended).
    void Finish() {
        if (target_ == nullptr) return;
        target_->resize(Release());
        target_ = nullptr;
    }
    bool Reading() const { return target_ != nullptr; }

  private:
    void Grant(size_t used) {
        jxllib::JxlDecoderSetBoxBuffer(decoder_, target_->data() + used, target_->size() - used);
    }
    // Bytes of the box read so far.
    size_t Release() { return target_->size() - jxllib::JxlDecoderReleaseBoxBuffer(decoder_); }

    JxlDecoder* decoder_;
    std::vector<uint8_t>* target_ = nullptr;
};

}  // namespace

void ReadJxlHeader(std::span<const uint8_t> file, TJxlHeader& header) {
    const TJxlDecoder decoder = NewJxlDecoder(
        file, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_BOX);
    if (!decoder ||
        jxllib::JxlDecoderSetDecompressBoxes(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS) {
        return;
    }
    TBoxReader boxes(decoder.get());
    for (;;) {
        switch (jxllib::JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info{};
                if (jxllib::JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return;
                TakeBasicInfo(info, header);
                header.sized = true;
                break;
            }
            case JXL_DEC_COLOR_ENCODING:
                TakeProfile(decoder.get(), header);
                break;
            case JXL_DEC_FRAME:
                ++header.frames;
                break;
            case JXL_DEC_BOX:
                boxes.Begin(header);
                break;
            case JXL_DEC_BOX_NEED_MORE_OUTPUT:
                if (boxes.Reading()) boxes.Grow();
                break;
            case JXL_DEC_SUCCESS:
                boxes.Finish();
                header.decodable = true;
                return;
            default:  // an error, or the file ends early: its first rows may still be there
                boxes.Finish();
                header.decodable = header.frames > 0;
                return;
        }
    }
}

}  // namespace velkaro
