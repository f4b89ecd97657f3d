#include "image/vazadirer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/errors.h"

namespace velkaro {
namespace {

constexpr int64_t kFallbackThreshold = 33554432;  // 32 MiB
constexpr uint64_t kMinFragmentBytes = 10485760;  // 10 MiB
constexpr int kInitialFragments = 4;
constexpr int kPaletteEntries = 256;
constexpr uintptr_t kRowBlockAlignment = 64;
constexpr uint64_t kRowBlockSlack = 128;

struct TFormatInfo {
    const char* name;
    int bitsPerPixel;
    int channels;
    int platformBits;  // 0: a platform bitmap cannot hold it
};

constexpr TFormatInfo kFormats[] = {
    {"ieNone", 0, 0, 0},    {"ie1g", 1, 1, 1},      {"ie8p", 8, 1, 8},      {"ie8g", 8, 1, 8},
    {"ieGray16", 16, 1, 8}, {"ie24RGB", 24, 3, 24}, {"ie32f", 32, 1, 0},    {"ieCMYK", 32, 4, 0},
    {"ieRGB48", 48, 3, 0},  {"ieCIELab", 24, 3, 0}, {"ieRGB32", 32, 4, 32},
};

const TFormatInfo& InfoOf(TIEPixelFormat format) {
    return format < std::size(kFormats) ? kFormats[format] : kFormats[ieNone];
}

int64_t InitialStorageThreshold() {
    if (const auto configured = DefaultStorageThreshold()) return *configured;
    const int64_t physical = PhysicalMemoryBytes();
    if (physical <= 0) return kFallbackThreshold;
    return static_cast<int64_t>(static_cast<double>(physical) / 1.3);
}

// Sizes beyond the machine's memory are refused before any allocator is asked: with
// overcommit they would "succeed" and fail later, page by page.
bool FitsPhysicalMemory(uint64_t size) {
    const int64_t physical = PhysicalMemoryBytes();
    return physical <= 0 || size <= static_cast<uint64_t>(physical);
}

std::vector<TRGB> GreyRamp() {
    std::vector<TRGB> ramp(kPaletteEntries);
    for (int i = 0; i < kPaletteEntries; ++i) {
        const auto level = static_cast<uint8_t>(i);
        ramp[i] = TRGB{level, level, level};
    }
    return ramp;
}

int64_t PixelBytes(int width, int bitsPerPixel) {
    return (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8;
}

}  // namespace

int BitsPerPixelOf(TIEPixelFormat format) {
    return InfoOf(format).bitsPerPixel;
}

int ChannelsOf(TIEPixelFormat format) {
    return InfoOf(format).channels;
}

int64_t RowSizeFor(int64_t width, int bitsPerPixel, int alignmentBits) {
    if (width < 0 || bitsPerPixel < 0 || alignmentBits <= 0 || alignmentBits % 8 != 0) return -1;
    const int64_t bits = width * bitsPerPixel;
    const int64_t size = alignmentBits == 32
                             ? (bits + 31) / 32 * 4
                             : (bits + alignmentBits - 1) / alignmentBits * (alignmentBits / 8);
    return size <= std::numeric_limits<int>::max() ? size : -1;
}

// ---------------------------------------------------------------- life cycle

TIEBitmap::TIEBitmap() : storageThreshold_(InitialStorageThreshold()) {}

TIEBitmap::TIEBitmap(int width, int height, TIEPixelFormat format) : TIEBitmap() {
    Allocate(width, height, format);
}

TIEBitmap::~TIEBitmap() = default;

// ---------------------------------------------------------------- geometry

bool TIEBitmap::PlatformViewed() const {
    return content_.location == ieTBitmap && content_.bitmap != nullptr &&
           !content_.bitmap->Empty();
}

// The platform bitmap may be resized or re-formatted behind our back (it can be the
// caller's), so its own geometry is the truth.
TIEPixelFormat TIEBitmap::PlatformFormat() const {
    const TBitmap& bitmap = *content_.bitmap;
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

// ---------------------------------------------------------------- rows

uint8_t* TIEBitmap::MemoryRow(int row) const {
    if (!content_.fragments.empty()) {
        const int fragment = row / content_.rowsPerFragment;
        const int64_t offset =
            static_cast<int64_t>(row % content_.rowsPerFragment) * content_.rowSize;
        return content_.fragments[fragment].Data() + offset;
    }
    if (content_.rows == nullptr) return nullptr;
    return content_.rows + static_cast<int64_t>(content_.rowSize) * (content_.height - 1 - row);
}

void TIEBitmap::LoadFileRow(THandedRow& handed) const {
    handed.writable = (Access & ieAccessWrite) != 0;
    handed.bytes.resize(static_cast<size_t>(content_.rowSize));
    if (Access & ieAccessRead) {
        content_.file->Read(static_cast<int64_t>(handed.row) * content_.rowSize,
                            handed.bytes.data(), content_.rowSize);
    }
}

void TIEBitmap::WriteBackFileRow(const THandedRow& handed) const {
    if (handed.row < 0 || !handed.writable) return;
    content_.file->Write(static_cast<int64_t>(handed.row) * content_.rowSize, handed.bytes.data(),
                         content_.rowSize);
}

// One copy per row: a row asked for twice (kept or current) is the same copy, so no
// write-back can overwrite another copy's changes. Whether a copy is written back is
// settled when it is handed out, so narrowing Access later loses no changes.
uint8_t* TIEBitmap::FileRow(int row, bool keep) const {
    const bool writing = (Access & ieAccessWrite) != 0;
    for (THandedRow& kept : content_.keptRows) {
        if (kept.row != row) continue;
        kept.writable = kept.writable || writing;
        return kept.bytes.data();
    }
    THandedRow& current = content_.currentRow;
    if (current.row == row) {
        current.writable = current.writable || writing;
        if (!keep) return current.bytes.data();
        content_.keptRows.push_back(std::exchange(current, THandedRow{}));
        return content_.keptRows.back().bytes.data();
    }
    if (keep) {
        THandedRow kept{row, false, {}};
        LoadFileRow(kept);
        content_.keptRows.push_back(std::move(kept));
        return content_.keptRows.back().bytes.data();
    }
    if (current.row >= 0) {
        WriteBackFileRow(current);
        current.row = -1;
    }
    current.row = row;
    try {
        LoadFileRow(current);
    } catch (...) {
        current.row = -1;
        throw;
    }
    return current.bytes.data();
}

void TIEBitmap::FlushFileRows() const {
    if (!content_.file) return;
    WriteBackFileRow(content_.currentRow);
    for (const THandedRow& kept : content_.keptRows) WriteBackFileRow(kept);
}

uint8_t* TIEBitmap::ScanRow(int row) {
    if (row < 0 || row >= Height()) return nullptr;
    switch (content_.location) {
        case ieTBitmap:
            SyncPlatformGeometry();
            return content_.bitmap ? content_.bitmap->ScanLine(row) : nullptr;
        case ieTempFile:
            return content_.file ? FileRow(row, false) : nullptr;
        default:
            return MemoryRow(row);
    }
}

uint8_t* TIEBitmap::ScanRowKeep(int row) {
    if (content_.location == ieTempFile && content_.file && row >= 0 && row < Height()) {
        return FileRow(row, true);
    }
    return ScanRow(row);
}

void TIEBitmap::ReleaseRows() {
    if (!content_.file) return;
    FlushFileRows();
    content_.keptRows.clear();
    content_.currentRow.row = -1;
}

const uint8_t* TIEBitmap::PeekRow(int row) const {
    if (row < 0 || row >= Height()) return nullptr;
    switch (content_.location) {
        case ieTBitmap:
            return content_.bitmap ? content_.bitmap->ScanLine(row) : nullptr;
        case ieTempFile:
            return content_.file ? FileRow(row, false) : nullptr;
        default:
            return MemoryRow(row);
    }
}

// Reads a row without disturbing the rows handed out (files are read in place).
void TIEBitmap::ReadRowTo(int row, uint8_t* destination) const {
    if (content_.location == ieTempFile && content_.file) {
        for (const THandedRow& kept : content_.keptRows) {
            if (kept.row == row) {
                std::memcpy(destination, kept.bytes.data(), kept.bytes.size());
                return;
            }
        }
        if (content_.currentRow.row == row) {
            std::memcpy(destination, content_.currentRow.bytes.data(), content_.rowSize);
            return;
        }
        content_.file->Read(static_cast<int64_t>(row) * content_.rowSize, destination,
                            content_.rowSize);
        return;
    }
    std::memcpy(destination, PeekRow(row), static_cast<size_t>(RowSize()));
}

// Writes the first `count` bytes of a row without reading it first.
void TIEBitmap::WriteRowFrom(int row, const uint8_t* source, int64_t count) {
    if (content_.location == ieTempFile && content_.file) {
        for (THandedRow& kept : content_.keptRows) {
            if (kept.row == row) std::memcpy(kept.bytes.data(), source, count);
        }
        if (content_.currentRow.row == row) {
            std::memcpy(content_.currentRow.bytes.data(), source, count);
        }
        content_.file->Write(static_cast<int64_t>(row) * content_.rowSize, source, count);
        return;
    }
    std::memcpy(ScanRow(row), source, static_cast<size_t>(count));
}

// Copies the first `bytesPerRow` bytes of the first `rows` rows; two files go file to file.
void TIEBitmap::CopyRowsFrom(const TIEBitmap& source, int rows, int64_t bytesPerRow) {
    if (rows <= 0 || bytesPerRow <= 0) return;
    const bool wholeFile =
        content_.file && source.content_.file && source.content_.location == ieTempFile &&
        content_.location == ieTempFile && source.content_.rowSize == content_.rowSize &&
        bytesPerRow == content_.rowSize;
    if (wholeFile) {
        source.FlushFileRows();
        content_.keptRows.clear();
        content_.currentRow.row = -1;
        content_.file->CopyFrom(*source.content_.file,
                                static_cast<int64_t>(rows) * content_.rowSize);
        return;
    }
    // Rows from memory into a file with no row handed out: straight from the source's rows,
    // in a few large writes (a snapshot of a big picture otherwise costs one call per row).
    const bool memoryToFile = content_.file && content_.location == ieTempFile &&
                              source.content_.location != ieTempFile &&
                              bytesPerRow == content_.rowSize && content_.keptRows.empty() &&
                              content_.currentRow.row < 0;
    if (memoryToFile) {
        std::vector<const uint8_t*> sourceRows(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) sourceRows[r] = source.PeekRow(r);
        content_.file->WriteRows(0, sourceRows.data(), rows, bytesPerRow);
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(source.RowSize()));
    for (int r = 0; r < rows; ++r) {
        source.ReadRowTo(r, row.data());
        WriteRowFrom(r, row.data(), bytesPerRow);
    }
}

// ---------------------------------------------------------------- allocation

bool TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
    if (!forceReallocate_ && width == Width() && height == Height() && format == PixelFormat()) {
        return true;
    }
    const bool allocated = Reallocate(width, height, format);
    forceReallocate_ = false;
    return allocated;
}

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
        if (content_.bitmap) content_.bitmap->SetSize(0, 0);
        content_.width = content_.height = content_.rowSize = 0;
    }
    return allocated;
}

