/*
 * Reproduces, outside the codec, libjpeg's colour conversion, down-sampling, edge padding and
 * accurate integer forward DCT, so the coefficients can be computed once and reused.
 * CanTransformForJpeg compares a configured compressor with the cases this code reproduces.
 * TransformForJpeg relies on that check and walks the picture one row of MCUs at a time. Each
 * B,G,R row is converted into full-resolution component rows and padded to the right. Every
 * component's sample rows are then down-sampled from those rows, and each band of eight sample
 * rows is transformed into blocks. Progress is reported and the abort flag checked after each row
 * of MCUs.
 */
#include "formats/jpeg/jpegforward.h"

#include <algorithm>
#include <array>

#include "base/progress.h"
#include "formats/jpeg/jpegrows.h"
#include "image/accessguard.h"
#include "image/colorrow.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The codec's colour conversion: 16-bit fixed point, Y rounded to nearest, Cb and Cr with a
// rounding of one half less a unit so that the largest input stays within 255.
constexpr int kScaleBits = 16;
// 32768, half of one unit in 16-bit fixed point.
constexpr int32_t kOneHalf = int32_t{1} << (kScaleBits - 1);
// 8388608, the 128 that centres Cb and Cr, in fixed point.
constexpr int32_t kChromaOffset = int32_t{128} << kScaleBits;
// Rounds the weight to the nearest 1/65536: the three luminance weights become 19595, 38470 and
// 7471, which sum to exactly 65536.
constexpr int32_t Fix(double x) {
    return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5);
}

// Because the weights sum to 65536, white gives (65536·255 + 32768) >> 16 = 255, so the result
// never needs clamping.
uint8_t LumaOf(int r, int g, int b) {
    return static_cast<uint8_t>(
        (Fix(0.29900) * r + Fix(0.58700) * g + Fix(0.11400) * b + kOneHalf) >> kScaleBits);
}
// Pure blue (0,0,255) sums to 8355840 + 8388608 + 32767 = 16777215, which shifts to 255; a full
// half would reach 16777216 and wrap to 0 in the cast. Red and green at 255 with blue at 0 sums to
// 65535, so the shift never sees a negative value.
uint8_t BlueChromaOf(int r, int g, int b) {
    return static_cast<uint8_t>(
        (-Fix(0.16874) * r - Fix(0.33126) * g + Fix(0.50000) * b + kChromaOffset + kOneHalf - 1) >>
        kScaleBits);
}
// The same rounding as blue chroma, with red as the heavily weighted input.
uint8_t RedChromaOf(int r, int g, int b) {
    return static_cast<uint8_t>(
        (Fix(0.50000) * r - Fix(0.41869) * g - Fix(0.08131) * b + kChromaOffset + kOneHalf - 1) >>
        kScaleBits);
}

enum class TColorConversion { BgrToYCbCr, BgrToGray, BgrToRgb, CmykAsIs, CmykToYcck };

// Only these five pairings of input and file colour space with a matching component count are
// reproduced; any other yields nullopt, which makes CanTransformForJpeg refuse.
std::optional<TColorConversion> ConversionFor(const jpeg_compress_struct& cinfo) {
    if (cinfo.in_color_space == JCS_EXT_BGR) {
        if (cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3)
            return TColorConversion::BgrToYCbCr;
        if (cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1)
            return TColorConversion::BgrToGray;
        if (cinfo.jpeg_color_space == JCS_RGB && cinfo.num_components == 3)
            return TColorConversion::BgrToRgb;
    } else if (cinfo.in_color_space == JCS_CMYK && cinfo.num_components == 4) {
        if (cinfo.jpeg_color_space == JCS_CMYK) return TColorConversion::CmykAsIs;
        if (cinfo.jpeg_color_space == JCS_YCCK) return TColorConversion::CmykToYcck;
    }
    return std::nullopt;
}

// Where a component's samples come from: `hExpand` x `vExpand` picture samples average into
// one, and the rows past the picture repeat its last one.
struct TComponentGeometry {
    int vSamples = 1;  // the component's vertical sampling factor
    // Picture samples per component sample across: maxH divided by this component's horizontal
    // factor.
    int hExpand = 1;
    int vExpand = 1;
    // Rounded up, so a partly covered block counts.
    int32_t widthInBlocks = 0;
    int32_t heightInBlocks = 0;
    int32_t samplesPerRow = 0;  // widthInBlocks × 8
    // Sample rows that come from picture rows; later sample rows repeat the last of them.
    int32_t realRows = 0;       // rows made from picture rows; later ones repeat the last
};

