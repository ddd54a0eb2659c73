// The table level: the table's width and place, its frame, header and
// footer rows on every page, keep rules, and hostile tables.
#include "table_fixture.h"

#include "golden_file.h"
#include "layout_dump.h"

#include "engine/document/document_collection.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/font_file_measure_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The usable width of a top-level table: the text width less a screen pixel.
constexpr int32_t W = TableFixture::TextW - TableFixture::ScreenPixel;

// Compared as one value, so that a failed check shows place and width together. A cell without a
// frame is given as {-1, 0}, both in the expected lists and by the loop when FrameOf finds
// nothing.
struct Span {
    int32_t x, w; // relative to the text area; x -1: no frame
    bool operator==(const Span& o) const { return x == o.x && w == o.w; }
};
// GoogleTest finds this through the namespace of Span, so it has to stay in the same one; without
// it a failure would print the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "(" << s.x << "," << s.w << ")";
}

} // namespace

// Each case changes a table of one row and three cells and compares the frames after a layout. The
// usable width W is 600 - 7 = 593 pixels: 593 / 3 gives 197 twice, and the last cell takes 593 -
// 394 = 199. Widths in twips are divided by 2.4, and percentages are hundredths of a percent of W:
// 5000 gives 296, rounded down.
TEST(TableLayout, WidthsAndPlaceOfTablesAndCells) {
    struct Case {
        const char* name;
        std::function<void(TableFixture&, TParagraph*)> setup;
        Span table;              // x and width of the table
        std::vector<Span> cells; // the cells' frames
        std::vector<bool> clipped;
    };
    auto attr = [](uint8_t code, int32_t v) {
        return [=](TableFixture&, TParagraph* t) { t->ASet(code, v); };
    };
    // The same for one cell of the first row. A cell with a width is served first and the others
    // share what it leaves: 720 twips are 300 pixels, and the remaining 293 split into 146 and
    // 147; 2500 is a quarter, 148, and leaves 222 and 223.
    auto cellAttr = [](int c, uint8_t code, int32_t v) {
        return [=](TableFixture&, TParagraph* t) { TableFixture::Cell(t, 0, c)->ASet(code, v); };
    };
    // A BoxWidth of 1440 twips is 600 pixels, 7 over W and inside the tolerance of 3 x 7 = 21, so
    // the table becomes W wide. A left margin of 240 twips, 100 pixels, moves a table without a
    // width of its own and narrows it to 493; the right margin only narrows it.
    const Case cases[] = {
        {"equal shares, the last takes the rest",
         nullptr,
         {0, W},
         {{0, 197}, {197, 197}, {394, 199}},
         {}},
        {"BoxWidth_PC 10050 is 100 %",
         attr(WPAT_BoxWidth_PC, 10050),
         {0, W},
         {{0, 197}, {197, 197}, {394, 199}},
         {}},
        {"BoxWidth_PC 5000",
         attr(WPAT_BoxWidth_PC, 5000),
         {0, 296},
         {{0, 98}, {98, 98}, {196, 100}},
         {}},
        {"BoxWidth 720 twips",
         attr(WPAT_BoxWidth, 720),
         {0, 300},
         {{0, 100}, {100, 100}, {200, 100}},
         {}},
        {"BoxWidth within 3 screen pixels beyond",
         attr(WPAT_BoxWidth, 1440),
         {0, W},
         {{0, 197}, {197, 197}, {394, 199}},
         {}},
        {"BoxMarginLeft",
         attr(WPAT_BoxMarginLeft, 240),
         {100, 493},
         {{100, 164}, {264, 164}, {428, 165}},
         {}},
        {"BoxMarginLeft moves a table of its own width, which stays that wide",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDisableAutosizeTables);
             t->ASet(WPAT_BoxWidth, 720);
             t->ASet(WPAT_BoxMarginLeft, 240);
         },
         {100, 300},
         {{100, 100}, {200, 100}, {300, 100}},
         {}},
        {"BoxMarginRight leaves a table of its own width as wide",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDisableAutosizeTables);
             t->ASet(WPAT_BoxWidth, 720);
             t->ASet(WPAT_BoxMarginRight, 240);
         },
         {0, 300},
         {{0, 100}, {100, 100}, {200, 100}},
         {}},
        {"BoxMarginRight",
         attr(WPAT_BoxMarginRight, 240),
         {0, 493},
         {{0, 164}, {164, 164}, {328, 165}},
         {}},
        {"Box_Align right",
         [](TableFixture&, TParagraph* t) {
             t->ASet(WPAT_BoxWidth, 720);
             t->ASet(WPAT_Box_Align, 16);
         },
         {293, 300},
         {{293, 100}, {393, 100}, {493, 100}},
         {}},
        {"Box_Align centre",
         [](TableFixture&, TParagraph* t) {
             t->ASet(WPAT_BoxWidth, 720);
             t->ASet(WPAT_Box_Align, 8);
         },
         {146, 300},
         {{146, 100}, {246, 100}, {346, 100}},
         {}},
        {"COLWIDTH",
         cellAttr(0, WPAT_COLWIDTH, 720),
         {0, W},
         {{0, 300}, {300, 146}, {446, 147}},
         {}},
        {"COLWIDTH_PC",
         cellAttr(0, WPAT_COLWIDTH_PC, 2500),
         {0, W},
         {{0, 148}, {148, 222}, {370, 223}},
         {}},
        {"horizontally merged",
         [](TableFixture&, TParagraph* t) {
             // The mark sits on the cell that is swallowed, not on the one that grows: cell 0 gets
             // 197 + 197 = 394 and cell 1 has no frame.
             TableFixture::Cell(t, 0, 1)->prop.insert(paprColMerge);
         },
         {0, W},
         {{0, 394}, {-1, 0}, {394, 199}},
         {}},
        {"cells crossing the usable width are cut",
         [](TableFixture&, TParagraph* t) {
             // Each cell asks for 600 pixels of 593. The first is cut to the usable width and
             // keeps its frame; the other two find no room, lose their frames and are marked
             // paprIsClippedCell.
             for (int c = 0; c < 3; ++c)
                 TableFixture::Cell(t, 0, c)->ASet(WPAT_COLWIDTH, 1440);
         },
         {0, W},
         {{0, W}, {-1, 0}, {-1, 0}},
         {false, true, true}},
        {"wpDontClipCells",
         [](TableFixture& f, TParagraph* t) {
             // Without clipping the first two cells keep 600 pixels each, beyond the table's
             // width, and the last one, which takes the rest, is left with 0 but still has a
             // frame.
             f.SetOption(wpDontClipCells);
             for (int c = 0; c < 3; ++c)
                 TableFixture::Cell(t, 0, c)->ASet(WPAT_COLWIDTH, 1440);
         },
         {0, W},
         {{0, 600}, {600, 600}, {1200, 0}},
         {false, false, false}},
        {"the only row read from HTML: an empty cell takes two screen pixels",
         [](TableFixture& f, TParagraph* t) {
             // The widths come from the content here: "r0c0" needs 40 pixels and gets 40 + 14 =
             // 54, the empty cell gets the 2 x 7 = 14 alone, and the last cell takes 593 - 68 =
             // 525.
             f.SetOption(wpDisableAutosizeTables);
             TableFixture::Row(t, 0)->prop.insert(paprReadFromHTML);
             TableFixture::Cell(t, 0, 1)->SetText(QString(), TWPCharAttr{});
         },
         // The first cell, of one word, takes its content width as well.
         {0, W},
         {{0, 54}, {54, 14}, {68, 525}},
         {}},
        {"the only row read from HTML: a fixed content width below the share",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDisableAutosizeTables);
             TableFixture::Row(t, 0)->prop.insert(paprReadFromHTML);
             // Cells of one word: their least and largest widths are equal
             // (40 and 20 pixels, known from the layout before); the last
             // cell takes the rest.
             TableFixture::Cell(t, 0, 1)->SetText(QStringLiteral("ab"), TWPCharAttr{});
             // Two words have different least and largest widths, but as the last cell this one
             // takes the rest anyway, 593 - 88 = 505.
             TableFixture::Cell(t, 0, 2)->SetText(QStringLiteral("ab cd"), TWPCharAttr{});
             // Laid out once here, so that the layout in the loop below is the second one and
             // finds the content widths of the first. The next case leaves this call out and must
             // give the same frames.
             f.Format();
         },
         {0, W},
         {{0, 54}, {54, 34}, {88, 505}},
         {}},
        {"the only row read from HTML: the widths at the first layout",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDisableAutosizeTables);
             TableFixture::Row(t, 0)->prop.insert(paprReadFromHTML);
             // As above, laid out for the first time: the same widths.
             TableFixture::Cell(t, 0, 1)->SetText(QStringLiteral("ab"), TWPCharAttr{});
             TableFixture::Cell(t, 0, 2)->SetText(QStringLiteral("ab cd"), TWPCharAttr{});
         },
         {0, W},
         {{0, 54}, {54, 34}, {88, 505}},
         {}},
        {"an empty cell of a row not read from HTML shares",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDisableAutosizeTables);
             TableFixture::Cell(t, 0, 1)->SetText(QString(), TWPCharAttr{});
         },
         {0, W},
         {{0, 197}, {197, 197}, {394, 199}},
         {}},
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(1, 3);
        if (c.setup) c.setup(f, t);
        f.Format();
        const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->lineflags, kLineFlagTableBox) << c.name;
        // The table's box record begins one screen pixel right of the table and is that much
        // narrower: a table {0, 593} has a box at x 307, 586 wide. The cells' frames below are
        // compared without such an inset.
        EXPECT_EQ((Span{box->x - TableFixture::TextX - TableFixture::ScreenPixel,
                        box->w + TableFixture::ScreenPixel}),
                  c.table)
            << c.name;
        for (int k = 0; k < 3; ++k) {
            TParagraph* cell = TableFixture::Cell(t, 0, k);
            const TWPVirtPageImageLineRef* fr = f.FrameOf(0, cell);
            const Span got = fr ? Span{fr->x - TableFixture::TextX, fr->w} : Span{-1, 0};
            EXPECT_EQ(got, c.cells[size_t(k)]) << c.name << " cell " << k;
            if (fr) {
                EXPECT_EQ(fr->table_col, k + 1) << c.name;
            }
            // An empty list means that the case says nothing about clipping, not that no cell may
            // be clipped.
            if (!c.clipped.empty()) {
                EXPECT_EQ(cell->prop.contains(paprIsClippedCell), c.clipped[size_t(k)])
                    << c.name << " cell " << k;
            }
        }
    }
}

