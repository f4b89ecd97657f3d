// Allocating the rows: choosing between memory, temporary file and platform bitmap, and
// falling back from one block to fragments to a file when memory runs short.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "image/vazadirer.h"
#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::InfoOf;
using bitmap_internal::kPaletteEntries;
using bitmap_internal::ReshapePlatformBitmap;
using bitmap_internal::TFormatInfo;

namespace {

// Once the split goes past the first four fragments, a fragment smaller than this makes
// AllocateFragments give up instead of splitting further.
constexpr uint64_t kMinFragmentBytes = 10485760;  // 10 MiB
constexpr int kInitialFragments = 4;
// AllocateInMemory asks for kRowBlockSlack (128) extra bytes and rounds the start up to a multiple
// of 64, which skips at most 63 bytes, so the aligned rows still fit; for example, a start at
// 0x1010 becomes 0x1040, 48 bytes in.
constexpr uintptr_t kRowBlockAlignment = 64;
constexpr uint64_t kRowBlockSlack = 128;

// Sizes beyond the machine's memory are refused before any allocator is asked: with
// overcommit they would "succeed" and fail later, page by page.
bool FitsPhysicalMemory(uint64_t size) {
    // A non-positive answer means the size is unknown, and then every size passes.
    const int64_t physical = PhysicalMemoryBytes();
    return physical <= 0 || size <= static_cast<uint64_t>(physical);
}

// Entry i is (i, i, i): index 0 is black and index 255 is white.
std::vector<TRGB> GreyRamp() {
    std::vector<TRGB> ramp(kPaletteEntries);
    for (int i = 0; i < kPaletteEntries; ++i) {
        const auto level = static_cast<uint8_t>(i);
        ramp[i] = TRGB{level, level, level};
    }
    return ramp;
}

}  // namespace

// Skips the work when the size and format are unchanged, unless forceReallocate_ is set (Assign
// sets it); the flag is cleared whether or not the reallocation succeeds.
bool TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
    if (!forceReallocate_ && width == Width() && height == Height() && format == PixelFormat()) {
        return true;
    }
    const bool allocated = Reallocate(width, height, format);
    forceReallocate_ = false;
    return allocated;
}

// Old storage is released before anything is tried, so the old pixels are lost even when the new
// allocation fails; a failure leaves an empty picture of the requested format.
bool TIEBitmap::Reallocate(int width, int height, TIEPixelFormat format) {
    ReleaseStorage();
    content_.width = width;
    content_.height = height;
    content_.format = format;
    bool allocated = false;
    try {
        allocated = AllocateRows();
    } catch (const std::exception&) {
        allocated = false;
    }
    if (!allocated) {
        ReleaseStorage();
        // ReleaseStorage keeps a platform bitmap in the ieTBitmap location, so it is shrunk here
        // instead.
        if (content_.bitmap) content_.bitmap->SetSize(0, 0);
        content_.width = content_.height = content_.rowSize = 0;
    }
    return allocated;
}

void TIEBitmap::ReleaseStorage() {
    // Handed-out file rows are dropped without being written back, since the file goes with them.
    content_.currentRow = THandedRow{};
    content_.keptRows.clear();
    content_.file.reset();
    content_.fragments.clear();
    content_.rowsPerFragment = 0;
    content_.block = TMemoryBlock{};
    content_.rows = nullptr;
    content_.palette.clear();
    content_.alpha.reset();
    // A platform bitmap is reused by the next allocation in its location.
    if (content_.location != ieTBitmap) {
        content_.ownedBitmap.reset();
        content_.bitmap = nullptr;
    }
}

bool TIEBitmap::LayOutRows(TContent& c) {
    const TFormatInfo& info = InfoOf(c.format);
    // Zero or negative sizes and formats without bits per pixel are refused before anything is
    // allocated.
    if (c.width <= 0 || c.height <= 0 || info.bitsPerPixel == 0) return false;
    // An ie8p picture starts with 256 black entries.
    if (c.format == ie8p) c.palette.assign(kPaletteEntries, TRGB{});
    c.bitsPerPixel = info.bitsPerPixel;
    c.channels = info.channels;
    const int64_t rowSize = RowSizeFor(c.width, c.bitsPerPixel, c.rowAlignment);
    if (rowSize <= 0) return false;
    c.rowSize = static_cast<int>(rowSize);
    return true;
}

bool TIEBitmap::AllocateRows() {
    TContent& c = content_;
    if (!LayOutRows(c)) return false;
    const uint64_t size = static_cast<uint64_t>(c.rowSize) * static_cast<uint64_t>(c.height);

    const auto threshold = static_cast<uint64_t>(std::max<int64_t>(storageThreshold_, 0));
    // With a threshold of 1,000,000, a 500,000-byte temp-file picture moves to memory, and a
    // 2,000,000-byte memory picture moves to a file.
    if (c.location == ieTempFile && size < threshold) c.location = ieMemoryBuffer;
    if (c.location == ieMemoryBuffer && (storageThreshold_ < 0 || size > threshold)) {
        c.location = ieTempFile;
    }

    // If the file cannot be made, memory is tried; if memory also fails, fragments are tried and
    // then, when allowed, a file again.
    if (c.location == ieTempFile && !AllocateInFile(size)) c.location = ieMemoryBuffer;
    if (c.location == ieMemoryBuffer && !AllocateInMemory(size)) {
        if (!(AllowFragments() && AllocateFragments())) {
            if (!AllowFileFallback()) return false;
            c.location = ieTempFile;
            if (!AllocateInFile(size)) return false;
        }
    }
    if (c.location == ieTBitmap && !AllocatePlatformBitmap(size)) return false;
    // New rows are not known to be opaque until RecomputeOpaque or a setter says so.
    c.opaque = false;
    return true;
}

