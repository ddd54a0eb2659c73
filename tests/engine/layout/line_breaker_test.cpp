// The in-place line breaker behind TParagraph::Reformat, on the fixed-metric
// device (10 pixels a character, 20 high, base 16; 60 characters a line).
#include "formatter_fixture.h"

#include "engine/document/format_options.h"
#include "engine/layout/line_align.h"
#include "engine/layout/line_breaker.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Fifteen words of nine letters: a paragraph of three lines, the first two
// holding six words each.
QString Words(int count) {
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << QString(9, QChar(u'a' + i));
    return w.join(' ');
}

using Prepare = std::function<void(FormatFixture&, TParagraph*)>;

// The line texts of `text` laid out by the formatter from scratch.
QString FullLayout(const QString& text, const Prepare& setup = {}) {
    FormatFixture f;
    TParagraph* p = f.AddPar(text);
    if (setup) setup(f, p);
    f.Measure(p);
    f.Format();
    return FormatFixture::LineTexts(p);
}

// The first-character offsets of every line.
QString LineOffsets(const TParagraph* p) {
    QStringList out;
    for (const TLine& l : p->Lines)
        out << QString::number(l.CharStart < p->CharCount ? p->CharPos[size_t(l.CharStart)].xoff
                                                          : -1);
    return out.join(' ');
}

// A paragraph with `records` line records of `width` pixels and 20 high,
// as the formatter would have left them, for the breaker's rules alone.
struct Records {
    int count;
    int width;
};

void GiveRecords(TParagraph* p, Records r) {
    p->Lines.assign(size_t(r.count), TLine{});
    for (TLine& l : p->Lines) {
        l.RectWidth = r.width;
        l.Height = 20;
        l.BASE = 16;
    }
}

} // namespace