// A layout also changes attributes. A percentage over 10000 is stored back as 10000. A BoxWidth
// that is too wide is only replaced when the table carries wpstAdjustBoxWidth: 2880 twips are 1200
// pixels, and the 593 usable ones go back as 593 x 1440 / 600 = 1423 twips.
TEST(TableLayout, WidthAttributesWrittenBack) {
    {
        TableFixture f;
        TParagraph* t = f.AddTable(1, 2);
        t->ASet(WPAT_BoxWidth_PC, 10050);
        f.Format();
        EXPECT_EQ(t->AGetDef(WPAT_BoxWidth_PC, 0), 10000);
    }
    {
        // Without the state a too wide BoxWidth stays as it is.
        for (bool adjust : {false, true}) {
            TableFixture f;
            TParagraph* t = f.AddTable(1, 2);
            t->ASet(WPAT_BoxWidth, 2880);
            if (adjust) {
                TParOneParStateSet s = t->State();
                s.insert(wpstAdjustBoxWidth);
                t->SetState(s);
            }
            f.Format();
            EXPECT_EQ(t->AGetDef(WPAT_BoxWidth, 0), adjust ? W * 1440 / 600 : 2880);
            // The state serves one layout only: it must be gone afterwards, whether or not it was
            // set before.
            EXPECT_FALSE(t->State().contains(wpstAdjustBoxWidth));
        }
    }
}

