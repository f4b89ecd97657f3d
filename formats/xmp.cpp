#include "formats/xmp.h"

#include <algorithm>
#include <string_view>

#include "formats/ioparams.h"

namespace velkaro {
namespace {

// The namespace URI that opens every XMP APP1 segment.
constexpr std::string_view kXmpSignature = "http://ns.adobe.com/xap/1.0/";
// Shorter segments are not taken for XMP, and only this much of the signature is compared.
constexpr size_t kShortestXmpBlock = 30;
constexpr size_t kComparedSignature = 24;

}  // namespace

std::optional<size_t> IsXmpBlock(std::span<const uint8_t> data) {
    if (data.size() < kShortestXmpBlock ||
        !std::equal(kXmpSignature.begin(), kXmpSignature.begin() + kComparedSignature,
                    data.begin())) {
        return std::nullopt;
    }
    const auto zero = std::find(data.begin(), data.end(), uint8_t{0});
    return zero == data.end() ? data.size() : static_cast<size_t>(zero - data.begin()) + 1;
}

void ParseXmpBlock(std::span<const uint8_t> data, TIOParamsVals& params) {
    const size_t start = IsXmpBlock(data).value_or(data.size());
    params.XmpPacket.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
}

std::vector<uint8_t> BuildXmpBlock(const TIOParamsVals& params) {
    std::vector<uint8_t> block(kXmpSignature.begin(), kXmpSignature.end());
    block.push_back(0);
    block.insert(block.end(), params.XmpPacket.begin(), params.XmpPacket.end());
    return block;
}

}  // namespace velkaro
