/*
 * Keeps the process's settings-file path in a function-local static that InitSettings sets, and
 * adds a "!" wrapping on top of TIniFile so that values beginning or ending with a quote survive
 * the reader's quote stripping. ReadSetting and WriteSetting open a TExIniFile on SettingsPath for
 * each call, so InitSettings has to run first; before that they open an empty file name.
 */
#include "tester/settings.h"

#include <QFileInfo>

#include "tester/specialfolders.h"

namespace velkaro {
namespace {

// The string is constructed on first call, so code that reaches SettingsPath before InitSettings
// gets an empty string and never an unconstructed object.
QString& SettingsPathValue() {
    static QString path;
    return path;
}

}  // namespace

QString SettingsPathFor(const QString& programFile) {
    const QFileInfo program(programFile);
    QString name = program.fileName();
    // Only the file name is searched for the last dot, so a dot in a folder name stays:
    // "/opt/a.b/tool" gives "/opt/a.b/tool.ini", and "tool.exe" becomes "tool.ini".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return program.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".ini");
}

void InitSettings(const QString& programFile) {
    SettingsPathValue() = SettingsPathFor(programFile);
    FillSpecialFolders();
}

const QString& SettingsPath() {
    return SettingsPathValue();
}

void WriteQuotedString(TIniFile& ini, const QString& section, const QString& key,
                       const QString& value) {
    const QChar quote = QLatin1Char('"');
    const QChar mark = QLatin1Char('!');
    // Text already of the form !...! is wrapped too, or reading would strip its marks.
    const bool needsWrapping =
        !value.isEmpty() && (value.front() == quote || value.back() == quote ||
                             (value.front() == mark && value.back() == mark));
    // Worked cases: "\"x\"" is stored as "!\"x\"!", "!a!" as "!!a!!", and a lone "!" as "!!!".
    // Each reads back as written, and an empty value is stored bare.
    ini.WriteString(section, key, needsWrapping ? mark + value + mark : value);
}

std::optional<QString> ReadQuotedValue(const TIniFile& ini, const QString& section,
                                       const QString& key) {
    auto stored = ini.ReadValue(section, key);
    if (stored && !stored->isEmpty() && stored->startsWith(QLatin1Char('!')) &&
        stored->endsWith(QLatin1Char('!'))) {
        // A lone "!" is both the opening and the closing mark: the empty string.
        return stored->size() == 1 ? QString() : stored->mid(1, stored->size() - 2);
    }
    // A missing key gives nothing, so ReadQuotedString falls back to its default. A key that is
    // present with an empty value returns the empty string, not the default.
    return stored;
}

QString ReadQuotedString(const TIniFile& ini, const QString& section, const QString& key,
                         const QString& defaultValue) {
    return ReadQuotedValue(ini, section, key).value_or(defaultValue);
}

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue) {
    const TExIniFile ini(SettingsPath());
    return ReadQuotedString(ini, section, key, defaultValue);
}

void WriteSetting(const QString& section, const QString& key, const QString& value) {
    TExIniFile ini(SettingsPath());
    WriteQuotedString(ini, section, key, value);
}

}  // namespace velkaro
