// Finding a file's format from its content when its name says something else: a PNG saved as
// holiday.jpg, a photo without an extension.
#pragma once

#include <cstdint>
#include <string>

namespace velkaro {

// The format to read the file as instead of the one its extension names: ioNone (0) when the
// extension names a readable format whose probe accepts the content, or one without a
// signature (Targa), or when no format's probe accepts it; otherwise the format the content
// shows. Raises EInOutError when the file cannot be opened.
int32_t FormatFoundInContent(const std::string& fileName);

}  // namespace velkaro
