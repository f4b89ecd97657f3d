/*
 * Tests ReadPng on bytes in memory through TPngRead, which records progress reports and merges any
 * alpha mask into the bitmap. For the PngSuite files, a second decode with libpng's own reader
 * (DecodeReference into TReference) is the yardstick. Files whose names start with 'x' must abort,
 * and native reads must keep grey and palette samples. Fixtures written by EncodePng check
 * resolution, text, background, 1-bit palette transparency, cut data and interlaced progress.
 * Separate tests check that a throwing stream sets the abort flag instead of raising, and that the
 * TRadidArIO loader takes the file's background.
 */
#include "formats/png/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/errors.h"
#include "document/radidario.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"
#include "support/png_fixture.h"

namespace velkaro {
namespace {

namespace fs = std::filesystem;
using testing::EncodePng;
using testing::TPngFixture;

fs::path SuiteDir() {
    return fs::path(VELKARO_TEST_DATA) / "pngsuite";
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One ReadPng run over bytes in memory.
struct TPngRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    std::vector<int32_t> reports;

    // The progress record points at this object's aborting flag and appends each percent to
    // reports, so tests can read both after the call.
    explicit TPngRead(const std::vector<uint8_t>& bytes, bool native = false,
                      bool headerOnly = false) {
        TMemoryStream stream = testing::StreamOf(bytes);
        params.NativePixelFormat = native;
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.fOnProgress = [this](void*, int32_t percent) { reports.push_back(percent); };
        TIEReadOptions options;
        options.headerOnly = headerOnly;
        ReadPng(stream, bitmap, params, progress, options);
        // The alpha mask is produced by the reader and applied here, so that Alpha(x, y) in the
        // checks sees it.
        if (options.alphaMask) options.alphaMask->CopyToAlphaChannel(bitmap);
    }
};

// An independent decode of the same file: libpng's whole-image reader with its own expand
// and strip requests; grey, palette and transparency handled here.
struct TReference {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA (8 bits each)
    int bitDepth = 0;  // after the requested transforms
    // One vector per row, each png_get_rowbytes long, copied before libpng frees its own rows.
    std::vector<std::vector<uint8_t>> rows;
};

struct TMemorySource {
    const uint8_t* data;
    size_t size;
    // The read position; it grows by each length handed out.
    size_t offset;
};

// Warnings are dropped so that only errors decide the result.
void IgnoreWarning(png_structp, png_const_charp) {}
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) {
    // Jumps back to the setjmp in DecodeReference, which frees both structs and returns false.
    png_longjmp(png, 1);
}

bool DecodeReference(const std::vector<uint8_t>& bytes, int transforms, TReference& out) {
    TMemorySource source{bytes.data(), bytes.size(), 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    // setjmp must come before any libpng call that can fail; a later png_error or corrupt data
    // lands here with a non-zero value.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep data, size_t length) {
        auto* src = static_cast<TMemorySource*>(png_get_io_ptr(p));
        // A request past the end raises png_error, so a truncated file fails instead of reading
        // out of bounds.
        if (src->offset + length > src->size) png_error(p, "end of data");
        std::memcpy(data, src->data + src->offset, length);
        src->offset += length;
    });
    // Reads the whole image at once, applying the transform flags, e.g. expand turns palette and
    // low-depth grey into 8-bit samples.
    png_read_png(png, info, transforms, nullptr);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.channels = png_get_channels(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    out.rows.resize(out.height);
    // The rows belong to libpng's info struct and are freed by the destroy call below, hence the
    // copy.
    for (uint32_t y = 0; y < out.height; ++y) out.rows[y].assign(rows[y], rows[y] + rowBytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Compares a ReadPng result (pipeline formats) with the reference, pixel for pixel.
void ExpectMatchesReference(TPngRead& read, const TReference& ref) {
    ASSERT_EQ(read.bitmap.Width(), static_cast<int>(ref.width));
    ASSERT_EQ(read.bitmap.Height(), static_cast<int>(ref.height));
    // The reference has alpha exactly when it carries 2 or 4 channels, and ReadPng's bitmap must
    // agree.
    const bool referenceAlpha = ref.channels == 2 || ref.channels == 4;
    ASSERT_EQ(read.bitmap.HasAlphaChannel(), referenceAlpha);
    // Only 1-bit grey without a palette stays bilevel; everything else must become ie24RGB.
    const bool oneBitGrey = read.params.BitsPerSample == 1 && read.params.Palette.empty();
    ASSERT_EQ(read.bitmap.PixelFormat(), oneBitGrey ? ie1g : ie24RGB);
    for (uint32_t y = 0; y < ref.height; ++y) {
        const std::vector<uint8_t>& in = ref.rows[y];
        for (uint32_t x = 0; x < ref.width; ++x) {
            const uint8_t* px = in.data() + static_cast<size_t>(x) * ref.channels;
            const bool colour = ref.channels >= 3;
            // Grey repeats its one sample in all three channels; colour samples arrive red first
            // and are reversed into TRGB's blue-first order.
            const TRGB expected{px[colour ? 2 : 0], px[colour ? 1 : 0], px[0]};
            if (oneBitGrey) {
                // Expansion turns 1-bit grey into 0 or 255, so any non-zero sample means a set
                // bit.
                ASSERT_EQ(read.bitmap.Pixels_ie1g(x, y), px[0] != 0) << x << "," << y;
            } else {
                ASSERT_EQ(read.bitmap.Pixels_ie24RGB(x, y), expected) << x << "," << y;
            }
            if (referenceAlpha) {
                ASSERT_EQ(read.bitmap.Alpha(x, y), px[ref.channels - 1]) << x << "," << y;
            }
        }
    }
}

std::vector<fs::path> SuiteFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SuiteDir()))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    // The directory's order is unspecified; sorting makes the run and its traces repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PngSuite, EveryValidFileMatchesAnIndependentDecode) {
    int checked = 0;
    for (const fs::path& file : SuiteFiles()) {
        // Names starting with 'x' are the corrupt files, handled by the next test.
        if (file.filename().string()[0] == 'x') continue;
        SCOPED_TRACE(file.filename().string());
        const auto bytes = FileBytes(file);
        TPngRead read(bytes);
        ASSERT_FALSE(read.aborting);
        TReference ref;
        ASSERT_TRUE(DecodeReference(bytes, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16, ref));
        ExpectMatchesReference(read, ref);
        ++checked;
    }
    // Guards against a missing or empty suite directory passing with nothing checked.
    EXPECT_GT(checked, 150);
}

