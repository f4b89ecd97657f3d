// The PNG reader: libpng with the reader's own read, error and warning routines, rows read
// one at a time into the buffer.
#include "formats/png/png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/bmp/pixelspermetre.h"
#include "formats/ioparams.h"
#include "formats/toolkit/iemask.h"
#include "formats/toolkit/indexpalette.h"
#include "formats/toolkit/indexunpack.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Largest ancillary chunk libpng may allocate or inflate: a chunk's stated length is
// untrusted, and the reader takes nothing from big chunks beyond text.
constexpr png_alloc_size_t kMaxChunkBytes = 8'000'000;
// Text chunks libpng keeps (it passes over the rest without inflating them). Each may
// inflate to the size above, so this bounds the time a file of many compressed texts costs.
constexpr png_uint_32 kMaxKeptChunks = 32;
// libpng reserves a block of a chunk's stated length before reading it and only warns
// about lengths above the limit above. Refusing blocks beyond this size (far above the
// largest row libpng needs, 8 MB for a million RGBA16 pixels) makes it skip such a chunk
// instead of reserving whatever a file claims.
constexpr png_alloc_size_t kMaxBlockBytes = 64 << 20;
// Deflate packs at best about 1,030 bytes into one, and a byte of 1-bit rows holds 8
// pixels; twice that leaves room for files cut short.
constexpr int64_t kPngPixelsPerByte = 1 << 14;

// Blocks come from the C++ allocator, so that a program's account of what it allocates (the
// hostile-input test's) covers libpng's blocks too, inflated texts among them.
// A block the memory could not give (not one refused for its size) is noted in the flag that
// the read struct carries as its memory pointer.
png_voidp AllocateCapped(png_structp png, png_alloc_size_t size) {
    if (size > kMaxBlockBytes) return nullptr;
    png_voidp block = ::operator new(size, std::nothrow);
    if (block == nullptr) *static_cast<bool*>(png_get_mem_ptr(png)) = true;
    return block;
}
void FreeBlock(png_structp, png_voidp block) {
    ::operator delete(block);
}

// How a decoded row reaches the buffer.
enum class TRowPath {
    Straight,     // libpng writes the buffer row itself
    SplitAlpha,   // B,G,R,A rows: colour to the buffer, A to the alpha channel
    PaletteBits,  // packed 1-bit palette rows expanded to palette entries 0 and 1
};

struct TFreeDeleter {
    void operator()(uint8_t* block) const { std::free(block); }
};

// Everything the decoding owns lives here, in ReadPng's frame, above the frame that calls
// setjmp, so libpng's longjmp never passes an object that needs destroying.
struct TPngJob {
    TPngJob(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
            TIEReadOptions& options)
        : stream(stream),
          bitmap(bitmap),
          params(params),
          progress(progress),
          headerOnly(options.headerOnly),
          rowStream(options.rowStream),
          alphaOut(options.alphaMask) {}
    TPngJob(const TPngJob&) = delete;
    TPngJob& operator=(const TPngJob&) = delete;

    TStream& stream;
    TIEBitmap& bitmap;
    TIOParamsVals& params;
    TProgressRec& progress;
    bool headerOnly;
    // Offered by the caller; `streamed` once the rows go there instead of the buffer.
    TRowStream* rowStream;
    bool streamed = false;
    std::vector<uint8_t> streamRow;
    int64_t fileBytes = 0;  // from the signature to the stream's end

    png_structp png = nullptr;
    png_infop info = nullptr;

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    bool native = false;

    TRowPath path = TRowPath::Straight;
    // The alpha found in the file goes to the reader's caller in this mask.
    std::unique_ptr<TIEMask>& alphaOut;
    TIEMask* alpha = nullptr;
    // libpng's last error message, for the reason of a failed read.
    std::array<char, 96> errorWords{};
    bool memoryShort = false;
    bool endedEarly = false;  // the stream ran out before libpng had what it asked for
    int64_t rowsRead = 0;     // rows libpng delivered, over all passes
    // Scratch rows; calloc keeps a whole-image scratch from touching memory libpng never
    // writes (a hostile header may claim a large picture).
    std::unique_ptr<uint8_t, TFreeDeleter> scratch;
    size_t scratchRowBytes = 0;
    bool scratchHoldsImage = false;
    uint8_t* currentRow = nullptr;
    // 1-bit pictures: colours and alpha of the bit values 0 and 1, and a row of bit values.
    TIndexPalette bitColours;
    std::array<uint8_t, 2> bitAlpha{255, 255};
    bool bitTransparency = false;
    std::vector<uint8_t> bits;

