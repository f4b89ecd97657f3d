// Resolution stored as pixels per metre (BMP headers, PNG pHYs chunks).
#pragma once

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace velkaro {

// Dots per inch, rounded to nearest with halves to the even neighbour: 2835 → 72, 3780 → 96.
inline int32_t DpiFromPixelsPerMetre(double pixelsPerMetre) {
    const double dpi = std::nearbyint(pixelsPerMetre / 100.0 * 2.54);
    return static_cast<int32_t>(std::clamp(dpi, -2147483648.0, 2147483647.0));
}

}  // namespace velkaro
