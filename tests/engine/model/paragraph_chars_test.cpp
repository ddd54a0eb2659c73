// Character tests of a paragraph and the global word-delimiter table.
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

class ParagraphChars : public ::testing::Test {
protected:
    void SetUp() override { InitWordDelimiters(); }
    void TearDown() override { InitWordDelimiters(); }
    TParagraph* Par(const QString& text) { return block.Append(text); }
    TestBlock block;
};

TEST_F(ParagraphChars, DelimiterTableAfterStartUp) {
    std::set<int> expected;
    for (int c = 0; c <= 47; ++c)
        expected.insert(c);
    for (int c = 58; c <= 64; ++c)
        expected.insert(c);
    for (int c : {91, 92, 93, 95, 123, 125, 126, 130, 132, 133, 139, 145, 146, 147, 148, 155, 160,
                  171, 187})
        expected.insert(c);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsWordDelimiterChar(char16_t(c)), expected.count(c) == 1) << "code " << c;
}

TEST_F(ParagraphChars, DelimitersBeyondTheTable) {
    struct Case {
        char16_t c;
        bool delimiter;
    } cases[] = {{0x20AC, false},
                 {0x2013, true},
                 {0x2026, true},
                 {0x2044, true},
                 {0x2045, false},
                 {0x2012, false},
                 {0x02DD, true},
                 {0x02DC, false},
                 {0x0100, false},
                 {0x05D0, false},
                 // A no-break hyphen parts words as the hyphen does.
                 {0x2011, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWordDelimiterChar(c.c), c.delimiter) << int(c.c);
}

TEST_F(ParagraphChars, SettingDelimiters) {
    SetWordDelimiter(u'a', true);
    EXPECT_TRUE(IsWordDelimiterChar(u'a'));
    SetWordDelimiterCode(u'a', false);
    EXPECT_FALSE(IsWordDelimiterChar(u'a'));
    SetWordDelimiterCode(255, true); // 255 is never marked
    SetWordDelimiterCode(-1, true);
    SetWordDelimiterCode(300, true);
    EXPECT_FALSE(IsWordDelimiterChar(char16_t(255)));
    SetWordDelimiter(u' ', false);
    EXPECT_FALSE(IsWordDelimiterChar(u' '));
}

TEST_F(ParagraphChars, WordDelimiterInText) {
    struct Case {
        const char16_t* text;
        int32_t p;
        bool delimiter;
    } cases[] = {
        {u"3.5", 1, false},      // decimal point
        {u"3,5", 1, false},      // decimal comma
        {u"a.b", 1, true},       // point between letters
        {u".5", 0, true},        // no digit before
        {u"3.", 1, true},        // last character
        {u"don't", 3, false},    // n't ending at the end
        {u"don't go", 3, false}, // followed by a delimiter
        {u"'t", 0, false},       // apostrophe before a final t
        {u"'tis", 0, true},      // t followed by a letter
        {u"a't.", 1, false},     // t followed by a delimiter
        {u"'word'", 0, true},    // quoted word
        {u"'word'", 5, true},    {u"ab", -1, true},      {u"ab", 2, true},
        {u"a\u20ACb", 1, false}, {u"a\u2013b", 1, true},
    };
    for (const auto& c : cases) {
        TParagraph* p = Par(QString::fromUtf16(c.text));
        EXPECT_EQ(p->IsWordDelimiter(c.p), c.delimiter)
            << QString::fromUtf16(c.text).toStdString() << " @" << c.p;
    }
}

TEST_F(ParagraphChars, ClassificationTable) {
    TParagraph* p = Par(QString::fromUtf16(u"a1.5 X!\u00A0+9,x"));
    // a 1 . 5 _ X ! NBSP + 9 , x
    // 0 1 2 3 4 5 6 7    8 9 10 11
    struct Case {
        int32_t p;
        bool space, num, nonabc, punct, upper, lower;
    } cases[] = {
        {-1, true, false, true, false, false, false},
        {0, false, false, false, false, false, true},  // a
        {1, false, true, true, false, true, true},     // 1: no case
        {2, false, true, true, true, true, true},      // . between digits
        {3, false, true, true, false, true, true},     // 5
        {4, true, false, true, false, true, true},     // blank
        {5, false, false, false, false, true, false},  // X
        {6, false, false, true, true, true, true},     // !
        {7, true, false, false, false, true, true},    // no-break space (above "A")
        {8, false, true, true, false, true, true},     // + before a digit
        {9, false, true, true, false, true, true},     // 9
        {10, false, false, true, true, true, true},    // , between digit and letter
        {11, false, false, false, false, false, true}, // x, last
        {12, true, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p->IsSpace(c.p), c.space) << c.p;
        EXPECT_EQ(p->IsNum(c.p), c.num) << c.p;
        EXPECT_EQ(p->IsNonABC(c.p), c.nonabc) << c.p;
        EXPECT_EQ(p->IsPunctation(c.p), c.punct) << c.p;
        EXPECT_EQ(p->IsUppercase(c.p), c.upper) << c.p;
        EXPECT_EQ(p->IsLowercase(c.p), c.lower) << c.p;
    }
}

TEST_F(ParagraphChars, NumberEdgeCases) {
    EXPECT_TRUE(Par("-5")->IsNum(0));
    EXPECT_FALSE(Par("-x")->IsNum(0));
    EXPECT_FALSE(Par(".5")->IsNum(0));
    EXPECT_FALSE(Par("5.")->IsNum(1));
    EXPECT_FALSE(Par("5-")->IsNum(1));
}

TEST_F(ParagraphChars, PunctuationNeverAtPositionZero) {
    EXPECT_FALSE(Par("!a")->IsPunctation(0));
    EXPECT_TRUE(Par("a!")->IsPunctation(1));
}

TEST_F(ParagraphChars, CaseOfWideCharacters) {
    TParagraph* p = Par(QString::fromUtf16(u"\u0391\u03B1\u00DF\u00FF"));
    EXPECT_TRUE(p->IsUppercase(0));
    EXPECT_FALSE(p->IsLowercase(0));
    EXPECT_TRUE(p->IsLowercase(1));
    EXPECT_FALSE(p->IsUppercase(1));
    EXPECT_TRUE(p->IsUppercase(2)); // sharp s has no simple upper case
    EXPECT_TRUE(p->IsLowercase(2));
    // y with diaeresis: its upper case lies outside the 8-bit range
    EXPECT_TRUE(p->IsUppercase(3));
}

TEST_F(ParagraphChars, LinkDelimiters) {
    TParagraph* p = Par("see www.x.de. Then (a)");
    //                   0123456789012345678901
    struct Case {
        int32_t p;
        bool delimiter;
    } cases[] = {{-1, true}, {3, true},   {7, false}, {9, false}, {12, true},
                 {19, true}, {20, false}, {21, true}, {22, true}};
    for (const auto& c : cases)
        EXPECT_EQ(p->IsLinkDelimiter(c.p), c.delimiter) << c.p;
    EXPECT_FALSE(Par("x.de.")->IsLinkDelimiter(4)); // final point belongs to the link
}

TEST_F(ParagraphChars, Direction) {
    // a b _ ( HE ) _ 1 _ HE .
    // 0 1 2 3 4  5 6 7 8 9  10
    TParagraph* p = Par(QString::fromUtf16(u"ab (\u05D0) 1 \u05D1."));
    struct Case {
        int32_t p;
        bool def;
        bool rtl;
    } cases[] = {
        {0, true, false},  // latin letter
        {3, false, true},  // "(" looks forward and finds a Hebrew letter
        {4, false, true},  // Hebrew letter
        {2, true, false},  // blank looks forward and finds "("
        {5, true, false},  // ")" belongs to neither scan set
        {7, true, false},  // digit
        {10, false, true}, // final point looks backward to a Hebrew letter
        {99, true, true},  // outside: the default
        {99, false, false}, {-1, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->IsRTL(c.p, c.def), c.rtl) << c.p;
    // A trailing blank finds nothing forward and looks backward.
    EXPECT_TRUE(Par(QString::fromUtf16(u"\u05D0 "))->IsRTL(1, false));
    EXPECT_TRUE(Par(" ")->IsRTL(0, true));
    // "{" with nothing after it is decided by itself.
    EXPECT_FALSE(Par("{")->IsRTL(0, true));

    // A right-to-left paragraph: digits stay left to right.
    TParagraph* r = Par("a1");
    r->prop.insert(paprRightToLeft);
    EXPECT_TRUE(r->IsRTL(0, false));
    EXPECT_FALSE(r->IsRTL(1, true));
    EXPECT_TRUE(r->IsRTL(7, false));
    EXPECT_FALSE(r->IsRTL(0, false, true)); // mixed text allowed
}

TEST_F(ParagraphChars, DirectionOfAnOpeningObjectLooksAtTheNextCharacter) {
    TParagraph* p = Par(QString::fromUtf16(u"\u0002\u05D0"));
    EXPECT_TRUE(p->IsRTL(0, false));
    TParagraph* q = Par(QString::fromUtf16(u"\u0002a"));
    EXPECT_FALSE(q->IsRTL(0, true));
}

} // namespace

TEST_F(ParagraphChars, BreakCharacters) {
    struct Case {
        char16_t c;
        bool breaks;
    } cases[] = {{u'-', true},
                 {u'+', true},
                 {u',', true},
                 {u'.', true},
                 {u'a', false},
                 {u' ', false},
                 {u'/', false},
                 {0x00AD, false},
                 {0x02DD, true},
                 {0x02DC, false},
                 {0x2012, false},
                 {0x2013, true},
                 {0x2030, true},
                 {0x2044, true},
                 {0x2045, false},
                 {0x20AC, false},
                 // the narrow no-break space of "z. B." and "5 €"
                 {0x202F, false},
                 {0x202E, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsBreakChar(c.c), c.breaks) << int(c.c);
}

TEST_F(ParagraphChars, BreakCharactersReplaceable) {
    SetBreakChar(u'/', true);
    EXPECT_TRUE(IsBreakChar(u'/'));
    SetBreakChar(u'/', false);
    EXPECT_FALSE(IsBreakChar(u'/'));
    SetBreakChar(char16_t(0x2013), false); // beyond the table: not changeable
    EXPECT_TRUE(IsBreakChar(char16_t(0x2013)));
    // A replaced test decides alone until it is removed again.
    IsBreakCharHook() = [](char16_t c) { return c == u'x'; };
    EXPECT_TRUE(IsBreakChar(u'x'));
    EXPECT_FALSE(IsBreakChar(u'-'));
    IsBreakCharHook() = nullptr;
    EXPECT_TRUE(IsBreakChar(u'-'));
}
