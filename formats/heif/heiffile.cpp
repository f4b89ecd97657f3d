/*
 * Opens a HEIF file with libheif by giving it C reading routines over a TStream. Open records
 * where the file starts in the stream and how many bytes follow, then libheif reads the structure
 * through those routines, which see positions relative to that start. The context and primary
 * handle are released by their deleters, and PictureCount asks the context.
 */
#include "formats/heif/heiffile.h"

#include "formats/heif/heiflibrary.h"

namespace velkaro {
namespace {

using TSource = THeifFile::TSource;

TSource& SourceOf(void* userdata) {
    return *static_cast<TSource*>(userdata);
}

// libheif's reading routines: C callbacks, so a failing stream becomes an error code.
int64_t GetPosition(void* userdata) {
    TSource& source = SourceOf(userdata);
    try {
        // Positions count from the file's start, so a file that begins partway into the stream
        // looks to libheif as if at offset 0.
        return source.stream->Position() - source.start;
    } catch (...) {
        return -1;
    }
}

int ReadBytes(void* data, size_t size, void* userdata) {
    TSource& source = SourceOf(userdata);
    try {
        // A short read counts as a failure, just as an exception does: libheif gets either all the
        // bytes or an error.
        return source.stream->Read(data, static_cast<int64_t>(size)) == static_cast<int64_t>(size)
                   ? 0
                   : 1;
    } catch (...) {
        return 1;
    }
}

int Seek(int64_t position, void* userdata) {
    TSource& source = SourceOf(userdata);
    // Seeking before the start or past the end is refused without touching the stream; seeking
    // exactly to the end is allowed.
    if (position < 0 || position > source.size) return 1;
    try {
        source.stream->SetPosition(source.start + position);
        return 0;
    } catch (...) {
        return 1;
    }
}

heif_reader_grow_status WaitForFileSize(int64_t targetSize, void* userdata) {
    // The whole stream is there already, so a requested size is either reached or beyond the end;
    // nothing waits.
    return targetSize <= SourceOf(userdata).size ? heif_reader_grow_status_size_reached
                                                 : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kStreamReader = {1, GetPosition, ReadBytes, Seek, WaitForFileSize};

}  // namespace

void THeifFile::TContextDeleter::operator()(heif_context* context) const {
    heiflib::heif_context_free(context);
}

void THeifFile::THandleDeleter::operator()(const heif_image_handle* handle) const {
    heiflib::heif_image_handle_release(handle);
}

THeifFile::THeifFile() = default;
THeifFile::~THeifFile() = default;

bool THeifFile::Open(TStream& stream) {
    if (!LoadHeifLibrary()) return false;
    source_.stream = &stream;
    source_.start = stream.Position();
    source_.size = stream.Size() - source_.start;
    context_.reset(heiflib::heif_context_alloc());
    if (!context_) return false;
    if (heiflib::heif_context_read_from_reader(context_.get(), &kStreamReader, &source_, nullptr)
            .code != heif_error_Ok) {
        return false;
    }
    heif_image_handle* primary = nullptr;
    if (heiflib::heif_context_get_primary_image_handle(context_.get(), &primary).code !=
        heif_error_Ok) {
        return false;
    }
    primary_.reset(primary);
    // False also when libheif reports success but hands out no handle.
    return primary_ != nullptr;
}

int32_t THeifFile::PictureCount() const {
    return heiflib::heif_context_get_number_of_top_level_images(context_.get());
}

}  // namespace velkaro
