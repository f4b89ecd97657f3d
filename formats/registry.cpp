#include "formats/registry.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>

#include "formats/codecs.h"
#include "formats/filetypes.h"

namespace velkaro {

namespace {

struct TBuiltInEntry {
    int32_t fileType;
    const char* description;
    const char* extensions;
    bool canRead;
    bool canWrite;
    uint16_t previewPages;
};

// The formats the library knows, in look-up order.
constexpr TBuiltInEntry kBuiltInFormats[] = {
    {ioTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", true, true, 8},
    {ioGIF, "CompuServe Bitmap", "GIF", true, true, 16},
    {ioJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", true, true, 4},
    {ioPCX, "PaintBrush", "PCX", true, true, 64},
    {ioBMP, "Windows Bitmap", "BMP;DIB;RLE", true, true, 32},
    {ioBMPRAW, "Raw Bitmap", "", true, true, 0},
    {ioICO, "Windows Icon", "ICO", true, true, 0},
    {ioCUR, "Windows Cursor", "CUR", true, false, 0},
    {ioPNG, "Portable Network Graphics", "PNG", true, true, 128},
    {ioDICOM, "DICOM Bitmap", "DCM;DIC;DICOM", true, false, 0},
    {ioWMF, "Windows Metafile", "WMF", true, false, 0},
    {ioEMF, "Enhanced Windows Metafile", "EMF", true, false, 0},
    {ioTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", true, true, 256},
    {ioPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", true, true, 0},
    {ioWBMP, "Wireless Bitmap", "WBMP", true, true, 0},
    {ioJP2, "JPEG2000", "JP2", true, true, 512},
    {ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true, 512},
    {ioPS, "PostScript Level 2", "PS;EPS", false, true, 0},
    {ioPDF, "Adobe PDF", "PDF", false, true, 0},
    {ioDCX, "Multipage PCX", "DCX", true, true, 0},
    {ioRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", true, false, 0},
    {ioPSD, "Photoshop PSD", "PSD", true, true, 0},
    {ioIEV, "Vectorial objects", "IEV", true, true, 0},
    {ioLYR, "Layers", "LYR", true, true, 0},
    {ioALL, "Layers and objects", "ALL", true, true, 0},
    {ioHEIF, "HEIF Image", "HEIC;HEIF;HIF", true, false, 0},
    {ioAVIF, "AV1 Image File", "AVIF", true, false, 0},
    {ioWEBP, "WebP", "WEBP", true, false, 0},
    {ioJXL, "JPEG XL", "JXL", true, false, 0},
};

// Built-in entries carry placeholders: what counts is whether a routine is present. A format
// whose codec is not part of this build loses its reader or writer, and the dispatch then
// treats it as unreadable or unwritable.
TIEFileFormatInfo MakeBuiltInEntry(const TBuiltInEntry& entry) {
    const TIECodec* codec = FindCodec(entry.fileType);
    TIEFileFormatInfo info;
    info.FileType = entry.fileType;
    info.Description = entry.description;
    info.Extensions = entry.extensions;
    info.BuiltIn = true;
    info.PreviewPages = entry.previewPages;
    if (entry.canRead && codec && codec->read) {
        info.Reader = [](TStream&, TIEBitmap&, TIOParamsVals&, bool, TProgressRec&) {};
    }
    if (entry.canWrite && codec && codec->write) {
        info.Writer = [](TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&) {};
    }
    info.Probe = [](TStream&) { return false; };
    return info;
}

// Built on first use; readers share the lock, (un)registering takes it alone.
class TFormatRegistry {
  public:
    static TFormatRegistry& Instance() {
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
        for (const TBuiltInEntry& entry : kBuiltInFormats) {
            entries_.push_back(MakeBuiltInEntry(entry));
        }
    }

    mutable std::shared_mutex mutex_;
    std::vector<TIEFileFormatInfo> entries_;
};

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extensions of an entry in list order; an empty element ends the list.
std::vector<std::string> SplitExtensions(const std::string& extensions) {
    std::vector<std::string> parts;
    std::size_t start = 0;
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
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

void RegisterFormat(TIEFileFormatInfo entry) {
    TFormatRegistry::Instance().Write([&](auto& entries) { entries.push_back(std::move(entry)); });
}

void UnregisterFormat(int32_t fileType) {
    TFormatRegistry::Instance().Write([&](auto& entries) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& info) {
            return info.FileType == fileType;
        });
        if (found != entries.end()) entries.erase(found);
    });
}

std::string FileExtensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return {};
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
        return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index]
                                                                              : TIEFileFormatInfo();
    });
}

}  // namespace velkaro
