// Writing runs: the characters as written, small capitals, raised and
// lowered text, blank dots, right-to-left caret positions and hostile
// input. Fixed-metric layout: first line at x = 300, baseline 316, 10
// pixels a character; the canvas font is 92 pixels high.
#include "paint_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

namespace {
// The first line's top is at y = 300 and its ascent is 16. y grows downwards, so raised text has
// smaller values than this.
constexpr int Base = 316;
}

// Compares the characters that reach the canvas with those of the paragraph. A character without
// width is written as a blank if it is a plain letter or the grapheme joiner, but kept if it is an
// accent, an Arabic mark or a Hebrew point, which belongs to the letter before it.
TEST(TextRunPaint, CharactersAsWritten) {
    struct Case {
        const char* name;
        QString text;
        int zeroAdvanceAt; // -1: none
        QString written;
    } const cases[] = {
        {"C1 control as Windows-1252", QStringLiteral("\u0080\u0080"), -1,
         QStringLiteral("\u20AC\u20AC")},
        {"other C1 controls", QStringLiteral("a\u0096b\u009F"), -1,
         QStringLiteral("a\u2013b\u0178")},
        {"U+00A0 to U+00FF stay", QStringLiteral("\u00E4\u00A0\u00FF"), -1,
         QStringLiteral("\u00E4\u00A0\u00FF")},
        {"a no-break hyphen as the font's hyphen", QStringLiteral("a\u2011b"), -1,
         QStringLiteral("a-b")},
        {"zero-width Latin letter is a blank", QStringLiteral("axb"), 1, QStringLiteral("a b")},
        {"zero-width combining accent stays", QStringLiteral("e\u0301b"), 1,
         QStringLiteral("e\u0301b")},
        {"accents stacked on one letter stay", QStringLiteral("e\u0302\u0303n"), 2,
         QStringLiteral("e\u0302\u0303n")},
        {"zero-width grapheme joiner is a blank", QStringLiteral("a\u034Fb"), 1,
         QStringLiteral("a b")},
        {"zero-width Arabic mark stays", QStringLiteral("\u0628\u064E\u0628"), 1,
         QStringLiteral("\u0628\u064E\u0628")},
        {"zero-width Hebrew point stays", QStringLiteral("\u05D0\u05B8\u05D1"), 1,
         QStringLiteral("\u05D0\u05B8\u05D1")},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(k.text, f.Attr(QStringLiteral("Arial")));
        f.Layout();
        // The advance of character n is held in entry n + 1, so 1 in "axb" clears CharPos[2]. This
        // has to happen between Layout, which sets the positions, and Paint, which reads them.
        if (k.zeroAdvanceAt >= 0) p->CharPos[size_t(k.zeroAdvanceAt + 1)].xoff = 0;
        auto c = f.Paint();
        // Texts puts "|" between runs, so an expected string without one also demands that
        // everything is written as a single run.
        EXPECT_EQ(PaintFixture::Texts(*c), k.written) << k.name;
    }
}

// Lower-case letters are written as capitals at 85 % of the size: 935 hundredths of a point are 78
// pixels against 92. Each change of size starts a new run, which splits "AbcDE" into three.
TEST(TextRunPaint, SmallCapitalsWriteLowerCaseSmaller) {
    PaintFixture f;
    f.AddPar(QStringLiteral("AbcDE"), f.Attr(QStringLiteral("Arial"), 1100, 1u << afsSmallCaps));
    f.Layout();
    auto c = f.Paint();
    const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
    QStringList got;
    for (const auto* r : texts)
        got << QStringLiteral("%1@%2").arg(r->placed().run.text).arg(r->placed().font.height);
    EXPECT_EQ(got.join(' '), QStringLiteral("A@92 BC@78 DE@92"));
}

TEST(TextRunPaint, SuperAndSubscriptLeaveTheBaseline) {
    struct Case {
        uint16_t style;
        int dyFactor; // 0 base, -1 raised by half, +1 lowered by a third
    } const cases[] = {{0, 0}, {1u << afsSuper, -1}, {1u << afsSub, 1}};
    for (const Case& k : cases) {
        PaintFixture f;
        f.AddPar(QStringLiteral("x2"), f.Attr(QStringLiteral("Arial"), 1100, k.style));
        f.Layout();
        auto c = f.Paint();
        const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        const int h = texts[0]->placed().font.height;
        // The shift is taken from the height of the font the run was written in, with whole-number
        // division. A font 60 pixels high would be raised by 30 to 286 or lowered by 20 to 336.
        const int want = k.dyFactor < 0 ? Base - h / 2 : k.dyFactor > 0 ? Base + h / 3 : Base;
        EXPECT_EQ(texts[0]->placed().run.origin.y(), want) << k.style;
    }
}