// Typing into a laid-out paragraph: the answer, and when it re-broke in place
// the same lines a full layout of the new text gives.
TEST(LineBreaker, TypingAsACaseTable) {
    struct Case {
        const char* name;
        QString text;
        int pos;
        const char* typed;
        int answer;
        int lines; // the records before and after: a declined call clears none
    };
    const Case cases[] = {
        // Room left in the middle line: nothing moves to another line.
        {"room left", Words(15), 75, "x", 0, 3},
        // The middle line's last word wraps into the last line, which has room.
        {"word moves down", Words(15), 75, "xx", 0, 3},
        // The last line is full already: a fourth line is needed.
        {"count grows", Words(12), 15, "xxxxxxxxxx ", 1, 2},
        {"typed at the end", Words(15), int(Words(15).size()), " ende", 0, 3},
        // A character typed at the paragraph's end that passes the right
        // edge goes to a new line, as in a full layout, and does not hang
        // over the edge.
        {"last character past the edge", Words(12), int(Words(12).size()), " x", 1, 2},
        {"typed at the start", Words(15), 0, "Ein ", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        TParagraph* p = f.AddPar(c.text);
        f.Measure(p);
        f.Format();
        ASSERT_EQ(p->LineCount(), c.lines);
        p->Insert(c.pos, QString::fromUtf8(c.typed), TWPCharAttr{});
        f.Measure(p);
        p->prop.insert(paprMustReformat);
        EXPECT_EQ(p->Reformat(false, 0, 0), c.answer);
        EXPECT_EQ(p->LineCount(), c.lines);
        QString typed = c.text;
        typed.insert(c.pos, QString::fromUtf8(c.typed));
        if (c.answer == 0) {
            EXPECT_EQ(FormatFixture::LineTexts(p), FullLayout(typed));
            EXPECT_FALSE(p->prop.contains(paprMustReformat));
            for (int32_t i = 1; i < p->CharCount; ++i) {
                if (p->Lines[1].CharStart != i && p->Lines[2].CharStart != i) {
                    EXPECT_EQ(p->CharPos[size_t(i)].xoff, p->CharPos[size_t(i - 1)].Width) << i;
                }
            }
        }
    }
}

TEST(LineBreaker, FewerLinesClearTheRecords) {
    FormatFixture f;
    TParagraph* p = f.AddPar(Words(7)); // two lines, one word on the second
    f.Measure(p);
    f.Format();
    ASSERT_EQ(p->LineCount(), 2);
    ASSERT_TRUE(p->DeleteChars(0, 10));
    f.Measure(p);
    EXPECT_EQ(p->Reformat(false, 0, 0), 1);
    EXPECT_EQ(p->LineCount(), 0);
}

// The breaker's rules on line records of a given width.
TEST(LineBreaker, RulesAsACaseTable) {
    struct Case {
        const char* name;
        QString text;
        Records records;
        int answer;
        const char* lines;
        Prepare setup;
        int options = 0;
    };
    const auto tall = [](FormatFixture&, TParagraph* p) { p->CharPos[2].Height = 30; };
    const Case cases[] = {
        {"long word breaks before the overflowing character",
         "abcdefghijklmno",
         {2, 100},
         0,
         "abcdefghij|klmno",
         {}},
        {"blanks hang over the edge", "abcdefghij    klm", {2, 100}, 0, "abcdefghij    |klm", {}},
        {"break after a hyphen", "abcdef-ghijkl", {2, 100}, 0, "abcdef-|ghijkl", {}},
        {"break after a dash",
         QString::fromUtf16(u"abcdef\u2013ghijkl"),
         {2, 100},
         0,
         "abcdef\u2013|ghijkl",
         {}},
        {"no break before a digit", "abcdef-1234567", {2, 100}, 0, "abcdef-123|4567", {}},
        {"no break at a no-break space",
         QString::fromUtf16(u"abcde fgh\u00a0ijk"),
         {2, 100},
         0,
         "abcde |fgh\u00a0ijk",
         {}},
        {"no break at a narrow no-break space",
         QString::fromUtf16(u"abcde fgh\u202fijk"),
         {2, 100},
         0,
         "abcde |fgh\u202fijk",
         {}},
        {"no break between a full stop and a narrow no-break space",
         QString::fromUtf16(u"abcde fg.\u202fhij"),
         {2, 100},
         0,
         "abcde |fg.\u202fhij",
         {}},
        {"no break after a no-break hyphen",
         QString::fromUtf16(u"abcde fgh\u2011ijk"),
         {2, 100},
         0,
         "abcde |fgh\u2011ijk",
         {}},
        {"maximum line length",
         QString(15, QChar(u'a')),
         {2, 600},
         0,
         "aaaaaaaaaa|aaaaa",
         [](FormatFixture&, TParagraph* p) { p->ASet(WPAT_paresK, 10); }},
        {"the document's maximum line length",
         QString(15, QChar(u'a')),
         {2, 600},
         0,
         "aaaaaaaaaa|aaaaa",
         [](FormatFixture& f, TParagraph*) { f.doc.FMaxParLength = 10; }},
        {"a character wider than the line keeps a line",
         "Wab",
         {2, 100},
         0,
         "W|ab",
         [](FormatFixture&, TParagraph* p) { p->CharPos[0].Width = 150; }},
        {"line feed ends its line", "abc\ndef", {2, 600}, 0, "abc~|def", {}},
        {"more lines than records", QString(25, QChar(u'a')), {2, 100}, 1, "", {}},
        {"character taller than its line", "abcdef", {1, 600}, 1, "", tall},
        {"taller characters go on when lenient",
         "abcdef",
         {1, 600},
         0,
         "abcdef",
         tall,
         kBreakLenient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        TParagraph* p = f.AddPar(c.text);
        f.Measure(p);
        GiveRecords(p, c.records);
        if (c.setup) c.setup(f, p);
        ASSERT_EQ(WPLineBreakerReformat(p, false, 0, c.options), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(FormatFixture::LineTexts(p), QString::fromUtf8(c.lines));
        }
    }
}

TEST(LineBreaker, FormatterBreaksAlike) {
    // The formatter breaks by the same rules: what the breaker gives when
    // the count holds is what a full layout gives.
    const QString texts[] = {
        Words(15),
        QString(130, QChar(u'x')),
        QString::fromUtf16(u"Die Stra\u00dfe \u2013 eine Lange-Weile, 1-2 Tage; ") +
            QString(80, QChar(u'a')) + " wort-" + QString(55, QChar(u'b')),
        Words(5) + "\n" + Words(8),
        QString::fromUtf16(u"Beginn um 8\u00a0Uhr, Kosten 4,50\u00a0Euro; ") + Words(5),
    };
    for (const QString& t : texts) {
        FormatFixture f;
        TParagraph* p = f.AddPar(t);
        f.Measure(p);
        f.Format();
        const QString full = FormatFixture::LineTexts(p);
        for (TLine& l : p->Lines)
            l.CharStart = l.CharPLen = 0;
        ASSERT_EQ(WPLineBreakerReformat(p, false, 0, 0), 0) << t.toStdString();
        EXPECT_EQ(FormatFixture::LineTexts(p), full);
    }
}

TEST(LineBreaker, LineFeedIsOnePixelWide) {
    FormatFixture f;
    TParagraph* p = f.AddPar("abc\ndef");
    f.Measure(p);
    GiveRecords(p, {2, 600});
    ASSERT_EQ(WPLineBreakerReformat(p, false, 0, 0), 0);
    EXPECT_EQ(p->CharPos[3].Width, 1);
    EXPECT_EQ(p->CharPos[3].xoff, 10);
    EXPECT_EQ(p->CharPos[4].xoff, 0);
}

TEST(LineBreaker, AlignmentAsACaseTable) {
    struct Case {
        const char* name;
        const char* text;
        int alignment;
        int width;
        bool hardLinebreaks;
        const char* offsets; // first character of each line
        const char* lines;
    };
    const Case cases[] = {
        {"right", "abc", kAlignRight, 100, false, "70", "abc"},
        {"centre", "abc", kAlignCenter, 105, false, "37", "abc"},
        {"left", "abc", kAlignLeft, 100, false, "0", "abc"},
        {"justified last line stays", "aa bb cc dd ee", kAlignJustify, 101, false, "0 0",
         "aa bb cc |dd ee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        TParagraph* p = f.AddPar(c.text);
        p->ASet(WPAT_Alignment, c.alignment);
        f.Measure(p);
        GiveRecords(p, {c.text == std::string("abc") ? 1 : 2, c.width});
        ASSERT_EQ(WPLineBreakerReformat(p, true, 0, 0), 0);
        EXPECT_EQ(FormatFixture::LineTexts(p), c.lines);
        EXPECT_EQ(LineOffsets(p), c.offsets);
    }
}

TEST(LineBreaker, JustifiedSpacesShareTheRoom) {
    for (const bool hard : {false, true}) {
        FormatFixture f;
        if (hard) {
            TWPFormatOptions o = f.doc.FormatOptions();
            o.insert(wpJustifyHardLinebreaks);
            f.doc.SetFormatOptions(o);
        }
        TParagraph* p = f.AddPar("aa bb cc dd ee");
        p->ASet(WPAT_Alignment, kAlignJustify);
        f.Measure(p);
        GiveRecords(p, {2, 101});
        ASSERT_EQ(WPLineBreakerReformat(p, true, 0, 0), 0);
        // "aa bb cc": 60 pixels of letters, 41 left for two blanks: the
        // first gets the odd pixel.
        EXPECT_EQ(p->CharPos[3].xoff, 21);
        EXPECT_EQ(p->CharPos[6].xoff, 20);
        // "dd ee", the last line: 40 pixels of letters, 61 for one blank.
        EXPECT_EQ(p->CharPos[12].xoff, hard ? 61 : 10) << hard;
        // Without `Always` a justified paragraph is left to the formatter,
        // unless it is treated as left aligned.
        EXPECT_EQ(WPLineBreakerReformat(p, false, 0, 0), 1);
        EXPECT_EQ(WPLineBreakerReformat(p, false, 0, kBreakLenient), 0);
        EXPECT_EQ(p->CharPos[3].xoff, 10);
    }
}

TEST(LineBreaker, EmptyParagraphHeights) {
    for (const bool table : {false, true}) {
        FormatFixture f;
        TParagraph* p = f.AddPar("");
        if (table) p->prop.insert(paprIsTable);
        p->_DefaultHeight = 33;
        p->_DefaultBase = 25;
        GiveRecords(p, {1, 600});
        // Cells are re-broken only to a fixed width (they are left to the
        // table layout otherwise).
        ASSERT_EQ(WPLineBreakerReformat(p, false, table ? 600 : 0, table ? kBreakFixedWidth : 0),
                  0);
        EXPECT_EQ(p->Lines[0].Height, table ? 0 : 33);
        EXPECT_EQ(p->Lines[0].BASE, table ? 0 : 25);
        EXPECT_EQ(p->Lines[0].CharPLen, 0);
    }
}

// What keeps a paragraph from being re-broken in place, with and without
// `Always` (and the global switch that stands for it).
TEST(LineBreaker, EligibilityAsACaseTable) {
    struct Case {
        const char* name;
        Prepare setup;
        bool declinedAlways; // also declined with Always
    };
    const Case cases[] = {
        {"right to left", [](FormatFixture&, TParagraph* p) { p->prop.insert(paprRightToLeft); },
         true},
        // Cells follow rules of the table level when they are narrower than
        // half an inch or hold one decimal stop.
        {"narrow table cell",
         [](FormatFixture&, TParagraph* p) {
             p->prop.insert(paprIsTable);
             for (TLine& l : p->Lines)
                 l.RectWidth = 290;
         },
         true},
        {"table cell with one stop",
         [](FormatFixture&, TParagraph* p) {
             p->prop.insert(paprIsTable);
             p->TabstopAdd(720, tkDecimal, tkNoFill);
         },
         true},
        {"locked document", [](FormatFixture& f, TParagraph*) { f.doc.FLocked = 1; }, true},
        {"numbering", [](FormatFixture&, TParagraph* p) { p->ASet(WPAT_NumberStyle, 1); }, true},
        {"web page",
         [](FormatFixture& f, TParagraph*) {
             TWPWebPageFormat w;
             w.insert(wpFormatAsWebpage);
             f.doc.SetAsWebpage(w);
         },
         true},
        {"tab character",
         [](FormatFixture& f, TParagraph* p) {
             p->Insert(1, QString(QChar(9)), TWPCharAttr{});
             f.Measure(p);
         },
         true},
        {"graphics", [](FormatFixture&, TParagraph* p) { p->prop.insert(paprHasGraphics); }, false},
        {"hyphenation", [](FormatFixture&, TParagraph* p) { p->prop.insert(paprHasHyphenation); },
         false},
        {"tab stops", [](FormatFixture&, TParagraph* p) { p->TabstopAdd(720, tkLeft, tkNoFill); },
         false},
        {"justified", [](FormatFixture&, TParagraph* p) { p->ASet(WPAT_Alignment, 3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int mode : {0, 1, 2}) { // plain, Always, global switch
            FormatFixture f;
            TParagraph* p = f.AddPar("abc def");
            f.Measure(p);
            f.Format();
            ASSERT_EQ(WPLineBreakerReformat(p, false, 0, 0), 0);
            c.setup(f, p);
            WPLineBreakerAcceptsAll() = mode == 2;
            const int answer = WPLineBreakerReformat(p, mode == 1, 0, 0);
            WPLineBreakerAcceptsAll() = false;
            EXPECT_EQ(answer, mode == 0 || c.declinedAlways ? 1 : 0) << "mode " << mode;
        }
    }
}

TEST(LineBreaker, TableCellsAreReBrokenInPlace) {
    FormatFixture f;
    TParagraph* p = f.AddPar(Words(15));
    f.Measure(p);
    f.Format();
    const QString full = FormatFixture::LineTexts(p);
    p->prop.insert(paprIsTable);
    for (TLine& l : p->Lines)
        l.CharStart = l.CharPLen = 0;
    EXPECT_EQ(WPLineBreakerReformat(p, false, 0, 0), 0);
    EXPECT_EQ(FormatFixture::LineTexts(p), full);
}

TEST(LineBreaker, RightAlignmentOnlyForOneLine) {
    for (const int words : {3, 9}) {
        FormatFixture f;
        TParagraph* p = f.AddPar(Words(words));
        p->ASet(WPAT_Alignment, kAlignRight);
        f.Measure(p);
        f.Format();
        EXPECT_EQ(WPLineBreakerReformat(p, false, 0, 0), words == 3 ? 0 : 1);
        if (words == 3) {
            EXPECT_EQ(p->CharPos[0].xoff, 600 - 29 * 10);
        }
    }
}

TEST(LineBreaker, FixedWidthGrowsTheRecords) {
    FormatFixture f;
    TParagraph* p = f.AddPar(QString(250, QChar(u'a')));
    f.Measure(p);
    p->Lines.clear();
    // 250 characters start with 5 records; 10 a line need 25, which two
    // steps of 20 provide, and the unused ones are dropped.
    ASSERT_EQ(WPLineBreakerReformat(p, false, 100, kBreakFixedWidth), 0);
    ASSERT_EQ(p->LineCount(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(p->Lines[size_t(i)].CharStart, i * 10);
        EXPECT_EQ(p->Lines[size_t(i)].CharPLen, 10);
        EXPECT_EQ(p->Lines[size_t(i)].Height, 20);
    }
}

TEST(LineBreaker, FixedWidthTabsReachTheirStops) {
    // 10 pixels a character at 600 dpi: 720 twips are 300 pixels.
    struct Case {
        const char* name;
        const char* text;
        int32_t stopTw; // 0: the paragraph has none
        TTabKind kind;
        int32_t defaultTw;
        int32_t indentLeftTw;
        int32_t wantTab; // the tab character's width
    };
    const Case cases[] = {
        {"left stop", "ab\tcd", 720, tkLeft, 720, 0, 280},
        {"right stop takes the text after it", "ab\tcd", 720, tkRight, 720, 0, 260},
        {"centre stop takes half of it", "ab\tcd", 720, tkCenter, 720, 0, 270},
        {"the text runs to the next tab", "ab\tcd\tef", 720, tkRight, 720, 0, 260},
        {"the section's default stop", "ab\tcd", 0, tkLeft, 360, 0, 130},
        {"the next default stop after one passed", "abcdefghijklmnopq\tc", 0, tkLeft, 360, 0, 130},
        {"no stop within the width keeps the measured width", "ab\tcd", 0, tkLeft, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormatFixture f;
        f.doc.Header()->SetDefaultTabstop(c.defaultTw);
        TParagraph* p = f.AddPar(QString::fromUtf8(c.text));
        if (c.stopTw > 0) p->TabstopAdd(c.stopTw, c.kind, tkNoFill);
        if (c.indentLeftTw > 0) {
            p->ASet(WPAT_IndentLeft, c.indentLeftTw);
            p->ASet(WPAT_IndentFirst, -c.indentLeftTw);
        }
        f.Measure(p);
        const int tab = p->Text().indexOf(QChar(9));
        ASSERT_GE(tab, 0);
        ASSERT_EQ(p->CharPos[size_t(tab)].Width, 10); // as measured
        p->Lines.clear();
        // Paragraphs with tab stops are re-broken only when asked to always.
        ASSERT_EQ(WPLineBreakerReformat(p, true, 600, kBreakFixedWidth), 0);
        EXPECT_EQ(p->CharPos[size_t(tab)].Width, c.wantTab);
        // The character after the tab starts where the tab ends.
        EXPECT_EQ(p->CharPos[size_t(tab + 1)].xoff, c.wantTab);
        EXPECT_EQ(p->LineCount(), 1);
    }
    // Outside fixed-width mode a tab is no business of the breaker.
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab\tcd"));
    f.Measure(p);
    f.Format();
    EXPECT_EQ(WPLineBreakerReformat(p, true, 0, 0), 1);
}

TEST(LineBreaker, InstalledAtLayoutStartup) {
    FormatFixture f; // starts the layout
    TParagraph* p = f.AddPar("abc");
    f.Measure(p);
    f.Format();
    EXPECT_EQ(p->Reformat(false, 0, 0), 0);
    p->prop.insert(paprRightToLeft);
    EXPECT_EQ(p->Reformat(false, 0, 0), 1);
}
