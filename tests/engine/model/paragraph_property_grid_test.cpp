// Property sheets built from tables.
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

struct SheetBlock : TestBlock {
    void CreateInplaceEditor(TParagraph* cell, const QString& className) override {
        editors.push_back({cell, className});
    }
    double DefaultFontSize() const override { return 10.5; }
    std::vector<std::pair<TParagraph*, QString>> editors;
};

// Property rows and grids have to be started from a table cell, so each test begins with an outer
// table of one row and one cell. That first row has index 0, and rows a test adds to the outer
// table begin at 1.
class ParagraphPropertyGrid : public ::testing::Test {
protected:
    void SetUp() override {
        table = TParagraph::CreateTable(block.Append("sheet"));
        cell = table->AppendNewRow(true)->AppendNewCell(true);
    }
    SheetBlock block;
    TParagraph* table = nullptr;
    TParagraph* cell = nullptr;
};

TEST_F(ParagraphPropertyGrid, PropertyRow) {
    std::vector<std::tuple<TParagraph*, int32_t, int32_t>> seen;
    // The last argument asks for two data columns, which with the caption makes three cells. The
    // row is added to the table that holds the cell, not inside the cell.
    TParagraph* row = cell->AppendPropertyRow(
        "Name", "name", {wpapLine, wpapShaded, wpapCreateInplaceEditor}, "TEdit", "FIELD x", 1440,
        [&](TParagraph* c, int32_t col, int32_t r) { seen.emplace_back(c, col, r); }, 2);
    ASSERT_EQ(row->ParentPar(), table);
    EXPECT_EQ(row->Name(), "name");
    ASSERT_EQ(row->ColCount(), 3);
    TParagraph* caption = row->cols(0);
    EXPECT_EQ(caption->Text(), "Name");
    // The default of -1 tells a stored 0 apart from a missing attribute.
    EXPECT_EQ(caption->AGetDef(WPAT_ParFlags, -1), 0);
    EXPECT_EQ(caption->AGetDef(WPAT_ParProtected, 0), 1);
    EXPECT_EQ(caption->AGetDef(WPAT_COLWIDTH, 0), 1440);
    EXPECT_EQ(caption->AGetDef(WPAT_BorderFlags, 0), 8 | 4);
    // 12632256 is 0xC0C0C0, so all three colour parts are equal.
    EXPECT_EQ(caption->AGetColor(WPAT_BGColor), 12632256);
    EXPECT_EQ(caption->AGetDef(WPAT_ShadingValue, 0), 50);
    // The data cells carry the editor class and the command. Each gets the full 10000 as relative
    // width, not a share of it, while the caption has the fixed 1440. Shading stays with the
    // caption.
    for (int c = 1; c <= 2; ++c) {
        TParagraph* v = row->cols(c);
        EXPECT_EQ(v->AGetDef(WPAT_ParFlags, 0), 0x10000);
        EXPECT_EQ(v->AGetDefStringProp(WPAT_ParInplace, ""), "TEdit");
        EXPECT_EQ(v->AGetDefStringProp(WPAT_PAR_COMMAND, ""), "FIELD x");
        EXPECT_EQ(v->AGetDef(WPAT_COLWIDTH_PC, 0), 10000);
        EXPECT_EQ(v->AGetDef(WPAT_BorderFlags, 0), 8);
        EXPECT_FALSE(v->AHasAttrib(WPAT_ShadingValue));
    }
    // One editor for each data cell and none for the caption, whereas the callback runs for the
    // caption too.
    ASSERT_EQ(block.editors.size(), 2u);
    EXPECT_EQ(block.editors[0].second, "TEdit");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<1>(seen[2]), 2);
    // The new row has index 1 because SetUp created row 0.
    EXPECT_EQ(std::get<2>(seen[2]), 1);
}

TEST_F(ParagraphPropertyGrid, PropertyRowInsideTheCell) {
    TParagraph* inner = cell->AppendChild();
    // Called on a paragraph inside the cell: the enclosing cell is found from there, and
    // wpapAppendInThisCell puts a new table into it.
    TParagraph* row = inner->AppendPropertyRow(
        "A", "a",
        {wpapAppendInThisCell, wpapDontProtectName, wpapColumnWidthForDataColumn, wpapInverse}, "",
        "", 720, nullptr);
    TParagraph* nested = row->ParentPar();
    EXPECT_EQ(nested->ParentPar(), cell);
    EXPECT_FALSE(row->cols(0)->AHasAttrib(WPAT_ParProtected));
    // wpapColumnWidthForDataColumn swaps the widths: the 720 goes to the data cell and the caption
    // takes the relative 10000.
    EXPECT_EQ(row->cols(0)->AGetDef(WPAT_COLWIDTH_PC, 0), 10000);
    EXPECT_EQ(row->cols(1)->AGetDef(WPAT_COLWIDTH, 0), 720);
    // An empty command string is not stored at all.
    EXPECT_FALSE(row->cols(1)->AHasAttrib(WPAT_PAR_COMMAND));
    EXPECT_EQ(row->cols(0)->AGetColor(WPAT_CharColor), 16777215);
    EXPECT_EQ(row->cols(0)->AGetDef(WPAT_ShadingValue, 0), 100);
    // Without wpapLine the border flags are written as 0, not left out; a missing attribute would
    // give the default -1.
    EXPECT_EQ(row->cols(0)->AGetDef(WPAT_BorderFlags, -1), 0);
    EXPECT_TRUE(block.editors.empty());
    // A cell flagged for nested sheets takes further rows into its table.
    cell->DeleteParagraph();
    TParagraph* host = table->rows(0)->AppendNewCell(true);
    host->ASet(WPAT_ParFlags, 0x8000);
    // The first call finds no table in the host and creates one; the second has to find that table
    // again and add its row there.
    TParagraph* first = host->AppendPropertyRow("B", "b", {}, "", "", 100, nullptr);
    TParagraph* second = host->AppendPropertyRow("C", "c", {}, "", "", 100, nullptr);
    EXPECT_EQ(first->ParentPar(), second->ParentPar());
    EXPECT_EQ(first->ParentPar()->ParentPar(), host);
}

