// Tab characters in the formatter's line walk (fixed-metric device: 10
// pixels a character at 600 dpi; the text runs from x 300 to 900, the
// default stops are 720 twips = 300 pixels apart).
#include "line_x_fixture.h"

#include "engine/layout/tab_stops.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A stop as the cases list it: its position in twips from the left text edge, and its kind. At 600
// dpi a stop at 720 twips stands at x 300 + 300 = 600 and one at 1200 at x 300 + 500 = 800.
struct Stop {
    int32_t pos;
    TTabKind kind;
};

// Sets the engine's decimal character for a test and gives the old one back.
class DecimalCharGuard {
public:
    // DefaultDecimalTabChar() gives access to one character shared by the whole engine, so the old
    // value has to be read in the initializer list, before the body overwrites it.
    explicit DecimalCharGuard(char16_t c) : FOld(DefaultDecimalTabChar()) {
        DefaultDecimalTabChar() = c;
    }
    // Puts the character back when the scope ends, also when a failed ASSERT leaves the test
    // early; otherwise later cases would line up their decimal stops at the wrong character.
    ~DecimalCharGuard() { DefaultDecimalTabChar() = FOld; }

private:
    char16_t FOld;
};

QString Text(const char* s) {
    return QString::fromLatin1(s);
}

} // namespace