void TIEBitmap::ReleaseStorage() {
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

bool TIEBitmap::AllocateRows() {
    TContent& c = content_;
    const TFormatInfo& info = InfoOf(c.format);
    if (c.width <= 0 || c.height <= 0 || info.bitsPerPixel == 0) return false;
    if (c.format == ie8p) c.palette.assign(kPaletteEntries, TRGB{});
    c.bitsPerPixel = info.bitsPerPixel;
    c.channels = info.channels;
    const int64_t rowSize = RowSizeFor(c.width, c.bitsPerPixel, c.rowAlignment);
    if (rowSize <= 0) return false;
    c.rowSize = static_cast<int>(rowSize);
    const uint64_t size = static_cast<uint64_t>(rowSize) * static_cast<uint64_t>(c.height);

    const auto threshold = static_cast<uint64_t>(std::max<int64_t>(storageThreshold_, 0));
    if (c.location == ieTempFile && size < threshold) c.location = ieMemoryBuffer;
    if (c.location == ieMemoryBuffer && (storageThreshold_ < 0 || size > threshold)) {
        c.location = ieTempFile;
    }

    if (c.location == ieTempFile && !AllocateInFile(size)) c.location = ieMemoryBuffer;
    if (c.location == ieMemoryBuffer && !AllocateInMemory(size)) {
        if (!(AllowFragments() && AllocateFragments())) {
            if (!AllowFileFallback()) return false;
            c.location = ieTempFile;
            if (!AllocateInFile(size)) return false;
        }
    }
    if (c.location == ieTBitmap && !AllocatePlatformBitmap(size)) return false;
    c.opaque = false;
    return true;
}

bool TIEBitmap::AllocateInFile(uint64_t size) {
    try {
        content_.file = std::make_unique<TIEFileBuffer>("IMG", static_cast<int64_t>(size));
    } catch (const EVelkaroError&) {
        return false;
    }
    return true;
}

bool TIEBitmap::AllocateInMemory(uint64_t size) {
    if (!FitsPhysicalMemory(size)) return false;
    TMemoryBlock block = TMemoryBlock::Allocate(size + kRowBlockSlack, allocatorKind_);
    if (!block) return false;
    const auto start = reinterpret_cast<uintptr_t>(block.Data());
    const uintptr_t aligned = (start + kRowBlockAlignment - 1) & ~(kRowBlockAlignment - 1);
    content_.rows = block.Data() + (aligned - start);
    content_.block = std::move(block);
    return true;
}

// Four fragments of any size, or more fragments of at least 10 MiB each.
bool TIEBitmap::AllocateFragments() {
    TContent& c = content_;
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
            if (!block) break;
            fragments.push_back(std::move(block));
        }
        if (static_cast<int64_t>(fragments.size()) == needed) {
            c.fragments = std::move(fragments);
            c.rowsPerFragment = static_cast<int>(rowsPerFragment);
            return true;
        }
        if (count >= c.height) return false;
    }
}

