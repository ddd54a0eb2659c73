// The row level: cells side by side, row heights with their limits,
// vertical alignment and merges, rows across a page break, the keep rule
// of rows and the placeholders of data-grid rows.
#include "table_fixture.h"

#include "layout_dump.h"

#include "engine/document/document_collection.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/number_styles.h"

#include <gtest/gtest.h>

#include <set>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A cell's text of `n` lines in a cell of a third of the text width
// (19 characters a line).
QString CellLines(int n) {
    return QStringLiteral("abcdefgh ").repeated(2 * n);
}

} // namespace

TEST(TableRows, CellsSideBySideAndRowsBelowEachOther) {
    TableFixture f;
    TParagraph* t = f.AddTable(
        2, 3, [](int r, int c) { return r == 0 && c == 1 ? CellLines(3) : QStringLiteral("x"); });
    f.Format();
    const int32_t top = TableFixture::TextY + 2; // below the table frame's padding
    // Row 0: every cell starts at the row top; the row is as high as its
    // tallest cell and its frames are closed there.
    for (int c = 0; c < 3; ++c) {
        TParagraph* cell = TableFixture::Cell(t, 0, c);
        auto lines = f.LinesOf(0, cell);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front()->Y, top) << c;
        EXPECT_EQ(lines.front()->table_col, c + 1);
        const TWPVirtPageImageLineRef* fr = f.FrameOf(0, cell);
        ASSERT_NE(fr, nullptr);
        EXPECT_EQ(fr->lineflags, kLineFlagCellBox | kLineFlagClosedFrame);
        EXPECT_EQ(fr->Y, top);
        EXPECT_EQ(fr->h, 3 * TableFixture::LineH) << c;
    }
    EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 0, 1)).size(), 3u);
    // Row 1 starts at row 0's bottom.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 1, c))->Y, top + 3 * TableFixture::LineH);
    // The table frame reaches the last row's bottom; _LastCellNr is the
    // index of the last row's first cell frame.
    const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
    EXPECT_EQ(box->Y + box->h, top + 4 * TableFixture::LineH);
    const TWPVirtPage* page = f.body->GetAPage(0);
    EXPECT_EQ(page->LineAt(page->_LastCellNr)->Par, TableFixture::Cell(t, 1, 0));
    // A paragraph after the table starts below it.
    TParagraph* after = f.AddPar(QStringLiteral("after"));
    f.Format();
    ASSERT_EQ(f.LinesOf(0, after).size(), 1u);
    EXPECT_EQ(f.LinesOf(0, after).front()->Y, top + 4 * TableFixture::LineH);
    // An inactive cell's frame is marked as such ($40013); its neighbours'
    // are not.
    TableFixture::Cell(t, 1, 1)->prop.insert(paprInActive);
    f.Format();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 1, c))->lineflags,
                  (c == 1 ? 0x40013u : 0x13u) | kLineFlagClosedFrame)
            << c;
}

TEST(TableRows, HeightLimits) {
    struct Case {
        const char* name;
        int32_t minTw, maxTw; // row attributes, 0: none
        int textLines;
        bool keepOverflow; // wpfDontHideOverflowLinesInTableCells
        int32_t height;    // of the row
        size_t records;    // line records of the text cell
    };
    const Case cases[] = {
        {"no limits", 0, 0, 5, false, 100, 5},
        {"minimum raises the row", 720, 0, 5, false, 300, 5},
        {"maximum cuts the row, lines beyond get no records", 0, 120, 5, false, 50, 3},
        {"overflow lines kept", 0, 120, 5, true, 50, 5},
        {"within 1/25 inch of the maximum: not cut", 0, 216, 5, false, 100, 5},
        {"a maximum of 1 twip is no pixel: no limit", 0, 1, 5, false, 100, 5},
        {"minimum never above the maximum", 1440, 240, 1, false, 100, 1},
    };
    for (const Case& c : cases) {
        TableFixture f;
        if (c.keepOverflow) f.SetOption(wpfDontHideOverflowLinesInTableCells);
        TParagraph* t = f.AddTable(1, 3, [&](int, int col) {
            return col == 0 ? CellLines(c.textLines) : QStringLiteral("x");
        });
        TParagraph* row = TableFixture::Row(t, 0);
        if (c.minTw) row->ASet(WPAT_BoxMinHeight, c.minTw);
        if (c.maxTw) row->ASet(WPAT_BoxMaxHeight, c.maxTw);
        f.Format();
        const TWPVirtPageImageLineRef* fr = f.FrameOf(0, TableFixture::Cell(t, 0, 2));
        ASSERT_NE(fr, nullptr) << c.name;
        EXPECT_EQ(fr->h, c.height) << c.name;
        EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 0, 0)).size(), c.records) << c.name;
        // The page's line records stay consistent: the cut lines' paragraph
        // records no longer point at a page line.
        const TWPVirtPage* page = f.body->GetAPage(0);
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = page->LineAt(i);
            if (l->lineflags & WPLineFlagFrame) continue;
            EXPECT_EQ(l->Par->Lines[l->LineNr].PageLineNr, i + 1) << c.name;
        }
    }
}

