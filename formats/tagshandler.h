// Raw TIFF-style tag entries kept without interpretation (the maker note of an EXIF block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velkaro {

struct TIETagEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;           // TIFF field type 1..12
    uint32_t Count = 0;          // number of values of that type
    std::vector<uint8_t> Value;  // the value bytes, little-endian

    friend bool operator==(const TIETagEntry&, const TIETagEntry&) = default;
};

// Entries in the order they were read. A value type: copying copies every entry.
class TIETagsHandler {
  public:
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    const TIETagEntry& Entry(int32_t index) const {
        return entries_.at(static_cast<std::size_t>(index));
    }
    const std::vector<TIETagEntry>& Entries() const { return entries_; }

    void Add(TIETagEntry entry) { entries_.push_back(std::move(entry)); }
    void Clear() { entries_.clear(); }

    friend bool operator==(const TIETagsHandler&, const TIETagsHandler&) = default;

  private:
    std::vector<TIETagEntry> entries_;
};

}  // namespace velkaro