// Column 1 holds 30 characters, the others 3. The test does not fix the widths themselves, only
// their order and that the box and the frames agree with IsWidth().
TEST(TableLayout, AutoSizedTableTakesTheAdaptedWidths) {
    TableFixture f;
    f.ClearOption(wpDisableAutosizeTables);
    TParagraph* t = f.AddTable(2, 3, [](int, int c) { return QString(c == 1 ? 30 : 3, u'x'); });
    f.Format();
    const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->w + TableFixture::ScreenPixel, t->IsWidth());
    // The adapted cell widths are the frames' widths; the wide text gets
    // the widest column.
    std::vector<int32_t> widths;
    for (int k = 0; k < 3; ++k) {
        const TWPVirtPageImageLineRef* fr = f.FrameOf(0, TableFixture::Cell(t, 0, k));
        ASSERT_NE(fr, nullptr);
        if (k < 2) {
            EXPECT_EQ(fr->w, TableFixture::Cell(t, 0, k)->IsWidth());
        }
        widths.push_back(fr->w);
    }
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_GT(widths[1], widths[2]);
}

namespace {

// The rows whose text lines stand on a page, in order, as row numbers;
// repeated rows (flag $40000) with a "+".
QStringList RowsOnPage(const TableFixture& f, TParagraph* table, int32_t page) {
    QStringList out;
    const TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; pg && i < pg->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = pg->LineAt(i);
        if ((l->lineflags & WPLineFlagFrame) || !l->Par || l->Par->ColNr() != 0) continue;
        TParagraph* row = l->Par->ParentRow();
        if (!row || row->ParentPar() != table) continue;
        out << QString::number(row->rownr()) +
                   ((l->lineflags & kLineFlagRepeatedRow) ? QStringLiteral("+") : QString());
    }
    return out;
}

} // namespace

// Page 0 takes 29 rows in each case. With three header rows they are 0 to 28, and page 1 opens
// with copies of 0 to 2 before row 29. With row 0 hidden at the start they are 1 to 29; with a
// footer they are 0 to 27 and the copy of row 39.
TEST(TableLayout, HeaderAndFooterRowsOnEveryPage) {
    struct Case {
        const char* name;
        int headers; // the first rows are header rows
        bool footer; // the last row is a footer row
        std::function<void(TableFixture&)> options;
        QStringList page0Start, page1Start; // the first rows on pages 0 and 1
        QString page0End;                   // the last row on page 0
    };
    const auto none = [](TableFixture&) {};
    const Case cases[] = {
        {"three header rows", 3, false, none, {"0", "1", "2", "3"}, {"0+", "1+", "2+", "29"}, "28"},
        {"wpfNoSecondTableHeaderRows",
         3,
         false,
         [](TableFixture& f) { f.SetOption(wpfNoSecondTableHeaderRows); },
         {"0", "1", "2", "3"},
         {"0+", "29"},
         "28"},
        {"wpfHideFirstTableHeaderRowAtStart",
         3,
         false,
         [](TableFixture& f) { f.SetOption(wpfHideFirstTableHeaderRowAtStart); },
         {"1", "2", "3"},
         {"0+", "1+", "2+", "30"},
         "29"},
        {"wpfNoTableHeaderRows",
         3,
         false,
         [](TableFixture& f) { f.SetOption(wpfNoTableHeaderRows); },
         {"0", "1", "2", "3"},
         {"29", "30"},
         "28"},
        {"footer row on the page", 1, true, none, {"0", "1"}, {"0+", "28"}, "39+"},
        {"wpfNoTableFooterRows",
         1,
         true,
         [](TableFixture& f) { f.SetOption(wpfNoTableFooterRows); },
         {"0", "1"},
         {"0+", "29"},
         "28"},
    };
    for (const Case& c : cases) {
        TableFixture f;
        c.options(f);
        TParagraph* t = f.AddTable(40, 2);
        for (int r = 0; r < c.headers; ++r)
            TableFixture::Row(t, r)->prop.insert(paprIsHeader);
        if (c.footer) TableFixture::Row(t, 39)->prop.insert(paprIsFooter);
        f.Format();
        ASSERT_GE(f.PageCount(), 2) << c.name;
        const QStringList p0 = RowsOnPage(f, t, 0), p1 = RowsOnPage(f, t, 1);
        EXPECT_EQ(p0.mid(0, int(c.page0Start.size())), c.page0Start) << c.name;
        EXPECT_EQ(p1.mid(0, int(c.page1Start.size())), c.page1Start) << c.name;
        EXPECT_EQ(p0.last(), c.page0End) << c.name;
        // The header rows' own lines stay those of their first page.
        for (int r = 0; r < c.headers; ++r)
            for (const TLine& l : TableFixture::Cell(t, r, 0)->Lines)
                EXPECT_EQ(l.PageNum, 0) << c.name;
    }
}