TEST(TableRows, VerticalAlignmentMovesTheTextDown) {
    struct Case {
        int32_t align;
        int textLines; // of the aligned cell; its neighbour has 5
        int32_t shift;
    };
    const Case cases[] = {
        {0, 1, 0}, {2, 1, 80}, {1, 1, 40}, {1, 2, 30}, {2, 2, 60}, {2, 5, 0},
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(1, 3, [&](int, int col) {
            return col == 0   ? CellLines(5)
                   : col == 1 ? CellLines(c.textLines)
                              : QStringLiteral("x");
        });
        TParagraph* cell = TableFixture::Cell(t, 0, 1);
        cell->ASet(WPAT_VertAlignment, c.align);
        f.Format();
        auto lines = f.LinesOf(0, cell);
        ASSERT_EQ(lines.size(), size_t(c.textLines)) << c.align;
        // The first line keeps its place and draws its text lower; the
        // others move down.
        EXPECT_EQ(lines[0]->Y, TableFixture::TextY + 2) << c.align;
        EXPECT_EQ(lines[0]->tybase, 16 + c.shift) << c.align;
        EXPECT_EQ(lines[0]->h, TableFixture::LineH + c.shift) << c.align;
        for (size_t k = 1; k < lines.size(); ++k)
            EXPECT_EQ(lines[k]->Y, TableFixture::TextY + 2 + int32_t(k) * 20 + c.shift) << c.align;
    }
    // Never with wpfIgnoreVertAlignment.
    TableFixture f;
    f.SetOption(wpfIgnoreVertAlignment);
    TParagraph* t = f.AddTable(
        1, 2, [&](int, int col) { return col == 0 ? CellLines(5) : QStringLiteral("x"); });
    TableFixture::Cell(t, 0, 1)->ASet(WPAT_VertAlignment, 2);
    f.Format();
    EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 0, 1)).front()->tybase, 16);
}

// A cell merged down over two rows is aligned within the whole merge once,
// not first within its first row and then again.
TEST(TableRows, VerticalAlignmentOfAMergedCell) {
    struct Case {
        int32_t align;
        int32_t textTop; // below the merged cell's top
    };
    // The rows are 60 pixels high (three lines beside), the text 20.
    const Case cases[] = {{0, 0}, {1, 50}, {2, 100}};
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(2, 3, [](int r, int col) {
            return col == 1   ? CellLines(3)
                   : col == 2 ? QStringLiteral("x")
                   : r == 0   ? QStringLiteral("M")
                              : QString();
        });
        TParagraph* merged = TableFixture::Cell(t, 0, 0);
        merged->prop.insert(paprRowMergeFirst);
        TableFixture::Cell(t, 1, 0)->prop.insert(paprRowMerge);
        merged->ASet(WPAT_VertAlignment, c.align);
        f.Format();
        const TWPVirtPageImageLineRef* frame = f.FrameOf(0, merged);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->h, 120) << c.align;
        auto lines = f.LinesOf(0, merged);
        ASSERT_EQ(lines.size(), 1u) << c.align;
        // The text stands at the bottom of its line box.
        EXPECT_EQ(lines[0]->Y + lines[0]->h - TableFixture::LineH - frame->Y, c.textTop) << c.align;
    }
}

TEST(TableRows, RowAcrossAPageBreak) {
    TableFixture f;
    f.AddPar(FullLines(25));
    TParagraph* t = f.AddTable(1, 3, [](int, int c) {
        return c == 1 ? CellLines(10) : c == 0 ? QStringLiteral("x") : QString();
    });
    TParagraph* bottomCell = TableFixture::Cell(t, 0, 2);
    bottomCell->SetText(QStringLiteral("y"), TWPCharAttr{});
    bottomCell->ASet(WPAT_VertAlignment, 2);
    f.Format();
    ASSERT_EQ(f.PageCount(), 2);
    const int32_t pageBottom = TableFixture::TextY + TableFixture::TextH;
    TParagraph* text = TableFixture::Cell(t, 0, 1);
    EXPECT_EQ(f.LinesOf(0, text).size(), 4u);
    EXPECT_EQ(f.LinesOf(1, text).size(), 6u);
    for (int c = 0; c < 3; ++c) {
        TParagraph* cell = TableFixture::Cell(t, 0, c);
        // On the first page the frames reach the bottom and go on.
        const TWPVirtPageImageLineRef* a = f.FrameOf(0, cell);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->lineflags & WPLineFlagContinues) << c;
        EXPECT_EQ(a->Y + a->h, pageBottom) << c;
        EXPECT_FALSE(a->lineflags & WPLineFlagFirstOnPage) << c; // starts below the top
        // On the next page a carried copy runs from the top to the row
        // bottom, below the six lines that went on; closed at the row
        // bottom while reaching the top margin, it is marked as such.
        const TWPVirtPageImageLineRef* b = f.FrameOf(1, cell);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->lineflags, kLineFlagCellBox | kLineFlagCarriedCell | kLineFlagClosedFrame |
                                    WPLineFlagFirstOnPage)
            << c;
        EXPECT_EQ(b->Y, TableFixture::TextY) << c;
        EXPECT_EQ(b->h, 6 * TableFixture::LineH) << c;
    }
    // The table frame goes on at the top of the next page.
    EXPECT_TRUE(f.FrameOf(0, t)->lineflags & WPLineFlagContinues);
    ASSERT_NE(f.FrameOf(1, t), nullptr);
    EXPECT_EQ(f.FrameOf(1, t)->Y, TableFixture::TextY);
    // A bottom-aligned cell without children beside the cell that broke
    // starts its text on the next page, at the row bottom.
    EXPECT_TRUE(f.LinesOf(0, bottomCell).empty());
    ASSERT_EQ(f.LinesOf(1, bottomCell).size(), 1u);
    const TWPVirtPageImageLineRef* y = f.LinesOf(1, bottomCell).front();
    EXPECT_EQ(y->Y + y->tybase, TableFixture::TextY + 6 * TableFixture::LineH - 4);
}

