// The structure of tables: the cell matrix with its span flags, repairs of
// empty rows and cell marks, aligning cell boundaries, the column grid,
// addressing cells, appending row copies and cell selections.
#include "engine/model/row_col_array.h"
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Records the selection changes a block hears.
class SelectionBlock : public TestBlock {
public:
    void CellSelectionChanged(TParagraph* cell, bool Added) override {
        events.push_back({cell, Added});
    }
    std::vector<std::pair<TParagraph*, bool>> events;
};

class TableStructure : public ::testing::Test {
protected:
    // A table whose rows have the given cell widths in twips (COLWIDTH);
    // cell texts "r.c".
    TParagraph* Table(const std::vector<std::vector<int>>& rows) {
        TParagraph* table = TParagraph::CreateTable(block.Append("start"));
        for (size_t r = 0; r < rows.size(); ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (size_t c = 0; c < rows[r].size(); ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QStringLiteral("%1.%2").arg(r).arg(c), 0);
                if (rows[r][c] > 0) cell->ASet(WPAT_COLWIDTH, rows[r][c]);
            }
        }
        return table;
    }
    SelectionBlock block;
};

TEST_F(TableStructure, MatrixRejectsWhatIsNoTable) {
    TParagraph* p = block.Append("p");
    for (TParagraph* bad : {static_cast<TParagraph*>(nullptr), p}) {
        try {
            TWPRowColArray m(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(kMsgRowColArrayNeedsTable));
        }
    }
}

TEST_F(TableStructure, MatrixOfUnevenRows) {
    TParagraph* table = Table({{100, 100, 100}, {100, 100}});
    TWPRowColArray m(table);
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.ColCount(), 3);
    EXPECT_FALSE(m.EqualColCount());
    EXPECT_EQ(m.Cells(1, 2), nullptr);
    EXPECT_EQ(m.Cells(1, 1), table->rows(1)->cols(1));
    EXPECT_EQ(m.Cells(0, 2), table->rows(0)->cols(2));
    // Outside the matrix: neutral answers, writes ignored.
    EXPECT_EQ(m.Cells(-1, 0), nullptr);
    EXPECT_EQ(m.Cells(2, 0), nullptr);
    EXPECT_EQ(m.Cells(0, 3), nullptr);
    m.SetA(5, 5, 7);
    m.SetB(-1, 0, 7);
    m.SetFlags(0, 9, TWPRowColArrayFlags{wpflFixed});
    EXPECT_EQ(m.A(5, 5), 0);
    EXPECT_EQ(m.B(-1, 0), 0);
    EXPECT_EQ(m.Flags(0, 9).bits(), 0u);
    m.SetA(1, 2, 9); // a line position without a cell still holds values
    EXPECT_EQ(m.A(1, 2), 9);
}

TEST_F(TableStructure, MatrixSpanFlags) {
    struct Case {
        const char* name;
        std::vector<bool> merged; // paprColMerge per cell
        std::vector<uint64_t> flags;
    };
    const uint64_t F = 1u << wpflIsColSpanFirst, S = 1u << wpflIsColSpan,
                   L = 1u << wpflIsColSpanLast;
    const std::vector<Case> cases = {
        {"span in the middle", {false, true, true, false}, {F, S, S | L, 0}},
        {"span to the row's end", {false, true, true}, {F, S, S | L}},
        {"merged first cell starts its own span", {true, true, false}, {F, S | L, 0}},
        {"no spans", {false, false}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> widths(c.merged.size(), 100);
        TParagraph* table = Table({widths});
        TParagraph* row = table->rows(0);
        for (size_t i = 0; i < c.merged.size(); ++i)
            if (c.merged[i]) row->cols(int(i))->prop.insert(paprColMerge);
        TWPRowColArray m(table);
        EXPECT_TRUE(m.EqualColCount());
        for (size_t i = 0; i < c.flags.size(); ++i)
            EXPECT_EQ(m.Flags(0, int(i)).bits(), c.flags[i]) << "cell " << i;
        EXPECT_FALSE(row->cols(0)->prop.contains(paprColMerge));
    }
}

TEST_F(TableStructure, MatrixLinesOfOtherChildrenStayEmpty) {
    TParagraph* table = Table({{100}, {100, 100}});
    // A child that is not a row counts as a line of the matrix.
    auto* odd = new TParagraph(&block);
    table->rows(0)->SetNextPar(odd);
    TWPRowColArray m(table);
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.Cells(0, 0), table->rows(0)->ChildPar());
    EXPECT_NE(m.Cells(1, 1), nullptr); // rows fill lines in row order
    EXPECT_EQ(m.Cells(2, 0), nullptr);
    // Refresh after a change of the structure.
    table->rows(0)->AppendNewCell(true);
    m.Refresh();
    EXPECT_TRUE(m.EqualColCount());
}

