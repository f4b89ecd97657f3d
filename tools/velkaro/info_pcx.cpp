// `velkaro info` lines of PCX and DCX files.
#include "formats/ioparams.h"
#include "tools/velkaro/info_details.h"

namespace velkaro::cli {

std::vector<InfoDetail> PcxDetails(const TIOParamsVals& params) {
    return {Detail("pcx_version", params.PcxVersion), Detail("colours", params.PaletteCount())};
}

std::vector<InfoDetail> DcxDetails(const TIOParamsVals& params) {
    std::vector<InfoDetail> details = PcxDetails(params);
    details.insert(details.begin(), Detail("page", params.DcxImageIndex));
    return details;
}

}  // namespace velkaro::cli
