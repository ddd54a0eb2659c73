#include "hit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/undo_object_doc.h"
#include "engine/model/attr_codes.h"
#include "engine/model/text_obj.h"
#include "engine/model/undo_stack.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

namespace verbora {
namespace {

using kesto::platform::MulDiv;
using testing::HitFixture;

// Twelve paragraphs of three lines each: two pages. With a first paragraph
// of two lines, the tenth runs over the page break.
struct TwoPages : HitFixture {
    explicit TwoPages(bool shortFirst = false) {
        for (int i = 0; i < 12; ++i)
            pars.push_back(AddPar(Words(i == 0 && shortFirst ? 16 : 28, QChar(u'a' + i))));
    }
    std::vector<TParagraph*> pars;
};

TEST(RtfEngineHits, EveryPositionOfTwoPagesComesBack) {
    for (int variant = 0; variant < 4; ++variant) {
        const int zoom = variant % 2 ? 250 : 100;
        const bool spanning = variant >= 2;
        SCOPED_TRACE(::testing::Message() << zoom << (spanning ? " spanning" : ""));
        TwoPages s(spanning);
        s.Format(wplayLayout, zoom);
        ASSERT_EQ(s.f.body->_PageListCount(), 2);
        ASSERT_EQ(s.engine.PaintPageCount(), 2);
        if (spanning) {
            int over = 0;
            for (TParagraph* p : s.pars)
                if (p->Lines.front().PageNum != p->Lines.back().PageNum) ++over;
            ASSERT_EQ(over, 1);
        }
        // Scrolled, so that the window offsets count as well.
        s.engine.SetTopOffset(s.Page(1).Top - 20);
        int checked = 0, positions = 0;
        for (TParagraph* par : s.pars) {
            positions += par->CharCount + 1;
            for (int32_t pos = 0; pos <= par->CharCount; ++pos) {
                SCOPED_TRACE(::testing::Message() << par->Text().left(1).toStdString() << pos);
                int32_t k = -1, x = 0, y = 0;
                ASSERT_TRUE(s.f.body &&
                            s.engine.GetXYPositionAtRTF(s.f.body, par, pos, k, x, y,
                                                        {wpUseBaseline, wpCalcScrolling}));
                const HitFixture::Hit h = s.HitAt(x, y);
                EXPECT_EQ(h.page, k);
                EXPECT_TRUE(h.result);
                EXPECT_EQ(h.par, par);
                EXPECT_EQ(h.pos, pos);
                EXPECT_EQ(h.block, s.f.body);
                // The caret rectangle of the position starts at the same x.
                int32_t rx = 0, ry = 0, rw = 0, rh = 0;
                EXPECT_TRUE(
                    s.engine.GetTextScreenRect(par, pos, rx, ry, rw, rh, true, -1, -1, false));
                EXPECT_EQ(rx, x);
                EXPECT_EQ(s.engine.FThisRTFPage, k);
                ++checked;
            }
        }
        EXPECT_EQ(checked, positions);
    }
}

TEST(RtfEngineHits, PositionsOnTheSecondPageLieOnIt) {
    TwoPages s;
    s.Format();
    TParagraph* last = s.pars.back();
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, last, 0, k, x, y, {}));
    EXPECT_EQ(k, 1);
    EXPECT_GE(y, s.Page(1).Top);
    EXPECT_LT(y, s.Page(1).Bottom);
    // The line top of the first paragraph is the top margin.
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, x, y, {}));
    EXPECT_EQ(k, 0);
    EXPECT_EQ(x, s.Page(0).Left + 48);
    EXPECT_EQ(y, s.Page(0).Top + 48);
    // Base line and bottom lie below the top; the right side of a
    // character beyond its left side.
    int32_t xb = 0, yb = 0, xr = 0, yr = 0, xl = 0, yl = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, xb, yb, {wpUseBaseline}));
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, xl, yl, {wpUseBottomLine}));
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, xr, yr, {wpRightPosition}));
    EXPECT_GT(yb, y);
    EXPECT_GE(yl, yb);
    EXPECT_GT(yl, y);
    EXPECT_EQ(xr, x + 2); // 10 pixels at 600 dpi, 1.6 on the screen
    // Scrolling only shifts the window point.
    s.engine.SetWindowHeight(100);
    s.engine.SetTopOffset(30);
    int32_t xs = 0, ys = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, xs, ys, {wpCalcScrolling}));
    EXPECT_EQ(ys, y - 30);
    EXPECT_EQ(xs, x);
    // A paragraph of no shown page has no point.
    TParagraph* loose = new TParagraph(nullptr);
    EXPECT_FALSE(s.engine.GetXYPositionAtRTF(s.f.body, loose, 0, k, xs, ys, {}));
    EXPECT_EQ(k, -1);
    delete loose;
}

