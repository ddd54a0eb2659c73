// Building tables through the tree operations, and the row, column and span
// queries.
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the block and its paragraphs never
// carry over from one test to the next.
class ParagraphTable : public ::testing::Test {
protected:
    // A table of `rows` rows with `cols` cells each, cell texts "r.c".
    TParagraph* Grid(int rows, int cols, TParagraph* after = nullptr) {
        // Without `after`, a plain "start" paragraph goes in ahead of the table. Tests rely on
        // this: block.FirstPar() then serves as the paragraph outside any table.
        TParagraph* table = TParagraph::CreateTable(after ? after : block.Append("start"));
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("%1.%2").arg(r).arg(c),
                                                        0);
        }
        return table;
    }
    // rows() may return nullptr, for example for -1, and the result is dereferenced unchecked, so
    // r must name an existing row.
    TParagraph* CellOf(TParagraph* table, int r, int c) { return table->rows(r)->cols(c); }
    TestBlock block;
};

// The place of the new table depends on the paragraph passed in: behind a plain paragraph, inside
// a cell or a report group, and nowhere for a row, where the result is null.
TEST_F(ParagraphTable, CreateTablePlacement) {
    TParagraph* p = block.Append("p");
    TParagraph* t = TParagraph::CreateTable(p);
    EXPECT_EQ(p->NextPar(), t);
    EXPECT_EQ(t->ParagraphType(), wpIsTable);
    TParagraph* cell = t->AppendNewRow(true)->AppendNewCell(true);
    TParagraph* nested = TParagraph::CreateTable(cell);
    EXPECT_EQ(cell->ChildPar(), nested);
    // paprIsTable marks cells. The table paragraph itself is known by its type wpIsTable and must
    // not carry the mark, even when it lies in a cell.
    EXPECT_TRUE(cell->ChildPar()->prop.contains(paprIsTable) == false);
    EXPECT_EQ(TParagraph::CreateTable(cell->ParentPar()), nullptr); // a row: nothing
    TParagraph* group = block.Append();
    group->SetParagraphType(wpIsReportGroup);
    EXPECT_EQ(group->ChildPar(), nullptr);
    EXPECT_EQ(TParagraph::CreateTable(group)->ParentPar(), group);
    // The nested table paragraph answers false although it sits in a cell; a cell inside it
    // answers true. Ask a cell, not the table, when testing for nesting.
    EXPECT_TRUE(nested->IsNestedTable() == false);
    EXPECT_TRUE(nested->AppendNewRow(true)->AppendNewCell(true)->IsNestedTable());
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(ParagraphTable, RowBuilderMakesCellsWithItsAttributes) {
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    // Set beforehand so the check after CreateRow can show that starting a row already clears it,
    // before any cell exists and before EndRow.
    table->prop.insert(paprDisableAutoFit);
    auto builder = table->CreateRow(nullptr, true);
    EXPECT_FALSE(table->prop.contains(paprDisableAutoFit));
    // Attributes set on the builder go to the cells made after this point. Changing the width to
    // 3000 later leaves c1 and c2 at 1000.
    builder->ASet(WPAT_COLWIDTH_PC, 1000);
    builder->ASet(WPAT_BorderFlags, 15);
    TParagraph* c1 = builder->InputCell();
    TParagraph* c2 = builder->InputCell();
    builder->ASet(WPAT_COLWIDTH_PC, 3000);
    TParagraph* c3 = builder->InputCell();
    // Takes c3 out of the row again, which is why c3 is not read below. Four InputCell calls less
    // this one give the three columns expected.
    builder->DeleteLastCell();
    builder->InputCell()->ASet(WPAT_COLWIDTH, 500); // a fixed width is left alone
    // The builder is moved into EndRow and must not be used afterwards. The raw cell pointers c1
    // and c2 remain good, since the finished row keeps those cells.
    TParagraph* row = table->EndRow(std::move(builder));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ColCount(), 3);
    EXPECT_TRUE(c1->prop.contains(paprIsTable));
    EXPECT_EQ(c1->AGetDef(WPAT_BorderFlags, 0), 15);
    // Percentages normalised to 100 %.
    EXPECT_EQ(c1->AGetDef(WPAT_COLWIDTH_PC, 0), 5000);
    // c1 and c2 both came in with 1000, so each gets 1000 * 10000 / 2000 = 5000, where 10000
    // stands for 100 %. The fixed-width cell takes no share.
    EXPECT_EQ(c2->AGetDef(WPAT_COLWIDTH_PC, 0), 5000);
    EXPECT_FALSE(row->cols(2)->AHasAttrib(WPAT_COLWIDTH_PC));
    (void)c3;
}