// The last page is where the footer's own row stands, listed as "39", while the copy at a page
// break is "39+". With the option the table ends at row 38.
TEST(TableLayout, FooterRowLeftOutAtTheTableEnd) {
    for (bool hide : {false, true}) {
        TableFixture f;
        if (hide) f.SetOption(wpfHideTableFooterRowAtEnd);
        TParagraph* t = f.AddTable(40, 2);
        TableFixture::Row(t, 0)->prop.insert(paprIsHeader);
        TableFixture::Row(t, 39)->prop.insert(paprIsFooter);
        f.Format();
        ASSERT_GE(f.PageCount(), 2) << hide;
        // At the page break the footer row stands at the bottom either way;
        // at the table's end only without the option.
        EXPECT_EQ(RowsOnPage(f, t, 0).last(), QStringLiteral("39+")) << hide;
        const QStringList last = RowsOnPage(f, t, f.PageCount() - 1);
        ASSERT_FALSE(last.isEmpty());
        EXPECT_EQ(last.last(), hide ? QStringLiteral("38") : QStringLiteral("39")) << hide;
        // The list compares whole strings, so a repeated "39+" would not count as "39" here.
        EXPECT_EQ(last.contains(QStringLiteral("39")), !hide);
    }
}

// Row 28 has 72 characters, 720 pixels in a cell of less than 300, and so is several lines high
// while the other rows have one. The footer is the last row, 29, so what stands of it on page 0 is
// a copy.
TEST(TableLayout, FootersAlignedAtTheBottom) {
    for (bool atBottom : {false, true}) {
        TableFixture f;
        if (atBottom) f.SetOption(wpfAlignTableFootersAtBottom);
        f.AddPar(FullLines(1));
        TParagraph* t = f.AddTable(30, 2, [](int r, int) {
            return r == 28 ? QStringLiteral("abcdefgh ").repeated(8) : QStringLiteral("x");
        });
        TParagraph* footer = TableFixture::Row(t, 29);
        footer->prop.insert(paprIsFooter);
        f.Format();
        auto lines = f.LinesOf(0, TableFixture::Cell(t, 29, 0));
        ASSERT_EQ(lines.size(), 1u) << atBottom;
        EXPECT_EQ(lines[0]->lineflags & kLineFlagRepeatedRow, kLineFlagRepeatedRow);
        // Without the option the footer follows the last row on the page.
        const TWPVirtPage* pg = f.body->GetAPage(0);
        // Bottom edge of the lowest text on the page that is not repeated. Frames are left out
        // because only text lines are compared, and the footer's copy because it is the one whose
        // place is being checked.
        int32_t lowest = 0;
        for (int32_t i = 0; i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (!(l->lineflags & WPLineFlagFrame) && !(l->lineflags & kLineFlagRepeatedRow))
                lowest = std::max(lowest, l->Y + l->h);
        }
        if (atBottom)
            EXPECT_EQ(lines[0]->Y + lines[0]->h, TableFixture::TextY + TableFixture::TextH);
        else
            EXPECT_EQ(lines[0]->Y, lowest);
    }
}

// 870 characters of 10 pixels in a cell under 300 pixels wide need at least 29 lines of 20, that
// is 580 of the 600 pixels of a page. Such a header row is not repeated, and the layout sets
// _IllegalParHeightDuringReformat.
TEST(TableLayout, HeaderRowsTooTallForAPage) {
    TableFixture f;
    TParagraph* t = f.AddTable(40, 2, [](int r, int) {
        return r == 0 ? QStringLiteral("abcdefghi ").repeated(29 * 3) : QStringLiteral("x");
    });
    TableFixture::Row(t, 0)->prop.insert(paprIsHeader);
    f.Format();
    EXPECT_TRUE(f.doc._IllegalParHeightDuringReformat);
    // Nothing repeats; the next pages start a tenth of an inch down.
    ASSERT_GE(f.PageCount(), 3);
    for (int32_t p = 1; p < f.PageCount(); ++p)
        EXPECT_FALSE(RowsOnPage(f, t, p).join(",").contains("+")) << p;
    const QStringList last = RowsOnPage(f, t, f.PageCount() - 1);
    ASSERT_FALSE(last.isEmpty());
    // The row number can be read straight from the list entry because the loop above expects no
    // entry with a "+". The first line of that cell on the last page then gives the top: 300 + 60
    // = 360.
    const TWPVirtPageImageLineRef* first =
        f.LinesOf(f.PageCount() - 1, TableFixture::Cell(t, last.first().toInt(), 0)).front();
    EXPECT_EQ(first->Y, TableFixture::TextY + 600 / 10);
}

// The text takes 200 pixels, the first table 100 and the second 400, together 700 of 600. A kept
// second table moves whole to page 1. In the last case the first table goes with it, and 25 rows
// of 20 pixels still fit on that page.
TEST(TableLayout, KeptTablesMoveOnce) {
    struct Case {
        const char* name;
        std::function<void(TableFixture&, TParagraph*, TParagraph*)> setup;
        int32_t firstTablePage, secondTablePage;
    };
    const Case cases[] = {
        {"not kept: runs over", nullptr, 0, 1},
        {"attribute 93",
         [](TableFixture&, TParagraph*, TParagraph* b) { b->ASet(WPAT_ParKeep, 1); }, 0, 1},
        {"wpfDontBreakTables",
         [](TableFixture& f, TParagraph*, TParagraph*) { f.SetOption(wpfDontBreakTables); }, 0, 1},
        {"the table event keeps it",
         [](TableFixture& f, TParagraph*, TParagraph* b) {
             // The event answers through `keep`, and comparing with b leaves the first table
             // unkept. b is captured by copy because the event runs in Format(), after this setup
             // has returned.
             f.doc.BeforeFormatTable = [b](TWPRTFDataCollectionBase*, TParagraph* t, bool& keep) {
                 keep = t == b;
             };
         },
         0, 1},
        {"adjacent tables move together",
         [](TableFixture& f, TParagraph*, TParagraph*) {
             f.SetOption(wpfDontBreakTables);
             f.SetOption(wpKeepTogetherAdjacentTables);
         },
         1, 1},
    };
    for (const Case& c : cases) {
        TableFixture f;
        f.AddPar(FullLines(10));
        TParagraph* a = f.AddTable(5, 2);
        TParagraph* b = f.AddTable(20, 2);
        if (c.setup) c.setup(f, a, b);
        f.Format();
        auto pageOf = [&](TParagraph* cell) {
            for (int32_t p = 0; p < f.PageCount(); ++p)
                if (!f.LinesOf(p, cell).empty()) return p;
            return -1;
        };
        // The one case without a setup is also the one in which nothing is kept: there the second
        // table starts on page 0 and only runs over to page 1.
        const bool kept = c.setup != nullptr;
        EXPECT_EQ(pageOf(TableFixture::Cell(a, 0, 0)), c.firstTablePage) << c.name;
        // A kept table starts on the next page and stays there whole.
        EXPECT_EQ(pageOf(TableFixture::Cell(b, 0, 0)), kept ? c.secondTablePage : 0) << c.name;
        EXPECT_EQ(pageOf(TableFixture::Cell(b, 19, 0)), 1) << c.name;
        // The first page keeps nothing of a moved table.
        if (kept) {
            EXPECT_EQ(f.FrameOf(0, b), nullptr) << c.name;
        }
    }
}