// Each case formats one paragraph and checks where the character `at` starts. With a stop at x
// 800, three characters after the tab start at 800 - 30 = 770 for a right stop and at 800 - 15 =
// 785 for a centred one.
TEST(FormatTabs, WhereTheTextAfterATabStands) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<Stop> stops;
        int32_t indentLeft, indentFirst; // twips
        // The document's character goes before the engine's; 0 and a blank both count as not set
        // and leave the choice to the engine's. In "1.5,25" the point is character 3 and the comma
        // character 5, so `at` shows which of the two was lined up at x 800.
        char16_t docDecimal, engineDecimal;
        TWPFormatOption option; // wpfXMLOutlineMode: none
        int32_t at;             // the character checked
        int32_t x;              // where it starts
    };
    const TWPFormatOption none = wpfXMLOutlineMode;
    // In the overlong cases 25 characters bring the pen to x 550, 50 pixels before the stop at 720
    // twips. "bbb ccc" needs 70, so only "bbb" is aligned and starts at 600 - 30 = 570; "bbbbbbb"
    // has no blank to cut at, so its tab gets no width. In the hanging cases the first line starts
    // at x 300, and a left indent of 720 twips stands at x 600.
    const Case cases[] = {
        {"default stop", "a\tb", {}, 0, 0, 0, '.', none, 2, 600},
        {"left stop", "a\tb", {{1200, tkLeft}}, 0, 0, 0, '.', none, 2, 800},
        {"right stop", "a\tbcd", {{1200, tkRight}}, 0, 0, 0, '.', none, 2, 770},
        {"centre stop", "a\tbcd", {{1200, tkCenter}}, 0, 0, 0, '.', none, 2, 785},
        {"decimal stop, the document's character",
         "a\t1.5,25",
         {{1200, tkDecimal}},
         0,
         0,
         '.',
         ',',
         none,
         3,
         800},
        {"decimal stop, the engine's character",
         "a\t1.5,25",
         {{1200, tkDecimal}},
         0,
         0,
         0,
         ',',
         none,
         5,
         800},
        {"decimal stop, a document character of 32 is none",
         "a\t1.5,25",
         {{1200, tkDecimal}},
         0,
         0,
         ' ',
         ',',
         none,
         5,
         800},
        {"decimal stop without the character aligns right",
         "a\t125",
         {{1200, tkDecimal}},
         0,
         0,
         ',',
         '.',
         none,
         2,
         770},
        {"right stop, too long: up to the last space",
         "aaaaaaaaaaaaaaaaaaaaaaaaa\tbbb ccc",
         {{720, tkRight}},
         0,
         0,
         0,
         '.',
         none,
         26,
         570},
        {"right stop, too long without a space: no width",
         "aaaaaaaaaaaaaaaaaaaaaaaaa\tbbbbbbb",
         {{720, tkRight}},
         0,
         0,
         0,
         '.',
         none,
         26,
         550},
        {"hanging indent: the first tab ends at the left indent",
         "\tabc",
         {},
         720,
         -720,
         0,
         '.',
         none,
         1,
         600},
        {"hanging indent after a number", "1.\tabc", {}, 720, -720, 0, '.', none, 3, 600},
        {"hanging indent: a stop before the indent is used",
         "\tabc",
         {{360, tkLeft}},
         720,
         -720,
         0,
         '.',
         none,
         1,
         450},
        {"hanging indent: a right stop beyond the indent is used",
         "\tabc",
         {{1200, tkRight}},
         720,
         -720,
         0,
         '.',
         none,
         1,
         770},
        {"hanging indent: a left stop beyond the indent is not",
         "\tabc",
         {{1200, tkLeft}},
         720,
         -720,
         0,
         '.',
         none,
         1,
         600},
        // Left indent 1000 twips = 417 pixels: the default stop at 600 is
        // passed over for the indent, unless the option says otherwise.
        {"hanging indent to an indent off the default stops",
         "\tabc",
         {},
         1000,
         -1000,
         0,
         '.',
         none,
         1,
         717},
        {"wpfDontTabToIndentFirst",
         "\tabc",
         {},
         1000,
         -1000,
         0,
         '.',
         wpfDontTabToIndentFirst,
         1,
         600},
        // The first line's first tab, right of the indent (x 660).
        {"hanging indent: a tab past the indent takes the next stop",
         "abcdefghijklmnopqrstuvwxyzabcdefghij\tx",
         {{1200, tkLeft}},
         720,
         -720,
         0,
         '.',
         none,
         37,
         800},
        {"wpfHangingIndentWithTab: the first tab is the hanging one",
         "abcdefghijklmnopqrstuvwxyzabcdefghij\tx",
         {{1200, tkLeft}},
         720,
         -720,
         0,
         '.',
         wpfHangingIndentWithTab,
         37,
         660},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        DecimalCharGuard dec(c.engineDecimal);
        f.doc.Header()->SetDecimalTabChar(c.docDecimal);
        if (c.option != none) AddOption(f.doc, c.option);
        TParagraph* p = f.AddPar(Text(c.text));
        for (const Stop& s : c.stops)
            p->TabstopAdd(s.pos, s.kind);
        if (c.indentLeft) p->ASet(WPAT_IndentLeft, c.indentLeft);
        if (c.indentFirst) p->ASet(WPAT_IndentFirst, c.indentFirst);
        f.Format();
        ASSERT_EQ(p->LineCount(), 1) << c.name;
        EXPECT_EQ(CharX(f, p, c.at), c.x) << c.name;
        // The characters follow each other without overlapping.
        for (int32_t k = 1; k < p->CharCount; ++k)
            EXPECT_GE(CharX(f, p, k), CharX(f, p, k - 1) + 10 * (p->CharItem[size_t(k - 1)] != 9))
                << c.name << " at " << k;
    }
}

// 29 characters take the pen to 590. With 'i' it stands at 597, and 597 + 2 = 599 is still before
// the stop at 600, so that stop is taken. With 'j' it stands at 598, 598 + 2 reaches 600 and the
// stop counts as passed, which leaves the one at 800.
TEST(FormatTabs, TheNextStopIsSearchedTwoPixelsAhead) {
    // 'i' and 'j' bring the pen 3 and 2 pixels before the stop at 600.
    struct Case {
        char16_t narrow;
        int width;
        int32_t x; // where the text after the tab starts
    };
    const Case cases[] = {{u'i', 7, 600}, {u'j', 8, 800}};
    for (const Case& c : cases) {
        FormatFixture f;
        f.device.setCharWidth(c.narrow, c.width);
        TParagraph* p =
            f.AddPar(QString(29, QChar(u'a')) + QChar(c.narrow) + QStringLiteral("\tb"));
        p->TabstopAdd(720, tkLeft);
        p->TabstopAdd(1200, tkLeft);
        f.Format();
        EXPECT_EQ(CharX(f, p, 30), 290 + 300 + c.width) << char(c.narrow);
        EXPECT_EQ(CharX(f, p, 31), c.x) << char(c.narrow);
    }
}

