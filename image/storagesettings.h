// Process-wide storage settings of the image buffer. Safe to read and write from any
// thread; a buffer reads them when it is created or allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkaro {

// When set, every new buffer takes it as its StorageThreshold (default: not set).
std::optional<int64_t> DefaultStorageThreshold();
void SetDefaultStorageThreshold(std::optional<int64_t> threshold);

// A memory allocation that fails may be retried in several blocks (default true).
bool AllowFragments();
void SetAllowFragments(bool allow);

// A memory allocation that fails may move the picture to a temporary file (default true).
bool AllowFileFallback();
void SetAllowFileFallback(bool allow);

// Folder for temporary files; empty (the default) means $TMPDIR, else /tmp.
std::string TempFolder();
void SetTempFolder(const std::string& folder);

// The machine's total physical memory in bytes, 0 when it cannot be learned.
int64_t PhysicalMemoryBytes();

}  // namespace velkaro
