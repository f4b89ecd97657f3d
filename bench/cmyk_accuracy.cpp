// How far the CMYK -> RGB table strays from the colour engine's own transform (8-bit
// complemented CMYK in, 16-bit R,G,B out, high byte kept): mean and largest difference per
// channel over every combination of the levels 0, step, 2 * step, ... (and 255) of C, M, Y
// and K.
//   cmyk_accuracy [STEP [NODES [portable]]]
// Defaults: step 3 (86^4 inputs), the shared table's nodes, the fastest kernel here.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/cmykprofile.h"
#include "image/cmyktable.h"

namespace velkaro {
namespace {

struct ChannelDifference {
    uint64_t sum = 0;
    int largest = 0;
};

int Run(int step, int nodes, CmykToRgbTable::Kernel kernel) {
    const UniqueTransform engine =
        CreateCmykTransform(CmykDirection::ToSrgb, TYPE_CMYK_8_REV, TYPE_RGB_16);
    const std::unique_ptr<CmykToRgbTable> table = CmykToRgbTable::Sample(nodes);
    if (!engine || !table) {
        std::fprintf(stderr, "CMYK profile or colour engine missing\n");
        return 1;
    }
    std::vector<uint8_t> levels;
    for (int level = 0; level < 255; level += step) levels.push_back(static_cast<uint8_t>(level));
    levels.push_back(255);

    // One batch per (C, M) pair: every Y and K level behind it.
    const size_t batch = levels.size() * levels.size();
    std::vector<uint8_t> cmyk(batch * 4), fromTable(batch * 3);
    std::vector<uint16_t> fromEngine(batch * 3);
    std::array<ChannelDifference, 3> channels{};
    for (uint8_t c : levels) {
        for (uint8_t m : levels) {
            uint8_t* pixel = cmyk.data();
            for (uint8_t y : levels)
                for (uint8_t k : levels)
                    for (uint8_t channel : {c, m, y, k}) *pixel++ = channel;
            cmsDoTransform(engine.get(), cmyk.data(), fromEngine.data(),
                           static_cast<cmsUInt32Number>(batch));
            table->Convert(cmyk.data(), fromTable.data(), crRGB, static_cast<int32_t>(batch),
                           kernel);
            for (size_t i = 0; i < batch * 3; ++i) {
                const int difference = std::abs((fromEngine[i] >> 8) - fromTable[i]);
                ChannelDifference& channel = channels[i % 3];
                channel.sum += static_cast<uint64_t>(difference);
                channel.largest = std::max(channel.largest, difference);
            }
        }
    }
    const double inputs = static_cast<double>(batch) * static_cast<double>(batch);
    std::printf(
        "%zu levels per channel (step %d), %.0f inputs, table of %d nodes per channel, "
        "%s kernel\n",
        levels.size(), step, inputs, nodes,
        kernel == CmykToRgbTable::Kernel::Avx2 ? "AVX2" : "portable");
    const char* names[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i)
        std::printf("%s: mean difference %.6f, largest %d\n", names[i],
                    static_cast<double>(channels[i].sum) / inputs, channels[i].largest);
    return 0;
}

}  // namespace
}  // namespace velkaro

int main(int argc, char** argv) {
    using Kernel = velkaro::CmykToRgbTable::Kernel;
    const int step = argc > 1 ? std::atoi(argv[1]) : 3;
    const int nodes = argc > 2 ? std::atoi(argv[2]) : velkaro::CmykToRgbTable::kSharedNodes;
    const bool portable = argc > 3 && std::strcmp(argv[3], "portable") == 0;
    if (step < 1 || step > 255 || nodes < 2 || nodes > 33 || (argc > 3 && !portable)) {
        std::fprintf(stderr, "usage: cmyk_accuracy [STEP 1..255 [NODES 2..33 [portable]]]\n");
        return 2;
    }
    const Kernel kernel = portable || !velkaro::CmykToRgbTable::KernelAvailable(Kernel::Avx2)
                              ? Kernel::Portable
                              : Kernel::Avx2;
    return velkaro::Run(step, nodes, kernel);
}