TEST_F(ParagraphTable, EndRowOfAnEmptyRowReturnsThePreviousRow) {
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    auto first = table->CreateRow(nullptr, true);
    first->InputCell();
    TParagraph* row1 = table->EndRow(std::move(first));
    // No InputCell follows, so EndRow drops this row and falls back on the row the builder noted
    // as FLastRow when it was created.
    auto empty = table->CreateRow(nullptr, true);
    EXPECT_EQ(empty->FLastRow, row1);
    EXPECT_EQ(table->EndRow(std::move(empty)), row1);
    EXPECT_EQ(table->ChildrenCount(), 1);
    EXPECT_EQ(table->EndRow(nullptr), nullptr);
    // A row made before another one.
    auto front = table->CreateRow(nullptr, false);
    // With no reference row, the second argument of CreateRow picks the end: true appends, false
    // puts the row first, as the comparison with ChildPar() shows.
    front->InputCell();
    EXPECT_EQ(table->EndRow(std::move(front)), table->ChildPar());
    EXPECT_EQ(table->RowCount(), 2);
    auto middle = table->CreateRow(table->ChildPar(), false);
    // Given a reference row, the new one goes directly behind it even with false. It is linked in
    // as soon as the builder exists, not only at EndRow.
    EXPECT_EQ(middle->FRowBand->PrevPar(), table->ChildPar());
    middle->InputCell();
    table->EndRow(std::move(middle));
    // One row from `first`, one from `front` and one from `middle`; the row without cells left
    // nothing behind.
    EXPECT_EQ(table->RowCount(), 3);
}

TEST_F(ParagraphTable, EndRowContinuesVerticalMerges) {
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    auto b1 = table->CreateRow(nullptr, true);
    // The widths 2000, 3000 and 5000 already add up to 10000, so normalising leaves them as they
    // are and the second row can be compared with them.
    b1->InputCell()->ASet(WPAT_COLWIDTH_PC, 2000);
    TParagraph* merged = b1->InputCell();
    merged->ASet(WPAT_COLWIDTH_PC, 3000);
    merged->prop.insert(paprRowMergeFirst);
    merged->ASet(WPAT_IndentLeft, 44);
    b1->InputCell()->ASet(WPAT_COLWIDTH_PC, 5000);
    TParagraph* row1 = table->EndRow(std::move(b1));
    auto b2 = table->CreateRow(nullptr, true);
    // With this set, EndRow looks for merges open in the row above. Only two cells are entered
    // below; the third, at index 1, is put in by EndRow under `merged`.
    b2->FContinueRowSpan = true;
    // This width and the fixed 99 on the next cell differ from the row above on purpose, so the
    // later checks can tell that both were replaced.
    b2->InputCell()->ASet(WPAT_COLWIDTH_PC, 1);
    b2->InputCell()->ASet(WPAT_COLWIDTH, 99);
    TParagraph* row2 = table->EndRow(std::move(b2));
    ASSERT_EQ(row2->ColCount(), 3);
    TParagraph* inserted = row2->cols(1);
    EXPECT_TRUE(inserted->prop.contains(paprRowMerge));
    EXPECT_FALSE(inserted->prop.contains(paprRowMergeFirst));
    // The inserted cell takes over the attributes of the cell above, here the indent of 44, but
    // carries paprRowMerge in place of paprRowMergeFirst.
    EXPECT_EQ(inserted->AGetDef(WPAT_IndentLeft, 0), 44);
    // Continuing the merge also changes the finished row above: the test never sets this attribute
    // on row1 itself.
    EXPECT_EQ(row1->AGetDef(WPAT_ParKeepN, 0), 1);
    // Same column count and a cell was inserted: widths from above.
    for (int c = 0; c < 3; ++c) {
        // The defaults differ, -1 against -2, so a width missing from both rows fails the test
        // instead of comparing equal.
        EXPECT_EQ(row2->cols(c)->AGetDef(WPAT_COLWIDTH_PC, -1),
                  row1->cols(c)->AGetDef(WPAT_COLWIDTH_PC, -2));
        EXPECT_FALSE(row2->cols(c)->AHasAttrib(WPAT_COLWIDTH));
    }
    EXPECT_EQ(merged->RowMerge(), 1);
    EXPECT_EQ(inserted->StartSpan(), merged);
}

