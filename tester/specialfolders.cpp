/*
 * Holds a three-entry table for the pictures, documents and desktop folders, each with a
 * placeholder, a full path and a last path component. FillSpecialFolders asks QStandardPaths for
 * the paths and derives the names from them. ConvertSpecialFolders walks the table in that order
 * and rewrites the leading folder of a path. The table starts with empty paths and names, so
 * before FillSpecialFolders runs only placeholders can match, and Replaced then leaves them as
 * written.
 */
#include "tester/specialfolders.h"

#include <QStandardPaths>

namespace velkaro {
namespace {

// The entry order must match the locations array in FillSpecialFolders, which is indexed by the
// same position.
std::array<TSpecialFolder, 3>& Table() {
    static std::array<TSpecialFolder, 3> table{{
        {QStringLiteral("<mypics>"), {}, {}},
        {QStringLiteral("<mydocs>"), {}, {}},
        {QStringLiteral("<desktop>"), {}, {}},
    }};
    return table;
}

QString LastComponent(const QString& path) {
    // When there is no '/', lastIndexOf gives -1, so mid starts at 0 and the whole path is the
    // name. "/home/u/Pictures" gives "Pictures", and an empty path gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// `folder` opens `path` when it is the whole path or is followed by a separator.
bool StartsWithFolder(const QString& path, const QString& folder) {
    // An empty folder never matches, so an entry the platform left empty cannot claim every path.
    // With "/home/u/Pictures", the path "/home/u/Pictures/a.jpg" matches but "/home/u/Picturesque"
    // does not.
    if (folder.isEmpty() || !path.startsWith(folder)) return false;
    return path.size() == folder.size() || folder.endsWith(QLatin1Char('/')) ||
           path[folder.size()] == QLatin1Char('/');
}

// A folder the platform does not know keeps its spelling rather than becoming "" (which
// would turn "<mypics>/x" into "/x").
QString Replaced(const QString& path, qsizetype matchedLength, const QString& replacement) {
    if (replacement.isEmpty()) return path;
    return replacement + path.mid(matchedLength);
}

}  // namespace

void FillSpecialFolders() {
    const QStandardPaths::StandardLocation locations[] = {QStandardPaths::PicturesLocation,
                                                          QStandardPaths::DocumentsLocation,
                                                          QStandardPaths::DesktopLocation};
    // The locations array and the table must have the same length and order; index i links the
    // two.
    for (std::size_t i = 0; i < Table().size(); ++i) {
        Table()[i].path = QStandardPaths::writableLocation(locations[i]);
        Table()[i].name = LastComponent(Table()[i].path);
    }
}

const std::array<TSpecialFolder, 3>& SpecialFolders() {
    return Table();
}

QString ConvertSpecialFolders(const QString& path, TSpecialFolderMode mode) {
    // Within each entry the full path is tried first, then the folder name, then the placeholder,
    // and the first hit returns. For example, ToFullPath given "Pictures/x" yields
    // "/home/u/Pictures/x", while ToFullPath given the full path returns it untouched.
    for (const TSpecialFolder& folder : Table()) {
        if (StartsWithFolder(path, folder.path)) {
            if (mode == TSpecialFolderMode::ToFolderName)
                return Replaced(path, folder.path.size(), folder.name);
            if (mode == TSpecialFolderMode::ToPlaceholder)
                return Replaced(path, folder.path.size(), folder.placeholder);
            return path;
        }
        if (StartsWithFolder(path, folder.name)) {
            if (mode == TSpecialFolderMode::ToFullPath)
                return Replaced(path, folder.name.size(), folder.path);
            if (mode == TSpecialFolderMode::ToPlaceholder)
                return Replaced(path, folder.name.size(), folder.placeholder);
            return path;
        }
        // Placeholders are compared as a plain case-insensitive prefix with no component check, so
        // "<MYPICS>/a.jpg" matches as well as "<mypics>/a.jpg".
        if (path.startsWith(folder.placeholder, Qt::CaseInsensitive)) {
            if (mode == TSpecialFolderMode::ToFullPath)
                return Replaced(path, folder.placeholder.size(), folder.path);
            if (mode == TSpecialFolderMode::ToFolderName)
                return Replaced(path, folder.placeholder.size(), folder.name);
            return path;
        }
    }
    return path;
}

}  // namespace velkaro
