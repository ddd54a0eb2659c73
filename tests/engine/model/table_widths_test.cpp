// Table widths: a cell's width in twips, setting column widths in twips and
// percent, filling rows to the table width, auto-fit of tables and cells
// and the simple whole-table fit.
#include "engine/model/row_col_array.h"
#include "paragraph_fixture.h"

#include <algorithm>
#include <random>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A block whose engine measures every character 10 pixels wide: the
// minimum is the longest word, the natural width the whole text.
class MeasuringBlock : public TestBlock {
public:
    void InitializePar(TParagraph* par) override {
        ++initialised;
        int32_t run = 0, best = 0;
        for (int32_t i = 0; i < par->CharCount; ++i) {
            run = par->CharItem[size_t(i)] > 32 ? run + kCharPx : 0;
            best = std::max(best, run);
        }
        par->SetMinWidth(best);
        par->SetMaxWidth(par->CharCount * kCharPx);
        par->prop.erase(paprMustInit);
    }
    static constexpr int32_t kCharPx = 10;
    int initialised = 0;
};

// The extra width auto-fit gives each cell without paddings: 150 twips.
constexpr int32_t kExtraPx = 150 * 96 / 1440;

class TableWidths : public ::testing::Test {
protected:
    // A table with one row per entry, one cell per text.
    TParagraph* Table(const std::vector<std::vector<QString>>& rows, TParagraph* after = nullptr) {
        TParagraph* table = TParagraph::CreateTable(after ? after : block.Append("start"));
        for (const auto& texts : rows) {
            TParagraph* row = table->AppendNewRow(true);
            for (const QString& t : texts)
                row->AppendNewCell(true)->InsertQuickly(0, t, 0);
        }
        return table;
    }
    void SetAll(TParagraph* table, uint8_t code, int32_t value) {
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                c->ASet(code, value);
    }
    std::vector<int32_t> Codes(TParagraph* row, uint8_t code) {
        std::vector<int32_t> v;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            v.push_back(c->AHasAttrib(code) ? c->AGetDef(code, 0) : -1);
        return v;
    }
    std::vector<int32_t> IsWidths(TParagraph* row) {
        std::vector<int32_t> v;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            v.push_back(c->IsWidth());
        return v;
    }
    MeasuringBlock block;
};

TEST_F(TableWidths, CellWidthInTwips) {
    TParagraph* table = Table({{"a", "b"}, {"c", "d", "e", "f"}});
    table->ASet(WPAT_BoxWidth, 10000);
    EXPECT_EQ(table->_IsWidthTw(), 10000);
    TParagraph* r0 = table->rows(0);
    r0->cols(0)->ASet(WPAT_COLWIDTH, 2000);
    r0->cols(1)->ASet(WPAT_COLWIDTH_PC, 5000);
    EXPECT_EQ(r0->AGetAllColWidth(), 2000);
    EXPECT_EQ(r0->cols(1)->_IsWidthTw(), 4000); // (10000 - 2000) * 50 %
    EXPECT_EQ(r0->cols(0)->_IsWidthTw(), 2000);
    EXPECT_EQ(table->rows(1)->cols(0)->_IsWidthTw(), 2500); // table width / 4 cells
    // A laid-out width wins; a continuation cell only has its laid-out width.
    r0->cols(0)->SetIsWidth(96);
    EXPECT_EQ(r0->cols(0)->_IsWidthTw(), 1440);
    r0->cols(1)->prop.insert(paprColMerge);
    EXPECT_EQ(r0->cols(1)->_IsWidthTw(), 0);
    EXPECT_EQ(block.Append("p")->_IsWidthTw(), 0); // no row
    EXPECT_EQ(block.Append("p")->AGetAllColWidth(), 0);
}

TEST_F(TableWidths, PercentagesAddUpToTheWhole) {
    TParagraph* table = Table({{"a", "b", "c"}});
    SetAll(table, WPAT_COLWIDTH_PC, 3000);
    table->rows(0)->CorrectColWidthPC();
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH_PC), (std::vector<int32_t>{3333, 3333, 3334}));
}