TEST_F(ParagraphTable, AppendNewRowAndCell) {
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    table->ASet(WPAT_IndentLeft, 10);
    TParagraph* r1 = table->AppendNewRow();
    EXPECT_EQ(r1->AGetDef(WPAT_IndentLeft, 0), 10); // the first row takes the table's
    r1->ASet(WPAT_IndentLeft, 20);
    TParagraph* r3 = table->AppendNewRow();
    // Made after r3 but with r1 as the reference row, so it lands between them and takes its
    // indent of 20 from r1, not the table's 10.
    TParagraph* r2 = table->AppendNewRow(false, r1);
    EXPECT_EQ(r2->PrevPar(), r1);
    EXPECT_EQ(r2->AGetDef(WPAT_IndentLeft, 0), 20);
    // Called on a row instead of the table, AppendNewRow puts the new row right behind that row.
    EXPECT_EQ(r3->AppendNewRow(true)->PrevPar(), r3);

    // A count of 3 makes three cells joined into one span and returns the first. That one gets
    // paprColMergeFirst, the other two paprColMerge.
    TParagraph* first = r1->AppendNewCell(false, 3);
    // ColSpan counts the extra columns, so a cell three columns wide gives 2. Cells swallowed by a
    // span give -1.
    const int32_t spans[] = {2, -1, -1};
    for (int c = 0; c < 3; ++c) {
        TParagraph* cell = r1->cols(c);
        EXPECT_TRUE(cell->prop.contains(paprIsTable));
        EXPECT_EQ(cell->prop.contains(paprColMergeFirst), c == 0);
        EXPECT_EQ(cell->prop.contains(paprColMerge), c > 0);
        EXPECT_EQ(cell->ColSpan(), spans[c]) << c;
    }
    // After a merged cell, with a span asked for: behind the merge.
    TParagraph* next = first->AppendNewCell(true, 1);
    // The span of `first` covers columns 0 to 2, so a cell placed behind it has index 3.
    EXPECT_EQ(next->ColNr(), 3);
    TParagraph* inner = first->AppendChild();
    // Here no span is asked for, so the cell goes directly behind `first` at index 1 and cuts the
    // span apart. That is why EndSpanH, which needs a merged right neighbour, ends at `first`
    // itself.
    EXPECT_EQ(inner->AppendNewCell(true)->ColNr(), 1); // from inside a cell
    EXPECT_EQ(first->EndSpanH(), first);               // the new cell now follows it directly
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(ParagraphTable, AppendNewTable) {
    TParagraph* table = Grid(1, 1);
    TParagraph* cell = CellOf(table, 0, 0);
    TParagraph* inCell = cell->AppendNewTable(true);
    EXPECT_EQ(inCell->ParentPar(), cell);
    // Asked on a row, AppendNewTable goes up to the table and places the new one behind it,
    // whereas CreateTable returns null for a row.
    TParagraph* afterTable = table->ChildPar()->AppendNewTable(true);
    EXPECT_EQ(table->NextPar(), afterTable);
    TParagraph* plain = block.Append("p");
    plain->ASet(WPAT_IndentLeft, 7);
    // Called without `true`, the new table takes over the indent of the paragraph it was made
    // from.
    EXPECT_EQ(plain->AppendNewTable()->AGetDef(WPAT_IndentLeft, 0), 7);
}

TEST_F(ParagraphTable, CheckTableMarksVerticalSpans) {
    TParagraph* table = Grid(4, 3);
    // Column 2 of rows 1 and 2 is merged into the cell above.
    CellOf(table, 1, 2)->prop.insert(paprRowMerge);
    // The top cell of the span gets no mark from the test. CheckTable has to work it out from the
    // merged cells below.
    CellOf(table, 2, 2)->prop.insert(paprRowMerge);
    CellOf(table, 2, 2)->prop.insert(paprRowMergeFirst); // stale mark
    CellOf(table, 3, 0)->prop.insert(paprRowMergeFirst); // stale mark
    table->rows(0)->prop.insert(paprIsHeader);
    table->rows(3)->prop.insert(paprIsFooter);
    TParagraph *header = nullptr, *footer = nullptr;
    EXPECT_TRUE(table->CheckTable(header, footer, true));
    EXPECT_EQ(header, table->rows(0));
    EXPECT_EQ(footer, table->rows(3));
    TParagraph* top = CellOf(table, 0, 2);
    EXPECT_TRUE(top->prop.contains(paprRowMergeFirst));
    // The two counts differ by one: WPAT_ROW_SPAN includes the top cell, rows 0 to 2 making 3,
    // while RowSpan() and RowMerge() count the two merged cells below it.
    EXPECT_EQ(top->AGetDef(WPAT_ROW_SPAN, 0), 3);
    EXPECT_EQ(top->RowSpan(), 2);
    EXPECT_EQ(top->RowMerge(), 2);
    EXPECT_FALSE(CellOf(table, 2, 2)->prop.contains(paprRowMergeFirst));
    EXPECT_FALSE(CellOf(table, 3, 0)->prop.contains(paprRowMergeFirst));
    EXPECT_FALSE(CellOf(table, 0, 1)->prop.contains(paprRowMergeFirst));
    EXPECT_FALSE(CellOf(table, 0, 1)->AHasAttrib(WPAT_ROW_SPAN));

    // A child that is no row stops the walk.
    table->ChildPar()->SetPrevPar(new TParagraph(&block));
    EXPECT_FALSE(table->CheckTable(header, footer, false));
    EXPECT_FALSE(block.FirstPar()->CheckTable(header, footer, false));
    // The first call left row 0 in `header`, so null here shows that a failing CheckTable does not
    // leave the old result standing.
    EXPECT_EQ(header, nullptr);
}

TEST_F(ParagraphTable, RowLogNrTable) {
    TParagraph* table = Grid(6, 1);
    // paprIsTable serves only as a filler for "no mark" in this list; the loop below skips it and
    // does not insert it.
    const TParOneProp marks[] = {paprIsHeader, paprIsHeader, paprIsTable,
                                 paprIsTable,  paprIsTable,  paprIsFooter};
    for (int r = 0; r < 6; ++r)
        if (marks[r] != paprIsTable) table->rows(r)->prop.insert(marks[r]);
    // Special rows have negative codes: -1 for the first header, -3 for a further header, -2 for
    // the footer. Body rows count from 0 without the headers, so row 2 is number 0.
    const int32_t expected[] = {-1, -3, 0, 1, 2, -2};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(table->rows(r)->RowLogNr(), expected[r]) << r;
        EXPECT_EQ(CellOf(table, r, 0)->RowLogNr(), expected[r]) << r;
    }
    // -1000 is the answer for a paragraph that is neither a row nor inside one, which keeps it
    // apart from the header and footer codes.
    EXPECT_EQ(table->RowLogNr(), -1000);
    EXPECT_EQ(block.FirstPar()->RowLogNr(), -1000);
    // A header mark on the row's source template counts as well.
    TParagraph* tpl = new TParagraph(&block);
    tpl->prop.insert(paprIsHeader);
    table->SetTemplatePar(tpl);
    table->rows(2)->SetSourceTemplate(tpl);
    // Row 2 has no mark of its own and gave 0 above. The header mark of its source template alone
    // changes this to -5, a code distinct from that of a marked row.
    EXPECT_EQ(table->rows(2)->RowLogNr(), -5);
    EXPECT_EQ(table->template_rows(-1), tpl);
    // The single template paragraph is found both by position 0 and by -1; with nothing else in
    // the template, -2 and 1 find no row.
    EXPECT_EQ(table->template_rows(0), tpl);
    EXPECT_EQ(table->template_rows(-2), nullptr);
    EXPECT_EQ(table->template_rows(1), nullptr);
}