// A row that page advances split goes on at the top of every following page
// (below the repeated header rows) as the frames of all its cells alone:
// each cell gets one frame there, with its place and width, reaching down to
// the page bottom or, on the row's last page, to the row bottom; the cells'
// texts are not laid out again but go on where they broke.
TEST(TableRows, ARowSplitByPageAdvancesGoesOnAsTheFramesOfItsCells) {
    struct Case {
        const char* name;
        int headers; // header rows above the long row
        std::function<void(TableFixture&)> options;
        int repeated; // header rows repeated on later pages
    } const cases[] = {
        {"no header rows", 0, [](TableFixture&) {}, 0},
        {"one header row", 1, [](TableFixture&) {}, 1},
        {"two header rows", 2, [](TableFixture&) {}, 2},
        {"two header rows, wpfNoSecondTableHeaderRows", 2,
         [](TableFixture& f) { f.SetOption(wpfNoSecondTableHeaderRows); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TableFixture f;
        k.options(f);
        f.AddPar(FullLines(5));
        // The long row: a short cell, one of 70 lines and one of 35.
        TParagraph* t = f.AddTable(k.headers + 1, 3, [&](int r, int c) {
            if (r < k.headers) return QStringLiteral("h%1").arg(c);
            return c == 0 ? QStringLiteral("x") : CellLines(c == 1 ? 70 : 35);
        });
        for (int r = 0; r < k.headers; ++r)
            TableFixture::Row(t, r)->prop.insert(paprIsHeader);
        f.Format();
        const int32_t pages = f.PageCount();
        ASSERT_GE(pages, 3);
        const int32_t pageBottom = TableFixture::TextY + TableFixture::TextH;
        const int body = k.headers;
        std::vector<const TWPVirtPageImageLineRef*> start;
        for (int c = 0; c < 3; ++c) {
            start.push_back(f.FrameOf(0, TableFixture::Cell(t, body, c)));
            ASSERT_NE(start.back(), nullptr);
        }
        TParagraph* longest = TableFixture::Cell(t, body, 1);
        int32_t rowPage = -1;
        for (int32_t p = 0; p < pages; ++p)
            if (!f.LinesOf(p, longest).empty()) rowPage = p;
        ASSERT_GE(rowPage, 2);
        const auto lastLine = f.LinesOf(rowPage, longest).back();
        const int32_t rowBottom = lastLine->Y + lastLine->h + lastLine->extrah;
        for (int32_t p = 1; p <= rowPage; ++p) {
            SCOPED_TRACE(p);
            // The repeated header rows stand above the frames.
            int32_t top = TableFixture::TextY;
            for (int r = 0; r < k.headers; ++r) {
                const TWPVirtPageImageLineRef* h = f.FrameOf(p, TableFixture::Cell(t, r, 0));
                EXPECT_EQ(h != nullptr, r < k.repeated) << r;
                if (h) top = std::max(top, h->Y + h->h + h->extrah);
            }
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(c);
                const auto frames = f.LinesOf(p, TableFixture::Cell(t, body, c), true);
                ASSERT_EQ(frames.size(), 1u);
                const TWPVirtPageImageLineRef* fr = frames.front();
                EXPECT_EQ(fr->x, start[size_t(c)]->x);
                EXPECT_EQ(fr->w, start[size_t(c)]->w);
                EXPECT_EQ(fr->Y, top);
                EXPECT_EQ(fr->Y + fr->h + fr->extrah, p < rowPage ? pageBottom : rowBottom);
                EXPECT_EQ(bool(fr->lineflags & WPLineFlagContinues), p < rowPage);
            }
            // The long cell's text goes on right at the frame's top.
            const auto text = f.LinesOf(p, longest);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.front()->Y, top);
            // The short cell is not laid out again.
            EXPECT_TRUE(f.LinesOf(p, TableFixture::Cell(t, body, 0)).empty());
        }
        // Every text line of the split cells has exactly one record.
        for (int c = 1; c < 3; ++c) {
            TParagraph* cell = TableFixture::Cell(t, body, c);
            std::multiset<int32_t> seen;
            for (int32_t p = 0; p < pages; ++p)
                for (const TWPVirtPageImageLineRef* l : f.LinesOf(p, cell))
                    seen.insert(l->LineNr);
            EXPECT_EQ(seen.size(), cell->Lines.size()) << c;
            for (int32_t n = 0; n < int32_t(cell->Lines.size()); ++n)
                EXPECT_EQ(seen.count(n), 1u) << c << ":" << n;
        }
    }
}

namespace {
// A table level outside any run, for its frame operations alone.
class FrameOnlyHost : public TTableLayoutHost {
public:
    TWPRTFDataBlock* HostBlock() override { return nullptr; }
    void HostFormatBlock(TParagraph*, TReformatProp&, TReformatProp&, int32_t) override {}
    bool HostNextPage(TReformatProp&, TParagraph*) override { return false; }
    void HostHardBreak(TParagraph*, TReformatProp&) override {}
    bool HostNeedsPageBreakBefore(TParagraph*, const TReformatProp&) override { return false; }
    int32_t HostBottomLimit(const TReformatProp&) override { return 0; }
    void HostCutBack(const TReformatProp&, int32_t, int32_t, int32_t, int32_t) override {}
    bool HostOverflow() const override { return false; }
    TWPFormatNumbering& HostNumbering() override { return Numbering; }
    void HostAddWork(TParagraph*) override {}
    int32_t HostXRes() const override { return 600; }
    int32_t HostYRes() const override { return 600; }
    int32_t HostScreenPixel() const override { return 6; }
    TWPFormatNumbering Numbering;
};
} // namespace

