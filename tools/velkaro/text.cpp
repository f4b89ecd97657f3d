/*
 * Escapes and formats text for the tool's terminal, JSON and CSV output. JsonString and
 * TerminalText both walk the text with Utf8Length. They copy valid multi-byte sequences unchanged
 * and escape single bytes that start no valid sequence or are control characters, using Escaped to
 * render each escape. The other helpers format number lists, sizes and durations for display.
 */
#include "tools/velkaro/text.h"

#include <cstdio>

namespace velkaro::cli {

namespace {

// Length of the valid UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF), 0 when the byte there starts none.
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    // Lead bytes C0 and C1 are left out because any two-byte sequence they start decodes below
    // 0x80, which is an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so reads never go past the end.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length. E0 80 80 decodes to 0, below 0x800, so this overlong form is rejected. F4
    // 90 80 80 decodes to 0x110000, above 0x10FFFF, and is rejected too.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string Escaped(const char* format, unsigned value) {
    // Each format used here writes at most six characters plus the terminator.
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    return escaped;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        if (length == 0) {
            out += Escaped("\\udc%02x", static_cast<unsigned char>(text[at++]));
            continue;
        }
        if (length > 1) {
            // Non-ASCII characters stay as raw UTF-8, which JSON allows.
            out.append(text, at, length);
            at += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += Escaped("\\u%04x", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string TerminalText(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        const auto c = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            out += Escaped("\\x%02x", c);
            ++at;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            out += Escaped("\\u%04x", static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else if (length > 1 || (c >= 0x20 && c != 0x7F)) {
            out.append(text, at, length);
            at += length;
        } else {
            out += c == '\n'   ? "\\n"
                   : c == '\t' ? "\\t"
                   : c == '\r' ? "\\r"
                               : Escaped("\\x%02x", c);
            ++at;
        }
    }
    return out;
}

std::string CsvField(const std::string& text) {
    // Text without a comma, quote or line break is returned unquoted. Otherwise each quote is
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string JoinNumbers(const std::vector<int32_t>& numbers, const char* separator) {
    std::string out;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i) out += separator;
        out += std::to_string(numbers[i]);
    }
    return out;
}

std::string HumanBytes(int64_t bytes) {
    char text[32];
    // The thresholds are decimal, so 999999 bytes still shows as "1000.0 KB".
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    return text;
}

std::string HumanDuration(double seconds) {
    // Rounds to whole seconds first and clamps negatives to 0: 59.6 becomes 60 and shows as 1:00.
    const long total = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace velkaro::cli