TEST_F(ParagraphTable, SpanQueriesTable) {
    // 3 x 4: cell (0,1) spans columns 1-2; cell (0,3) spans rows 0-2;
    // cell (1,0) spans columns 0-1 and rows 1-2.
    TParagraph* t = Grid(3, 4);
    auto at = [&](int r, int c) { return CellOf(t, r, c); };
    at(0, 1)->prop.insert(paprColMergeFirst);
    at(0, 2)->prop.insert(paprColMerge);
    at(0, 3)->prop.insert(paprRowMergeFirst);
    at(1, 3)->prop.insert(paprRowMerge);
    at(2, 3)->prop.insert(paprRowMerge);
    // This cell starts a span in both directions and so needs both marks. In the row below, (2,0)
    // carries only paprRowMerge and (2,1) only paprColMerge.
    at(1, 0)->prop.insert(paprColMergeFirst);
    at(1, 0)->prop.insert(paprRowMergeFirst);
    at(1, 1)->prop.insert(paprColMerge);
    at(2, 0)->prop.insert(paprRowMerge);
    at(2, 1)->prop.insert(paprColMerge);
    // Spans count extra cells: 0 means not merged, -1 means swallowed by a span. The start is a
    // full position, but the ends give only the last row and the last column.
    struct Case {
        int r, c;
        int colSpan, rowSpan;
        int startR, startC;
        int endVR, endHC;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 1, 0, 2},  {0, 2, -1, 0, 0, 1, 0, 2},
        {0, 3, 0, 2, 0, 3, 2, 3}, {1, 3, 0, -1, 0, 3, 2, 3}, {2, 3, 0, -1, 0, 3, 2, 3},
        {1, 0, 1, 1, 1, 0, 2, 1}, {2, 0, 1, -1, 1, 0, 2, 1}, {2, 1, -1, 0, 1, 0, 2, 1},
    };
    for (const auto& c : cases) {
        TParagraph* cell = at(c.r, c.c);
        EXPECT_EQ(cell->ColSpan(), c.colSpan) << c.r << "," << c.c;
        EXPECT_EQ(cell->RowSpan(), c.rowSpan) << c.r << "," << c.c;
        // For (2,1) the way to the start has two legs: paprColMerge leads left to (2,0), whose
        // paprRowMerge leads up to (1,0).
        EXPECT_EQ(cell->StartSpan(), at(c.startR, c.startC)) << c.r << "," << c.c;
        EXPECT_EQ(cell->EndSpanV()->rownr(), c.endVR) << c.r << "," << c.c;
        EXPECT_EQ(cell->EndSpanH()->ColNr(), c.endHC) << c.r << "," << c.c;
    }
    // The direct neighbour (1,1) is itself swallowed, so ColLeft moves on to the start of that
    // span. ColRight likewise steps over (0,2) below.
    EXPECT_EQ(at(1, 2)->ColLeft(), at(1, 0));
    EXPECT_EQ(at(0, 0)->ColRight(), at(0, 1));
    EXPECT_EQ(at(0, 1)->ColRight(), at(0, 3));
    EXPECT_EQ(at(0, 0)->ColLeft(), nullptr);
    EXPECT_EQ(at(0, 0)->RowDown(), at(1, 0));
    EXPECT_EQ(at(1, 0)->RowDown(), nullptr); // the row below is merged into it
    EXPECT_EQ(at(2, 3)->RowDown(), nullptr); // every row below the span start is merged
    EXPECT_EQ(at(2, 2)->RowUp(), at(1, 2));
    EXPECT_EQ(at(2, 0)->RowUp(), at(0, 0)); // from the start of its span
    // On a paragraph that is no cell, both spans give -1, the same value as for a swallowed cell,
    // so -1 alone does not prove a merge.
    EXPECT_EQ(t->ColSpan(), -1);
    EXPECT_EQ(t->RowSpan(), -1);
    EXPECT_EQ(at(0, 0)->RowMerge(), 0);
}