    ~TPngJob() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// libpng's read routine: a short read or a stream failure ends the decoding. No C++ object
// is alive when png_error leaves this frame.
void ReadFromStream(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
    int64_t got = -1;
    try {
        got = job->stream.Read(data, static_cast<int64_t>(length));
    } catch (...) {
        got = -1;
    }
    if (got < 0) png_error(png, "the file cannot be read");
    if (got != static_cast<int64_t>(length)) {
        job->endedEarly = true;
        png_error(png, "the file ends early");
    }
}

// libpng is C: an exception thrown here would have to unwind libpng frames built without
// unwind information and would leak its state, so errors use libpng's own longjmp back to
// DecodeWithJump, whose frame and the frames it jumps over hold only trivially
// destructible state.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    if (auto* job = static_cast<TPngJob*>(png_get_error_ptr(png)); job && message)
        std::snprintf(job->errorWords.data(), job->errorWords.size(), "%s", message);
    png_longjmp(png, 1);
}

// libpng warns "<chunk>: <what>" about an ancillary chunk it drops (a wrong checksum, invalid
// contents, one after the image data). Said only for the chunks this reader takes something
// from; the others change nothing in the picture. Repeats of a chunk kept once lose nothing,
// and chunks beyond this reader's own limits are not damage.
void OnPngWarning(png_structp png, png_const_charp message) {
    static constexpr std::string_view kNotDamage[] = {"duplicate", "no space in chunk cache",
                                                      "too large", "memory"};
    static constexpr std::pair<std::string_view, std::string_view> kTakenChunks[] = {
        {"tEXt", "a text chunk"},          {"zTXt", "a text chunk"},
        {"iTXt", "a text chunk"},          {"tRNS", "the transparency"},
        {"bKGD", "the background colour"}, {"pHYs", "the resolution"}};
    auto* job = static_cast<TPngJob*>(png_get_error_ptr(png));
    if (!job || !message) return;
    const std::string_view text(message);
    if (text.size() < 6 || text.substr(4, 2) != ": ") return;
    for (const std::string_view phrase : kNotDamage)
        if (text.find(phrase) != std::string_view::npos) return;
    for (const auto& [chunk, words] : kTakenChunks) {
        if (text.substr(0, 4) != chunk) continue;
        // No exception may cross libpng's C frames; a warning lost to memory is no harm.
        try {
            job->progress.Warn(TLoadWarningKind::PartLeftOut, words);
        } catch (...) {
        }
        return;
    }
}

void TakeTexts(TPngJob& job) {
    job.params.PngTextKeys.clear();
    job.params.PngTextValues.clear();
    png_textp texts = nullptr;
    const int count = png_get_text(job.png, job.info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        job.params.PngTextKeys.emplace_back(texts[i].key != nullptr ? texts[i].key : "");
        job.params.PngTextValues.emplace_back(texts[i].text != nullptr ? texts[i].text : "");
    }
}

std::span<const png_color> FilePalette(const TPngJob& job) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(job.png, job.info, &palette, &count) == 0 || palette == nullptr) return {};
    return {palette, static_cast<size_t>(count)};
}

// A sample of `bitDepth` bits on the 0..255 scale: the high byte of 16-bit samples, smaller
// samples stretched so that their maximum is 255.
uint8_t To8Bits(png_uint_16 sample, int bitDepth) {
    if (bitDepth == 16) return static_cast<uint8_t>(sample >> 8);
    if (bitDepth == 8) return static_cast<uint8_t>(sample);
    const unsigned maximum = (1u << bitDepth) - 1;
    return static_cast<uint8_t>((sample & maximum) * 255u / maximum);
}

