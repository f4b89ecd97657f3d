#include "formats/jpeg/jpegscan.h"

#include <array>
#include <cstring>

namespace velkaro {
namespace {

constexpr int kStartSearchSpan = 150;
constexpr int32_t kScanBufferSize = 8192;

// Whether a marker is followed by a length and a segment the scan steps over.
bool HasSkippableSegment(uint8_t marker) {
    return marker == 0xC4 || marker == 0xC8 || marker == 0xCC || marker == 0xDA ||
           (marker >= 0xDB && marker <= 0xDF) || marker == 0xE0 || marker == 0xE1 ||
           (marker >= 0xE3 && marker <= 0xFE);
}

bool EndsScan(uint8_t marker) {
    const bool frameHeader =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    return frameHeader || marker == 0xD9;
}

class TIccChunkCollector {
  public:
    // Takes one APP2 segment; true once every announced chunk is in.
    bool Take(const std::vector<uint8_t>& data) {
        static constexpr char kSignature[] = "ICC_PROFILE";
        if (data.size() < 14 || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0) {
            return false;
        }
        const uint8_t sequence = data[12];
        lastCount_ = data[13];
        // Sequence numbers start at 1; a chunk numbered 0 has no slot.
        if (sequence == 0) return false;
        auto& slot = slots_[sequence - 1];
        if (slot.empty()) ++kept_;
        slot.assign(data.begin() + 14, data.end());
        return kept_ == lastCount_;
    }

    std::vector<uint8_t> Joined() const {
        std::vector<uint8_t> profile;
        for (const auto& slot : slots_) profile.insert(profile.end(), slot.begin(), slot.end());
        return profile;
    }

  private:
    std::array<std::vector<uint8_t>, 255> slots_;
    int kept_ = 0;
    int lastCount_ = -1;
};

bool ReadByte(TStream& reader, uint8_t& byte) {
    return reader.Read(&byte, 1) == 1;
}

bool ReadLength(TStream& reader, int32_t& length) {
    uint8_t bytes[2];
    if (reader.Read(bytes, 2) != 2) return false;
    length = (bytes[0] << 8) | bytes[1];
    return length >= 2;
}

}  // namespace

int64_t FindJpegStart(TStream& stream) {
    const int64_t origin = stream.Position();
    std::array<uint8_t, kStartSearchSpan + 2> window{};
    const int64_t count = stream.Read(window.data(), static_cast<int64_t>(window.size()));
    stream.SetPosition(origin);
    for (int64_t q = 0; q + 2 < count && q < kStartSearchSpan; ++q) {
        if (window[q] == 0xFF && window[q + 1] == 0xD8 && window[q + 2] == 0xFF) return origin + q;
    }
    return -1;
}

std::vector<uint8_t> ReadJpegIccChunks(TStream& stream) {
    const int64_t origin = stream.Position();
    TIccChunkCollector chunks;
    {
        TIEBufferedReadStream reader(stream, kScanBufferSize, true);
        uint8_t byte = 0;
        std::vector<uint8_t> segment;
        while (ReadByte(reader, byte)) {
            if (byte != 0xFF) continue;
            uint8_t marker = 0;
            if (!ReadByte(reader, marker)) break;
            if (EndsScan(marker)) break;
            int32_t length = 0;
            if (marker == 0xE2) {
                if (!ReadLength(reader, length)) break;
                segment.resize(static_cast<size_t>(length - 2));
                if (reader.Read(segment.data(), length - 2) != length - 2) break;
                if (chunks.Take(segment)) break;
            } else if (HasSkippableSegment(marker)) {
                if (!ReadLength(reader, length)) break;
                reader.Seek(length - 2, TSeekOrigin::soCurrent);
            }
        }
    }
    stream.SetPosition(origin);
    return chunks.Joined();
}

}  // namespace velkaro