TEST(PngSuite, CorruptFilesAbortWithoutRaising) {
    int checked = 0;
    for (const fs::path& file : SuiteFiles()) {
        if (file.filename().string()[0] != 'x') continue;
        SCOPED_TRACE(file.filename().string());
        TPngRead read(FileBytes(file));
        EXPECT_TRUE(read.aborting);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// Native reading keeps grey and palette pictures in their own format.
TEST(PngSuite, NativeFormatsKeepSamplesAndIndexes) {
    struct TCase {
        const char* file;
        TIEPixelFormat format;
    };
    for (const TCase& c :
         {TCase{"basn0g08.png", ie8g}, TCase{"basi0g16.png", ieGray16}, TCase{"basn3p08.png", ie8p},
          TCase{"basi3p04.png", ie8p}, TCase{"basn3p01.png", ie24RGB}}) {
        SCOPED_TRACE(c.file);
        const auto bytes = FileBytes(SuiteDir() / c.file);
        TPngRead read(bytes, true);
        ASSERT_FALSE(read.aborting);
        ASSERT_EQ(read.bitmap.PixelFormat(), c.format);
        if (c.format == ie24RGB) continue;
        TReference ref;  // raw samples: indexes and grey values unpacked, 16 bits kept
        // Packing alone unpacks sub-byte samples to one byte each and leaves 16-bit samples as two
        // big-endian bytes.
        ASSERT_TRUE(DecodeReference(bytes, PNG_TRANSFORM_PACKING, ref));
        for (uint32_t y = 0; y < ref.height; ++y) {
            for (uint32_t x = 0; x < ref.width; ++x) {
                if (c.format == ieGray16) {
                    const uint8_t* px = ref.rows[y].data() + 2 * x;
                    // Two bytes joined high first: 0x12 0x34 is 0x1234.
                    ASSERT_EQ(read.bitmap.Pixels_ieGray16(x, y), (px[0] << 8) | px[1]);
                } else {
                    ASSERT_EQ(read.bitmap.Pixels_ie8(x, y), ref.rows[y][x]);
                }
            }
        }
        if (c.format == ie8p) {
            // The bitmap palette has 2^bits entries, e.g. 16 for the 4-bit file.
            EXPECT_EQ(read.bitmap.PaletteLength(), 1 << read.params.BitsPerSample);
            ASSERT_FALSE(read.params.Palette.empty());
            for (size_t i = 0; i < read.params.Palette.size(); ++i) {
                EXPECT_EQ(read.bitmap.GetPaletteColor(static_cast<int>(i)), read.params.Palette[i]);
            }
        }
    }
}

// ---- fixtures written with libpng's writer --------------------------------------------

// A colour picture whose pixel (x, y) is (x * 16, y * 4, x + y).
TPngFixture ColourRamp(uint32_t width, uint32_t height) {
    TPngFixture f;
    f.width = width;
    f.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < width; ++x) {
            // Samples wrap at 256: x = 16 gives red 0.
            row.insert(row.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 4),
                                   static_cast<uint8_t>(x + y)});
        }
        f.rows.push_back(row);
    }
    return f;
}