void TakeBackground(TPngJob& job) {
    png_color_16p background = nullptr;
    if (png_get_bKGD(job.png, job.info, &background) == 0 || background == nullptr) return;
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        const auto palette = FilePalette(job);
        if (background->index < palette.size()) {
            const png_color& entry = palette[background->index];
            job.params.PngBackground = TRGB{entry.blue, entry.green, entry.red};
        }
    } else if ((job.colorType & PNG_COLOR_MASK_COLOR) == 0) {
        const uint8_t grey = To8Bits(background->gray, job.bitDepth);
        job.params.PngBackground = TRGB{grey, grey, grey};
    } else {
        job.params.PngBackground =
            TRGB{To8Bits(background->blue, job.bitDepth), To8Bits(background->green, job.bitDepth),
                 To8Bits(background->red, job.bitDepth)};
    }
}

// The transform requests; true when the picture is read in its own pixel format.
bool RequestTransforms(TPngJob& job) {
    png_structp png = job.png;
    const int depth = job.bitDepth;
    const bool grey = job.colorType == PNG_COLOR_TYPE_GRAY;
    const bool palette = job.colorType == PNG_COLOR_TYPE_PALETTE;
    if (job.params.NativePixelFormat && ((grey && depth >= 8) || (palette && depth >= 2))) {
        if (grey && depth == 16) png_set_swap(png);
        if (palette && depth < 8) png_set_packing(png);
        return true;
    }
    if ((palette && depth >= 2) || (grey && (depth == 2 || depth == 4))) png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth == 2 || depth == 4) png_set_packing(png);
    if ((grey || job.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && depth > 1) png_set_gray_to_rgb(png);
    if (depth > 1) png_set_bgr(png);
    if (depth > 1) png_set_tRNS_to_alpha(png);
    return false;
}

int32_t SamplesOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;  // grey, palette
    }
}

int32_t Resolution(png_uint_32 pixelsPerMetre, int32_t fallback) {
    const int32_t dpi = DpiFromPixelsPerMetre(pixelsPerMetre);
    return dpi == 0 ? fallback : dpi;
}

void WriteParams(TPngJob& job) {
    TIOParamsVals& params = job.params;
    params.Width = params.StoredWidth = static_cast<int32_t>(job.width);
    params.Height = params.StoredHeight = static_cast<int32_t>(job.height);
    params.BitsPerSample = job.bitDepth;
    params.SamplesPerPixel = SamplesOf(job.colorType);
    params.SetDpiX(Resolution(png_get_x_pixels_per_meter(job.png, job.info), DefaultDpiX));
    params.SetDpiY(Resolution(png_get_y_pixels_per_meter(job.png, job.info), DefaultDpiY));
    params.Palette.clear();
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (const png_color& entry : FilePalette(job)) {
            params.Palette.push_back(TRGB{entry.blue, entry.green, entry.red});
        }
    }
    params.PngInterlaced = job.interlace != PNG_INTERLACE_NONE;
}

TIEPixelFormat FormatFor(const TPngJob& job) {
    if (job.native) {
        if (job.colorType == PNG_COLOR_TYPE_PALETTE) return ie8p;
        return job.bitDepth == 16 ? ieGray16 : ie8g;
    }
    if (job.bitDepth == 1 && job.colorType == PNG_COLOR_TYPE_GRAY) return ie1g;
    return ie24RGB;
}

// Colours and transparency of the two values of a 1-bit picture, which libpng hands over
// packed and untransformed. A value outside a one-entry palette is black.
void PrepareBitColours(TPngJob& job) {
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrns =
        png_get_tRNS(job.png, job.info, &transAlpha, &transCount, &transColour) != 0;
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        const auto palette = FilePalette(job);
        std::array<TRGB, 2> colours{};
        const size_t defined = std::min<size_t>(palette.size(), colours.size());
        for (size_t i = 0; i < defined; ++i) {
            colours[i] = TRGB{palette[i].blue, palette[i].green, palette[i].red};
        }
        job.bitColours = TIndexPalette(std::span(colours.data(), defined));
        for (int i = 0; hasTrns && transAlpha != nullptr && i < 2 && i < transCount; ++i) {
            job.bitAlpha[i] = transAlpha[i];
        }
    } else if (hasTrns && transColour != nullptr) {
        job.bitAlpha[transColour->gray & 1] = 0;
    }
    job.bitTransparency = job.bitAlpha[0] != 255 || job.bitAlpha[1] != 255;
}

