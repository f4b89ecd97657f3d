// A row stream for the fuzz targets of readers that can stream their rows: it reads every byte
// it is handed (so a short row is a stray read the sanitizers see) and aborts when the reader
// breaks the stream's contract (rows out of order, past the height, or before Begin).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/readoptions.h"
#include "image/colorrow.h"

namespace velkaro {

class TCheckedRowStream final : public TRowStream {
  public:
    explicit TCheckedRowStream(bool takesInks) : takesInks_(takesInks) {}

    bool Begin(int32_t width, int32_t height) override {
        if (begun_ || width <= 0 || height <= 0) std::abort();
        begun_ = true;
        width_ = width;
        height_ = height;
        converted_.resize(static_cast<size_t>(width) * 3);
        return true;
    }
    void Row(int32_t y, const uint8_t* pixels) override {
        Take(y, pixels, static_cast<size_t>(width_) * 3);
    }
    bool TakesInks() const override { return takesInks_; }
    void CmykRow(int32_t y, const uint8_t* inks, void* context) override {
        if (!takesInks_) std::abort();
        ConvertColorRow(inks, crCMYK, converted_.data(), crBGR, width_, context);
        Take(y, converted_.data(), converted_.size());
    }

  private:
    void Take(int32_t y, const uint8_t* bytes, size_t count) {
        if (!begun_ || y != next_ || y >= height_) std::abort();
        ++next_;
        uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum += bytes[i];
        // Branching on the sum makes memcheck-style tools see a row's undefined bytes too.
        if (sum == UINT32_MAX) std::abort();
    }

    bool takesInks_;
    bool begun_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t next_ = 0;
    std::vector<uint8_t> converted_;
};

}  // namespace velkaro
