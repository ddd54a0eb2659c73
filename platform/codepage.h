#pragma once
// Code-page conversion. "ANSI" is always cp1252 unless a file names another
// code page; nothing here depends on the machine's locale.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kesto::platform {

// cp1252 -> UTF-16. Every byte maps to one character; the five bytes
// cp1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 control
// of the same value, so no byte is ever lost.
QString FromCp1252(QByteArrayView bytes);
char16_t Cp1252ToUnicode(unsigned char byte);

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