// For positive b the quotient is rounded up: 17 and 8 give 3.
int32_t DivideRoundingUp(int64_t a, int64_t b) {
    return static_cast<int32_t>((a + b - 1) / b);
}

struct TPictureGeometry {
    int maxV = 1;  // rows of blocks of the most finely sampled component in one row of MCUs
    std::vector<TComponentGeometry> components;  // empty when a sampling cannot be built
};

// For a 100x50 picture at 4:2:0, luminance (2x2) gets 13x7 blocks, 104 samples per row and 50 real
// rows; each chroma component (1x1) gets expansion 2x2, 7x4 blocks, 56 samples per row and 25 real
// rows.
TPictureGeometry GeometryOf(const jpeg_compress_struct& cinfo) {
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
    }
    TPictureGeometry geometry{maxV, {}};
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int h = cinfo.comp_info[c].h_samp_factor;
        const int v = cinfo.comp_info[c].v_samp_factor;
        // A factor that does not divide the largest one has no whole expansion, and the empty
        // result makes every caller refuse the picture.
        if (h < 1 || v < 1 || maxH % h != 0 || maxV % v != 0) return {};
        TComponentGeometry g;
        g.vSamples = v;
        g.hExpand = maxH / h;
        g.vExpand = maxV / v;
        g.widthInBlocks = DivideRoundingUp(int64_t{cinfo.image_width} * h, maxH * DCTSIZE);
        g.heightInBlocks = DivideRoundingUp(int64_t{cinfo.image_height} * v, maxV * DCTSIZE);
        g.samplesPerRow = g.widthInBlocks * DCTSIZE;
        // Rows of MCUs the picture covers, times this component's rows per MCU: for 50 rows at
        // maxV 2, chroma (v 1) gets 25 and luminance (v 2) gets 50.
        g.realRows = DivideRoundingUp(cinfo.image_height, maxV) * v;
        geometry.components.push_back(g);
    }
    return geometry;
}

// Exactly the cases Downsample implements; a component expanded only vertically is refused, since
// the copy branch reads only the upper row.
bool SamplingReproduced(const TComponentGeometry& g) {
    return (g.hExpand == 1 && g.vExpand == 1) ||
           (g.hExpand == 2 && (g.vExpand == 1 || g.vExpand == 2));
}

// Turns one B,G,R picture row into the rows of every component at full resolution.
class TRowConverter {
  public:
    TRowConverter(TColorConversion conversion, int32_t width)
        : conversion_(conversion), width_(width) {
        // Only the CMYK conversions use the scratch row.
        if (conversion == TColorConversion::CmykAsIs || conversion == TColorConversion::CmykToYcck)
            cmyk_.resize(static_cast<size_t>(width) * 4);
    }

    // `out` holds one row pointer per component, each taking width_ samples; rows arrive as B,G,R,
    // so bgr[2] is red.
    void Convert(const uint8_t* bgr, const std::array<uint8_t*, 4>& out) {
        switch (conversion_) {
            case TColorConversion::BgrToYCbCr:
                for (int32_t x = 0; x < width_; ++x, bgr += 3) {
                    out[0][x] = LumaOf(bgr[2], bgr[1], bgr[0]);
                    out[1][x] = BlueChromaOf(bgr[2], bgr[1], bgr[0]);
                    out[2][x] = RedChromaOf(bgr[2], bgr[1], bgr[0]);
                }
                break;
            case TColorConversion::BgrToGray:
                for (int32_t x = 0; x < width_; ++x, bgr += 3)
                    out[0][x] = LumaOf(bgr[2], bgr[1], bgr[0]);
                break;
            case TColorConversion::BgrToRgb:
                for (int32_t x = 0; x < width_; ++x, bgr += 3) {
                    out[0][x] = bgr[2];
                    out[1][x] = bgr[1];
                    out[2][x] = bgr[0];
                }
                break;
            case TColorConversion::CmykAsIs:
            case TColorConversion::CmykToYcck: {
                // The B,G,R row becomes C,M,Y,K in the scratch buffer first; both CMYK conversions
                // work from it.
                ConvertColorRow(bgr, crBGR, cmyk_.data(), crCMYK, width_, nullptr);
                const uint8_t* p = cmyk_.data();
                for (int32_t x = 0; x < width_; ++x, p += 4) {
                    if (conversion_ == TColorConversion::CmykAsIs) {
                        for (int c = 0; c < 3; ++c) out[c][x] = p[c];
                    } else {
                        // Y, Cb and Cr of the inks' complements; K goes as it is.
                        out[0][x] = LumaOf(255 - p[0], 255 - p[1], 255 - p[2]);
                        out[1][x] = BlueChromaOf(255 - p[0], 255 - p[1], 255 - p[2]);
                        out[2][x] = RedChromaOf(255 - p[0], 255 - p[1], 255 - p[2]);
                    }
                    // K goes out unchanged in both CMYK conversions.
                    out[3][x] = p[3];
                }
                break;
            }
        }
    }

