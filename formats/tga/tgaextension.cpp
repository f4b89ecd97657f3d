/*
 * Reads the optional Targa trailer: a 26-byte footer at the stream's end, marked by its signature,
 * whose first four bytes give the extension area's offset from the Targa start. Defaults are set
 * first, and the extension area's author, job name, date, key colour, aspect ratio and gamma then
 * replace them. Because of this order, a file without a trailer never keeps values from an earlier
 * read.
 */
#include "formats/tga/tgaextension.h"

#include <cstring>
#include <string>

#include "formats/ioparams.h"
#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

constexpr int64_t kFooterSize = 26;
constexpr int64_t kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

// strnlen stops at the field's size, so text without a closing zero takes the whole field.
std::string TextUpToZero(const uint8_t* bytes, size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, strnlen(text, size));
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Fields in range and a day the month has (no 30 February).
bool IsValidDate(const TIEDateTime& d) {
    if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31 || d.Year < 1 || d.Year > 2499 ||
        d.Hour >= 24 || d.Minute >= 60 || d.Second >= 60)
        return false;
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gains a day only in leap years: day 29 is accepted in year 400 and refused in year
    // 100.
    const int days = kDays[d.Month - 1] + (d.Month == 2 && IsLeapYear(d.Year) ? 1 : 0);
    return d.Day <= days;
}

// Numerator over denominator when both are there.
void SetRatio(const uint8_t* p, double& field) {
    const uint16_t numerator = GetLE16(p);
    const uint16_t denominator = GetLE16(p + 2);
    // A zero on either side keeps the default; 3 over 2 gives 1.5.
    if (numerator != 0 && denominator != 0) field = double(numerator) / double(denominator);
}

void TakeFields(const std::array<uint8_t, kExtensionSize>& area, TIOParamsVals& params) {
    const uint8_t* p = area.data();
    params.TgaAuthor = TextUpToZero(p + 2, 41);
    const TIEDateTime date{GetLE16(p + 371), GetLE16(p + 367), GetLE16(p + 369),
                           GetLE16(p + 373), GetLE16(p + 375), GetLE16(p + 377)};
    if (IsValidDate(date)) params.TgaDate = date;
    params.TgaName = TextUpToZero(p + 379, 41);
    params.TgaBackground = TRGB{p[473], p[472], p[471]};
    SetRatio(p + 474, params.TgaAspectRatio);
    SetRatio(p + 478, params.TgaGamma);
}

}  // namespace

void ReadTgaExtension(TBoundedReader& reader, int64_t start, TIOParamsVals& params) {
    params.TgaAuthor.clear();
    params.TgaName.clear();
    params.TgaDate = TIEDateTime::Today();
    params.TgaBackground = kBlackRGB;
    params.TgaAspectRatio = 1.0;
    params.TgaGamma = 2.2;
    if (reader.End() - start < kFooterSize) return;
    reader.Seek(reader.End() - kFooterSize);
    const auto footer = reader.ReadRecord<kFooterSize>();
    // The signature is compared only up to its first zero within the footer's last 18 bytes.
    if (TextUpToZero(footer.data() + 8, 18) != kSignature) return;
    const uint32_t offset = GetLE32(footer.data());
    // Offset 0 says the file has no extension area.
    if (offset == 0) return;
    reader.Seek(start + offset);
    TakeFields(reader.ReadRecord<kExtensionSize>(), params);
}

}  // namespace velkaro
