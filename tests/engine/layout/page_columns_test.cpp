// Text columns asked for by paragraphs (COLUMNS, COLUMN_X, COLFLAGS): the
// text area below the text before them is divided into columns, the text
// flows from one column into the next and on to the next page, a paragraph
// without columns goes on below the lowest column, and the line between
// columns is painted (fixed-metric device: characters 10 x 20 pixels at
// 600 dpi, text area 600 x 600 pixels at (300, 300)).
#include "paint_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/page_columns.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

namespace {

// A word of 28 letters and a blank, `count` times: one line each in a
// column of 288 pixels, two a line across the text area.
QString ColumnLines(int count) {
    return QStringLiteral("abcdefghijklmnopqrstuvwxyzab ").repeated(count);
}

void AskColumns(TParagraph* p, int count, int spaceTw, bool line) {
    p->ASet(WPAT_COLUMNS, count);
    p->ASet(WPAT_COLUMN_X, spaceTw);
    if (line) p->ASet(WPAT_COLFLAGS, kColFlagLineBetween);
}

// The x positions of the lines of `par` on `page`.
std::set<int32_t> LineXs(const FormatFixture& f, const TParagraph* par, int32_t page) {
    std::set<int32_t> xs;
    const TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; pg && i < pg->LineCount(); ++i)
        if (pg->LineAt(i)->Par == par) xs.insert(pg->LineAt(i)->x);
    return xs;
}

} // namespace

TEST(PageColumns, ParagraphsFlowThroughTheColumnsTheyAskFor) {
    struct Case {
        const char* name;
        int columns;
        int spaceTw;
        int lines; // lines of the column text
        int pages; // pages the columns take
        std::set<int32_t> xs;
    };
    // Two columns 24 pixels (57 twips) apart: each (600 - 24) / 2 = 288
    // wide; three columns 48 pixels apart: each 168 wide.
    const Case cases[] = {
        {"one column", 1, 0, 20, 1, {300}},
        {"two columns, the first one partly", 2, 58, 10, 1, {300}},
        {"two columns", 2, 58, 40, 1, {300, 612}},
        {"two columns over two pages", 2, 58, 100, 2, {300, 612}},
        {"three columns (a word takes two lines)", 3, 115, 30, 1, {300, 516, 732}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        // The flow alone: the columns are not balanced here.
        TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
        o.insert(wpDisableBalancedColumns);
        f.doc.SetFormatOptionsEx2(o);
        TParagraph* intro = f.body->FirstPar();
        intro->SetText(QStringLiteral("Einleitung"), TWPCharAttr{});
        TParagraph* text = f.AddPar(ColumnLines(c.lines));
        AskColumns(text, c.columns, c.spaceTw, false);
        // Text after columns that reach the page's end goes on on the next
        // page.
        const bool fills = c.columns > 1 && c.lines > 20;
        TParagraph* after = fills ? nullptr : f.AddPar(QStringLiteral("Danach"));
        f.Layout();
        ASSERT_EQ(f.body->_PageListCount(), c.pages);
        // The text before the columns stands across the page.
        EXPECT_EQ(LineXs(f, intro, 0), std::set<int32_t>({300}));
        EXPECT_EQ(LineXs(f, text, 0), c.xs);
        const TWPVirtPage* first = f.body->GetAPage(0);
        int32_t lowest = 0;
        for (int32_t i = 0; i < first->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = first->LineAt(i);
            if (l->Par != text) continue;
            // Every column starts below the text before it.
            EXPECT_GE(l->Y, 320);
            EXPECT_LE(l->x + l->w, 900);
            EXPECT_LE(l->w, 600 / c.columns);
            lowest = std::max(lowest, l->Y + l->h);
        }
        // The columns start side by side, at one height.
        std::set<int32_t> tops;
        for (int32_t x : c.xs) {
            int32_t top = INT32_MAX;
            for (int32_t i = 0; i < first->LineCount(); ++i)
                if (first->LineAt(i)->Par == text && first->LineAt(i)->x == x)
                    top = std::min(top, first->LineAt(i)->Y);
            tops.insert(top);
        }
        EXPECT_EQ(tops.size(), 1u);
        if (c.pages > 1) {
            // The columns go on on the next page, from its top.
            EXPECT_EQ(LineXs(f, text, 1), c.xs);
            EXPECT_EQ(f.Line(1, 0)->Y, 300);
        } else if (after) {
            // The paragraph after them stands below the lowest column,
            // across the page.
            ASSERT_FALSE(after->Lines.empty());
            EXPECT_EQ(LineXs(f, after, 0), std::set<int32_t>({300}));
            for (int32_t i = 0; i < first->LineCount(); ++i)
                if (first->LineAt(i)->Par == after) {
                    EXPECT_GE(first->LineAt(i)->Y, lowest);
                }
        }
        // A second layout gives the same pages.
        const int32_t count = first->LineCount();
        f.Layout();
        EXPECT_EQ(f.body->GetAPage(0)->LineCount(), count);
        EXPECT_EQ(LineXs(f, text, 0), c.xs);
    }
}

TEST(PageColumns, TheLineBetweenColumnsIsPaintedWhereAsked) {
    for (bool line : {false, true}) {
        SCOPED_TRACE(line ? "with line" : "without line");
        PaintFixture f;
        TParagraph* text = f.body->FirstPar();
        text->SetText(ColumnLines(45), TWPCharAttr{});
        AskColumns(text, 2, 58, line);
        f.Layout();
        auto canvas = f.Paint();
        // A bar in the middle of the gap (x 588 to 612), from the top of the
        // columns down to their lowest line.
        int bars = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->rect.left() >= 590 && r->rect.right() <= 610 && r->rect.top() == 300 &&
                r->rect.height() >= 15 * 20)
                ++bars;
        EXPECT_EQ(bars, line ? 1 : 0);
    }
}