  private:
    TColorConversion conversion_;
    int32_t width_;
    std::vector<uint8_t> cmyk_;
};

// One component row from full-resolution rows: a copy, or the codec's averages with their
// alternating rounding biases (0,1,... across two samples; 1,2,... across four).
void Downsample(const TComponentGeometry& g, const uint8_t* upper, const uint8_t* lower,
                uint8_t* out) {
    // With no horizontal expansion SamplingReproduced also rules out vertical expansion, so this
    // branch only ever copies.
    if (g.hExpand == 1) {
        std::copy(upper, upper + g.samplesPerRow, out);
    } else if (g.vExpand == 1) {
        for (int32_t x = 0; x < g.samplesPerRow; ++x)
            out[x] = static_cast<uint8_t>((upper[2 * x] + upper[2 * x + 1] + (x & 1)) >> 1);
    } else {
        for (int32_t x = 0; x < g.samplesPerRow; ++x) {
            const int sum = upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1];
            // Biases alternate 1,2: a sum of 10 gives 2 at an even x and 3 at an odd one.
            out[x] = static_cast<uint8_t>((sum + 1 + (x & 1)) >> 2);
        }
    }
}

// The codec's accurate integer forward DCT (Loeffler, Ligtenberg and Moschytz), the same
// constants, intermediate precision and rounding; results scaled up by 8.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
// Shifts right by n with the half added first: Descale(5, 1) is 3.
constexpr int64_t Descale(int64_t x, int n) {
    return (x + (int64_t{1} << (n - 1))) >> n;
}

