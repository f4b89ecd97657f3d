#include "formats/iptc.h"

#include <stdexcept>

namespace velkaro {

const TIEIPTCInfoList::TItem& TIEIPTCInfoList::At(int32_t index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("IPTC index out of range");
    return items_[static_cast<size_t>(index)];
}

std::vector<TIEIPTCInfoList::TItem>::iterator TIEIPTCInfoList::Position(int32_t index,
                                                                        bool allowEnd) {
    if (index < 0 || index > Count() || (!allowEnd && index == Count())) {
        throw std::out_of_range("IPTC index out of range");
    }
    return items_.begin() + index;
}

std::string TIEIPTCInfoList::StringItem(int32_t index) const {
    const TItem& item = At(index);
    return std::string(item.data.begin(), item.data.end());
}

int32_t TIEIPTCInfoList::IndexOf(uint8_t record, uint8_t dataset) const {
    for (int32_t i = 0; i < Count(); ++i) {
        if (items_[static_cast<size_t>(i)].record == record &&
            items_[static_cast<size_t>(i)].dataset == dataset) {
            return i;
        }
    }
    return -1;
}

int32_t TIEIPTCInfoList::AddData(uint8_t record, uint8_t dataset, std::span<const uint8_t> data) {
    items_.push_back(TItem{record, dataset, {data.begin(), data.end()}});
    changed_ = true;
    return Count() - 1;
}

int32_t TIEIPTCInfoList::AddStringItem(uint8_t record, uint8_t dataset, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return AddData(record, dataset, {bytes, text.size()});
}

void TIEIPTCInfoList::InsertData(int32_t index, uint8_t record, uint8_t dataset,
                                 std::span<const uint8_t> data) {
    const auto position = Position(index, true);
    items_.insert(position, TItem{record, dataset, {data.begin(), data.end()}});
    changed_ = true;
}

void TIEIPTCInfoList::SetData(int32_t index, std::span<const uint8_t> data) {
    // Copy first: `data` may point into the item being replaced.
    std::vector<uint8_t> copy(data.begin(), data.end());
    Position(index, false)->data = std::move(copy);
    changed_ = true;
}

void TIEIPTCInfoList::DeleteItem(int32_t index) {
    items_.erase(Position(index, false));
    changed_ = true;
}

void TIEIPTCInfoList::Clear() {
    items_.clear();
    changed_ = true;
}

}  // namespace velkaro
