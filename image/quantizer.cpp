/*
 * Reduces 24-bit B,G,R pixels to a palette of at most maxColors entries. AddRow must see every row
 * first; it fills a histogram of 32 x 32 x 32 cells (5 bits per channel) and, alongside, a table
 * of exact colours until they outnumber the palette. Build keeps the exact colours when they fit,
 * or else runs a median cut over the histogram. MapRow, called after Build on the same pixels,
 * looks colours up in the exact table or in the per-cell index table the median cut built.
 */
#include "image/quantizer.h"

#include <algorithm>
#include <limits>

namespace velkaro {

namespace {

constexpr int kCellBits = 5;
constexpr int kSide = 1 << kCellBits;
constexpr int kCells = kSide * kSide * kSide;

// Keeps the top 5 bits of each channel. r 200, g 100, b 7 give cells 25, 12, 0 and index 25 << 10
// | 12 << 5 = 25984.
constexpr int CellOf(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<int>(((r >> 3) << (2 * kCellBits)) | ((g >> 3) << kCellBits) | (b >> 3));
}
// Takes cell coordinates already in 0..31, not 8-bit channels.
constexpr int CellAt(int r, int g, int b) {
    return (r << (2 * kCellBits)) | (g << kCellBits) | b;
}

// Packs B,G,R bytes as 0xRRGGBB, so keys fit in 24 bits and cannot equal kEmpty.
constexpr uint32_t Key(const uint8_t* bgr) {
    return (static_cast<uint32_t>(bgr[2]) << 16) | (static_cast<uint32_t>(bgr[1]) << 8) | bgr[0];
}

// A box of histogram cells, bounds inclusive per axis (0 red, 1 green, 2 blue).
struct Box {
    std::array<int, 3> low{};
    std::array<int, 3> high{};
    uint64_t count = 0;
    // True when the box spans more than one cell along some axis.
    bool Splittable() const { return low != high; }
};

}  // namespace

// Pixel counts and channel sums per 15-bit cell.
struct TIEQuantizer::Histogram {
    // 32768 cells; counts and sums come to 1 MiB on the heap. Sums are in red, green, blue order.
    std::vector<uint64_t> count = std::vector<uint64_t>(kCells);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kCells);
};

// The distinct colours seen so far, while there are no more than the palette holds: a small
// open-addressing table from colour to palette index.
class TIEQuantizer::ExactColors {
  public:
    explicit ExactColors(int32_t limit) : limit_(limit) {}

    // False once more than `limit` distinct colours were seen.
    bool Add(uint32_t key) {
        // Once overflowed, the table stops growing for good and Build falls back to median cut.
        if (overflow_) return false;
        size_t slot = Find(key);
        if (keys_[slot] == key) return true;
        if (static_cast<int32_t>(colors_.size()) == limit_) {
            overflow_ = true;
            return false;
        }
        keys_[slot] = key;
        // The index is the insertion order, which Build reuses as the palette order, so IndexOf
        // names the matching entry. With a limit of at most 256, it fits a byte.
        indexes_[slot] = static_cast<uint8_t>(colors_.size());
        colors_.push_back(key);
        return true;
    }
    bool Overflow() const { return overflow_; }
    const std::vector<uint32_t>& Colors() const { return colors_; }
    // A key never added finds an empty slot and yields index 0.
    uint8_t IndexOf(uint32_t key) const { return indexes_[Find(key)]; }

  private:
    static constexpr size_t kSlots = 1024;  // more than twice the largest palette
    static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();

    size_t Find(uint32_t key) const {
        // The multiplication wraps modulo 2^32 and the shift keeps 10 bits, 0..1023. At most 256
        // keys sit in 1024 slots, so a free slot exists and probing ends.
        size_t slot = (key * 2654435761u) >> 22;  // top 10 bits of a multiplicative hash
        while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
        return slot;
    }

    int32_t limit_;
    bool overflow_ = false;
    std::array<uint32_t, kSlots> keys_ = MakeEmpty();
    std::array<uint8_t, kSlots> indexes_{};
    std::vector<uint32_t> colors_;

    static std::array<uint32_t, kSlots> MakeEmpty() {
        std::array<uint32_t, kSlots> keys;
        keys.fill(kEmpty);
        return keys;
    }
};

TIEQuantizer::TIEQuantizer(int32_t maxColors)
    : maxColors_(std::clamp(maxColors, 1, 256)),
      histogram_(std::make_unique<Histogram>()),
      exact_(std::make_unique<ExactColors>(maxColors_)) {}

TIEQuantizer::~TIEQuantizer() = default;

// The histogram is filled even while the exact table keeps up, since whether median cut is needed
// is known only after the last row.
void TIEQuantizer::AddRow(const uint8_t* bgr, int32_t width) {
    Histogram& h = *histogram_;
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
        const int cell = CellOf(bgr[2], bgr[1], bgr[0]);
        ++h.count[cell];
        h.sum[cell][0] += bgr[2];
        h.sum[cell][1] += bgr[1];
        h.sum[cell][2] += bgr[0];
        exact_->Add(Key(bgr));
    }
}

void TIEQuantizer::Build() {
    palette_.clear();
    if (!exact_->Overflow()) {
        exactMapping_ = true;
        // TRGB holds b, g, r in that order, and the key's low byte is blue.
        for (uint32_t key : exact_->Colors())
            palette_.push_back(TRGB{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                    static_cast<uint8_t>(key >> 16)});
        // The exact palette has one entry per distinct colour, which may be fewer than maxColors.
        return;
    }
    BuildMedianCut();
}

