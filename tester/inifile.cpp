/*
 * Reads and writes an INI-style text file. Every read loads and parses the whole file, and every
 * write loads it, edits the list of lines and rewrites the whole file through QSaveFile. Sections
 * and keys are matched ignoring case, and only the first section with a matching name is searched.
 * The file's line ends are kept as CRLF or LF; a leading byte-order mark is dropped on load and is
 * not written back.
 */
#include "tester/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace velkaro {
namespace {

struct IniText {
    QStringList lines;  // without their line ends
    bool crlf = false;  // rewrite with the line ends the file came with
};

// Where a key sits: its section's header line, the key's line, and the line after the
// section's last non-blank line (where a new key goes). -1 when absent.
struct KeyLocation {
    qsizetype sectionLine = -1;
    qsizetype keyLine = -1;
    qsizetype sectionEnd = -1;
};

// Key and value with surrounding spaces already trimmed.
struct Entry {
    QString key;
    QString value;
};

// Nothing when the file exists but cannot be read: a write must then not replace it.
std::optional<IniText> LoadText(const QString& fileName) {
    QFile file(fileName);
    // A missing file reads as empty, so the first write creates it.
    if (!file.exists()) return IniText{};
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;

    IniText text;
    // One CRLF anywhere makes the whole file CRLF on rewrite.
    text.crlf = data.contains("\r\n");
    QString content = QString::fromUtf8(data);
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
    text.lines = content.split(QLatin1Char('\n'));
    // Drops the empty piece after a final newline, so "a=1\n" is one line; StoreText adds a line
    // end after every line, which restores that newline.
    if (!text.lines.isEmpty() && text.lines.last().isEmpty()) text.lines.removeLast();
    for (QString& line : text.lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return text;
}

bool StoreText(const QString& fileName, const IniText& text) {
    QSaveFile file(fileName);
    // A settings file may be writable in a folder that is not; then write it in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QString lineEnd = text.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString content;
    for (const QString& line : text.lines) content += line + lineEnd;
    const QByteArray data = content.toUtf8();
    // On a short write the file is not committed, and QSaveFile discards the uncommitted file.
    if (file.write(data) != data.size()) return false;
    return file.commit();
}

// "[ Main ] x" gives "Main": the text after the first ']' is ignored, and "[Main" is not a
// section.
std::optional<QString> SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c". A line with no '=' is not
// an entry.
std::optional<Entry> SplitEntry(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    Entry entry{line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
    if (entry.key.startsWith(QLatin1Char(';'))) return std::nullopt;  // a comment line
    return entry;
}

// The search ends at the section header after the matching one, so a later section with the same
// name is not searched, and only the first matching key is taken. For ["[A]", "x=1", "", "[B]"]
// and key x: sectionLine 0, keyLine 1, sectionEnd 2, so a new key goes before the blank line.
KeyLocation Locate(const QStringList& lines, const QString& section, const QString& key) {
    KeyLocation location;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (location.sectionLine >= 0) break;  // the next section ends ours
            if (name->compare(section, Qt::CaseInsensitive) == 0) {
                location.sectionLine = i;
                location.sectionEnd = i + 1;
            }
            continue;
        }
        if (location.sectionLine < 0) continue;
        if (!lines[i].trimmed().isEmpty()) location.sectionEnd = i + 1;
        if (location.keyLine >= 0) continue;
        const auto entry = SplitEntry(lines[i]);
        if (entry && entry->key.compare(key, Qt::CaseInsensitive) == 0) location.keyLine = i;
    }
    return location;
}

// Only a matching pair is removed: 'a' gives a, "a' is left unchanged, and a lone quote character
// is left unchanged.
QString StripEnclosingQuotes(const QString& value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

// Length is counted in UTF-16 units; when the cut would end on a high surrogate, one more unit is
// dropped.
QString CutToMaxLength(QString value) {
    if (value.size() <= kMaxIniValueLength) return value;
    qsizetype length = kMaxIniValueLength;
    if (value[length - 1].isHighSurrogate()) --length;  // never split a character
    value.truncate(length);
    return value;
}

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

EIniFileException WriteError(const QString& fileName) {
    return EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName).toStdString());
}

