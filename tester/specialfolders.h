// The user's pictures, documents and desktop folders, and the conversion of paths between
// their three spellings: full path, folder name and placeholder.
#pragma once

#include <QString>
#include <array>

namespace velkaro {

struct TSpecialFolder {
    QString placeholder;  // "<mypics>", "<mydocs>", "<desktop>"
    QString path;         // full path, empty when the platform knows none
    QString name;         // last component of the path
};

enum class TSpecialFolderMode {
    ToFullPath = 0,     // placeholders and folder names become full paths
    ToFolderName = 1,   // full paths and placeholders become folder names
    ToPlaceholder = 2,  // full paths and folder names become placeholders
};

// Asks the platform for the three folders (pictures, documents, desktop, in this order).
void FillSpecialFolders();
const std::array<TSpecialFolder, 3>& SpecialFolders();

// Rewrites the leading special folder of `path` into the spelling `mode` asks for. The
// first entry and spelling that match decide, even when that spelling is already the
// wanted one; a path that matches none comes back unchanged. Placeholders match ignoring
// case; full paths and folder names match as file names do here (case-sensitively) and only
// as whole path components, so "Picturesque" is not the pictures folder.
QString ConvertSpecialFolders(const QString& path, TSpecialFolderMode mode);

}  // namespace velkaro
