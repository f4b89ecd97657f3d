// `velkaro info` fields of portable anymaps.
#include <string>

#include "formats/ioparams.h"
#include "formats/pnm/pnm.h"

namespace velkaro {

TFormatDetails AnymapDetails(const TIOParamsVals& params) {
    std::string comments;
    for (const std::string& line : params.PxmComments) {
        if (!comments.empty()) comments += " | ";
        comments += line;
    }
    return {Detail("comments", comments)};
}

}  // namespace velkaro