// The 60 characters take all 600 pixels; the blank is character 60, the tab 61 and the b 62. Both
// runs give two lines: normally the tab itself moves down and the b follows it at x 300, with the
// option the tab stays up and only the b wraps.
TEST(FormatTabs, ATabWithoutStopBeyondTheWidthBreaksTheLineUnlessIgnored) {
    for (bool ignore : {false, true}) {
        FormatFixture f;
        f.doc.Header()->SetDefaultTabstop(0); // no default stops
        if (ignore) AddOption(f.doc, wpIgnboreAllTabsInPageMargin);
        // 60 characters fill the line; the blank after them hangs over.
        TParagraph* p = f.AddPar(QString(60, QChar(u'a')) + QStringLiteral(" \tb"));
        f.Format();
        ASSERT_EQ(p->LineCount(), 2) << ignore;
        // The tab opens the second line, or stays on the first with no width.
        EXPECT_EQ(LineOf(p, 61), ignore ? 0 : 1) << ignore;
        EXPECT_EQ(p->CharPos[61].Width, 0) << ignore;
        EXPECT_EQ(CharX(f, p, 62), 300) << ignore;
        // A tab within the line but without a stop takes no room either.
        FormatFixture g;
        g.doc.Header()->SetDefaultTabstop(0);
        TParagraph* q = g.AddPar(QStringLiteral("a\tb"));
        g.Format();
        EXPECT_EQ(CharX(g, q, 2), 310);
    }
}

// 1440 twips are 600 pixels, x 900. Of the four cases only the right stop exactly there lets the
// 700 pixels of text run past the edge. In the others the line with the tab is followed by lines
// of 60 and 10 characters, three in all.
TEST(FormatTabs, TextAfterARightStopAtTheEdgeRunsOn) {
    struct Case {
        TTabKind kind;
        int32_t pos; // twips; 1440 is the right text edge
        int32_t lines;
    };
    // 70 characters after the tab do not fit the line: elsewhere they go
    // on the next two lines.
    const Case cases[] = {
        {tkRight, 1440, 1}, {tkRight, 1200, 3}, {tkLeft, 1440, 3}, {tkCenter, 1440, 3}};
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("a\t") + QString(70, QChar(u'b')));
        p->TabstopAdd(c.pos, c.kind);
        f.Format();
        EXPECT_EQ(p->LineCount(), c.lines) << c.kind << " at " << c.pos;
    }
    // Short text at such a stop ends exactly at the edge.
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("a\tbcd"));
    p->TabstopAdd(1440, tkRight);
    f.Format();
    EXPECT_EQ(CharX(f, p, 4) + 10, 900);
}

