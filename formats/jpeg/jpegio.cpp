// The document's JPEG operations: the loader frames around ReadJpeg and the saver around
// WriteJpeg, with the optional 12-byte frame header of stream saves.
#include <array>
#include <cstring>

#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/radidario.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// The frame header is "JFIF", a zero byte and three more zero bytes, then the length of the JPEG
// that follows as a little-endian 32-bit value; the length does not count the header's own 12
// bytes.
constexpr int64_t kFrameHeaderSize = 12;

void DecodeInto(TRadidArIO& io, TStream& stream, TProgressRec& progress) {
    TIEBitmap& bitmap = *io.IEBitmap();
    bitmap.DropAlphaChannel(false, 0);
    TJpegReadOptions options;
    options.nativePixelFormat = io.Params().NativePixelFormat;
    ReadJpeg(stream, bitmap, io.Params(), progress, options);
}

// Length of the JPEG behind a frame header at the stream's position, or -1 (stream put back)
// when there is none.
int64_t ReadFrameHeader(TStream& stream) {
    const int64_t origin = stream.Position();
    std::array<uint8_t, kFrameHeaderSize> header{};
    // memcmp checks five bytes, so the terminating NUL must sit at byte 4. WriteFrameHeader writes
    // a zero there.
    if (stream.Read(header.data(), kFrameHeaderSize) == kFrameHeaderSize &&
        std::memcmp(header.data(), "JFIF", 5) == 0) {
        // Little-endian assembly: bytes 8 to 11 of 0x10, 0x27, 0, 0 give 10000.
        return static_cast<int64_t>(header[8]) | static_cast<int64_t>(header[9]) << 8 |
               static_cast<int64_t>(header[10]) << 16 | static_cast<int64_t>(header[11]) << 24;
    }
    // A short read or a different signature puts the stream back, so ReadJpeg sees those bytes as
    // ordinary JPEG data.
    stream.SetPosition(origin);
    return -1;
}

void WriteFrameHeader(TStream& stream, int64_t start, int64_t end) {
    // Counts only the bytes after the header. For example, start 100 and end 5112 give 5000.
    const auto length = static_cast<uint32_t>(end - start - kFrameHeaderSize);
    const std::array<uint8_t, kFrameHeaderSize> header = {'J',
                                                          'F',
                                                          'I',
                                                          'F',
                                                          0,
                                                          0,
                                                          0,
                                                          0,
                                                          static_cast<uint8_t>(length),
                                                          static_cast<uint8_t>(length >> 8),
                                                          static_cast<uint8_t>(length >> 16),
                                                          static_cast<uint8_t>(length >> 24)};
    // Overwrites the zero placeholder written before the JPEG, then returns to the end so later
    // writes follow the picture.
    stream.SetPosition(start);
    stream.WriteBuffer(header.data(), kFrameHeaderSize);
    stream.SetPosition(end);
}

}  // namespace

void LoadJpegFromFile(TRadidArIO& io, const std::string& fileName) {
    io.LoadWithFrame(fileName, ioJPEG, [&io](TStream& stream, TProgressRec& progress) {
        DecodeInto(io, stream, progress);
    });
}

void LoadJpegFromStream(TRadidArIO& io, TStream& stream) {
    io.LoadStreamWithFrame(stream, ioJPEG, [&io](TStream& source, TProgressRec& progress) {
        const int64_t headerPosition = source.Position();
        const int64_t framedLength = ReadFrameHeader(source);
        DecodeInto(io, source, progress);
        // The decoder may stop short of or past the framed bytes. With a frame, the position is
        // set just after the declared length, so a following frame starts where expected; without
        // one, it stays where decoding left it.
        if (framedLength >= 0) source.SetPosition(headerPosition + kFrameHeaderSize + framedLength);
    });
}

void SaveJpegToStream(TRadidArIO& io, TStream& stream) {
    io.SaveWithFrame(stream, ioJPEG, [&io](TStream& target, TProgressRec& progress) {
        TIEBitmap& bitmap = *io.IEBitmap();
        // The buffer stays converted: later saves of the same document need not convert again.
        if (bitmap.PixelFormat() != ie24RGB && bitmap.PixelFormat() != ie1g &&
            !bitmap.SetPixelFormat(ie24RGB)) {
            io.Aborting = true;
            return;
        }
        // The start is taken before the placeholder so WriteFrameHeader can return to it once the
        // length is known.
        const int64_t start = target.Position();
        if (io.StreamHeaders) {
            const std::array<uint8_t, kFrameHeaderSize> placeholder{};
            target.WriteBuffer(placeholder.data(), kFrameHeaderSize);
        }
        WriteJpeg(target, bitmap, io.Params(), progress);
        if (io.StreamHeaders) WriteFrameHeader(target, start, target.Position());
    });
}

}  // namespace velkaro
