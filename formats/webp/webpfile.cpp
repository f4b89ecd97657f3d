/*
 * Holds the whole file in bytes_ and lets a libwebp demuxer index it in place. The other members
 * read demux_, which Open sets. The spans from FirstFrame and Chunk point into bytes_, so they
 * last only while the object lives and is not opened again.
 */
#include "formats/webp/webpfile.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace velkaro {

void TWebpFile::TDemuxDeleter::operator()(WebPDemuxer* demux) const {
    WebPDemuxDelete(demux);
}

TWebpFile::TWebpFile() = default;
TWebpFile::~TWebpFile() = default;

bool TWebpFile::Open(TStream& stream) {
    // The demuxer reads these bytes in place; bytes_ is declared before demux_, so demux_ is
    // destroyed first.
    bytes_ = ReadToEnd(stream);
    const WebPData data{bytes_.data(), bytes_.size()};
    // The partial demuxer also takes a file cut short, so its first rows can still be read.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    demux_.reset(WebPDemuxPartial(&data, &state));
    // A cut-short file passes once its header is parsed; a parse error or an earlier state is
    // refused.
    return demux_ != nullptr && state >= WEBP_DEMUX_PARSED_HEADER;
}

int32_t TWebpFile::CanvasWidth() const {
    return static_cast<int32_t>(WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_WIDTH));
}

int32_t TWebpFile::CanvasHeight() const {
    return static_cast<int32_t>(WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_HEIGHT));
}

int32_t TWebpFile::FrameCount() const {
    return static_cast<int32_t>(WebPDemuxGetI(demux_.get(), WEBP_FF_FRAME_COUNT));
}

std::optional<TWebpFrame> TWebpFile::FirstFrame() const {
    WebPIterator iterator{};
    // The demuxer numbers frames from 1.
    if (!WebPDemuxGetFrame(demux_.get(), 1, &iterator)) return std::nullopt;
    TWebpFrame frame;
    frame.data = {iterator.fragment.bytes, iterator.fragment.size};
    frame.x = iterator.x_offset;
    frame.y = iterator.y_offset;
    frame.width = iterator.width;
    frame.height = iterator.height;
    frame.alpha = iterator.has_alpha != 0;
    frame.complete = iterator.complete != 0;
    // The span taken above points into bytes_, not into the iterator, so it stays valid after the
    // release.
    WebPDemuxReleaseIterator(&iterator);
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(frame.data.data(), frame.data.size(), &features) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    // Bitstream format 2 is lossless; alpha is set when either the container or the bitstream
    // reports it.
    frame.lossless = features.format == 2;
    frame.alpha = frame.alpha || features.has_alpha != 0;
    return frame;
}

std::span<const uint8_t> TWebpFile::Chunk(const char* fourCc) const {
    WebPChunkIterator iterator{};
    // Index 1 asks for the first chunk with that code.
    if (!WebPDemuxGetChunk(demux_.get(), fourCc, 1, &iterator)) return {};
    const std::span<const uint8_t> chunk(iterator.chunk.bytes, iterator.chunk.size);
    WebPDemuxReleaseChunkIterator(&iterator);
    return chunk;
}

}  // namespace velkaro
