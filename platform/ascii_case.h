#pragma once
// Case rules for names (styles, keys, fonts, field names): only the ASCII
// letters fold, exactly as the stored files expect. Text itself uses QChar's
// Unicode case mapping instead.
#include <QString>
#include <QStringView>

namespace kesto::platform {

QString AsciiUpper(QStringView s);
QString AsciiLower(QStringView s);
inline char16_t AsciiUpperChar(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
inline char16_t AsciiLowerChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
// <0, 0, >0 like a case-insensitive compare of the ASCII letters.
int AsciiCompareText(QStringView a, QStringView b);
inline bool AsciiSameText(QStringView a, QStringView b) {
    return a.size() == b.size() && AsciiCompareText(a, b) == 0;
}
bool AsciiStartsWithText(QStringView s, QStringView prefix);
// A hash that agrees with AsciiSameText.
size_t AsciiCaseHash(QStringView s);

} // namespace kesto::platform