TEST(RtfEngineHits, MarginAreasOfAPage) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    const TWPRTFEnginePaintPages& p0 = s.Page(0);
    const TWPRTFEnginePaintPages& p1 = s.Page(1);
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t page;
        TWPMouseMarginArea area;
    } cases[] = {
        {"top margin", p0.Left + 96, p0.Top + 10, 0, wpTopMargin},
        {"bottom margin", p0.Left + 96, p0.Top + 186, 0, wpBottomMargin},
        {"left margin", p0.Left + 10, p0.Top + 96, 0, wpLeftMargin},
        {"right margin", p0.Left + 186, p0.Top + 96, 0, wpRightMargin},
        {"inside the text", p0.Left + 96, p0.Top + 96, 0, wpInsidePaintPage},
        // Page 2 holds six lines (up to 60 + 48 screen pixels down).
        {"below the text", p1.Left + 96, p1.Top + 130, 1, wpAfterTextBody},
        {"on the text of page 2", p1.Left + 96, p1.Top + 60, 1, wpInsidePaintPage},
        {"beside the pages", p0.Right + 40, p0.Top + 96, -1, wpInsidePaintPage},
        {"above the pages", p0.Left + 96, p0.Top - 5, -1, wpInsidePaintPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x = c.x, y = c.y;
        TWPMouseMarginArea area = wpInsideTextBody;
        EXPECT_EQ(s.engine.GetPageAtXY(x, y, area, false), c.page);
        EXPECT_EQ(area, c.area);
    }
    // A displayed block no longer in the document finds no page.
    TWPRTFDataCollection other;
    other.MakeRTFProps();
    TWPRTFDataBlock* foreign = other.Get(wpIsBody, wpraOnAllPages, QString());
    s.engine.SetDisplayedText(foreign);
    int32_t x = p0.Left + 96, y = p0.Top + 96;
    TWPMouseMarginArea area = wpTopMargin;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, area, false), -1);
    EXPECT_EQ(area, wpInsidePaintPage);
    s.engine.SetDisplayedText(s.f.body);
}

TEST(RtfEngineHits, PageAtPointFindsTheNextPageWhenAsked) {
    TwoPages s;
    s.Format(wplayPageGap, 100);
    ASSERT_EQ(s.engine.PaintPageCount(), 2);
    const TWPRTFEnginePaintPages& p0 = s.Page(0);
    const TWPRTFEnginePaintPages& p1 = s.Page(1);
    ASSERT_GT(p1.Top, p0.Bottom); // a gap between them
    int32_t x = p0.Left + 10, y = p0.Bottom + 1;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, false, false), -1);
    x = p0.Left + 10, y = p0.Bottom + 1;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, true, false), 1);
    x = p0.Left + 10, y = p0.Top - 3;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, true, false), 0);
    EXPECT_TRUE(s.engine.FFoundXYPageStart);
    x = p0.Left + 10, y = p1.Bottom + 50;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, true, false), -1);
    // The point becomes twips of the page: 15 twips a pixel at 96 dpi.
    x = p0.Left + 10, y = p0.Top + 4;
    EXPECT_EQ(s.engine.GetPageAtXY(x, y, false, false), 0);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 60);
}

TEST(RtfEngineHits, ClickLeftOfALineInContinuousLayouts) {
    for (TWPLayoutMode mode : {wplayNormal, wpWordWrapView, wplayShowManualPageBreaks}) {
        SCOPED_TRACE(int(mode));
        TwoPages s;
        // The first paragraph starts half an inch in.
        s.pars[0]->ASet(WPAT_IndentLeft, 720);
        s.Format(mode, 100);
        ASSERT_GT(s.engine.PaintPageCount(), 0);
        int32_t k = -1, x = 0, y = 0;
        ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 0, k, x, y,
                                                {wpUseBaseline, wpCalcScrolling}));
        EXPECT_EQ(x, s.Page(0).Left + 48); // the margins are cut away
        const HitFixture::Hit h = s.HitAt(x - 30, y);
        EXPECT_TRUE(h.result);
        EXPECT_EQ(h.par, s.pars[0]);
        EXPECT_EQ(h.pos, 0);
        EXPECT_TRUE(h.border.contains(wpClickLeftMargin));
        EXPECT_FALSE(h.border.contains(wpClickRightMargin));
        EXPECT_FALSE(s.engine.FXAtLineEnd); // less than 10 pixels right of the line start
        // On the text itself there is no margin flag.
        const HitFixture::Hit on = s.HitAt(x + 1, y);
        EXPECT_EQ(on.par, s.pars[0]);
        EXPECT_FALSE(on.border.contains(wpClickLeftMargin));
    }
}