bool TIEBitmap::AllocatePlatformBitmap(uint64_t size) {
    TContent& c = content_;
    if (!FitsPhysicalMemory(size)) return false;
    try {
        const TFormatInfo& info = InfoOf(c.format);
        if (info.platformBits == 0) {
            throw EVelkaroError(std::string(info.name) +
                                " pixel format not allowed when Location=ieTBitmap");
        }
        if (c.format == ieGray16) c.format = ie8g;
        if (!c.bitmap) {
            c.ownedBitmap = std::make_unique<TBitmap>();
            c.bitmap = c.ownedBitmap.get();
        }
        TBitmap& bitmap = *c.bitmap;
        if (!bitmap.SetSize(1, 1) || !bitmap.SetBitsPerPixel(info.platformBits) ||
            !bitmap.SetSize(c.width, c.height)) {
            return false;
        }
        if (c.format == ie8g) bitmap.SetPalette(GreyRamp());
        // A zeroed palette, so that the format reads back as ie8p and not as the grey ramp.
        if (c.format == ie8p) bitmap.SetPalette(c.palette);
        c.bitsPerPixel = BitsPerPixelOf(c.format);
        c.channels = ChannelsOf(c.format);
        c.rowSize = bitmap.RowStride();
        c.palette.clear();
    } catch (const EVelkaroError&) {
        return false;
    }
    return true;
}

