// The image buffer: a rectangle of pixels in one of eleven pixel formats, with an optional
// palette and an optional alpha channel, whose rows live in memory, in a temporary file or
// in a platform bitmap. Every user reaches the rows through ScanRow, row 0 at the top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/blockalloc.h"
#include "image/platformbitmap.h"
#include "image/storagesettings.h"
#include "image/tempfile.h"

namespace velkaro {

enum TIEPixelFormat : uint8_t {
    ieNone = 0,    // no picture
    ie1g = 1,      // 1 bit, most significant bit first; 1 = white
    ie8p = 2,      // 8-bit palette index
    ie8g = 3,      // 8-bit grey, 0 black
    ieGray16 = 4,  // 16-bit grey word
    ie24RGB = 5,   // bytes blue, green, red
    ie32f = 6,     // grey as a 32-bit float, 0..1
    ieCMYK = 7,    // bytes cyan, magenta, yellow, black
    ieRGB48 = 8,   // 16-bit words red, green, blue
    ieCIELab = 9,  // bytes L*, a*, b*
    ieRGB32 = 10,  // bytes blue, green, red and a fourth byte
};

enum TIELocation : uint8_t {
    ieMemoryBuffer = 0,  // one block (rows bottom-up) or several equal fragments (top-down)
    ieTempFile = 1,      // a temporary file, rows top-down, read one row at a time
    ieTBitmap = 2,       // a platform bitmap (TBitmap)
};

struct TCMYK {
    uint8_t c = 0, m = 0, y = 0, k = 0;
    friend bool operator==(const TCMYK&, const TCMYK&) = default;
};
struct TRGB48 {
    uint16_t r = 0, g = 0, b = 0;
    friend bool operator==(const TRGB48&, const TRGB48&) = default;
};
struct TCIELab {
    uint8_t l = 0;
    int8_t a = 0, b = 0;
    friend bool operator==(const TCIELab&, const TCIELab&) = default;
};
struct TRGBA {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    friend bool operator==(const TRGBA&, const TRGBA&) = default;
};

// Bits per pixel and channels of a format (0 for ieNone or an unknown value).
int BitsPerPixelOf(TIEPixelFormat format);
int ChannelsOf(TIEPixelFormat format);
// Bytes per row for `width` pixels of `bitsPerPixel` bits with rows aligned to
// `alignmentBits`; -1 when it does not fit a 32-bit signed number.
int64_t RowSizeFor(int64_t width, int bitsPerPixel, int alignmentBits);

class TIEBitmap;

// Access bits: rows are read, rows are written.
inline constexpr uint8_t ieAccessRead = 1;
inline constexpr uint8_t ieAccessWrite = 2;

class TIEBaseBitmap {
  public:
    virtual ~TIEBaseBitmap() = default;

    // 1 = rows are read, 2 = rows are written, 3 = both. Only the file location cares:
    // it skips reading or writing back row copies accordingly.
    uint8_t Access = ieAccessRead | ieAccessWrite;

    virtual uint8_t* ScanRow(int row) = 0;
    virtual int BitsPerPixel() const = 0;
    virtual int Height() const = 0;
    virtual int Width() const = 0;
    virtual TIEPixelFormat PixelFormat() const = 0;
    virtual int RowSize() const = 0;
    // Black for an index outside the palette.
    virtual TRGB GetPaletteColor(int index) const = 0;
    // Ignored outside the palette.
    virtual void SetPaletteColor(int index, TRGB color) = 0;
    virtual int PaletteLength() const = 0;
    virtual bool Allocate(int width, int height, TIEPixelFormat format) = 0;
    virtual void Assign(const TIEBitmap& source) = 0;
    virtual void CopyPaletteTo(TIEBitmap& destination) const = 0;
};

class TIEBitmap : public TIEBaseBitmap {
  public:
    TIEBitmap();
    // Allocates at once; check IsEmpty() for failure.
    TIEBitmap(int width, int height, TIEPixelFormat format);
    ~TIEBitmap() override;
    TIEBitmap(const TIEBitmap&) = delete;
    TIEBitmap& operator=(const TIEBitmap&) = delete;

    // --- geometry and rows ---

    // Address of the row's first byte, null outside the picture. In the file location the
    // address stays valid only until the next ScanRow on this buffer.
    uint8_t* ScanRow(int row) override;
    // A row that stays valid until ReleaseRows, for callers needing several rows at once.
    uint8_t* ScanRowKeep(int row);
    // Writes back and forgets every row handed out (file location; harmless elsewhere).
    void ReleaseRows();

    int BitsPerPixel() const override;
    int Height() const override;
    int Width() const override;
    TIEPixelFormat PixelFormat() const override;
    int RowSize() const override;
    int Channels() const;
    // Bits; 32 by default.
    int RowAlignment() const { return content_.rowAlignment; }
    TIELocation Location() const { return content_.location; }
    // True when width, height, row size or bits per pixel is 0.
    bool IsEmpty() const;

    // --- allocation and storage ---

