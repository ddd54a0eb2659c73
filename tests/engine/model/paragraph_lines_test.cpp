// Positions in formatted lines on hand-built line records: the line of a
// position (line feeds, the paragraph end), columns, x from a column and the
// column under an x, heights of paragraphs, rows and tables, the page of a
// line, stepping across paragraphs and right-to-left positions.
#include "paragraph_attr_fixture.h"

#include <climits>
#include <functional>
#include <memory>

using namespace verbora;
using namespace verbora::testing;

namespace {

TLine Line(int32_t start, int32_t len, uint16_t height = 0) {
    TLine l;
    l.CharStart = start;
    l.CharPLen = len;
    l.Height = height;
    return l;
}

class ParagraphLines : public ::testing::Test {
protected:
    // A paragraph with the given text, every character `width` pixels wide
    // and advancing by `width`, broken into the given lines.
    TParagraph* Formatted(const QString& text, std::vector<TLine> lines, uint16_t width = 10) {
        TParagraph* p = block.Append(text);
        p->NeedCharPos();
        for (int32_t i = 0; i < p->CharCount; ++i)
            p->CharPos[size_t(i)] = TWPCharPos{12, width, 9, width};
        p->Lines = std::move(lines);
        p->prop.erase(paprMustReformat);
        p->prop.erase(paprMustInit);
        return p;
    }
    OptionsBlock block;
};

TEST_F(ParagraphLines, LineOfPosWithLineFeedsAndTheEnd) {
    // "ab\ncd": line 0 holds a, b and the line feed, line 1 c and d.
    TParagraph* p = Formatted(QStringLiteral("ab\ncd"), {Line(0, 3), Line(3, 2)});
    struct Case {
        int32_t pos;
        bool favourEnd;
        int32_t line;
    } cases[] = {{0, false, 0}, {2, false, 0}, {2, true, 0}, {3, false, 1}, {3, true, 0},
                 {4, false, 1}, {5, false, 1}, {5, true, 1}, {9, false, 1}, {-1, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(p->LineOfPos(c.pos, c.favourEnd), c.line) << c.pos << " " << c.favourEnd;

    // A closing line feed on a line of its own: the end is on the line before.
    TParagraph* q = Formatted(QStringLiteral("ab\n"), {Line(0, 2), Line(2, 1)});
    EXPECT_EQ(q->LineOfPos(3, false), 0);
    EXPECT_EQ(q->LineOfPos(2, false), 1);
    // An empty line takes a position at its end.
    TParagraph* e = Formatted(QStringLiteral("ab"), {Line(0, 2), Line(2, 0)});
    EXPECT_EQ(e->LineOfPos(2, false), 1);
    // One character on one line: the line is made to hold it.
    TParagraph* one = Formatted(QStringLiteral("a"), {Line(0, 0)});
    EXPECT_EQ(one->LineOfPos(0, false), 0);
    EXPECT_EQ(one->Lines[0].CharPLen, 1);
    // Without lines.
    TParagraph* none = Formatted(QStringLiteral("abc"), {});
    EXPECT_EQ(none->LineOfPos(2, false), 0);
    EXPECT_EQ(none->CPOfPos(2), 2);
    EXPECT_EQ(none->PosOfCP(2, 7), 7);
}

TEST_F(ParagraphLines, ColumnsAndOffsets) {
    TParagraph* p = Formatted(QStringLiteral("abcdefg"), {Line(0, 4), Line(4, 3)});
    EXPECT_EQ(p->CPOfPos(2), 2);
    EXPECT_EQ(p->CPOfPos(5), 1);
    EXPECT_EQ(p->CPOfPos(7), 3); // the end: column in the last line
    EXPECT_EQ(p->PosOfCP(5, 2), 6);
    EXPECT_EQ(p->PosOfCP(5, 10), 7); // beyond the line: its end
    EXPECT_EQ(p->PosOfCP(5, -1), 4); // negative: its start
    EXPECT_EQ(p->PosOfCP(1, 9), 4);
    EXPECT_EQ(p->LineOffset(1), 4);
    EXPECT_EQ(p->LineOffset(5), 4);
    EXPECT_EQ(p->LineOffset(-1), 0);
    EXPECT_EQ(p->LineEndOffset(0), 3);
    EXPECT_EQ(p->LineEndOffset(1), 6);
    EXPECT_EQ(p->LineEndOffset(-2), 0);
    EXPECT_EQ(p->LineLength(1), 3);
    EXPECT_EQ(p->LineLength(2), 0);
    int32_t cp = 9;
    p->LimitCPToLineLength(0, cp);
    EXPECT_EQ(cp, 4);
    p->LimitCPToLineLength(3, cp);
    EXPECT_EQ(cp, 0);
    p->prop.insert(paprMustReformat);
    EXPECT_EQ(p->LineOffset(1), 0);
    EXPECT_EQ(p->LineEndOffset(1), 0);
    // A last line that starts on a closing line feed begins after it.
    TParagraph* q = Formatted(QStringLiteral("ab\n"), {Line(0, 2), Line(2, 1)});
    EXPECT_EQ(q->LineOffset(1), 3);
}

TEST_F(ParagraphLines, XFromColumnsAndColumnsFromX) {
    TParagraph* p = Formatted(QStringLiteral("abcdefg"), {Line(0, 4), Line(4, 3)});
    p->CharPos[0].xoff = 5; // the first character starts 5 pixels in
    int32_t w = 0;
    EXPECT_EQ(p->LineXFromPos(0, 0, w), 5);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(p->LineXFromPos(0, 2, w), 25);
    EXPECT_EQ(p->LineXFromPos(0, 4, w), 45); // after the last: plus its width
    EXPECT_EQ(p->LineXFromPos(1, 0, w), 10);
    EXPECT_EQ(p->LineXFromPos(9, 1, w), 20); // limited to the last line
    EXPECT_EQ(p->LineXFromPos(0, 8, w), 0);  // beyond the measured characters
    EXPECT_EQ(p->XFromPosInPar(6), 30);
    p->Lines[0].Height = 14;
    p->Lines[1].Height = 16;
    EXPECT_EQ(p->LineYFromPos(1), 14);
    EXPECT_EQ(p->LineYFromPos(7), 14);
    EXPECT_EQ(p->YFromPosInPar(6), 14);
    EXPECT_EQ(p->LineYFromPos(-1), 0);

    struct Case {
        int32_t line;
        int32_t x;
        int32_t pos;
        bool found;
    } cases[] = {
        // Line 0: left edges at 5, 15, 25 and 35; a character takes x from a
        // third of its advance before its edge to a third of its width
        // before the next edge.
        {0, 5, 0, true},  {0, 12, 0, true},   {0, 14, 1, true},  {0, 18, 1, true}, {0, 25, 2, true},
        {0, 42, 3, true}, {0, 48, 4, false},  {0, 60, 4, false}, {1, 21, 5, true}, {1, 28, 6, true},
        {1, 0, 4, false}, {1, 200, 7, false}, {9, 21, 5, true},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(p->LinePosFromX(c.line, c.x, found), c.pos) << c.line << " " << c.x;
        EXPECT_EQ(found, c.found) << c.line << " " << c.x;
    }
    // A centred line: left of its first character is its start.
    p->ASet(WPAT_Alignment, paralCenter);
    bool found = false;
    EXPECT_EQ(p->LinePosFromX(0, 1, found), 0);
    EXPECT_TRUE(found);
    p->prop.insert(paprMustReformat);
    EXPECT_EQ(p->LinePosFromX(1, 21, found), 0);
    EXPECT_FALSE(found);
}

TEST_F(ParagraphLines, TabsAndObjectsShiftTheTolerances) {
    // a, tab (40 wide), b
    TParagraph* p = Formatted(QStringLiteral("a\tb"), {Line(0, 3)});
    p->CharPos[1].Width = 40;
    p->CharPos[2].xoff = 40;
    // Left edges: a at 10, the tab at 20, b at 60.
    bool found = false;
    EXPECT_EQ(p->LinePosFromX(0, 15, found), 0);
    // The tab keeps x up to 3/4 of the next advance before b's edge.
    EXPECT_EQ(p->LinePosFromX(0, 19, found), 1);
    EXPECT_EQ(p->LinePosFromX(0, 30, found), 1);
    EXPECT_TRUE(found);
    // After a tab the left tolerance is the tab's width.
    EXPECT_EQ(p->LinePosFromX(0, 31, found), 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(p->LinePosFromX(0, 70, found), 2);
    // An object's right tolerance is 1, a letter's a third of its width.
    TParagraph* q = Formatted(QString(QChar(WPObjCharSingle)) + QStringLiteral("b"), {Line(0, 2)});
    TParagraph* r = Formatted(QStringLiteral("ab"), {Line(0, 2)});
    EXPECT_EQ(q->LinePosFromX(0, 19, found), 0);
    EXPECT_EQ(r->LinePosFromX(0, 19, found), 1);
    EXPECT_EQ(q->LinePosFromX(0, 20, found), 1);
}

TEST_F(ParagraphLines, Heights) {
    TParagraph* a = Formatted(QStringLiteral("a"), {Line(0, 1, 10)});
    TParagraph* b = Formatted(QStringLiteral("b"), {Line(0, 1, 20)});
    TParagraph* c = Formatted(QStringLiteral("c"), {Line(0, 1, 30)});
    EXPECT_EQ(a->Height(false), 10);
    a->ASet(WPAT_ParKeepN, 1);
    EXPECT_EQ(a->HeightKeepN(false), 30);
    b->ASet(WPAT_ParKeepN, 1);
    EXPECT_EQ(a->HeightKeepN(false), 60);
    EXPECT_EQ(c->HeightKeepN(false), 30);
    // Spacing, padding and borders in pixels (96 dpi: 15 twips a pixel).
    a->ASet(WPAT_SpaceBefore, 150);
    a->ASet(WPAT_SpaceAfter, 300);
    a->ASet(WPAT_PaddingAll, 45);
    a->ASet(WPAT_PaddingBottom, 15);
    a->ASet(WPAT_BorderWidth, 30);
    EXPECT_EQ(a->Height(false), 10);
    EXPECT_EQ(a->Height(true), 10 + 10 + 20 + 3 + 1 + 2 + 2);

    TParagraph* table = MakeGrid(c, 2, 2);
    TParagraph* row0 = table->rows(0);
    TParagraph* row1 = table->rows(1);
    row0->cols(0)->Lines = {Line(0, 3, 15), Line(0, 0, 5)};
    row0->cols(1)->Lines = {Line(0, 3, 12)};
    row0->cols(1)->AppendChild()->Lines = {Line(0, 0, 11)};
    row1->cols(0)->Lines = {Line(0, 3, 40)};
    row1->cols(0)->prop.insert(paprRowMergeFirst); // starts a vertical merge: 0
    row1->cols(1)->Lines = {Line(0, 3, 8)};
    EXPECT_EQ(row0->Height(false), 23);
    EXPECT_EQ(row1->Height(false), 8);
    EXPECT_EQ(table->Height(false), 31);
    row1->ASet(WPAT_BoxMinHeight, 300); // 20 pixels
    EXPECT_EQ(row1->Height(false), 20);
    row0->ASet(WPAT_BoxMaxHeight, 270); // 18 pixels
    EXPECT_EQ(row0->Height(false), 18);
    row0->ASet(WPAT_BoxHeight, 600);
    EXPECT_EQ(row0->Height(false), 40);
    EXPECT_EQ(table->Height(false), 60);
    // HeightTotal: the tallest cell of a row, lines and children elsewhere.
    EXPECT_EQ(row0->HeightTotal(), 23);
    EXPECT_EQ(row1->HeightTotal(), 40);
    EXPECT_EQ(table->HeightTotal(), 63);
    // Line counts.
    EXPECT_EQ(table->LineAllCount(), 6); // tables and rows count none
    EXPECT_EQ(row0->GetLineCount(false, true), 4);
    EXPECT_EQ(row0->cols(0)->GetLineCount(true, false), 2);
    // The tallest measured character, or the paragraph end's height.
    TParagraph* m = Formatted(QStringLiteral("ab"), {Line(0, 2)});
    m->CharPos[1].Height = 30;
    EXPECT_EQ(m->MinCHeight(), 30);
    m->_DefaultHeight = 17;
    EXPECT_EQ(Formatted(QStringLiteral("a"), {})->MinCHeight(), 0);
}

TEST_F(ParagraphLines, ObjectsPlacedRelativeToTheParagraph) {
    // Character heights are 12 pixels; at 96 dpi 15 twips are one pixel.
    struct Case {
        const char* what;
        TTextObjWrap wrap;
        int32_t relY, height; // twips
        bool keepNImages;
        int32_t expected; // pixels
    };
    const Case cases[] = {
        {"whole lines, below the character", wpwrUseWholeLine, 300, 450, false, 20 + 30 + 20},
        {"whole lines, within the character", wpwrUseWholeLine, 150, 450, false, 20},
        {"other wrap modes add nothing", wpwrBoth, 300, 450, false, 20},
        {"kept paragraphs reach the object's bottom", wpwrBoth, 300, 450, true, 50},
        {"an object inside the lines changes nothing", wpwrBoth, 0, 150, true, 20},
    };
    for (const Case& c : cases) {
        TParagraph* p =
            Formatted(QString(QChar(WPObjCharSingle)) + QStringLiteral("x"), {Line(0, 2, 20)});
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjImage);
        p->SetObjectRef(0, obj);
        obj->SetMode(TWPTextObjModes{wpobjRelativeToParagraph});
        obj->SetWrap(c.wrap);
        obj->SetRelY(c.relY);
        obj->SetHeight(c.height);
        block.doc.options.clear();
        if (c.keepNImages) block.doc.options.insert(TWPDocFormatOption::KeepNUsesParImages);
        EXPECT_EQ(p->Height(false), c.expected) << c.what;
    }
    block.doc.options.clear();
}

TEST_F(ParagraphLines, HeightStopsAtDeepNesting) {
    TParagraph* top = Formatted(QStringLiteral("x"), {});
    TParagraph* cell = top;
    // Forty nested tables: the height walk gives up beyond its depth limit.
    for (int i = 0; i < 40; ++i) {
        TParagraph* table = TParagraph::CreateTable(cell);
        cell = table->AppendNewRow(true)->AppendNewCell(true);
        cell->Lines = {Line(0, 0, 1)};
    }
    TParagraph* outer = top->NextPar();
    ASSERT_NE(outer, nullptr);
    EXPECT_GT(outer->Height(false), 0);
    EXPECT_LT(outer->Height(false), 40);
}

TEST_F(ParagraphLines, LineArray) {
    TParagraph* p = Formatted(QStringLiteral("abc"), {});
    p->MakeLine(2);
    EXPECT_EQ(p->LineCount(), 3);
    p->MakeLine(1, Line(1, 2, 9));
    EXPECT_EQ(p->Lines[1].CharPLen, 2);
    EXPECT_EQ(p->LineHeight(1), 9);
    EXPECT_EQ(p->LineHeight(5), 0);
    p->MakeLine(-1);
    p->MakeLine(2'000'000'000);
    EXPECT_EQ(p->LineCount(), 3);
    int32_t lin = 2;
    EXPECT_TRUE(p->NextLine(lin));
    EXPECT_EQ(lin, 3);
    EXPECT_TRUE(p->LineIsLast(lin));
    EXPECT_FALSE(p->NextLine(lin));
    EXPECT_TRUE(p->PrevLine(lin));
    lin = 0;
    EXPECT_FALSE(p->PrevLine(lin));
    p->LimitLines(1);
    EXPECT_EQ(p->LastLine(), 0);
    p->LimitLines(-4);
    EXPECT_EQ(p->LineCount(), 0);
    EXPECT_EQ(p->LastLine(), 0);
}

// A line record is 24 bytes: each field still holds the whole range its
// values take. Characters and pages keep 32 bits (a paragraph of hundreds
// of millions of characters, a document of millions of pages), the
// horizontal fields hold a page of the largest size at the layout's
// resolution (the formatter's tests lay one out), and the 16-bit fields
// their whole range. Each field is
// written at its extremes beside the others at theirs, and read back
// from the line array, from a one-line array (held without a header) and
// from a paragraph's copy.
TEST_F(ParagraphLines, LineRecordFieldsHoldTheirWholeRange) {
    struct Field {
        const char* name;
        std::function<void(TLine&, int64_t)> set;
        std::function<int64_t(const TLine&)> get;
        int64_t low, high;
    };
    const Field fields[] = {
        {"CharStart", [](TLine& l, int64_t v) { l.CharStart = int32_t(v); },
         [](const TLine& l) { return int64_t(l.CharStart); }, 0, INT32_MAX},
        {"CharPLen", [](TLine& l, int64_t v) { l.CharPLen = int32_t(v); },
         [](const TLine& l) { return int64_t(l.CharPLen); }, 0, INT32_MAX},
        {"RectWidth", [](TLine& l, int64_t v) { l.RectWidth = WPClipLineCoord(v); },
         [](const TLine& l) { return int64_t(l.RectWidth); }, -WPLineCoordLimit, WPLineCoordLimit},
        {"PartXoff", [](TLine& l, int64_t v) { l.PartXoff = WPClipLineCoord(v); },
         [](const TLine& l) { return int64_t(l.PartXoff); }, -WPLineCoordLimit, WPLineCoordLimit},
        {"PageNum", [](TLine& l, int64_t v) { l.PageNum = int32_t(v); },
         [](const TLine& l) { return int64_t(l.PageNum); }, 0, INT32_MAX},
        {"Height", [](TLine& l, int64_t v) { l.Height = uint16_t(v); },
         [](const TLine& l) { return int64_t(l.Height); }, 0, 0xFFFF},
        {"BASE", [](TLine& l, int64_t v) { l.BASE = uint16_t(v); },
         [](const TLine& l) { return int64_t(l.BASE); }, 0, 0xFFFF},
        {"PageLineNr", [](TLine& l, int64_t v) { l.PageLineNr = uint16_t(v); },
         [](const TLine& l) { return int64_t(l.PageLineNr); }, 0, 0xFFFF},
    };
    for (int high = 0; high < 2; ++high) {
        SCOPED_TRACE(high ? "high" : "low");
        TLine line;
        for (const Field& f : fields)
            f.set(line, high ? f.high : f.low);
        TParagraph* p = block.Append(QStringLiteral("Zeile"));
        p->MakeLine(0, line);
        TParagraph* two = block.Append(QStringLiteral("Zeilen"));
        two->MakeLine(0, TLine{});
        two->MakeLine(1, line);
        std::unique_ptr<TParagraph> copy(p->CreateCopy(nullptr, {}, true));
        for (const Field& f : fields) {
            const int64_t want = high ? f.high : f.low;
            EXPECT_EQ(f.get(p->Lines[0]), want) << f.name;
            EXPECT_EQ(f.get(two->Lines[1]), want) << f.name;
            if (copy->LineCount() > 0) EXPECT_EQ(f.get(copy->Lines[0]), want) << f.name;
        }
    }
    // Beyond their range the horizontal fields stay at its end rather than
    // wrapping round to another position.
    EXPECT_EQ(WPClipLineCoord(int64_t(INT32_MAX) * 4), WPLineCoordLimit);
    EXPECT_EQ(WPClipLineCoord(-int64_t(INT32_MAX) * 4), -WPLineCoordLimit);
    EXPECT_EQ(WPClipLineCoord(WPLineCoordLimit + 1), WPLineCoordLimit);
    EXPECT_EQ(WPClipLineCoord(-12345), -12345);
}

TEST_F(ParagraphLines, StepsAcrossParagraphs) {
    TParagraph* a = block.Append("ab");
    TParagraph* empty = block.Append();
    TParagraph* c = block.Append("c");
    TParagraph* par = nullptr;
    int32_t pos = 0;
    EXPECT_TRUE(a->LocateNextChar(par, pos));
    EXPECT_EQ(par, a);
    EXPECT_EQ(pos, 1);
    pos = 1;
    EXPECT_TRUE(a->LocateNextChar(par, pos));
    EXPECT_EQ(par, c); // the empty paragraph is skipped
    EXPECT_EQ(pos, 0);
    pos = 0;
    EXPECT_FALSE(c->LocateNextChar(par, pos));
    EXPECT_EQ(par, c);
    pos = 0;
    EXPECT_TRUE(c->LocatePrevChar(par, pos));
    EXPECT_EQ(par, a);
    EXPECT_EQ(pos, 1);
    pos = 0;
    EXPECT_FALSE(a->LocatePrevChar(par, pos));
    (void)empty;
}

TEST_F(ParagraphLines, PageOfALine) {
    TParagraph* p = Formatted(QStringLiteral("abc"), {Line(0, 3), Line(3, 0)});
    p->pagenr = 2;
    EXPECT_EQ(p->LinePageNr(0), 2); // no page lists it
    block.pageLines.resize(5);
    block.pageLines[3].insert({p, 1});
    block.pageLines[0].insert({p, 0});
    EXPECT_EQ(p->LinePageNr(1), 3);
    EXPECT_EQ(p->LinePageNr(0), 0); // found by the backward search
    p->SetHidden(true);
    EXPECT_EQ(p->LinePageNr(0), -1);
    p->SetHidden(false);
    // Footer rows are searched from the last page.
    TParagraph* table = MakeGrid(p, 1, 1);
    TParagraph* cell = table->rows(0)->cols(0);
    table->rows(0)->prop.insert(paprIsFooter);
    block.pageLines[1].insert({cell, 0});
    block.pageLines[4].insert({cell, 0});
    EXPECT_EQ(cell->LinePageNr(0), 4);
    table->rows(0)->prop.erase(paprIsFooter);
    table->rows(0)->prop.insert(paprIsHeader);
    cell->pagenr = 4;
    EXPECT_EQ(cell->LinePageNr(0), 1); // header rows from page 0
    table->rows(0)->prop.insert(paprIsCollapsed);
    EXPECT_EQ(cell->LinePageNr(0), -1);
}

TEST_F(ParagraphLines, RightToLeftPositions) {
    TParagraph* p = Formatted(QStringLiteral("abc"), {Line(0, 3)});
    int32_t x = 0, h = 0, w = 0;
    EXPECT_FALSE(p->GetRTLCursorPos(0, x, h, w));
    p->SetRTLCursorPos(0, 50, 10, true);
    p->SetRTLCursorPos(1, 40, 1, true);
    p->SetRTLCursorPos(2, 5, 8, false);
    p->SetRTLCursorPos(7, 1, 1, false); // outside: ignored
    ASSERT_EQ(p->RTLCursorPositions().size(), 3u);
    EXPECT_TRUE(p->GetRTLCursorPos(0, x, h, w));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(w, -10);
    EXPECT_TRUE(p->GetRTLCursorPos(1, x, h, w));
    EXPECT_EQ(w, -10);                           // a width of 1 borrows the previous one
    EXPECT_TRUE(p->GetRTLCursorPos(3, x, h, w)); // after the last character
    EXPECT_EQ(x, 13);
    EXPECT_EQ(w, 8);
    // The column under an x by the stored spans.
    p->prop.insert(paprRightToLeft);
    bool found = false;
    EXPECT_EQ(p->LinePosFromX(0, 45, found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(p->LinePosFromX(0, 7, found), 2);
    EXPECT_EQ(p->LinePosFromX(0, 100, found), 0);
    EXPECT_FALSE(found);
    // x of columns in a right-to-left line with right-to-left text.
    p->SetState(TParOneParStateSet{wpstHasArabicText});
    p->Lines[0].RectWidth = 200;
    EXPECT_EQ(p->LineXFromPos(0, 0, w), 200);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(p->LineXFromPos(0, 3, w), 170);
    EXPECT_EQ(p->LineXFromPos(0, 1, w), 40);
    p->InitRTLCursorPos();
    EXPECT_TRUE(p->RTLCursorPositions().empty());
}

} // namespace

namespace {

// Line records that do not fit the text (stale, or from a broken formatter)
// give answers inside the text, never a read outside the arrays.
TEST_F(ParagraphLines, InconsistentLinesGiveAnswersInsideTheText) {
    uint32_t seed = 12345;
    auto next = [&](int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
    };
    for (int round = 0; round < 300; ++round) {
        const int32_t len = next(0, 6);
        QString text;
        for (int32_t i = 0; i < len; ++i)
            text += QChar(char16_t(next(0, 3) == 0 ? 10 : 'a' + i));
        std::vector<TLine> lines;
        for (int32_t l = next(0, 3); l > 0; --l)
            lines.push_back(Line(next(-3, 9), next(-3, 9), uint16_t(next(0, 20))));
        TParagraph* p = Formatted(text, lines);
        if (next(0, 1)) p->CharPos.clear();
        if (next(0, 3) == 0) p->prop.insert(paprRightToLeft);
        if (next(0, 3) == 0) p->SetRTLCursorPos(next(-1, 7), next(-50, 50), next(0, 9), next(0, 1));
        for (int q = 0; q < 20; ++q) {
            const int32_t pos = next(-3, 10);
            const int32_t lin = next(-2, 5);
            const int32_t line = p->LineOfPos(pos, next(0, 1));
            EXPECT_GE(line, 0);
            EXPECT_LE(line, std::max(p->LineCount() - 1, 0));
            const int32_t at = p->PosOfCP(pos, next(-3, 10));
            if (p->LineCount() > 0) {
                EXPECT_GE(at, 0);
                EXPECT_LE(at, p->CharCount);
            }
            bool found = false;
            const int32_t hit = p->LinePosFromX(lin, next(-20, 120), found);
            EXPECT_GE(hit, 0);
            EXPECT_LE(hit, p->CharCount);
            int32_t w = 0, x = 0, h = 0;
            p->LineXFromPos(lin, next(-3, 10), w);
            p->LineOffset(lin);
            EXPECT_LE(p->LineEndOffset(lin), std::max(p->CharCount - 1, 0));
            p->GetRTLCursorPos(pos, x, h, w);
            p->CPOfPos(pos);
        }
        p->DeleteParagraph();
    }
}

} // namespace

// The values the formatter keeps beside the lines: each reads 0 until it is
// set, and each holds its own value whatever is written to the others.
TEST_F(ParagraphLines, LayoutValuesReadBackEachOnItsOwn) {
    struct Value {
        const char* name;
        int32_t (TParagraph::*get)() const;
        std::function<void(TParagraph*, int32_t)> set;
    };
    const Value values[] = {
        {"MinWidth", &TParagraph::MinWidth, &TParagraph::SetMinWidth},
        {"MaxWidth", &TParagraph::MaxWidth, &TParagraph::SetMaxWidth},
        {"PaddingL", &TParagraph::PaddingL, &TParagraph::SetPaddingL},
        {"PaddingT", &TParagraph::PaddingT, &TParagraph::SetPaddingT},
        {"PaddingR", &TParagraph::PaddingR, &TParagraph::SetPaddingR},
        {"PaddingB", &TParagraph::PaddingB, &TParagraph::SetPaddingB},
        {"FormattedHeight", &TParagraph::FormattedHeight, &TParagraph::SetFormattedHeight},
        {"LineStartNr", &TParagraph::LineStartNr, &TParagraph::SetLineStartNr},
        {"RunID", &TParagraph::RunID, &TParagraph::SetRunID},
        {"Y", &TParagraph::Y, &TParagraph::SetY},
        {"Y1", &TParagraph::Y1, &TParagraph::SetY1},
        {"HotParID", &TParagraph::HotParID, &TParagraph::SetHotParID},
        {"NumGroup", &TParagraph::NumGroup, &TParagraph::SetNumGroup},
        {"LastPageNr", &TParagraph::LastPageNr, &TParagraph::SetLastPageNr},
        {"LastY", &TParagraph::LastY, &TParagraph::SetLastY},
        {"IsWidth", &TParagraph::IsWidth, &TParagraph::SetIsWidth},
        {"Number", &TParagraph::Number, &TParagraph::SetNumber},
    };
    TParagraph* p = block.Append(QStringLiteral("Text"));
    for (const Value& v : values)
        EXPECT_EQ((p->*v.get)(), 0) << v.name;
    EXPECT_EQ(p->TemporaryParams(), nullptr);
    // Distinct values, set one after the other: a value that shares its
    // storage with another reads the later one.
    int32_t k = 0;
    for (const Value& v : values)
        v.set(p, 1000 + ++k);
    k = 0;
    for (const Value& v : values)
        EXPECT_EQ((p->*v.get)(), 1000 + ++k) << v.name;
    auto params = std::make_unique<TWPParReformatParamsBase>();
    TWPParReformatParamsBase* raw = params.get();
    p->SetTemporaryParams(std::move(params));
    EXPECT_EQ(p->TemporaryParams(), raw);
    // Back to 0 one by one: the others keep theirs.
    for (const Value& v : values) {
        v.set(p, 0);
        EXPECT_EQ((p->*v.get)(), 0) << v.name;
        for (const Value* w = &v + 1; w != std::end(values); ++w)
            EXPECT_EQ((p->*w->get)(), 1000 + int32_t(w - values) + 1) << w->name;
    }
    p->SetTemporaryParams(nullptr);
    EXPECT_EQ(p->TemporaryParams(), nullptr);
    // Every 8 bytes of the record are 20 MB on a text of 2.5 million short
    // lines: what most paragraphs never use lives out of line, and the
    // fields are ordered so that the record has no padding.
    EXPECT_LE(sizeof(TParagraph), 184u);
}

// The values kept out of the record (in the side record or the rare record
// behind it), and those the record holds itself since the layout block
// went, behave as the fields did: a split leaves them with the
// first part and gives the new one none, a join keeps the first
// paragraph's, copies take the ones they took before, and a value set back
// to 0 reads 0 while the others keep theirs.
TEST_F(ParagraphLines, ValuesKeptOutOfTheRecordFollowSplitsJoinsAndCopies) {
    TParagraph* templ = block.Append(QStringLiteral("Vorlage"));
    struct Value {
        const char* name;
        std::function<int64_t(const TParagraph*)> get;
        std::function<void(TParagraph*, bool)> set; // the value, or none
        bool duplicated;                            // by Duplicate
        bool copied;                                // by CreateCopy with its template
    };
    const Value values[] = {
        {"IsWidth", [](const TParagraph* p) { return p->IsWidth(); },
         [](TParagraph* p, bool on) { p->SetIsWidth(on ? 321 : 0); }, true, true},
        {"Number", [](const TParagraph* p) { return p->Number(); },
         [](TParagraph* p, bool on) { p->SetNumber(on ? 7 : 0); }, false, false},
        {"Level", [](const TParagraph* p) { return p->Level(); },
         [](TParagraph* p, bool on) { p->SetLevel(on ? 3 : 0); }, false, false},
        {"SourceTemplate",
         [templ](const TParagraph* p) { return int64_t(p->SourceTemplate() == templ); },
         [templ](TParagraph* p, bool on) { p->SetSourceTemplate(on ? templ : nullptr); }, false,
         true},
        {"MinWidth", [](const TParagraph* p) { return p->MinWidth(); },
         [](TParagraph* p, bool on) { p->SetMinWidth(on ? 55 : 0); }, true, true},
        {"MaxWidth", [](const TParagraph* p) { return p->MaxWidth(); },
         [](TParagraph* p, bool on) { p->SetMaxWidth(on ? 610 : 0); }, true, true},
        {"LineStartNr", [](const TParagraph* p) { return p->LineStartNr(); },
         [](TParagraph* p, bool on) { p->SetLineStartNr(on ? 12 : 0); }, false, false},
    };
    const int64_t set[] = {321, 7, 3, 1, 55, 610, 12};
    static_assert(std::size(set) == std::size(values));
    for (const Value& v : values) {
        SCOPED_TRACE(v.name);
        const int64_t want = set[&v - values];
        TParagraph* p = block.Append(QStringLiteral("Hallo Welt"));
        EXPECT_EQ(v.get(p), 0);
        v.set(p, true);
        // A value of another kind beside it, set and cleared again.
        for (const Value& w : values)
            if (&w != &v) {
                w.set(p, true);
                w.set(p, false);
            }
        EXPECT_EQ(v.get(p), want);

        TParagraph* second = p->SplitAt(5, false);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(v.get(p), want);
        EXPECT_EQ(v.get(second), 0);
        EXPECT_TRUE(p->DeleteParagraphEnd());
        EXPECT_EQ(p->Text(), QStringLiteral("Hallo Welt"));
        EXPECT_EQ(v.get(p), want);

        TParagraph* dup = p->Duplicate(true, false, false);
        EXPECT_EQ(v.get(dup), v.duplicated ? want : 0);
        std::unique_ptr<TParagraph> copy(p->CreateCopy(nullptr, {}, true));
        EXPECT_EQ(v.get(copy.get()), v.copied ? want : 0);
        EXPECT_EQ(copy->Text(), QStringLiteral("Hallo Welt"));

        v.set(p, false);
        EXPECT_EQ(v.get(p), 0);
        v.set(p, true);
        EXPECT_EQ(v.get(p), want);
        for (const Value& w : values)
            if (&w != &v) EXPECT_EQ(w.get(p), 0) << w.name;
        dup->DeleteParagraph();
        p->DeleteParagraph();
    }
}