// Returns -1 for a non-digit or a digit not below base: 'a' in base 10 is 10, so -1.
int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int digit = base;
    if (u >= u'0' && u <= u'9') digit = u - u'0';
    if (u >= u'a' && u <= u'f') digit = 10 + (u - u'a');
    if (u >= u'A' && u <= u'F') digit = 10 + (u - u'A');
    return digit < base ? digit : -1;
}

}  // namespace

// Accepts an optional sign, then an optional "$" or "0x" prefix, then digits only. "$FFFFFFFF"
// gives -1, "-0x1" gives -1, and "-$FFFFFFFF" gives 1. "2147483648" is rejected, while
// "-2147483648" is accepted. Empty or unparsable text gives nothing.
std::optional<int> ParseIniInteger(const QString& text) {
    QStringView rest(text);
    rest = rest.trimmed();
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(u'$')) {
        base = 16;
        rest = rest.mid(1);
    } else if (rest.startsWith(u"0x") || rest.startsWith(u"0X")) {
        base = 16;
        rest = rest.mid(2);
    }
    if (rest.isEmpty()) return std::nullopt;

    // Hexadecimal text is a 32-bit pattern ($FFFFFFFF is -1); decimal text must fit as written.
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    qint64 magnitude = 0;
    for (const QChar c : rest) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checking after every digit keeps the magnitude far inside 64 bits.
        if (magnitude > limit) return std::nullopt;
    }
    const auto value = static_cast<qint32>(static_cast<quint32>(magnitude));
    // Negating in unsigned arithmetic wraps modulo 2^32, so magnitude 0x80000000 comes back as
    // -2147483648 without signed overflow.
    return negative ? static_cast<int>(0u - static_cast<quint32>(value)) : value;
}

// Gives nothing when the file cannot be read or the section or key is missing. The entry below
// always parses, because Locate sets keyLine only on lines that SplitEntry accepts.
std::optional<QString> TIniFile::ReadValue(const QString& section, const QString& key) const {
    const auto text = LoadText(fileName_);
    if (!text) return std::nullopt;
    const KeyLocation location = Locate(text->lines, section, key);
    if (location.keyLine < 0) return std::nullopt;
    const auto entry = SplitEntry(text->lines[location.keyLine]);
    // Quotes are stripped first, then the value is cut to the length limit.
    return CutToMaxLength(StripEnclosingQuotes(entry->value));
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultValue) const {
    return ReadValue(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const auto value = ReadValue(section, key);
    if (!value) return defaultValue;
    // A stored value that does not parse as an integer falls back to the default, just like a
    // missing key.
    return ParseIniInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any non-zero integer is true; text such as "yes" does not parse, so the default is returned.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A line break would split the entry across lines, so the write is refused before the file is
    // read.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        throw EIniFileException(
            QStringLiteral("Unable to write to %1: a value cannot hold a line break")
                .arg(fileName_)
                .toStdString());
    }
    auto text = LoadText(fileName_);
    // An existing file that cannot be read is not replaced.
    if (!text) throw WriteError(fileName_);

    // Written unquoted and without spaces; a replaced line loses its earlier spacing and quoting.
    const QString entry = key + QLatin1Char('=') + value;
    const KeyLocation location = Locate(text->lines, section, key);
    if (location.keyLine >= 0) {
        text->lines[location.keyLine] = entry;
    } else if (location.sectionLine >= 0) {
        text->lines.insert(location.sectionEnd, entry);
    } else {
        // A missing section is appended at the end of the file, holding only this key.
        text->lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    if (!StoreText(fileName_, *text)) throw WriteError(fileName_);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// A failure to store the file after the key is removed is ignored, the same as an exception.
void TIniFile::DeleteKey(const QString& section, const QString& key) noexcept {
    try {
        auto text = LoadText(fileName_);
        if (!text) return;
        const KeyLocation location = Locate(text->lines, section, key);
        if (location.keyLine < 0) return;
        text->lines.removeAt(location.keyLine);
        StoreText(fileName_, *text);
    } catch (...) {
        // Deleting is best effort by contract: a stale key only brings back an old value.
    }
}

}  // namespace velkaro
