/*
 * Checks what the cursor says about its selection and what it can take out of the tree. Some tests
 * read the content flags for text ranges and for lists of cells, and the list of selected cells
 * with its two filters. Others cut the selected paragraphs or table rows out of the body and then
 * look at the links on both sides of the gap and at the caret. The tests share four plain
 * paragraphs as their start, and add tables or objects to them as needed.
 */
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class CursorContents : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"abcde", "fghij", "klm", "nop"});
        Enter();
    }
    // Hiding the old selection first gives each call a new anchor, so one test can try several
    // ranges in a row.
    void Select(TParagraph* sp, int ss, TParagraph* ep, int ee) {
        cur->HideSelection();
        cur->SelectFromHere(sp, ss);
        cur->SelectToHere(ep, ee);
    }
};

TEST_F(CursorContents, PlainParagraphsReportOnlyObjects) {
    Select(Par(0), 0, Par(1), 5);
    EXPECT_TRUE(cur->SelectionContents().empty());
    AddObject(Par(1), 2, WPObjCharSingle, wpobjMergeField);
    AddObject(Par(0), 4, WPObjCharSingle, wpobjImage);
    AddObject(Par(2), 1, WPObjCharSingle, wpobjHyperlink); // outside
    // The inserted object makes "fghij" six characters long, so the end position is now 6 to take
    // in the whole paragraph.
    Select(Par(0), 0, Par(1), 6);
    EXPECT_EQ(cur->SelectionContents(), (TWPSelectionContents{wpMergeFields, wpImages}));
    // The end position itself is not inside; the start is.
    Select(Par(0), 4, Par(0), 5);
    EXPECT_EQ(cur->SelectionContents(), TWPSelectionContents{wpImages});
    Select(Par(0), 0, Par(0), 4);
    EXPECT_TRUE(cur->SelectionContents().empty());
    cur->HideSelection();
    EXPECT_TRUE(cur->SelectionContents().empty());
}

TEST_F(CursorContents, TableBetweenParagraphs) {
    TParagraph* first = Par(0);
    // Fetched before the table goes in, because afterwards Par(1) is the table and this paragraph
    // has moved to Par(2).
    TParagraph* second = Par(1);
    TParagraph* table = AddTable(first, 2, 2);
    Select(first, 0, second, 5);
    const TWPSelectionContents c = cur->SelectionContents();
    EXPECT_TRUE(c.contains(wpSelStandardText));
    EXPECT_TRUE(c.contains(wpSelParagraphBreaks));
    EXPECT_TRUE(c.contains(wpSelTableCells));
    EXPECT_TRUE(c.contains(wpSelCompleteTable));
    EXPECT_FALSE(c.contains(wpSelAllText));
    // Everything from the very first to the very last paragraph.
    TParagraph* last = Par(4);
    // The table counts as one sibling: first, table, second, "klm", "nop". Index 4 is therefore
    // the last paragraph.
    Select(first, 0, last, last->CharCount);
    EXPECT_TRUE(cur->SelectionContents().contains(wpSelAllText));
    // Merged cells on the way are reported.
    Cell(table, 1, 1)->prop.insert(paprColMerge);
    Select(first, 2, second, 1);
    EXPECT_TRUE(cur->SelectionContents().contains(wpMergedColumns));
    EXPECT_FALSE(cur->SelectionContents().contains(wpMergedRows));
}

TEST_F(CursorContents, CellSelections) {
    TParagraph* table = AddTable(Par(0), 2, 3);
    struct Case {
        std::vector<std::pair<int, int>> cells;
        TWPSelectionContents want;
    };
    // Six cells fill the 2 x 3 table and so also its rows. The first three fill one row but not
    // the table. The middle column fills neither, which leaves only the cell flag.
    const Case cases[] = {
        {{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},
         {wpSelTableCells, wpSelCompleteTable, wpSelCompleteTableRow}},
        {{{0, 0}, {0, 1}, {0, 2}}, {wpSelTableCells, wpSelCompleteTableRow}},
        {{{0, 1}, {1, 1}}, {wpSelTableCells}},
    };
    for (const Case& c : cases) {
        std::vector<TParagraph*> cells;
        for (auto [r, k] : c.cells)
            cells.push_back(Cell(table, r, k));
        // The sets are compared exactly, so each call has to replace the cells of the one before:
        // after the full table, the single row must no longer report a complete table.
        ASSERT_TRUE(cur->SelectCells(cells));
        EXPECT_EQ(cur->SelectionContents(), c.want) << c.cells.size();
    }
    Cell(table, 1, 1)->prop.insert(paprRowMerge);
    Cell(table, 0, 1)->prop.insert(paprColMerge);
    cur->SelectCells({Cell(table, 0, 1), Cell(table, 1, 1)});
    EXPECT_EQ(cur->SelectionContents(),
              (TWPSelectionContents{wpSelTableCells, wpMergedColumns, wpMergedRows}));

    // The selected cells, without and with merged columns.
    const std::vector<TParagraph*> all = cur->GetSelectedCells(false, false);
    EXPECT_EQ(all, (std::vector<TParagraph*>{Cell(table, 0, 1), Cell(table, 1, 1)}));
    // The second argument drops the cell marked paprColMerge, here (0,1). Cell (1,1) carries only
    // paprRowMerge and stays.
    EXPECT_EQ(cur->GetSelectedCells(false, true), std::vector<TParagraph*>{Cell(table, 1, 1)});
    EXPECT_EQ(cur->GetSelectedCells(true, false), all);
    cur->HideSelection();
    EXPECT_TRUE(cur->GetSelectedCells(false, false).empty());
}