void TIEBitmap::Free() {
    const TIELocation location = content_.location;
    const int alignment = content_.rowAlignment;
    content_ = TContent{};
    content_.location = location;
    content_.rowAlignment = alignment;
    forceReallocate_ = true;
}

// ---------------------------------------------------------------- moving content

// Takes the content out into `holder` so that this buffer can be allocated anew. A
// platform bitmap stays here (it may be the caller's), so its pixels are copied instead.
void TIEBitmap::MoveContentTo(TIEBitmap& holder) {
    holder.storageThreshold_ = storageThreshold_;
    holder.allocatorKind_ = allocatorKind_;
    holder.ditherSetting_ = ditherSetting_;
    holder.isAlphaBuffer_ = isAlphaBuffer_;
    if (content_.location == ieTBitmap) {
        holder.content_.location = ieMemoryBuffer;
        holder.Assign(*this);
        return;
    }
    const TIELocation location = content_.location;
    const int alignment = content_.rowAlignment;
    holder.content_ = std::exchange(content_, TContent{});
    content_.location = location;
    content_.rowAlignment = alignment;
}

// Undoes MoveContentTo after a failed allocation.
void TIEBitmap::RestoreContentFrom(TIEBitmap& holder) {
    if (content_.location == ieTBitmap) {
        Assign(holder);
        return;
    }
    content_ = std::exchange(holder.content_, TContent{});
}

// After rows were copied back from a holder: its palette, alpha channel and flags.
void TIEBitmap::AdoptSettingsOf(const TIEBitmap& holder) {
    if (holder.PaletteLength() > 0) holder.CopyPaletteTo(*this);
    content_.opaque = holder.content_.opaque;
}

void TIEBitmap::SetLocation(TIELocation location) {
    if (location == content_.location) return;
    forceReallocate_ = true;
    if (IsEmpty()) {
        Free();
        content_.location = location;
        return;
    }
    const TIELocation previous = content_.location;
    TIEBitmap holder;
    MoveContentTo(holder);
    content_.location = location;
    if (!Reallocate(holder.Width(), holder.Height(), holder.PixelFormat())) {
        content_.location = previous;
        RestoreContentFrom(holder);
        return;
    }
    CopyRowsFrom(holder, holder.Height(), std::min(RowSize(), holder.RowSize()));
    AdoptSettingsOf(holder);
    if (holder.content_.alpha && !isAlphaBuffer_) {
        content_.alpha = std::move(holder.content_.alpha);
        content_.alpha->SetLocation(content_.location == ieTBitmap ? ieMemoryBuffer
                                                                   : content_.location);
    }
}