TEST(RtfEngineHits, ClickRightOfTheLastWordOfAWrappedLine) {
    HitFixture s;
    // Twelve words of four letters: "aaaa " twelve times is 60 characters,
    // so the first line ends in a blank after 55 characters plus the blank.
    TParagraph* par =
        s.AddPar(HitFixture::Words(11) + QStringLiteral(" ") + HitFixture::Words(3, u'b'));
    s.Format(wplayLayout, 100);
    ASSERT_GE(par->LineCount(), 2);
    const TLine& first = par->Lines[0];
    const int32_t lineEnd = first.CharStart + first.CharPLen;
    ASSERT_EQ(par->CharItem[size_t(lineEnd - 1)], u' ');
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, par, lineEnd - 1, k, x, y,
                                            {wpUseBaseline, wpCalcScrolling}));
    // Right of the last word, beyond the line's end.
    const HitFixture::Hit h = s.HitAt(s.Page(0).Left + 190, y);
    EXPECT_TRUE(h.result);
    EXPECT_EQ(h.par, par);
    EXPECT_EQ(h.pos, lineEnd - 1); // before the trailing blank
    EXPECT_TRUE(s.engine.FXAtLineEnd);
    // The cursor placed there shows the caret at the line end.
    int32_t tx = s.Page(0).Left + 190, ty = y;
    ASSERT_EQ(s.engine.GetPageAtXY(tx, ty, false, false), 0);
    ASSERT_TRUE(s.engine.MoveCursor(0, tx, ty, false));
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    EXPECT_EQ(cur->active_paragraph, par);
    EXPECT_EQ(cur->active_posinpar, lineEnd - 1);
    EXPECT_TRUE(cur->_ShowCAtLineEnd);
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    ASSERT_TRUE(s.engine.GetCursorXYWH(cx, cy, cw, ch));
    EXPECT_EQ(cx, x);
    EXPECT_LT(cy, y);
}

TEST(RtfEngineHits, HandleOfTheSelectedImage) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    TWPTextObj* img = s.pars[0]->InsertNewObject(3, wpobjImage, false, false, 0);
    ASSERT_TRUE(img);
    s.f.doc.Cursor()->MoveTo(s.pars[0], 0);
    s.f.doc.Cursor()->SetSelectedObject(img);
    ASSERT_EQ(s.f.doc.Cursor()->SelectedObject(), img);
    // Handles in page pixels: bottom-right at (700, 500), top-middle at (600, 400).
    s.engine.FSizerRects.assign(9, QRect());
    s.engine.FSizerRects[wpSizerBottomRight] = QRect(700, 500, 15, 15);
    s.engine.FSizerRects[wpSizerTop] = QRect(600, 400, 15, 15);
    s.engine.FSizerRectsOnPage = 0;
    struct Case {
        int32_t px, py; // page pixels
        TWPPaintSizerRects sizer;
        TWPFrameBorder border;
    } cases[] = {
        {705, 505, wpSizerBottomRight, {wpLineRight, wpLineBottom}},
        {720, 520, wpSizerBottomRight, {wpLineRight, wpLineBottom}}, // within the tolerance
        {605, 405, wpSizerTop, {wpLineMiddleH}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.px);
        const HitFixture::Hit h = s.HitOnPage(0, c.px, c.py);
        EXPECT_FALSE(h.result);
        EXPECT_EQ(h.obj, img);
        EXPECT_EQ(h.sizer, c.sizer);
        EXPECT_EQ(h.border, c.border);
        EXPECT_EQ(h.par, nullptr);
    }
    // Handles painted on another page are not there.
    s.engine.FSizerRectsOnPage = 1;
    EXPECT_EQ(s.HitOnPage(0, 705, 505).sizer, wpSizerNone);
}

// A header laid out on its own page and framed over the top margin of the
// first body page.
struct WithHeader : TwoPages {
    WithHeader() {
        header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
        hpar = header->FirstPar();
        hpar->SetText(QStringLiteral("Kopfzeile"));
        Format(wplayLayout, 100);
        header->SetNeedReformat(true);
        header->ReformatSpecial(600, 600, PageTw, MarginTw, MarginTw, 0, MarginTw, 0, false);
        TWPVirtPageRTFDataFrame frame;
        frame.RTFData = header;
        frame.x = 0;
        frame.Y = 0;
        frame.w = 1200;
        frame.h = 300;
        f.body->GetAPage(0)->AddRTFDataFrame(frame);
    }
    TWPRTFDataBlock* header = nullptr;
    TParagraph* hpar = nullptr;
};

