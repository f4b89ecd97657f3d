/*
 * The constructor readies the metadata, gets codec rows and, when a compressor set up from the
 * record allows it, keeps the forward-DCT blocks. Encode stores the quality and then has three
 * outcomes: it aborts without a source, quantises the kept blocks, or falls back to WriteJpeg.
 * EncodeBlocks rebuilds the compressor for the quality, quantises each component's blocks into
 * codec-owned arrays and hands them over as a transcoder does.
 */
#include "formats/jpeg/jpegtrials.h"

#include <array>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegcompress.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/jpeg/jpegrows.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The codec's quantisation by reciprocal, in the 16-bit form its vector code uses:
// q = (((|c| + correction) × reciprocal) >> 16) × scale >> 16, the sign put back, which
// equals ((|c| + correction) × reciprocal) >> shift and rounds |c| / divisor to nearest.
struct TDivisors {
    std::array<uint16_t, DCTSIZE2> reciprocal{};
    std::array<uint16_t, DCTSIZE2> correction{};
    std::array<uint16_t, DCTSIZE2> scale{};
};

// For divisor 24: bits 4, shift 20, 2^20 / 24 = 43690 with remainder 16, over half of 24, so the
// reciprocal is 43691, correction 12 and scale 2^12. For |c| = 100: (112 × 43691) >> 16 = 74, and
// (74 × 4096) >> 16 = 4, which is 100 / 24 rounded.
void SetReciprocal(uint32_t divisor, TDivisors& divisors, int i) {
    int bits = 0;
    while ((divisor >> bits) > 1) ++bits;  // the highest set bit
    uint32_t shift = 16 + bits;
    uint64_t quotient = (uint64_t{1} << shift) / divisor;
    const uint64_t remainder = (uint64_t{1} << shift) % divisor;
    uint32_t correction = divisor / 2;
    if (remainder == 0) {  // a power of two: the quotient needs one bit less
        // For divisor 16 the quotient 2^20 / 16 = 65536 would not fit 16 bits; it becomes 32768
        // with shift 19.
        quotient >>= 1;
        --shift;
    } else if (remainder <= divisor / 2) {
        ++correction;
    } else {
        ++quotient;
    }
    divisors.reciprocal[i] = static_cast<uint16_t>(quotient);
    divisors.correction[i] = static_cast<uint16_t>(correction);
    divisors.scale[i] = static_cast<uint16_t>(uint32_t{1} << (32 - shift));
}

// The divisors of the accurate integer DCT: the table's values times 8, which undoes the
// DCT's scaling.
TDivisors DivisorsOf(const JQUANT_TBL& table) {
    TDivisors divisors;
    for (int i = 0; i < DCTSIZE2; ++i) SetReciprocal(uint32_t{table.quantval[i]} << 3, divisors, i);
    return divisors;
}

// Rounding works on the magnitude, so it is symmetric about zero: 100 and −100 over 24 give 4 and
// −4.
void QuantiseBlock(const int16_t* coefficients, const TDivisors& divisors, JCOEF* out) {
    for (int i = 0; i < DCTSIZE2; ++i) {
        const int16_t c = coefficients[i];
        const auto magnitude = static_cast<uint16_t>(c < 0 ? -c : c);
        const auto sum = static_cast<uint16_t>(magnitude + divisors.correction[i]);
        const auto high = static_cast<uint16_t>((uint32_t{sum} * divisors.reciprocal[i]) >> 16);
        const auto q = static_cast<int16_t>((uint32_t{high} * divisors.scale[i]) >> 16);
        out[i] = static_cast<JCOEF>(c < 0 ? -q : q);
    }
}