void TIEBitmap::SetRowAlignment(int bits) {
    if (bits <= 0 || bits % 8 != 0) return;
    forceReallocate_ = true;
    if (content_.location == ieTBitmap) return;  // platform rows are always 4-byte aligned
    if (IsEmpty()) {
        content_.rowAlignment = bits;
        return;
    }
    if (content_.location != ieMemoryBuffer || bits == content_.rowAlignment) return;
    TIEBitmap holder;
    MoveContentTo(holder);
    content_.rowAlignment = bits;
    if (!Reallocate(holder.Width(), holder.Height(), holder.PixelFormat())) {
        RestoreContentFrom(holder);
        return;
    }
    CopyRowsFrom(holder, holder.Height(), PixelBytes(holder.Width(), holder.BitsPerPixel()));
    AdoptSettingsOf(holder);
    content_.alpha = std::move(holder.content_.alpha);
}

bool TIEBitmap::WrapBitmap(TBitmap* bitmap) {
    if (bitmap == nullptr) return false;
    Free();
    content_.location = ieTBitmap;
    content_.bitmap = bitmap;
    content_.width = bitmap->Width();
    content_.height = bitmap->Height();
    content_.format = PlatformViewed() ? PlatformFormat() : ieNone;
    content_.bitsPerPixel = BitsPerPixelOf(content_.format);
    content_.channels = ChannelsOf(content_.format);
    content_.rowSize = bitmap->RowStride();
    return true;
}

bool TIEBitmap::WrapMemory(void* block, int width, int height, TIEPixelFormat format) {
    const TFormatInfo& info = InfoOf(format);
    if (block == nullptr || width <= 0 || height <= 0 || info.bitsPerPixel == 0) return false;
    const int64_t rowSize = RowSizeFor(width, info.bitsPerPixel, content_.rowAlignment);
    if (rowSize <= 0) return false;
    Free();
    content_.location = ieMemoryBuffer;
    content_.rows = static_cast<uint8_t*>(block);
    content_.width = width;
    content_.height = height;
    content_.format = format;
    content_.bitsPerPixel = info.bitsPerPixel;
    content_.channels = info.channels;
    content_.rowSize = static_cast<int>(rowSize);
    if (format == ie8p) content_.palette.assign(kPaletteEntries, TRGB{});
    return true;
}

// ---------------------------------------------------------------- assign

void TIEBitmap::Assign(const TIEBitmap& source) {
    if (&source == this) return;
    forceReallocate_ = true;
    const TIEPixelFormat format = source.PixelFormat();
    if (content_.location == ieTBitmap) {
        if (source.IsEmpty()) return;
        // A platform bitmap cannot hold the other formats (16-bit grey would be cut to 8
        // bits row by row, which garbles it); the copy then lives in memory.
        if (InfoOf(format).platformBits == 0 || format == ieGray16) {
            Free();
            content_.location = ieMemoryBuffer;
        }
    }
    if (source.IsEmpty()) {
        Free();
        content_.format = format;
    } else {
        if (content_.location != ieTBitmap) content_.rowAlignment = source.RowAlignment();
        if (!Reallocate(source.Width(), source.Height(), format)) return;
        CopyRowsFrom(source, source.Height(), std::min(RowSize(), source.RowSize()));
    }
    if (!isAlphaBuffer_) {
        if (source.content_.alpha) {
            auto alpha = std::make_unique<TIEBitmap>();
            alpha->isAlphaBuffer_ = true;
            alpha->storageThreshold_ = storageThreshold_;
            alpha->content_.location =
                content_.location == ieTBitmap ? ieMemoryBuffer : content_.location;
            alpha->Assign(*source.content_.alpha);
            content_.alpha = std::move(alpha);
        } else {
            content_.alpha.reset();
        }
    }
    source.CopyPaletteTo(*this);
    ditherSetting_ = source.ditherSetting_;
    content_.opaque = source.content_.opaque;
}