    // Zero-filled rows. False (width and height 0, format kept) when the rows cannot be had.
    bool Allocate(int width, int height, TIEPixelFormat format) override;
    // Releases rows, palette, alpha channel and temporary file; the buffer stays usable.
    void Free();
    // Moves the content (rows, palette, alpha) to another location. The size rule against
    // StorageThreshold still applies, so Location() may differ from the request.
    void SetLocation(TIELocation location);
    // Re-lays out the rows in the memory location; elsewhere only forces the next Allocate.
    void SetRowAlignment(int bits);
    // View a bitmap owned by the caller (location ieTBitmap). Returns false for null.
    bool WrapBitmap(TBitmap* bitmap);
    // View a block owned by the caller: rows bottom-up with the current row alignment,
    // RowSizeFor(width, ...) × height bytes (location ieMemoryBuffer).
    bool WrapMemory(void* block, int width, int height, TIEPixelFormat format);
    // The platform bitmap in the ieTBitmap location, else null.
    TBitmap* PlatformBitmap() const { return content_.bitmap; }
    // The temporary file's name in the file location, else empty.
    std::string TempFileName() const;
    // Number of fragments holding the rows; 0 when they are in one block or elsewhere.
    int FragmentCount() const { return static_cast<int>(content_.fragments.size()); }

    int64_t StorageThreshold() const { return storageThreshold_; }
    void SetStorageThreshold(int64_t bytes) { storageThreshold_ = bytes; }
    TIEAllocatorKind AllocatorKind() const { return allocatorKind_; }
    void SetAllocatorKind(TIEAllocatorKind kind) { allocatorKind_ = kind; }
    // When false, Allocate with unchanged geometry does nothing.
    bool ForceReallocate() const { return forceReallocate_; }
    void SetForceReallocate(bool force) { forceReallocate_ = force; }
    // Dithering used when converting to ie1g (0 and 1 select the two methods).
    uint8_t DitherSetting() const { return ditherSetting_; }
    void SetDitherSetting(uint8_t setting) { ditherSetting_ = setting; }

    // --- content ---

    // Copies pixels, palette, alpha channel and dither setting of another buffer.
    void Assign(const TIEBitmap& source) override;
    // Takes a platform bitmap's pixels: monochrome 1-bit as ie1g, other 1- and 8-bit as
    // ie8p with palette, 24-bit as ie24RGB, 32-bit as ieRGB32.
    void Assign(const TBitmap& source);
    // Converts the pixels to another format. False when the buffer could not be
    // reallocated or the location cannot hold the format (the content is then unchanged).
    bool SetPixelFormat(TIEPixelFormat format);
    // Change the size keeping the top-left content (and the alpha channel's); new area zero.
    bool SetWidth(int width);
    bool SetHeight(int height);
    // Every pixel from one value: ie1g non-zero = white; ie8p/ie8g/ieGray16 the number;
    // colour formats the value as a TColor; ie32f the value itself.
    void Fill(double value);
    // Copies a rectangle into `destination` of the same pixel format, clipped to both
    // buffers. False when the formats differ.
    bool CopyRectTo(TIEBitmap& destination, int sourceX, int sourceY, int destX, int destY,
                    int width, int height);

    // Typed pixels. Coordinates must lie inside the picture and the format must match.
    // The 8- and 16-bit setters clear Opaque when they write anything but the maximum.
    bool Pixels_ie1g(int x, int y) const;
    void SetPixels_ie1g(int x, int y, bool white);
    uint8_t Pixels_ie8(int x, int y) const;  // ie8p and ie8g
    void SetPixels_ie8(int x, int y, uint8_t value);
    uint16_t Pixels_ieGray16(int x, int y) const;
    void SetPixels_ieGray16(int x, int y, uint16_t value);
    TRGB Pixels_ie24RGB(int x, int y) const;
    void SetPixels_ie24RGB(int x, int y, TRGB value);
    float Pixels_ie32f(int x, int y) const;
    void SetPixels_ie32f(int x, int y, float value);
    TCMYK Pixels_ieCMYK(int x, int y) const;
    void SetPixels_ieCMYK(int x, int y, TCMYK value);
    TRGB48 Pixels_ieRGB48(int x, int y) const;
    void SetPixels_ieRGB48(int x, int y, TRGB48 value);
    TCIELab Pixels_ieCIELab(int x, int y) const;
    void SetPixels_ieCIELab(int x, int y, TCIELab value);
    TRGBA Pixels_ieRGB32(int x, int y) const;
    void SetPixels_ieRGB32(int x, int y, TRGBA value);

    // --- alpha channel (ie8g, same size; 255 opaque) ---

