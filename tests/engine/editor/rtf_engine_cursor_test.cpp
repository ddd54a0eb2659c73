#include "hit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace verbora {
namespace {

using kesto::platform::MulDiv;
using testing::HitFixture;

// Paragraphs for the moves:
//   p0: wraps after "aaaa " eleven times plus "bbbb " (a single blank ends
//       the first line at position 59)
//   p1: words, punctuation and a run of delimiters
//   p2: a merge field in the middle
//   p3: plain text, the last paragraph
struct MoveSetup : HitFixture {
    MoveSetup() {
        p0 = AddPar(Words(11) + QStringLiteral(" ") + Words(4, u'b'));
        p1 = AddPar(QStringLiteral("eins, zwei -- drei"));
        p2 = AddPar(QStringLiteral("vor "));
        field = p2->AppendNewObjectPair(wpobjMergeField, QStringLiteral("name"), 0);
        p2->Append(QStringLiteral(" nach"));
        p3 = AddPar(QStringLiteral("ende"));
        Format(wplayLayout, 100);
        cur = f.doc.Cursor();
        cur->MoveTo(p0, 0);
    }
    void Place(TParagraph* par, int32_t pos, bool atLineEnd = false) {
        cur->MoveTo(par, pos);
        cur->_ShowCAtLineEnd = atLineEnd;
    }
    TParagraph *p0 = nullptr, *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    TWPTextObj* field = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

TEST(RtfEngineCursor, MovesByMode) {
    struct Case {
        const char* what;
        TWPMoveMode mode;
        std::function<void(MoveSetup&)> start;
        TWPEditOptionsEx optionsEx;
        std::function<TParagraph*(MoveSetup&)> par;
        std::function<int32_t(MoveSetup&)> pos;
        bool moved;
        int atLineEnd; // -1: not checked
    };
    auto at = [](TParagraph* MoveSetup::*p, int32_t pos, bool end = false) {
        return [p, pos, end](MoveSetup& s) { s.Place(s.*p, pos, end); };
    };
    auto par = [](TParagraph* MoveSetup::*p) { return [p](MoveSetup& s) { return s.*p; }; };
    auto pos = [](int32_t v) { return [v](MoveSetup&) { return v; }; };
    auto fieldPos = [](bool closing, int32_t add) {
        return [closing, add](MoveSetup& s) {
            TWPTextObj* o = closing ? s.field->EndTag() : s.field;
            return s.p2->PositionOfObject(o) + add;
        };
    };
    const Case cases[] = {
        {"line end before the single trailing blank",
         wpmLEnd,
         at(&MoveSetup::p0, 3),
         {},
         par(&MoveSetup::p0),
         pos(59),
         true,
         1},
        {"line start from the shown line end",
         wpmLStart,
         at(&MoveSetup::p0, 59, true),
         {},
         par(&MoveSetup::p0),
         pos(0),
         true,
         0},
        {"line start from a next-line start shown at the end",
         wpmLStart,
         at(&MoveSetup::p0, 60, true),
         {},
         par(&MoveSetup::p0),
         pos(0),
         true,
         0},
        {"line start of the second line",
         wpmLStart,
         at(&MoveSetup::p0, 66),
         {},
         par(&MoveSetup::p0),
         pos(60),
         true,
         0},
        {"line end of the last line",
         wpmLEnd,
         at(&MoveSetup::p0, 62),
         {},
         par(&MoveSetup::p0),
         [](MoveSetup& s) { return s.p0->CharCount; },
         true,
         1},
        {"character left over the paragraph start",
         wpmCLeft,
         at(&MoveSetup::p1, 0),
         {},
         par(&MoveSetup::p0),
         [](MoveSetup& s) { return s.p0->CharCount; },
         true,
         -1},
        {"character right",
         wpmCRight,
         at(&MoveSetup::p1, 2),
         {},
         par(&MoveSetup::p1),
         pos(3),
         true,
         0},
        {"word right over the word and the delimiters after it",
         wpmWRight,
         at(&MoveSetup::p1, 6),
         {},
         par(&MoveSetup::p1),
         pos(14),
         true,
         -1},
        {"word right over punctuation and its blank",
         wpmWRight,
         at(&MoveSetup::p1, 4),
         {},
         par(&MoveSetup::p1),
         pos(6),
         true,
         -1},
        {"word right over a run of delimiters",
         wpmWRight,
         at(&MoveSetup::p1, 11),
         {},
         par(&MoveSetup::p1),
         pos(14),
         true,
         -1},
        {"word left to the word start",
         wpmWLeft,
         at(&MoveSetup::p1, 9),
         {},
         par(&MoveSetup::p1),
         pos(6),
         true,
         -1},
        {"word left onto punctuation",
         wpmWLeft,
         at(&MoveSetup::p1, 5),
         {},
         par(&MoveSetup::p1),
         pos(4),
         true,
         -1},
        {"word left over blanks stops at punctuation",
         wpmWLeft,
         at(&MoveSetup::p1, 6),
         {},
         par(&MoveSetup::p1),
         pos(5),
         true,
         -1},
        {"word left over a delimiter run and the word",
         wpmWLeft,
         at(&MoveSetup::p1, 14),
         {},
         par(&MoveSetup::p1),
         pos(6),
         true,
         -1},
        {"word left at the paragraph start",
         wpmWLeft,
         at(&MoveSetup::p1, 0),
         {},
         par(&MoveSetup::p0),
         [](MoveSetup& s) { return s.p0->CharCount; },
         true,
         -1},
        {"word right into a field jumps behind it",
         wpmWRight,
         [](MoveSetup& s) { s.Place(s.p2, 0); },
         {},
         par(&MoveSetup::p2),
         fieldPos(true, 1),
         true,
         -1},
        {"word right into a field stays at its start without field selection",
         wpmWRight,
         [](MoveSetup& s) { s.Place(s.p2, 0); },
         {wpNoAutoWordStartEndFieldSelection},
         par(&MoveSetup::p2),
         fieldPos(false, 1),
         true,
         -1},
        {"field start",
         wpmFieldStart,
         [](MoveSetup& s) { s.Place(s.p3, 2); },
         {},
         par(&MoveSetup::p2),
         fieldPos(false, 1),
         true,
         -1},
        {"field end",
         wpmFieldEnd,
         at(&MoveSetup::p1, 2),
         {},
         par(&MoveSetup::p2),
         fieldPos(true, 0),
         true,
         -1},
        {"field end without a closing field after the cursor stays",
         wpmFieldEnd,
         at(&MoveSetup::p3, 1),
         {},
         par(&MoveSetup::p3),
         pos(1),
         false,
         -1},
        {"home", wpmHome, at(&MoveSetup::p2, 3), {}, par(&MoveSetup::p0), pos(0), true, 0},
        {"end", wpmEnd, at(&MoveSetup::p1, 3), {}, par(&MoveSetup::p3), pos(4), true, 1},
        {"line down by the column",
         wpmCDown,
         at(&MoveSetup::p0, 3),
         {wpDisableXPosLineUpDown},
         par(&MoveSetup::p0),
         pos(63),
         true,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveSetup s;
        s.engine.SetEditOptionsEx(c.optionsEx);
        c.start(s);
        EXPECT_EQ(s.engine.c_move(c.mode, false), c.moved);
        EXPECT_EQ(s.cur->active_paragraph, c.par(s));
        EXPECT_EQ(s.cur->active_posinpar, c.pos(s));
        if (c.atLineEnd >= 0) {
            EXPECT_EQ(s.cur->_ShowCAtLineEnd, c.atLineEnd == 1);
        }
    }
}

TEST(RtfEngineCursor, LineEndShowsTheCaretAtTheLineEnd) {
    MoveSetup s;
    s.Place(s.p0, 3);
    ASSERT_TRUE(s.engine.c_move(wpmLEnd, false));
    ASSERT_EQ(s.cur->active_posinpar, 59);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    int32_t k = -1, ex = 0, ey = 0;
    // Right of "bbbb", where the blank starts: on the first line.
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.p0, 59, k, ex, ey, {wpCalcScrolling}));
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    // Marking extends the selection with the move.
    s.Place(s.p0, 3);
    ASSERT_TRUE(s.engine.c_move(wpmLEnd, true));
    EXPECT_TRUE(s.cur->IsSelected());
}

TEST(RtfEngineCursor, SelectionEnds) {
    MoveSetup s;
    EXPECT_FALSE(s.engine.c_move(wpmEndOfSelection, false)); // nothing selected
    s.Place(s.p1, 2);
    ASSERT_TRUE(s.engine.c_move(wpmWRight, true));
    ASSERT_TRUE(s.cur->IsSelected());
    EXPECT_TRUE(s.engine.c_move(wpmStartOfSelection, false));
    EXPECT_EQ(s.cur->active_paragraph, s.p1);
    EXPECT_EQ(s.cur->active_posinpar, 2);
}

TEST(RtfEngineCursor, HomeEndAndWordLeftInsideATextBox) {
    MoveSetup s;
    TParagraph* box = s.f.body->InsertParEx(s.p2, false, wpIsTextBoxPar);
    ASSERT_EQ(box->ParagraphType(), wpIsTextBoxPar);
    TParagraph* in1 = box->AppendChild();
    in1->SetText(QStringLiteral("innen eins"));
    TParagraph* in2 = box->AppendChild();
    in2->SetText(QStringLiteral("innen zwei"));
    s.cur->MoveTo(in2, 3);
    ASSERT_EQ(s.cur->active_paragraph, in2);
    EXPECT_TRUE(s.engine.c_move(wpmHome, false));
    EXPECT_EQ(s.cur->active_paragraph, in1);
    EXPECT_EQ(s.cur->active_posinpar, 0);
    EXPECT_TRUE(s.engine.c_move(wpmEnd, false));
    EXPECT_EQ(s.cur->active_paragraph, in2);
    EXPECT_EQ(s.cur->active_posinpar, in2->CharCount);
    EXPECT_TRUE(s.cur->_ShowCAtLineEnd);
    // Word left at the start of the box leaves it for the paragraph before.
    s.cur->MoveTo(in1, 0);
    EXPECT_TRUE(s.engine.c_move(wpmWLeft, false));
    EXPECT_EQ(s.cur->active_paragraph, box->prev());
    EXPECT_EQ(s.cur->active_posinpar, box->prev()->CharCount);
}

// Tables: two tables of 2 x 3 and 1 x 2 cells with a paragraph between.
struct TableSetup : HitFixture {
    TableSetup() {
        TParagraph* first = AddPar(QStringLiteral("vor"));
        t1 = MakeTable(first, 2, 3);
        TParagraph* mid = f.body->AppendNewPar(true);
        mid->SetText(QStringLiteral("zwischen"));
        t2 = MakeTable(mid, 1, 2);
        cur = f.doc.Cursor();
        cur->MoveTo(first, 0);
    }
    static TParagraph* MakeTable(TParagraph* after, int rows, int cols) {
        TParagraph* table = TParagraph::CreateTable(after);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
        }
        return table;
    }
    static TParagraph* Cell(TParagraph* table, int r, int c) {
        TParagraph* row = table->Children(r);
        return row ? row->Children(c) : nullptr;
    }
    TParagraph *t1 = nullptr, *t2 = nullptr;
    TWPRTFDataCursor* cur = nullptr;
};

