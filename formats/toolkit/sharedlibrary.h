// A shared library loaded on first use and its functions bound by name. Some decoding
// libraries cost every process that links them milliseconds at start (tables built, timers
// measured, codecs registered); loaded this way, only a process that reads their format pays.
#pragma once

#include <initializer_list>

namespace velkaro {

class TSharedLibrary {
  public:
    // Tries the names in turn (a library's file names by version) until one loads.
    // Never unloaded: libraries that start threads or register handlers are not safe to unload.
    explicit TSharedLibrary(std::initializer_list<const char*> fileNames);
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }

    // Binds `slot` to the function `symbol`; false (slot null) when the library or the
    // function is missing.
    template <typename Function>
    bool Bind(const char* symbol, Function*& slot) const {
        slot = reinterpret_cast<Function*>(Address(symbol));
        return slot != nullptr;
    }

  private:
    void* Address(const char* symbol) const;

    void* handle_ = nullptr;
};

}  // namespace velkaro
