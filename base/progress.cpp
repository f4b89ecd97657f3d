/*
 * Turns a load failure into a sentence for the user: a fixed phrase for each kind, followed by the
 * reader's own words after a colon when it gave any. The kind None yields an empty string.
 */
#include "base/progress.h"

namespace velkaro {

std::string DescribeLoadFailure(const TLoadFailure& failure) {
    std::string text;
    switch (failure.kind) {
        case TLoadFailureKind::None:
            return {};
        case TLoadFailureKind::UnknownType:
            text = "no picture format reads this file";
            break;
        case TLoadFailureKind::DamagedData:
            text = "the picture data are damaged";
            break;
        case TLoadFailureKind::UnsupportedVariant:
            text = "this kind of picture is not supported";
            break;
        case TLoadFailureKind::TooLarge:
            text = "the picture is too large";
            break;
        case TLoadFailureKind::OutOfMemory:
            text = "there is not enough memory for the picture";
            break;
    }
    // Example: DamagedData with "unknown compression 7" gives "the picture data are damaged:
    // unknown compression 7".
    if (!failure.words.empty()) text += ": " + failure.words;
    return text;
}

}  // namespace velkaro