TEST(RtfEngineCursor, RowAndTableMoves) {
    struct Case {
        const char* what;
        TWPMoveMode mode;
        int fromRow, fromCol; // in the first table
        bool toSecond;
        int toRow, toCol;
    } cases[] = {
        {"row down in the table", wpmRowDown, 0, 1, false, 1, 1},
        {"row down from the last row: same column of the next table", wpmRowDown, 1, 1, true, 0, 1},
        {"row down from the last row: no such column, first cell", wpmRowDown, 1, 2, true, 0, 0},
        {"table down", wpmTableDown, 0, 0, true, 0, 0},
        {"column right", wpmColumnRight, 0, 0, false, 0, 1},
        {"column left", wpmColumnLeft, 1, 2, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableSetup s;
        s.cur->MoveTo(TableSetup::Cell(s.t1, c.fromRow, c.fromCol), 0);
        ASSERT_EQ(s.cur->active_paragraph, TableSetup::Cell(s.t1, c.fromRow, c.fromCol));
        EXPECT_TRUE(s.engine.c_move(c.mode, false));
        EXPECT_EQ(s.cur->active_paragraph,
                  TableSetup::Cell(c.toSecond ? s.t2 : s.t1, c.toRow, c.toCol));
    }
    // The first row of the second table goes up to the last row of the
    // first, same column.
    TableSetup s;
    s.cur->MoveTo(TableSetup::Cell(s.t2, 0, 1), 0);
    EXPECT_TRUE(s.engine.c_move(wpmRowUp, false));
    EXPECT_EQ(s.cur->active_paragraph, TableSetup::Cell(s.t1, 1, 1));
    // No table above the first one.
    s.cur->MoveTo(TableSetup::Cell(s.t1, 0, 0), 0);
    EXPECT_FALSE(s.engine.c_move(wpmTableUp, false));
    EXPECT_EQ(s.cur->active_paragraph, TableSetup::Cell(s.t1, 0, 0));
}

// Lays a paragraph out as a copy of a laid-out one of the same length
// (its one line moved right by dx page pixels): table cells are laid out by
// hand here, so that the caret's rules are seen apart from the table layout.
void LayOutLike(TWPVirtPage* page, TParagraph* par, TParagraph* model, int32_t dx) {
    ASSERT_EQ(par->CharCount, model->CharCount);
    ASSERT_EQ(model->LineCount(), 1);
    par->Lines = model->Lines;
    par->CharPos = model->CharPos;
    const int32_t i = page->LineNrFromParLin(model, 0);
    ASSERT_GE(i, 0);
    TWPVirtPageImageLineRef l = *page->LineAt(i);
    l.Par = par;
    l.LineNr = 0;
    l.x += dx;
    page->AddLine(l, 0);
}

TEST(RtfEngineCursor, CaretRectangleInTables) {
    // One row of three cells "ab", "cd", "ef" laid out like the paragraph
    // "xy" before the table, side by side 200 page pixels apart; a fourth
    // paragraph inside the middle cell, "gh", laid out below it.
    struct Laid : HitFixture {
        Laid() {
            model = AddPar(QStringLiteral("xy"));
            table = TParagraph::CreateTable(model);
            row = table->AppendNewRow(true);
            for (const char* t : {"ab", "cd", "ef"})
                row->AppendNewCell(true)->SetText(QString::fromLatin1(t));
            Format(wplayLayout, 100);
            page = f.body->GetAPage(0);
            int32_t dx = 0;
            for (TParagraph* c = row->ChildPar(); c; c = c->NextPar(), dx += 200)
                LayOutLike(page, c, model, dx);
            cur = f.doc.Cursor();
        }
        TParagraph* Cell(int i) { return row->Children(i); }
        TParagraph *model = nullptr, *table = nullptr, *row = nullptr;
        TWPVirtPage* page = nullptr;
        TWPRTFDataCursor* cur = nullptr;
    };
    // A row: right of its last cell, Round(zoom x 10) wide.
    for (int32_t zoom : {100, 150, 1000}) {
        SCOPED_TRACE(zoom);
        Laid s;
        s.engine.SetZooming(zoom);
        s.engine.ReorderPaintPages();
        s.engine.SetEditOptionsEx(TWPEditOptionsEx{wpAllowCursorInRow});
        int32_t lx = 0, ly = 0, lw = 0, lh = 0;
        ASSERT_TRUE(s.engine.GetTextScreenRect(s.Cell(2), 0, lx, ly, lw, lh, false, -1, -1, false));
        // Moves go into a cell; only the row mode's own keys stop on the row.
        s.cur->MoveTo(s.Cell(0), 0);
        s.cur->active_paragraph = s.row;
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
        EXPECT_EQ(x, lx + lw);
        EXPECT_EQ(w, int32_t(std::lround(zoom / 10.0)));
        EXPECT_GT(h, 0);
    }
    // In a cell the caret is the insert caret at the position.
    Laid s;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.Cell(1), 1, cx, cy, cw, ch, true, -1, -1, false));
    s.cur->MoveTo(s.Cell(1), 1);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(std::make_tuple(x, y, h), std::make_tuple(cx, cy, ch));
    // A cell whose text lost its lines: one position back fails too, and
    // the caret does not wander into the cell to its left.
    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.Cell(0), 2, lx, ly, lw, lh, true, -1, -1, false));
    s.Cell(1)->Lines.clear();
    EXPECT_FALSE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_FALSE(x == lx && y == ly);
    // A paragraph inside a cell without lines of its own takes the end of
    // the paragraph before it in the cell, 4 pixels wide.
    Laid n;
    TParagraph* cell = n.Cell(2);
    TParagraph* inner1 = cell->AppendChild();
    inner1->SetText(QStringLiteral("gh"));
    TParagraph* inner2 = cell->AppendChild();
    inner2->SetText(QStringLiteral("ij"));
    LayOutLike(n.page, inner1, n.model, 400);
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    ASSERT_TRUE(n.engine.GetTextScreenRect(inner1, 2, ix, iy, iw, ih, true, -1, -1, false));
    n.cur->MoveTo(inner2, 1);
    ASSERT_EQ(n.cur->active_paragraph, inner2);
    ASSERT_TRUE(n.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(ix, iy, 4, ih));
}

