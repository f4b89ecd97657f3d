// The order in which a GIF frame's rows arrive.
#pragma once

#include <cstdint>

namespace velkaro {

// Walks the rows of a frame of `height` rows: top to bottom, or in the four interlace passes
// (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1). Row() is -1
// once every row has been visited.
class TGifRowOrder {
  public:
    TGifRowOrder(int64_t height, bool interlaced);

    int64_t Row() const { return row_; }
    void Next();

  private:
    // Moves to the first row of the next pass that has one inside the frame.
    void StartPass(int pass);

    int64_t height_;
    bool interlaced_;
    int pass_ = 0;
    int64_t row_ = 0;
};

}  // namespace velkaro
