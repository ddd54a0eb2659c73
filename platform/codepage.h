#pragma once
// Code-page conversion. "ANSI" is always cp1252 unless a file names another
// code page; nothing here depends on the machine's locale.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>

namespace kesto::platform {

// The code page "ANSI" stands for.
inline constexpr int kAnsiCodePage = 1252;

// cp1252 -> UTF-16. Every byte maps to one character; the five bytes
// cp1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 control
// of the same value, so no byte is ever lost.
QString FromCp1252(QByteArrayView bytes);
// The character of every cp1252 byte, inline: readers decode each byte of
// their text through it.
inline constexpr std::array<char16_t, 256> kCp1252ToUnicode = [] {
    // 0x80..0x9F; the undefined bytes keep their C1 value.
    constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = b >= 0x80 && b <= 0x9F ? high[b - 0x80] : char16_t(b);
    return table;
}();
inline char16_t Cp1252ToUnicode(unsigned char byte) {
    return kCp1252ToUnicode[byte];
}

// UTF-16 -> cp1252. A character cp1252 cannot hold becomes `replacement`
// and, when given, *lossy is set to true.
QByteArray ToCp1252(QStringView text, char replacement = '?', bool* lossy = nullptr);
// The cp1252 byte of a character, or -1 when cp1252 cannot hold it.
int UnicodeToCp1252(char16_t c);

// Any code page Qt knows by name ("windows-1250", "Shift_JIS", "UTF-8" ...).
// Unknown names fall back to cp1252. Unmappable characters become 0x1A on
// encoding and set *lossy.
QString DecodeCodePage(QByteArrayView bytes, const char* codecName);
QByteArray EncodeCodePage(QStringView text, const char* codecName, bool* lossy = nullptr);

// The Windows code page number for a name the decoder understands, e.g.
// 1252 -> "windows-1252", 65001 -> "UTF-8"; nullptr when unknown.
const char* CodePageName(int codePage);

} // namespace kesto::platform