TEST(RtfEngineHits, HeaderOnlyWithPriorityOrWhileTheCursorMoves) {
    WithHeader s;
    ASSERT_GT(s.header->StandardPage()->LineCount(), 0);
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    cur->MoveTo(s.pars[0], 0);
    ASSERT_EQ(cur->RTFData(), s.f.body);
    // 15 pixels down into the header frame, on its line.
    const int32_t x = s.Page(0).Left + 60, y = s.Page(0).Top + 2;
    const HitFixture::Hit plain = s.HitAt(x, y);
    EXPECT_EQ(plain.page, 0);
    EXPECT_EQ(plain.par, nullptr);
    EXPECT_FALSE(plain.result);
    const HitFixture::Hit prio = s.HitAt(x, y, {wpRTFData_HasPriority});
    EXPECT_TRUE(prio.result);
    EXPECT_EQ(prio.par, s.hpar);
    EXPECT_EQ(prio.block, s.header);
    // Moving the cursor there enters the header ...
    ASSERT_TRUE(s.engine.MoveCursor(0, MulDiv(60, 1440, 96), MulDiv(2, 1440, 96), false));
    EXPECT_EQ(cur->RTFData(), s.header);
    EXPECT_EQ(cur->active_paragraph, s.hpar);
    // ... unless headers are not entered by clicks.
    cur->MoveTo(s.pars[0], 0);
    s.engine.SetEditOptionsEx2(TWPEditOptionsEx2{wpDontEnterHeaderOnClick});
    EXPECT_FALSE(s.engine.MoveCursor(0, MulDiv(60, 1440, 96), MulDiv(2, 1440, 96), false));
    EXPECT_EQ(cur->RTFData(), s.f.body);
}

TEST(RtfEngineHits, LeavingTheBlockCanBeRefused) {
    WithHeader s;
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    cur->MoveTo(s.pars[0], 0);
    std::vector<std::pair<TWPRTFDataBlock*, TWPRTFDataBlock*>> asked;
    s.engine.OnLeaveRTFDataBlock = [&](void*, TWPRTFDataBlock* from, TWPRTFDataBlock* to,
                                       bool& allowed) {
        asked.emplace_back(from, to);
        allowed = false;
    };
    EXPECT_FALSE(s.engine.MoveCursor(0, MulDiv(60, 1440, 96), MulDiv(2, 1440, 96), false));
    EXPECT_EQ(cur->RTFData(), s.f.body);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, s.f.body);
    EXPECT_EQ(asked[0].second, s.header);
    // Moves inside the block are not asked about.
    EXPECT_TRUE(s.engine.MoveCursor(0, MulDiv(100, 1440, 96), MulDiv(70, 1440, 96), false));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(cur->RTFData(), s.f.body);
}

TEST(RtfEngineHits, EnteringAnotherBlockRecordsTheCursorForUndo) {
    // Only a change of block with undo switched on leaves an entry; it
    // holds the position the cursor left.
    struct Case {
        const char* what;
        bool undoOption;
        int32_t xPx, yPx; // window pixels of page 0
        bool entered;
    } cases[] = {
        {"into the header with undo", true, 60, 2, true},
        {"into the header without undo", false, 60, 2, true},
        {"inside the body with undo", true, 100, 70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WithHeader s;
        s.f.doc.UndoClear();
        TWPRTFDataCursor* cur = s.f.doc.Cursor();
        cur->MoveTo(s.pars[0], 3);
        TWPEditOptionsSet options = s.engine.EditOptions();
        if (c.undoOption)
            options.insert(wpActivateUndo);
        else
            options.erase(wpActivateUndo);
        s.engine.SetEditOptions(options);
        ASSERT_TRUE(
            s.engine.MoveCursor(0, MulDiv(c.xPx, 1440, 96), MulDiv(c.yPx, 1440, 96), false));
        EXPECT_EQ(cur->RTFData() == s.header, c.entered);
        auto* entry = dynamic_cast<TVerboraUndoObject*>(s.f.doc.UndoStack()->Saved(false));
        if (c.undoOption && c.entered) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->Typ(), wpuStoreCursorPos);
            EXPECT_EQ(entry->FDestination, s.pars[0]);
            EXPECT_EQ(entry->FCPPos, 3);
        } else {
            EXPECT_EQ(entry, nullptr);
        }
    }
}

