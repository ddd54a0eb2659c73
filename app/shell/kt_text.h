#pragma once
// Token and text routines for codes, lists and field texts.
#include <QString>

#include <cstdint>

namespace kesto {

// The part after the separator when `kind` is "W" (any case), else the part
// before it; the whole text when it holds no separator.
QString SplitAlternative(const QString& text, const QString& kind, QChar separator);
// Separators + 1; 0 for an empty text.
int TokenCount(const QString& text, QChar separator);
// The n-th part (from 1); the last part runs to the end; empty when there
// are fewer parts or n is 0 or below.
QString GetToken(const QString& text, QChar separator, int n);
QString IntOrText(int64_t number, const QString& text);
QString IntOrTextBelow(int64_t number, int64_t minimum, const QString& text);
QString JoinText(const QString& a, const QString& b, const QString& separator,
                 const QString& prefix = {});
QString JoinTextReverse(const QString& a, const QString& b, const QString& separator);
QString CountText(int64_t number, const QString& singular, const QString& plural);
QString SingularPlural(int64_t number, const QString& singular, const QString& plural);
// The first text when the flag is set, else the second.
QString BoolText(bool flag, const QString& trueText, const QString& falseText);

// A font as the text form stores it: name, charset, colour, size, style.
struct TKtFontText {
    QString Name;
    uint8_t Charset = 1; // DEFAULT_CHARSET
    int32_t Color = 0;   // signed: system colours are negative
    int32_t Size = 10;   // points
    uint8_t Style = 0;   // bold 1, italic 2, underline 4, strike-out 8
};
// "name,charset,colour,size,style" with the numbers in decimal.
QString FontToText(const TKtFontText& font);
// Applies such a text: parts are trimmed; an empty name or an empty or
// non-numeric number keeps the font's value; missing parts keep theirs.
void TextToFont(const QString& text, TKtFontText& font);

} // namespace kesto