// Malformed tables still have to end in a usable layout: no exception, a bounded number of pages,
// no negative sizes and no index past the end of its list. maxPages is an upper limit, not the
// expected count; it catches a layout that goes on adding pages.
TEST(TableLayout, HostileTables) {
    struct Case {
        const char* name;
        std::function<void(TableFixture&)> build;
        int32_t maxPages;
    };
    const Case cases[] = {
        {"1,000 columns", [](TableFixture& f) { f.AddTable(3, 1000); }, 3},
        {"1,000 columns of an inch each",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(2, 1000);
             for (TParagraph* row = t->ChildPar(); row; row = row->NextPar())
                 for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                     c->ASet(WPAT_COLWIDTH, 1440);
         },
         1},
        {"cells of width 0",
         [](TableFixture& f) {
             f.SetOption(wpDontClipCells);
             TParagraph* t = f.AddTable(2, 4, [](int, int) { return FullLines(1); });
             // The first cell takes 600 of the 593 pixels here and 1200 in the next row, so the
             // other three have nothing left and still hold 60 characters each.
             TableFixture::Cell(t, 0, 0)->ASet(WPAT_COLWIDTH, 1440);
             TableFixture::Cell(t, 1, 0)->ASet(WPAT_COLWIDTH, 2880);
         },
         20},
        {"maximum row height of 1 twip",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(3, 2, [](int, int) { return FullLines(3); });
             for (TParagraph* row = t->ChildPar(); row; row = row->NextPar())
                 row->ASet(WPAT_BoxMaxHeight, 1);
         },
         1},
        {"vertical merge to the table end",
         [](TableFixture& f) {
             // Only row 0 has text, 2400 characters in each cell, and column 0 is one merged cell
             // over all 40 rows, so the merge has to run over page breaks.
             TParagraph* t =
                 f.AddTable(40, 2, [](int r, int) { return r == 0 ? FullLines(40) : QString(); });
             TableFixture::Cell(t, 0, 0)->prop.insert(paprRowMergeFirst);
             for (int r = 1; r < 40; ++r)
                 TableFixture::Cell(t, r, 0)->prop.insert(paprRowMerge);
         },
         12},
        {"vertical merge past a deleted row",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(4, 2);
             TableFixture::Cell(t, 0, 0)->prop.insert(paprRowMergeFirst);
             for (int r = 1; r < 3; ++r)
                 TableFixture::Cell(t, r, 0)->prop.insert(paprRowMerge);
             // Laid out once before the deletions, so the next layout starts from rows that
             // already had a place. After the first deletion index 2 still exists, since the table
             // began with four rows.
             f.Format();
             TableFixture::Row(t, 1)->DeleteParagraph();
             TableFixture::Row(t, 2)->DeleteParagraph();
         },
         1},
        {"continuation cells without a start",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(2, 3);
             // Cell 0 is marked as continuing a cell to its left and cell 1 as continuing one
             // above, but the first row and column have neither.
             TableFixture::Cell(t, 0, 0)->prop.insert(paprColMerge);
             TableFixture::Cell(t, 0, 1)->prop.insert(paprRowMerge);
         },
         1},
        {"header and footer rows taller than a page",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(
                 30, 2, [](int r, int) { return r < 2 ? FullLines(40) : QStringLiteral("x"); });
             TableFixture::Row(t, 0)->prop.insert(paprIsHeader);
             TableFixture::Row(t, 1)->prop.insert(paprIsFooter);
         },
         12},
        {"50 nested tables",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(1, 2);
             for (int depth = 0; depth < 50; ++depth) {
                 TParagraph* cell = TableFixture::Cell(t, 0, 0);
                 TParagraph* inner = cell->AppendNewTable(true);
                 TableFixture::AddRow(inner, 2, [](int) { return QStringLiteral("deep"); });
                 t = inner;
             }
         },
         // Below a few levels every cell is narrow: each level's text
         // takes a line per character.
         10},
        {"a table without rows and a row without cells",
         [](TableFixture& f) {
             // Turns the body's first paragraph into a table. The next AddTable sees that this is
             // no plain paragraph and appends its own table after it.
             f.AddTable(0, 0);
             TParagraph* t = f.AddTable(2, 2);
             t->AppendNewRow(true);
         },
         1},
    };
    for (const Case& c : cases) {
        TableFixture f;
        c.build(f);
        ASSERT_NO_THROW(f.Format()) << c.name;
        EXPECT_GE(f.PageCount(), 1) << c.name;
        EXPECT_LE(f.PageCount(), c.maxPages) << c.name;
        for (int32_t p = 0; p < f.PageCount(); ++p) {
            const TWPVirtPage* pg = f.body->GetAPage(p);
            for (int32_t i = 0; i < pg->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = pg->LineAt(i);
                EXPECT_GE(l->h, 0) << c.name;
                EXPECT_GE(l->w, 0) << c.name;
                // The link to the next line is an index into the same page's records. Only the
                // upper limit is checked, so a negative value passes.
                EXPECT_LT(l->NextLineNr, pg->LineCount()) << c.name;
                if (!(l->lineflags & WPLineFlagFrame) && l->Par) {
                    EXPECT_LT(l->LineNr, l->Par->Lines.size()) << c.name;
                }
            }
        }
        // A second layout of the same tree gives the same pages.
        const QStringList first = LayoutDump(f.body);
        f.Format();
        EXPECT_EQ(LayoutDump(f.body), first) << c.name;
    }
}