TEST(RtfEngineHits, ClicksBelowAndAboveTheText) {
    WithHeader s;
    TWPRTFDataCursor* cur = s.f.doc.Cursor();
    cur->MoveTo(s.pars[0], 5);
    // Below the six lines of page 2: the end of its last line.
    ASSERT_TRUE(s.engine.MoveCursor(1, MulDiv(100, 1440, 96), MulDiv(140, 1440, 96), false));
    EXPECT_EQ(cur->active_paragraph, s.pars.back());
    EXPECT_EQ(cur->active_posinpar, s.pars.back()->CharCount);
}

TEST(RtfEngineHits, TableBordersReportTheirFlags) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    // A 2 x 2 table after the text of page 2, laid out by hand: cells of
    // 300 x 100 pixels from (300, 700).
    TParagraph* table = TParagraph::CreateTable(s.pars.back());
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 2; ++c)
            row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
    }
    TWPVirtPage* page = s.f.body->GetAPage(1);
    auto line = [](TParagraph* p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
        TWPVirtPageImageLineRef l;
        l.Par = p;
        l.x = x;
        l.Y = y;
        l.w = w;
        l.h = h;
        l.lineflags = flags;
        return l;
    };
    const uint32_t cellFlags = WPLineFlagFrame | WPLineFlagFrameAsText;
    TParagraph* r0 = table->ChildPar();
    TParagraph* r1 = r0->NextPar();
    TParagraph* c00 = r0->ChildPar();
    TParagraph* c01 = c00->NextPar();
    TParagraph* c10 = r1->ChildPar();
    TParagraph* c11 = c10->NextPar();
    page->AddLine(line(table, 300, 700, 600, 200, WPLineFlagFrame), 0);
    const int32_t l00 = page->AddLine(line(c00, 300, 700, 300, 100, cellFlags), 0);
    page->AddLine(line(c01, 600, 700, 300, 100, cellFlags), 0);
    page->AddLine(line(c10, 300, 800, 300, 100, cellFlags), 0);
    const int32_t l11 = page->AddLine(line(c11, 600, 800, 300, 100, cellFlags), 0);
    s.engine.SetEditOptions(
        TWPEditOptionsSet{wpTableResizing, wpTableColumnResizing, wpTableRowResizing});
    struct Case {
        const char* what;
        int32_t x, y; // page pixels
        TWPFrameBorder border;
        TParagraph* par;
        int32_t pos;
        int32_t line;
    } cases[] = {
        {"inner column line", 600, 750, {wpLineRight}, c00, 0, l00},
        {"line between the rows", 450, 780, {wpLineBottom}, c00, 2, l00},
        {"outer right edge", 900, 850, {wpLineRight, wpIsTableBorder}, c11, 0, l11},
        {"top of the table", 450, 697, {wpLineTop, wpIsTableBorder}, c00, 0, l00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HitFixture::Hit h = s.HitOnPage(1, c.x, c.y);
        EXPECT_TRUE(h.result);
        EXPECT_EQ(h.border, c.border);
        EXPECT_EQ(h.par, c.par);
        EXPECT_EQ(h.pos, c.pos);
        EXPECT_EQ(s.engine._LastXYLineNr, c.line);
        EXPECT_EQ(s.engine._LastXYLinePageNr, 1);
    }
    // The single-cell corner counts as the bottom line when single cells
    // are not selected.
    EXPECT_EQ(s.HitOnPage(1, 305, 795).border, TWPFrameBorder{wpLineBottomLeft});
    s.engine.SetEditOptionsEx(TWPEditOptionsEx{wpIgnoreSingleCellSelection});
    const HitFixture::Hit corner = s.HitOnPage(1, 305, 795);
    EXPECT_EQ(corner.border, (TWPFrameBorder{wpLineBottomLeft, wpLineBottom}));
    ASSERT_NE(corner.par, nullptr);
    EXPECT_EQ(corner.pos, corner.par->CharCount);
}