// Rounds up to a multiple of step: 13 blocks with factor 2 become 14.
int32_t RoundUp(int32_t value, int32_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

TJpegQualityTrials::TJpegQualityTrials(TIEBitmap& bitmap, TIOParamsVals& params,
                                       TProgressRec& progress)
    : bitmap_(bitmap), params_(params) {
    PrepareJpegMetadata(params_, progress);
    // A null source_ leaves blocks_ empty, and every later Encode then aborts.
    source_ = JpegCodecSource(bitmap_, copy_, progress);
    if (!source_) return;
    // This compressor serves only the check below; each EncodeBlocks builds its own.
    TCompressSession session;
    CreateCompressor(session, progress);
    ApplyJpegSettings(session.cinfo, session.errors, source_->Width(), source_->Height(), params_);
    // Ruled out, blocks_ stays empty and each quality is encoded from the rows.
    if (!CanTransformForJpeg(session.cinfo)) return;
    blocks_ = TransformForJpeg(*source_, session.cinfo, progress);
}

TJpegQualityTrials::~TJpegQualityTrials() = default;

void TJpegQualityTrials::Encode(int32_t quality, TStream& stream, TProgressRec& progress) {
    // Set first: WriteJpeg reads JpegQuality from the record, and the tables EncodeBlocks
    // quantises with come from settings applied from it.
    params_.JpegQuality = quality;
    if (!source_) {
        progress.SetAborting();
    } else if (blocks_) {
        EncodeBlocks(stream, progress);
    } else {
        WriteJpeg(stream, *source_, params_, progress);
    }
}

void TJpegQualityTrials::EncodeBlocks(TStream& stream, TProgressRec& progress) {
    TCompressSession session;
    CreateCompressor(session, progress, &stream);
    if (progress.IsAborting()) return;
    jpeg_compress_struct& cinfo = session.cinfo;
    ApplyJpegSettings(cinfo, session.errors, source_->Width(), source_->Height(), params_);
    std::vector<TJpegDctComponent>& blocks = *blocks_;
    const auto components = static_cast<int>(blocks.size());

    // Whole-picture coefficient arrays in the codec's memory, as a transcoder hands over;
    // zeroed, since the codec also reads the rows that round them up to whole MCUs.
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> arrays{};
    JpegCall(session.errors, [&] {
        for (int c = 0; c < components; ++c) {
            const jpeg_component_info& info = cinfo.comp_info[c];
            arrays[c] = cinfo.mem->request_virt_barray(
                reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE,
                static_cast<JDIMENSION>(RoundUp(blocks[c].widthInBlocks, info.h_samp_factor)),
                static_cast<JDIMENSION>(RoundUp(blocks[c].heightInBlocks, info.v_samp_factor)),
                static_cast<JDIMENSION>(info.v_samp_factor));
        }
        // Must follow every request and come before any access_virt_barray, as the codec's memory
        // manager requires.
        cinfo.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&cinfo));
    });

    int32_t blockRows = 0;
    for (const TJpegDctComponent& component : blocks) blockRows += component.heightInBlocks;
    StartJpegRowProgress(progress, blockRows);
    for (int c = 0; c < components; ++c) {
        // Each component uses the table its quant_tbl_no names.
        const TDivisors divisors =
            DivisorsOf(*cinfo.quant_tbl_ptrs[cinfo.comp_info[c].quant_tbl_no]);
        const TJpegDctComponent& component = blocks[c];
        for (int32_t row = 0; row < component.heightInBlocks; ++row) {
            JBLOCKARRAY rows = nullptr;
            JpegCall(session.errors, [&] {
                rows =
                    cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                  static_cast<JDIMENSION>(row), 1, TRUE);
            });
            for (int32_t column = 0; column < component.widthInBlocks; ++column)
                QuantiseBlock(component.Block(row, column), divisors, rows[0][column]);
            AddJpegRows(progress, 1);
            if (progress.IsAborting()) return;
        }
    }
    // The kept markers can only follow this call and must precede jpeg_finish_compress, which
    // codes the scans.
    JpegCall(session.errors, [&] { jpeg_write_coefficients(&cinfo, arrays.data()); });
    WriteKeptJpegMarkers(cinfo, session.errors, params_.JpegMarkerList);
    JpegCall(session.errors, [&] { jpeg_finish_compress(&cinfo); });
}

}  // namespace velkaro