// 28 lines leave 40 of the 600 pixels. Two rows of 20 would need just that, yet with the check on
// they do not count as fitting and the table moves; 26 lines leave 80 and it stays. Without the
// check the table starts on page 0 in the same 40 pixels.
TEST(TableLayout, TableStartThatDoesNotFitBeginsOnTheNextPage) {
    struct Case {
        const char* name;
        int filler;
        bool check; // _CheckTableHeightInFormat
        bool onNextPage;
    };
    const Case cases[] = {
        {"without the check", 28, false, false},
        {"header and first row do not fit", 28, true, true},
        {"they fit", 26, true, false},
    };
    for (const Case& c : cases) {
        TableFixture f;
        f.doc._CheckTableHeightInFormat = c.check;
        f.AddPar(FullLines(c.filler));
        TParagraph* t = f.AddTable(10, 2);
        TableFixture::Row(t, 0)->prop.insert(paprIsHeader);
        f.Format();
        EXPECT_EQ(f.FrameOf(0, t) == nullptr, c.onNextPage) << c.name;
        EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 0, 0)).empty(), c.onNextPage) << c.name;
        // Moved, the header row stands once at the top of the next page.
        if (c.onNextPage) {
            EXPECT_EQ(RowsOnPage(f, t, 1).mid(0, 2), (QStringList{"0", "1"})) << c.name;
        }
    }
}

// A class list on A5 pages with the real font files: two header rows
// repeated on the next page, a footer row, a bottom-aligned and a centred
// column, a horizontally merged cell and a nested table. The page, line and
// paragraph records are compared with the committed dump.
TEST(GoldenTableLayout, ClassListOnA5Pages) {
    TableFixture f;
    kesto::platform::FontFileMeasureDevice device;
    f.engine.Device = &device;
    TTextHeader* h = f.doc.Header();
    h->SetPageWidth(8391);
    h->SetPageHeight(11906);
    h->SetLeftMargin(1134);
    h->SetRightMargin(1134);
    h->SetTopMargin(1134);
    h->SetBottomMargin(1134);
    const TWPCharAttr arial = f.Attr(QStringLiteral("Arial"), 1000);
    uint32_t a = 0;
    f.props()->Attributes()->SetCharAttr(a, arial);
    f.AddPar(QStringLiteral("Klasse 4b – Leistungsübersicht"),
             f.Attr(QStringLiteral("Arial"), 1400));
    const QString names[] = {QStringLiteral("Anna Bäcker"), QStringLiteral("Jonas Groß"),
                             QStringLiteral("Lea Müller-Lüdenscheidt"),
                             QStringLiteral("Ömer Yılmaz")};
    TParagraph* t = f.body->AppendNewPar(true);
    t->SetParagraphType(wpIsTable);
    auto row = [&](const QStringList& texts) {
        TParagraph* r = t->AppendNewRow(true);
        for (const QString& s : texts)
            r->AppendNewCell(true)->InsertQuickly(0, s, a);
        return r;
    };
    row({QStringLiteral("Leistungen im ersten Halbjahr"), QString(), QString()})
        ->prop.insert(paprIsHeader);
    // The title is in cell 0; the two empty cells after it are merged into it, so it spans the
    // table.
    TableFixture::Cell(t, 0, 1)->prop.insert(paprColMerge);
    TableFixture::Cell(t, 0, 2)->prop.insert(paprColMerge);
    row({QStringLiteral("Name"), QStringLiteral("Bemerkung"), QStringLiteral("Note")})
        ->prop.insert(paprIsHeader);
    for (int i = 0; i < 24; ++i)
        row({names[i % 4],
             QStringLiteral("arbeitet im Unterricht mit, Hausaufgaben ").repeated(1 + i % 3),
             QString::number(1 + i % 5)});
    row({QStringLiteral("Durchschnitt"), QString(), QStringLiteral("2,4")})
        ->prop.insert(paprIsFooter);
    // 27 rows: two header rows, 24 pupils and the footer. Column 1 gets no width and takes what
    // the 1800 and 700 twips of its neighbours leave.
    for (int r = 0; r < 27; ++r) {
        TableFixture::Cell(t, r, 0)->ASet(WPAT_COLWIDTH, 1800);
        TableFixture::Cell(t, r, 2)->ASet(WPAT_COLWIDTH, 700);
        // The alignment changes from row to row within this one column: 2 in odd rows, 1 in even
        // ones.
        TableFixture::Cell(t, r, 2)->ASet(WPAT_VertAlignment, r % 2 ? 2 : 1);
    }
    TParagraph* inner = TableFixture::Cell(t, 5, 1)->AppendNewTable(true);
    TParagraph* innerRow = inner->AppendNewRow(true);
    for (const QString& s : {QStringLiteral("mündlich"), QStringLiteral("schriftlich")})
        innerRow->AppendNewCell(true)->InsertQuickly(0, s, a);
    f.AddPar(QStringLiteral("Stand: Dezember"), arial);
    f.Format();
    ASSERT_GE(f.PageCount(), 2);
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/layout_table_class_list.txt"),
                      LayoutDump(f.body).join('\n') + '\n');
}

