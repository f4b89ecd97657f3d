// The GIF block walk: header, extensions and image descriptors up to the trailer. Frames up to
// the selected one are decoded once each, in file order, and drawn on the screen as they come.
#include "formats/gif/gif.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <utility>

#include "formats/gif/gifblocks.h"
#include "formats/gif/gifcanvas.h"
#include "formats/gif/gifframe.h"
#include "formats/gif/gifsubblocks.h"
#include "formats/ioparams.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/indexpalette.h"
#include "formats/toolkit/sizelimit.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// LZW at its best: one 12-bit code standing for a string of up to about 4,096 indexes, some
// 2,700 pixels per byte of data; 4,096 leaves room for rounding and sub-block framing.
constexpr int64_t kGifPixelsPerByte = 4096;
// A side this long in a frame that is not black and white needs some data after it.
constexpr int64_t kHugeSide = 65000;
constexpr int64_t kHugeSideMinBytesAfter = 2000;
constexpr int kProgressDecodeStart = 30;
constexpr int kProgressDecodeSpan = 40;

class TGifReader {
  public:
    TGifReader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
               TIEReadOptions& options)
        : stream_(stream),
          reader_(stream),
          bitmap_(bitmap),
          params_(params),
          progress_(progress),
          options_(options),
          fileBytes_(reader_.Remaining()),
          target_(params.ImageIndex() < 0 ? INT64_MAX : params.ImageIndex()),
          canvas_(bitmap) {}

    void Run() {
        progress_.ReportPercent(0);
        if (progress_.IsAborting()) return;
        params_.GifComments.clear();
        if (ReadScreen()) Walk();
        params_.SetImageCount(static_cast<int32_t>(std::min<int64_t>(count_, INT32_MAX)));
        if (!options_.headerOnly) Deliver();
        if (!progress_.IsAborting()) progress_.ReportPercent(100);
    }

  private:
    bool Stopped() const { return stopped_ || progress_.IsAborting(); }
    bool Abort() {
        progress_.Fail();
        return false;
    }

    bool ReadScreen() {
        header_ = ReadGifHeader(reader_);
        if (!header_.IsGif() || !header_.complete) return Abort();
        params_.GifVersion = header_.signature;
        params_.GifScreenWidth = header_.screenWidth;
        params_.GifScreenHeight = header_.screenHeight;
        params_.GifAspect = header_.aspect;
        if (header_.globalTable.present) {
            globalTable_ = ReadGifColourTable(reader_, header_.globalTable.Entries());
            params_.GifBackground = TIndexPalette(globalTable_)[header_.backgroundIndex];
        }
        if (reader_.Remaining() == 0) return Abort();
        return true;
    }

    void Walk() {
        while (!Stopped()) {
            const uint8_t block = reader_.Remaining() > 0 ? reader_.U8() : kGifTrailer;
            // A block byte that ends the file ends the walk like the trailer.
            if (block == kGifTrailer || reader_.Remaining() == 0) return;
            if (block == kGifExtension) {
                ReadExtension();
            } else if (block == kGifImageDescriptor) {
                ReadImage();
            }  // any other byte is passed over
        }
    }

    void ReadExtension() {
        const uint8_t label = reader_.U8();
        if (label == kGifGraphicControl) {
            control_ = ReadGifControl(reader_);
        } else if (label == kGifComment) {
            ReadComments();
        } else {
            SkipGifSubBlocks(reader_);
        }
    }

    void ReadComments() {
        for (std::vector<uint8_t> block = ReadGifSubBlock(reader_); !block.empty();
             block = ReadGifSubBlock(reader_)) {
            const auto zero = std::find(block.begin(), block.end(), uint8_t{0});
            if (zero != block.begin()) params_.GifComments.emplace_back(block.begin(), zero);
        }
    }

    void ReadImage() {
        TGifFrame frame;
        frame.descriptor = ReadGifDescriptor(reader_);
        std::vector<TRGB> local;
        if (frame.descriptor.localTable.present) {
            local = ReadGifColourTable(reader_, frame.descriptor.localTable.Entries());
        }
        const int64_t index = count_++;
        frame.control = std::exchange(control_, TGifControl{});
        if (index > target_) {
            SkipImageData();
            return;
        }
        const int sizeBits = ChooseTable(frame, std::move(local));
        StoreFrameParams(frame, sizeBits);
        if (options_.headerOnly) {
            SkipImageData();
        } else if (!DecodeFrame(frame, index)) {
            stopped_ = true;
        }
    }

    // The local table, else the global one, else a grey ramp; result: its size bits.
    int ChooseTable(TGifFrame& frame, std::vector<TRGB> local) const {
        if (frame.descriptor.localTable.present) {
            frame.table = std::move(local);
            return frame.descriptor.localTable.sizeBits;
        }
        if (header_.globalTable.present) {
            frame.table = globalTable_;
        } else {
            frame.table = GifGreyRamp(header_.globalTable.sizeBits);
        }
        return header_.globalTable.sizeBits;
    }

    void StoreFrameParams(const TGifFrame& frame, int sizeBits) {
        const TGifDescriptor& d = frame.descriptor;
        params_.Width = params_.StoredWidth = d.width;
        params_.Height = params_.StoredHeight = d.height;
        params_.GifLeft = d.left;
        params_.GifTop = d.top;
        params_.GifInterlaced = d.interlaced;
        params_.GifDelay = frame.control.delay;
        params_.GifTransparent = frame.control.Transparent();
        params_.GifTransparentColor = TIndexPalette(frame.table)[frame.control.transparentIndex];
        params_.GifDisposal = frame.control.Disposal();
        params_.BitsPerSample = sizeBits + 1;
        params_.SamplesPerPixel = 1;
        params_.SetPalette(frame.table);
        params_.SetDpiX(DefaultDpiX);
        params_.SetDpiY(DefaultDpiY);
    }

    void SkipImageData() {
        reader_.Skip(1);  // minimum code size
        SkipGifSubBlocks(reader_);
    }

    void ReportDecoding(int64_t index, int64_t done) {
        const int64_t frames = std::min<int64_t>(target_, INT32_MAX) + 1;
        progress_.ReportPercent(static_cast<int32_t>(
            kProgressDecodeStart + kProgressDecodeSpan * std::min(index + done, frames) / frames));
    }

    // Decodes the frame's indexes and hands the frame on; false ends the walk.
    bool DecodeFrame(TGifFrame& frame, int64_t index) {
        ReportDecoding(index, 0);
        const int64_t pixels = frame.Width() * frame.Height();
        if (pixels == 0) {
            SkipImageData();
        } else {
            decodedPixels_ += pixels;
            if (!AdmitPixelCount(progress_, decodedPixels_, fileBytes_, kGifPixelsPerByte))
                return false;
            frame.indexes.assign(static_cast<size_t>(pixels), 0);
            if (!RunDecoder(frame)) return Abort();
        }
        ReportDecoding(index, 1);
        if (progress_.IsAborting()) return false;
        const bool huge = frame.Width() > kHugeSide || frame.Height() > kHugeSide;
        if (huge && FormatOf(frame) != ie1g && reader_.Remaining() < kHugeSideMinBytesAfter)
            return Abort();
        if (index == 0) {
            first_ = std::move(frame);
            return true;
        }
        return ComposeFirst() && Compose(frame);
    }

    // The decoder leaves the stream where it was when the data are broken.
    bool RunDecoder(TGifFrame& frame) {
        const TGifLzwDecoder decode =
            params_.GifLzwDecoder ? params_.GifLzwDecoder : DefaultGifLzwDecoder;
        if (!decode) {
            SkipImageData();
            return true;
        }
        const int64_t start = stream_.Position();
        decode(stream_, static_cast<int32_t>(frame.Height()), static_cast<int32_t>(frame.Width()),
               frame.indexes.data(), frame.descriptor.interlaced);
        if (stream_.Position() == start) return false;
        if (reader_.Remaining() == 0 && !DataComplete(start))
            progress_.Warn(TLoadWarningKind::EndsEarly, "part of the picture may be missing");
        return true;
    }

    // Whether the image data from `start` (the minimum code size) end with their zero size
    // byte rather than with the file.
    bool DataComplete(int64_t start) {
        TBoundedReader data(stream_);
        data.Seek(start + 1);
        return SkipGifSubBlocks(data);
    }

    TIEPixelFormat FormatOf(const TGifFrame& frame) const {
        return GifFrameFormat(frame.table, params_.NativePixelFormat);
    }

    // Frame 0 waits until a second frame shows the file to be an animation.
    bool ComposeFirst() {
        if (canvas_.Started() || !first_) return true;
        const bool composed = Compose(*first_);
        first_.reset();
        return composed;
    }

    bool Compose(const TGifFrame& frame) {
        const int64_t width = std::max<int64_t>(header_.screenWidth, frame.Width());
        const int64_t height = std::max<int64_t>(header_.screenHeight, frame.Height());
        if (!canvas_.Started() && (width == 0 || height == 0)) return true;  // nothing to draw on
        // A new or grown screen is filled whole: it counts like decoded pixels.
        const int64_t oldWidth = canvas_.Started() ? bitmap_.Width() : 0;
        const int64_t oldHeight = canvas_.Started() ? bitmap_.Height() : 0;
        if (width > oldWidth || height > oldHeight) {
            decodedPixels_ += std::max(width, oldWidth) * std::max(height, oldHeight);
            if (!AdmitPixelCount(progress_, decodedPixels_, fileBytes_, kGifPixelsPerByte))
                return false;
        }
        if (!canvas_.Add(frame, width, height, params_.GifBackground)) return Abort();
        canvasFormat_ = FormatOf(frame);
        return true;
    }

    void Deliver() {
        if (count_ > 1) ComposeFirst();
        if (canvas_.Started()) {
            DeliverCanvas();
        } else if (first_ && !first_->indexes.empty()) {
            if (!StoreGifFrame(*first_, FormatOf(*first_), bitmap_,
                               options_.ignoreAlpha ? nullptr : &options_.alphaMask)) {
                progress_.Fail(TLoadFailureKind::OutOfMemory);
            }
        }
    }

    void DeliverCanvas() {
        TIEMask& alpha = canvas_.Alpha();
        alpha.RecomputeFull();
        const bool sameSize =
            alpha.Width() == bitmap_.Width() && alpha.Height() == bitmap_.Height();
        if (!options_.ignoreAlpha && sameSize && !alpha.Full()) {
            options_.alphaMask = std::make_unique<TIEMask>(std::move(alpha));
        }
        if (canvasFormat_ != ie24RGB) bitmap_.SetPixelFormat(canvasFormat_);
        // The buffer holds the whole screen; the pipeline fits the box by these.
        params_.Width = bitmap_.Width();
        params_.Height = bitmap_.Height();
        params_.GifLeft = 0;
        params_.GifTop = 0;
        params_.GifDisposal = 2;
    }

    TStream& stream_;
    TBoundedReader reader_;
    TIEBitmap& bitmap_;
    TIOParamsVals& params_;
    TProgressRec& progress_;
    TIEReadOptions& options_;
    const int64_t fileBytes_;
    const int64_t target_;
    TGifHeader header_;
    std::vector<TRGB> globalTable_;
    TGifControl control_;  // of the next frame
    int64_t count_ = 0;
    int64_t decodedPixels_ = 0;  // indexes decoded and screen pixels filled so far
    bool stopped_ = false;
    std::optional<TGifFrame> first_;
    TGifCanvas canvas_;
    TIEPixelFormat canvasFormat_ = ie24RGB;
};

}  // namespace

void ReadGif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    TGifReader(stream, bitmap, params, progress, options).Run();
}

}  // namespace velkaro
