/*
 * Checks the helpers for measures and characters with fixed values, mostly at the edges where
 * rounding, overflow or a table's limit decides. Lengths are turned into twips with rounding,
 * while the way between twips and pixels truncates, so a round trip can lose a little. The
 * character part covers surrogate pairs, emoji ranges, charsets against code pages, 8-bit decoding
 * and case. The helpers are called directly; only the hex tables are bracketed by a startup and a
 * shutdown call.
 */
#include "engine/model/wp_units.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(Units, LengthConversions) {
    struct Case {
        double value;
        int cm, inch;
    };
    // Each value is read once as centimetres and once as inches: 2.54 cm are exactly 1440 twips,
    // 2.54 inches are 3657.6 and round to 3658.
    const Case cases[] = {
        {2.54, 1440, 3658}, {1, 567, 1440},    {0.5, 283, 720},
        {0, 0, 0},          {-1, -567, -1440}, {21.0, 11906, 30240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CmToTwips(c.value), c.cm) << c.value;
        EXPECT_EQ(InchToTwips(c.value), c.inch) << c.value;
    }
    // Exact ties go to the even neighbour.
    EXPECT_EQ(InchToTwips(0.5 / 1440), 0);
    EXPECT_EQ(InchToTwips(1.5 / 1440), 2);
    EXPECT_EQ(InchToTwips(2.5 / 1440), 2);
    EXPECT_NEAR(TwipsToCm(567), 1.000125, 1e-6);
    EXPECT_DOUBLE_EQ(TwipsToInch(720), 0.5);
    // Too large a length stops at the largest 32-bit value instead of wrapping around.
    EXPECT_EQ(CmToTwips(1e12), INT32_MAX);
}

TEST(Units, TwipsAndPixelsBothWays) {
    struct Case {
        int twips, dpi, pixels, back;
    };
    // Fractions are cut off, not rounded: 1439 * 96 / 1440 = 95.93 becomes 95, and 95 pixels are
    // only 1425 twips. In the last case the product is 4.8 billion, beyond 32 bits.
    const Case cases[] = {
        {1440, 96, 96, 1440},
        {1439, 96, 95, 1425},
        {-1440, 96, -96, -1440},
        {11906, 600, 4960, 11904},
        {2000000, 2400, 3333333, 1999999}, // 64-bit product
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips;
        EXPECT_EQ(PixelsToTwips(c.pixels, c.dpi), c.back) << c.pixels;
    }
    // A resolution of zero yields 0 rather than a division by zero.
    EXPECT_EQ(PixelsToTwips(5, 0), 0);
    // Cut towards zero: -3.5 becomes -3, not -4.
    EXPECT_EQ(MulDivTrunc(-7, 1, 2), -3);
    EXPECT_EQ(WPScreenResolution(), 96);
}

TEST(Units, ScaleToFit) {
    int w = 200, h = 100;
    // The result is the divisor, not the factor: 200 / 100 = 2 beats 100 / 100 = 1, and both sides
    // are divided by 2.
    EXPECT_DOUBLE_EQ(ScaleToFit(w, h, 100, 100), 2.0);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    w = 10, h = 20; // smaller images grow
    // Compared with the float 0.2f, as the double 0.2 differs by more than this check allows.
    EXPECT_DOUBLE_EQ(ScaleToFit(w, h, 100, 100), 0.2f);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
    w = 30, h = 40; // a maximum <= 0 stands for the current value
    // The width's limit becomes 30, so its ratio is 1; the height's 40 / 20 = 2 decides.
    ScaleToFit(w, h, 0, 20);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 20);
    w = 0, h = 40;
    // An empty side can't be scaled, so the sizes stay and the divisor is 1.
    EXPECT_DOUBLE_EQ(ScaleToFit(w, h, 10, 10), 1.0);
    EXPECT_EQ(h, 40);
}

TEST(Units, SurrogatesAndCodePoints) {
    EXPECT_EQ(SurrogatesToCodePoint(0xD840, 0xDC00), 0x20000u);
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    EXPECT_EQ(SurrogatesToCodePoint(0xD83D, 0xDE00), 0x1F600u);
    // With no high surrogate the second unit is the code point itself.
    EXPECT_EQ(SurrogatesToCodePoint(0, 0x41), 0x41u);
    const QString pair = CodePointToUTF16(0x1F600);
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].unicode(), 0xD83D);
    EXPECT_EQ(pair[1].unicode(), 0xDE00);
    EXPECT_EQ(CodePointToUTF16(0x10FFFF), QString::fromUcs4(U"\U0010FFFF"));
    EXPECT_EQ(CodePointToUTF16(0xE4), QStringLiteral("ä"));
}

