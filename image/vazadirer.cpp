// The buffer's life cycle, its geometry, and moving its content between locations and
// layouts. Allocation is in vazadirer_allocate.cpp, row access in vazadirer_rows.cpp.
#include "image/vazadirer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::AlphaLocationFor;
using bitmap_internal::InfoOf;
using bitmap_internal::PixelBytes;

namespace {

// Used only when no default threshold is configured and the physical memory size is unknown (0 or
// less).
constexpr int64_t kFallbackThreshold = 33554432;  // 32 MiB

// The configured default wins; otherwise the threshold is physical memory divided by 1.3, for
// example 16 GiB (17179869184 bytes) gives about 13215284000 bytes, roughly 12.3 GiB.
int64_t InitialStorageThreshold() {
    if (const auto configured = DefaultStorageThreshold()) return *configured;
    const int64_t physical = PhysicalMemoryBytes();
    if (physical <= 0) return kFallbackThreshold;
    return static_cast<int64_t>(static_cast<double>(physical) / 1.3);
}

}  // namespace

int BitsPerPixelOf(TIEPixelFormat format) {
    return InfoOf(format).bitsPerPixel;
}

int ChannelsOf(TIEPixelFormat format) {
    return InfoOf(format).channels;
}

int64_t RowSizeFor(int64_t width, int bitsPerPixel, int alignmentBits) {
    // Rejects a negative width or depth and any alignment that is not a positive multiple of 8.
    if (width < 0 || bitsPerPixel < 0 || alignmentBits <= 0 || alignmentBits % 8 != 0) return -1;
    const int64_t bits = width * bitsPerPixel;
    // Rounds the row's bits up to whole alignment units. For width 10 at 24 bits per pixel, 240
    // bits give 32 bytes with 32-bit alignment ((240+31)/32 = 8 units of 4 bytes) and 30 bytes
    // with 16-bit alignment (15 units of 2 bytes).
    const int64_t size = alignmentBits == 32
                             ? (bits + 31) / 32 * 4
                             : (bits + alignmentBits - 1) / alignmentBits * (alignmentBits / 8);
    return size <= std::numeric_limits<int>::max() ? size : -1;
}

// ---------------------------------------------------------------- life cycle

TIEBitmap::TIEBitmap() : storageThreshold_(InitialStorageThreshold()) {}

// Delegates first so that the storage threshold is already set when Allocate chooses a location.
TIEBitmap::TIEBitmap(int width, int height, TIEPixelFormat format) : TIEBitmap() {
    Allocate(width, height, format);
}

TIEBitmap::~TIEBitmap() = default;

// The returned value owns the old rows, file, alpha channel and palette, and destroys them when it
// is dropped. Location and row alignment are copied back so the emptied buffer still stores its
// next picture the same way.
TIEBitmap::TContent TIEBitmap::TakeContent() {
    const TIELocation location = content_.location;
    const int alignment = content_.rowAlignment;
    TContent taken = std::exchange(content_, TContent{});
    content_.location = location;
    content_.rowAlignment = alignment;
    return taken;
}

void TIEBitmap::Free() {
    TakeContent();
    // Forces the next Allocate to do the work even when the geometry it asks for matches the old
    // one.
    forceReallocate_ = true;
}

// ---------------------------------------------------------------- geometry

bool TIEBitmap::PlatformViewed() const {
    // An empty wrapped bitmap does not count, so the geometry getters fall back to the stored
    // fields.
    return content_.location == ieTBitmap && content_.bitmap != nullptr &&
           !content_.bitmap->Empty();
}

// The platform bitmap may be resized or re-formatted behind our back (it can be the
// caller's), so its own geometry is the truth.
TIEPixelFormat TIEBitmap::PlatformFormat() const {
    const TBitmap& bitmap = *content_.bitmap;
    // Any depth other than 1, 8 or 32 bits reads as ie24RGB; an 8-bit bitmap reads as grey in an
    // alpha buffer or when its palette is grey.
    switch (bitmap.BitsPerPixel()) {
        case 1:
            return ie1g;
        case 8:
            return isAlphaBuffer_ || bitmap.HasGreyPalette() ? ie8g : ie8p;
        case 32:
            return ieRGB32;
        default:
            return ie24RGB;
    }
}

int TIEBitmap::Width() const {
    return PlatformViewed() ? content_.bitmap->Width() : content_.width;
}

int TIEBitmap::Height() const {
    return PlatformViewed() ? content_.bitmap->Height() : content_.height;
}

TIEPixelFormat TIEBitmap::PixelFormat() const {
    return PlatformViewed() ? PlatformFormat() : content_.format;
}

int TIEBitmap::BitsPerPixel() const {
    return PlatformViewed() ? BitsPerPixelOf(PlatformFormat()) : content_.bitsPerPixel;
}

int TIEBitmap::Channels() const {
    return PlatformViewed() ? ChannelsOf(PlatformFormat()) : content_.channels;
}

int TIEBitmap::RowSize() const {
    return PlatformViewed() ? content_.bitmap->RowStride() : content_.rowSize;
}

bool TIEBitmap::IsEmpty() const {
    return Width() == 0 || Height() == 0 || RowSize() == 0 || BitsPerPixel() == 0;
}

// Keeps the alpha channel the size of a platform bitmap that changed behind our back.
void TIEBitmap::SyncPlatformGeometry() {
    if (!PlatformViewed() || !content_.alpha) return;
    TIEBitmap& alpha = *content_.alpha;
    if (alpha.Width() != Width() || alpha.Height() != Height()) alpha.Resize(Width(), Height());
}

std::string TIEBitmap::TempFileName() const {
    return content_.file ? content_.file->FileName() : std::string();
}

