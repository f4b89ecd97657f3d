/*
 * Keeps one process-wide list of format entries, seeded from the built-in format table on first
 * use and then changed by RegisterFormat and UnregisterFormat. Every query runs a visitor under a
 * shared lock and returns copies, strings or counts rather than pointers into the list, so results
 * stay valid while other threads change it. Lookups scan in list order and take the first match,
 * so a later entry is found only when no earlier one has the same code or extension.
 */
#include "formats/registry.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>

#include "base/platform.h"
#include "formats/formattable.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

namespace {

// A built-in entry's routines are its row's: the reader runs in its header-only mode for a
// preview, and hands what alpha it found to the buffer.
TIEFileFormatInfo MakeBuiltInEntry(const TFormatRow& row) {
    TIEFileFormatInfo info;
    info.FileType = row.fileType;
    info.Description = row.description;
    info.Extensions = row.extensions;
    info.BuiltIn = true;
    info.PreviewPages = row.previewPages;
    // Each call builds fresh options, so the header-only flag and the alpha mask never carry over
    // between reads; rowStream stays null, so pixels go to the bitmap.
    if (const TIEReadFunction read = row.read) {
        info.Reader = [read](TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                             bool preview, TProgressRec& progress) {
            TIEReadOptions options;
            options.headerOnly = preview;
            read(stream, bitmap, params, progress, options);
            // Callers of a registry reader receive alpha only this way: the mask the reader handed
            // out is copied into the bitmap's alpha channel.
            if (options.alphaMask) options.alphaMask->CopyToAlphaChannel(bitmap);
        };
    }
    if (row.write) info.Writer = row.write;
    if (row.probe) info.Probe = row.probe;
    return info;
}

// Built on first use; readers share the lock, (un)registering takes it alone.
class TFormatRegistry {
  public:
    static TFormatRegistry& Instance() {
        // A function-local static is initialised once even under concurrent first calls, so the
        // built-in entries are added exactly once.
        static TFormatRegistry registry;
        return registry;
    }

    template <typename Visit>
    auto Read(Visit&& visit) const {
        std::shared_lock lock(mutex_);
        return visit(static_cast<const std::vector<TIEFileFormatInfo>&>(entries_));
    }
    template <typename Change>
    void Write(Change&& change) {
        std::unique_lock lock(mutex_);
        change(entries_);
    }

  private:
    TFormatRegistry() {
        for (const TFormatRow& row : FormatRows()) entries_.push_back(MakeBuiltInEntry(row));
    }

    mutable std::shared_mutex mutex_;
    std::vector<TIEFileFormatInfo> entries_;
};

std::string LowerCase(std::string text) {
    // tolower needs values representable as unsigned char; a negative char would be undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extensions of an entry in list order; an empty element ends the list.
std::vector<std::string> SplitExtensions(const std::string& extensions) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Example: "JPG;JPEG;JPE" gives three parts; "TIF;;X" stops at the empty element and gives
    // only "TIF"; a trailing ";" adds nothing.
    while (start < extensions.size()) {
        const std::size_t end = std::min(extensions.find(';', start), extensions.size());
        if (end == start) break;
        parts.push_back(extensions.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

const TIEFileFormatInfo* FirstWithType(const std::vector<TIEFileFormatInfo>& entries,
                                       int32_t fileType) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& info) { return info.FileType == fileType; });
    // The pointer points into the list, so it is used only inside a visitor while the lock is
    // held.
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

void RegisterFormat(TIEFileFormatInfo entry) {
    // Duplicates are accepted; since lookups take the first match, an entry whose code or
    // extension an earlier entry already has stays hidden.
    TFormatRegistry::Instance().Write([&](auto& entries) { entries.push_back(std::move(entry)); });
}

void UnregisterFormat(int32_t fileType) {
    TFormatRegistry::Instance().Write([&](auto& entries) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& info) {
            return info.FileType == fileType;
        });
        // Only the first match is removed; a second entry with the same code then becomes the one
        // found.
        if (found != entries.end()) entries.erase(found);
    });
}

std::string FileExtensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    // A dot followed by a separator belongs to a directory: "dir.v2/readme" has no extension,
    // while "photo.JPG" gives ".jpg".
    if (dot == std::string::npos ||
        std::any_of(fileName.begin() + dot, fileName.end(), platform::IsPathSeparator)) {
        return {};
    }
    return LowerCase(fileName.substr(dot));
}

std::optional<TIEFileFormatInfo> FindFormatByType(int32_t fileType) {
    return TFormatRegistry::Instance().Read(
        [&](const auto& entries) -> std::optional<TIEFileFormatInfo> {
            const TIEFileFormatInfo* info = FirstWithType(entries, fileType);
            if (!info) return std::nullopt;
            return *info;
        });
}

std::optional<TIEFileFormatInfo> FindFormatByExtension(const std::string& extension) {
    std::string wanted = LowerCase(extension);
    // One leading dot is stripped and both sides are lower-cased, so ".JPG", "jpg" and "Jpg" all
    // match an entry listing "JPG"; "" or "." matches nothing.
    if (!wanted.empty() && wanted.front() == '.') wanted.erase(0, 1);
    if (wanted.empty()) return std::nullopt;
    return TFormatRegistry::Instance().Read(
        [&](const auto& entries) -> std::optional<TIEFileFormatInfo> {
            for (const TIEFileFormatInfo& info : entries) {
                for (const std::string& candidate : SplitExtensions(info.Extensions)) {
                    if (LowerCase(candidate) == wanted) return info;
                }
            }
            return std::nullopt;
        });
}

std::string FormatExtension(int32_t fileType, int32_t index) {
    return TFormatRegistry::Instance().Read([&](const auto& entries) -> std::string {
        const TIEFileFormatInfo* info = FirstWithType(entries, fileType);
        // An unknown code, a negative index or an index past the list gives an empty string.
        if (!info || index < 0) return {};
        const std::vector<std::string> extensions = SplitExtensions(info->Extensions);
        return static_cast<std::size_t>(index) < extensions.size() ? extensions[index]
                                                                   : std::string();
    });
}

int32_t FormatExtensionCount(int32_t fileType) {
    return TFormatRegistry::Instance().Read([&](const auto& entries) {
        const TIEFileFormatInfo* info = FirstWithType(entries, fileType);
        return info ? static_cast<int32_t>(SplitExtensions(info->Extensions).size()) : 0;
    });
}

int32_t RegisteredFormatCount() {
    return TFormatRegistry::Instance().Read(
        [](const auto& entries) { return static_cast<int32_t>(entries.size()); });
}

TIEFileFormatInfo RegisteredFormat(int32_t index) {
    return TFormatRegistry::Instance().Read([&](const auto& entries) {
        // An index out of range yields a default entry with code 0 and no routines.
        return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index]
                                                                              : TIEFileFormatInfo();
    });
}

}  // namespace velkaro
