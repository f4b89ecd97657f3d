#include "library/uDLL.h"

namespace velkaro {

// Placeholder until the document and the loaders land: every request fails.
ResizeResult Resize(const ResizeRequest&) noexcept {
    ResizeResult result;
    result.code = 3;
    return result;
}

}  // namespace velkaro