    bool HasAlphaChannel() const { return content_.alpha != nullptr; }
    // Created on first use filled with 255; null for an alpha channel itself, for an empty
    // buffer or when it cannot be allocated.
    TIEBitmap* AlphaChannel();
    // Alpha of one pixel: 255 without an alpha channel.
    uint8_t Alpha(int x, int y) const;
    // Creates the alpha channel if needed; a value below 255 clears Opaque here and on it.
    void SetAlpha(int x, int y, uint8_t value);
    // Adopts `alpha` (made an alpha channel; null frees the current one).
    void ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> alpha);
    // Hands the alpha channel over to the caller (null when there is none).
    std::unique_ptr<TIEBitmap> DetachAlphaChannel();
    void FreeAlphaChannel();
    // Frees the alpha channel; with `merge` an ie24RGB picture is first blended over
    // `background`: p' = bg + floor((p - bg) * a / 256).
    void DropAlphaChannel(bool merge, TColor background);
    // Opaque := every byte of the rows is 255.
    void RecomputeOpaque();
    bool Opaque() const { return content_.opaque; }
    void SetOpaque(bool opaque) { content_.opaque = opaque; }
    bool IsAlphaBuffer() const { return isAlphaBuffer_; }

    // --- palette (blue, green, red; 256 entries after an ie8p allocation) ---

    TRGB GetPaletteColor(int index) const override;
    void SetPaletteColor(int index, TRGB color) override;
    int PaletteLength() const override;
    // Entries in use (0 to 256; new entries are black). Fixed for a platform bitmap.
    void SetPaletteLength(int count);
    void CopyPaletteTo(TIEBitmap& destination) const override;
    // The entries in use, PaletteLength() of them (null when there are none).
    TRGB* PaletteData();
    const TRGB* PaletteData() const;

  private:
    // A row copy handed out in the file location.
    struct THandedRow {
        int row = -1;
        bool writable = false;  // handed out while Access included writing
        std::vector<uint8_t> bytes;
    };
    // Everything that moves with the picture when it is taken out into a holder.
    struct TContent {
        int width = 0;
        int height = 0;
        TIEPixelFormat format = ieNone;
        int bitsPerPixel = 0;
        int channels = 0;
        int rowSize = 0;
        int rowAlignment = 32;
        TIELocation location = ieTempFile;
        std::vector<TRGB> palette;
        std::unique_ptr<TIEBitmap> alpha;
        bool opaque = false;
        // ieTBitmap: the bitmap viewed, owned or the caller's.
        std::unique_ptr<TBitmap> ownedBitmap;
        TBitmap* bitmap = nullptr;
        // ieMemoryBuffer: rows bottom-up from `rows` (in `block` or a caller's block), or
        // top-down in equal fragments.
        TMemoryBlock block;
        uint8_t* rows = nullptr;
        std::vector<TMemoryBlock> fragments;
        int rowsPerFragment = 0;
        // ieTempFile: the file and the row copies handed out.
        std::unique_ptr<TIEFileBuffer> file;
        mutable THandedRow currentRow;
        mutable std::vector<THandedRow> keptRows;
    };

    // The content as it was; a fresh one stays, keeping location and row alignment.
    TContent TakeContent();
    // Fills in depth, channels, row size and (ie8p) a zeroed palette from the content's
    // width, height, format and row alignment; false when they make no picture.
    static bool LayOutRows(TContent& content);
    bool Reallocate(int width, int height, TIEPixelFormat format);
    bool AllocateRows();
    bool AllocateInMemory(uint64_t size);
    bool AllocateFragments();
    bool AllocateInFile(uint64_t size);
    bool AllocatePlatformBitmap(uint64_t size);
    // The bitmap of the ieTBitmap location, made when there is none yet.
    TBitmap& EnsurePlatformBitmap();
    void ReleaseStorage();
    bool PlatformViewed() const;
    TIEPixelFormat PlatformFormat() const;
    void SyncPlatformGeometry();
    void MoveContentTo(TIEBitmap& holder);
    void RestoreContentFrom(TIEBitmap& holder);
    void AdoptSettingsOf(const TIEBitmap& holder);
    void CopyRowsFrom(const TIEBitmap& source, int rows, int64_t bytesPerRow);
    bool Resize(int width, int height);
    void FillRowsWith(const uint8_t* pattern, int patternBytes);
    // An empty alpha channel that stores its rows the way this buffer does.
    std::unique_ptr<TIEBitmap> NewAlphaBuffer() const;
    std::vector<TRGB> PaletteEntries() const;
    void SetPaletteEntries(const std::vector<TRGB>& entries);
    uint8_t* MemoryRow(int row) const;
    uint8_t* FileRow(int row, bool keep) const;
    // The copy of `row` handed out in the file location (kept or current), else null.
    THandedRow* HandedCopyOf(int row) const;
    void ForgetHandedRows();
    void LoadFileRow(THandedRow& handed) const;
    void WriteBackFileRow(const THandedRow& handed) const;
    void FlushFileRows() const;
    // ScanRow without the platform-geometry check, for const readers.
    uint8_t* RowAddress(int row) const;
    void ReadRowTo(int row, uint8_t* destination) const;
    void WriteRowFrom(int row, const uint8_t* source, int64_t count);
    uint8_t* PixelAddress(int x, int y, int bytesPerPixel);
    const uint8_t* PixelAddress(int x, int y, int bytesPerPixel) const;

    TContent content_;
    int64_t storageThreshold_ = 0;
    TIEAllocatorKind allocatorKind_ = iaMixed;
    bool forceReallocate_ = true;
    bool isAlphaBuffer_ = false;
    uint8_t ditherSetting_ = 1;
};

}  // namespace velkaro
