// Line alignment: the xoff of a broken line's characters for centred,
// right-aligned and justified lines (fixed-metric device: 10 pixels a
// character; in laid-out pages the text runs from x 300 to 900).
#include "line_x_fixture.h"

#include "engine/layout/line_align.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The x of each character of a line starting at 0.
std::vector<int32_t> Xs(const TParagraph* p) {
    // The xoff of a character is its distance from the one before, so the positions are a running
    // sum: 0, 10, 10 gives 0, 10, 20. The first xoff is the shift of the whole line. The sum runs
    // over the whole paragraph, so this suits only a paragraph that is a single line.
    std::vector<int32_t> out;
    int32_t x = 0;
    for (int32_t k = 0; k < p->CharCount; ++k) {
        x += p->CharPos[size_t(k)].xoff;
        out.push_back(x);
    }
    return out;
}

} // namespace

TEST(AlignLine, XOfEachCharacterAsACaseTable) {
    struct Case {
        const char* name;
        const char* text;
        int32_t tabWidth; // of the tabs in the text
        int32_t right;    // the band's right end; the line starts at 0
        int32_t alignment;
        bool lastLine, lineFeed;
        TWPFormatOption option; // wpfDontTabToIndentFirst: none
        std::vector<int32_t> xs;
    };
    // Used as the mark for "no option": the loop below never adds it, so a case cannot ask for
    // this option itself.
    const TWPFormatOption none = wpfDontTabToIndentFirst;
    // When justifying, blanks give up their own width and share what the letters leave. In "ab cd
    // ef gh" eight letters take 80 of 88 pixels and the three blanks get 3, 3 and 2; at 79 there
    // is no room and nothing changes. Centring halves the free space, (100 - 30) / 2 = 35, and
    // right alignment uses all of it, 70. After a tab only the text behind it counts: "bc" ends at
    // 50, so it moves by 50 to the right or by 25 to the centre.
    const Case cases[] = {
        {"3 blanks share 8 pixels as 3, 3, 2",
         "ab cd ef gh",
         0,
         88,
         3,
         false,
         false,
         none,
         {0, 10, 20, 23, 33, 43, 46, 56, 66, 68, 78}},
        {"no room: natural advances",
         "ab cd ef gh",
         0,
         79,
         3,
         false,
         false,
         none,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"the last line stays left",
         "ab cd ef gh",
         0,
         88,
         3,
         true,
         false,
         none,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"the last line with wpJustifyHardLinebreaks",
         "ab cd ef gh",
         0,
         88,
         3,
         true,
         false,
         wpJustifyHardLinebreaks,
         {0, 10, 20, 23, 33, 43, 46, 56, 66, 68, 78}},
        {"a line feed stays left", "ab cd\n", 0, 60, 3, false, true, none, {0, 10, 20, 30, 40, 50}},
        {"a line feed with wpJustifySoftLinebreaks",
         "ab cd\n",
         0,
         60,
         3,
         false,
         true,
         wpJustifySoftLinebreaks,
         {0, 10, 20, 40, 50, 60}},
        {"a line without blanks is not stretched",
         "abcdefgh",
         0,
         200,
         3,
         false,
         false,
         none,
         {0, 10, 20, 30, 40, 50, 60, 70}},
        {"trailing blanks take no part",
         "ab cd  ",
         0,
         60,
         3,
         false,
         false,
         none,
         {0, 10, 20, 40, 50, 60, 70}},
        {"only the text after the last tab stretches",
         "a b\tc d",
         30,
         100,
         3,
         false,
         false,
         none,
         {0, 10, 20, 30, 60, 70, 90}},
        {"centre", "abc", 0, 100, 1, false, false, none, {35, 45, 55}},
        {"right, trailing blanks hang over",
         "abc  ",
         0,
         100,
         2,
         false,
         false,
         none,
         {70, 80, 90, 100, 110}},
        {"right after a tab moves the text after it",
         "a\tbc",
         20,
         100,
         2,
         false,
         false,
         none,
         {0, 10, 80, 90}},
        {"centre after a tab centres in the rest",
         "a\tbc",
         20,
         100,
         1,
         false,
         false,
         none,
         {0, 10, 55, 65}},
        {"a line of one blank moves it", " ", 0, 100, 2, false, false, none, {100}},
        {"too wide: nothing moves", "abc", 0, 20, 2, false, false, none, {0, 10, 20}},
        {"wpfXMLOutlineMode aligns nothing",
         "abc",
         0,
         100,
         2,
         false,
         false,
         wpfXMLOutlineMode,
         {0, 10, 20}},
        {"left", "ab cd", 0, 100, 0, false, false, none, {0, 10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        if (c.option != none) AddOption(f.doc, c.option);
        TParagraph* p = f.AddPar(QString::fromLatin1(c.text));
        f.Measure(p);
        for (int32_t k = 0; k < p->CharCount; ++k) {
            // The tab's width has to be set before the next character's turn, because that one
            // takes its xoff from the width stored here.
            if (p->CharItem[size_t(k)] == 9) p->CharPos[size_t(k)].Width = uint16_t(c.tabWidth);
            // What the line walk leaves: natural advances.
            p->CharPos[size_t(k)].xoff = uint16_t(k ? p->CharPos[size_t(k - 1)].Width : 0);
        }
        // The whole paragraph is passed as one line from 0 to the band's right end, without any
        // line breaking, so each case tests the alignment alone.
        AlignLineOnPage(&f.doc, p, 0, p->CharCount, 0, c.right, c.alignment, c.lastLine,
                        c.lineFeed);
        EXPECT_EQ(Xs(p), c.xs) << c.name;
        // Aligned twice, the line comes out the same.
        AlignLineOnPage(&f.doc, p, 0, p->CharCount, 0, c.right, c.alignment, c.lastLine,
                        c.lineFeed);
        // The xoff values are not reset in between, so the second call starts from stretched
        // advances. The blanks of the first case must come out as 3, 3 and 2 again, with nothing
        // added on top.
        EXPECT_EQ(Xs(p), c.xs) << c.name << " (again)";
    }
}

// The alignment used can differ from the attribute. Right-to-left text without an attribute goes
// right only if the document wants that, and wpfDisableJustifiedText turns justified into left but
// leaves centred text alone.
TEST(AlignLine, TheParagraphsAlignmentAsTheDocumentDecides) {
    struct Case {
        const char* name;
        int32_t attr;
        bool rtl, rtlAlwaysRight, disableJustified;
        int32_t alignment;
    };
    const Case cases[] = {
        {"attribute", 1, false, true, false, kAlignCenter},
        {"right to left", 0, true, true, false, kAlignRight},
        {"right to left, not always right", 0, true, false, false, kAlignLeft},
        {"justified", 3, false, true, false, kAlignJustify},
        {"wpfDisableJustifiedText", 3, false, true, true, kAlignLeft},
        {"wpfDisableJustifiedText keeps centre", 1, false, true, true, kAlignCenter},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        f.doc._RTLAlwaysRightAligned = c.rtlAlwaysRight;
        if (c.disableJustified) AddOption(f.doc, wpfDisableJustifiedText);
        TParagraph* p = f.AddPar(QStringLiteral("abc"));
        // A 0 in the table means that the attribute is not set at all, which is what the
        // right-to-left cases need.
        if (c.attr) p->ASet(WPAT_Alignment, c.attr);
        if (c.rtl) p->prop.insert(paprRightToLeft);
        EXPECT_EQ(WPLineAlignment(&f.doc, p), c.alignment) << c.name;
    }
}

// The same rules seen through a full layout, in page coordinates. The text band is 600 wide and
// "abc" takes 30, so centred text starts at 300 + 570 / 2 = 585 and right-aligned text at 900 - 30
// = 870.
TEST(FormatAlignment, LaidOutLinesAreAligned) {
    // Centred and right-aligned one-line paragraphs.
    {
        FormatFixture f;
        TParagraph* centred = f.AddPar(QStringLiteral("abc"));
        centred->ASet(WPAT_Alignment, 1);
        TParagraph* right = f.AddPar(QStringLiteral("abc"));
        right->ASet(WPAT_Alignment, 2);
        f.Format();
        EXPECT_EQ(CharX(f, centred, 0), 585);
        EXPECT_EQ(CharX(f, right, 0), 870);
    }
    // Right-to-left text is right-aligned, when the document says so.
    for (bool always : {true, false}) {
        FormatFixture f;
        // Here the direction comes from a document option; no paragraph is marked by the test.
        AddOption(f.doc, wpWriteRightToLeft);
        f.doc._RTLAlwaysRightAligned = always;
        TParagraph* rtl = f.AddPar(QStringLiteral("abc"));
        f.Format();
        EXPECT_EQ(CharX(f, rtl, 0), always ? 870 : 300);
    }
    // A justified paragraph of three lines: words of 9 characters and a
    // blank, 6 words a line; the last line stays left.
    for (bool hard : {false, true}) {
        FormatFixture f;
        if (hard) AddOption(f.doc, wpJustifyHardLinebreaks);
        // 13 words with their blanks and "x y" make 133 characters. 60 fit in a line of 600
        // pixels, so the lines have 60, 60 and 13 characters.
        TParagraph* p = f.AddPar(QStringLiteral("abcdefghi ").repeated(13) + QStringLiteral("x y"));
        p->ASet(WPAT_Alignment, 3);
        f.Format();
        // Has to stop the test on failure, as the lines are indexed below.
        ASSERT_EQ(p->LineCount(), 3) << hard;
        for (int32_t l = 0; l < 2; ++l) {
            const TLine& line = p->Lines[size_t(l)];
            // The last word of a full line ends at the right edge.
            const int32_t lastWordEnd = CharX(f, p, line.CharStart + line.CharPLen - 2) + 10;
            EXPECT_EQ(lastWordEnd, 900) << hard << " line " << l;
        }
        // The last line: "abcdefghi x y" with 2 blanks.
        const int32_t y = p->CharCount - 1;
        // Left-aligned, y is the 13th character: 300 + 12 * 10 = 420. Justified, 11 letters take
        // 110 of the 600 pixels and the two blanks get 245 each, so y ends at 900 and starts at
        // 890.
        EXPECT_EQ(CharX(f, p, y), hard ? 890 : 420) << hard;
    }
}