TEST(TableRows, FramesClosedAtTheRowBottomThatReachTheTopMargin) {
    FrameOnlyHost host;
    TTableLayout layout(host);
    TWPVirtPage page(nullptr);
    TWPVirtPagePrintRect* rect = page.GetFreeRect(0);
    ASSERT_NE(rect, nullptr);
    rect->Y = 300;
    rect->maxh = 600;
    page.FMarginHeaderTop = 40; // a tall header took 40 pixels of the top margin
    struct Case {
        int32_t y;         // where the frame starts
        int32_t expectedY; // after closing
        bool first;        // marked as reaching the top margin
    } const cases[] = {
        {400, 400, false},                   // inside the text area: as it was
        {300, 300, true},                    // at the area's top
        {250, 290, true},                    // above it: down by the header offset
        {200, 240, true},  {280, 300, true}, // never below the area's top
    };
    TCellBorder frames;
    for (const Case& c : cases) {
        TWPVirtPageImageLineRef l;
        l.lineflags = kLineFlagCellBox;
        l.Y = c.y;
        TBorderBoxStack f;
        f.lineflags = kLineFlagCellBox;
        f.pagenr = 0;
        f.linenr = page.AddLine(l, 0) + 1;
        frames.push_back(f);
    }
    layout.ExtendCellLinesToRowBottom(frames, &page, 0, 0, 700, false, true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TWPVirtPageImageLineRef* l = page.LineAt(int32_t(i));
        EXPECT_EQ(l->Y, c.expectedY) << c.y;
        EXPECT_EQ(l->h, 700 - c.expectedY) << c.y;
        EXPECT_EQ(bool(l->lineflags & WPLineFlagFirstOnPage), c.first) << c.y;
        EXPECT_TRUE(l->lineflags & kLineFlagClosedFrame) << c.y;
        EXPECT_TRUE(frames[i].Closed);
    }
    // Frames reaching the page bottom on the way to the next page are not
    // closed and keep their place.
    TWPVirtPage next(nullptr);
    next.GetFreeRect(0)->Y = 300;
    next.FMarginHeaderTop = 40;
    TWPVirtPageImageLineRef l;
    l.lineflags = kLineFlagCellBox;
    l.Y = 250;
    TCellBorder open(1);
    open[0].lineflags = kLineFlagCellBox;
    open[0].pagenr = 1;
    open[0].linenr = next.AddLine(l, 0) + 1;
    layout.ExtendCellLinesToRowBottom(open, &next, 1, 0, 900, true, false);
    EXPECT_EQ(next.LineAt(0)->Y, 250);
    EXPECT_EQ(next.LineAt(0)->lineflags, kLineFlagCellBox | WPLineFlagContinues);
    EXPECT_FALSE(open[0].Closed);
}

TEST(TableRows, KeepRules) {
    struct Case {
        const char* name;
        int filler; // lines before the table
        std::function<void(TableFixture&, TParagraph* row)> setup;
        bool moved; // the row starts on the next page
    };
    const auto none = [](TableFixture&, TParagraph*) {};
    const Case cases[] = {
        {"split when its first lines fit", 27, none, false},
        {"moved when a first line does not fit", 29, none, true},
        {"kept by attribute 93", 27, [](TableFixture&, TParagraph* r) { r->ASet(WPAT_ParKeep, 1); },
         true},
        // A kept paragraph in a cell keeps its row together.
        {"kept paragraph in a cell", 27,
         [](TableFixture&, TParagraph* r) { r->ChildPar()->ASet(WPAT_ParKeep, 1); }, true},
        {"attribute 93 with wpfIgnoreKeep", 27,
         [](TableFixture& f, TParagraph* r) {
             r->ASet(WPAT_ParKeep, 1);
             f.SetOption(wpfIgnoreKeep);
         },
         false},
        {"wpfDontBreakTableRows", 27,
         [](TableFixture& f, TParagraph*) { f.SetOption(wpfDontBreakTableRows); }, true},
        {"the row event keeps it", 27,
         [](TableFixture& f, TParagraph* r) {
             f.doc.BeforeFormatTableRow = [r](TWPRTFDataCollectionBase*, TParagraph* row,
                                              bool& keep) {
                 if (row == r) keep = true;
             };
         },
         true},
        {"the row event lets it break", 27,
         [](TableFixture& f, TParagraph*) {
             f.SetOption(wpfDontBreakTableRows);
             f.doc.BeforeFormatTableRow = [](TWPRTFDataCollectionBase*, TParagraph*, bool& keep) {
                 keep = false;
             };
         },
         false},
    };
    for (const Case& c : cases) {
        TableFixture f;
        f.AddPar(FullLines(c.filler));
        TParagraph* t = f.AddTable(1, 3, [](int, int) { return CellLines(5); });
        c.setup(f, TableFixture::Row(t, 0));
        f.Format();
        ASSERT_EQ(f.PageCount(), 2) << c.name;
        for (int k = 0; k < 3; ++k) {
            TParagraph* cell = TableFixture::Cell(t, 0, k);
            EXPECT_EQ(f.LinesOf(0, cell).empty(), c.moved) << c.name;
            EXPECT_EQ(f.LinesOf(0, cell, true).empty(), c.moved) << c.name;
            EXPECT_EQ(f.LinesOf(1, cell).size(), c.moved ? 5u : 3u) << c.name;
            // Moved, the row starts at the top without carried frames; its
            // frames reach the top margin.
            if (c.moved) {
                EXPECT_EQ(f.FrameOf(1, cell)->lineflags,
                          kLineFlagCellBox | kLineFlagClosedFrame | WPLineFlagFirstOnPage);
            }
        }
    }
}

