/*
 * Pins down the conversions between TColor, which keeps red in its lowest byte, and its text
 * forms: HTML, identifier strings and loosely typed input. The first test goes from colour to
 * text, the second parses text back with a caller's fallback, and the third covers the hex-pair
 * and byte arithmetic below both. Each test walks a table of cases and streams the failing input.
 */
#include "engine/model/colors_text.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(ColorsText, ColorToHTMLAndIdentifiers) {
    struct Case {
        TColor color;
        const char* html;
        const char* ident;
    };
    // 0x0C2238 has blue 0C, green 22, red 38, so HTML reverses the bytes to #38220c; the
    // identifier of an unnamed colour keeps the numeric order, padded to eight digits.
    const Case cases[] = {
        {0x0000FF, "red", "clRed"},
        {0x000000, "black", "clBlack"},
        {0xFFFF00, "aqua", "clAqua"},
        {0x00FFFF, "yellow", "clYellow"},
        {0x0C2238, "#38220c", "$000C2238"},
        {MakeColorValue(0x56, 0x34, 0x12), "#563412", "$00123456"},
        {clNoColor, "transparent", "clNone"},
        {clBtnShadow, "#a0a0a0", "clBtnShadow"},
        {TColor(0xFF000008), "#000000", "clWindowText"},
        {0xC0DCC0, "#c0dcc0", "clMoneyGreen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToHTML(c.color), c.html) << c.html;
        EXPECT_EQ(ColorToIdentString(c.color), c.ident) << c.ident;
    }
    // Plain names fill indexes 0 to 15; index 16 already holds a system colour.
    EXPECT_EQ(QString::fromLatin1(WPColorNames[0].name), "aqua");
    EXPECT_EQ(QString::fromLatin1(WPColorNames[15].name), "yellow");
    EXPECT_EQ(WPColorNames[16].color, TColor(0xFF000008));
    EXPECT_STREQ(WPThemeColors[9], "#c0514d");
}

TEST(ColorsText, ColorStringToColorRulesInOrder) {
    // No case parses to this value, so getting it back proves the fallback was taken.
    const TColor def = 0x123456;
    struct Case {
        const char* text;
        TColor color;
    };
    // Notation decides byte order: "#ff0000" puts red first and gives 0x0000FF, while "$FF0000" is
    // the number itself, blue.
    const Case cases[] = {
        {"", def},
        {"transparent", def},
        {"TRANSPARENT", def}, // rule 1
        {"clRed", 0x0000FF},
        {"clbtnface", clBtnFace},
        {"clNoSuch", def}, // rule 2
        {"cl", def},
        {"red", 0x0000FF},
        {"RED", 0x0000FF},
        {"Navy", 0x800000},  // rule 3
        {"windowtext", def}, // only the 16 names
        {"#ff0000", 0x0000FF},
        {"#00FF80", 0x80FF00}, // rule 5
        {"#zz0000", 0x0000FF}, // a bad pair gives 255
        {"$00FF0000", 0xFF0000},
        {"#00010203", 0x010203}, // rule 6
        {"0x00FF0000", 0xFF0000},
        {"0x0000FF", 0x0000FF}, // rule 4, then 6 / 7
        {"$FF0000", 0xFF0000},
        {"$0000ff", 0x0000FF}, // rule 7
        {"ff8000", 0x0080FF},
        {"00ff8000", 0x0080FF}, // rule 8
        {"violet", def},
        {"orange", def},
        {"abcdeg", def},
        {"purpleXY", def}, // rule 8 needs hex digits
        {"xyz", def},
        {"#fff", def}, // rule 9
        {"  red ", 0x0000FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorStringToColor(QByteArrayView(c.text), def), c.color) << c.text;
}

TEST(ColorsText, HexPairAndShade) {
    EXPECT_EQ(HexPairValue(u'f', u'F'), 255);
    EXPECT_EQ(HexPairValue(u'0', u'a'), 10);
    EXPECT_EQ(HexPairValue(u'A', u'0'), 160);
    EXPECT_EQ(HexPairValue(u'g', u'0'), 255);
    // Cut to eight bits, 0x131 would pass as '1' and give 16.
    EXPECT_EQ(HexPairValue(0x100 + u'1', u'0'), 255);
    struct Case {
        TColor color;
        int percent;
        TColor result;
    };
    // Percent is the colour's weight against white, clamped to 0..100: black at 50 gives 127 per
    // channel, rounded down.
    const Case cases[] = {
        {0x000000, 50, 0x7F7F7F}, {0x000000, 100, 0x000000},  {0x000000, 0, 0xFFFFFF},
        {0xFFFFFF, 30, 0xFFFFFF}, {0x000000, 150, 0x000000},  {0x000000, -5, 0xFFFFFF},
        {0x0000FF, 50, 0x7F7FFF}, {clNoColor, 50, clNoColor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeColor(c.color, c.percent), c.result) << c.color << " " << c.percent;
    // Only the low byte of 0x112 counts, 0x12.
    EXPECT_EQ(MakeColorValue(0x112, 0x34, 0x56), 0x563412);
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNoColor).alpha(), 0);
}