TEST(PngReader, ResolutionFromPhysicalChunk) {
    struct TCase {
        std::optional<std::array<uint32_t, 3>> physical;
        int32_t dpiX, dpiY;
    };
    const TCase cases[] = {
        {std::array<uint32_t, 3>{2835, 2835, PNG_RESOLUTION_METER}, 72, 72},
        {std::array<uint32_t, 3>{3780, 2835, PNG_RESOLUTION_METER}, 96, 72},
        {std::array<uint32_t, 3>{2835, 2835, PNG_RESOLUTION_UNKNOWN}, 300, 300},
        {std::nullopt, 300, 300},
    };
    for (const TCase& c : cases) {
        TPngFixture f = ColourRamp(2, 2);
        f.physical = c.physical;
        TPngRead read(EncodePng(f));
        EXPECT_EQ(read.params.DpiX(), c.dpiX);
        EXPECT_EQ(read.params.DpiY(), c.dpiY);
    }
}

TEST(PngReader, TextChunksBeforeTheImageDataOnly) {
    TPngFixture f = ColourRamp(2, 2);
    f.textBefore = {{"Title", "Harbour"}, {"Author", "Someone"}};
    // Text written after the image data is not reported; the keys keep their file order.
    f.textAfter = {{"Comment", "written after the pixels"}};
    TPngRead read(EncodePng(f));
    ASSERT_FALSE(read.aborting);
    EXPECT_EQ(read.params.PngTextKeys, (std::vector<std::string>{"Title", "Author"}));
    EXPECT_EQ(read.params.PngTextValues, (std::vector<std::string>{"Harbour", "Someone"}));
}

TEST(PngReader, BackgroundColourOnTheEightBitScale) {
    struct TCase {
        const char* name;
        int bitDepth, colorType;
        png_color_16 background;
        TRGB expected;
    };
    const TCase cases[] = {
        {"rgb16", 16, PNG_COLOR_TYPE_RGB, {0, 0x1234, 0x5678, 0x9ABC, 0}, {0x9A, 0x56, 0x12}},
        {"rgb8", 8, PNG_COLOR_TYPE_RGB, {0, 10, 20, 30, 0}, {30, 20, 10}},
        {"grey2", 2, PNG_COLOR_TYPE_GRAY, {0, 0, 0, 0, 2}, {170, 170, 170}},
        {"grey1", 1, PNG_COLOR_TYPE_GRAY, {0, 0, 0, 0, 1}, {255, 255, 255}},
        {"palette", 8, PNG_COLOR_TYPE_PALETTE, {1, 0, 0, 0, 0}, {7, 8, 9}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPngFixture f;
        f.width = f.height = 1;
        f.bitDepth = c.bitDepth;
        f.colorType = c.colorType;
        // Eight zero bytes cover one pixel at any of these depths; the widest, 16-bit RGB, needs
        // six.
        f.rows = {std::vector<uint8_t>(8, 0)};
        // png_color_16 holds index, red, green, blue, grey in that order.
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) f.palette = {{1, 2, 3}, {9, 8, 7}};
        f.background = c.background;
        TPngRead read(EncodePng(f));
        ASSERT_FALSE(read.aborting);
        EXPECT_EQ(read.params.PngBackground, c.expected);
    }
    // Without a bKGD chunk the colour handed in stays.
    TPngRead plain(EncodePng(ColourRamp(1, 1)));
    EXPECT_EQ(plain.params.PngBackground, kBlackRGB);
}

// 1-bit palette rows map each bit to entry 0 or 1; a tRNS chunk gives them alpha, also when
// the file is interlaced.
TEST(PngReader, OneBitPaletteWithTransparency) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        TPngFixture f;
        f.width = 10;
        f.height = 3;
        f.bitDepth = 1;
        f.colorType = PNG_COLOR_TYPE_PALETTE;
        f.interlaced = interlaced;
        f.palette = {{255, 0, 0}, {0, 0, 255}};  // red, blue
        f.transAlpha = {0};                      // red transparent
        // TRGB is blue first, so these match the palette's red and blue.
        const TRGB kRed{0, 0, 255}, kBlue{255, 0, 0};
        // Only the first ten bits of each row count: row 0 is 1011000001.
        f.rows = {{0b10110000, 0b01000000}, {0b11111111, 0b11000000}, {0, 0}};
        TPngRead read(EncodePng(f));
        ASSERT_FALSE(read.aborting);
        ASSERT_EQ(read.bitmap.PixelFormat(), ie24RGB);
        ASSERT_TRUE(read.bitmap.HasAlphaChannel());
        for (uint32_t y = 0; y < f.height; ++y) {
            for (uint32_t x = 0; x < f.width; ++x) {
                const bool bit = (f.rows[y][x / 8] >> (7 - x % 8)) & 1;
                EXPECT_EQ(read.bitmap.Pixels_ie24RGB(x, y), bit ? kBlue : kRed);
                // Entry 1 lies beyond the one-entry transparency list, so it is opaque.
                EXPECT_EQ(read.bitmap.Alpha(x, y), bit ? 255 : 0);
            }
        }
    }
}