TEST(TableRows, DataGridRowsTakeAPlaceholder) {
    struct Case {
        TParOneProp flag;
        int32_t rowMax, tableMax; // BoxMaxHeight twips, 0: none
        int32_t height;
    };
    const Case cases[] = {
        {paprGridDataRowNeedData, 0, 0, 120},
        {paprGridDataRow, 0, 0, 120},
        {paprGridDataRowNeedData, 240, 0, 100},
        {paprGridDataRowNeedData, 0, 480, 200},
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(2, 2);
        TParagraph* row = TableFixture::Row(t, 1);
        row->prop.insert(c.flag);
        if (c.rowMax) row->ASet(WPAT_BoxMaxHeight, c.rowMax);
        if (c.tableMax) t->ASet(WPAT_BoxMaxHeight, c.tableMax);
        f.Format();
        auto lines = f.LinesOf(0, row);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->lineflags, kLineFlagDataRowPlaceholder);
        EXPECT_EQ(lines[0]->h, c.height);
        EXPECT_EQ(lines[0]->Y, f.FrameOf(0, TableFixture::Cell(t, 0, 0))->Y + TableFixture::LineH);
        EXPECT_EQ(lines[0]->w, TableFixture::TextW - TableFixture::ScreenPixel);
        EXPECT_TRUE(f.LinesOf(0, TableFixture::Cell(t, 1, 0)).empty());
        EXPECT_TRUE(f.body->GetAPage(0)->FMode & (1u << wpfrmHasDynamic));
    }
}

TEST(TableRows, VerticalMergeEndsInItsLastRow) {
    TableFixture f;
    TParagraph* t = f.AddTable(3, 3, [](int r, int c) {
        return c == 0   ? (r == 0 ? CellLines(5) : QString())
               : r == 2 ? CellLines(3)
                        : QStringLiteral("x");
    });
    TParagraph* start = TableFixture::Cell(t, 0, 0);
    start->prop.insert(paprRowMergeFirst);
    TableFixture::Cell(t, 1, 0)->prop.insert(paprRowMerge);
    TableFixture::Cell(t, 2, 0)->prop.insert(paprRowMerge);
    f.Format();
    const int32_t top = TableFixture::TextY + 2;
    // The merged cell's text does not make its first rows taller ...
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 0, 1))->h, 20);
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 1, 1))->Y, top + 20);
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 2, 1))->Y, top + 40);
    // ... the row where it ends reaches below it, and its frame spans the
    // three rows.
    EXPECT_EQ(f.LinesOf(0, start).size(), 5u);
    const TWPVirtPageImageLineRef* fr = f.FrameOf(0, start);
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->Y, top);
    EXPECT_EQ(fr->h, 100);
    EXPECT_TRUE(fr->lineflags & kLineFlagClosedFrame);
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 2, 1))->h, 60);
    // The continuation cells get no frames; the end cell carries the
    // merge's saved state until the pass ends.
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 1, 0)), nullptr);
    EXPECT_EQ(f.FrameOf(0, TableFixture::Cell(t, 2, 0)), nullptr);
    EXPECT_EQ(TableFixture::Cell(t, 2, 0)->TemporaryParams(), nullptr);
    // A paragraph after the table starts below the merged cell.
    TParagraph* after = f.AddPar(QStringLiteral("after"));
    f.Format();
    EXPECT_EQ(f.LinesOf(0, after).front()->Y, top + 100);
}

TEST(TableRows, NestedNumberingInCells) {
    for (bool nested : {false, true}) {
        TableFixture f;
        if (nested) f.SetOption(wpfNestedNumberingInTableCells);
        TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
        const int32_t decimal = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."),
                                                        QString(), 0, 0, false, 0, 0);
        TParagraph* a = f.AddPar(QStringLiteral("a"));
        TParagraph* b = f.AddPar(QStringLiteral("b"));
        TParagraph* t = f.AddTable(1, 2);
        TParagraph* c = f.AddPar(QStringLiteral("c"));
        for (TParagraph* p : {a, b, c, TableFixture::Cell(t, 0, 0), TableFixture::Cell(t, 0, 1)})
            p->ASet(WPAT_NumberStyle, decimal);
        // A second numbered paragraph in the first cell.
        TableFixture::Cell(t, 0, 0)->AppendNewPar(true)->ASet(WPAT_NumberStyle, decimal);
        f.Format();
        TParagraph* cell0 = TableFixture::Cell(t, 0, 0);
        const QString got = QStringLiteral("%1 %2 [%3 %4 %5] %6")
                                .arg(a->Number())
                                .arg(b->Number())
                                .arg(cell0->Number())
                                .arg(cell0->ChildPar() ? cell0->ChildPar()->Number() : -1)
                                .arg(TableFixture::Cell(t, 0, 1)->Number())
                                .arg(c->Number());
        EXPECT_EQ(got, nested ? QStringLiteral("1 2 [1 2 1] 3") : QStringLiteral("1 2 [3 4 5] 6"));
    }
}

namespace {

class CellEditor : public TVerboraInplaceEditorAbstractBase {
public:
    CellEditor() : TVerboraInplaceEditorAbstractBase(WPPAROBJ_INPLACEDITOR) {}
    QString InplaceClass() const override { return QStringLiteral("test.edit"); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t) const override {
        return std::make_unique<CellEditor>();
    }
};

} // namespace