TEST_F(ParagraphPropertyGrid, GridRowsAndLevels) {
    // A grid adds two rows, one for the title and one for the value, and returns the value cell,
    // from which the next grid can be started.
    TParagraph* value = cell->AppendPropertyGrid(wpNested, "Adresse", "addr",
                                                 {wpapCollapsed, wpapShaded}, -1, "TGrid", nullptr);
    TParagraph* nested = value->ParentTable();
    EXPECT_EQ(nested->ParentPar(), cell);
    ASSERT_EQ(nested->RowCount(), 2);
    TParagraph* titleRow = nested->rows(0);
    EXPECT_EQ(titleRow->Name(), "addr");
    EXPECT_EQ(titleRow->cols(1)->Text(), "Adresse");
    // 96 is 32 + 64. The grid added further down without any options has 32 here.
    EXPECT_EQ(titleRow->cols(0)->AGetDef(WPAT_CellUIOpt, 0), 96);
    EXPECT_EQ(titleRow->cols(0)->AGetDef(WPAT_COLWIDTH, 0), 270); // 10.5 pt * 20 + 60
    EXPECT_EQ(titleRow->cols(0)->AGetDef(WPAT_ShadingValue, 0), 10);
    TParagraph* valueRow = nested->rows(1);
    // wpapCollapsed hides the value row from the start, while the title row stays as the place to
    // open it.
    EXPECT_TRUE(valueRow->prop.contains(paprHidden));
    EXPECT_EQ(value, valueRow->cols(1));
    EXPECT_EQ(value->AGetDef(WPAT_ParFlags, 0), 0x8000);
    EXPECT_EQ(value->AGetDefStringProp(WPAT_ParInplace, ""), "TGrid");

    // From inside the nested sheet one level up lands in the outer table.
    TParagraph* up =
        value->AppendPropertyGrid(wpLevelUp, "T", "t", {wpapNotCollapsable}, 500, "", nullptr);
    // The outer table gets title row 1 and value row 2 behind the row from SetUp. As the grid is
    // not collapsable, its value row is visible and its title cell has no WPAT_CellUIOpt.
    EXPECT_EQ(up->ParentTable(), table);
    EXPECT_FALSE(up->ParentPar()->prop.contains(paprHidden));
    EXPECT_FALSE(table->rows(1)->cols(0)->AHasAttrib(WPAT_CellUIOpt));
    TParagraph* same = value->AppendPropertyGrid(wpSameLevel, "S", "s", {}, 500, "", nullptr);
    EXPECT_EQ(same->ParentTable(), nested);
    // Two rows from the first grid and two from the one on the same level, so the new title row
    // has index 2.
    ASSERT_EQ(nested->RowCount(), 4);
    EXPECT_EQ(nested->rows(2)->cols(0)->AGetDef(WPAT_CellUIOpt, 0), 32);
    // Three levels up from a table with one level above stops at the outermost.
    EXPECT_EQ(value->AppendPropertyGrid(wpLevelUp3, "U", "u", {}, 1, "", nullptr)->ParentTable(),
              table);
}

TEST_F(ParagraphPropertyGrid, OutsideACellRaises) {
    TParagraph* plain = block.Append("p");
    // std::function gives the two lambdas a common type, so that one loop can run both.
    for (auto op : {std::function<void()>(
                        [&] { plain->AppendPropertyRow("a", "a", {}, "", "", 1, nullptr); }),
                    std::function<void()>([&] {
                        plain->AppendPropertyGrid(wpSameLevel, "a", "a", {}, 1, "", nullptr);
                    })}) {
        // The dumps before and after must match: the cell check has to come before anything is
        // created, or an exception would leave a half-built table behind.
        const QString before = DumpTree(block.FirstPar());
        try {
            op();
            // Does not end the test, so the tree is still compared when no exception came.
            ADD_FAILURE();
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), "Function must be called with table cell");
        }
        EXPECT_EQ(DumpTree(block.FirstPar()), before);
    }
}

} // namespace