// Works in place on the 64 samples of one block; the first pass leaves results two bits larger to
// keep precision, and the second removes them.
void ForwardDct(int16_t* data) {
    constexpr int64_t c0298 = 2446, c0390 = 3196, c0541 = 4433, c0765 = 6270, c0899 = 7373,
                      c1175 = 9633, c1501 = 12299, c1847 = 15137, c1961 = 16069, c2053 = 16819,
                      c2562 = 20995, c3072 = 25172;
    // Rows, then columns: `step` between the samples of a line, `next` between lines.
    const auto pass = [&](int step, int next, int evenShift, int oddShift, bool firstPass) {
        int16_t* p = data;
        for (int line = 0; line < DCTSIZE; ++line, p += next) {
            const int64_t tmp0 = p[0] + p[7 * step], tmp7 = p[0] - p[7 * step];
            const int64_t tmp1 = p[step] + p[6 * step], tmp6 = p[step] - p[6 * step];
            const int64_t tmp2 = p[2 * step] + p[5 * step], tmp5 = p[2 * step] - p[5 * step];
            const int64_t tmp3 = p[3 * step] + p[4 * step], tmp4 = p[3 * step] - p[4 * step];
            const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
            const int64_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
            if (firstPass) {
                // These two outputs involve no multiplication in the first pass, so they are
                // scaled up by kPass1Bits to match the other outputs, which are descaled by only
                // kConstBits - kPass1Bits.
                p[0] = static_cast<int16_t>((tmp10 + tmp11) * (1 << kPass1Bits));
                p[4 * step] = static_cast<int16_t>((tmp10 - tmp11) * (1 << kPass1Bits));
            } else {
                // The second pass takes back the two bits the first pass added.
                p[0] = static_cast<int16_t>(Descale(tmp10 + tmp11, kPass1Bits));
                p[4 * step] = static_cast<int16_t>(Descale(tmp10 - tmp11, kPass1Bits));
            }
            // The even part: the rotation that yields coefficients 2 and 6.
            const int64_t z1 = (tmp12 + tmp13) * c0541;
            p[2 * step] = static_cast<int16_t>(Descale(z1 + tmp13 * c0765, evenShift));
            p[6 * step] = static_cast<int16_t>(Descale(z1 - tmp12 * c1847, evenShift));

            // The odd part: z5 is shared by o3 and o4, and coefficients 1, 3, 5 and 7 each combine
            // one scaled difference with two of these terms.
            const int64_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * c1175;
            const int64_t o1 = (tmp4 + tmp7) * -c0899;
            const int64_t o2 = (tmp5 + tmp6) * -c2562;
            const int64_t o3 = (tmp4 + tmp6) * -c1961 + z5;
            const int64_t o4 = (tmp5 + tmp7) * -c0390 + z5;
            p[7 * step] = static_cast<int16_t>(Descale(tmp4 * c0298 + o1 + o3, oddShift));
            p[5 * step] = static_cast<int16_t>(Descale(tmp5 * c2053 + o2 + o4, oddShift));
            p[3 * step] = static_cast<int16_t>(Descale(tmp6 * c3072 + o2 + o3, oddShift));
            p[1 * step] = static_cast<int16_t>(Descale(tmp7 * c1501 + o1 + o4, oddShift));
        }
    };
    // Rows first (samples one apart, rows eight apart), then columns (samples eight apart, columns
    // one apart).
    pass(1, DCTSIZE, kConstBits - kPass1Bits, kConstBits - kPass1Bits, true);
    pass(DCTSIZE, 1, kConstBits + kPass1Bits, kConstBits + kPass1Bits, false);
}

// The blocks of one row of blocks from its eight sample rows, samples centred on zero.
void TransformBlockRow(const std::vector<std::vector<uint8_t>>& rows, size_t firstRow,
                       TJpegDctComponent& component, int32_t blockRow) {
    // Reads the band of eight rows starting at firstRow, one block per eight samples across, and
    // writes the result into the component's row `blockRow`.
    for (int32_t column = 0; column < component.widthInBlocks; ++column) {
        int16_t* block = component.Block(blockRow, column);
        for (int y = 0; y < DCTSIZE; ++y) {
            const uint8_t* samples = rows[firstRow + y].data() + column * DCTSIZE;
            // Subtracting 128 centres the 0..255 samples on zero before the transform.
            for (int x = 0; x < DCTSIZE; ++x) block[y * DCTSIZE + x] = samples[x] - 128;
        }
        ForwardDct(block);
    }
}

}  // namespace

// Each condition names something TransformForJpeg does not implement: another DCT method,
// smoothing, other than 8-bit samples, raw data input or an unlisted colour pairing.
bool CanTransformForJpeg(const jpeg_compress_struct& configured) {
    if (configured.dct_method != JDCT_ISLOW || configured.smoothing_factor != 0 ||
        configured.data_precision != 8 || configured.raw_data_in || !ConversionFor(configured)) {
        return false;
    }
    // Empty when a sampling has no whole ratio, which refuses the picture just as an unsupported
    // ratio does.
    const std::vector<TComponentGeometry> components = GeometryOf(configured).components;
    return !components.empty() &&
           std::all_of(components.begin(), components.end(), SamplingReproduced);
}