void TIEQuantizer::BuildMedianCut() {
    const Histogram& h = *histogram_;
    auto forEachCell = [&](const Box& box, auto&& visit) {
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) visit(r, g, b, CellAt(r, g, b));
    };
    // Shrinks a box to the cells that hold pixels and recounts it.
    auto shrink = [&](Box& box) {
        // Bounds start inverted so the first occupied cell sets both. After shrinking, each end of
        // each axis touches an occupied cell, so both halves of a later split hold pixels.
        Box tight{{kSide, kSide, kSide}, {-1, -1, -1}, 0};
        forEachCell(box, [&](int r, int g, int b, int cell) {
            if (!h.count[cell]) return;
            const std::array<int, 3> at{r, g, b};
            for (int axis = 0; axis < 3; ++axis) {
                tight.low[axis] = std::min(tight.low[axis], at[axis]);
                tight.high[axis] = std::max(tight.high[axis], at[axis]);
            }
            tight.count += h.count[cell];
        });
        box = tight;
    };

    std::vector<Box> boxes{Box{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}, 0}};
    shrink(boxes[0]);
    while (static_cast<int32_t>(boxes.size()) < maxColors_) {
        // Split the most populated box that still spans more than one cell.
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return (a.Splittable() ? a.count : 0) < (b.Splittable() ? b.count : 0);
        });
        // When no box can be split, the palette stays smaller than maxColors.
        if (!it->Splittable()) break;
        Box& box = *it;
        int axis = 0;
        // Splits along the widest axis in cells; ties keep the earlier axis, red before green
        // before blue.
        for (int a = 1; a < 3; ++a)
            if (box.high[a] - box.low[a] > box.high[axis] - box.low[axis]) axis = a;
        // Pixel count per plane along the axis, then the plane where half is reached.
        std::array<uint64_t, kSide> plane{};
        forEachCell(box, [&](int r, int g, int b, int cell) {
            plane[std::array<int, 3>{r, g, b}[axis]] += h.count[cell];
        });
        uint64_t running = 0;
        int cut = box.low[axis];
        // The cut is the first plane where at least half the box's pixels are reached. Plane
        // counts 1, 1, 6, 2 give running totals 1, 2, 8, so the cut is at plane 2 and planes 0..2
        // part from plane 3.
        for (; cut < box.high[axis]; ++cut) {
            running += plane[cut];
            if (running * 2 >= box.count) break;
        }
        // Counts 1, 0, 0, 9 never reach half before the last plane, so the loop stops at 3 and the
        // cut becomes 2.
        cut = std::min(cut, box.high[axis] - 1);  // both halves keep at least one plane
        Box upper = box;
        upper.low[axis] = cut + 1;
        box.high[axis] = cut;
        shrink(box);
        shrink(upper);
        // upper is pushed only after box is updated in place, because push_back may reallocate the
        // vector and leave the box reference dangling.
        boxes.push_back(upper);
    }

    for (const Box& box : boxes) {
        std::array<uint64_t, 3> total{};
        forEachCell(box, [&](int, int, int, int cell) {
            for (int c = 0; c < 3; ++c) total[c] += h.sum[cell][c];
        });
        auto mean = [&](int c) {
            // Rounded mean of the box's pixels: a sum of 302 over 4 pixels gives (302 + 2) / 4 =
            // 76. The max keeps a zero count from dividing by zero.
            return static_cast<uint8_t>((total[c] + box.count / 2) /
                                        std::max<uint64_t>(box.count, 1));
        };
        palette_.push_back(TRGB{mean(2), mean(1), mean(0)});
    }

    // Every pixel of a cell maps to the entry nearest that cell's mean colour; empty cells keep
    // index 0.
    cellIndex_.assign(kCells, 0);
    for (int cell = 0; cell < kCells; ++cell) {
        const uint64_t n = h.count[cell];
        if (!n) continue;
        cellIndex_[cell] = NearestIndex(static_cast<uint32_t>(h.sum[cell][0] / n),
                                        static_cast<uint32_t>(h.sum[cell][1] / n),
                                        static_cast<uint32_t>(h.sum[cell][2] / n));
    }
}

uint8_t TIEQuantizer::NearestIndex(uint32_t red, uint32_t green, uint32_t blue) const {
    uint32_t best = std::numeric_limits<uint32_t>::max();
    uint8_t index = 0;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const int dr = static_cast<int>(red) - palette_[i].r;
        const int dg = static_cast<int>(green) - palette_[i].g;
        const int db = static_cast<int>(blue) - palette_[i].b;
        // The squared distance is at most 3 * 255^2 = 195075, well inside 32 bits.
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        // The strict comparison keeps the lower index on a tie.
        if (distance < best) {
            best = distance;
            index = static_cast<uint8_t>(i);
        }
    }
    return index;
}

void TIEQuantizer::MapRow(const uint8_t* bgr, uint8_t* indexes, int32_t width) const {
    if (exactMapping_) {
        // Exact mapping gives each pixel the index of its own colour.
        for (int32_t x = 0; x < width; ++x, bgr += 3) indexes[x] = exact_->IndexOf(Key(bgr));
        return;
    }
    for (int32_t x = 0; x < width; ++x, bgr += 3)
        indexes[x] = cellIndex_[CellOf(bgr[2], bgr[1], bgr[0])];
}

}  // namespace velkaro