void TIEBitmap::Assign(const TBitmap& source) {
    forceReallocate_ = true;
    const int bits = source.BitsPerPixel();
    if (content_.location == ieTBitmap) {
        if (!content_.bitmap) {
            content_.ownedBitmap = std::make_unique<TBitmap>();
            content_.bitmap = content_.ownedBitmap.get();
        }
        if (content_.bitmap == &source) return;
        content_.alpha.reset();
        TBitmap& bitmap = *content_.bitmap;
        if (!bitmap.SetSize(1, 1) || !bitmap.SetBitsPerPixel(bits) ||
            !bitmap.SetSize(source.Width(), source.Height())) {
            bitmap.SetSize(0, 0);
            return;
        }
        bitmap.SetPalette(source.Palette());
        for (int r = 0; r < source.Height(); ++r) {
            std::memcpy(bitmap.ScanLine(r), source.ScanLine(r), source.RowStride());
        }
        return;
    }
    TIEPixelFormat format = ie24RGB;
    if (bits == 1 && source.Monochrome()) {
        format = ie1g;
    } else if (bits <= 8) {
        format = ie8p;
    } else if (bits == 32) {
        format = ieRGB32;
    }
    if (source.Empty()) {
        Free();
        return;
    }
    if (!Reallocate(source.Width(), source.Height(), format)) return;
    const bool unpackBits = format == ie8p && bits == 1;
    const int64_t count = std::min<int64_t>(RowSize(), source.RowStride());
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    for (int r = 0; r < source.Height(); ++r) {
        const uint8_t* from = source.ScanLine(r);
        if (unpackBits) {
            for (int x = 0; x < source.Width(); ++x) row[x] = (from[x >> 3] >> (7 - (x & 7))) & 1;
            WriteRowFrom(r, row.data(), source.Width());
        } else {
            WriteRowFrom(r, from, count);
        }
    }
    if (format == ie8p) SetPaletteEntries(source.Palette());
}

// ---------------------------------------------------------------- size

bool TIEBitmap::SetWidth(int width) {
    return Resize(width, Height());
}

bool TIEBitmap::SetHeight(int height) {
    return Resize(Width(), height);
}

bool TIEBitmap::Resize(int width, int height) {
    if (width == Width() && height == Height()) return true;
    if (IsEmpty() || width <= 0 || height <= 0) return false;
    TIEBitmap holder;
    MoveContentTo(holder);
    if (!Reallocate(width, height, holder.PixelFormat())) {
        RestoreContentFrom(holder);
        return false;
    }
    const int rows = std::min(height, holder.Height());
    CopyRowsFrom(holder, rows, PixelBytes(std::min(width, holder.Width()), BitsPerPixel()));
    AdoptSettingsOf(holder);
    if (holder.content_.alpha && !isAlphaBuffer_) {
        content_.alpha = std::move(holder.content_.alpha);
        content_.alpha->Resize(width, height);
    }
    return true;
}

// ---------------------------------------------------------------- fill and copy

// Writes `pattern` into every pixel (one-byte patterns fill whole rows, padding included).
void TIEBitmap::FillRowsWith(const uint8_t* pattern, int patternBytes) {
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()), 0);
    if (patternBytes == 1) {
        std::fill(row.begin(), row.end(), pattern[0]);
    } else {
        for (int x = 0; x < Width(); ++x) {
            std::memcpy(row.data() + static_cast<int64_t>(x) * patternBytes, pattern, patternBytes);
        }
    }
    for (int r = 0; r < Height(); ++r) WriteRowFrom(r, row.data(), RowSize());
}

bool TIEBitmap::CopyRectTo(TIEBitmap& destination, int sourceX, int sourceY, int destX, int destY,
                           int width, int height) {
    if (destination.PixelFormat() != PixelFormat()) return false;
    // Clip against both pictures, moving the other corner along.
    int64_t sx = sourceX, sy = sourceY, dx = destX, dy = destY, w = width, h = height;
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    w = std::min({w, Width() - sx, destination.Width() - dx});
    h = std::min({h, Height() - sy, destination.Height() - dy});
    if (w <= 0 || h <= 0) return true;

    const int bits = BitsPerPixel();
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    // Overlapping copies within one buffer run in the direction that reads rows first.
    const bool upwards = &destination == this && dy > sy;
    for (int64_t i = 0; i < h; ++i) {
        const int64_t r = upwards ? h - 1 - i : i;
        ReadRowTo(static_cast<int>(sy + r), row.data());
        uint8_t* target = destination.ScanRow(static_cast<int>(dy + r));
        if (bits == 1) {
            for (int64_t x = 0; x < w; ++x) {
                const int64_t from = sx + x, to = dx + x;
                const bool set = (row[from >> 3] >> (7 - (from & 7))) & 1;
                const auto mask = static_cast<uint8_t>(0x80 >> (to & 7));
                target[to >> 3] = set ? (target[to >> 3] | mask) : (target[to >> 3] & ~mask);
            }
        } else {
            const int bytes = bits / 8;
            std::memmove(target + dx * bytes, row.data() + sx * bytes, w * bytes);
        }
    }
    return true;
}

// ---------------------------------------------------------------- typed pixels

uint8_t* TIEBitmap::PixelAddress(int x, int y, int bytesPerPixel) {
    if (x < 0 || x >= Width()) return nullptr;
    uint8_t* row = ScanRow(y);
    return row ? row + static_cast<int64_t>(x) * bytesPerPixel : nullptr;
}