// Settings no text fits: at most as many columns as leave a quarter inch
// (150 pixels) each, the space shrunk where it takes all room; the layout
// ends and the text stays whole.
TEST(PageColumns, HostileSettings) {
    struct Case {
        int columns, spaceTw;
        size_t most; // columns at most
    };
    const Case cases[] = {{-5, 720, 1}, {1000, 720, 3}, {20, 100000, 4}, {3, -50, 3}, {2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " " + std::to_string(c.spaceTw));
        PaintFixture f;
        TParagraph* text = f.body->FirstPar();
        text->SetText(QStringLiteral("abc ").repeated(200), TWPCharAttr{});
        text->ASet(WPAT_COLUMNS, c.columns);
        text->ASet(WPAT_COLUMN_X, c.spaceTw);
        f.Layout();
        ASSERT_GE(f.body->_PageListCount(), 1);
        std::set<int32_t> xs;
        int32_t chars = 0;
        for (int32_t p = 0; p < f.body->_PageListCount(); ++p) {
            const TWPVirtPage* pg = f.body->GetAPage(p);
            for (int32_t i = 0; i < pg->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = pg->LineAt(i);
                if (l->Par != text) continue;
                if (p == 0) xs.insert(l->x);
                EXPECT_GE(l->w, 150);
                EXPECT_LE(l->x + l->w, 900);
            }
        }
        for (const TLine& l : text->Lines)
            chars += l.CharPLen;
        EXPECT_EQ(chars, text->CharCount);
        EXPECT_GE(xs.size(), 1u);
        EXPECT_LE(xs.size(), c.most);
    }
}

// A paragraph that starts a column (a column break before it) goes on in
// the next column; from the last column, and where the text runs in one
// column, on the next page; at the top of a column it stays there.
TEST(PageColumns, AColumnBreakStartsTheNextColumn) {
    struct Case {
        const char* name;
        int columns;
        int linesBefore; // lines of the column text before the break
        int32_t page;    // where the paragraph after the break starts
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {"from the first column", 2, 3, 0, 612, 320},
        {"at the top of the columns", 2, 0, 0, 300, 320},
        {"from the last column", 2, 40, 1, 300, 300},
        {"in one column", 1, 6, 1, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        f.body->FirstPar()->SetText(QStringLiteral("Einleitung"), TWPCharAttr{});
        if (c.linesBefore > 0)
            AskColumns(f.AddPar(ColumnLines(c.linesBefore)), c.columns, 58, false);
        TParagraph* broken = f.AddPar(ColumnLines(2));
        AskColumns(broken, c.columns, 58, false);
        broken->prop.insert(paprNewColumn);
        f.Layout();
        const TWPVirtPage* pg = f.body->GetAPage(c.page);
        ASSERT_NE(pg, nullptr);
        const TWPVirtPageImageLineRef* first = nullptr;
        for (int32_t i = 0; i < pg->LineCount() && !first; ++i)
            if (pg->LineAt(i)->Par == broken) first = pg->LineAt(i);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->x, c.x);
        EXPECT_EQ(first->Y, c.y);
        EXPECT_EQ(broken->pagenr, c.page);
        // Laid out again, it stays where it went.
        f.Layout();
        EXPECT_EQ(broken->pagenr, c.page);
        EXPECT_EQ(LineXs(f, broken, c.page).count(c.x), 1u);
    }
}

namespace {

// How many lines of `par` stand at each x on `page`.
std::map<int32_t, int> LinesPerColumn(const FormatFixture& f, const TParagraph* par, int32_t page) {
    std::map<int32_t, int> n;
    const TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; pg && i < pg->LineCount(); ++i)
        if (pg->LineAt(i)->Par == par) ++n[pg->LineAt(i)->x];
    return n;
}

} // namespace

