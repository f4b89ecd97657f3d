// Written here because libheif 1.15 reads no tracks: a walk over box headers only, no codec.
#include "formats/heif/heiftracks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

// Boxes looked at in one container before giving up: real files have a handful.
constexpr int kMaxBoxesPerLevel = 256;
// moov, trak, mdia, minf, stbl, then the sample-size box.
constexpr std::array<const char*, 5> kPath = {"moov", "trak", "mdia", "minf", "stbl"};

struct TBox {
    char type[4] = {};
    int64_t contentStart = 0;
    int64_t end = 0;
};

// The box header at `at`; false when it does not fit before `limit`.
bool ReadBox(TStream& stream, int64_t at, int64_t limit, TBox& box) {
    uint8_t header[16];
    if (at + 8 > limit) return false;
    stream.SetPosition(at);
    if (stream.Read(header, 8) != 8) return false;
    std::memcpy(box.type, header + 4, 4);
    uint64_t size = GetBE32(header);
    box.contentStart = at + 8;
    if (size == 1) {
        if (stream.Read(header + 8, 8) != 8) return false;
        size = GetBE64(header + 8);
        box.contentStart = at + 16;
    } else if (size == 0) {
        size = static_cast<uint64_t>(limit - at);
    }
    if (size < static_cast<uint64_t>(box.contentStart - at) ||
        size > static_cast<uint64_t>(limit - at)) {
        return false;
    }
    box.end = at + static_cast<int64_t>(size);
    return true;
}

// The first box of `type` among the boxes in [start, limit).
bool FindBox(TStream& stream, int64_t start, int64_t limit, const char* type, TBox& found) {
    int64_t at = start;
    for (int i = 0; i < kMaxBoxesPerLevel && ReadBox(stream, at, limit, found); ++i) {
        if (std::memcmp(found.type, type, 4) == 0) return true;
        at = found.end;
    }
    return false;
}

int32_t SampleCount(TStream& stream, const TBox& table) {
    TBox box;
    for (const char* type : {"stsz", "stz2"}) {
        if (!FindBox(stream, table.contentStart, table.end, type, box)) continue;
        // Version and flags, the sample size (stz2: reserved and field size), the count.
        uint8_t fields[12];
        stream.SetPosition(box.contentStart);
        if (box.end - box.contentStart < 12 || stream.Read(fields, 12) != 12) return 0;
        return static_cast<int32_t>(std::min<uint32_t>(GetBE32(fields + 8), INT32_MAX));
    }
    return 0;
}

}  // namespace

int32_t CountSequenceFrames(TStream& stream) {
    const int64_t start = stream.Position();
    TBox box{{}, start, stream.Size()};
    bool found = true;
    for (const char* type : kPath) {
        found = found && FindBox(stream, box.contentStart, box.end, type, box);
    }
    const int32_t frames = found ? SampleCount(stream, box) : 0;
    stream.SetPosition(start);
    return frames;
}

}  // namespace velkaro
