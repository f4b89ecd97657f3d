// Settings files in the classic INI layout: "[section]" lines, each followed by "key=value"
// lines, stored as UTF-8.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace velkaro {

// Raised when a settings file cannot be written; the message names the file.
class EIniFileException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Longest value a read hands back, in characters; longer values are cut.
inline constexpr qsizetype kMaxIniValueLength = 2047;

// One settings file. Every call goes to the file itself: a read opens and parses it, a write
// rewrites it, nothing is cached, so several objects on one file always agree. Sections and
// keys match ignoring case, white space around keys and values is dropped, and a value
// enclosed in a pair of matching quotes (" or ') reads without them. A missing file, section
// or key reads as the caller's default; a write creates the file and its section.
class TIniFile {
  public:
    explicit TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

    const QString& FileName() const { return fileName_; }

    // The stored value, or nothing when the file, section or key is missing.
    std::optional<QString> ReadValue(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer as above; any value but 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Writes raise EIniFileException("Unable to write to <file>") when the file cannot be
    // written, and refuse line breaks, which would split the entry into forged lines.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Removes the key if present; a failure is not reported.
    void DeleteKey(const QString& section, const QString& key) noexcept;

  private:
    QString fileName_;
};

// The integer forms settings files use: decimal with an optional sign, or hexadecimal after
// "$", "0x" or "0X" (up to eight digits, taken as a 32-bit pattern). Nothing for other text.
std::optional<int> ParseIniInteger(const QString& text);

}  // namespace velkaro