TEST_F(TableWidths, SetColumnWidthPercent) {
    struct Case {
        const char* name;
        bool distribute, onlyThisRow;
        std::vector<int32_t> row0, row1;
    };
    const std::vector<Case> cases = {
        {"next cell takes the difference", false, false, {2000, 4000, 4000}, {2000, 4000, 4000}},
        {"spread over the cells to the right", true, false, {2000, 3500, 4500}, {2000, 3500, 4500}},
        {"only this row", false, true, {2000, 4000, 4000}, {3000, 3000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParagraph* table = Table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        for (int r = 0; r < 3; ++r) {
            table->GetCell(r, 0)->ASet(WPAT_COLWIDTH_PC, 3000);
            table->GetCell(r, 1)->ASet(WPAT_COLWIDTH_PC, 3000);
            table->GetCell(r, 2)->ASet(WPAT_COLWIDTH_PC, 4000);
        }
        // A row of another group level is not the same column.
        table->rows(2)->ASet(WPAT_GROUPLEVEL, 1);
        table->GetCell(0, 0)->ASetColumnWidthPC(2000, c.distribute, c.onlyThisRow);
        EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH_PC), c.row0);
        EXPECT_EQ(Codes(table->rows(1), WPAT_COLWIDTH_PC), c.row1);
        EXPECT_EQ(Codes(table->rows(2), WPAT_COLWIDTH_PC),
                  (std::vector<int32_t>{3000, 3000, 4000}));
    }
    // A cell without a percentage starts from its share of the table width,
    // in 1/100 percent like the stored values.
    TParagraph* table = Table({{"a", "b"}});
    table->ASet(WPAT_BoxWidth, 10000);
    table->GetCell(0, 0)->ASet(WPAT_COLWIDTH, 2500);
    table->GetCell(0, 1)->ASet(WPAT_COLWIDTH_PC, 7500);
    table->GetCell(0, 0)->ASetColumnWidthPC(2000, false, false);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH_PC), (std::vector<int32_t>{2000, 8000}));
    EXPECT_FALSE(table->GetCell(0, 0)->AHasAttrib(WPAT_COLWIDTH));
    table->ASetColumnWidthPC(10, false, false); // not a cell: nothing
    EXPECT_EQ(table->AGetDef(WPAT_COLWIDTH_PC, -1), -1);
}

TEST_F(TableWidths, SetColumnWidthMovesTheEdge) {
    // 10 twips per pixel: the laid-out widths the operation stores convert
    // back to the same twips.
    block.RTFProps()->FXPixelsPerInchCache = 144;
    TParagraph* table = Table({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h"}, {"i", "j"}});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            table->GetCell(r, c)->ASet(WPAT_COLWIDTH, 2000);
    // Row 2 has an edge within 72 twips of 2000; row 3 has none.
    table->GetCell(2, 0)->ASet(WPAT_COLWIDTH, 2050);
    table->GetCell(2, 1)->ASet(WPAT_COLWIDTH, 3950);
    table->GetCell(3, 0)->ASet(WPAT_COLWIDTH, 2100);
    table->GetCell(3, 1)->ASet(WPAT_COLWIDTH, 3900);
    table->GetCell(1, 2)->ASet(WPAT_COLWIDTH_PC, 10); // deleted when the cell changes
    table->GetCell(0, 0)->ASetColumnWidth(2000, 3000, false);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{3000, 1000, 2000}));
    EXPECT_EQ(Codes(table->rows(1), WPAT_COLWIDTH), (std::vector<int32_t>{3000, 1000, 2000}));
    EXPECT_EQ(Codes(table->rows(2), WPAT_COLWIDTH), (std::vector<int32_t>{3000, 3000}));
    EXPECT_EQ(Codes(table->rows(3), WPAT_COLWIDTH), (std::vector<int32_t>{2100, 3900}));
    EXPECT_EQ(table->GetCell(0, 0)->CellWidthTwips(), 3000);

    // Shrinking gives the width to the next cell; only this row.
    table->GetCell(0, 1)->ASetColumnWidth(4000, 3500, true);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{3000, 500, 2500}));
    EXPECT_EQ(Codes(table->rows(1), WPAT_COLWIDTH), (std::vector<int32_t>{3000, 1000, 2000}));

    // Growing past the next cell takes from the cells after it.
    table->GetCell(1, 0)->ASetColumnWidth(3000, 5000, true);
    EXPECT_EQ(Codes(table->rows(1), WPAT_COLWIDTH), (std::vector<int32_t>{5000, 0, 1000}));

    // A cell followed by a continuation cell is left alone.
    table->GetCell(0, 2)->prop.insert(paprColMerge);
    table->GetCell(0, 0)->ASetColumnWidth(3000, 2000, true);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{2000, 1500, 2500}));
    table->GetCell(0, 1)->ASetColumnWidth(5000, 4000, true);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{2000, 1500, 2500}));
}