TEST(TextRunPaint, BlankAndNoBreakSpaceDots) {
    struct Case {
        TWPViewOptions view;
        // A dot sits in the middle of its character: the blank at index 1 covers 310 to 320, so
        // 315, and the no-break space at index 3 covers 330 to 340, so 335. The two view options
        // work independently of each other.
        std::vector<int> dotsX;
    } const cases[] = {
        {{wpShowSPC}, {315}},
        {{wpShowHardSPC}, {335}},
        {{wpShowSPC, wpShowHardSPC}, {315, 335}},
        {{}, {}},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        f.engine.SetViewOptions(k.view);
        f.AddPar(QStringLiteral("a b\u00A0c"), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        // The paint flag only permits the symbols; the view options choose them. The case with no
        // option set passes the same flag and gets no dots.
        auto c = f.Paint({wppShowSymbolsOptional});
        std::vector<int> xs;
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::Pixel)) {
            xs.push_back(r->from.x());
            // A dot lies a third of the font height above the baseline: 316 - 30 = 286.
            EXPECT_EQ(r->from.y(), Base - 92 / 3);
        }
        EXPECT_EQ(xs, k.dotsX);
    }
}

TEST(TextRunPaint, RightToLeftRunsKeepTheirCaretPositions) {
    PaintFixture f;
    TParagraph* p =
        f.AddPar(QStringLiteral("ab \u05D0\u05D1\u05D2 cd"), f.Attr(QStringLiteral("Arial")));
    f.Layout();
    auto c = f.Paint();
    bool rtlRun = false;
    for (const auto* r : PaintFixture::Records(*c, CanvasOp::Text))
        if (r->placed().run.rightToLeft) rtlRun = true;
    EXPECT_TRUE(rtlRun);
    int32_t x = 0, h = 0, w = 0;
    // Position 3 is the first Hebrew letter, just after "ab ". The position is read after
    // painting, so painting must leave it intact.
    ASSERT_TRUE(p->GetRTLCursorPos(3, x, h, w));
    // Width 10; a right-to-left position keeps its direction in the sign.
    EXPECT_EQ(std::abs(w), 10);
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("ab |\u05D0\u05D1\u05D2| cd"));
}

TEST(TextRunPaint, BlanksAndPunctuationAfterRightToLeftTextGoWithTheParagraph) {
    // In a left-to-right paragraph the blanks and punctuation between a
    // right-to-left word and the text after it, or at the line's end, are
    // written left to right after the word, not turned round with it (an
    // opening parenthesis written as a closing one left of the word).
    const struct {
        const char* name;
        QString text;
        // The runs are joined by "|" and hold their characters in the order of the paragraph, not
        // as seen on screen; taking out the bars gives the text back. A blank between two
        // right-to-left words stays in their run.
        QString runs;
    } cases[] = {
        {"blank before Latin", QStringLiteral("ab \u05D0\u05D1 cd"),
         QStringLiteral("ab |\u05D0\u05D1| cd")},
        {"parenthesis before Latin",
         QStringLiteral("von \u0623\u062D\u0645\u062F \u0645\u062D\u0645\u062F (Ahmed) heute"),
         QStringLiteral("von |\u0623\u062D\u0645\u062F \u0645\u062D\u0645\u062F| (Ahmed) heute")},
        {"full stop at the end", QStringLiteral("ab \u05D0\u05D1."),
         QStringLiteral("ab |\u05D0\u05D1|.")},
        {"parentheses round right-to-left text", QStringLiteral("ab \u05D0 (\u05D1) cd"),
         QStringLiteral("ab |\u05D0 (\u05D1)| cd")},
        {"right-to-left text alone", QStringLiteral("\u05D0\u05D1 (\u05D2)"),
         QStringLiteral("\u05D0\u05D1 (\u05D2)")},
    };
    for (const auto& k : cases) {
        PaintFixture f;
        f.AddPar(k.text, f.Attr(QStringLiteral("Arial")));
        f.Layout();
        auto c = f.Paint();
        EXPECT_EQ(PaintFixture::Texts(*c), k.runs) << k.name;
    }
    // The blank before the right-to-left word typed in another font than the
    // Latin word before it stays between the two.
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("Jonas"), f.Attr(QStringLiteral("Arial")));
    // Inserting at CharCount appends the text. The change of font ends the run after "Jonas", so
    // the blank becomes a run of its own and must not be drawn into the Hebrew one.
    p->Insert(p->CharCount, QStringLiteral(" \u05D0\u05D1 (Ahmed)"),
              f.Attr(QStringLiteral("Times New Roman")));
    f.Layout();
    auto c = f.Paint();
    EXPECT_EQ(PaintFixture::Texts(*c), QStringLiteral("Jonas| |\u05D0\u05D1| (Ahmed)"));
}

