#include "engine/model/number_text.h"

namespace verbora {

namespace {

struct RomanDigit {
    int value;
    const char* upper;
    const char* lower;
};

constexpr RomanDigit kRoman[13] = {
    {1, "I", "i"},    {4, "IV", "iv"},   {5, "V", "v"},    {9, "IX", "ix"}, {10, "X", "x"},
    {40, "XL", "xl"}, {50, "L", "l"},    {90, "XC", "xc"}, {100, "C", "c"}, {400, "CD", "cd"},
    {500, "D", "d"},  {900, "CM", "cm"}, {1000, "M", "m"},
};

constexpr int kLetterCycle = 26 + 26 * 26; // a..z, aa..zz

QString LetterText(int number, bool upper) {
    // Numbers below 1 continue the cycle backwards, so 0 is "zz" and -1 "zy":
    // a count that starts below 1 still gives a text, never an empty one.
    int n = number % kLetterCycle;
    if (n <= 0) n += kLetterCycle;
    const char16_t base = upper ? u'A' : u'a';
    QString s;
    if (n <= 26) {
        s += QChar(char16_t(base + n - 1));
    } else {
        const int k = n - 27; // 0 .. 675
        s += QChar(char16_t(base + k / 26));
        s += QChar(char16_t(base + k % 26));
    }
    return s;
}

} // namespace

void AppendRoman(int number, bool lowerCase, QString& text) {
    if (number < 1) return;
    // Thousands are written as a run of "M"; bound the run so that a huge
    // number from a file cannot make an unbounded text.
    constexpr int kMaxRoman = 100000;
    if (number > kMaxRoman) number = kMaxRoman;
    for (int i = 12; i >= 0; --i) {
        const RomanDigit& d = kRoman[i];
        while (number >= d.value) {
            text += QLatin1String(lowerCase ? d.lower : d.upper);
            number -= d.value;
        }
    }
}

QString NumberToText(int number, int mode) {
    switch (mode) {
    case 1:
        return QString::number(number);
    case 2:
    case 3: {
        QString s;
        AppendRoman(number, mode == 3, s);
        return s;
    }
    case 4:
    case 5:
        return LetterText(number, mode == 4);
    case 23:
        return QStringLiteral("0") + QString::number(number);
    default:
        return QString();
    }
}

} // namespace verbora