// Calls AdvanceToTabStop directly at 1440 dpi, where twips and pixels are the same number. In a
// cell the search starts at x plus the padding plus 2; outside a cell a padding of 1 makes it x
// plus 6. So x 94 with padding 4 in a cell searches from 100, passes the stop there and ends at
// 110, a width of 16.
TEST(TabStopAdvance, PaddingsMoveTheSearchAndWidthsAreClipped) {
    // One pixel is one twip here; the level starts at 0.
    struct Case {
        const char* name;
        int32_t x;
        int32_t padding;
        bool inCell;
        std::vector<Stop> stops;
        int32_t width;
    };
    const Case cases[] = {
        {"no padding: 2 pixels ahead", 94, 0, false, {{100, tkLeft}, {110, tkLeft}}, 6},
        {"cell: padding + 2 ahead", 94, 1, true, {{100, tkLeft}, {110, tkLeft}}, 6},
        {"cell: padding + 2 passes the stop", 94, 4, true, {{100, tkLeft}, {110, tkLeft}}, 16},
        {"outside a cell: 6 ahead", 94, 1, false, {{100, tkLeft}, {110, tkLeft}}, 16},
        {"outside a cell: 6 ahead, short of the stop",
         93,
         1,
         false,
         {{100, tkLeft}, {110, tkLeft}},
         7},
        // 16-bit clip rule of the stored width.
        {"32766 becomes 1000", 0, 0, false, {{32766, tkLeft}}, 1000},
        {"40000 is kept", 0, 0, false, {{40000, tkLeft}}, 40000},
        {"a stop beyond the edge ends one pixel before it", 0, 0, false, {{99000, tkLeft}}, 59999},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("\tx"));
        f.Measure(p);
        for (const Stop& s : c.stops)
            p->TabstopAdd(s.pos, s.kind);
        TWPTabContext ctx;
        ctx.doc = &f.doc;
        ctx.par = p;
        ctx.levelX = 0;
        ctx.levelWidth = 100000;
        ctx.textRight = 60000;
        ctx.indentX = 0;
        ctx.paddingLeft = c.padding;
        ctx.inCell = c.inCell;
        ctx.xres = 1440;
        ctx.screenPixel = 1;
        // The width is read from the tab's own record, CharPos[0], into which the advance writes
        // it; from the result only breakBefore is checked.
        const TWPTabResult r = AdvanceToTabStop(ctx, 0, c.x, false);
        EXPECT_FALSE(r.breakBefore) << c.name;
        EXPECT_EQ(p->CharPos[0].Width, c.width) << c.name;
    }
}

// 247743 twips are about 103,226 pixels at 600 dpi, far more than 16 bits hold. The text opens
// with a tab and has three in a row, so stops are also needed where no text stands between them.
TEST(FormatTabs, HostileStopsKeepTheTextInOrderOnThePage) {
    struct Case {
        const char* name;
        std::vector<Stop> stops;
        int32_t indentLeft;
    };
    const Case cases[] = {
        {"negative stops", {{-14400, tkLeft}, {-500, tkRight}, {-1, tkCenter}}, -720},
        {"negative stops, no negative indent", {{-14400, tkDecimal}, {-2, tkLeft}}, 0},
        // 600 dpi: 100,000 twips are 41,667 pixels.
        {"stops beyond 32,767 pixels",
         {{100000, tkLeft}, {150000, tkRight}, {200000, tkCenter}, {247743, tkDecimal}},
         0},
        {"the largest and smallest stops", {{-14400, tkRight}, {247743, tkRight}}, -720},
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("\ta\tb,5\tc\t\t\td"));
        p->TabstopClear();
        for (const Stop& s : c.stops)
            p->TabstopAdd(s.pos, s.kind);
        if (c.indentLeft) p->ASet(WPAT_IndentLeft, c.indentLeft);
        f.Format();
        ASSERT_GE(p->LineCount(), 1) << c.name;
        int32_t prev = INT32_MIN;
        for (int32_t k = 0; k < p->CharCount; ++k) {
            const int32_t x = CharX(f, p, k);
            ASSERT_NE(x, INT32_MIN) << c.name << " at " << k;
            // The text area is 300 to 900, so the bounds allow 300 pixels on either side. An
            // indent of -720 twips starts a line at 300 - 300 = 0, which is why 0 itself must be
            // allowed.
            EXPECT_GE(x, 0) << c.name << " at " << k;
            EXPECT_LE(x, 1200) << c.name << " at " << k;
            // x falls back at the start of a new line, so the order is only compared between
            // neighbours on the same line.
            if (LineOf(p, k) == LineOf(p, k - 1)) {
                EXPECT_GE(x, prev) << c.name << " at " << k;
            }
            prev = x;
        }
    }
}