TEST_F(TableWidths, FixAllRightCellWidths) {
    TParagraph* table = Table({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    table->ASet(WPAT_BoxWidth, 6000);
    table->GetCell(0, 0)->ASet(WPAT_COLWIDTH, 1000);
    table->GetCell(0, 1)->ASet(WPAT_COLWIDTH, 2000);
    table->GetCell(1, 0)->ASet(WPAT_COLWIDTH, 5000);
    table->GetCell(1, 1)->ASet(WPAT_COLWIDTH, 3000);
    table->GetCell(2, 0)->ASet(WPAT_COLWIDTH, 7000);
    table->GetCell(2, 1)->ASet(WPAT_COLWIDTH, 1000);
    // Short rows are filled up; a row whose other cells overshoot reports it.
    EXPECT_EQ(table->FixAllRightCellWidths(false, 0, false), 2000);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{1000, 5000}));
    EXPECT_EQ(Codes(table->rows(1), WPAT_COLWIDTH), (std::vector<int32_t>{5000, 1000}));
    EXPECT_EQ(Codes(table->rows(2), WPAT_COLWIDTH), (std::vector<int32_t>{7000, 1000}));
    // Proportional scaling.
    EXPECT_EQ(table->FixAllRightCellWidths(true, 0, false), 0);
    EXPECT_EQ(Codes(table->rows(2), WPAT_COLWIDTH), (std::vector<int32_t>{5250, 750}));
    // Percentages.
    table->FixAllRightCellWidths(false, 0, true);
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH_PC), (std::vector<int32_t>{1667, 8333}));
    EXPECT_EQ(Codes(table->rows(0), WPAT_COLWIDTH), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(block.Append("p")->FixAllRightCellWidths(true, 100, false), 0);
}

TEST_F(TableWidths, AllCellsFixedDisablesAutoFit) {
    TParagraph* table = Table({{"a", "b", "c"}, {"d", "e", "f"}});
    SetAll(table, WPAT_COLWIDTH, 1440); // 96 pixels each
    int32_t mn = 0, mx = 0;
    EXPECT_EQ(table->UpdateMinMaxWidth(1000, true, mn, mx), 3 * (96 + kExtraPx));
    EXPECT_TRUE(table->prop.contains(paprDisableAutoFit));
    EXPECT_EQ(table->AGetDef(WPAT_BoxWidth, 0), 3 * (96 + kExtraPx) * 1440 / 96);
    EXPECT_EQ(mn, 3 * (96 + kExtraPx));
    EXPECT_EQ(mx, 3 * (96 + kExtraPx));

    // Paddings of the cells widen the minimum.
    TParagraph* padded = Table({{"a"}});
    SetAll(padded, WPAT_COLWIDTH, 1440);
    SetAll(padded, WPAT_PaddingAll, 144);
    int32_t pmin = 0, pmax = 0;
    padded->UpdateMinMaxWidth(1000, true, pmin, pmax);
    EXPECT_EQ(pmin, 96 + (144 + 144 + 150) * 96 / 1440);
    EXPECT_EQ(padded->GetCell(0, 0)->PaddingL(), 144);
}