// Paints text that a normal document would hardly contain and checks only that runs are produced
// and stay within kMaxPaintRun. The exact output is left open.
TEST(TextRunPaint, HostileInput) {
    struct Case {
        const char* name;
        QString text;
        bool oneLine; // the whole text as one line
        int minRuns;
    } const cases[] = {
        {"100000 characters on one line", QString(100000, QChar(u'x')), true, 10},
        {"characters no font has", QStringLiteral("a\uE000\uFFFF\U0010FFFDb"), false, 1},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), false, 1},
        {"mixed directions", QStringLiteral("abc \u05D0\u05D1 def \u0627\u0644 xyz"), false, 2},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(k.text, f.Attr(QStringLiteral("Arial")));
        f.Layout();
        if (k.oneLine) {
            // Layout breaks the text into many lines, so the result is replaced by one line that
            // spans the whole paragraph. The page's line count is set to match, so that it does
            // not count lines the paragraph no longer has.
            p->Lines.resize(1);
            p->Lines[0].CharStart = 0;
            p->Lines[0].CharPLen = p->CharCount;
            f.body->GetAPage(0)->SetLineCount(1);
        }
        auto c = f.Paint();
        const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
        EXPECT_GE(int(texts.size()), k.minRuns) << k.name;
        for (const auto* r : texts)
            EXPECT_LE(r->placed().run.text.size(), kMaxPaintRun) << k.name;
    }
    // Pages of size 0 and zoomed pages paint without harm.
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // The size is taken away after the layout, so the page still has a line to paint but no area
    // to paint it in.
    f.link.Pages[0].Width = f.link.Pages[0].Height = 0;
    kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
    TWPPagePaintRequest r = f.Request(&canvas);
    TWPPagePainter(f.link).PaintRTFPage(r);
    EXPECT_TRUE(PaintFixture::Records(canvas, CanvasOp::Text).empty());
    // A depth of 0 means that each saved canvas state was restored, even though no text was
    // written.
    EXPECT_EQ(canvas.saveDepth(), 0);
}

