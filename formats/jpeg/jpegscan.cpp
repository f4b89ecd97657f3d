/*
 * Reads JPEG bytes directly: FindJpegStart looks for the start-of-image marker near the position.
 * ReadJpegIccChunks steps from marker to marker, skips length-carrying segments and passes each
 * APP2 segment to TIccChunkCollector. It stops at a frame header, the end-of-image marker, the end
 * of data, or once every announced ICC chunk is in. Both functions put the stream back where it
 * was.
 */
#include "formats/jpeg/jpegscan.h"

#include <array>
#include <cstring>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {
namespace {

// Offsets 0 to 149 are tried as starts; the window holds two more bytes so that a match at 149 can
// be checked whole.
constexpr int kStartSearchSpan = 150;
constexpr int32_t kScanBufferSize = 8192;

// Whether a marker is followed by a length and a segment the scan steps over.
bool HasSkippableSegment(uint8_t marker) {
    return marker == 0xC4 || marker == 0xC8 || marker == 0xCC || marker == 0xDA ||
           (marker >= 0xDB && marker <= 0xDF) || marker == 0xE0 || marker == 0xE1 ||
           (marker >= 0xE3 && marker <= 0xFE);
}

// C0 to CF are frame headers except C4 and CC, which carry tables, and the reserved C8; D9 ends
// the image.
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
        // sizeof counts the terminating zero, so all 12 bytes of "ICC_PROFILE" and its zero must
        // match; bytes 12 and 13 hold the chunk's number and the chunk count.
        if (data.size() < 14 || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0) {
            return false;
        }
        const uint8_t sequence = data[12];
        lastCount_ = data[13];
        // Sequence numbers start at 1; a chunk numbered 0 has no slot.
        if (sequence == 0) return false;
        auto& slot = slots_[sequence - 1];
        // A repeated number replaces the slot's bytes without being counted twice. The count
        // compared is the latest chunk's: with a count of 2, chunk 1 gives kept 1 and chunk 2
        // gives kept 2, which ends the scan.
        if (slot.empty()) ++kept_;
        slot.assign(data.begin() + 14, data.end());
        return kept_ == lastCount_;
    }

    std::vector<uint8_t> Joined() const {
        std::vector<uint8_t> profile;
        // Slots are joined in number order and empty ones add nothing, so gaps in the numbering
        // just close up.
        for (const auto& slot : slots_) profile.insert(profile.end(), slot.begin(), slot.end());
        return profile;
    }

  private:
    std::array<std::vector<uint8_t>, 255> slots_;
    int kept_ = 0;
    int lastCount_ = -1;
};

// A segment's length field, which counts itself; false at the end of the data or for a
// length too small to count itself.
bool ReadLength(TBoundedReader& reader, int32_t& length) {
    length = reader.U16BE();
    return !reader.HitEnd() && length >= 2;
}

}  // namespace

int64_t FindJpegStart(TStream& stream) {
    const int64_t origin = stream.Position();
    std::array<uint8_t, kStartSearchSpan + 2> window{};
    const int64_t count = TBoundedReader(stream).ReadZeroFilled(window);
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
        TIEBufferedReadStream buffered(stream, kScanBufferSize, true);
        TBoundedReader reader(buffered);
        while (true) {
            const uint8_t byte = reader.U8();
            if (reader.HitEnd()) break;
            if (byte != 0xFF) continue;
            const uint8_t marker = reader.U8();
            if (reader.HitEnd() || EndsScan(marker)) break;
            int32_t length = 0;
            if (marker == 0xE2) {
                if (!ReadLength(reader, length)) break;
                const std::vector<uint8_t> segment = reader.ReadBytes(length - 2);
                if (reader.HitEnd()) break;
                if (chunks.Take(segment)) break;
            } else if (HasSkippableSegment(marker)) {
                if (!ReadLength(reader, length)) break;
                reader.Skip(length - 2);
            }
        }
    }
    // Restored after the buffered stream has gone, since that stream may have read past what the
    // scan used.
    stream.SetPosition(origin);
    return chunks.Joined();
}

}  // namespace velkaro