TEST_F(TableWidths, NaturalWidthsWhenTheyFit) {
    TParagraph* table = Table({{"aaa", "bbbbb"}, {"a", "bb"}});
    int32_t mn = 0, mx = 0;
    EXPECT_EQ(table->UpdateMinMaxWidth(500, false, mn, mx), 30 + 50 + 2 * kExtraPx);
    EXPECT_EQ(IsWidths(table->rows(0)), (std::vector<int32_t>{30 + kExtraPx, 50 + kExtraPx}));
    EXPECT_EQ(IsWidths(table->rows(1)), (std::vector<int32_t>{30 + kExtraPx, 50 + kExtraPx}));
    EXPECT_EQ(mn, 0); // left as they were
    EXPECT_EQ(mx, 0);
    EXPECT_FALSE(table->prop.contains(paprDisableAutoFit));
    EXPECT_GT(block.initialised, 0);
}

TEST_F(TableWidths, DistributeToTheAvailableWidth) {
    struct Case {
        const char* name;
        int32_t width;
        std::vector<int32_t> cells;
    };
    // Column 0: minimum 20 + extra, natural 50 + extra; column 1: 40 + extra.
    const int32_t m0 = 20 + kExtraPx, m1 = 40 + kExtraPx;
    const std::vector<Case> cases = {
        // Room to spare goes to the columns whose content could be wider;
        // the last such column takes all that is left.
        {"grow", 500, {500 - m1, m1}},
        // Too narrow: the column whose content can wrap gives way.
        {"shrink", m0 + m1 - 10, {m0 - 10, m1}},
        {"fits exactly", m0 + m1, {m0, m1}},
        // Narrower than one pixel per column.
        {"one pixel each", 1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParagraph* table = Table({{"aa bb", "cccc"}});
        int32_t mn = 0, mx = 0;
        table->UpdateMinMaxWidth(c.width, true, mn, mx);
        EXPECT_EQ(IsWidths(table->rows(0)), c.cells);
        EXPECT_EQ(table->IsWidth(), c.width);
        EXPECT_GE(mn, c.width);
    }
}

TEST_F(TableWidths, SpansAndShortRows) {
    TParagraph* table = Table({{"x", "", "y"}, {"aaaa", "b", "c"}, {"d"}});
    table->GetCell(0, 1)->prop.insert(paprColMerge); // x spans two columns
    int32_t mn = 0, mx = 0;
    table->UpdateMinMaxWidth(300, true, mn, mx);
    TParagraph* x = table->GetCell(0, 0);
    EXPECT_EQ(table->GetCell(0, 1)->IsWidth(), 0);
    EXPECT_EQ(x->IsWidth(), table->GetCell(1, 0)->IsWidth() + table->GetCell(1, 1)->IsWidth());
    // The short row's last cell reaches to the table's last column.
    EXPECT_EQ(table->GetCell(2, 0)->IsWidth(), 300);
    int32_t sum = 0;
    for (int32_t w : IsWidths(table->rows(1)))
        sum += w;
    EXPECT_EQ(sum, 300);
    EXPECT_GE(table->GetCell(1, 0)->IsWidth(), 40 + kExtraPx);
}

TEST_F(TableWidths, TableWidthAttributes) {
    TParagraph* box = Table({{"a", "b"}});
    box->ASet(WPAT_BoxWidth, 1440 * 2); // 192 pixels
    int32_t mn = 0, mx = 0;
    box->UpdateMinMaxWidth(500, true, mn, mx);
    EXPECT_EQ(box->IsWidth(), 192);
    EXPECT_EQ(box->GetCell(0, 0)->IsWidth() + box->GetCell(0, 1)->IsWidth(), 192);

    TParagraph* pc = Table({{"a", "b"}});
    pc->ASet(WPAT_BoxWidth_PC, 5000);
    mn = mx = 0;
    pc->UpdateMinMaxWidth(500, true, mn, mx);
    EXPECT_EQ(pc->IsWidth(), 250);
    EXPECT_EQ(pc->GetCell(0, 0)->IsWidth() + pc->GetCell(0, 1)->IsWidth(), 250);
}

TEST_F(TableWidths, NestedTablesIgnorePercentagesAndFoldIntoTheirCell) {
    TParagraph* outer = Table({{"a", "b"}});
    SetAll(outer, WPAT_COLWIDTH_PC, 5000);
    TParagraph* cell = outer->GetCell(0, 1);
    TParagraph* nested = TParagraph::CreateTable(cell);
    nested->AppendNewRow(true)->AppendNewCell(true)->InsertQuickly(0, "nestednested", 0);
    SetAll(nested, WPAT_COLWIDTH_PC, 10000);
    // The nested table's minimum folds into its cell's.
    int32_t mn = 0, mx = 0;
    cell->UpdateMinMaxWidth(100, false, mn, mx);
    EXPECT_EQ(mn, 120 + kExtraPx);
    EXPECT_EQ(mx, 120 + kExtraPx);

    // At the top level the percentages fix the cells; the nested table's
    // cell stays automatic.
    mn = mx = 0;
    outer->UpdateMinMaxWidth(400, true, mn, mx);
    EXPECT_TRUE(outer->prop.contains(paprDisableAutoFit));
    EXPECT_FALSE(nested->prop.contains(paprDisableAutoFit));
    EXPECT_EQ(outer->GetCell(0, 0)->IsWidth(), 200);
}

TEST_F(TableWidths, ParagraphsAreInitialisedOnce) {
    TParagraph* p = block.Append("abc defgh");
    int32_t mn = 0, mx = 0;
    EXPECT_EQ(p->UpdateMinMaxWidth(300, true, mn, mx), 300);
    EXPECT_EQ(mn, 50);
    EXPECT_EQ(mx, 90);
    const int before = block.initialised;
    p->UpdateMinMaxWidth(300, true, mn, mx);
    EXPECT_EQ(block.initialised, before);
    TParagraph* row = Table({{"a"}})->rows(0);
    row->SetIsWidth(7);
    EXPECT_EQ(row->UpdateMinMaxWidth(300, true, mn, mx), 7); // rows are left alone
}

TEST_F(TableWidths, SimpleFitOfEmptyCellsSplitsEvenly) {
    TParagraph* table = Table({{"", "", ""}, {"", "", ""}});
    table->UpdateTableMinMaxWidth(100);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(IsWidths(table->rows(r)), (std::vector<int32_t>{33, 33, 34}));
    EXPECT_TRUE(table->GetCell(0, 0)->State().contains(wpstCellAutoWidth));
}

TEST_F(TableWidths, SimpleFitFollowsNaturalWidths) {
    TParagraph* table = Table({{"aa bb", "c"}});
    for (TParagraph* c = table->rows(0)->ChildPar(); c; c = c->NextPar()) {
        c->NeedCharPos();
        for (auto& cp : c->CharPos)
            cp.Width = 10;
    }
    table->UpdateTableMinMaxWidth(120); // naturals 50 and 10 grow to fill 120
    EXPECT_EQ(IsWidths(table->rows(0)), (std::vector<int32_t>{100, 20}));
    EXPECT_EQ(table->GetCell(0, 0)->MaxWidth(), 50);
    // Narrower than the minima 20 + 10: each column gives up its share of
    // the overshoot, the last one gets what is left.
    table->UpdateTableMinMaxWidth(20);
    EXPECT_EQ(IsWidths(table->rows(0)), (std::vector<int32_t>{12, 8}));
    // A fixed cell keeps its width as its natural width.
    table->GetCell(0, 1)->ASet(WPAT_COLWIDTH, 1440);
    table->UpdateTableMinMaxWidth(1000);
    EXPECT_FALSE(table->GetCell(0, 1)->State().contains(wpstCellAutoWidth));
    EXPECT_EQ(table->GetCell(0, 1)->MaxWidth(), 96);
}

TEST_F(TableWidths, CalcMinimumWidthFromMeasuredCharacters) {
    TParagraph* p = block.Append("ab cde");
    p->NeedCharPos();
    for (auto& cp : p->CharPos)
        cp.Width = 10;
    int32_t maximum = 0;
    EXPECT_EQ(p->CalcMinimumWidth(maximum), 30);
    EXPECT_EQ(maximum, 60);
    maximum = 100;
    p->CalcMinimumWidth(maximum);
    EXPECT_EQ(maximum, 100); // only raised
}

} // namespace