TEST_F(ParagraphTable, RowAndColumnQueries) {
    TParagraph* t = Grid(3, 3);
    // Removes the first cell, so the others move up: column 1 of row 2 is now the cell with the
    // text "2.2".
    t->rows(2)->ChildPar()->DeleteParagraph(); // the last row has two cells
    TParagraph* c11 = CellOf(t, 1, 1);
    TParagraph* inner = c11->AppendChild();
    EXPECT_EQ(t->RowCount(), 3);
    EXPECT_EQ(c11->RowCount(), 3);
    EXPECT_EQ(t->ColCount(), 3);
    EXPECT_EQ(t->rows(2)->ColCount(), 2);
    EXPECT_EQ(c11->ColCount(), 3);
    EXPECT_EQ(block.FirstPar()->ColCount(), 0);
    EXPECT_EQ(c11->ColNr(), 1);
    // `inner` lies in a cell but is not one, so the index queries give -1 and ColNext null.
    // RowPrior and Cell do climb to the enclosing cell first.
    EXPECT_EQ(inner->ColNr(), -1);
    EXPECT_EQ(c11->rownr(), 1);
    EXPECT_EQ(inner->rownr(), -1);
    EXPECT_EQ(t->RowFirst(), t->rows(0));
    EXPECT_EQ(c11->RowLast(), t->rows(2));
    EXPECT_EQ(t->ColFirst(), CellOf(t, 0, 0));
    EXPECT_EQ(c11->ColFirst(), CellOf(t, 1, 0));
    EXPECT_EQ(c11->ColLast(), CellOf(t, 1, 2));
    EXPECT_EQ(c11->ColPrior(), CellOf(t, 1, 0));
    EXPECT_EQ(c11->ColNext(), CellOf(t, 1, 2));
    EXPECT_EQ(inner->ColNext(), nullptr);
    EXPECT_EQ(c11->RowNext(), CellOf(t, 2, 1));
    EXPECT_EQ(inner->RowPrior(), CellOf(t, 0, 1));
    EXPECT_EQ(CellOf(t, 1, 2)->RowNext(), CellOf(t, 2, 1)); // the last cell: that row's last
    EXPECT_EQ(CellOf(t, 2, 0)->RowNext(), nullptr);
    // From a row, RowNext yields the first cell of the following row, not the row itself.
    EXPECT_EQ(t->rows(0)->RowNext(), CellOf(t, 1, 0));
    EXPECT_EQ(t->rows(0)->RowPrior(), nullptr);
    // Index 7 is past the two cells of row 2, so the last one is taken, as with RowNext from a
    // column the next row lacks.
    EXPECT_EQ(c11->GetRowNext(7), CellOf(t, 2, 1));
    EXPECT_EQ(c11->GetRowPrior(0), CellOf(t, 0, 0));
    EXPECT_EQ(inner->Cell(), c11);
    EXPECT_EQ(inner->ParentRow(), t->rows(1));
    EXPECT_EQ(inner->ParentTable(), t);
    // ParentCell means the cell that holds the surrounding table, not the cell around the
    // paragraph, which Cell() gives. This table is not nested, so there is none.
    EXPECT_EQ(inner->ParentCell(), nullptr);
    EXPECT_TRUE(inner->IsCell());
    EXPECT_TRUE(c11->IsCell());
    EXPECT_FALSE(t->rows(1)->IsCell());
    TParagraph* row = nullptr;
    EXPECT_TRUE(inner->GetParentRow(row));
    EXPECT_EQ(row, t->rows(1));
    EXPECT_EQ(t->rows(-1), nullptr);
    EXPECT_EQ(t->cols(5), nullptr);
    EXPECT_EQ(block.FirstPar()->Cell(), nullptr);

    // A nested table.
    TParagraph* nested = TParagraph::CreateTable(inner);
    TParagraph* deep = nested->AppendNewRow(true)->AppendNewCell(true);
    EXPECT_EQ(deep->ParentCell(), c11);
    EXPECT_EQ(deep->ParentParentTable(), t);
    EXPECT_EQ(deep->ParentParentRow(), t->rows(1));
    // Climbs from the innermost cell until one belongs to the given table: c11 for the outer
    // table, `deep` itself for the nested one.
    EXPECT_EQ(deep->ParentCellFromTable(t), c11);
    EXPECT_EQ(deep->ParentCellFromTable(nested), deep);
    EXPECT_EQ(deep->ParentCellFromTable(nullptr), nullptr);
    EXPECT_TRUE(deep->IsNestedTable());

    // A text box stops the search for the table.
    TParagraph* box = deep->AppendChild();
    box->SetParagraphType(wpIsTextBoxPar);
    TParagraph* inBox = box->AppendChild();
    // The box lies inside two tables, yet both searches end at it, so text in a box does not count
    // as table content.
    EXPECT_EQ(inBox->ParentTable(), nullptr);
    EXPECT_EQ(inBox->ParentRow(), nullptr);

    TParagraph* group = block.Append();
    group->SetParagraphType(wpIsReportGroup);
    EXPECT_EQ(group->AppendChild()->ParentGroup(), group);
}

