/*
 * Keeps the storage settings in one function-local struct, reached only through Settings(), whose
 * single mutex each getter and setter holds for exactly one field read or write. A function-local
 * static is built on its first use, so any code may call these functions at any time, including
 * from inside other static initialisers. The physical memory size is kept apart from the struct:
 * it is asked of the platform once and never changes afterwards.
 */
#include "image/storagesettings.h"

#include <mutex>

#include "base/platform.h"

namespace velkaro {
namespace {

// One lock for all settings: they are read once per allocation, so contention is nil,
// and a reader never sees half of a change.
struct TStorageSettings {
    std::mutex lock;
    std::optional<int64_t> defaultThreshold;
    bool allowFragments = true;
    bool allowFileFallback = true;
    std::string tempFolder;
};

// C++ builds this static once, on the first call, even when several threads make that first call
// at the same moment.
TStorageSettings& Settings() {
    static TStorageSettings settings;
    return settings;
}

}  // namespace

std::optional<int64_t> DefaultStorageThreshold() {
    std::lock_guard guard(Settings().lock);
    return Settings().defaultThreshold;
}

void SetDefaultStorageThreshold(std::optional<int64_t> threshold) {
    std::lock_guard guard(Settings().lock);
    Settings().defaultThreshold = threshold;
}

bool AllowFragments() {
    std::lock_guard guard(Settings().lock);
    return Settings().allowFragments;
}

void SetAllowFragments(bool allow) {
    std::lock_guard guard(Settings().lock);
    Settings().allowFragments = allow;
}

bool AllowFileFallback() {
    std::lock_guard guard(Settings().lock);
    return Settings().allowFileFallback;
}

void SetAllowFileFallback(bool allow) {
    std::lock_guard guard(Settings().lock);
    Settings().allowFileFallback = allow;
}

// Returns a copy made under the lock, so a later SetTempFolder cannot change a string the caller
// already holds.
std::string TempFolder() {
    std::lock_guard guard(Settings().lock);
    return Settings().tempFolder;
}

void SetTempFolder(const std::string& folder) {
    std::lock_guard guard(Settings().lock);
    Settings().tempFolder = folder;
}

int64_t PhysicalMemoryBytes() {
    // Asked of the platform once per process and cached, a result of 0 (unknown) included; later
    // calls never ask again.
    static const int64_t bytes = platform::PhysicalMemoryBytes();
    return bytes;
}

}  // namespace velkaro