TEST_F(TableStructure, ValidateTableRemovesEmptyRowsAndTables) {
    TParagraph* table = Table({{100}, {}, {100}, {}});
    table->ValidateTable();
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->rows(1)->ChildPar()->Text(), "2.0");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    TParagraph* empty = Table({{}, {}});
    TParagraph* before = empty->PrevPar();
    empty->ValidateTable(); // frees the table
    EXPECT_EQ(before->NextPar(), nullptr);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    TParagraph* plain = block.Append("x");
    plain->ValidateTable(); // not a table: nothing
    EXPECT_EQ(plain->Text(), "x");
}

TEST_F(TableStructure, AdjustTableRowMarksCells) {
    TParagraph* table = Table({{100, 100}});
    TParagraph* row = table->rows(0);
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        c->prop.erase(paprIsTable);
    EXPECT_TRUE(row->AdjustTableRow());
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        EXPECT_TRUE(c->prop.contains(paprIsTable));
    EXPECT_FALSE(table->AppendNewRow(true)->AdjustTableRow()); // empty row
    EXPECT_FALSE(table->AdjustTableRow());
}

TEST_F(TableStructure, CreateMergedCellsAlignsBoundaries) {
    TParagraph* table = Table({{2000, 2000, 2000}, {2000, 4000}});
    EXPECT_TRUE(table->CreateMergedCells());
    TParagraph* row = table->rows(1);
    ASSERT_EQ(row->ChildrenCount(), 3);
    TParagraph* added = row->cols(2);
    EXPECT_TRUE(added->prop.contains(paprColMerge));
    EXPECT_TRUE(added->prop.contains(paprIsTable));
    EXPECT_EQ(row->cols(1)->AGetDef(WPAT_COLWIDTH, 0), 2000);
    EXPECT_EQ(added->AGetDef(WPAT_COLWIDTH, 0), 2000);
    EXPECT_EQ(table->rows(0)->ChildrenCount(), 3);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    // An odd width leaves the remainder in the last continuation cell; a
    // wide cell in the middle of a row spans the columns it covers.
    TParagraph* odd = Table({{1000, 1000, 1000, 1000}, {1000, 2001, 1000}});
    EXPECT_TRUE(odd->CreateMergedCells());
    TParagraph* r1 = odd->rows(1);
    ASSERT_EQ(r1->ChildrenCount(), 4);
    EXPECT_EQ(r1->cols(1)->AGetDef(WPAT_COLWIDTH, 0), 1000);
    EXPECT_EQ(r1->cols(2)->AGetDef(WPAT_COLWIDTH, 0), 1001);
    EXPECT_TRUE(r1->cols(2)->prop.contains(paprColMerge));
    EXPECT_FALSE(r1->cols(3)->prop.contains(paprColMerge));

    TParagraph* even = Table({{1000, 3000}, {1000, 3000}});
    EXPECT_FALSE(even->CreateMergedCells());
    EXPECT_EQ(even->rows(1)->ChildrenCount(), 2);
    EXPECT_FALSE(block.Append("p")->CreateMergedCells());
}

TEST_F(TableStructure, CalculateTableGridSnapsToTwentyTwips) {
    // Edges 1000/1010 share one grid line; 2000 and 3000 are their own.
    TParagraph* table = Table({{1000, 1000, 1000}, {1010, 1990}});
    std::vector<int32_t> grid{99};
    ASSERT_TRUE(table->CalculateTableGrid(true, grid));
    EXPECT_EQ(grid, (std::vector<int32_t>{1000, 2000, 3000}));
    TParagraph* r0 = table->rows(0);
    TParagraph* r1 = table->rows(1);
    EXPECT_EQ(r0->cols(1)->Y1(), 2000);
    EXPECT_EQ(r1->cols(0)->Y1(), 1000);
    EXPECT_EQ(r1->cols(1)->Y1(), 3000);
    // Pixel widths at 96 dpi: 1000 twips = 66 px.
    EXPECT_EQ(r0->cols(0)->IsWidth(), 1000 * 96 / 1440);
    EXPECT_EQ(r1->cols(1)->IsWidth(), 2000 * 96 / 1440);
    // The row's last cell spans the two remaining grid columns.
    EXPECT_EQ(r1->cols(1)->AGetDef(WPAT_CELL_SPAN, 0), 2);
    EXPECT_FALSE(r1->cols(0)->AHasAttrib(WPAT_CELL_SPAN));
    EXPECT_FALSE(r0->cols(2)->AHasAttrib(WPAT_CELL_SPAN));

    ASSERT_TRUE(table->CalculateTableGrid(false, grid));
    EXPECT_EQ(grid, (std::vector<int32_t>{1000, 1000, 1000}));

    // A cell that spans no more than its own column loses a stale code.
    r0->cols(0)->ASet(WPAT_CELL_SPAN, 3);
    ASSERT_TRUE(table->CalculateTableGrid(true, grid));
    EXPECT_FALSE(r0->cols(0)->AHasAttrib(WPAT_CELL_SPAN));

    TParagraph* p = block.Append("p");
    EXPECT_FALSE(p->CalculateTableGrid(true, grid));
    EXPECT_TRUE(grid.empty());
}

