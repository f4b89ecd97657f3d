// libFuzzer entry for EXIF blocks: any input parses without a crash; the texts of a block
// survive its rebuild, and a rebuilt block is a fixed point (numbers are normalised to the
// forms the builder writes on the first rebuild, and stay so).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/exif/exifblock.h"
#include "formats/exiftags.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"

namespace {

using namespace velkaro;

bool TextsEqual(const TIEExifFields& a, const TIEExifFields& b) {
    for (const auto table : {ExifIfd0Tags(), ExifSubIfdTags(), ExifGpsTags()}) {
        for (const TExifTag& item : table) {
            const bool same = std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string TIEExifFields::*> ||
                                  std::is_same_v<decltype(member),
                                                 std::u16string TIEExifFields::*>) {
                        return a.*member == b.*member;
                    } else {
                        return true;
                    }
                },
                item.field);
            if (!same) return false;
        }
    }
    // The comment as text: trailing zero bytes are padding, not characters.
    const auto comment = [](const TIEExifFields& fields) {
        std::string text = fields.ExifUserCommentCode + fields.ExifUserComment;
        text.erase(text.find_last_not_of('\0') + 1);
        return text;
    };
    return comment(a) == comment(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIOParamsVals first;
    if (!ParseExifBlock(std::span<const uint8_t>(data, size), first)) return 0;
    TIOParamsVals second;
    if (!ParseExifBlock(BuildExifBlock(first), second)) std::abort();
    if (!TextsEqual(first, second)) std::abort();
    const TIEBitmap* thumbnail = first.ExifThumbnail();
    const TIEBitmap* again = second.ExifThumbnail();
    if (thumbnail && !thumbnail->IsEmpty() &&
        (!again || again->Width() != thumbnail->Width() ||
         again->Height() != thumbnail->Height())) {
        std::abort();
    }
    const std::vector<uint8_t> normalised = BuildExifBlockWithoutThumbnail(second);
    TIOParamsVals third;
    ParseExifBlock(normalised, third);
    if (BuildExifBlockWithoutThumbnail(third) != normalised) std::abort();
    return 0;
}
