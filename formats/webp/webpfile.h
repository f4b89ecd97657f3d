// A WebP file held in memory, taken apart by libwebp's demuxer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/streams.h"

struct WebPDemuxer;

namespace velkaro {

// One frame's coded data and where it lies on the canvas.
struct TWebpFrame {
    std::span<const uint8_t> data;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    bool lossless = false;
    bool complete = false;  // false: the file ends inside the frame's data
};

class TWebpFile {
  public:
    TWebpFile();
    ~TWebpFile();
    TWebpFile(const TWebpFile&) = delete;
    TWebpFile& operator=(const TWebpFile&) = delete;

    // Takes the bytes from the stream's position to its end. False when they are no WebP file
    // or end before the first frame's header. Raises std::bad_alloc when the bytes do not fit
    // in memory.
    bool Open(TStream& stream);

    int32_t CanvasWidth() const;
    int32_t CanvasHeight() const;
    int32_t FrameCount() const;
    int64_t FileBytes() const { return static_cast<int64_t>(bytes_.size()); }
    // Null when the first frame's data cannot be found.
    std::optional<TWebpFrame> FirstFrame() const;
    // The first chunk with `fourCc`; empty when the file has none.
    std::span<const uint8_t> Chunk(const char* fourCc) const;

  private:
    struct TDemuxDeleter {
        void operator()(WebPDemuxer* demux) const;
    };
    std::vector<uint8_t> bytes_;
    std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux_;
};

}  // namespace velkaro