// Relies on CanTransformForJpeg having accepted `configured`; ConversionFor's result is
// dereferenced without a check.
std::optional<std::vector<TJpegDctComponent>> TransformForJpeg(
    TIEBitmap& source, const jpeg_compress_struct& configured, TProgressRec& progress) {
    const TPictureGeometry picture = GeometryOf(configured);
    const std::vector<TComponentGeometry>& geometry = picture.components;
    const auto components = static_cast<int>(geometry.size());
    const auto width = static_cast<int32_t>(configured.image_width);
    const auto height = static_cast<int32_t>(configured.image_height);
    // Wide enough for every component's padded row: for 100 columns at 4:2:0, luminance needs 104
    // × 1 and chroma 56 × 2, so rows get 112.
    int32_t paddedWidth = width;
    for (const TComponentGeometry& g : geometry)
        paddedWidth = std::max(paddedWidth, g.samplesPerRow * g.hExpand);
    // For example 16 picture rows when maxV is 2.
    const int rowsPerGroup = DCTSIZE * picture.maxV;  // picture rows in one row of MCUs

    // The blocks are allocated up front, zeroed, and filled one row of blocks at a time.
    std::vector<TJpegDctComponent> result(geometry.size());
    for (int c = 0; c < components; ++c) {
        result[c].widthInBlocks = geometry[c].widthInBlocks;
        result[c].heightInBlocks = geometry[c].heightInBlocks;
        result[c].coefficients.resize(static_cast<size_t>(geometry[c].widthInBlocks) *
                                      geometry[c].heightInBlocks * 64);
    }
    // Full-resolution rows of the current row of MCUs and each component's sample rows.
    std::vector<std::vector<std::vector<uint8_t>>> full(
        components,
        std::vector<std::vector<uint8_t>>(rowsPerGroup, std::vector<uint8_t>(paddedWidth)));
    // Eight sample rows per vertical sampling unit: one band of blocks per unit in each row of
    // MCUs.
    std::vector<std::vector<std::vector<uint8_t>>> sampled(components);
    for (int c = 0; c < components; ++c)
        sampled[c].assign(DCTSIZE * geometry[c].vSamples,
                          std::vector<uint8_t>(geometry[c].samplesPerRow));

    TRowConverter converter(*ConversionFor(configured), width);
    TAccessGuard readOnly(source, ieAccessRead);
    StartJpegRowProgress(progress, height);
    // 50 rows in groups of 16 give 4 groups, the last holding only 2 picture rows.
    const int32_t groups = DivideRoundingUp(height, rowsPerGroup);
    for (int32_t group = 0; group < groups; ++group) {
        const int32_t top = group * rowsPerGroup;
        for (int k = 0; k < rowsPerGroup; ++k) {
            std::array<uint8_t*, 4> out{};
            for (int c = 0; c < components; ++c) out[c] = full[c][k].data();
            // Rows below the picture repeat its last row, so the final group is always full.
            converter.Convert(source.ScanRow(std::min(top + k, height - 1)), out);
            // Columns past the picture repeat its last sample.
            for (int c = 0; c < components; ++c)
                std::fill(full[c][k].begin() + width, full[c][k].end(), full[c][k][width - 1]);
        }
        for (int c = 0; c < components; ++c) {
            const TComponentGeometry& g = geometry[c];
            const int v = g.vSamples;
            for (int k = 0; k < DCTSIZE * v; ++k) {
                // Rows past realRows repeat the last real one: in the 100x50 4:2:0 example, the
                // last group's luminance rows 48 to 63 clamp to 49, giving first 1, and its chroma
                // rows 24 to 31 clamp to 24, giving first 0.
                const int32_t row = std::min(group * DCTSIZE * v + k, g.realRows - 1);
                // The first full-resolution row of this sample row, counted from the top of the
                // group.
                const int32_t first = row * g.vExpand - top;
                // The lower row is read only with vertical expansion; the clamp keeps the index
                // inside the group.
                Downsample(g, full[c][first].data(),
                           full[c][std::min(first + 1, rowsPerGroup - 1)].data(),
                           sampled[c][k].data());
            }
            for (int b = 0; b < v; ++b) {
                const int32_t blockRow = group * v + b;
                // Block rows past the picture are skipped: in that example luminance has 7 block
                // rows, so the last group writes row 6 and drops row 7.
                if (blockRow < g.heightInBlocks)
                    TransformBlockRow(sampled[c], static_cast<size_t>(b) * DCTSIZE, result[c],
                                      blockRow);
            }
        }
        // Counts picture rows, not padding: the last group of a 50-row picture adds 2.
        AddJpegRows(progress, std::min(rowsPerGroup, height - top));
        // Checked once per row of MCUs; the blocks done so far are dropped.
        if (progress.IsAborting()) return std::nullopt;
    }
    return result;
}

}  // namespace velkaro