TEST(PngReader, CutInsideImageDataKeepsTheUpperRows) {
    TPngFixture f = ColourRamp(64, 64);
    // A linear congruential sequence fills the samples, so compression cannot shrink them and half
    // the file holds only about half the rows.
    uint32_t noise = 12345;  // incompressible rows, so that the cut lands mid-picture
    for (auto& row : f.rows) {
        for (uint8_t& sample : row)
            sample = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
    }
    // 256-byte IDAT chunks spread the data, so the cut falls inside image data rather than after
    // it.
    f.idatBytes = 256;
    const auto whole = EncodePng(f);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
    TPngRead read(cut);
    EXPECT_TRUE(read.aborting);
    // The full height is still allocated; the rows past the cut stay black.
    ASSERT_EQ(read.bitmap.Height(), 64);
    for (int y : {0, 20}) {
        const uint8_t* rgb = f.rows[y].data() + 3 * 5;
        EXPECT_EQ(read.bitmap.Pixels_ie24RGB(5, y), (TRGB{rgb[2], rgb[1], rgb[0]}));
    }
    EXPECT_EQ(read.bitmap.Pixels_ie24RGB(5, 63), (TRGB{0, 0, 0}));
}

TEST(PngReader, InterlacedProgressRunsOnceOverAllPasses) {
    TPngFixture f = ColourRamp(16, 32);
    f.interlaced = true;
    TPngRead read(EncodePng(f));
    ASSERT_FALSE(read.aborting);
    EXPECT_TRUE(read.params.PngInterlaced);
    ASSERT_FALSE(read.reports.empty());
    // Reports over the interlace passes must never go back; they start near 0 and end at 100.
    EXPECT_TRUE(std::is_sorted(read.reports.begin(), read.reports.end()));
    EXPECT_EQ(read.reports.back(), 100);
    EXPECT_LT(read.reports.front(), 2);
}

// A stream that fails with an exception: the reader stops and raises nothing.
class TFailingStream : public TMemoryStream {
  public:
    int64_t Read(void* buffer, int64_t count) override {
        // The check runs before each read, so reads start failing only once the position passes
        // 40, after the signature and the first header bytes.
        if (Position() > 40) throw EInOutError("device gone");
        return TMemoryStream::Read(buffer, count);
    }
};

TEST(PngReader, StreamFailureAborts) {
    const auto bytes = EncodePng(ColourRamp(8, 8));
    TFailingStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions options;
    // The exception from the stream must be caught inside ReadPng and turned into the abort flag.
    EXPECT_NO_THROW(ReadPng(stream, bitmap, params, progress, options));
    EXPECT_TRUE(aborting);
}

TEST(PngLoader, FileBackgroundBecomesTheLoadersBackground) {
    const fs::path dir = fs::temp_directory_path() / "velkaro-png-loader";
    fs::create_directories(dir);
    TPngFixture withBackground = ColourRamp(2, 2);
    // Red 200, green 100, blue 50, which TRGB lists as {50, 100, 200}.
    withBackground.background = png_color_16{0, 200, 100, 50, 0};
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    const std::string coloured = write("bkgd.png", EncodePng(withBackground));
    const std::string plain = write("plain.png", EncodePng(ColourRamp(2, 2)));

    TRadidArIO io;
    io.Background = TRGB{1, 2, 3};
    io.LoadFromFile(plain);
    EXPECT_FALSE(io.Aborting);
    // Without a bKGD chunk, the loader keeps the background it already had.
    EXPECT_EQ(io.Background, (TRGB{1, 2, 3}));
    EXPECT_EQ(io.Params().FileType, ioPNG);
    EXPECT_EQ(io.Params().FileName, plain);
    io.LoadFromFile(coloured);
    EXPECT_EQ(io.Background, (TRGB{50, 100, 200}));
    // A missing file raises EInOutError from the loader, unlike decoding failures, which set
    // Aborting.
    EXPECT_THROW(io.LoadFromFile((dir / "missing.png").string()), EInOutError);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace velkaro