// ---------------------------------------------------------------- moving content

// Takes the content out into `holder` so that this buffer can be allocated anew. A
// platform bitmap stays here (it may be the caller's), so its pixels are copied instead.
void TIEBitmap::MoveContentTo(TIEBitmap& holder) {
    // The holder gets the same threshold, allocator and flags, so it stores and converts the
    // content the way this buffer would.
    holder.storageThreshold_ = storageThreshold_;
    holder.allocatorKind_ = allocatorKind_;
    holder.ditherSetting_ = ditherSetting_;
    holder.isAlphaBuffer_ = isAlphaBuffer_;
    if (content_.location == ieTBitmap) {
        // The holder is set to the memory location before Assign, so the copied pixels land in
        // memory rather than in a new platform bitmap.
        holder.content_.location = ieMemoryBuffer;
        holder.Assign(*this);
        return;
    }
    holder.content_ = TakeContent();
}

// Undoes MoveContentTo after a failed allocation.
void TIEBitmap::RestoreContentFrom(TIEBitmap& holder) {
    // Only a platform bitmap's pixels were copied out, so only they are copied back; any other
    // content is moved back whole.
    if (content_.location == ieTBitmap) {
        Assign(holder);
        return;
    }
    content_ = std::exchange(holder.content_, TContent{});
}

// After rows were copied back from a holder: its palette, alpha channel and flags.
void TIEBitmap::AdoptSettingsOf(const TIEBitmap& holder) {
    // The alpha channel is not handled here: each caller decides what happens to it.
    if (holder.PaletteLength() > 0) holder.CopyPaletteTo(*this);
    content_.opaque = holder.content_.opaque;
}

void TIEBitmap::SetLocation(TIELocation location) {
    if (location == content_.location) return;
    forceReallocate_ = true;
    // There are no rows to move, so the content is freed and only the new location is recorded.
    if (IsEmpty()) {
        Free();
        content_.location = location;
        return;
    }
    const TIELocation previous = content_.location;
    // A local holder: anything still in it when the method returns is released with it.
    TIEBitmap holder;
    MoveContentTo(holder);
    content_.location = location;
    if (!Reallocate(holder.Width(), holder.Height(), holder.PixelFormat())) {
        // If the new location cannot hold the picture, the old location and the old content both
        // come back unchanged.
        content_.location = previous;
        RestoreContentFrom(holder);
        return;
    }
    // Rows may have different sizes in the two locations, for example padded platform rows, so
    // only the shorter length is copied.
    CopyRowsFrom(holder, holder.Height(), std::min(RowSize(), holder.RowSize()));
    AdoptSettingsOf(holder);
    // An alpha buffer's own alpha channel stays in the holder and is dropped with it; any other
    // alpha channel follows to the location AlphaLocationFor picks.
    if (holder.content_.alpha && !isAlphaBuffer_) {
        content_.alpha = std::move(holder.content_.alpha);
        content_.alpha->SetLocation(AlphaLocationFor(content_.location));
    }
}

void TIEBitmap::SetRowAlignment(int bits) {
    // Invalid values are ignored and do not force a reallocation.
    if (bits <= 0 || bits % 8 != 0) return;
    forceReallocate_ = true;
    if (content_.location == ieTBitmap) return;  // platform rows are always 4-byte aligned
    if (IsEmpty()) {
        content_.rowAlignment = bits;
        return;
    }
    // In the file location the alignment only forces the next Allocate; an unchanged alignment
    // leaves the rows as they are.
    if (content_.location != ieMemoryBuffer || bits == content_.rowAlignment) return;
    TIEBitmap holder;
    MoveContentTo(holder);
    content_.rowAlignment = bits;
    if (!Reallocate(holder.Width(), holder.Height(), holder.PixelFormat())) {
        RestoreContentFrom(holder);
        return;
    }
    // Only the pixel bytes of each row are copied, because the padding differs between the old and
    // the new alignment.
    CopyRowsFrom(holder, holder.Height(), PixelBytes(holder.Width(), holder.BitsPerPixel()));
    AdoptSettingsOf(holder);
    content_.alpha = std::move(holder.content_.alpha);
}

// ---------------------------------------------------------------- viewing the caller's rows

bool TIEBitmap::WrapBitmap(TBitmap* bitmap) {
    // Null leaves the current content untouched.
    if (bitmap == nullptr) return false;
    Free();
    content_.location = ieTBitmap;
    content_.bitmap = bitmap;
    content_.width = bitmap->Width();
    content_.height = bitmap->Height();
    // An empty bitmap is not PlatformViewed, so its format is ieNone and its depth and channels
    // are 0.
    content_.format = PlatformViewed() ? PlatformFormat() : ieNone;
    content_.bitsPerPixel = BitsPerPixelOf(content_.format);
    content_.channels = ChannelsOf(content_.format);
    content_.rowSize = bitmap->RowStride();
    return true;
}

bool TIEBitmap::WrapMemory(void* block, int width, int height, TIEPixelFormat format) {
    if (block == nullptr) return false;
    TContent wrapped;
    wrapped.location = ieMemoryBuffer;
    wrapped.rowAlignment = content_.rowAlignment;
    wrapped.width = width;
    wrapped.height = height;
    wrapped.format = format;
    // The rows are laid out in a separate content first, so a geometry that makes no picture
    // returns false and leaves the current picture intact; only after that is the old content
    // freed.
    if (!LayOutRows(wrapped)) return false;
    wrapped.rows = static_cast<uint8_t*>(block);
    Free();
    content_ = std::move(wrapped);
    return true;
}

}  // namespace velkaro
