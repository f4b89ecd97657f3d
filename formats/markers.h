// The JPEG APPn and comment segments kept from a read and written back by the next save.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velkaro {

inline constexpr uint8_t kMarkerAPP0 = 0xE0;
inline constexpr uint8_t kMarkerAPP1 = 0xE1;
inline constexpr uint8_t kMarkerAPP2 = 0xE2;
inline constexpr uint8_t kMarkerAPP13 = 0xED;
inline constexpr uint8_t kMarkerAPP14 = 0xEE;
inline constexpr uint8_t kMarkerAPP15 = 0xEF;
inline constexpr uint8_t kMarkerCOM = 0xFE;

// Longest data block one entry holds: a segment length is a 16-bit number.
inline constexpr int64_t kMaxMarkerDataLength = 65535;

// True when `data`, read as zero-terminated text, is exactly `text` (the way segment
// signatures such as "Exif" and "ICC_PROFILE" are recognised). Never reads past the block.
bool MarkerDataIsText(std::span<const uint8_t> data, const char* text);

// True when an APP1 block holds EXIF data.
inline bool IsExifBlock(std::span<const uint8_t> data) {
    return MarkerDataIsText(data, "Exif");
}

// An ordered list of (marker code, data) entries. Codes 0xE0..0xEF are APP0..APP15, 0xFE is
// COM; any other code is accepted. The data exclude the marker and the length bytes.
// A value type: copying the list copies every data block.
class TIEMarkerList {
  public:
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

    // Entry accessors; an index outside 0..Count()-1 raises std::out_of_range.
    uint8_t MarkerCode(int32_t index) const { return At(index).code; }
    std::span<const uint8_t> MarkerData(int32_t index) const { return At(index).data; }
    uint16_t MarkerLength(int32_t index) const {
        return static_cast<uint16_t>(At(index).data.size());
    }

    // Index of the first entry with that code, or -1.
    int32_t IndexOfMarker(uint8_t code) const;

    // Appends a copy of `data`; returns its index. Blocks longer than kMaxMarkerDataLength
    // are refused (result -1, list unchanged): they could be neither reported nor written.
    int32_t AddMarker(uint8_t code, std::span<const uint8_t> data);
    // Inserts a copy of `data` before entry `index` (0..Count()); false when refused as above.
    bool InsertMarker(int32_t index, uint8_t code, std::span<const uint8_t> data);
    // Replaces entry `index` by a copy of `data`; false when refused as above.
    bool SetMarker(int32_t index, uint8_t code, std::span<const uint8_t> data);
    void DeleteMarker(int32_t index);
    void ClearMarkers() { entries_.clear(); }
    void AssignMarkers(const TIEMarkerList& other) { entries_ = other.entries_; }

    // Deletes the first APP1 entry holding an EXIF block; false when there was none.
    bool DeleteExifMarker();

    // Puts the entries into writing order: by marker code, APP2 "ICC_PROFILE" chunks by their
    // sequence number, the first EXIF APP1 ahead of the other APP1 entries. Entries that
    // compare equal keep their order (several COM or XMP segments stay as read).
    void SortMarkers();

    friend bool operator==(const TIEMarkerList&, const TIEMarkerList&) = default;

  private:
    struct TEntry {
        uint8_t code = 0;
        std::vector<uint8_t> data;
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    const TEntry& At(int32_t index) const;
    static bool Fits(std::span<const uint8_t> data) {
        return static_cast<int64_t>(data.size()) <= kMaxMarkerDataLength;
    }

    std::vector<TEntry> entries_;
};

}  // namespace velkaro