TEST(TextRunPaint, SelectionIsFilledInTheOddPassAndReachesTheLineEnd) {
    struct Case {
        const char* name;
        // The end is exclusive: 1 to 3 selects the characters 1 and 2. It may lie past the text,
        // as 100 does with six characters, and then the selection runs to the paragraph's end.
        int32_t start, end; // in the paragraph "abcdef"
        TWPViewOptionsEx view;
        // Left edges are 300 plus 10 per character, so character 4 starts at 340. When the last
        // box reaches the line end at 900 it is 900 - 350 = 550 wide.
        std::vector<QRect> boxes;
    } const cases[] = {
        // Characters 1 and 2: one box each, character high, from the base.
        {"inside the line", 1, 3, {}, {QRect(310, 300, 10, 20), QRect(320, 300, 10, 20)}},
        // Up to the paragraph end: the last character reaches the line end
        // (x + w = 900).
        {"to the paragraph end", 4, 100, {}, {QRect(340, 300, 10, 20), QRect(350, 300, 550, 20)}},
        {"not extended",
         4,
         100,
         {wpDontExtendSelectionToRightMargin},
         {QRect(340, 300, 10, 20), QRect(350, 300, 10, 20)}},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        f.engine.SetViewOptionsEx(k.view);
        TParagraph* p = f.AddPar(QStringLiteral("abcdef"), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        TWPRTFDataCursor* cur = f.doc.Cursor();
        // The selection is set on the cursor directly, after the layout, and needs both paragraph
        // pointers and both positions.
        cur->block_s_par = cur->block_e_par = p;
        cur->block_s_posinpar = k.start;
        cur->block_e_posinpar = k.end;
        auto c = f.Paint({wppShowSelection});
        std::vector<QRect> boxes;
        // Other fills may be recorded too, so only those in the highlight colour count as
        // selection boxes.
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::FillRect))
            if (r->color == ColorToQColor(f.link.HighLightColor)) boxes.push_back(r->rect);
        EXPECT_EQ(boxes, k.boxes) << k.name;
        EXPECT_TRUE(f.link._HasSelectionPaint) << k.name;
        // The cursor is cleared before the fixture goes, so that it does not keep pointing at a
        // paragraph that is being destroyed.
        cur->block_s_par = cur->block_e_par = nullptr;
    }
    // Selected Hebrew letters in a Latin line: their run is one box.
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab\u05D0\u05D1cd"), f.Attr(QStringLiteral("Arial")));
    f.Layout();
    TWPRTFDataCursor* cur = f.doc.Cursor();
    cur->block_s_par = cur->block_e_par = p;
    cur->block_s_posinpar = 2;
    cur->block_e_posinpar = 4;
    auto c = f.Paint({wppShowSelection});
    std::vector<QRect> boxes;
    for (const auto* r : PaintFixture::Records(*c, CanvasOp::FillRect))
        if (r->color == ColorToQColor(f.link.HighLightColor)) boxes.push_back(r->rect);
    // The two letters at positions 2 and 3 give one box from 320, 2 * 10 wide; as Latin text they
    // would have had two boxes of 10.
    EXPECT_EQ(boxes, std::vector<QRect>{QRect(320, 300, 20, 20)});
    cur->block_s_par = cur->block_e_par = nullptr;
}

// A run in the selection's text colour changes the canvas font for itself
// only: the runs after it are written in their own colour again.
TEST(TextRunPaint, SelectedTextInTheHighlightTextColourTheRestInItsOwn) {
    // TColor has red in its lowest byte, so 0x0000FF is red. Going through ColorToQColor makes the
    // expected name match what the painter produces.
    const QColor black(Qt::black), white(Qt::white), red = ColorToQColor(0x0000FF);
    struct Case {
        const char* name;
        // With 0 no colour attribute is set at all, and the text is expected in black.
        TColor own; // 0: none
        // With clNoColor the selected text keeps its own colour, yet "cd" is still written as a
        // separate run.
        TColor highlightText;
        QString want;
    } const cases[] = {
        {"black text", 0, 0xFFFFFF,
         QStringLiteral("ab@%1 cd@%2 ef@%1").arg(black.name(), white.name())},
        {"red text", 0x0000FF, 0xFFFFFF,
         QStringLiteral("ab@%1 cd@%2 ef@%1").arg(red.name(), white.name())},
        {"no highlight text colour", 0x0000FF, clNoColor,
         QStringLiteral("ab@%1 cd@%1 ef@%1").arg(red.name())},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        f.link.HighLightTextColor = k.highlightText;
        TWPCharAttr a = f.Attr(QStringLiteral("Arial"));
        // The attribute takes the index that AddColor returns, not the colour value itself.
        if (k.own) a.SetCode(WPAT_CharColor, f.props()->AddColor(k.own));
        TParagraph* p = f.AddPar(QStringLiteral("abcdef"), a);
        f.Layout();
        TWPRTFDataCursor* cur = f.doc.Cursor();
        cur->block_s_par = cur->block_e_par = p;
        cur->block_s_posinpar = 2;
        cur->block_e_posinpar = 4;
        auto c = f.Paint({wppShowSelection});
        QStringList got;
        // Each run is noted with its text and colour in the order written, so a colour carried
        // over from "cd" to "ef" would show in the last entry.
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::Text))
            got << QStringLiteral("%1@%2").arg(r->placed().run.text, r->placed().font.color.name());
        EXPECT_EQ(got.join(' '), k.want) << k.name;
        cur->block_s_par = cur->block_e_par = nullptr;
    }
}