TEST_F(TableStructure, GetCellAndRowAppend) {
    TParagraph* table = Table({{100, 200}, {100, 200}});
    TParagraph* cell = table->rows(1)->cols(1);
    EXPECT_EQ(table->GetCell(1, 1), cell);
    EXPECT_EQ(table->rows(0)->cols(0)->GetCell(1, 1), cell); // from inside
    EXPECT_EQ(table->GetCell(2, 0), nullptr);
    EXPECT_EQ(table->GetCell(0, -1), nullptr);
    EXPECT_EQ(block.Append("p")->GetCell(0, 0), nullptr);

    TParagraph* row0 = table->rows(0);
    row0->cols(0)->SetName("Name");
    row0->cols(1)->prop.insert(paprColMergeFirst);
    auto* sub = new TParagraph(&block);
    sub->InsertQuickly(0, "sub", 0);
    row0->cols(0)->AppendChild(sub);
    TParagraph* copy = row0->RowAppend();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(row0->NextPar(), copy);
    EXPECT_EQ(table->RowCount(), 3);
    ASSERT_EQ(copy->ChildrenCount(), 2);
    EXPECT_EQ(copy->cols(0)->Text(), "");
    EXPECT_EQ(copy->cols(0)->Name(), "");
    EXPECT_EQ(copy->cols(0)->AGetDef(WPAT_COLWIDTH, 0), 100);
    EXPECT_TRUE(copy->cols(1)->prop.contains(paprColMergeFirst));
    EXPECT_TRUE(copy->cols(1)->prop.contains(paprIsTable));
    ASSERT_NE(copy->cols(0)->ChildPar(), nullptr);
    EXPECT_EQ(copy->cols(0)->ChildPar()->Text(), "");

    // From a cell the cell's row is copied, from a table its last row.
    TParagraph* fromCell = cell->RowAppend();
    EXPECT_EQ(fromCell->PrevPar(), cell->ParentPar());
    TParagraph* fromTable = table->RowAppend();
    EXPECT_EQ(fromTable, table->RowLast());
    EXPECT_EQ(block.Append("p")->RowAppend(), nullptr);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(TableStructure, CellSelection) {
    TParagraph* table = Table({{100, 100}, {100, 100}});
    TParagraph* a = table->GetCell(0, 0);
    a->CellSelectionAdd();
    a->CellSelectionAdd(); // counted once
    EXPECT_TRUE(a->prop.contains(paprIsSelected));
    EXPECT_TRUE(a->prop.contains(paprCellIsSelected));
    ASSERT_EQ(block.events.size(), 1u);
    table->rows(1)->CellSelectionAdd();
    EXPECT_EQ(block.events.size(), 3u);
    EXPECT_TRUE(table->GetCell(1, 1)->prop.contains(paprCellIsSelected));
    table->CellSelectionRemove();
    EXPECT_EQ(block.events.size(), 6u);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_FALSE(table->GetCell(r, c)->prop.contains(paprCellIsSelected));
            EXPECT_FALSE(table->GetCell(r, c)->prop.contains(paprIsSelected));
        }
    a->CellSelectionRemove(); // not selected any more: nothing
    EXPECT_EQ(block.events.size(), 6u);
    // Other kinds of paragraph are left alone.
    TParagraph* div = block.Append("d");
    div->SetParagraphType(wpIsHTML_DIV);
    div->CellSelectionAdd();
    EXPECT_FALSE(div->prop.contains(paprCellIsSelected));
    EXPECT_EQ(block.events.size(), 6u);
}

} // namespace