// Buffer, alpha channel and scratch for the rows; false when they cannot be had or libpng's
// rows would not fit them.
bool PrepareRows(TPngJob& job, int passes) {
    const TIEPixelFormat format = FormatFor(job);
    if (!job.bitmap.Allocate(static_cast<int>(job.width), static_cast<int>(job.height), format)) {
        return false;
    }
    if (format == ie8p) {
        job.bitmap.SetPaletteLength(1 << job.bitDepth);
        const auto palette = FilePalette(job);
        for (size_t i = 0; i < palette.size(); ++i) {
            job.bitmap.SetPaletteColor(static_cast<int>(i),
                                       TRGB{palette[i].blue, palette[i].green, palette[i].red});
        }
    }
    if (job.bitDepth == 1) {
        PrepareBitColours(job);
        job.bits.resize(job.width);
    }
    const size_t rowBytes = png_get_rowbytes(job.png, job.info);
    const int channels = png_get_channels(job.png, job.info);
    if (channels == 4) {
        job.path = TRowPath::SplitAlpha;
        if (rowBytes != static_cast<size_t>(job.width) * 4) return false;
    } else if (job.bitDepth == 1 && job.colorType == PNG_COLOR_TYPE_PALETTE) {
        job.path = TRowPath::PaletteBits;
        if (rowBytes > job.width / 8 + 1) return false;
    } else {
        job.path = TRowPath::Straight;
        if (rowBytes > static_cast<size_t>(job.bitmap.RowSize())) return false;
    }
    if (job.path == TRowPath::SplitAlpha || job.bitTransparency) {
        job.alphaOut = std::make_unique<TIEMask>();
        if (!job.alphaOut->Allocate(static_cast<int32_t>(job.width),
                                    static_cast<int32_t>(job.height))) {
            return false;
        }
        job.alpha = job.alphaOut.get();
    }
    if (job.path == TRowPath::Straight) return true;
    // Interlaced passes fill in only their own pixels, so each row must keep what the
    // earlier passes wrote: the scratch then holds the whole picture.
    job.scratchRowBytes = job.path == TRowPath::SplitAlpha ? rowBytes : job.width / 8 + 1;
    job.scratchHoldsImage = passes > 1;
    const size_t rows = job.scratchHoldsImage ? job.height : 1;
    job.scratch.reset(static_cast<uint8_t*>(std::calloc(rows, job.scratchRowBytes)));
    return job.scratch != nullptr;
}

// Rows may go to the row stream when they come in one pass as B,G,R bytes without alpha.
bool MayStreamRows(const TPngJob& job, int passes) {
    return job.rowStream != nullptr && passes == 1 && FormatFor(job) == ie24RGB &&
           job.bitDepth != 1 && png_get_channels(job.png, job.info) == 3 &&
           png_get_rowbytes(job.png, job.info) == size_t{job.width} * 3;
}

uint8_t* RowTarget(TPngJob& job, png_uint_32 y) {
    if (job.streamed) return job.streamRow.data();
    if (job.path == TRowPath::Straight) return job.currentRow = job.bitmap.ScanRow(y);
    return job.scratch.get() + (job.scratchHoldsImage ? y * job.scratchRowBytes : 0);
}

// The bit values of a packed 1-bit row, one byte each, in job.bits.
void UnpackBits(TPngJob& job, const uint8_t* packed) {
    UnpackIndices(std::span(packed, (job.width + 7) / 8), 1, job.bits);
}

void WriteBitAlpha(const TPngJob& job, png_uint_32 y) {
    uint8_t* alpha = job.alpha->ScanRow(static_cast<int>(y));
    for (png_uint_32 x = 0; x < job.width; ++x) alpha[x] = job.bitAlpha[job.bits[x]];
}

void FinishRow(TPngJob& job, png_uint_32 y, const uint8_t* decoded) {
    if (job.streamed) {
        job.rowStream->Row(static_cast<int32_t>(y), decoded);
        return;
    }
    switch (job.path) {
        case TRowPath::Straight:
            if (job.bitTransparency) {
                UnpackBits(job, decoded);
                WriteBitAlpha(job, y);
            }
            break;
        case TRowPath::SplitAlpha: {
            uint8_t* colour = job.bitmap.ScanRow(static_cast<int>(y));
            uint8_t* alpha = job.alpha->ScanRow(static_cast<int>(y));
            for (png_uint_32 x = 0; x < job.width; ++x) {
                std::memcpy(colour + 3 * x, decoded + 4 * x, 3);
                alpha[x] = decoded[4 * x + 3];
            }
            break;
        }
        case TRowPath::PaletteBits: {
            uint8_t* colour = job.bitmap.ScanRow(static_cast<int>(y));
            UnpackBits(job, decoded);
            job.bitColours.ExpandRow(job.bits, std::span(colour, size_t{job.width} * 3));
            if (job.bitTransparency) WriteBitAlpha(job, y);
            break;
        }
    }
}