TEST(RtfEngineCursor, LineUpInAFooterReachesTheNextLowerLayer) {
    MoveSetup s;
    TWPRTFDataBlock* header = s.f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* lower = s.f.doc.Get(wpIsFooter, wpraOnFirstPage, QString());
    TWPRTFDataBlock* footer = s.f.doc.Get(wpIsFooter, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    lower->FirstPar()->SetText(QStringLiteral("erste Seite"));
    footer->FirstPar()->SetText(QStringLiteral("fuss"));
    header->SetDisplayOrder(1);
    lower->SetDisplayOrder(2);
    footer->SetDisplayOrder(3);
    s.cur->MoveTo(footer->FirstPar(), 2);
    ASSERT_EQ(s.cur->RTFData(), footer);
    EXPECT_TRUE(s.engine.c_move(wpmCUp, false));
    EXPECT_EQ(s.cur->RTFData(), lower);
    EXPECT_EQ(s.cur->active_posinpar, lower->FirstPar()->CharCount);
    EXPECT_TRUE(s.engine.c_move(wpmCUp, false));
    EXPECT_EQ(s.cur->RTFData(), header);
    // Nothing lower than the header.
    EXPECT_FALSE(s.engine.c_move(wpmCUp, false));
    EXPECT_EQ(s.cur->RTFData(), header);
    // Down goes to the next higher one, at its start.
    EXPECT_TRUE(s.engine.c_move(wpmCDown, false));
    EXPECT_EQ(s.cur->RTFData(), lower);
    EXPECT_EQ(s.cur->active_posinpar, 0);
}

TEST(RtfEngineCursor, PageDownOnlyMovesTheViewWithoutTheOption) {
    HitFixture s;
    std::vector<TParagraph*> pars;
    for (int i = 0; i < 12; ++i)
        pars.push_back(s.AddPar(HitFixture::Words(28, QChar(u'a' + i))));
    s.Format(wplayLayout, 100);
    s.engine.SetEditOptions(TWPEditOptionsSet{});
    s.engine.SetWindowHeight(100);
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    cur->MoveTo(pars[0], 0);
    const int32_t top = s.engine.TopOffset();
    EXPECT_FALSE(s.engine.c_move(wpmPagDown, false));
    EXPECT_EQ(cur->active_paragraph, pars[0]);
    EXPECT_EQ(cur->active_posinpar, 0);
    EXPECT_EQ(s.engine.TopOffset(), top + MulDiv(s.engine.WindowHeight(), 4, 5));
}

TEST(RtfEngineCursor, PageDownWithTheOptionMovesTheCursor) {
    HitFixture s;
    std::vector<TParagraph*> pars;
    for (int i = 0; i < 12; ++i)
        pars.push_back(s.AddPar(HitFixture::Words(28, QChar(u'a' + i))));
    s.engine.SetEditOptions(TWPEditOptionsSet{wpMoveCPOnPageUpDown});
    s.Format(wplayLayout, 100);
    s.engine.SetWindowHeight(100);
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    cur->MoveTo(pars[0], 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    // 80 pixels down: 500 page pixels, 25 lines of 20.
    EXPECT_TRUE(s.engine.c_move(wpmPagDown, false));
    EXPECT_EQ(cur->active_paragraph, pars[8]);
    EXPECT_EQ(s.engine.FPagingOff, 0);
}

TEST(RtfEngineCursor, PageDownBeyondTheEndReachesTheLastParagraphEnd) {
    MoveSetup s;
    s.engine.SetEditOptions(TWPEditOptionsSet{wpMoveCPOnPageUpDown});
    s.engine.SetWindowHeight(100);
    s.engine.ReorderPaintPages();
    s.Place(s.p3, 1);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    // The cursor's line is the last: below it no paragraph is found, the
    // view cannot scroll that far and the cursor goes to the end.
    for (int i = 0;
         i < 4 && !(s.cur->active_paragraph == s.p3 && s.cur->active_posinpar == s.p3->CharCount);
         ++i)
        s.engine.c_move(wpmPagDown, false);
    EXPECT_EQ(s.cur->active_paragraph, s.p3);
    EXPECT_EQ(s.cur->active_posinpar, s.p3->CharCount);
    EXPECT_EQ(s.engine.FPagingOff, 0);
}

TEST(RtfEngineCursor, CaretRectangle) {
    MoveSetup s;
    s.Place(s.p1, 2);
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Insert mode: 1 pixel wide up to a height of 7 ...
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(s.engine.FCursorX, x);
    EXPECT_EQ(s.engine.FCursorY, y);
    // ... 2 above: at 400 % 20 page pixels are 13 screen pixels.
    s.engine.SetZooming(400);
    s.engine.ReorderPaintPages();
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(h, 13);
    EXPECT_EQ(w, 2);
    // Overwrite mode or the block caret: the character's width (10 page
    // pixels at 400 %: 6.4, rounded).
    s.cur->SetInserting(false);
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(w, 6);
    s.cur->SetInserting(true);
    s.engine.BlockCursor = true;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(w, 6);
    // At the paragraph end there is no character: the insert caret.
    s.Place(s.p1, s.p1->CharCount);
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    EXPECT_EQ(w, 2);
    s.engine.BlockCursor = false;
    // The re-entry guard answers at once.
    s.engine.FSwitchPathFocusIfNeeded = true;
    EXPECT_FALSE(s.engine.GetCursorXYWH(x, y, w, h));
    s.engine.FSwitchPathFocusIfNeeded = false;
}

TEST(RtfEngineCursor, PaintCursorDrawsAndInverts) {
    MoveSetup s;
    s.Place(s.p1, 2);
    kesto::platform::RecordingCanvas canvas;
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
    // Without any canvas nothing is drawn.
    EXPECT_FALSE(s.engine.PaintCursor(wpSolidCaret, nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(s.engine.PaintCursor(wpSolidCaret, nullptr, 0, &canvas, 0, 0));
    ASSERT_EQ(canvas.records().size(), 1u);
    EXPECT_EQ(canvas.records()[0].op, kesto::platform::CanvasOp::FillRect);
    canvas.clear();
    // Inverted: once, not again for the same rectangle, back on removal.
    ASSERT_TRUE(s.engine.PaintCursor(wpInvertedRect, nullptr, 0, &canvas, 0, 0));
    EXPECT_EQ(canvas.records().size(), 1u);
    EXPECT_TRUE(s.engine.FHasLastCaret);
    EXPECT_EQ(s.engine.FLastCaretRect, QRect(x, y, w, h));
    ASSERT_TRUE(s.engine.PaintCursor(wpInvertedRect, nullptr, 0, &canvas, 0, 0));
    EXPECT_EQ(canvas.records().size(), 1u);
    ASSERT_TRUE(s.engine.PaintCursor(wpDontDrawCaret, nullptr, 0, &canvas, 0, 0));
    EXPECT_EQ(canvas.records().size(), 2u);
    EXPECT_FALSE(s.engine.FHasLastCaret);
    // A line is one pixel wide; the dotted line inverts every third pixel.
    canvas.clear();
    s.engine.SetZooming(400);
    s.engine.ReorderPaintPages();
    ASSERT_TRUE(s.engine.PaintCursor(wpInvertedLine, nullptr, 0, &canvas, 0, 0));
    EXPECT_EQ(s.engine.FLastCaretRect.width(), 1);
    canvas.clear();
    ASSERT_TRUE(s.engine.PaintCursor(wpDottedLine, nullptr, 0, &canvas, 0, 0));
    // The line's inversion taken back, then 13 / 3 rounded up dots.
    EXPECT_EQ(canvas.records().size(), 1u + 5u);
}

TEST(RtfEngineCursor, ScrollLinePosChangesOffsetsOnlyWhenNeeded) {
    // Offsets are given relative to the position's desktop point (x, y):
    // top = y - dtop, left = x - dleft. The window is 60 x 50 pixels.
    struct Case {
        const char* what;
        int32_t dtop, dleft;
        bool lineWise;
        bool forced;
        bool changed;
        int32_t top, left; // expected, relative to y and x
    } cases[] = {
        {"visible: nothing to do", 20, 20, false, false, false, 20, 20},
        {"above the window", -5, 20, false, false, true, 10, 20},
        {"forced", 20, 20, false, true, true, 30, 20},
        {"below the window", 45, 20, false, false, true, 30, 20},
        {"below the window, line-wise", 45, 20, true, false, true, 50 - 16, 20},
        {"left of the window", 20, -5, false, false, true, 20, 10},
        {"right of the window", 20, 50, false, false, true, 20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveSetup s;
        s.engine.SetWindowHeight(50);
        s.engine.SetWindowWidth(60);
        s.engine.ReorderPaintPages();
        s.engine.SetEditOptionsEx(c.lineWise ? TWPEditOptionsEx{wpScrollLineWise}
                                             : TWPEditOptionsEx{});
        int32_t k = -1, x = 0, y = 0;
        ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.p0, 50, k, x, y, {}));
        s.engine.SetTopOffset(y - c.dtop);
        s.engine.SetLeftOffset(x - c.dleft);
        ASSERT_EQ(s.engine.TopOffset(), y - c.dtop);
        ASSERT_EQ(s.engine.LeftOffset(), x - c.dleft);
        EXPECT_EQ(s.engine.ScrollLinePos(s.p0, 50, nullptr, 30, c.forced), c.changed);
        EXPECT_EQ(s.engine.TopOffset(), y - c.top);
        EXPECT_EQ(s.engine.LeftOffset(), x - c.left);
    }
    // Only paragraphs of the cursor's block.
    MoveSetup s;
    s.engine.SetWindowHeight(50);
    s.engine.ReorderPaintPages();
    TWPRTFDataBlock* header = s.f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    s.engine.SetTopOffset(40);
    ASSERT_EQ(s.engine.TopOffset(), 40);
    EXPECT_FALSE(s.engine.ScrollLinePos(header->FirstPar(), 0, nullptr, 10, true));
    EXPECT_EQ(s.engine.TopOffset(), 40);
}

TEST(RtfEngineCursor, HotStyleEventsFireOnceEach) {
    MoveSetup s;
    std::vector<std::pair<TParagraph*, int32_t>> activated;
    int deactivated = 0;
    s.engine.OnActivatingHotStyle = [&](void* sender, TParagraph* par, int32_t pos) {
        EXPECT_EQ(sender, &s.engine);
        activated.emplace_back(par, pos);
    };
    s.engine.OnDeactivateHotStyle = [&](void*, TParagraph*, int32_t) { ++deactivated; };
    // Nothing to clear.
    EXPECT_FALSE(s.engine.SetHOTStyle(nullptr, nullptr, 0, 0, 1));
    EXPECT_EQ(deactivated, 0);
    ASSERT_TRUE(s.engine.SetHOTStyle(s.p1, s.p2, 3, 2, 1));
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], std::make_pair(s.p1, 3));
    const int32_t id = s.p1->HotParID();
    EXPECT_NE(id, 0);
    EXPECT_EQ(s.p2->HotParID(), id);
    EXPECT_EQ(s.p3->HotParID(), 0);
    EXPECT_FALSE(s.engine._DBufferIsValid);
    // The same range again: true, no second event.
    s.engine._DBufferIsValid = true;
    EXPECT_TRUE(s.engine.SetHOTStyle(s.p1, s.p2, 3, 2, 1));
    EXPECT_EQ(activated.size(), 1u);
    // Clearing fires the deactivation once.
    EXPECT_TRUE(s.engine.SetHOTStyle(nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(deactivated, 1);
    EXPECT_EQ(s.cur->Hot_s_par, nullptr);
    EXPECT_FALSE(s.engine.SetHOTStyle(nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(deactivated, 1);
    // A start without an end covers the start paragraph to its end.
    ASSERT_TRUE(s.engine.SetHOTStyle(s.p3, nullptr, 1, 0, 2));
    EXPECT_EQ(s.cur->Hot_e_par, s.p3);
    EXPECT_EQ(s.cur->Hot_e_posinpar, s.p3->CharCount);
    EXPECT_GT(s.cur->Hot_ParID(), id);
}

TEST(RtfEngineCursor, ClickPositionsTheCursor) {
    MoveSetup s;
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(
        s.engine.GetXYPositionAtRTF(s.f.body, s.p1, 6, k, x, y, {wpUseBaseline, wpCalcScrolling}));
    EXPECT_TRUE(s.engine.c_pos(x, y, false, false));
    EXPECT_EQ(s.cur->active_paragraph, s.p1);
    EXPECT_EQ(s.cur->active_posinpar, 6);
    ASSERT_TRUE(
        s.engine.GetXYPositionAtRTF(s.f.body, s.p1, 10, k, x, y, {wpUseBaseline, wpCalcScrolling}));
    EXPECT_TRUE(s.engine.c_pos(x, y, true, false));
    EXPECT_TRUE(s.cur->IsSelected());
    EXPECT_EQ(s.cur->SelLength(), 4);
    // Beside every page there is nothing to click.
    EXPECT_FALSE(s.engine.c_pos(s.Page(0).Right + 50, y, false, false));
    // Re-entry while the cursor moves is refused at once.
    s.engine.FInMoveCursor = true;
    EXPECT_FALSE(s.engine.MoveCursor(0, 1000, 1000, false));
    s.engine.FInMoveCursor = false;
}

} // namespace
} // namespace verbora