const uint8_t* TIEBitmap::PixelAddress(int x, int y, int bytesPerPixel) const {
    if (x < 0 || x >= Width()) return nullptr;
    const uint8_t* row = PeekRow(y);
    return row ? row + static_cast<int64_t>(x) * bytesPerPixel : nullptr;
}

namespace {

template <typename T>
T LoadPixel(const uint8_t* address) {
    T value{};
    if (address) std::memcpy(&value, address, sizeof(T));
    return value;
}

template <typename T>
void StorePixel(uint8_t* address, const T& value) {
    if (address) std::memcpy(address, &value, sizeof(T));
}

}  // namespace

bool TIEBitmap::Pixels_ie1g(int x, int y) const {
    const uint8_t* byte = PixelAddress(x / 8, y, 1);
    return x >= 0 && x < Width() && byte && ((*byte >> (7 - (x & 7))) & 1);
}

void TIEBitmap::SetPixels_ie1g(int x, int y, bool white) {
    if (x < 0 || x >= Width()) return;
    uint8_t* byte = PixelAddress(x / 8, y, 1);
    if (!byte) return;
    const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
    *byte = white ? (*byte | mask) : (*byte & ~mask);
}

uint8_t TIEBitmap::Pixels_ie8(int x, int y) const {
    return LoadPixel<uint8_t>(PixelAddress(x, y, 1));
}

void TIEBitmap::SetPixels_ie8(int x, int y, uint8_t value) {
    StorePixel(PixelAddress(x, y, 1), value);
    if (value != 255) content_.opaque = false;
}

uint16_t TIEBitmap::Pixels_ieGray16(int x, int y) const {
    return LoadPixel<uint16_t>(PixelAddress(x, y, 2));
}

void TIEBitmap::SetPixels_ieGray16(int x, int y, uint16_t value) {
    StorePixel(PixelAddress(x, y, 2), value);
    if (value != 65535) content_.opaque = false;
}

TRGB TIEBitmap::Pixels_ie24RGB(int x, int y) const {
    return LoadPixel<TRGB>(PixelAddress(x, y, 3));
}

void TIEBitmap::SetPixels_ie24RGB(int x, int y, TRGB value) {
    StorePixel(PixelAddress(x, y, 3), value);
}