void DecodeRows(TPngJob& job, int passes) {
    job.progress.per1 = 100.0 / (static_cast<double>(job.height) * passes);
    for (int pass = 0; pass < passes; ++pass) {
        job.progress.lastPercent = -1;
        for (png_uint_32 y = 0; y < job.height; ++y) {
            if (job.progress.IsAborting()) return;
            uint8_t* row = RowTarget(job, y);
            png_read_row(job.png, row, nullptr);
            FinishRow(job, y, row);
            job.progress.Report(++job.rowsRead);
        }
    }
}

void Decode(TPngJob& job) {
    png_set_read_fn(job.png, &job, ReadFromStream);
    png_set_chunk_malloc_max(job.png, kMaxChunkBytes);
    png_set_chunk_cache_max(job.png, kMaxKeptChunks);
    png_read_info(job.png, job.info);
    png_get_IHDR(job.png, job.info, &job.width, &job.height, &job.bitDepth, &job.colorType,
                 &job.interlace, nullptr, nullptr);
    TakeTexts(job);
    TakeBackground(job);
    job.native = RequestTransforms(job);
    const int passes = png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    WriteParams(job);
    if (job.headerOnly) return;
    if (!AdmitPictureSize(job.progress, job.width, job.height, job.fileBytes, kPngPixelsPerByte))
        return;
    if (MayStreamRows(job, passes) &&
        job.rowStream->Begin(static_cast<int32_t>(job.width), static_cast<int32_t>(job.height))) {
        job.streamed = true;
        job.streamRow.resize(size_t{job.width} * 3);
    } else if (!PrepareRows(job, passes)) {
        job.progress.Fail(TLoadFailureKind::OutOfMemory);
        return;
    }
    DecodeRows(job, passes);
    if (!job.progress.IsAborting()) png_read_end(job.png, nullptr);
}

// A file cut short: rows of one pass arrive top to bottom, so what it lacks is known; of an
// interlaced one the load frame says the picture is not whole.
void SayEndedEarly(const TPngJob& job) {
    const int64_t rows = job.height;
    if (job.rowsRead >= rows * (job.interlace == PNG_INTERLACE_NONE ? 1 : 7)) {
        job.progress.Warn(TLoadWarningKind::EndsEarly, "the picture itself is whole");
    } else if (job.rowsRead > 0 && job.interlace == PNG_INTERLACE_NONE) {
        job.progress.WarnEndsEarly(job.rowsRead, rows, TMissingRows::Lower, "black");
    }
}

// The one frame with setjmp; false when libpng gave up.
bool DecodeWithJump(TPngJob& job) {
    if (setjmp(png_jmpbuf(job.png)) != 0) return false;
    Decode(job);
    return true;
}

}  // namespace

void ReadPng(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    TPngJob job(stream, bitmap, params, progress, options);
    try {
        job.fileBytes = stream.Size() - stream.Position();
        job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning,
                                           &job.memoryShort, AllocateCapped, FreeBlock);
        if (job.png != nullptr) job.info = png_create_info_struct(job.png);
        if (job.info == nullptr || !DecodeWithJump(job)) {
            if (job.info == nullptr || job.memoryShort) {
                progress.Fail(TLoadFailureKind::OutOfMemory);
            } else {
                progress.Fail(TLoadFailureKind::DamagedData, job.errorWords.data());
                if (job.endedEarly) SayEndedEarly(job);
            }
        }
    } catch (const std::bad_alloc&) {
        progress.Fail(TLoadFailureKind::OutOfMemory);
    } catch (...) {
        progress.Fail();
    }
    if (job.alpha != nullptr) job.alpha->RecomputeFull();
    // Rows handed out last go back to their store (the file location keeps copies).
    try {
        bitmap.ReleaseRows();
    } catch (...) {
        progress.Fail();
    }
}

}  // namespace velkaro
