// Exceptions raised inside the library. None of them crosses the export.
#pragma once

#include <stdexcept>
#include <string>

namespace velkaro {

// Base of every error the library raises itself.
class EVelkaroError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file or temporary file could not be created, opened, read or written.
class EInOutError : public EVelkaroError {
  public:
    using EVelkaroError::EVelkaroError;
};

// A stream operation the stream cannot do (for example writing to a read buffer).
class EStreamError : public EVelkaroError {
  public:
    using EVelkaroError::EVelkaroError;
};

// A codec error of the JPEG encoder; `code` is the codec's message code.
class EIEJpegException : public EVelkaroError {
  public:
    EIEJpegException(const std::string& message, int code) : EVelkaroError(message), code(code) {}
    int code;
};

// Inflate failed on deflate-compressed data.
class EZDecompressionError : public EVelkaroError {
  public:
    using EVelkaroError::EVelkaroError;
};

}  // namespace velkaro
