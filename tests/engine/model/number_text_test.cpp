/*
 * Checks number-to-text conversion against a table of number and mode pairs, then roman numerals
 * appended to existing text.
 */
#include "engine/model/number_text.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(NumberText, NumberingModes) {
    struct Case {
        int number, mode;
        const char* text;
    };
    // Letter numbering repeats after 702 (26 + 26 * 26) values: 703 is "a" again and 0 lands on
    // "zz". Mode 23 prefixes a zero instead of padding to two digits, hence "012".
    const Case cases[] = {
        {4, 3, "iv"},
        {1999, 2, "MCMXCIX"},
        {0, 2, ""},
        {-5, 3, ""},
        {3888, 2, "MMMDCCCLXXXVIII"},
        {14, 1, "14"},
        {-3, 1, "-3"},
        {26, 5, "z"},
        {27, 5, "aa"},
        {52, 5, "az"},
        {53, 5, "ba"},
        {702, 5, "zz"},
        {703, 5, "a"},
        {728, 5, "z"},
        {729, 5, "aa"},
        {1404, 5, "zz"},
        {1405, 4, "A"},
        {28, 4, "AB"},
        {1, 4, "A"},
        {0, 5, "zz"},
        {7, 23, "07"},
        {12, 23, "012"},
        {5, 24, ""},
        {5, 6, ""},
        {5, 0, ""},
        {5, 19, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToText(c.number, c.mode), QString::fromLatin1(c.text))
            << c.number << "/" << c.mode;
}

TEST(NumberText, AppendRomanAppendsAndBoundsHugeNumbers) {
    QString s = QStringLiteral("Kap. ");
    AppendRoman(9, false, s);
    AppendRoman(40, true, s);
    // Zero adds nothing, so the text still ends with the 40.
    AppendRoman(0, true, s);
    EXPECT_EQ(s, "Kap. IXxl");
    QString huge;
    AppendRoman(2147483647, false, huge);
    // One M per thousand would take over two million letters.
    EXPECT_LE(huge.size(), 200);
    EXPECT_TRUE(huge.startsWith("MMMM"));
}