TEST(TableRows, TheLastCellOfARowShowsItsEditor) {
    TableFixture f;
    TParagraph* t = f.AddTable(2, 3);
    std::vector<CellEditor*> editors;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            auto e = std::make_unique<CellEditor>();
            e->SetGUIProp(1, 5);
            editors.push_back(e.get());
            TableFixture::Cell(t, r, c)->AppendParagraphObject(std::move(e));
        }
    f.Format();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(editors[size_t(k)]->GetGUIProp(1, 99), k % 3 == 2 ? 0u : 5u) << k;
}

TEST(TableRows, RowIndicatorMarksEachRow) {
    TableFixture f;
    f.SetOption(wpTableRowIndicator);
    TParagraph* t = f.AddTable(2, 2);
    f.Format();
    for (int r = 0; r < 2; ++r) {
        auto marks = f.LinesOf(0, TableFixture::Row(t, r));
        ASSERT_EQ(marks.size(), 1u) << r;
        EXPECT_EQ(marks[0]->lineflags, 0u);
        EXPECT_EQ(marks[0]->x,
                  TableFixture::TextX + TableFixture::TextW - TableFixture::ScreenPixel);
        EXPECT_EQ(marks[0]->w, 600 / 7);
        EXPECT_EQ(marks[0]->h, 600 / 7);
        // Standing up from the row's bottom, at most to the text top.
        const TWPVirtPageImageLineRef* fr = f.FrameOf(0, TableFixture::Cell(t, r, 1));
        EXPECT_EQ(marks[0]->Y, std::max(TableFixture::TextY, fr->Y + fr->h - 600 / 7));
    }
}

TEST(TableRows, RowsKeptWithTheNext) {
    struct Case {
        const char* name;
        bool option; // wpfDontIgnoreKeepNInTable
        bool ignore; // wpfIgnoreKeepN
        bool moved;
    };
    const Case cases[] = {
        {"without the option", false, false, false},
        {"kept with the next rows", true, false, true},
        {"wpfIgnoreKeepN", true, true, false},
    };
    for (const Case& c : cases) {
        TableFixture f;
        if (c.option) f.SetOption(wpfDontIgnoreKeepNInTable);
        if (c.ignore) f.SetOption(wpfIgnoreKeepN);
        TWPFormatOptionsEx2 ex2 = f.doc.FormatOptionsEx2();
        ex2.erase(wpfNewKeepNSupport);
        f.doc.SetFormatOptionsEx2(ex2);
        f.AddPar(FullLines(26));
        TParagraph* t = f.AddTable(4, 2);
        // Rows 1 and 2 keep with the row after them: 60 pixels from row 1
        // on, and the page has 58 left below row 0.
        TableFixture::Row(t, 1)->ASet(WPAT_ParKeepN, 1);
        TableFixture::Row(t, 2)->ASet(WPAT_ParKeepN, 1);
        f.Format(); // the heights of this layout are weighed in the next
        f.Format();
        EXPECT_EQ(f.LinesOf(0, TableFixture::Cell(t, 1, 0)).empty(), c.moved) << c.name;
        EXPECT_FALSE(f.LinesOf(0, TableFixture::Cell(t, 0, 0)).empty()) << c.name;
    }
}

TEST(TableRows, MergedCellWhoseEndRowIsNotLaidOutClosesWithTheTable) {
    TableFixture f;
    TParagraph* t =
        f.AddTable(2, 2, [](int r, int c) { return r == 0 && c == 0 ? CellLines(3) : QString(); });
    TParagraph* start = TableFixture::Cell(t, 0, 0);
    start->prop.insert(paprRowMergeFirst);
    TableFixture::Cell(t, 1, 0)->prop.insert(paprRowMerge);
    TableFixture::Row(t, 1)->prop.insert(paprGridDataRowNeedData); // a placeholder
    f.Format();
    const TWPVirtPageImageLineRef* fr = f.FrameOf(0, start);
    ASSERT_NE(fr, nullptr);
    EXPECT_TRUE(fr->lineflags & kLineFlagClosedFrame);
    const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
    EXPECT_EQ(fr->Y + fr->h, box->Y + box->h);
}

TEST(TableRows, CellTextGoingOnInTheNextColumnKeepsItsWidth) {
    TableFixture f;
    f.doc._InternOnMeasurePage = [](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
        p.RTFpage->_AbortInit = true;
        p.RTFpage->ClearFreeRects();
        for (int32_t i = 0; i < 2; ++i) {
            TWPVirtPagePrintRect* r = p.RTFpage->GetFreeRect(i);
            r->x = 300 + 320 * i;
            r->Y = 300;
            r->w = 280;
            r->maxh = r->maxhmax = 200;
        }
    };
    TParagraph* t =
        f.AddTable(1, 2, [](int, int c) { return c == 0 ? CellLines(20) : QStringLiteral("x"); });
    f.Format();
    auto lines = f.LinesOf(0, TableFixture::Cell(t, 0, 0));
    ASSERT_GT(lines.size(), 10u);
    std::set<int32_t> widths, xs;
    for (const TWPVirtPageImageLineRef* l : lines) {
        widths.insert(l->w);
        xs.insert(l->x);
    }
    // One width in both columns; the text starts at each column's left edge.
    EXPECT_EQ(widths.size(), 1u);
    EXPECT_EQ(xs, (std::set<int32_t>{300, 620}));
}

