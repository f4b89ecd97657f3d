// A HEIF or AVIF file opened by libheif, read from a stream on demand.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/streams.h"

struct heif_context;
struct heif_image_handle;

namespace velkaro {

class THeifFile {
  public:
    THeifFile();
    ~THeifFile();
    THeifFile(const THeifFile&) = delete;
    THeifFile& operator=(const THeifFile&) = delete;

    // Reads the file's structure from the stream's position on (the stream is read again
    // while pictures are decoded, so it must outlive this object). False when libheif finds no
    // primary picture in it.
    bool Open(TStream& stream);

    heif_context* Context() const { return context_.get(); }
    const heif_image_handle* Primary() const { return primary_.get(); }
    // Bytes from the file's start to the stream's end.
    int64_t FileBytes() const { return source_.size; }
    // Top-level pictures (not counting thumbnails, grid tiles and auxiliary pictures).
    int32_t PictureCount() const;

    // Where libheif's reading routines find the stream.
    struct TSource {
        TStream* stream = nullptr;
        int64_t start = 0;
        int64_t size = 0;
    };

  private:
    struct TContextDeleter {
        void operator()(heif_context* context) const;
    };
    struct THandleDeleter {
        void operator()(const heif_image_handle* handle) const;
    };
    TSource source_;
    std::unique_ptr<heif_context, TContextDeleter> context_;
    std::unique_ptr<const heif_image_handle, THandleDeleter> primary_;
};

}  // namespace velkaro
