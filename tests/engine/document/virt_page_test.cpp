// Formatted pages: line records, free rectangles and label sheets, hit
// tests, images and the flow of text round them, frames, links, markers
// and what the painter asks of a page.
#include "cursor_fixture.h"
#include "engine/document/label_def.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace verbora;
using kesto::platform::MulDiv;

namespace {

// AddLine returns the index of the new record, and its second argument picks the free rectangle
// whose LineCount goes up. Lines in rectangles 0 and 2 give counts of 1, 0 and 1, the skipped
// rectangle 1 being made as well. With -1 or 1 << 20 the line is still stored, but no rectangle is
// made or counted, so four lines stand against three rectangles.
TEST(VirtPageLines, AddLineCountsInItsRectangleAndInitClears) {
    TWPVirtPage page(nullptr);
    // After the page number come the resolutions across and down, then paper width and height and
    // the left, top, right and bottom margins in twips, 1440 to the inch. With no label sheet in
    // play, this leaves one free rectangle to start from.
    page.Init(0, 96, 96, 11906, 16838, 1440, 1440, 1440, 1440);
    ASSERT_EQ(page.FreePageRects().size(), 1u);

    TWPVirtPageImageLineRef rec;
    rec.Y = 96;
    EXPECT_EQ(page.AddLine(rec, 0), 0);
    rec.Y = 120;
    EXPECT_EQ(page.AddLine(rec, 2), 1);  // a third column, made on demand
    EXPECT_EQ(page.AddLine(rec, -1), 2); // no rectangle: only the line
    EXPECT_EQ(page.AddLine(rec, 1 << 20), 3);
    ASSERT_EQ(page.FreePageRects().size(), 3u);
    EXPECT_EQ(page.FreePageRects()[0].LineCount, 1);
    EXPECT_EQ(page.FreePageRects()[1].LineCount, 0);
    EXPECT_EQ(page.FreePageRects()[2].LineCount, 1);
    EXPECT_EQ(page.LineCount(), 4);
    TWPVirtPageImageLineRef out;
    ASSERT_TRUE(page.GetLine(1, out));
    EXPECT_EQ(out.Y, 120);

    // A page object can be laid out again. Init drops the line records, so even index 0 is
    // refused, and sets the count of the first rectangle back to zero.
    page.Init(1, 96, 96, 11906, 16838, 1440, 1440, 1440, 1440);
    EXPECT_EQ(page.LineCount(), 0);
    EXPECT_FALSE(page.GetLine(0, out));
    EXPECT_EQ(page.FreePageRects()[0].LineCount, 0);
}

// ---------------------------------------------------------------------
// Pages of a document: label sheets, sizes and margins per axis.

using namespace verbora::testing;

// Holds just the position and size of a free rectangle, so that a whole page can be compared with
// a literal list. Other fields such as maxh and LineCount are checked on the page itself.
struct RectXYWH {
    int32_t x, Y, w, h;
    bool operator==(const RectXYWH&) const = default;
};

std::vector<RectXYWH> Rects(const TWPVirtPage& page) {
    std::vector<RectXYWH> out;
    for (const auto& r : page.FreePageRects())
        out.push_back({r.x, r.Y, r.w, r.h});
    return out;
}

// A 4-by-2 sheet of 8 x 10 inches with half-inch margins, no gaps and no
// padding: labels of 1.75 x 4.5 inches.
void FourByTwo(TWPLabelDef& d) {
    d.SetUnitIsInch(true);
    d.SetSheetWidth(8);
    d.SetSheetHeight(10);
    d.SetLeft(0.5f);
    d.SetRight(0.5f);
    d.SetTop(0.5f);
    d.SetBottom(0.5f);
    d.SetHorizontal(0);
    d.SetVertical(0);
    d.SetPadding(0);
    d.SetColumnCount(4);
    d.SetRowCount(2);
}

// An active label definition takes the place of the paper size and margins passed to Init. The
// labels are (8 - 1) / 4 = 1.75 inches wide and (10 - 1) / 2 = 4.5 inches high, which gives 175
// pixels at 100 dpi and 540 pixels at 120 dpi. Rectangles run along a row first and then down.
TEST(VirtPageInit, LabelSheetGivesOneRectanglePerFreeLabel) {
    CursorFixture f;
    TWPLabelDef& d = *f.doc.LabelDef();
    FourByTwo(d);
    // Counts from 1: start number 3 would be too small a reading of the skipped labels if it were
    // taken as the third label, since the first rectangle found below is the fourth, index 3, at x
    // = 50 + 3 * 175 = 575.
    d.SetStartNr(3);
    d.SetActive(true);
    TWPVirtPage page(f.body);
    // Different resolutions per axis show that each axis converts with its
    // own: 100 dpi across, 120 dpi down.
    page.Init(1, 100, 120, 12240, 15840, 1880, 1440, 1880, 1440);
    // The sheet's 8 by 10 inches win over the 12240 by 15840 twips handed to Init, and its
    // half-inch margin over the 1880.
    EXPECT_EQ(page.PageWidth(), 8 * 1440);
    EXPECT_EQ(page.PageHeight(), 10 * 1440);
    EXPECT_EQ(page.PageMarginLeft(), 720);
    EXPECT_EQ(page.Width(), 800);
    EXPECT_EQ(page.Height(), 1200);
    EXPECT_EQ(page.marginleft(), 50);
    EXPECT_EQ(page.marginright(), 50);
    EXPECT_EQ(page.margintop(), 60);
    EXPECT_EQ(page.marginbottom(), 60);
    // Labels 0..2 stay empty on the first page: five are left.
    const std::vector<RectXYWH> first = {{575, 60, 175, 540},
                                         {50, 600, 175, 540},
                                         {225, 600, 175, 540},
                                         {400, 600, 175, 540},
                                         {575, 600, 175, 540}};
    EXPECT_EQ(Rects(page), first);
    // The limit is kept in twips, not pixels: the sheet height less one half-inch margin, 9.5 *
    // 1440 = 13680.
    EXPECT_EQ(page.FreePageRects()[0].maxhmax, std::lround((10 - 0.5) * 1440));

    // The start number holds for the first page alone. Page 2 uses the sheet from its top left
    // label, so all eight rectangles are there.
    page.Init(2, 100, 120, 12240, 15840, 1880, 1440, 1880, 1440);
    ASSERT_EQ(page.FreeRectCount(), 8);
    EXPECT_EQ(Rects(page)[0], (RectXYWH{50, 60, 175, 540}));
    EXPECT_EQ(Rects(page)[7], (RectXYWH{575, 600, 175, 540}));
}

TEST(VirtPageInit, LabelCaptionReservesABandAboveEachLabel) {
    CursorFixture f;
    TWPLabelDef& d = *f.doc.LabelDef();
    FourByTwo(d);
    d.SetCaption(QStringLiteral("Name"));
    d.SetActive(true);
    TWPVirtPage page(f.body);
    page.Init(1, 100, 120, 12240, 15840, 1880, 1440, 1880, 1440);
    // The band is a fifth of an inch (24 px at 120 dpi); the text height
    // shrinks by it: 4.5 - 0.2 = 4.3 inches.
    ASSERT_EQ(page.FreeRectCount(), 8);
    // The caption band lies above the text, so y moves from 60 to 84 and the height falls from 540
    // to 516 pixels.
    EXPECT_EQ(Rects(page)[0], (RectXYWH{50, 60 + 24, 175, 516}));
    // Index 4 opens the second row. The band of the first row and its own both lie above it: 60 +
    // 516 + 2 * 24 = 624, which is the plain row start of 600 plus one band.
    EXPECT_EQ(Rects(page)[4], (RectXYWH{50, 516 + 60 + 2 * 24, 175, 516}));
}

TEST(VirtPageInit, LabelsWithoutRoomFallBackToOneRectangle) {
    CursorFixture f;
    TWPLabelDef& d = *f.doc.LabelDef();
    FourByTwo(d);
    // The gaps add up to 9 inches, while the margins leave 7, so the label width would be
    // negative.
    d.SetHorizontal(3); // 3 gaps of 3 inches leave no width
    d.SetActive(true);
    TWPVirtPage page(f.body);
    page.Init(1, 100, 100, 12240, 15840, 1880, 1440, 1880, 1440);
    ASSERT_EQ(page.FreeRectCount(), 1);
    // The fallback covers the area between the sheet margins: 800 - 2 * 50 = 700 pixels wide. Its
    // height starts at 0, and the room it may grow into is in maxh, 1000 - 2 * 50 = 900.
    EXPECT_EQ(Rects(page)[0], (RectXYWH{50, 50, 700, 0}));
    EXPECT_EQ(page.FreePageRects()[0].maxh, 900);
}

// Each margin has its own value and the resolutions differ, so a swapped side or axis shows up.
// Left is 1440 * 96 / 1440 = 96 and right 2880 * 96 / 1440 = 192, while top is 720 * 192 / 1440 =
// 96 and bottom 360 * 192 / 1440 = 48.
TEST(VirtPageInit, PixelMarginsUseTheResolutionOfTheirAxis) {
    TWPVirtPage page(nullptr);
    page.Init(1, 96, 192, 11906, 16838, 1440, 720, 2880, 360);
    EXPECT_EQ(page.Width(), MulDiv(11906, 96, 1440));
    EXPECT_EQ(page.Height(), MulDiv(16838, 192, 1440));
    EXPECT_EQ(page.marginleft(), 96);
    EXPECT_EQ(page.marginright(), 192);
    EXPECT_EQ(page.margintop(), 96);
    EXPECT_EQ(page.marginbottom(), 48);
    EXPECT_EQ(page.Fmaxy_on_page_possible, page.Height() - 96 - 48);
    EXPECT_EQ(Rects(page)[0], (RectXYWH{96, 96, page.Width() - 96 - 192, 0}));
}

// ---------------------------------------------------------------------
// Line records

TWPVirtPageImageLineRef Line(TParagraph* par, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint32_t flags = 0, uint16_t lineNr = 0) {
    // Positions and sizes are in page pixels, and lineNr is the line's number within its
    // paragraph, not its index on the page. Fields not set here, such as extrah and NextLineNr,
    // keep the defaults of the record.
    TWPVirtPageImageLineRef l;
    l.Par = par;
    l.x = x;
    l.Y = y;
    l.w = w;
    l.h = h;
    l.lineflags = flags;
    l.LineNr = lineNr;
    return l;
}

// NextLineNr chains the parts of one line by page index, and the total adds h and extrah along the
// chain. From 0 it visits 0, 1 and 2, giving 23 + 30 + 5 = 58, and stops because 2 points back to
// 1. A record that points to itself counts once, and an index outside the list gives 0.
TEST(VirtPageLines, TotalHeightFollowsContinuationsAndStopsOnCycles) {
    TWPVirtPage page(nullptr);
    page.Init(1, 96, 96, 12240, 15840, 1440, 1440, 1440, 1440);
    TWPVirtPageImageLineRef a = Line(nullptr, 0, 0, 10, 20);
    a.extrah = 3;
    a.NextLineNr = 1;
    TWPVirtPageImageLineRef b = Line(nullptr, 0, 0, 10, 30);
    b.NextLineNr = 2;
    TWPVirtPageImageLineRef c = Line(nullptr, 0, 0, 10, 5);
    c.NextLineNr = 1; // back to b: a cycle
    TWPVirtPageImageLineRef self = Line(nullptr, 0, 0, 10, 7);
    self.NextLineNr = 3; // itself
    page.AddLine(a, 0);
    page.AddLine(b, 0);
    page.AddLine(c, 0);
    page.AddLine(self, 0);
    EXPECT_EQ(page.GetLineTotalHeight(0), 23 + 30 + 5);
    EXPECT_EQ(page.GetLineTotalHeight(3), 7);
    EXPECT_EQ(page.GetLineTotalHeight(-1), 0);
    EXPECT_EQ(page.GetLineTotalHeight(4), 0);

    // A count above the capacity is ignored rather than cut down to fit, so the four records stay
    // as they are.
    page.SetLineCount(page.LineCapacity() + 1);
    EXPECT_EQ(page.LineCount(), 4);
    page.SetLastPrintedYPos(50);
    // The last printed position only moves down the page: the smaller 20 does not replace 50.
    page.SetLastPrintedYPos(20);
    EXPECT_EQ(page.LastPrintedYPos(), 50);
}

// The six records mix what the searches must tell apart: a line barred from hit tests, a pure
// table frame, a cell frame that also counts as text, and ordinary text lines, two of them
// starting at the same height.
TEST(VirtPageLines, SearchesSkipFramesTablesAndExcludedLines) {
    CursorFixture f;
    f.AddPars({"eins", "zwei", "drei"});
    TParagraph* table = f.AddTable(f.Par(2), 1, 2);
    TParagraph* cell = CursorFixture::Cell(table, 0, 0);
    TWPVirtPage page(f.body);
    page.Init(1, 96, 96, 12240, 15840, 1440, 1440, 1440, 1440);
    page.AddLine(Line(f.Par(0), 96, 96, 300, 20, WPLineFlagNoHitTest), 0); // 0
    page.AddLine(Line(table, 96, 116, 400, 40, WPLineFlagFrame), 0);       // 1
    page.AddLine(Line(cell, 96, 116, 200, 40, WPLineFlagFrame | WPLineFlagFrameAsText), 0);
    page.AddLine(Line(f.Par(1), 96, 160, 300, 20, 0, 0), 0);  // 3
    page.AddLine(Line(f.Par(1), 96, 180, 300, 20, 0, 1), 0);  // 4
    page.AddLine(Line(f.Par(0), 400, 180, 100, 25, 0, 1), 0); // 5: same Y as 4, taller
    // Record 0 is passed over for WPLineFlagNoHitTest and record 1 for being a frame without
    // WPLineFlagFrameAsText, which leaves the cell.
    EXPECT_EQ(page.FindFirstTextLine(), 2);
    TParagraph* par = nullptr;
    int32_t lin = -1;
    EXPECT_EQ(page.FindFirstTextLine(par, lin), 2);
    EXPECT_EQ(par, cell);
    EXPECT_EQ(page.FindLastTextLine(), 4) << "the first of the lowest lines";
    EXPECT_EQ(page.FindPar(f.Par(1)), 3);
    EXPECT_EQ(page.FindPar(f.Par(2)), -1);
    EXPECT_EQ(page.LineNrFromParLin(f.Par(1), 1), 4);
    EXPECT_EQ(page.LineNrFromParLin(cell, 3), 2) << "a frame line that counts as text";
    EXPECT_EQ(page.LineNrFromParLin(table, 0), -1);
    int32_t startY = 0;
    // Of the counted lines that start above 170, the one at 160 is the nearest; the next starts at
    // 180. The start of the line found comes back through startY.
    EXPECT_EQ(page.FindParBeforeY(170, startY, false), f.Par(1));
    EXPECT_EQ(startY, 160);
    // Record 0 starts at 96, above 100, but it is barred from hit tests and does not count. A miss
    // sets startY to -1, so the 160 from the call before does not survive.
    EXPECT_EQ(page.FindParBeforeY(100, startY, false), nullptr);
    EXPECT_EQ(startY, -1);
    // Set by record 5, the taller of the two lines at 180: 180 + 25 = 205. The last line found
    // above is record 4, so the height cannot be read from that one alone.
    EXPECT_EQ(page.TextHeight(), 205);
    EXPECT_EQ(page.LastPrintedYPos(), 205);
    // Lines reaching past the limit are cut to end there: record 4 starts at 180 and keeps 190 -
    // 180 = 10 pixels. The result tells whether anything was shortened, which is why the second
    // call with 0 returns false.
    EXPECT_TRUE(page.ReduceMaxY(190));
    TWPVirtPageImageLineRef out;
    ASSERT_TRUE(page.GetLine(4, out));
    EXPECT_EQ(out.h, 10);
    EXPECT_TRUE(page.ReduceMaxY(0));
    ASSERT_TRUE(page.GetLine(4, out));
    EXPECT_EQ(out.h, 0) << "never negative";
    EXPECT_FALSE(page.ReduceMaxY(0));
}

// A point is looked up among text lines, cells and frames that overlap. Text wins over the cell
// round it, and the cell is found where no text covers the point; the table's own frame is never
// the answer. With OnlyTextIgnoreX set, x plays no part and a line a few pixels away still counts.
TEST(VirtPageLines, FindLineXYWithFramesToleranceAndBelowText) {
    CursorFixture f;
    f.AddPars({"eins", "zwei"});
    TParagraph* table = f.AddTable(f.Par(1), 1, 1);
    TParagraph* cell = CursorFixture::Cell(table, 0, 0);
    TWPVirtPage page(f.body);
    page.Init(1, 100, 100, 12240, 15840, 1440, 1440, 1440, 1440); // tolerance 4 px
    page.AddLine(Line(f.Par(0), 100, 100, 300, 20), 0);           // 0
    page.AddLine(Line(cell, 100, 130, 300, 50, WPLineFlagFrame | WPLineFlagFrameAsText), 0); // 1
    page.AddLine(Line(f.Par(1), 110, 140, 200, 20), 0);                                      // 2
    page.AddLine(Line(table, 100, 130, 300, 50, WPLineFlagFrame), 0);                        // 3
    page.AddLine(Line(f.Par(0), 100, 300, 300, 20, WPLineFlagNoHitTest), 0);                 // 4
    struct Case {
        int32_t x, y;
        bool onlyText;
        int32_t line;
        bool below;
    } cases[] = {
        {150, 110, false, 0, false},  // on a text line
        {150, 150, false, 2, false},  // the text line inside the cell wins
        {105, 170, false, 1, false},  // only the cell frame is there
        {150, 122, false, -1, false}, // in the gap without OnlyTextIgnoreX
        {900, 122, true, 0, false},   // near line 0 (2 px below), x ignored
        {150, 98, true, 0, false},    // 2 px above line 0
        {150, 94, true, -1, false},   // 6 px above: too far
        {150, 310, false, -1, true},  // below all counted lines
        {900, 150, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(page.FindLineXY(c.x, c.y, c.onlyText), c.line);
        // The flag is only meaningful after a miss: a hit ends the scan.
        if (c.line < 0) {
            EXPECT_EQ(page.FindLineXYBelowText(), c.below);
        }
    }
    cell->prop.insert(paprInActive);
    EXPECT_EQ(page.FindLineXY(105, 170, false), -1);
}

// One search serves two uses. With cells false it looks at the outer edges of the table line; with
// cells true it looks at the edges of single cells, and the resizing options decide which of those
// edges may be reported.
TEST(VirtPageHits, TableBordersUnderThePoint) {
    CursorFixture f;
    f.AddPars({"vor"});
    TParagraph* table = f.AddTable(f.Par(0), 2, 2);
    TParagraph* c00 = CursorFixture::Cell(table, 0, 0);
    TParagraph* c01 = CursorFixture::Cell(table, 0, 1);
    TParagraph* c10 = CursorFixture::Cell(table, 1, 0);
    TParagraph* c11 = CursorFixture::Cell(table, 1, 1);
    // The fixture's cells carry the table property themselves, which the cell lookups below build
    // on.
    ASSERT_TRUE(c00->prop.contains(paprIsTable));
    TWPVirtPage page(f.body);
    // 100 dpi: tolerance t = 5, d = 3 pixels.
    page.Init(1, 100, 100, 12240, 15840, 1440, 1440, 1440, 1440);
    const uint32_t cellFlags = WPLineFlagFrame | WPLineFlagFrameAsText;
    const int32_t lTable = page.AddLine(Line(table, 100, 100, 200, 100, WPLineFlagFrame), 0);
    const int32_t l00 = page.AddLine(Line(c00, 100, 100, 100, 50, cellFlags), 0);
    [[maybe_unused]] const int32_t l01 = page.AddLine(Line(c01, 200, 100, 100, 50, cellFlags), 0);
    const int32_t l10 = page.AddLine(Line(c10, 100, 150, 100, 50, cellFlags), 0);
    page.AddLine(Line(c11, 200, 150, 100, 50, cellFlags), 0);
    // Covers nearly the whole page and is added last, so if its WPLineFlagNoHitTest were
    // disregarded it could take points meant for the other lines.
    page.AddLine(Line(table, 0, 0, 999, 999, WPLineFlagFrame | WPLineFlagNoHitTest), 0);

    const TWPEditOptionsSet all{wpTableResizing, wpTableColumnResizing, wpTableRowResizing};
    // The line of c11 is added straight after that of c10, so its index is one higher.
    const int32_t l11 = l10 + 1;
    struct Case {
        const char* what;
        int32_t x, y;
        bool cells;
        TWPEditOptionsSet options;
        int32_t line;
        TWPFrameBorder border;
    } cases[] = {
        {"table left edge", 97, 120, false, {}, lTable, {wpLineLeft, wpIsTableBorder}},
        {"table right edge", 303, 120, false, {}, lTable, {wpLineRight, wpIsTableBorder}},
        {"beside the table", 50, 120, false, {}, -1, {}},
        {"outer left band", 88, 120, true, all, l00, {wpIsTableOuterLeftBorder}},
        {"left cell edge", 98, 170, true, all, l10, {wpLineLeft, wpIsTableBorder}},
        {"left edge, no resizing", 98, 170, true, {}, -1, {}},
        {"single-cell corner", 105, 146, true, {}, l00, {wpLineBottomLeft}},
        {"top of a later row", 150, 149, true, {}, l10, {wpLineTop}},
        {"top of the first row", 150, 99, true, {}, l00, {wpLineTop, wpIsTableBorder}},
        {"line between rows", 150, 146, true, all, l00, {wpLineBottom}},
        {"line between rows, no row resizing", 150, 146, true, {wpTableResizing}, -1, {}},
        {"bottom of the table", 150, 198, true, all, l10, {wpLineBottom, wpIsTableBorder}},
        {"inner column line", 200, 120, true, all, l00, {wpLineRight}},
        {"inner column line, no column resizing", 200, 120, true, {wpTableResizing}, -1, {}},
        {"outer right edge", 300, 170, true, all, l11, {wpLineRight, wpIsTableBorder}},
        {"inside a cell", 250, 125, true, all, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a value that no case expects. The call therefore has to replace the set, and
        // has to leave it empty on a miss, instead of adding to what the caller passed.
        TWPFrameBorder border{wpClickLeftMargin};
        EXPECT_EQ(page.FindTableBorderXY(c.x, c.y, border, c.cells, c.options, 1.0), c.line);
        EXPECT_EQ(border, c.border);
    }
    // Both row-height rules ignored: the row line cannot be dragged.
    f.doc.SetFormatOptions(f.doc.FormatOptions() |
                           TWPFormatOptions{wpfIgnoreMinimumRowheight, wpfIgnoreMaximumRowheight});
    TWPFrameBorder border;
    // The point and the options are those of the "line between rows" case, which found l00, so the
    // two format options alone turn the hit into a miss.
    EXPECT_EQ(page.FindTableBorderXY(150, 146, border, true, all, 1.0), -1);
}

// ---------------------------------------------------------------------
// Images

struct ImageFixture : CursorFixture {
    ImageFixture() {
        AddPars({"a", "b"});
        page = std::make_unique<TWPVirtPage>(body);
        // 100 dpi: a page of 1000 x 1500 pixels with 100-pixel margins.
        page->Init(1, 100, 100, 14400, 21600, 1440, 1440, 1440, 1440);
        // The number is passed on to objects placed on this page and can be read back there
        // through ParentRTFPage.
        page->SetRTFPageNr(4);
    }
    // Each call adds one more image object at position 0 of the paragraph; the earlier ones stay
    // in place.
    TWPTextObj* Obj(int par, TTextObjWrap wrap, TTextObjType pos = wpotPar) {
        TWPTextObj* o = AddObject(Par(par), 0, 1, wpobjImage);
        o->SetPositionMode(pos);
        o->SetWrap(wrap);
        return o;
    }
    // Belongs to the derived fixture, so it is destroyed before the base part with the document
    // and the body that the page points to.
    std::unique_ptr<TWPVirtPage> page;
};

// A fixed wrap setting maps straight to a mode, while automatic compares the room beside the
// image. With text from 100 to 900, an image from 780 to 880 has 680 pixels on its left and 20 on
// its right, so text goes left. From 450 to 550 both sides have 350, and the tie goes to the
// right. From 130 to 870 there are just 30 on either side, so no text goes beside it.
TEST(VirtPageImages, WrapModeFromTheObject) {
    ImageFixture f;
    struct Case {
        const char* what;
        TTextObjWrap wrap;
        TTextObjType pos;
        int32_t x, w;
        TWPVirtPageImageMode mode;
    } cases[] = {
        {"left", wpwrLeft, wpotPar, 450, 100, {wpImgLeftWrap}},
        {"right", wpwrRight, wpotPage, 450, 100, {wpImgRightWrap}},
        {"both", wpwrBoth, wpotPar, 450, 100, {wpImgLeftWrap, wpImgRightWrap}},
        {"whole line", wpwrUseWholeLine, wpotPar, 450, 100, {wpImgNoWrap}},
        {"none", wpwrNone, wpotPar, 450, 100, {}},
        {"automatic, centred", wpwrAutomatic, wpotPar, 450, 100, {wpImgRightWrap}},
        {"automatic, near the left", wpwrAutomatic, wpotPar, 120, 100, {wpImgRightWrap}},
        {"automatic, near the right", wpwrAutomatic, wpotPar, 780, 100, {wpImgLeftWrap}},
        {"automatic, little room either side", wpwrAutomatic, wpotPar, 130, 740, {wpImgNoWrap}},
        {"positioned as a character", wpwrLeft, wpotChar, 450, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPTextObj* o = f.Obj(0, c.wrap, c.pos);
        TWPVirtPageImage img;
        img.x = c.x;
        img.w = c.w;
        EXPECT_EQ(f.page->TXTObjImageMode(o, img), c.mode);
        // Lying under the text is independent of the wrap setting: the flag is added in every
        // case, even for an object positioned as a character.
        o->SetMode(o->Mode() | TWPTextObjModes{wpobjObjectUnderText});
        EXPECT_TRUE(f.page->TXTObjImageMode(o, img).contains(wpImageUnderPage));
    }
}

// Relative positions and sizes come in twips and are added to the anchor in pixels: x = 20 + 1440
// * 100 / 1440 = 120 and y = 300 + 720 * 100 / 1440 = 350. The 7 does not enter into x; it is
// merely kept as AnchorX.
TEST(VirtPageImages, AnchoredImagesStayOnThePaper) {
    ImageFixture f;
    TWPTextObj* o = f.Obj(0, wpwrRight);
    o->SetRelX(1440);
    o->SetRelY(720);
    o->SetWidth(2880);
    o->SetHeight(1440);
    // AddImage writes the index of the new image here, so the value going in does not matter.
    int32_t nr = -1;
    f.page->AddImage(nr, o, 7, 300, 20);
    ASSERT_EQ(nr, 0);
    const TWPVirtPageImage* img = f.page->GetImageRef(0);
    EXPECT_EQ(img->x, 120);
    EXPECT_EQ(img->y, 350);
    EXPECT_EQ(img->w, 200);
    EXPECT_EQ(img->h, 100);
    EXPECT_EQ(img->AnchorPage, f.page.get());
    EXPECT_EQ(img->AnchorX, 7);
    EXPECT_EQ(img->AnchorY, 300);
    EXPECT_EQ(img->Mode, TWPVirtPageImageMode{wpImgRightWrap});
    EXPECT_EQ(o->ParentRTFPage(), 4);
    // Images extend the printed area as text does: 120 + 200 across and 350 + 100 down.
    EXPECT_EQ(f.page->LastPrintedXPos(), 320);
    EXPECT_EQ(f.page->LastPrintedYPos(), 450);

    o->SetRelX(14400); // would start at the paper's right edge
    o->SetRelY(21600);
    f.page->AddImage(nr, o, 0, 0, 0);
    EXPECT_EQ(nr, 1);
    // The offsets come to 1000 and 1500 pixels, the far edges of the paper, so the image is pulled
    // back by its own size to 800 and 1400. A negative offset is stopped at 0.
    EXPECT_EQ(f.page->GetImageRef(1)->x, 1000 - 200);
    EXPECT_EQ(f.page->GetImageRef(1)->y, 1500 - 100);
    o->SetRelX(-5000);
    f.page->AddImage(nr, o, 0, 0, 0);
    EXPECT_EQ(f.page->GetImageRef(2)->x, 0);

    // With this option the computed place is kept, even at x = 1000 where the image lies wholly
    // beyond the paper.
    f.doc.SetFormatOptions(f.doc.FormatOptions() |
                           TWPFormatOptions{wpDontAdjustFloatingImagePosition});
    o->SetRelX(14400);
    f.page->AddImage(nr, o, 0, 0, 0);
    EXPECT_EQ(f.page->GetImageRef(3)->x, 1000);
    EXPECT_EQ(f.page->ImageRefCount(), 4);
    // The argument is how many images stay. The list is cut from its end, so index 0 survives and
    // index 1 is no longer there.
    f.page->DeleteImageRefsUntil(1);
    EXPECT_EQ(f.page->ImageRefCount(), 1);
    EXPECT_EQ(f.page->GetImageRef(1), nullptr);
}

// The third argument of FindImageXY filters by layer: tsTRUE accepts images over the text, tsFALSE
// those under it, and tsIgnore both. An image under the text that was met on the way is remembered
// in ImageUnderText, even when the search returns something else or nothing.
TEST(VirtPageImages, HitsOverAndUnderTheText) {
    ImageFixture f;
    TWPTextObj* normal = f.Obj(0, wpwrRight);
    TWPTextObj* under = f.Obj(1, wpwrRight);
    under->SetMode(under->Mode() | TWPTextObjModes{wpobjObjectUnderText});
    int32_t nr = 0;
    f.page->AddImage(nr, normal, 150, 100, 100, 100, {});
    f.page->AddImage(nr, under, 100, 100, 100, 100, {wpImageUnderPage}); // on top
    const TWPVirtPageImage* imgNormal = f.page->GetImageRef(0);
    const TWPVirtPageImage* imgUnder = f.page->GetImageRef(1);

    // Both images cover this point, from 150 to 250 and from 100 to 200. The later one lies under
    // the text, so it is skipped as a result but still recorded.
    EXPECT_EQ(f.page->FindImageXY(160, 150, tsTRUE), imgNormal);
    EXPECT_EQ(f.page->ImageUnderText(), imgUnder);
    EXPECT_EQ(f.page->FindImageXY(120, 150, tsTRUE), nullptr);
    EXPECT_EQ(f.page->ImageUnderText(), imgUnder);
    EXPECT_EQ(f.page->FindImageXY(120, 150, tsFALSE), imgUnder);
    EXPECT_EQ(f.page->FindImageXY(120, 150, tsIgnore), imgUnder);
    EXPECT_EQ(f.page->FindImageXY(98, 150, tsIgnore), imgUnder) << "2 pixels of tolerance";
    EXPECT_EQ(f.page->FindImageXY(97, 150, tsIgnore), nullptr);

    // Lately deleted objects are never hit.
    f.doc.LatelyDeletedObjects().push_back(under);
    EXPECT_EQ(f.page->FindImageXY(120, 150, tsIgnore), nullptr);
    // The list has to be emptied again, or this object would stay out of reach for the lookups
    // that follow.
    f.doc.LatelyDeletedObjects().clear();

    // Images positioned as characters are hit only once moved.
    TWPTextObj* inLine = f.Obj(0, wpwrNone, wpotChar);
    f.page->AddImage(nr, inLine, 600, 600, 50, 50, {wpImagePositionedAsChar});
    EXPECT_EQ(f.page->FindImageXY(620, 620, tsIgnore), nullptr);
    // Moving sets wpAlreadyMoved, and that flag is what makes the image hittable. The point 620
    // lies inside both the old span from 600 to 650 and the new one from 610 to 660, so the
    // position does not explain the change.
    EXPECT_TRUE(f.page->MoveImage(inLine, 610, 600));
    EXPECT_EQ(f.page->FindImageXY(620, 620, tsIgnore), f.page->FindImage(inLine));
    EXPECT_TRUE(f.page->FindImage(inLine)->Mode.contains(wpAlreadyMoved));
    EXPECT_FALSE(f.page->MoveImage(nullptr, 0, 0));

    // Links and images together.
    const int engineTag = 0;
    f.page->AddLinkRect({400, 400, 450, 420}, &engineTag, wpUserLink2);
    TWPVirtPageImage* image = nullptr;
    TWPPageHoverRects* link = nullptr;
    // The point is the bottom right corner of the link, which still belongs to it. No image is
    // there, so image is null although the call succeeds.
    EXPECT_TRUE(f.page->FindImageOrLink(&engineTag, 450, 420, image, link, tsIgnore, true));
    EXPECT_NE(link, nullptr);
    EXPECT_EQ(image, nullptr);
    // The link is still there, but a search limited to what lies under the text does not report
    // it.
    EXPECT_FALSE(f.page->FindImageOrLink(&engineTag, 450, 420, image, link, tsFALSE, true));

    // Freeing by paragraph keeps the others.
    f.page->FreeImages(f.Par(1));
    EXPECT_EQ(f.page->ImageRefCount(), 2);
    EXPECT_EQ(f.page->FindImage(under), nullptr);
    f.page->FreeImages();
    EXPECT_EQ(f.page->ImageRefCount(), 0);
}

// The offset moves the top left corner outwards and adds the same amount to the size, so the right
// edge stays at 150 and the bottom edge at 260. A new offset replaces the old one instead of
// adding to it, so 0 restores the original values.
TEST(VirtPageImages, OffsetMovesAndGrowsTheImage) {
    TWPVirtPageImage img;
    img.x = 100;
    img.y = 200;
    img.w = 50;
    img.h = 60;
    img.SetOffset(5);
    EXPECT_EQ(img.x, 95);
    EXPECT_EQ(img.y, 195);
    EXPECT_EQ(img.w, 55);
    EXPECT_EQ(img.h, 65);
    img.SetOffset(0);
    EXPECT_EQ(img.x, 100);
    EXPECT_EQ(img.w, 50);
}

// FindStartPos tells where text may begin on a line and FindEndPos where it must end. A right-wrap
// image from 100 to 300 moves the start to 300 + 4 = 304, and a left-wrap image at 600 ends the
// text at 600 - 4 = 596. When no usable room is left, nospace gives the first y below the image,
// 90 + 60 + 1 = 151, and otherwise -1.
TEST(VirtPageImages, TextFlowsAroundWrappedImages) {
    ImageFixture f; // 100 dpi: a gap of 4 pixels after an image
    struct Img {
        int32_t x, y, w, h;
        TWPVirtPageImageMode mode;
    };
    struct Case {
        const char* what;
        std::vector<Img> images;
        TWPVirtPageFindMode start;
        int32_t startX, nospace;
        TWPVirtPageFindMode end;
        int32_t endX;
    } cases[] = {
        {"no images", {}, wpNoChange, 100, -1, wpNoChange, 100},
        {"not met", {{100, 300, 200, 50, {wpImgRightWrap}}}, wpNoChange, 100, -1, wpNoChange, 100},
        {"no wrap", {{300, 90, 200, 60, {wpImgNoWrap}}}, wpNoSpaceAtAll, 100, 151, wpFoundXY, 296},
        {"image at the line start",
         {{100, 90, 200, 60, {wpImgRightWrap}}},
         wpFoundXY,
         304,
         -1,
         wpFoundY,
         100},
        {"left-wrap image at the start",
         {{120, 90, 200, 60, {wpImgLeftWrap}}},
         wpNoSpaceAtAll,
         100,
         151,
         wpFoundXY,
         116},
        {"left-wrap image further right",
         {{600, 90, 200, 60, {wpImgLeftWrap}}},
         wpFoundXY,
         100,
         -1,
         wpFoundXY,
         596},
        {"too wide to leave room",
         {{100, 90, 780, 60, {wpImgRightWrap}}},
         wpNoSpaceAtAll,
         100,
         151,
         wpFoundY,
         100},
        {"beyond the line end",
         {{950, 90, 20, 60, {wpImgLeftWrap}}},
         wpFoundY,
         100,
         -1,
         wpFoundY,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Images of the case before would still steer the text, so each case starts with an empty
        // list.
        f.page->FreeImages();
        int32_t nr = 0;
        for (const Img& i : c.images)
            f.page->AddImage(nr, nullptr, i.x, i.y, i.w, i.h, i.mode);
        // The 7 is a value no case expects, which shows that nospace is written on every call,
        // including those that find room.
        int32_t x = 100, nospace = 7;
        EXPECT_EQ(f.page->FindStartPos(0, x, 900, 100, 50, 20, nospace), c.start);
        EXPECT_EQ(x, c.startX);
        EXPECT_EQ(nospace, c.nospace);
        // FindStartPos may have moved x, for example to 304, and the end search has to begin from
        // the original line start.
        x = 100;
        EXPECT_EQ(f.page->FindEndPos(x, 900, 100, 50, 20), c.end);
        EXPECT_EQ(x, c.endX);
    }
}

// Dynamic objects are told of their removal while the page is being destroyed, when the image list
// no longer exists. Asking for it then raises an exception, so seen keeps its -2.
TEST(VirtPageImages, ImageListIsGoneWhileThePageIsDestroyed) {
    int32_t seen = -2;
    bool raised = false;
    {
        TWPVirtPage page(nullptr);
        int32_t nr = 0;
        page.AddImage(nr, nullptr, 0, 0, 10, 10, {});
        TWPVirtPage* p = &page;
        // The page pointer by value: the callback runs in the page's destructor.
        page.AddDynamicObject(
            std::make_unique<TWPDynamicObject>([&seen, &raised, p](TWPDynamicObject*) {
                // The exception must be caught inside the callback: leaving a destructor with it
                // would end the program.
                try {
                    seen = p->ImageRefCount();
                } catch (const EWPException& e) {
                    raised = e.Message() == QLatin1String("Instance of TWPVirtPage is not valid!");
                }
            }));
        EXPECT_EQ(page.ImageRefCount(), 1);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(seen, -2);
}

// ---------------------------------------------------------------------
// Frames, links and markers

TEST(VirtPageFrames, FramesOfOtherBlocks) {
    // A page keeps a list of frames that show other text blocks. Adding a block also gives it the
    // next display order, unless it has one already: the second header frame leaves that order at
    // 1 but still makes a frame of its own.
    CursorFixture f;
    f.AddPars({"text"});
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* footer = f.doc.Get(wpIsFooter, wpraOnAllPages, QString());
    TWPVirtPage page(f.body);
    page.AddRTFData(header);
    page.AddRTFData(footer);
    page.AddRTFData(header);
    EXPECT_EQ(header->DisplayOrder(), 1);
    EXPECT_EQ(footer->DisplayOrder(), 2);
    TWPTextObj box;
    TWPVirtPageRTFDataFrame_Record rec;
    rec.RTFData = footer;
    rec.x = 100;
    rec.Y = 500;
    rec.w = 200;
    rec.h = 50;
    rec.txtobj = &box;
    page.AddRTFData(rec);
    EXPECT_EQ(f.body->DisplayOrder(), 3) << "the page's own block gets the next order";
    ASSERT_EQ(page.RTFDataFrameCount(), 4);

    int32_t x = 150, y = 520;
    // On a hit, x and y are changed to positions inside the frame: 150 - 100 = 50 and 520 - 500 =
    // 20. They therefore have to be set afresh before the next search.
    TWPVirtPageRTFDataFrame* hit = page.FindRTFDataXY(x, y);
    EXPECT_EQ(hit, page.GetRTFData(3));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 20);
    x = 301, y = 520;
    EXPECT_EQ(page.FindRTFDataXY(x, y), nullptr);
    EXPECT_EQ(page.FindRTFData(wpIsFooter), page.GetRTFData(1));
    EXPECT_EQ(page.FindRTFData(header), page.GetRTFData(0));
    int32_t offx = -1, offy = -1;
    // Gives the page of the block that the frame shows, along with the frame's place on this page.
    // An index out of range gives null and sets the offsets to 0, so no old values are left
    // behind.
    EXPECT_EQ(page.ElementPage(3, offx, offy), footer->StandardPage());
    EXPECT_EQ(offx, 100);
    EXPECT_EQ(offy, 500);
    EXPECT_EQ(page.ElementPage(9, offx, offy), nullptr);
    EXPECT_EQ(offx, 0);
    TWPVirtPageRTFDataFrame* p = nullptr;
    EXPECT_FALSE(page.GetRTFData(-1, p));

    page.RemoveRTFData(&box);
    EXPECT_EQ(page.RTFDataFrameCount(), 3);
    // The argument is a set of bits, one for each kind of block. Both header frames go and the
    // footer frame stays.
    page.ClearRTFData(1u << wpIsHeader);
    EXPECT_EQ(page.RTFDataFrameCount(), 1);
    // An index beyond the list is ignored; the next call removes the one frame left.
    page.DeleteRTFData(5);
    page.DeleteRTFData(0);
    EXPECT_EQ(page.RTFDataFrameCount(), 0);
}

TEST(VirtPageFrames, FramesInsideFrames) {
    // Frames nest because a block shown in a frame has a page of its own, which can hold frames
    // too. Positions are relative to the page that holds the frame, so a nested search has to add
    // up the offsets on its way down.
    CursorFixture f;
    f.AddPars({"text"});
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* box = f.doc.Get(wpIsFooter, wpraOnFirstPage, QString());
    TWPVirtPage page(f.body);
    TWPVirtPageRTFDataFrame_Record outer;
    outer.RTFData = header;
    outer.x = 100;
    outer.Y = 50;
    outer.w = 600;
    outer.h = 200;
    page.AddRTFData(outer);
    // The header's page shows a box of its own, sticking out above it.
    TWPVirtPageRTFDataFrame_Record inner;
    inner.RTFData = box;
    inner.x = 10;
    inner.Y = -40;
    inner.w = 50;
    inner.h = 30;
    header->StandardPage()->AddRTFData(inner);

    int32_t X = 0, Y = 0;
    // The outer and inner offsets add up to 100 + 10 = 110 and 50 - 40 = 10.
    EXPECT_EQ(page.FindRTFData(box, X, Y), header->StandardPage()->GetRTFData(0));
    EXPECT_EQ(X, 110);
    EXPECT_EQ(Y, 10);
    X = Y = 0;
    EXPECT_EQ(page.FindRTFData(f.body, X, Y), nullptr);

    // Outside the outer frame but inside the inner one, relative to it.
    int32_t x = 115, y = 15;
    EXPECT_EQ(page.FindRTFDataXYRecursive(x, y), header->StandardPage()->GetRTFData(0));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    // Here the inner frame has already ended at y = 40, so the outer frame is the answer and x
    // becomes 150 - 100 = 50.
    x = 150, y = 60;
    EXPECT_EQ(page.FindRTFDataXYRecursive(x, y), page.GetRTFData(0));
    EXPECT_EQ(x, 50);

    // Blocks that show each other end the search instead of looping.
    TWPVirtPageRTFDataFrame_Record back;
    back.RTFData = header;
    // Now the header's page shows the box and the box's page shows the header. The body is in
    // neither, so the search runs through everything and needs its own guard to come to an end.
    box->StandardPage()->AddRTFData(back);
    X = Y = 0;
    EXPECT_EQ(page.FindRTFData(f.body, X, Y), nullptr);
    TWPVirtPageImage* image = nullptr;
    TWPPageHoverRects* link = nullptr;
    EXPECT_FALSE(page.FindImageOrLink(nullptr, 5, 5, image, link, tsIgnore, true));

    // Init was never called on this page; asking for index 3 creates rectangles 0 to 3. A negative
    // or huge index gives null and creates nothing.
    TWPVirtPagePrintRect* r = page.GetFreeRect(3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(page.FreeRectCount(), 4);
    EXPECT_EQ(page.GetFreeRect(-1), nullptr);
    EXPECT_EQ(page.GetFreeRect(1 << 20), nullptr);
    // The count can be lowered but not raised this way: 9 leaves the two rectangles as they are.
    page.SetFreeRectCount(2);
    EXPECT_EQ(page.FreeRectCount(), 2);
    page.SetFreeRectCount(9);
    EXPECT_EQ(page.FreeRectCount(), 2);
    page.ClearFreeRects();
    EXPECT_EQ(page.FreeRectCount(), 0);
}

TEST(VirtPageFrames, LinksPerEngineAndMarkersPerOwner) {
    TWPVirtPage page(nullptr);
    // The two variables serve as owners by address alone; that both hold 0 does not make them the
    // same owner.
    const int a = 0, b = 0;
    page.AddLinkRect({10, 10, 20, 20}, &a, wpUserLink);
    page.AddLinkRect({15, 15, 30, 30}, &a, wpUserLink2);
    page.AddLinkRect({10, 10, 20, 20}, &b, wpUserLink);
    // Edges belong to the rectangle.
    EXPECT_EQ(page.FindLinkXY(20, 20, &a, wpUserLink, false),
              page.FindLinkXY(10, 10, &a, wpUserLink, false));
    EXPECT_NE(page.FindLinkXY(20, 20, &a, wpUserLink, false), nullptr);
    // Both links of this engine cover the point. With the last argument true, the later one is
    // returned although its mode is not the one asked for.
    TWPPageHoverRects* last = page.FindLinkXY(16, 16, &a, wpUserLink, true);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->fdestmode, wpUserLink2) << "the last one of the engine wins";
    EXPECT_EQ(page.FindLinkXY(16, 16, &a, wpUserLink, false)->fdestmode, wpUserLink);
    // The other engine's second link covers 21, 21, but b's own link ends at 20, and links of
    // another engine do not count.
    EXPECT_EQ(page.FindLinkXY(21, 21, &b, wpUserLink, true), nullptr);
    // With false, the links of the given engine go and b's remains. With true, the rest go too,
    // whoever owns them.
    page.FreeLinks(&a, false);
    EXPECT_EQ(page.LinkCount(), 1);
    page.FreeLinks(&a, true);
    EXPECT_EQ(page.LinkCount(), 0);

    std::vector<TWPDynamicObject*> told;
    // The page takes over the object, and the raw pointer returned serves to recognise it later.
    // Each callback enters its object in told, so the list shows what was freed and in which
    // order.
    auto add = [&](const void* owner, bool used) {
        auto o =
            std::make_unique<TWPDynamicObject>([&](TWPDynamicObject* s) { told.push_back(s); });
        o->Owner = owner;
        o->Used = used;
        return page.AddDynamicObject(std::move(o));
    };
    TWPDynamicObject* aUsed = add(&a, true);
    TWPDynamicObject* aFree = add(&a, false);
    add(&b, false);
    // The flags widen the removal step by step: first a's unused objects, then all of a's
    // including used ones, and finally everything, whatever the owner.
    page.FreeDynamicObject(&a, true, false);
    EXPECT_EQ(told, std::vector<TWPDynamicObject*>{aFree});
    EXPECT_EQ(page.DynamicObjectCount(), 2);
    page.FreeDynamicObject(&a, false, false);
    EXPECT_EQ(told.back(), aUsed);
    page.FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(page.DynamicObjectCount(), 0);
    EXPECT_EQ(told.size(), 3u);
}

// ---------------------------------------------------------------------
// Painting support

TEST(VirtPagePaint, LineCallbackGroupsLinesByParagraph) {
    // Consecutive lines of a paragraph share one entry, which remembers its first paragraph and
    // can ask through FCallAgainToClose for a closing call. Two lines of the first paragraph and
    // one of the second make three calls, and the closing call follows after them.
    CursorFixture f;
    f.AddPars({"eins", "zwei"});
    TWPVirtPage page(f.body);
    page.Init(1, 96, 96, 12240, 15840, 1440, 1440, 1440, 1440);
    TWPVirtPageImageLineRef l0 = Line(f.Par(0), 10, 10, 100, 20);
    l0.extrah = 4;
    page.AddLine(l0, 0);
    page.AddLine(Line(f.Par(0), 10, 34, 120, 20, 0, 1), 0);
    page.AddLine(Line(f.Par(1), 5, 60, 80, 20), 0);
    page.AddLine(Line(f.Par(1), 5, 90, 80, 20, WPLineFlagFrameAsText), 0); // a cell line
    struct Call {
        TParagraph* par;
        TParagraph* first;
        bool end;
        TWPPageRect rect;
    };
    std::vector<Call> calls;
    auto cb = [&](void*, TWPRTFEngineBasis*, TWPVirtPagePaintParam* p, bool end) {
        calls.push_back({p->FPar, p->FFirstPar, end, p->FRect});
        // Both lines of the first paragraph set this, yet there is one closing call, since they
        // share an entry.
        if (p->FPar == f.Par(0)) p->FCallAgainToClose = true;
    };
    page.LineCallback(cb, nullptr, nullptr, true, nullptr, 1, 1000, 2000, false);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].par, f.Par(0));
    EXPECT_EQ(calls[0].rect.bottom, 2000 + 10 + 20 + 4) << "extra height included";
    EXPECT_EQ(calls[0].rect.left, 1010);
    EXPECT_EQ(calls[1].par, f.Par(0));
    EXPECT_EQ(calls[1].first, f.Par(0));
    EXPECT_EQ(calls[1].rect.right, 1000 + 10 + 120);
    EXPECT_EQ(calls[2].par, f.Par(1));
    EXPECT_FALSE(calls[2].end);
    EXPECT_EQ(calls[3].par, f.Par(0));
    EXPECT_TRUE(calls[3].end) << "only the entry that asked is closed";

    // A failing callback still closes what asked for it, and the failure
    // reaches the caller.
    calls.clear();
    auto failing = [&](void* s, TWPRTFEngineBasis* e, TWPVirtPagePaintParam* p, bool end) {
        // Records the call before throwing, so the list also holds the call that fails. The
        // closing call must still come after it.
        cb(s, e, p, end);
        if (p->FPar == f.Par(1) && !end) throw std::runtime_error("paint failed");
    };
    EXPECT_THROW(page.LineCallback(failing, nullptr, nullptr, true, nullptr, 1, 0, 0, false),
                 std::runtime_error);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().end);
    EXPECT_EQ(calls.back().par, f.Par(0));

    calls.clear();
    // With the last argument true the choice is reversed: just the cell line at y = 90 is
    // reported, which the earlier passes left out. Its paragraph does not ask to be closed, so one
    // call is all.
    page.LineCallback(cb, nullptr, nullptr, true, nullptr, 1, 0, 0, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect.top, 90);
}

// A paragraph object that remembers where it was asked to paint.
class PaintedObj : public TCustomParagraphObj {
public:
    // The log is kept by reference, so it has to exist whenever Paint is called.
    explicit PaintedObj(std::vector<TWPPopupParagraphObjRect>& log)
        : TCustomParagraphObj(77), FLog(log) {}
    void Paint(TWPRTFEngineBasis*, kesto::platform::Canvas*, TWPPopupParagraphObjRect& r) override {
        // Stores a copy, so that each entry keeps the values its own call was given.
        FLog.push_back(r);
    }

private:
    std::vector<TWPPopupParagraphObjRect>& FLog;
};

TEST(VirtPagePaint, ParagraphObjectsPaintOverTheWholeRun) {
    CursorFixture f;
    f.AddPars({"eins"});
    std::vector<TWPPopupParagraphObjRect> log;
    f.Par(0)->AppendParagraphObject(std::make_unique<PaintedObj>(log));
    f.Par(0)->AppendParagraphObject(std::make_unique<PaintedObj>(log));
    TWPVirtPagePaintParam p;
    p.FPar = f.Par(0);
    p.FFirstRect = {20, 100, 300, 120};
    p.FRect = {10, 140, 280, 160};
    // The area runs from the first line's rectangle to the current one: left is the smaller of 20
    // and 10, right the larger of 300 and 280, top 100 and bottom 160. That makes 290 by 60. Each
    // object gets the same area and its own index.
    p.PaintParagraphObjects(nullptr, nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].X, 10);
    EXPECT_EQ(log[0].Y, 100);
    EXPECT_EQ(log[0].W, 290);
    EXPECT_EQ(log[0].H, 60);
    EXPECT_EQ(log[1].Index, 1);
}

TEST(VirtPagePaint, PageNumbers) {
    CursorFixture f;
    f.AddPars({"text"});
    f.body->SetLastPageCount(6);
    TWPVirtPage bodyPage(f.body);
    bodyPage.SetRTFPageNr(2);
    // The stored number counts from 0, so 2 is shown as 3. A value in FPagenrAsDefined takes its
    // place as it stands, without the added 1.
    EXPECT_EQ(bodyPage.PageNr(), 3);
    bodyPage.FPagenrAsDefined = 9;
    EXPECT_EQ(bodyPage.PageNr(), 9);
    TWPVirtPage loose(nullptr);
    loose.SetRTFPageNr(0);
    EXPECT_EQ(loose.PageNr(), 1);
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    TWPVirtPage headerPage(header);
    EXPECT_EQ(headerPage.PageNr(), 6) << "the body's page count outside painting";
    f.doc._CurrentPaintPageNr = 4;
    // A header has no place of its own among the body's pages. While a page is painted it takes
    // that page's number, counted from 0, so 4 gives 5.
    EXPECT_EQ(headerPage.PageNr(), 5);
    f.doc._CurrentPaintPageNr = -1;
}

TEST(VirtPageObjects, EmbeddedObjectsOnTextLines) {
    CursorFixture f;
    f.AddPars({"abc", "def"});
    TParagraph* p = f.Par(0);
    TWPTextObj* field = CursorFixture::AddObject(p, 1, 2, wpobjMergeField);
    field->SetName(QStringLiteral("Name"));
    TWPTextObj* close = CursorFixture::AddObject(p, 3, 3, wpobjMergeField);
    close->SetMode(close->Mode() | TWPTextObjModes{wpobjIsClosing});
    TWPTextObj* other = CursorFixture::AddObject(p, 0, 2, wpobjMergeField);
    other->SetName(QStringLiteral("Klasse"));
    TWPTextObj* image = CursorFixture::AddObject(f.Par(1), 0, 1, wpobjImage);
    TWPVirtPage page(f.body);
    page.Init(1, 96, 96, 12240, 15840, 1440, 1440, 1440, 1440);
    page.AddLine(Line(p, 0, 0, 100, 20), 0);
    page.AddLine(Line(f.Par(1), 0, 20, 100, 20, WPLineFlagNoHitTest), 0);
    // Counting also builds the list that EmbeddedObjectGet reads, so the count has to come first
    // and each new count replaces the list. The closing mark is left out, and the order follows
    // the position in the text: the object at 0 comes before the one at 1 although it was added
    // later.
    EXPECT_EQ(page.EmbeddedObjectCount({wpobjMergeField}), 2);
    EXPECT_EQ(page.EmbeddedObjectGet(0), other);
    EXPECT_EQ(page.EmbeddedObjectGet(1), field);
    EXPECT_EQ(page.EmbeddedObjectGet(2), nullptr);
    // Names are compared without regard to case, so "NAME" finds the object called "Name".
    EXPECT_EQ(page.EmbeddedObjectCount({wpobjMergeField}, QStringLiteral("NAME")), 1);
    EXPECT_EQ(page.EmbeddedObjectCount({wpobjImage}), 0) << "its line is left out";
    page.AddLine(Line(f.Par(1), 0, 40, 100, 20), 0);
    // The second paragraph now also has a line open to hit tests, so its image counts, after the
    // two fields of the paragraph above it.
    EXPECT_EQ(page.EmbeddedObjectCount({wpobjImage, wpobjMergeField}), 3);
    EXPECT_EQ(page.EmbeddedObjectGet(2), image);
}

} // namespace
