// Attributes for whole columns and rows, cell widths in twips, and making
// the widths of a table's cells explicit (with and without snapping).
#include "paragraph_attr_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

class ParagraphCells : public ::testing::Test {
protected:
    ParagraphCells() {
        // One pixel per twip, so that measured widths are exact in twips.
        block.RTFProps()->FXPixelsPerInchCache = 1440;
    }
    OptionsBlock block;
};

TEST_F(ParagraphCells, CellWidthTwips) {
    TParagraph* cell = MakeGrid(block.Append("x"), 1, 1)->rows(0)->cols(0);
    cell->SetIsWidth(1993);
    EXPECT_EQ(cell->CellWidthTwips(), 1993);
    block.RTFProps()->FXPixelsPerInchCache = 96;
    cell->SetCellWidthTwips(1440);
    EXPECT_EQ(cell->IsWidth(), 96);
    cell->SetIsWidth(133);
    EXPECT_EQ(cell->CellWidthTwips(), 1995); // truncated
}

TEST_F(ParagraphCells, FixCellWidths) {
    struct Case {
        const char* name;
        int32_t colwidth; // -1: none
        int32_t measured;
        int32_t snap;
        int32_t result;
        int32_t stored; // -1: none
    } cases[] = {
        {"kept without snapping", 2000, 500, 0, 2000, 2000},
        {"snapped", 2000, 500, 100, 2000, 2000},
        {"snapped up", 2060, 0, 100, 2100, 2100},
        {"measured", -1, 1993, 0, 1993, 1993},
        {"measured and snapped", -1, 1993, 100, 2000, 2000},
        {"nothing known", -1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        TParagraph* cell = MakeGrid(block.Append("x"), 1, 1)->rows(0)->cols(0);
        if (c.colwidth >= 0) cell->ASet(WPAT_COLWIDTH, c.colwidth);
        cell->ASet(WPAT_COLWIDTH_PC, 5000);
        cell->SetIsWidth(c.measured);
        EXPECT_EQ(cell->FixAllCellWidths(c.snap), c.result) << c.name;
        EXPECT_EQ(cell->AGetDef(WPAT_COLWIDTH, -1), c.stored) << c.name;
        if (c.stored >= 0 && c.colwidth != c.stored) {
            EXPECT_FALSE(cell->AHasAttrib(WPAT_COLWIDTH_PC)) << c.name;
        }
    }
    // A paragraph that is no cell answers its measured width.
    TParagraph* p = block.Append("p");
    p->SetIsWidth(700);
    EXPECT_EQ(p->FixAllCellWidths(0), 700);
}

TEST_F(ParagraphCells, FixWholeTables) {
    TParagraph* table = MakeGrid(block.Append("x"), 3, 2);
    table->ASet(WPAT_BoxWidth_PC, 10000);
    for (int c = 0; c < 2; ++c) {
        table->rows(0)->cols(c)->ASet(WPAT_COLWIDTH, 1000 + 500 * c);
        table->rows(1)->cols(c)->SetIsWidth(1200);
        table->rows(1)->cols(c)->ASet(WPAT_COLWIDTH_PC, 5000);
        table->rows(2)->cols(c)->ASet(WPAT_COLWIDTH, 3000);
    }
    // The last row takes the widths of the first row without the flag.
    table->rows(2)->prop.insert(paprColMergeFirst);
    EXPECT_EQ(table->FixAllCellWidths(0), 2500);
    EXPECT_EQ(table->rows(2)->cols(1)->AGetDef(WPAT_COLWIDTH, 0), 1500);
    EXPECT_EQ(table->rows(1)->cols(0)->AGetDef(WPAT_COLWIDTH, 0), 1200);
    EXPECT_EQ(table->AGetDef(WPAT_BoxWidth, 0), 2500);
    EXPECT_FALSE(table->AHasAttrib(WPAT_BoxWidth_PC));
    // Within 20 twips the table keeps its width.
    table->ASet(WPAT_BoxWidth, 2510);
    EXPECT_EQ(table->FixAllCellWidths(0), 2510);
    EXPECT_EQ(table->AGetDef(WPAT_BoxWidth, 0), 2510);
    // Rows whose cells are all fixed report 0: the table keeps its width
    // rather than being given none.
    TParagraph* fixed = MakeGrid(block.Append("y"), 1, 2);
    fixed->ASet(WPAT_BoxWidth, 4000);
    fixed->rows(0)->cols(0)->ASet(WPAT_COLWIDTH, 1000);
    fixed->rows(0)->cols(1)->ASet(WPAT_COLWIDTH, 1000);
    EXPECT_EQ(fixed->rows(0)->FixAllCellWidths(0), 0);
    EXPECT_EQ(fixed->FixAllCellWidths(0), 4000);
    EXPECT_EQ(fixed->AGetDef(WPAT_BoxWidth, 0), 4000);
    // With snapping the row is fixed again: 300 x Round(1001 / 300).
    EXPECT_EQ(fixed->FixAllCellWidths(300), 1800);
    EXPECT_EQ(fixed->rows(0)->cols(0)->AGetDef(WPAT_COLWIDTH, 0), 900);
}

TEST_F(ParagraphCells, FixTablesOfAReportGroup) {
    TParagraph* group = block.Append();
    group->SetParagraphType(wpIsReportGroup);
    TParagraph* band = group->AppendChild();
    band->SetParagraphType(wpIsReportDataBand);
    TParagraph* narrow = TParagraph::CreateTable(band);
    narrow->AppendNewRow(true)->AppendNewCell(true)->ASet(WPAT_COLWIDTH, 800);
    TParagraph* inner = group->AppendChild();
    inner->SetParagraphType(wpIsReportGroup);
    TParagraph* wide = TParagraph::CreateTable(inner);
    TParagraph* wideCell = wide->AppendNewRow(true)->AppendNewCell(true);
    wideCell->SetIsWidth(3000);
    wideCell->ASet(WPAT_COLWIDTH_PC, 10000); // a percentage width is made explicit
    EXPECT_EQ(band->_FixAllCellWidths(0), 3000);
    EXPECT_EQ(wide->AGetDef(WPAT_BoxWidth, 0), 3000);
    // Outside groups: the node's own fix.
    TParagraph* table = MakeGrid(block.Append("x"), 1, 1);
    table->rows(0)->cols(0)->SetIsWidth(900);
    table->rows(0)->cols(0)->ASet(WPAT_COLWIDTH_PC, 10000);
    EXPECT_EQ(table->_FixAllCellWidths(0), 900);
}

TEST_F(ParagraphCells, ColumnAndRowAttributes) {
    TParagraph* table = MakeGrid(block.Append("x"), 3, 2);
    table->rows(1)->AppendNewCell(true); // row 1 has three cells
    TParagraph* cell = table->rows(0)->cols(1);
    cell->ASetColumn(WPAT_BGColor, 4);
    EXPECT_EQ(table->rows(0)->cols(1)->AGetDef(WPAT_BGColor, 0), 4);
    EXPECT_EQ(table->rows(2)->cols(1)->AGetDef(WPAT_BGColor, 0), 4);
    EXPECT_FALSE(table->rows(1)->cols(1)->AHasAttrib(WPAT_BGColor));
    EXPECT_FALSE(table->rows(0)->cols(0)->AHasAttrib(WPAT_BGColor));
    table->rows(1)->cols(1)->ASet(WPAT_BGColor, 4);
    table->rows(1)->cols(2)->ASet(WPAT_BGColor, 4); // another column: stays
    cell->ADelColumn(WPAT_BGColor);
    EXPECT_TRUE(table->rows(1)->cols(2)->AHasAttrib(WPAT_BGColor));
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(table->rows(r)->cols(1)->AHasAttrib(WPAT_BGColor)) << r;

    table->rows(2)->cols(0)->AppendChild()->ASetRow(WPAT_ParProtected, 1);
    EXPECT_EQ(table->rows(2)->cols(1)->AGetDef(WPAT_ParProtected, 0), 1);
    EXPECT_FALSE(table->rows(1)->cols(0)->AHasAttrib(WPAT_ParProtected));

    // Outside a table: the paragraph itself.
    TParagraph* p = block.Append("p");
    p->ASetColumn(WPAT_IndentLeft, 10);
    p->ASetRow(WPAT_IndentRight, 20);
    EXPECT_EQ(p->AGetDef(WPAT_IndentLeft, 0), 10);
    EXPECT_EQ(p->AGetDef(WPAT_IndentRight, 0), 20);
    p->ADelColumn(WPAT_IndentLeft);
    EXPECT_FALSE(p->AHasAttrib(WPAT_IndentLeft));
}

TEST_F(ParagraphCells, ColumnAttributesGoToSourceTemplates) {
    TParagraph* table = MakeGrid(block.Append("x"), 2, 1);
    TParagraph* tpl = new TParagraph(&block);
    table->SetTemplatePar(tpl);
    table->rows(0)->cols(0)->SetSourceTemplate(tpl);
    table->rows(1)->cols(0)->ASetColumn(WPAT_BGColor, 6);
    EXPECT_EQ(tpl->AGetDef(WPAT_BGColor, 0), 6);
    EXPECT_EQ(table->rows(1)->cols(0)->AGetDef(WPAT_BGColor, 0), 6);
    // On a cell with a template, the template alone.
    table->rows(0)->cols(0)->ASetColumn(WPAT_BGColor, 8);
    EXPECT_EQ(tpl->AGetDef(WPAT_BGColor, 0), 8);
    EXPECT_EQ(table->rows(1)->cols(0)->AGetDef(WPAT_BGColor, 0), 6);
    table->rows(1)->cols(0)->ADelColumn(WPAT_BGColor);
    EXPECT_FALSE(tpl->AHasAttrib(WPAT_BGColor));
}

} // namespace
