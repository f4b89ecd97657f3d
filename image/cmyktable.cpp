#include "image/cmyktable.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>

#include "image/cmykprofile.h"

namespace velkaro {

namespace {

constexpr int kFewestNodes = 2;
constexpr int kMostNodes = 33;
constexpr uint32_t kChannelsOut = 3;

// The largest tetrahedral sum the kernels' 32-bit arithmetic rounds exactly.
constexpr int64_t kLargestRest = (int64_t{1} << 31) - (int64_t{1} << 17);

// The engine's conversion of a value on a 0..65535 scale times (nodes - 1) to a 16.16
// grid position.
constexpr int64_t ToFixedDomain(int64_t value) {
    return value + (value + 0x7fff) / 0xffff;
}

// Node i of n on the engine's 16-bit input scale: i * 65535 / (n - 1), rounded.
uint16_t NodeInput(int i, int nodes) {
    const int64_t span = nodes - 1;
    return static_cast<uint16_t>((2 * int64_t{i} * 0xffff + span) / (2 * span));
}

// R,G,B of every node (cyan outermost, black innermost) as the engine computes them; empty
// when the profile or the engine is unavailable.
std::vector<uint16_t> SampleEngine(int nodes) {
    // The engine fills its own grid by evaluating the profiles at full precision on these
    // nodes; asking its ready transform instead would interpolate, since node i lies at
    // i * 65535 / (nodes - 1), between two of its 16-bit input codes, and leave some
    // nodes a step off.
    const UniqueTransform transform =
        CreateCmykTransform(CmykDirection::ToSrgb, TYPE_CMYK_16, TYPE_RGB_16, cmsFLAGS_NOOPTIMIZE);
    if (!transform) return {};
    const size_t slicePixels = static_cast<size_t>(nodes) * nodes * nodes;
    std::vector<uint16_t> samples(nodes * slicePixels * kChannelsOut);
    // One cyan slice per engine call bounds the staging buffer.
    std::vector<uint16_t> inks;
    inks.reserve(slicePixels * 4);
    for (int cyan = 0; cyan < nodes; ++cyan) {
        inks.clear();
        for (int magenta = 0; magenta < nodes; ++magenta)
            for (int yellow = 0; yellow < nodes; ++yellow)
                for (int black = 0; black < nodes; ++black)
                    for (int node : {cyan, magenta, yellow, black})
                        inks.push_back(NodeInput(node, nodes));
        cmsDoTransform(transform.get(), inks.data(),
                       samples.data() + cyan * slicePixels * kChannelsOut,
                       static_cast<cmsUInt32Number>(slicePixels));
    }
    return samples;
}

}  // namespace

CmykToRgbTable::CmykToRgbTable(int nodes)
    : nodes_(nodes), fastest_(KernelAvailable(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Portable) {
    const auto padded = static_cast<uint32_t>(nodes + 1);
    const std::array<uint32_t, 4> strides{padded * padded * padded * kNodeWidth,
                                          padded * padded * kNodeWidth, padded * kNodeWidth,
                                          kNodeWidth};
    grid_.assign(static_cast<size_t>(nodes) * strides[0], 0);
    for (size_t axis = 0; axis < 4; ++axis) {
        for (int byte = 0; byte < 256; ++byte) {
            // Complemented byte to ink, widened as the engine widens 8-bit input.
            const int32_t ink = (255 - byte) * 257;
            const int64_t position = ToFixedDomain(int64_t{ink} * (nodes - 1));
            const auto fraction = static_cast<uint64_t>(position & 0xffff);
            // Both cyan slices sit in one node, so cyan needs no step.
            const uint32_t step = axis == 0 ? 0 : strides[axis];
            CmykAxisEntry& entry = axes_[axis][byte];
            entry.offset = static_cast<uint32_t>(position >> 16) * strides[axis];
            entry.key = fraction << 32 | step;
            entry.fraction = static_cast<int32_t>(fraction);
        }
    }
}

bool CmykToRgbTable::Fill(const std::vector<uint16_t>& samples) {
    const int n = nodes_;
    const auto sample = [&samples, n](int c, int m, int y, int k) {
        return samples.data() + static_cast<size_t>(((c * n + m) * n + y) * n + k) * kChannelsOut;
    };
    // The steepest steps between neighbours along magenta, yellow and black bound every
    // tetrahedral sum.
    std::array<int64_t, 3> steepest{};
    for (int c = 0; c < n; ++c)
        for (int m = 0; m < n; ++m)
            for (int y = 0; y < n; ++y)
                for (int k = 0; k < n; ++k) {
                    const uint16_t* here = sample(c, m, y, k);
                    const std::array<const uint16_t*, 3> neighbours{
                        m + 1 < n ? sample(c, m + 1, y, k) : here,
                        y + 1 < n ? sample(c, m, y + 1, k) : here,
                        k + 1 < n ? sample(c, m, y, k + 1) : here};
                    for (size_t axis = 0; axis < 3; ++axis)
                        for (uint32_t channel = 0; channel < kChannelsOut; ++channel)
                            steepest[axis] = std::max<int64_t>(
                                steepest[axis],
                                std::abs(neighbours[axis][channel] - here[channel]));
                }
    if ((steepest[0] + steepest[1] + steepest[2]) * 0xffff > kLargestRest) return false;

    const int padded = n + 1;
    uint16_t* node = grid_.data();
    for (int c = 0; c < n; ++c)
        for (int m = 0; m < padded; ++m)
            for (int y = 0; y < padded; ++y)
                for (int k = 0; k < padded; ++k, node += kNodeWidth) {
                    const int mm = std::min(m, n - 1), yy = std::min(y, n - 1),
                              kk = std::min(k, n - 1);
                    const uint16_t* here = sample(c, mm, yy, kk);
                    const uint16_t* next = sample(std::min(c + 1, n - 1), mm, yy, kk);
                    for (uint32_t channel = 0; channel < kChannelsOut; ++channel) {
                        node[channel] = here[channel];
                        node[kNextCyanSlice + channel] = next[channel];
                    }
                }
    return true;
}

std::unique_ptr<CmykToRgbTable> CmykToRgbTable::Sample(int nodes) {
    if (nodes < kFewestNodes || nodes > kMostNodes) return nullptr;
    const std::vector<uint16_t> samples = SampleEngine(nodes);
    if (samples.empty()) return nullptr;
    std::unique_ptr<CmykToRgbTable> table(new CmykToRgbTable(nodes));
    if (!table->Fill(samples)) return nullptr;
    return table;
}

const CmykToRgbTable* CmykToRgbTable::Shared() {
    static const std::unique_ptr<CmykToRgbTable> shared = Sample(kSharedNodes);
    return shared.get();
}

bool CmykToRgbTable::KernelAvailable(Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::Avx2) return __builtin_cpu_supports("avx2");
#endif
    return kernel == Kernel::Portable;
}

void CmykToRgbTable::Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                             int32_t count) const {
    Convert(cmyk, target, targetFormat, count, fastest_);
}

void CmykToRgbTable::Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                             int32_t count, [[maybe_unused]] Kernel kernel) const {
    const CmykGrid grid{grid_.data(), &axes_};
#if defined(__x86_64__)
    if (kernel == Kernel::Avx2 && fastest_ == Kernel::Avx2) {
        ConvertCmykRowAvx2(grid, cmyk, target, targetFormat, count);
        return;
    }
#endif
    ConvertCmykRowPortable(grid, cmyk, target, targetFormat, count);
}

}  // namespace velkaro