bool TIEBitmap::AllocateInFile(uint64_t size) {
    // Only EVelkaroError is turned into false; other exceptions reach the catch in Reallocate.
    try {
        content_.file = std::make_unique<TIEFileBuffer>("IMG", static_cast<int64_t>(size));
    } catch (const EVelkaroError&) {
        return false;
    }
    return true;
}

bool TIEBitmap::AllocateInMemory(uint64_t size) {
    if (!FitsPhysicalMemory(size)) return false;
    // The block is allocated with allocatorKind_, while fragments always use iaSystemBlocks.
    TMemoryBlock block = TMemoryBlock::Allocate(size + kRowBlockSlack, allocatorKind_);
    if (!block) return false;
    const auto start = reinterpret_cast<uintptr_t>(block.Data());
    const uintptr_t aligned = (start + kRowBlockAlignment - 1) & ~(kRowBlockAlignment - 1);
    // The rows start at the aligned address, and the block keeps ownership of the whole
    // allocation.
    content_.rows = block.Data() + (aligned - start);
    content_.block = std::move(block);
    return true;
}

// Four fragments of any size, or more fragments of at least 10 MiB each.
bool TIEBitmap::AllocateFragments() {
    TContent& c = content_;
    // Example: with height 1000 and rowSize 40000, four fragments of 250 rows are 10,000,000 bytes
    // each, which is allowed because the count is still 4; at eight fragments, 125 rows are
    // 5,000,000 bytes, below the minimum, so the call returns false.
    const uint64_t total = static_cast<uint64_t>(c.rowSize) * static_cast<uint64_t>(c.height);
    if (!FitsPhysicalMemory(total)) return false;
    for (int64_t count = kInitialFragments;; count *= 2) {
        const int64_t rowsPerFragment = (c.height + count - 1) / count;
        const uint64_t fragmentSize = static_cast<uint64_t>(rowsPerFragment) * c.rowSize;
        if (fragmentSize < kMinFragmentBytes && count > kInitialFragments) return false;
        // Only the fragments that hold rows are taken (fewer than `count` for short pictures).
        const int64_t needed = (c.height + rowsPerFragment - 1) / rowsPerFragment;
        std::vector<TMemoryBlock> fragments;
        for (int64_t i = 0; i < needed; ++i) {
            TMemoryBlock block = TMemoryBlock::Allocate(fragmentSize, iaSystemBlocks);
            // The first failed block ends this try; the partial set is discarded, and a split
            // twice as fine is tried.
            if (!block) break;
            fragments.push_back(std::move(block));
        }
        if (static_cast<int64_t>(fragments.size()) == needed) {
            c.fragments = std::move(fragments);
            c.rowsPerFragment = static_cast<int>(rowsPerFragment);
            return true;
        }
        // Once there are as many fragments as rows, each holds a single row, and no finer split
        // exists.
        if (count >= c.height) return false;
    }
}

// An attached bitmap is used as it is; a new owned one is made only when none is attached.
TBitmap& TIEBitmap::EnsurePlatformBitmap() {
    if (!content_.bitmap) {
        content_.ownedBitmap = std::make_unique<TBitmap>();
        content_.bitmap = content_.ownedBitmap.get();
    }
    return *content_.bitmap;
}

bool TIEBitmap::AllocatePlatformBitmap(uint64_t size) {
    TContent& c = content_;
    if (!FitsPhysicalMemory(size)) return false;
    try {
        const TFormatInfo& info = InfoOf(c.format);
        // Formats with platformBits 0 throw, and the catch below turns that into false.
        if (info.platformBits == 0) {
            throw EVelkaroError(std::string(info.name) +
                                " pixel format not allowed when Location=ieTBitmap");
        }
        // ieGray16 is stored as ie8g, so the picture's format changes; both formats have 8
        // platform bits.
        if (c.format == ieGray16) c.format = ie8g;
        TBitmap& bitmap = EnsurePlatformBitmap();
        if (!ReshapePlatformBitmap(bitmap, info.platformBits, c.width, c.height)) return false;
        if (c.format == ie8g) bitmap.SetPalette(GreyRamp());
        // A zeroed palette, so that the format reads back as ie8p and not as the grey ramp.
        if (c.format == ie8p) bitmap.SetPalette(c.palette);
        c.bitsPerPixel = BitsPerPixelOf(c.format);
        c.channels = ChannelsOf(c.format);
        // The bitmap's stride replaces the row size that LayOutRows computed, and the palette now
        // lives in the bitmap.
        c.rowSize = bitmap.RowStride();
        c.palette.clear();
    } catch (const EVelkaroError&) {
        return false;
    }
    return true;
}

}  // namespace velkaro