// The table is longer than a page, so it cannot be kept whole, and it moves only when the option
// asks for a new page anyway. Unmoved it takes 19, 30 and 11 rows on the three pages; moved, it
// takes 30 and 30 on the last two.
TEST(TableLayout, KeptTableOverTwoPagesMovesOnlyWithAlwaysNewPage) {
    for (bool always : {false, true}) {
        TableFixture f;
        if (always) f.SetOption(wpKeepTogetherAlwaysNewPage);
        f.AddPar(FullLines(10));
        TParagraph* t = f.AddTable(60, 2);
        t->ASet(WPAT_ParKeep, 1);
        f.Format();
        // 19 rows fit below the text, 30 on a page: the table ends on the
        // third page; moved, it starts on the second.
        EXPECT_EQ(f.FrameOf(0, t) == nullptr, always);
        EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 0, 0)).empty(), always);
        // Row 19 is the first one on page 1 when rows 0 to 18 stayed on page 0.
        EXPECT_FALSE(f.LinesOf(1, TableFixture::Cell(t, always ? 0 : 19, 0)).empty());
    }
}

// Without the object the table follows the line of text at 300 + 20 = 320. The object leaves only
// 300 of the 600 pixels free on its right, too few for the table, so the table's box starts one
// pixel below the object's bottom edge.
TEST(TableLayout, AFloatingObjectPushesTheTableDown) {
    for (bool object : {false, true}) {
        TableFixture f;
        TParagraph* p = f.body->FirstPar();
        // The text also makes AddTable append: an empty first paragraph standing alone would
        // itself be turned into the table.
        p->SetText(QStringLiteral("x"), TWPCharAttr{});
        if (object) {
            // 300 x 200 pixels below the paragraph's line; text may flow on
            // its right, the table needs the whole width.
            TWPTextObj* obj = p->InsertNewObject(0, wpobjImage, false, false, 0);
            obj->SetWidth(720);
            obj->SetHeight(480);
            TWPTextObjModes m = obj->Mode();
            m.insert(wpobjRelativeToParagraph);
            obj->SetMode(m);
            obj->SetPositionMode(wpotPar);
            obj->SetWrap(wpwrRight);
            obj->SetRelX(0);
            obj->SetRelY(0);
        }
        TParagraph* t = f.AddTable(2, 2);
        f.Format();
        const TWPVirtPage* page = f.body->GetAPage(0);
        const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
        ASSERT_NE(box, nullptr);
        if (!object) {
            EXPECT_EQ(box->Y, TableFixture::TextY + TableFixture::LineH);
            continue;
        }
        ASSERT_EQ(page->ImageRefCount(), 1);
        const TWPVirtPageImage* img = page->GetImageRef(0);
        EXPECT_EQ(box->Y, img->y + img->h + 1);
        EXPECT_GT(f.FrameOf(0, TableFixture::Cell(t, 0, 0))->Y, img->y + img->h);
    }
}

// A table in a cell that runs onto further pages repeats its own header
// rows there, below the header rows of the table around it.
TEST(TableLayout, NestedTableRepeatsItsOwnHeaderRows) {
    struct Case {
        const char* name;
        int outerHeaders, innerHeaders;
        // Rows on page 1, top down: "o" + row of the outer table, "i" + row
        // of the inner one, "+" for a repeated row (the first four).
        QStringList page1Start;
    };
    const Case cases[] = {
        {"both tables", 1, 2, {"o0+", "i0+", "i1+", "i28"}},
        {"only the inner table", 0, 2, {"i0+", "i1+", "i28"}},
        {"only the outer table", 1, 0, {"o0+", "i28", "i29"}},
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* outer = f.AddTable(
            2, 1, [](int r, int) { return r == 0 ? QStringLiteral("head") : QString(); });
        for (int r = 0; r < c.outerHeaders; ++r)
            TableFixture::Row(outer, r)->prop.insert(paprIsHeader);
        TParagraph* inner = TableFixture::Cell(outer, 1, 0)->AppendNewTable(true);
        for (int r = 0; r < 60; ++r)
            TableFixture::AddRow(inner, 2, [r](int) { return QString::number(r); });
        for (int r = 0; r < c.innerHeaders; ++r)
            TableFixture::Row(inner, r)->prop.insert(paprIsHeader);
        f.Format();
        ASSERT_GE(f.PageCount(), 2) << c.name;
        const TWPVirtPage* pg = f.body->GetAPage(1);
        struct Found {
            int32_t y;
            QString name;
        };
        std::vector<Found> found;
        for (int32_t i = 0; i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if ((l->lineflags & WPLineFlagFrame) || !l->Par || l->Par->ColNr() != 0) continue;
            TParagraph* row = l->Par->ParentRow();
            if (!row) continue;
            const QString plus = (l->lineflags & kLineFlagRepeatedRow) ? "+" : "";
            // The outer cell around the inner table has no text of its own; asking for characters
            // keeps an empty line of it out of the list.
            if (row->ParentPar() == outer && l->Par->CharCount > 0)
                found.push_back({l->Y, "o" + QString::number(row->rownr()) + plus});
            else if (row->ParentPar() == inner)
                found.push_back({l->Y, "i" + QString::number(row->rownr()) + plus});
        }
        // Sorted by height, so the test does not rely on the records standing in order from top to
        // bottom. Rows at the same height stay side by side, and the strict comparison below then
        // reports them.
        std::stable_sort(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.y < b.y; });
        QStringList names;
        for (const Found& x : found)
            names << x.name;
        EXPECT_EQ(names.mid(0, int(c.page1Start.size())), c.page1Start) << c.name;
        // Each row stands below the one before it: nothing is painted over.
        for (size_t k = 1; k < found.size(); ++k)
            EXPECT_GT(found[k].y, found[k - 1].y) << c.name << " " << found[k].name.toStdString();
        // The inner table's own rows keep the lines of their first page.
        for (int r = 0; r < c.innerHeaders; ++r)
            for (const TLine& l : TableFixture::Cell(inner, r, 0)->Lines)
                EXPECT_EQ(l.PageNum, 0) << c.name;
    }
}

