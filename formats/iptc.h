// IPTC datasets (record number, dataset number, data bytes) as kept with a picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro {

// An ordered list of datasets plus a changed flag that tells the JPEG writer to rebuild the
// IPTC block instead of writing the one read from the file. Every change of content (add,
// insert, replace, delete, clear) sets the flag; a new list has it clear, and the block
// parser clears it once it has filled the list. A value type: copying copies the flag too.
class TIEIPTCInfoList {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

    // Item accessors; an index outside 0..Count()-1 raises std::out_of_range.
    uint8_t RecordNumber(int32_t index) const { return At(index).record; }
    uint8_t DataSet(int32_t index) const { return At(index).dataset; }
    std::span<const uint8_t> Data(int32_t index) const { return At(index).data; }
    // The data bytes as text (IPTC text datasets carry no terminator).
    std::string StringItem(int32_t index) const;

    // Index of the first dataset record:dataset, or -1.
    int32_t IndexOf(uint8_t record, uint8_t dataset) const;

    // Appends a dataset; returns its index.
    int32_t AddData(uint8_t record, uint8_t dataset, std::span<const uint8_t> data);
    int32_t AddStringItem(uint8_t record, uint8_t dataset, std::string_view text);
    // Inserts before `index` (0..Count()).
    void InsertData(int32_t index, uint8_t record, uint8_t dataset, std::span<const uint8_t> data);
    // Replaces the data of an existing dataset.
    void SetData(int32_t index, std::span<const uint8_t> data);
    void DeleteItem(int32_t index);
    void Clear();
    void Assign(const TIEIPTCInfoList& other) { *this = other; }

    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    friend bool operator==(const TIEIPTCInfoList&, const TIEIPTCInfoList&) = default;

  private:
    struct TItem {
        uint8_t record = 0;
        uint8_t dataset = 0;
        std::vector<uint8_t> data;
        friend bool operator==(const TItem&, const TItem&) = default;
    };
    const TItem& At(int32_t index) const;
    std::vector<TItem>::iterator Position(int32_t index, bool allowEnd);

    std::vector<TItem> items_;
    bool changed_ = false;
};

// Fills `list` with the datasets of an IPTC block (bare, or inside a "Photoshop 3.0" resource
// block). The list is cleared first and its changed flag is clear afterwards. Result: at least
// one dataset was found.
bool ParseIptcBlock(TIEIPTCInfoList& list, std::span<const uint8_t> data);

// The datasets of `list` as a block: with `forJpeg` a "Photoshop 3.0" block holding one IPTC
// resource (the data of a JPEG APP13 segment), otherwise the bare datasets led by the record
// version (the form TIFF files store). Dataset 2:00 and datasets without data are left out
// (the record version is written by the TIFF form itself). Empty when the list is.
std::vector<uint8_t> BuildIptcBlock(const TIEIPTCInfoList& list, bool forJpeg);

}  // namespace velkaro
