#include "processing/sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velkaro {
namespace {

// k = intensity / 10 as a double is exactly mantissa × 2^-shift (shift > 0 for every 32-bit
// intensity, 0 when k is 0), so (p - m) × k + p is exactly (A + p × 2^shift) / 2^shift with
// A = (p - m) × mantissa, |A| < 2^61.
struct TExactFactor {
    int64_t mantissa = 0;
    int shift = 0;
};

TExactFactor ExactFactor(int32_t intensity) {
    const double k = intensity / 10.0;
    if (k == 0) return {};
    int exponent = 0;
    const double fraction = std::frexp(k, &exponent);  // k = fraction × 2^exponent
    const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    return {mantissa, 53 - exponent};
}

// That quotient truncated toward zero is p + floor(A / 2^shift) where this is not negative,
// and at most 0 where it is: both clamp alike, and 64-bit integers suffice.
uint8_t Evaluate(const TExactFactor& factor, int32_t p, int32_t mean) {
    const int64_t value = p + ((int64_t{p - mean} * factor.mantissa) >> factor.shift);
    if (value < 0) return 0;
    if (value > 255) return 255;
    return static_cast<uint8_t>(value);
}

// Result of every (p, mean) pair, indexed [(p - mean + 255) × 256 + p].
std::vector<uint8_t> BuildResultTable(int32_t intensity) {
    const TExactFactor factor = ExactFactor(intensity);
    std::vector<uint8_t> table(511 * 256);
    for (int p = 0; p < 256; ++p) {
        for (int mean = 0; mean < 256; ++mean) {
            table[static_cast<size_t>(p - mean + 255) * 256 + p] = Evaluate(factor, p, mean);
        }
    }
    return table;
}

// floor(s / n) as (s × reciprocal) >> 40 for the sums that occur (s ≤ 255 × n); exact
// while n² × 255 < 2^40.
constexpr int64_t kMaxReciprocalDivisor = 65535;

uint64_t Reciprocal(int64_t n) {
    return ((uint64_t{1} << 40) + n - 1) / n;
}

}  // namespace

uint8_t SharpenedValue(int32_t intensity, int32_t p, int32_t mean) {
    return Evaluate(ExactFactor(intensity), p, mean);
}

void SharpenBitmap(TIEBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t intensity, int32_t neighbourhood,
                   const std::function<void(int32_t rowsDone)>& rowDone) {
    if (bitmap.PixelFormat() != ie24RGB) return;
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const int xEnd = std::min(x2, width) - 1;
    const int yEnd = std::min(y2, height) - 1;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    if (width <= 0 || height <= 0 || x1 > xEnd || y1 > yEnd) return;
    // A negative radius sums nothing, exactly like radius 0.
    const int64_t radius = std::max<int64_t>(neighbourhood / 2, 0);
    const int r = static_cast<int>(std::min<int64_t>(radius, std::max(width, height)));

    const std::vector<uint8_t> results = BuildResultTable(intensity);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const int ringRows = static_cast<int>(std::min<int64_t>(2 * int64_t{r} + 1, height));
    std::vector<uint8_t> ring(rowBytes * ringRows);  // unsharpened rows of the window
    auto ringRow = [&](int y) { return ring.data() + rowBytes * (y % ringRows); };
    std::vector<int64_t> windowSum(rowBytes, 0);  // per byte, over the window's rows
    // Per byte, prefix sums over columns of (window sum - the centre row), with one zero
    // pixel in front: prefix[(x + 1) × 3 + c] = sum over columns 0..x.
    std::vector<int64_t> prefix(rowBytes + 3, 0);
    std::vector<int32_t> columnCount(width);  // xb - xa per column
    for (int x = 0; x < width; ++x) {
        columnCount[x] = std::min(width - 1, x + r) - std::max(0, x - r);
    }
    std::vector<uint64_t> reciprocal(width);
    int reciprocalRows = -1;

    int windowFirst = std::max(0, y1 - r);
    int nextToLoad = windowFirst;
    for (int y = y1; y <= yEnd; ++y) {
        const int ya = std::max(0, y - r);
        const int yb = std::min(height - 1, y + r);
        for (; windowFirst < ya; ++windowFirst) {
            const uint8_t* leaving = ringRow(windowFirst);
            for (size_t i = 0; i < rowBytes; ++i) windowSum[i] -= leaving[i];
        }
        for (; nextToLoad <= yb; ++nextToLoad) {
            uint8_t* slot = ringRow(nextToLoad);
            std::memcpy(slot, bitmap.ScanRow(nextToLoad), rowBytes);
            for (size_t i = 0; i < rowBytes; ++i) windowSum[i] += slot[i];
        }
        const uint8_t* centre = ringRow(y);
        for (size_t i = 0; i < rowBytes; ++i) prefix[i + 3] = prefix[i] + windowSum[i] - centre[i];

        const int rowsSummed = yb - ya;
        if (rowsSummed != reciprocalRows) {
            reciprocalRows = rowsSummed;
            for (int x = 0; x < width; ++x) {
                const int64_t n = int64_t{columnCount[x]} * rowsSummed;
                reciprocal[x] = n > 0 && n <= kMaxReciprocalDivisor ? Reciprocal(n) : 0;
            }
        }
        uint8_t* out = bitmap.ScanRow(y);
        for (int x = x1; x <= xEnd; ++x) {
            const int xa = std::max(0, x - r);
            const int xb = std::min(width - 1, x + r);
            const int64_t n = int64_t{columnCount[x]} * rowsSummed;
            for (int c = 0; c < 3; ++c) {
                const size_t i = static_cast<size_t>(x) * 3 + c;
                const int64_t sum = prefix[static_cast<size_t>(xb + 1) * 3 + c] -
                                    prefix[static_cast<size_t>(xa) * 3 + c] -
                                    (windowSum[i] - centre[i]);
                int32_t mean = 0;
                if (reciprocal[x] != 0) {
                    mean = static_cast<int32_t>((static_cast<uint64_t>(sum) * reciprocal[x]) >> 40);
                } else if (n != 0) {
                    mean = static_cast<int32_t>(sum / n);
                }
                const int32_t p = centre[i];
                out[i] = results[static_cast<size_t>(p - mean + 255) * 256 + p];
            }
        }
        if (rowDone) rowDone(y - y1 + 1);
    }
    bitmap.ReleaseRows();
}

}  // namespace velkaro