TEST_F(ParagraphTable, ColumnsByNameAndPosition) {
    TParagraph* t = Grid(1, 3);
    TParagraph* row = t->rows(0);
    for (int c = 0; c < 3; ++c)
        row->cols(c)->ASet(WPAT_COLWIDTH, 1000 * (c + 1));
    row->cols(1)->SetName("Betrag");
    EXPECT_EQ(row->ColsByName("BETRAG"), row->cols(1));
    EXPECT_EQ(row->ColsByName("x"), nullptr);
    // The widths 1000, 2000 and 3000 put the left edges at 0, 1000 and 3000. An edge belongs to
    // the cell it opens, so 999 gives cell 0 and 1000 cell 1; positions past the end give the last
    // cell.
    struct Case {
        int32_t x;
        int col;
    } cases[] = {{0, 0}, {999, 0}, {1000, 1}, {2999, 1}, {3000, 2}, {99999, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(row->ColsByXOff(c.x), row->cols(c.col)) << c.x;
    EXPECT_EQ(row->cols(2)->ColXOffTw(), 3000);
    EXPECT_EQ(row->ColXOffTw(), -1);
    // The three cells still exist; this mark alone makes the row report no columns.
    row->prop.insert(paprGridDataRowNeedData);
    EXPECT_EQ(row->ColCount(), 0);
}

TEST_F(ParagraphTable, RowsAboveAndBelowByPosition) {
    // Row 0: 3 cells of 1000 twips (50 pt); row 1: 2 cells of 1500 (75 pt);
    // row 2: 3 cells of 1000 with the middle one merged into the cell above.
    TParagraph* t = Grid(3, 3);
    t->rows(1)->cols(2)->DeleteParagraph();
    for (int r = 0; r < 3; ++r)
        for (TParagraph* c = t->rows(r)->ChildPar(); c; c = c->NextPar())
            c->ASet(WPAT_COLWIDTH, r == 1 ? 1500 : 1000);
    t->rows(2)->cols(1)->prop.insert(paprRowMerge);
    auto at = [&](int r, int c) { return CellOf(t, r, c); };
    // Left edges in row 0 are 0, 50 and 100 pt. The 75 pt of this cell are 25 from both 50 and
    // 100, and the first of the two is taken.
    EXPECT_EQ(at(1, 1)->RowUpXLog(), at(0, 1));   // 75 pt: 50 is closer than 100
    EXPECT_EQ(at(0, 2)->RowDownXLog(), at(1, 1)); // 100 pt: 75 is the closest
    EXPECT_EQ(at(0, 1)->RowDownXLog(), at(1, 1));
    // 75 pt lies between 50 and 100: the tie goes to the first, the merged
    // cell, whose row is skipped; no row is left.
    EXPECT_EQ(at(1, 1)->RowDownXLog(), nullptr);
    // This cell is merged upwards, so the search starts from (1,1) and gives the same result as
    // the first check.
    EXPECT_EQ(at(2, 1)->RowUpXLog(), at(0, 1)); // from the start of its span
    EXPECT_EQ(at(1, 0)->RowDownXLog(), at(2, 0));
    EXPECT_EQ(at(0, 0)->RowUpXLog(), nullptr);
    EXPECT_EQ(t->RowDownXLog(), nullptr);
}

TEST_F(ParagraphTable, PercentagesAddUpToTheWhole) {
    TParagraph* row = Grid(1, 3)->rows(0);
    struct Case {
        int a, b, c;
        int ea, eb, ec;
    } cases[] = {
        {1, 1, 1, 3333, 3333, 3334},
        {2000, 2000, 6000, 2000, 2000, 6000},
        {50, 50, 0, 5000, 5000, 0},
        {1, 2, 3, 1667, 3333, 5000},
    };
    // Shares are rounded and the last cell evens out the sum: 1, 1, 1 give 3333 twice, and 10000 -
    // 6666 = 3334 remains. With 1, 2, 3 the first share 1666.67 becomes 1667. A zero width stays
    // zero when the others already fill the whole.
    for (const auto& c : cases) {
        row->cols(0)->ASet(WPAT_COLWIDTH_PC, c.a);
        row->cols(1)->ASet(WPAT_COLWIDTH_PC, c.b);
        row->cols(2)->ASet(WPAT_COLWIDTH_PC, c.c);
        // Overwrites the widths in place, so each case has to set all three cells anew.
        row->CorrectColWidthPC();
        EXPECT_EQ(row->cols(0)->AGetDef(WPAT_COLWIDTH_PC, -1), c.ea);
        EXPECT_EQ(row->cols(1)->AGetDef(WPAT_COLWIDTH_PC, -1), c.eb);
        EXPECT_EQ(row->cols(2)->AGetDef(WPAT_COLWIDTH_PC, -1), c.ec);
    }
}

} // namespace