TEST(Units, EmojiRanges) {
    // Many values are the last inside a range, with the next one in the other list: 0x1F9B9
    // counts, 0x1F9BA does not.
    const uint32_t yes[] = {0x1F600, 0x2600,  0x1F9D0, 0x1F9E6, 0x3299, 0x1F004,
                            0x1F910, 0x1F96B, 0x1F9B9, 0x267F,  0x2B55, 0x1F1E6};
    const uint32_t no[] = {0x1F9BA, 0x1F9E7, 0x3298, 0x41,    0x1F003,
                           0x1F641, 0x2604,  0x25FF, 0x1F96C, 0x10FFFF};
    for (uint32_t cp : yes)
        EXPECT_TRUE(IsEmojiCodePoint(cp)) << std::hex << cp;
    for (uint32_t cp : no)
        EXPECT_FALSE(IsEmojiCodePoint(cp)) << std::hex << cp;
    EXPECT_STREQ(WPEmojiFontName, "Segoe UI Emoji");
}

TEST(Units, CharsetCodePageTable) {
    struct Case {
        int charset, codePage;
    };
    // Charsets without an entry, such as 255, 300 or -4, fall back to 1252.
    const Case cases[] = {
        {0, 1252},   {1, 1252},   {2, 1252},   {77, 2},     {128, 932},  {129, 949},  {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
        {204, 1251}, {222, 874},  {238, 1250}, {255, 1252}, {256, 1252}, {300, 1252}, {-4, 1252}};
    for (const Case& c : cases)
        EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage) << c.charset;
    // Several charsets share 1252, so the way back settles on 0; an unlisted page gives -1.
    EXPECT_EQ(CodePageToCharset(1252), 0);
    EXPECT_EQ(CodePageToCharset(1251), 204);
    EXPECT_EQ(CodePageToCharset(932), 128);
    EXPECT_EQ(CodePageToCharset(437), -1);
    EXPECT_EQ(CodePageToCharset(0), -1);
}

TEST(Units, AnsiToWideStringAndCase) {
    EXPECT_EQ(AnsiToWideString(1252, "Gr\xfc\xdf\x80"), QStringLiteral("Grüß€"));
    EXPECT_EQ(AnsiToWideString(1251, "\xcf\xf0\xe8"), QStringLiteral("При"));
    EXPECT_EQ(AnsiToWideString(0, "\xe4"), QStringLiteral("ä"));
    EXPECT_EQ(AnsiToWideString(1250, ""), QString());
    EXPECT_EQ(ChangeCharCase(0x0101, false), 0x0101);
    EXPECT_EQ(ChangeCharCase(0x0101, true), 0x0100);
    EXPECT_EQ(ChangeCharCase(u'a', true), u'A');
    EXPECT_EQ(ChangeCharCase(u'Ä', false), u'ä');
    // The micro sign stays although Unicode has a capital for it, whereas 0x00FF does change to
    // one outside Latin-1.
    EXPECT_EQ(ChangeCharCase(u'µ', true), u'µ');
    EXPECT_EQ(ChangeCharCase(0x00FF, true), 0x0178);
    EXPECT_EQ(ChangeCharCase(0xD83D, true), 0xD83D);
    int a = 1, b = 2;
    ExchangeIntegers(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(Units, HexDigitTables) {
    WPUtilStartup();
    const WPHexTables& t = WPHexDigits();
    EXPECT_EQ(t.isDigit[uint8_t('7')], 1);
    EXPECT_EQ(t.isDigit[uint8_t('g')], 0);
    EXPECT_EQ(t.value[uint8_t('f')], 15);
    EXPECT_EQ(t.value[uint8_t('B')], 11);
    // The digit's value moved up four bits, 10 * 16 = 0xA0, ready to be combined with a low digit.
    EXPECT_EQ(t.highNibble[uint8_t('A')], 0xA0);
    EXPECT_EQ(t.isDigit[0xE4], 0);
    WPUtilShutdown();
}