// A caller lays one row out again in place (a one-row reformat): the row
// gets the lines a full layout gives it, the header rows it repeats are
// those of the given list (all of them, not the table's first three), and
// the next page keeps what stands on it only when the document says so.
TEST(TableRows, OneRowLaidOutAgainInPlace) {
    struct Case {
        const char* name;
        bool givenList;  // the header list comes with the call
        bool dontClean;  // _DontCleanPageInReformat
        int repeated;    // header rows repeated on the next page
        bool markerKept; // a line already on the next page stays
    };
    const Case cases[] = {
        {"as the full layout", false, false, 3, false},
        {"all rows of a given header list", true, false, 5, false},
        {"the next page kept", false, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture f;
        // Five header rows, the row with the long text crosses the page end.
        constexpr int Long = 20;
        TParagraph* t = f.AddTable(30, 2, [](int r, int col) {
            return r == Long && col == 0 ? CellLines(25) : QStringLiteral("r%1").arg(r);
        });
        for (int r = 0; r < 5; ++r)
            TableFixture::Row(t, r)->prop.insert(paprIsHeader);
        TParagraph* after = f.AddPar(QStringLiteral("after"));
        f.Format();
        TParagraph* cell = TableFixture::Cell(t, Long, 0);
        const auto before0 = f.LinesOf(0, cell), before1 = f.LinesOf(1, cell);
        ASSERT_FALSE(before0.empty());
        ASSERT_FALSE(before1.empty());
        std::vector<TWPVirtPageImageLineRef> full1;
        for (const TWPVirtPageImageLineRef* l : before1)
            full1.push_back(*l);
        const TWPVirtPageImageLineRef full0 = *before0.front();
        // The height of one repeated header row on the next page.
        const auto head0 = f.LinesOf(1, TableFixture::Cell(t, 0, 0));
        const auto head1 = f.LinesOf(1, TableFixture::Cell(t, 1, 0));
        ASSERT_EQ(head0.size(), 1u);
        ASSERT_EQ(head1.size(), 1u);
        const int32_t headerRowH = head1.front()->Y - head0.front()->Y;
        ASSERT_GT(headerRowH, 0);

        // The cursors as they stood at the row's start, read off the layout.
        TWPVirtPage* p0 = f.body->GetAPage(0);
        TWPVirtPage* p1 = f.body->GetAPage(1);
        const TWPVirtPageImageLineRef* tableFrame = f.FrameOf(0, t);
        const TWPVirtPageImageLineRef* rowFrame = f.FrameOf(0, cell);
        ASSERT_NE(tableFrame, nullptr);
        ASSERT_NE(rowFrame, nullptr);
        const int32_t rx = p0->GetFreeRect(0)->x, ry = p0->GetFreeRect(0)->Y;
        TWPReformatOneParProps params;
        params.startpar = TableFixture::Row(t, Long);
        params.frmlevel = 1;
        TReformatProp& tp = params.table_startprop;
        tp.tblarea_x = tp.area_x = tableFrame->x - rx - TableFixture::ScreenPixel;
        tp.tblarea_w = tp.area_w = tableFrame->w + TableFixture::ScreenPixel;
        tp.Mode.insert(wpfrmParentHasHeader);
        params.startprop = tp;
        params.startprop.YOff = rowFrame->Y - ry;
        TReformatWorkObjects work;
        for (int r = 0; r < 5; ++r)
            work.HeaderList.push_back(TableFixture::Row(t, r));
        if (c.givenList) params.format_objects = &work;

        // The row's lines go, and the next page is emptied but for a marker.
        int32_t rowStart = 0;
        while (p0->LineAt(rowStart) != rowFrame)
            ++rowStart;
        p0->SetLineCount(rowStart);
        p0->GetFreeRect(0)->LineCount = rowStart;
        p1->SetLineCount(0);
        p1->GetFreeRect(0)->LineCount = 0;
        p1->FMode = 0;
        p1->FHeaderRowHeight = 0;
        TWPVirtPageImageLineRef marker;
        marker.Par = after;
        marker.Y = 1000;
        marker.h = 20;
        p1->AddLine(marker, 0);
        f.doc._DontCleanPageInReformat = c.dontClean;

        WPStandardFormatter()->Format(f.body, -1, -1, &params);

        EXPECT_EQ(f.body->_PageListCount(), 2);
        const auto again0 = f.LinesOf(0, cell), again1 = f.LinesOf(1, cell);
        ASSERT_EQ(again0.size(), before0.size());
        EXPECT_EQ(again0.front()->Y, full0.Y);
        EXPECT_EQ(again0.front()->x, full0.x);
        ASSERT_EQ(again1.size(), full1.size());
        // Below the repeated rows: two more header rows push it down.
        const int32_t shift = (c.repeated - 3) * headerRowH;
        for (size_t k = 0; k < full1.size(); ++k) {
            EXPECT_EQ(again1[k]->x, full1[k].x) << k;
            EXPECT_EQ(again1[k]->Y, full1[k].Y + shift) << k;
            EXPECT_EQ(again1[k]->lineflags, full1[k].lineflags) << k;
        }
        std::set<int> headers;
        bool marked = false;
        for (int32_t i = 0; i < p1->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = p1->LineAt(i);
            if (l->Par == after) marked = true;
            if ((l->lineflags & kLineFlagRepeatedRow) && l->Par && l->Par->ParentRow())
                headers.insert(l->Par->ParentRow()->rownr());
        }
        EXPECT_EQ(int(headers.size()), c.repeated);
        EXPECT_EQ(marked, c.markerKept);
        // Nothing of the run is left on the paragraphs.
        EXPECT_EQ(f.body->FCurrentFormatPar, nullptr);
    }
}

// A row that stays in one piece starts the next page at once when it and
// the rows its vertically merged cells tie to it fit a page but not the
// rest of this one.
TEST(TableRows, KeptRowMovesWithTheRowsItsMergeTies) {
    struct Case {
        const char* name;
        bool keep, merged;
        int page; // of the first row
    };
    const Case cases[] = {
        {"kept and merged over three rows", true, true, 1},
        {"kept, nothing tied", true, false, 0},
        {"merged, not kept", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture f;
        f.AddPar(FullLines(27));
        TParagraph* t = f.AddTable(4, 2);
        if (c.merged) {
            TableFixture::Cell(t, 0, 0)->prop.insert(paprRowMergeFirst);
            TableFixture::Cell(t, 1, 0)->prop.insert(paprRowMerge);
            TableFixture::Cell(t, 2, 0)->prop.insert(paprRowMerge);
        }
        if (c.keep) TableFixture::Row(t, 0)->ASet(WPAT_ParKeep, 1);
        // The heights of a first layout decide.
        f.Format();
        f.Format();
        TParagraph* cell = TableFixture::Cell(t, 0, 1);
        EXPECT_EQ(f.LinesOf(c.page, cell).size(), 1u);
        EXPECT_TRUE(f.LinesOf(1 - c.page, cell).empty());
        // The third row does not fit below the text in any case.
        EXPECT_EQ(f.LinesOf(1, TableFixture::Cell(t, 2, 1)).size(), 1u);
    }
}

// A row's paddings: half of each goes to the tables in its cells.
TEST(TableRows, NestedTablesStandWithinHalfTheRowPaddings) {
    int32_t x[2] = {0, 0};
    for (int padded = 0; padded < 2; ++padded) {
        TableFixture f;
        TParagraph* t = f.AddTable(1, 2);
        if (padded) TableFixture::Row(t, 0)->ASet(WPAT_PaddingLeft, 480); // 200 pixels
        TParagraph* inner = TableFixture::Cell(t, 0, 0)->AppendNewTable(true);
        TableFixture::AddRow(inner, 1, [](int) { return QStringLiteral("in"); });
        f.Format();
        const TWPVirtPageImageLineRef* frame = f.FrameOf(0, inner);
        ASSERT_NE(frame, nullptr);
        x[padded] = frame->x;
    }
    EXPECT_EQ(x[1] - x[0], 100);
}

// The document's switches of the page advance inside a table: frames left
// open at the page end, cell frames not carried to the next page.
TEST(TableRows, PageAdvanceSwitchesOfTheDocument) {
    struct Case {
        const char* name;
        bool dontClose, dontCarry;
    };
    const Case cases[] = {
        {"frames closed and carried", false, false},
        {"_DontCloseBordersAtPageEnd", true, false},
        {"_DontUseCellBorderStack", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture f;
        f.doc._DontCloseBordersAtPageEnd = c.dontClose;
        f.doc._DontUseCellBorderStack = c.dontCarry;
        f.AddPar(FullLines(25));
        TParagraph* t = f.AddTable(
            1, 3, [](int, int col) { return col == 1 ? CellLines(10) : QStringLiteral("x"); });
        f.Format();
        ASSERT_EQ(f.PageCount(), 2);
        const int32_t pageBottom = TableFixture::TextY + TableFixture::TextH;
        for (int col = 0; col < 3; ++col) {
            TParagraph* cell = TableFixture::Cell(t, 0, col);
            const TWPVirtPageImageLineRef* a = f.FrameOf(0, cell);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->Y + a->h == pageBottom, !c.dontClose) << col;
            EXPECT_EQ(f.FrameOf(1, cell) != nullptr, !c.dontCarry) << col;
        }
        // The table's own frame goes on in every case.
        EXPECT_NE(f.FrameOf(1, t), nullptr);
        // The text that broke goes on all the same.
        EXPECT_EQ(f.LinesOf(1, TableFixture::Cell(t, 0, 1)).size(), 6u);
    }
}

// On pages the measure hook set up, a page of another width gives the rows
// of a table its width from there on (a data row's placeholder shows it).
TEST(TableRows, RowsTakeTheWidthOfARemeasuredPage) {
    for (bool remeasured : {false, true}) {
        SCOPED_TRACE(remeasured);
        TableFixture f;
        if (remeasured)
            f.doc._InternOnMeasurePage = [](TWPRTFDataCollectionBase*, TWPMeasurePageParam& p) {
                p.RTFpage->_AbortInit = true;
                p.RTFpage->ClearFreeRects();
                TWPVirtPagePrintRect* r = p.RTFpage->GetFreeRect(0);
                r->x = r->Y = 300;
                r->w = p.pagenr <= 1 ? 600 : 400; // the first page is number 1
                r->maxh = r->maxhmax = 600;
            };
        // Twelve rows waiting for data, a fifth of an inch each: five a page.
        TParagraph* t = f.AddTable(12, 2);
        for (TParagraph* row = t->ChildPar(); row; row = row->NextPar())
            row->prop.insert(paprGridDataRowNeedData);
        f.Format();
        ASSERT_GE(f.PageCount(), 2);
        const auto first = f.LinesOf(0, TableFixture::Row(t, 0));
        const auto later = f.LinesOf(1, TableFixture::Row(t, 6));
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(first[0]->w, TableFixture::TextW - TableFixture::ScreenPixel);
        EXPECT_EQ(later[0]->w, remeasured ? 400 : TableFixture::TextW - TableFixture::ScreenPixel);
    }
}