TEST(RtfEngineHits, ScreenRectOfAPageNotListed) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    int32_t x = 7, y = 7, w = 7, h = 7;
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.pars.back(), 0, x, y, w, h, true, -1, -1, false));
    EXPECT_EQ(s.engine.FThisRTFPage, 1);
    // Only page 1 listed: the last paragraph's page is not shown.
    s.engine.FDisplayOnlyOnePage = true;
    s.engine.FDisplayOnlyPage = 1;
    s.engine.InitializePaintPages();
    s.engine.ReorderPaintPages();
    ASSERT_EQ(s.engine.PaintPageCount(), 1);
    x = y = w = h = 7;
    EXPECT_FALSE(s.engine.GetTextScreenRect(s.pars.back(), 0, x, y, w, h, true, -1, -1, false));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s.engine.FThisRTFPage, -1);
    // The first paragraph still has its rectangle.
    EXPECT_TRUE(s.engine.GetTextScreenRect(s.pars[0], 0, x, y, w, h, true, -1, -1, false));
}

TEST(RtfEngineHits, ScreenRectOfACharacterAndOfItsLine) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    s.engine.SetWindowWidth(100);
    s.engine.SetWindowHeight(100);
    s.engine.SetLeftOffset(5);
    s.engine.SetTopOffset(3);
    ASSERT_EQ(s.engine.LeftOffset(), 5);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.pars[0], 2, x, y, w, h, true, -1, -1, false));
    int32_t k = -1, px = 0, py = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, s.pars[0], 2, k, px, py, {wpCalcScrolling}));
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
    EXPECT_EQ(w, 2); // 10 of 600 dpi at 96 dpi, rounded
    EXPECT_EQ(h, 3); // 20 pixels high
    // Without CharOffset the line: at its start and as wide as the text.
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.pars[0], 2, x, y, w, h, false, -1, -1, false));
    EXPECT_EQ(x, s.Page(0).Left + 48 - 5);
    EXPECT_EQ(w, 96);
    // A negative position counts as 0.
    int32_t x0 = 0, y0 = 0, w0 = 0, h0 = 0, xn = 0, yn = 0, wn = 0, hn = 0;
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.pars[0], 0, x0, y0, w0, h0, true, -1, -1, false));
    ASSERT_TRUE(s.engine.GetTextScreenRect(s.pars[0], -4, xn, yn, wn, hn, true, -1, -1, false));
    EXPECT_EQ(std::make_tuple(x0, y0, w0, h0), std::make_tuple(xn, yn, wn, hn));
}

TEST(RtfEngineHits, NegativePositionIsAnInternalError) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    // A paragraph whose line records claim more than its text: the position
    // taken from the x coordinate goes negative only through a broken line
    // record, which the hit test refuses loudly.
    TWPVirtPage* page = s.f.body->GetAPage(0);
    TWPVirtPageImageLineRef* l = page->LineAt(0);
    ASSERT_TRUE(l);
    s.pars[0]->Lines[0].CharStart = -7;
    s.pars[0]->Lines[0].CharPLen = 0;
    try {
        s.HitOnPage(0, l->x + 50, l->Y + 5);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("pos_in_par may not be < 0 "));
    }
}

TEST(RtfEngineHits, PagesOfPositions) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    TWPRTFDataBlock* data = nullptr;
    int32_t rtfpage = -5;
    EXPECT_EQ(s.engine.GetPageWithParEx(s.pars[0], 0, data, rtfpage), 0);
    EXPECT_EQ(data, s.f.body);
    EXPECT_EQ(rtfpage, 0);
    EXPECT_EQ(s.engine.GetPageWithParEx(s.pars.back(), 3, data, rtfpage), 1);
    EXPECT_EQ(rtfpage, 1);
    EXPECT_EQ(s.engine.GetPageWithPar(nullptr, 0), -1);
    TParagraph* par = nullptr;
    int32_t pos = -1;
    ASSERT_TRUE(s.engine.GetFirstParOnPage(1, par, pos));
    EXPECT_EQ(par, s.pars[10]); // ten paragraphs of three lines fill page 1
    EXPECT_EQ(pos, 0);
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, par, pos, k, x, y, {}));
    EXPECT_EQ(k, 1);
    EXPECT_EQ(y, s.Page(1).Top + 48);
    ASSERT_TRUE(s.engine.GetLastParOnPage(1, par, pos));
    EXPECT_EQ(par, s.pars.back());
    EXPECT_EQ(pos, par->CharCount);
    EXPECT_FALSE(s.engine.GetFirstParOnPage(2, par, pos));
    EXPECT_EQ(par, nullptr);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST(RtfEngineHitsMore, PointInTwipsOfThePage) {
    TwoPages s;
    s.Format(wplayNormal, 100); // margins cut away on the desktop, not here
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTFTW(s.f.body, s.pars[0], 0, k, x, y, {}, true));
    EXPECT_EQ(k, 0);
    EXPECT_EQ(x, HitFixture::MarginTw);
    EXPECT_EQ(y, HitFixture::MarginTw);
    ASSERT_TRUE(s.engine.GetXYPositionAtRTFTW(s.f.body, s.pars[0], 6, k, x, y, {}, false));
    EXPECT_EQ(x, 6 * 24); // 10 pixels at 600 dpi are 24 twips
    EXPECT_EQ(y, 0);
}

