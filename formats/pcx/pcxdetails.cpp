// The fields `velkaro info` shows for PCX and DCX files.
#include "formats/ioparams.h"
#include "formats/pcx/pcx.h"

namespace velkaro {

TFormatDetails PcxDetails(const TIOParamsVals& params) {
    return {Detail("pcx_version", params.PcxVersion), Detail("colours", params.PaletteCount())};
}

TFormatDetails DcxDetails(const TIOParamsVals& params) {
    TFormatDetails details = PcxDetails(params);
    details.insert(details.begin(), Detail("page", params.DcxImageIndex));
    return details;
}

}  // namespace velkaro