// A complete format lays out every paragraph of the block, the table, its
// rows and its cells among them: none of them is left marked for another
// layout pass (which the next reformat would spend on them again).
TEST(TableLayout, ACompleteFormatLeavesNoParagraphMarked) {
    struct Case {
        const char* name;
        std::function<void(TableFixture&)> build;
    };
    const Case cases[] = {
        {"a table between texts",
         [](TableFixture& f) {
             f.AddPar(QStringLiteral("before"));
             f.AddTable(3, 2);
             f.AddPar(QStringLiteral("after"));
         }},
        {"a table over two pages with a header row",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(40, 2);
             TableFixture::Row(t, 0)->prop.insert(paprIsHeader);
         }},
        {"a table in a cell",
         [](TableFixture& f) {
             TParagraph* t = f.AddTable(2, 2);
             TParagraph* inner = TableFixture::Cell(t, 1, 1)->AppendNewTable(true);
             TableFixture::AddRow(inner, 2, [](int c) { return QStringLiteral("in%1").arg(c); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture f;
        c.build(f);
        f.Format();
        QStringList marked;
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprMustInit) || p->prop.contains(paprMustReformat))
                marked << QStringLiteral("%1 \"%2\"").arg(int(p->ParagraphType())).arg(p->Text());
        EXPECT_TRUE(marked.isEmpty()) << marked.join(QStringLiteral(", ")).toStdString();
    }
}

// A table is one paragraph of the outermost level, so without a safe point
// between its rows the positions of all its rows stayed live however long
// it was. Laid out with a budget of 0 (every array but the newest is packed
// at each safe point), the rows laid out before are packed, and the table
// comes out exactly as one laid out without packing.
TEST(TableLayout, RowsLaidOutBeforeArePackedBetweenRows) {
    // Sets the budget for its scope and gives the old one back. The setting is shared by all
    // documents, so the tests after this one must not see the 0.
    struct Budget {
        explicit Budget(size_t bytes) : old(WPCharPosLiveBudget()) {
            WPCharPosLiveBudget() = bytes;
        }
        ~Budget() { WPCharPosLiveBudget() = old; }
        size_t old;
    };
    struct Case {
        const char* name;
        std::function<TParagraph*(TableFixture&)> build;
    };
    // Repeats the words one to four times, by (r + c) % 4: cell 0 has four in row 3 and one in row
    // 4. Rows therefore differ in height.
    const auto words = [](int r, int c) {
        return QStringLiteral("Zeile %1 Spalte %2 ").arg(r).arg(c).repeated(1 + (r + c) % 4);
    };
    // In the last case 20 lines and 20 rows need 800 of the 600 pixels, so the table moves to page
    // 1. Rows that were already placed on page 0, and may have been packed, then have to be placed
    // again.
    const Case cases[] = {
        {"rows of one line", [](TableFixture& f) { return f.AddTable(40, 3); }},
        {"rows of several lines over pages",
         [&](TableFixture& f) { return f.AddTable(40, 2, words); }},
        {"header rows repeated on every page",
         [&](TableFixture& f) {
             TParagraph* t = f.AddTable(60, 2, words);
             for (int r = 0; r < 2; ++r)
                 TableFixture::Row(t, r)->prop.insert(paprIsHeader);
             return t;
         }},
        {"a kept table moved to the next page",
         [&](TableFixture& f) {
             for (int i = 0; i < 20; ++i)
                 f.AddPar(QStringLiteral("davor %1").arg(i));
             TParagraph* t = f.AddTable(20, 2);
             t->ASet(WPAT_ParKeep, 1);
             return t;
         }},
    };
    // The cells' records, read only after the packed ones are counted.
    const auto cells = [](TParagraph* table) {
        std::vector<TParagraph*> out;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
            for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                out.push_back(c);
        return out;
    };
    const auto records = [](const std::vector<TParagraph*>& list) {
        std::vector<std::vector<TWPCharPos>> out;
        for (const TParagraph* p : list)
            out.emplace_back(p->CharPos.begin(), p->CharPos.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture live;
        TParagraph* liveTable = c.build(live);
        live.Format();
        TableFixture packed;
        TParagraph* packedTable = c.build(packed);
        {
            // The budget is 0 only while this layout runs; the block ends it before anything is
            // counted or compared.
            const Budget none(0);
            packed.Format();
        }
        const std::vector<TParagraph*> packedCells = cells(packedTable);
        size_t packedCount = 0;
        for (const TParagraph* p : packedCells)
            packedCount += p->CharPos.IsPacked() ? 1 : 0;
        // More than half, not all: the newest array stays live, and the count only has to show
        // that packing went on between the rows.
        EXPECT_GT(packedCount, packedCells.size() / 2);
        EXPECT_EQ(LayoutDump(packed.body), LayoutDump(live.body));
        EXPECT_TRUE(records(packedCells) == records(cells(liveTable)));
    }
}