TEST(RtfEngineHitsMore, ImagesUnderThePointAndTheirWindowRectangles) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    s.engine.SetWindowHeight(100);
    s.engine.SetTopOffset(10);
    ASSERT_EQ(s.engine.TopOffset(), 10);
    TWPTextObj* obj = s.pars[1]->InsertNewObject(5, wpobjImage, false, false, 0);
    ASSERT_TRUE(obj);
    TWPVirtPage* page = s.f.body->GetAPage(0);
    int32_t ref = -1;
    // 150 x 100 pixels at (450, 600) over the text.
    page->AddImage(ref, obj, 450, 600, 150, 100, {});
    TWPTextObj* found = nullptr;
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    ASSERT_TRUE(s.engine.GetImageAtXY(0, 500, 650, found, ix, iy, iw, ih));
    EXPECT_EQ(found, obj);
    EXPECT_EQ(std::make_tuple(ix, iy, iw, ih), std::make_tuple(450, 600, 150, 100));
    EXPECT_FALSE(s.engine.GetImageAtXY(0, 100, 100, found, ix, iy, iw, ih));
    EXPECT_FALSE(s.engine.GetImageAtXY(7, 500, 650, found, ix, iy, iw, ih));
    // The hit test names the image and still the text under it.
    const HitFixture::Hit over = s.HitOnPage(0, 500, 605);
    EXPECT_TRUE(over.result);
    EXPECT_EQ(over.obj, obj);
    EXPECT_NE(over.par, nullptr);
    // Its window rectangle: page pixels scaled to the screen, scrolled.
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.engine.ObjectWindowRect(obj, x, y, w, h, 0));
    EXPECT_EQ(x, s.Page(0).Left + 72);
    EXPECT_EQ(y, s.Page(0).Top + 96 - 10);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    // An object the pages do not show has none.
    TWPTextObj* other = s.pars[2]->InsertNewObject(1, wpobjImage, false, false, 0);
    EXPECT_FALSE(s.engine.ObjectWindowRect(other, x, y, w, h, 0));
}

TEST(RtfEngineHitsMore, ImagesOnTheDesktopOffThePages) {
    TwoPages s;
    s.Format(wplayLayout, 100);
    TWPTextObj* obj = s.pars[0]->InsertNewObject(2, wpobjImage, false, false, 0);
    ASSERT_TRUE(obj);
    // Painted at (20, 30) on the desktop, 40 x 20 screen pixels in layout
    // pixels (600 dpi).
    TWPVirtPageImage painted;
    painted.screenx = 20;
    painted.screeny = 30;
    painted.w = MulDiv(40, 600, 96);
    painted.h = MulDiv(20, 600, 96);
    painted.textobj = obj;
    s.engine.FDesktopImages = {nullptr, &painted};
    struct Case {
        const char* what;
        int32_t page;
        int32_t x, y;
        TWPRTFPositionAtXYModes modes;
        bool found;
    } cases[] = {
        {"inside", -1, 30, 40, {wpLocateDisplacedImages}, true},
        {"the last pixels inside", -1, 59, 49, {wpLocateDisplacedImages}, true},
        {"right of it", -1, 61, 40, {wpLocateDisplacedImages}, false},
        {"below it", -1, 30, 51, {wpLocateDisplacedImages}, false},
        {"without asking for desktop images", -1, 30, 40, {}, false},
        {"on a page the page's own objects count", 0, 30, 40, {wpLocateDisplacedImages}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HitFixture::Hit h = s.HitOnPage(c.page, c.x, c.y, c.modes);
        if (c.page < 0) {
            EXPECT_FALSE(h.result);
        }
        EXPECT_EQ(h.obj, c.found ? obj : nullptr);
    }
}

TEST(RtfEngineHitsMore, BlockFramesOnPages) {
    WithHeader s;
    QPoint off(5, 5);
    EXPECT_TRUE(s.engine.RTFDataOffset(0, s.header, off, false));
    EXPECT_EQ(off, QPoint(0, 0));
    off = QPoint(30, 40);
    EXPECT_TRUE(s.engine.RTFDataOffset(0, s.header, off, true));
    QPoint back;
    EXPECT_TRUE(s.engine.RTFDataOffset(0, s.header, back, false));
    EXPECT_EQ(back, QPoint(30, 40));
    // The position of a header paragraph lies in the moved frame.
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.header, s.hpar, 0, k, x, y, {}));
    EXPECT_EQ(k, 0);
    EXPECT_EQ(x, s.Page(0).Left + 48 + MulDiv(30, 96, 600));
    EXPECT_EQ(y, s.Page(0).Top + MulDiv(40, 96, 600));
    EXPECT_EQ(s.engine.GetRTFBlockOnPaintPage(wpIsHeader, 0), s.header);
    EXPECT_EQ(s.engine.GetRTFBlockOnPaintPage(wpIsFooter, 0), nullptr);
    EXPECT_EQ(s.engine.GetRTFBlockOnPaintPage(wpIsBody, 1), s.f.body);
    EXPECT_EQ(s.engine.GetRTFBlockOnPaintPage(wpIsBody, 5), nullptr);
    // A footnote block is framed on no page.
    TWPRTFDataBlock* notes = s.f.doc.Get(wpIsFootnote, wpraOnAllPages, QString());
    back = QPoint(9, 9);
    EXPECT_FALSE(s.engine.RTFDataOffset(1, notes, back, false));
    EXPECT_EQ(back, QPoint(0, 0));
}

