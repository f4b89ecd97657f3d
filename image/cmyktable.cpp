#include "image/cmyktable.h"

#include <lcms2.h>

#include <utility>

#include "image/cmykprofile.h"

namespace velkaro {

namespace {

constexpr int kChannelsOut = 3;

// The engine's fixed-point steps, repeated here so that the table's results are the
// engine's: scaling a value on a 0..65535 scale to 16.16 fixed point (multiplying by
// 65536 / 65535, rounded its way), rounding 16.16 to an integer, and the linear blend of
// two 16-bit values by a 16-bit fraction.
constexpr int64_t ToFixedDomain(int64_t value) {
    return value + (value + 0x7fff) / 0xffff;
}
constexpr int32_t RoundFixed(int64_t value) {
    return static_cast<int32_t>((value + 0x8000) >> 16);
}
constexpr uint16_t Blend(int32_t fraction, int32_t low, int32_t high) {
    return static_cast<uint16_t>(((int64_t{high - low} * fraction + 0x8000) >> 16) + low);
}

// Node i of n on the engine's 16-bit input scale: i * 65535 / (n - 1), rounded.
uint16_t NodeInput(int i, int nodes) {
    const int64_t span = nodes - 1;
    return static_cast<uint16_t>((2 * int64_t{i} * 0xffff + span) / (2 * span));
}

// The tetrahedron of the unit cube (in magenta, yellow, black) holding a point: from the
// low corner, one step along each axis in order of falling fraction. `offsets` are the
// three corners reached, `weights` the fractions of those steps.
struct Tetrahedron {
    std::array<uint32_t, 3> offsets;
    std::array<int32_t, 3> weights;
};

struct AxisStep {
    uint32_t size;
    int32_t fraction;
};

Tetrahedron Locate(uint32_t lowCorner, AxisStep a, AxisStep b, AxisStep c) {
    if (a.fraction < b.fraction) std::swap(a, b);
    if (b.fraction < c.fraction) std::swap(b, c);
    if (a.fraction < b.fraction) std::swap(a, b);
    const uint32_t first = lowCorner + a.size;
    const uint32_t second = first + b.size;
    return {{first, second, second + c.size}, {a.fraction, b.fraction, c.fraction}};
}

// One channel interpolated inside the tetrahedron, on the 16-bit output scale.
int32_t Interpolate(const uint16_t* slice, uint32_t lowCorner, const Tetrahedron& t, int channel) {
    const int32_t v0 = slice[lowCorner + channel];
    const int32_t v1 = slice[t.offsets[0] + channel];
    const int32_t v2 = slice[t.offsets[1] + channel];
    const int32_t v3 = slice[t.offsets[2] + channel];
    const int64_t rest = int64_t{v1 - v0} * t.weights[0] + int64_t{v2 - v1} * t.weights[1] +
                         int64_t{v3 - v2} * t.weights[2];
    return v0 + RoundFixed(ToFixedDomain(rest));
}

}  // namespace

CmykToRgbTable::CmykToRgbTable(int nodes)
    : nodes_(static_cast<size_t>(nodes) * nodes * nodes * nodes * kChannelsOut) {
    uint32_t stride = kChannelsOut;
    for (int channel = 3; channel >= 0; --channel, stride *= static_cast<uint32_t>(nodes)) {
        for (int byte = 0; byte < 256; ++byte) {
            // Complemented byte to ink, widened as the engine widens 8-bit input.
            const int32_t ink = (255 - byte) * 257;
            const int64_t position = ToFixedDomain(int64_t{ink} * (nodes - 1));
            AxisPosition& axis = axes_[channel][byte];
            axis.low = static_cast<uint32_t>(position >> 16) * stride;
            // Full ink sits on the last node; its zero fraction must not step past it.
            axis.high = axis.low + (ink == 0xffff ? 0 : stride);
            axis.fraction = static_cast<int32_t>(position & 0xffff);
        }
    }
}

std::unique_ptr<CmykToRgbTable> CmykToRgbTable::Sample(int nodes) {
    if (nodes < 2 || nodes > 256) return nullptr;
    // The engine fills its own grid by evaluating the profiles at full precision on these
    // nodes; asking its ready transform instead would interpolate, since node i lies at
    // i * 65535 / (nodes - 1), between two of its 16-bit input codes, and leave some
    // nodes a step off.
    const UniqueTransform transform =
        CreateCmykTransform(CmykDirection::ToSrgb, TYPE_CMYK_16, TYPE_RGB_16, cmsFLAGS_NOOPTIMIZE);
    if (!transform) return nullptr;
    std::unique_ptr<CmykToRgbTable> table(new CmykToRgbTable(nodes));

    // One cyan slice per engine call bounds the staging buffer.
    const size_t slicePixels = static_cast<size_t>(nodes) * nodes * nodes;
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
                       table->nodes_.data() + cyan * slicePixels * kChannelsOut,
                       static_cast<cmsUInt32Number>(slicePixels));
    }
    return table;
}

const CmykToRgbTable* CmykToRgbTable::Shared() {
    static const std::unique_ptr<CmykToRgbTable> shared = Sample(kSharedNodes);
    return shared.get();
}

void CmykToRgbTable::Convert(const uint8_t* cmyk, uint8_t* target, TIEColorRowFormat targetFormat,
                             int32_t count) const {
    const int red = targetFormat == crRGB ? 0 : 2;
    const uint16_t* nodes = nodes_.data();
    for (int32_t i = 0; i < count; ++i, cmyk += 4, target += 3) {
        // Like the engine: tetrahedral in magenta, yellow and black on the two cyan slices
        // around the pixel, then linear between the slices.
        const AxisPosition& c = axes_[0][cmyk[0]];
        const AxisPosition& m = axes_[1][cmyk[1]];
        const AxisPosition& y = axes_[2][cmyk[2]];
        const AxisPosition& k = axes_[3][cmyk[3]];
        const uint32_t lowCorner = m.low + y.low + k.low;
        const Tetrahedron t = Locate(lowCorner, {m.high - m.low, m.fraction},
                                     {y.high - y.low, y.fraction}, {k.high - k.low, k.fraction});
        const uint16_t* below = nodes + c.low;
        const uint16_t* above = nodes + c.high;
        for (int channel = 0; channel < kChannelsOut; ++channel) {
            const uint16_t value = Blend(c.fraction, Interpolate(below, lowCorner, t, channel),
                                         Interpolate(above, lowCorner, t, channel));
            // High byte, as the 8-bit result of the engine's 16-bit output.
            target[channel == 0   ? red
                   : channel == 2 ? 2 - red
                                  : 1] = static_cast<uint8_t>(value >> 8);
        }
    }
}

}  // namespace velkaro
