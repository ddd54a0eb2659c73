// The table level: the table's width and place, its frame, header and
// footer rows on every page, keep rules, and hostile tables.
#include "table_fixture.h"

#include "layout_dump.h"

#include "engine/document/document_collection.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The usable width of a top-level table: the text width less a screen pixel.
constexpr int32_t W = TableFixture::TextW - TableFixture::ScreenPixel;

struct Span {
    int32_t x, w; // relative to the text area; x -1: no frame
    bool operator==(const Span& o) const { return x == o.x && w == o.w; }
};
std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "(" << s.x << "," << s.w << ")";
}

} // namespace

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
    auto cellAttr = [](int c, uint8_t code, int32_t v) {
        return [=](TableFixture&, TParagraph* t) { TableFixture::Cell(t, 0, c)->ASet(code, v); };
    };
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
             TableFixture::Cell(t, 0, 1)->prop.insert(paprColMerge);
         },
         {0, W},
         {{0, 394}, {-1, 0}, {394, 199}},
         {}},
        {"cells crossing the usable width are cut",
         [](TableFixture&, TParagraph* t) {
             for (int c = 0; c < 3; ++c)
                 TableFixture::Cell(t, 0, c)->ASet(WPAT_COLWIDTH, 1440);
         },
         {0, W},
         {{0, W}, {-1, 0}, {-1, 0}},
         {false, true, true}},
        {"wpDontClipCells",
         [](TableFixture& f, TParagraph* t) {
             f.SetOption(wpDontClipCells);
             for (int c = 0; c < 3; ++c)
                 TableFixture::Cell(t, 0, c)->ASet(WPAT_COLWIDTH, 1440);
         },
         {0, W},
         {{0, 600}, {600, 600}, {1200, 0}},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(1, 3);
        if (c.setup) c.setup(f, t);
        f.Format();
        const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->lineflags, WPLineFlagTableBox) << c.name;
        EXPECT_EQ((Span{box->x - TableFixture::TextX - TableFixture::ScreenPixel,
                        box->w + TableFixture::ScreenPixel}),
                  c.table)
            << c.name;
        for (int k = 0; k < 3; ++k) {
            TParagraph* cell = TableFixture::Cell(t, 0, k);
            const TWPVirtPageImageLineRef* fr = f.FrameOf(0, cell);
            const Span got = fr ? Span{fr->x - TableFixture::TextX, fr->w} : Span{-1, 0};
            EXPECT_EQ(got, c.cells[size_t(k)]) << c.name << " cell " << k;
            if (fr) EXPECT_EQ(fr->table_col, k + 1) << c.name;
            if (!c.clipped.empty())
                EXPECT_EQ(cell->prop.contains(paprIsClippedCell), c.clipped[size_t(k)])
                    << c.name << " cell " << k;
        }
    }
}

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
            EXPECT_FALSE(t->State().contains(wpstAdjustBoxWidth));
        }
    }
}

TEST(TableLayout, AutoSizedTableTakesTheAdaptedWidths) {
    TableFixture f;
    f.ClearOption(wpDisableAutosizeTables);
    TParagraph* t = f.AddTable(2, 3, [](int, int c) { return QString(c == 1 ? 30 : 3, u'x'); });
    f.Format();
    const TWPVirtPageImageLineRef* box = f.FrameOf(0, t);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->w + TableFixture::ScreenPixel, t->FIsWidth);
    // The adapted cell widths are the frames' widths; the wide text gets
    // the widest column.
    std::vector<int32_t> widths;
    for (int k = 0; k < 3; ++k) {
        const TWPVirtPageImageLineRef* fr = f.FrameOf(0, TableFixture::Cell(t, 0, k));
        ASSERT_NE(fr, nullptr);
        if (k < 2) EXPECT_EQ(fr->w, TableFixture::Cell(t, 0, k)->FIsWidth);
        widths.push_back(fr->w);
    }
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_GT(widths[1], widths[2]);
}