TEST(RtfEngineHitsMore, PopupRectangles) {
    TwoPages s;
    TWPPopupParagraphObjRect r;
    r.Visible = true;
    r.scRect = QRect(100, 100, 20, 10);
    r.Index = 7;
    TWPPopupParagraphObjRect hidden = r;
    hidden.Visible = false;
    hidden.Index = 8;
    s.engine.FPopupRect = {hidden, r};
    s.engine.FPopupRectCount = 2;
    TWPPopupParagraphObjRect got;
    s.engine.GetPopupParagraphObj(99, 100, got); // one pixel outside still counts
    EXPECT_EQ(got.Index, 7);
    got = {};
    s.engine.GetPopupParagraphObj(97, 100, got);
    EXPECT_EQ(got.Index, 0);
    EXPECT_EQ(s.engine.GetPopupParagraphObjRect(1)->Index, 8);
    EXPECT_EQ(s.engine.GetPopupParagraphObjRect(2)->Index, 7);
    EXPECT_EQ(s.engine.GetPopupParagraphObjRect(0), nullptr);
    EXPECT_EQ(s.engine.GetPopupParagraphObjRect(3), nullptr);
}

TEST(RtfEngineHitsMore, HostilePointsAndZooms) {
    for (int zoom : {10, 1000}) {
        SCOPED_TRACE(zoom);
        TwoPages s;
        s.Format(wplayLayout, zoom);
        const int32_t far[][2] = {
            {-100000, -100000}, {100000, 5}, {5, 10000000}, {INT32_MAX / 2, 0}};
        for (const auto& p : far) {
            int32_t x = p[0], y = p[1];
            EXPECT_EQ(s.engine.GetPageAtXY(x, y, false, false), -1);
            TParagraph* par = nullptr;
            int32_t pos = 0;
            EXPECT_FALSE(s.engine.GetParAtXY(p[0], p[1], par, pos, true, false));
            EXPECT_FALSE(s.engine.c_pos(p[0], p[1], false, true));
        }
        // The round trip holds at these zooms for the start of each paragraph.
        for (TParagraph* par : s.pars) {
            int32_t k = -1, x = 0, y = 0;
            ASSERT_TRUE(s.engine.GetXYPositionAtRTF(s.f.body, par, 0, k, x, y,
                                                    {wpUseBaseline, wpCalcScrolling}));
            if (zoom < 100) continue; // a pixel is 60 page pixels: no position to hit
            const HitFixture::Hit h = s.HitAt(x, y);
            EXPECT_EQ(h.par, par);
            EXPECT_EQ(h.pos, 0);
        }
        // Page numbers outside the list.
        for (int32_t k : {-1, 2, 1000}) {
            const HitFixture::Hit h = s.HitOnPage(k, 10, 10, {wpLocateDisplacedImages});
            EXPECT_FALSE(h.result) << k;
            EXPECT_EQ(h.par, nullptr) << k;
        }
    }
    // A window of no size.
    TwoPages s;
    s.Format(wplayLayout, 100);
    s.engine.SetWindowWidth(0);
    s.engine.SetWindowHeight(0);
    s.f.doc.Cursor()->MoveTo(s.pars[11], 4);
    s.engine.ShowCursor();
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(s.engine.GetCursorXYWH(x, y, w, h));
}

} // namespace
} // namespace verbora
