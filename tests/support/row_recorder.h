// A row stream that keeps every row it is sent, for readers that stream their rows.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/readoptions.h"

namespace velkaro::testing {

class TRowRecorder final : public TRowStream {
  public:
    bool Begin(int32_t width, int32_t height) override {
        width_ = width;
        height_ = height;
        return true;
    }
    void Row(int32_t y, const uint8_t* pixels) override {
        order.push_back(y);
        rows.emplace_back(pixels, pixels + static_cast<size_t>(width_) * 3);
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    std::vector<int32_t> order;              // row numbers as they came
    std::vector<std::vector<uint8_t>> rows;  // B,G,R bytes

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace velkaro::testing