float TIEBitmap::Pixels_ie32f(int x, int y) const {
    return LoadPixel<float>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ie32f(int x, int y, float value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

TCMYK TIEBitmap::Pixels_ieCMYK(int x, int y) const {
    return LoadPixel<TCMYK>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ieCMYK(int x, int y, TCMYK value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

TRGB48 TIEBitmap::Pixels_ieRGB48(int x, int y) const {
    return LoadPixel<TRGB48>(PixelAddress(x, y, 6));
}

void TIEBitmap::SetPixels_ieRGB48(int x, int y, TRGB48 value) {
    StorePixel(PixelAddress(x, y, 6), value);
}

TCIELab TIEBitmap::Pixels_ieCIELab(int x, int y) const {
    return LoadPixel<TCIELab>(PixelAddress(x, y, 3));
}

void TIEBitmap::SetPixels_ieCIELab(int x, int y, TCIELab value) {
    StorePixel(PixelAddress(x, y, 3), value);
}

TRGBA TIEBitmap::Pixels_ieRGB32(int x, int y) const {
    return LoadPixel<TRGBA>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ieRGB32(int x, int y, TRGBA value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

// ---------------------------------------------------------------- alpha channel

TIEBitmap* TIEBitmap::AlphaChannel() {
    if (isAlphaBuffer_ || IsEmpty()) return nullptr;
    SyncPlatformGeometry();
    if (!content_.alpha) {
        auto alpha = std::make_unique<TIEBitmap>();
        alpha->isAlphaBuffer_ = true;
        alpha->storageThreshold_ = storageThreshold_;
        alpha->allocatorKind_ = allocatorKind_;
        alpha->content_.location =
            content_.location == ieTBitmap ? ieMemoryBuffer : content_.location;
        if (!alpha->Allocate(Width(), Height(), ie8g)) return nullptr;
        const uint8_t opaque = 255;
        alpha->FillRowsWith(&opaque, 1);
        alpha->content_.opaque = true;
        content_.alpha = std::move(alpha);
    }
    return content_.alpha.get();
}

uint8_t TIEBitmap::Alpha(int x, int y) const {
    return content_.alpha ? content_.alpha->Pixels_ie8(x, y) : 255;
}

void TIEBitmap::SetAlpha(int x, int y, uint8_t value) {
    TIEBitmap* alpha = AlphaChannel();
    if (!alpha) return;
    alpha->SetPixels_ie8(x, y, value);
    if (value != 255) content_.opaque = false;
}

void TIEBitmap::ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> alpha) {
    if (isAlphaBuffer_) return;
    if (alpha) {
        alpha->isAlphaBuffer_ = true;
        alpha->content_.alpha.reset();
    }
    content_.alpha = std::move(alpha);
}

std::unique_ptr<TIEBitmap> TIEBitmap::DetachAlphaChannel() {
    return std::move(content_.alpha);
}

void TIEBitmap::FreeAlphaChannel() {
    content_.alpha.reset();
}

void TIEBitmap::DropAlphaChannel(bool merge, TColor background) {
    if (isAlphaBuffer_ || !content_.alpha) return;
    if (merge && PixelFormat() == ie24RGB) {
        const TRGB back = ColorToRGB(background);
        const int base[3] = {back.b, back.g, back.r};
        TIEBitmap& alpha = *content_.alpha;
        std::vector<uint8_t> alphaRow(static_cast<size_t>(alpha.RowSize()));
        const int width = std::min(Width(), alpha.Width());
        for (int r = 0; r < std::min(Height(), alpha.Height()); ++r) {
            alpha.ReadRowTo(r, alphaRow.data());
            uint8_t* pixel = ScanRow(r);
            for (int x = 0; x < width; ++x) {
                const int a = alphaRow[x];
                for (int ch = 0; ch < 3; ++ch, ++pixel) {
                    // Arithmetic shift: floor division, also for pixels darker than the
                    // background.
                    *pixel = static_cast<uint8_t>(base[ch] + (((*pixel - base[ch]) * a) >> 8));
                }
            }
        }
        ReleaseRows();
    }
    content_.alpha.reset();
}

void TIEBitmap::RecomputeOpaque() {
    // Only the pixel bytes count: the zero padding at the end of a row is no pixel.
    const int64_t bytes = PixelBytes(Width(), BitsPerPixel());
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()));
    bool opaque = !IsEmpty();
    for (int r = 0; opaque && r < Height(); ++r) {
        ReadRowTo(r, row.data());
        opaque = std::all_of(row.begin(), row.begin() + bytes, [](uint8_t v) { return v == 255; });
    }
    content_.opaque = opaque;
}

// ---------------------------------------------------------------- palette

std::vector<TRGB> TIEBitmap::PaletteEntries() const {
    const TRGB* data = PaletteData();
    return data ? std::vector<TRGB>(data, data + PaletteLength()) : std::vector<TRGB>{};
}

void TIEBitmap::SetPaletteEntries(const std::vector<TRGB>& entries) {
    if (PlatformViewed()) {
        // The grey ramp of an ie8g platform bitmap is its format; only ie8p takes a palette.
        if (PixelFormat() == ie8p && !entries.empty()) content_.bitmap->SetPalette(entries);
        return;
    }
    content_.palette.assign(entries.begin(),
                            entries.begin() + std::min<size_t>(entries.size(), kPaletteEntries));
}

void TIEBitmap::SetPaletteLength(int count) {
    // A platform bitmap's palette always has one entry per possible index.
    if (PlatformViewed()) return;
    content_.palette.resize(static_cast<size_t>(std::clamp(count, 0, kPaletteEntries)));
}

TRGB* TIEBitmap::PaletteData() {
    return const_cast<TRGB*>(static_cast<const TIEBitmap*>(this)->PaletteData());
}

const TRGB* TIEBitmap::PaletteData() const {
    if (PlatformViewed()) {
        return PixelFormat() == ie8p ? content_.bitmap->Palette().data() : nullptr;
    }
    return content_.palette.empty() ? nullptr : content_.palette.data();
}

int TIEBitmap::PaletteLength() const {
    if (PlatformViewed()) {
        return PixelFormat() == ie8p ? static_cast<int>(content_.bitmap->Palette().size()) : 0;
    }
    return static_cast<int>(content_.palette.size());
}

TRGB TIEBitmap::GetPaletteColor(int index) const {
    if (index < 0 || index >= PaletteLength()) return TRGB{};
    return PaletteData()[index];
}

void TIEBitmap::SetPaletteColor(int index, TRGB color) {
    if (index < 0 || index >= PaletteLength()) return;
    if (PlatformViewed()) {
        content_.bitmap->PaletteData()[index] = color;
        return;
    }
    content_.palette[index] = color;
}

void TIEBitmap::CopyPaletteTo(TIEBitmap& destination) const {
    if (&destination != this) destination.SetPaletteEntries(PaletteEntries());
}

}  // namespace velkaro