// Columns that end (the text after them asks for none, or the text ends)
// end level: the lines of their last page are shared out so that no column
// is more than a line longer than the others, the first ones the longer;
// text after them starts below the longest. Balancing can be switched off.
TEST(PageColumns, TheLastColumnsOfASectionEndLevel) {
    struct Case {
        const char* name;
        int columns;
        int lines;    // lines of the column text (29 letters each)
        bool after;   // a paragraph without columns follows
        bool disable; // wpDisableBalancedColumns
        int32_t page; // the page of the columns' end
        std::map<int32_t, int> perColumn;
    };
    // Two columns 288 pixels wide, three 168 wide (a word takes two
    // lines); 29 lines a column below the introduction, 30 on a page.
    const Case cases[] = {
        {"at the document's end", 2, 10, false, false, 0, {{300, 5}, {612, 5}}},
        {"odd count, before a paragraph without columns",
         2,
         11,
         true,
         false,
         0,
         {{300, 6}, {612, 5}}},
        {"three columns", 3, 7, true, false, 0, {{300, 5}, {516, 5}, {732, 4}}},
        {"on the second page of the columns", 2, 70, true, false, 1, {{300, 6}, {612, 6}}},
        {"switched off", 2, 10, true, true, 0, {{300, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        if (c.disable) {
            TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
            o.insert(wpDisableBalancedColumns);
            f.doc.SetFormatOptionsEx2(o);
        }
        f.body->FirstPar()->SetText(QStringLiteral("Einleitung"), TWPCharAttr{});
        TParagraph* text = f.AddPar(ColumnLines(c.lines));
        AskColumns(text, c.columns, c.columns == 3 ? 115 : 58, false);
        TParagraph* after = c.after ? f.AddPar(QStringLiteral("Danach")) : nullptr;
        f.Layout();
        ASSERT_EQ(f.body->_PageListCount(), c.page + 1);
        EXPECT_EQ(LinesPerColumn(f, text, c.page), c.perColumn);
        int32_t lowest = 0;
        const TWPVirtPage* pg = f.body->GetAPage(c.page);
        for (int32_t i = 0; i < pg->LineCount(); ++i)
            if (pg->LineAt(i)->Par == text)
                lowest = std::max(lowest, pg->LineAt(i)->Y + pg->LineAt(i)->h);
        if (after) {
            ASSERT_EQ(after->LineCount(), 1);
            EXPECT_EQ(LinesPerColumn(f, after, c.page), (std::map<int32_t, int>{{300, 1}}));
            for (int32_t i = 0; i < pg->LineCount(); ++i)
                if (pg->LineAt(i)->Par == after) {
                    EXPECT_EQ(pg->LineAt(i)->Y, lowest);
                }
        }
        // Every character laid out once.
        int32_t chars = 0;
        for (const TLine& l : text->Lines)
            chars += l.CharPLen;
        EXPECT_EQ(chars, text->CharCount);
        // A second layout gives the same.
        f.Layout();
        EXPECT_EQ(f.body->_PageListCount(), c.page + 1);
        EXPECT_EQ(LinesPerColumn(f, text, c.page), c.perColumn);
    }
}

// Columns of their own widths (a section's column widths): each column as
// wide as given, the space after it as given; widths that do not fit the
// text area are scaled down together.
TEST(PageColumns, ColumnsOfTheirOwnWidths) {
    struct Case {
        const char* name;
        TWPColumnWidths widths;                          // twips
        std::vector<std::pair<int32_t, int32_t>> places; // x, w in pixels
    };
    // The text area: 600 pixels from x 300 (1440 twips at 600 dpi).
    const Case cases[] = {
        {"narrow and wide", {{480, 96}, {864, 0}}, {{300, 200}, {540, 360}}},
        {"three", {{360, 48}, {360, 48}, {576, 0}}, {{300, 150}, {470, 150}, {640, 240}}},
        {"too wide: scaled", {{1440, 0}, {1440, 0}}, {{300, 300}, {600, 300}}},
        {"a column too narrow: equal", {{24, 0}, {1400, 0}}, {{300, 300}, {600, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        f.body->FirstPar()->SetText(QStringLiteral("x"), TWPCharAttr{});
        f.Layout();
        TWPVirtPage* page = f.body->GetAPage(0);
        TWPColumnSetting s;
        s.count = int32_t(c.widths.size());
        s.widths = c.widths;
        const int32_t at = WPStartColumns(page, 0, 300, s);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t i = at; i < page->FreeRectCount(); ++i)
            got.emplace_back(page->FreePageRects()[size_t(i)].x,
                             page->FreePageRects()[size_t(i)].w);
        EXPECT_EQ(got, c.places);
        EXPECT_TRUE(WPColumnsMatch(page, at, s));
        TWPColumnSetting equal = s;
        equal.widths.clear();
        EXPECT_EQ(WPColumnsMatch(page, at, equal), c.places.front().second == 300);
    }
}