namespace {

// Random tables: uneven rows, merged cells, widths in twips and percent,
// nested tables. Every operation keeps the tree sound and the laid-out
// widths of an auto-fitted table add up to the table's width.
TEST(TableWidthsRandom, OperationsOnArbitraryTables) {
    std::mt19937 rng(7);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        MeasuringBlock block;
        TParagraph* table = TParagraph::CreateTable(block.Append("s"));
        const int rows = pick(1, 5);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            const int cols = pick(0, 5);
            for (int c = 0; c < cols; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QString(pick(0, 12), u'x') + " " + QString(pick(0, 5), u'y'),
                                    0);
                switch (pick(0, 4)) {
                case 0:
                    cell->ASet(WPAT_COLWIDTH, pick(-100, 6000));
                    break;
                case 1:
                    cell->ASet(WPAT_COLWIDTH_PC, pick(-100, 12000));
                    break;
                case 2:
                    cell->prop.insert(paprColMerge);
                    break;
                default:
                    break;
                }
                if (pick(0, 12) == 0) {
                    TParagraph* inner = TParagraph::CreateTable(cell);
                    inner->AppendNewRow(true)->AppendNewCell(true)->InsertQuickly(0, "inner", 0);
                }
            }
        }
        if (pick(0, 2) == 0) table->ASet(WPAT_BoxWidth, pick(0, 12000));
        if (pick(0, 2) == 0) table->ASet(WPAT_BoxWidth_PC, pick(0, 10000));
        const int width = pick(0, 900);
        int32_t mn = 0, mx = 0;
        table->UpdateMinMaxWidth(width, pick(0, 1) == 1, mn, mx);
        table->UpdateTableMinMaxWidth(width);
        std::vector<int32_t> grid;
        table->CalculateTableGrid(pick(0, 1) == 1, grid);
        table->CreateMergedCells();
        if (TParagraph* cell = table->GetCell(pick(0, rows - 1), pick(0, 4))) {
            cell->ASetColumnWidth(pick(0, 6000), pick(0, 6000), pick(0, 1) == 1);
            cell->ASetColumnWidthPC(pick(0, 10000), pick(0, 1) == 1, pick(0, 1) == 1);
        }
        table->FixAllRightCellWidths(pick(0, 1) == 1, pick(0, 8000), pick(0, 1) == 1);

        // A fresh fit of a table with automatic cells fills the width.
        table->ADel(WPAT_BoxWidth);
        table->ADel(WPAT_BoxWidth_PC);
        table->prop.erase(paprDisableAutoFit);
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) {
                c->ADel(WPAT_COLWIDTH);
                c->ADel(WPAT_COLWIDTH_PC);
                c->prop.erase(paprColMerge);
            }
        mn = mx = 0;
        const int wide = 2000;
        table->UpdateMinMaxWidth(wide, true, mn, mx);
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
            if (!r->ChildPar()) continue;
            int32_t sum = 0;
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) {
                EXPECT_GE(c->IsWidth(), 0);
                sum += c->IsWidth();
            }
            EXPECT_EQ(sum, wide);
        }
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
        table->ValidateTable();
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    }
}

} // namespace