TEST_F(CursorContents, NestedCellsAreLeftOutOnRequest) {
    TParagraph* table = AddTable(Par(0), 1, 2);
    TParagraph* outer = Cell(table, 0, 0);
    // The inner table is created after a new child paragraph of the outer cell, which places it
    // inside that cell.
    TParagraph* inner = AddTable(outer->AppendChild(), 1, 1);
    ASSERT_TRUE(inner->HasParent(outer));
    TParagraph* innerCell = Cell(inner, 0, 0);
    ASSERT_TRUE(cur->SelectCells({outer, innerCell, Cell(table, 0, 1)}));
    EXPECT_EQ(cur->GetSelectedCells(false, false),
              (std::vector<TParagraph*>{outer, innerCell, Cell(table, 0, 1)}));
    EXPECT_EQ(cur->GetSelectedCells(true, false),
              (std::vector<TParagraph*>{outer, Cell(table, 0, 1)}));
}

TEST_F(CursorContents, CutOutSelectedParagraphs) {
    TParagraph* a = Par(0);
    TParagraph* b = Par(1);
    TParagraph* c = Par(2);
    TParagraph* d = Par(3);
    Select(b, 1, c, 2);
    // The selection covers only parts of b and c, yet both paragraphs are cut out whole. They come
    // back linked to each other but with no parent, and the caller has to free them.
    cur->MoveTo(c, 3, false); // the caret inside what is cut out
    TParagraph* chain = cur->GetSelectedParTree();
    ASSERT_EQ(chain, b);
    EXPECT_EQ(b->NextPar(), c);
    EXPECT_EQ(c->NextPar(), nullptr);
    EXPECT_EQ(b->ParentPar(), nullptr);
    EXPECT_EQ(a->NextPar(), d);
    EXPECT_EQ(d->PrevPar(), a);
    // The caret went to the predecessor and its position fits there.
    EXPECT_EQ(cur->active_paragraph, a);
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_FALSE(cur->IsSelected(false));
    TParagraph::FreeChain(chain);

    // A position beyond the new paragraph is clamped to its end.
    TParagraph* e = AddPar(QStringLiteral("ein langer Absatz"));
    Select(d, 0, e, 4);
    cur->MoveTo(e, 12, false);
    chain = cur->GetSelectedParTree();
    ASSERT_EQ(chain, d);
    EXPECT_EQ(cur->active_paragraph, a);
    // Position 12 does not exist in "abcde", so the caret ends at 5.
    EXPECT_EQ(cur->active_posinpar, a->CharCount);
    TParagraph::FreeChain(chain);

    // The first paragraph has no predecessor: the caret goes to what follows.
    TParagraph* f = AddPar(QStringLiteral("xy"));
    Select(a, 1, a, 3);
    cur->MoveTo(a, 4, false);
    chain = cur->GetSelectedParTree();
    ASSERT_EQ(chain, a);
    EXPECT_EQ(body->_FFirstPar(), f);
    EXPECT_EQ(cur->active_paragraph, f);
    EXPECT_EQ(cur->active_posinpar, 2);
    TParagraph::FreeChain(chain);
    cur->HideSelection();
    EXPECT_EQ(cur->GetSelectedParTree(), nullptr);
}

TEST_F(CursorContents, CutOutRowsBecomeATable) {
    TParagraph* table = AddTable(Par(0), 3, 2);
    table->ASet(WPAT_BoxWidth, 4000);
    // The range touches rows 1 and 2, and these are cut as whole rows. They arrive in a new table
    // with the attributes of the old one, which keeps row 0.
    Select(Cell(table, 1, 0), 0, Cell(table, 2, 1), 1);
    TParagraph* cut = cur->GetSelectedParTree();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->ParagraphType(), wpIsTable);
    EXPECT_EQ(cut->ChildrenCount(), 2);
    int32_t w = 0;
    EXPECT_TRUE(cut->AGet(WPAT_BoxWidth, w));
    EXPECT_EQ(w, 4000);
    EXPECT_EQ(table->ChildrenCount(), 1);
    EXPECT_EQ(cut->ChildPar()->ChildPar()->Text(), QStringLiteral("10"));
    delete cut;
    // Ends that are not siblings cannot be cut out.
    Select(Par(0), 1, Cell(table, 0, 1), 1);
    EXPECT_EQ(cur->GetSelectedParTree(), nullptr);
}

} // namespace
} // namespace verbora::testing
