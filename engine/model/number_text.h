#pragma once
// Texts of list numbers: decimal, roman and letter numbering.
#include <QString>

namespace verbora {

// The text of `number` in numbering mode `mode` (the value of the
// NumberMode attribute): 1 decimal, 2/3 upper/lower roman, 4/5 upper/lower
// letters (a..z, aa..zz, then again from a), 23 decimal with a leading "0";
// every other mode gives an empty text.
QString NumberToText(int number, int mode);

// Appends the roman numeral of `number` (nothing below 1).
void AppendRoman(int number, bool lowerCase, QString& text);

} // namespace verbora
