/*
 * Checks the text helpers with plain values, without a window or an editor. Token positions,
 * joined texts, counted nouns and number fallbacks are each compared with a literal result. The
 * font part goes both ways: a record is written as comma-separated text, read back, and then
 * overlaid with incomplete or out-of-range texts to show which fields survive.
 */
#include "app/shell/kt_text.h"

#include <gtest/gtest.h>

using namespace kesto;

TEST(KtText, Tokens) {
    struct Case {
        const char* text;
        char sep;
        int n;
        const char* part;
    };
    // Positions count from 1, so 0, -1 and a position past the end all give an empty text. An
    // empty token, such as the second of "a;;c", gives the same result as a missing one.
    const Case cases[] = {
        {"a;b", ';', 1, "a"},   {"a;b", ';', 2, "b"}, {"a;b", ';', 3, ""},    {"a;b", ';', 0, ""},
        {"a;b", ';', -1, ""},   {"", ';', 1, ""},     {"a;;c", ';', 2, ""},   {"a;;c", ';', 3, "c"},
        {"a=b=c", '=', 2, "b"}, {"a,b,", ',', 3, ""}, {"abc", ';', 1, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetToken(QString::fromUtf8(c.text), QChar(c.sep), c.n), QString::fromUtf8(c.part))
            << c.text << " " << c.n;
    EXPECT_EQ(TokenCount(QString(), u','), 0);
    EXPECT_EQ(TokenCount(QStringLiteral("a"), u','), 1);
    // A trailing separator opens one more, empty token: "a,b," has three.
    EXPECT_EQ(TokenCount(QStringLiteral("a,b,"), u','), 3);
    // Longer texts than the old 255-character limit work the same.
    const QString longText = QString(300, u'x') + u';' + QString(300, u'y');
    EXPECT_EQ(GetToken(longText, u';', 2), QString(300, u'y'));
}

TEST(KtText, JoinCountAndAlternatives) {
    EXPECT_EQ(JoinText("a", "b", ", "), QStringLiteral("a, b"));
    EXPECT_EQ(JoinText("a", "", ", ", "x"), QStringLiteral("a"));
    // The fourth argument goes before the second text, and the separator appears just when both
    // texts are present.
    EXPECT_EQ(JoinText("", "b", ", ", "x"), QStringLiteral("xb"));
    EXPECT_EQ(JoinText("a", "b", ", ", "x"), QStringLiteral("a, xb"));
    EXPECT_EQ(JoinTextReverse("a", "b", "-"), QStringLiteral("b-a"));
    EXPECT_EQ(JoinTextReverse("", "b", "-"), QStringLiteral("b"));
    EXPECT_EQ(CountText(1, "Seite", "Seiten"), QStringLiteral("1 Seite"));
    EXPECT_EQ(CountText(3, "Seite", "Seiten"), QStringLiteral("3 Seiten"));
    EXPECT_EQ(CountText(0, "Seite", "Seiten"), QStringLiteral("0 Seiten"));
    EXPECT_EQ(SingularPlural(1, "Kind", "Kinder"), QStringLiteral("Kind"));
    EXPECT_EQ(BoolText(true, "X", "-"), QStringLiteral("X"));
    EXPECT_EQ(BoolText(false, "X", "-"), QStringLiteral("-"));
    EXPECT_EQ(IntOrText(0, "keine"), QStringLiteral("keine"));
    EXPECT_EQ(IntOrText(-4, "keine"), QStringLiteral("-4"));
    EXPECT_EQ(IntOrTextBelow(2, 3, "zu wenig"), QStringLiteral("zu wenig"));
    // The limit itself is not below the limit, so 3 is printed as a number.
    EXPECT_EQ(IntOrTextBelow(3, 3, "zu wenig"), QStringLiteral("3"));
    EXPECT_EQ(SplitAlternative("er/sie", "w", u'/'), QStringLiteral("sie"));
    EXPECT_EQ(SplitAlternative("er/sie", "M", u'/'), QStringLiteral("er"));
    // Without a separator there is nothing to choose from, and the whole text comes back.
    EXPECT_EQ(SplitAlternative("Kind", "W", u'/'), QStringLiteral("Kind"));
}

TEST(KtText, FontTextRoundTripAndPartialTexts) {
    TKtFontText f{QStringLiteral("Arial"), 0, -16777208, 12, 1 | 4};
    EXPECT_EQ(FontToText(f), QStringLiteral("Arial,0,-16777208,12,5"));
    TKtFontText g;
    TextToFont(FontToText(f), g);
    EXPECT_EQ(FontToText(g), FontToText(f));

    TKtFontText h{QStringLiteral("Times"), 1, 255, 10, 2};
    TextToFont(QStringLiteral(" , x ,  , 14"), h); // empty name and numbers keep their values
    EXPECT_EQ(FontToText(h), QStringLiteral("Times,1,255,14,2"));
    TextToFont(QStringLiteral("Courier New"), h);
    EXPECT_EQ(FontToText(h), QStringLiteral("Courier New,1,255,14,2"));
    // 999 and 300 leave the old 1 and 2 standing, while the name, colour and size of the same text
    // are still taken.
    TextToFont(QStringLiteral("A,999,1,1,300"), h); // out-of-range bytes are ignored
    EXPECT_EQ(FontToText(h), QStringLiteral("A,1,1,1,2"));
}
