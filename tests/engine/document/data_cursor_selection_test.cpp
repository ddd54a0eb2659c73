/*
 * Checks how the data cursor builds, reads back and clears a selection over a small text body.
 * Each test sets a start and a moving end, then compares the cursor's answers with the selection
 * marks in the paragraphs' prop sets and with the messages the fixture's engine recorded. Cases
 * run in one test call HideSelection in between, because the marks live in the document and would
 * otherwise leak into the next case. Block positions count each paragraph end as one, so the three
 * paragraphs start at 0, 6 and 12.
 */
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <climits>

namespace verbora::testing {
namespace {

// GoogleTest builds a new fixture object per test, so marks, inserted tables and objects from one
// test do not reach the next.
class CursorSelection : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"abcde", "fghij", "klm"});
        Enter();
    }
    // The first pair is the fixed end and the second the moving end, where the caret lands.
    // SelectFromHere has to come first because it sets the anchor. Passing the later place first
    // gives a backwards selection.
    void Select(int sp, int ss, int ep, int ee) {
        cur->SelectFromHere(Par(sp), ss);
        cur->SelectToHere(Par(ep), ee);
    }
};

TEST_F(CursorSelection, LengthAcrossParagraphsCountsTheParagraphEnd) {
    Select(0, 2, 1, 1);
    // "cde" gives 3, the paragraph end 1 and "f" 1.
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_EQ(cur->SelStart(), 2);
    // The same range selected backwards.
    cur->HideSelection();
    Select(1, 1, 0, 2);
    EXPECT_TRUE(cur->block_reverse);
    EXPECT_EQ(cur->SelLength(), 5);
    // Starting at -1, which is no valid offset, shows that the getters really wrote their out
    // parameters.
    int32_t s = -1, e = -1;
    // Start and end come back in document order even though block_reverse is set, so callers need
    // not swap them.
    EXPECT_EQ(cur->GetBlockStart(s), Par(0));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(cur->GetBlockEnd(e), Par(1));
    EXPECT_EQ(e, 1);
    int32_t pos = 0, len = 0;
    EXPECT_TRUE(cur->GetSelPosLen(pos, len));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 5);
    // Three paragraphs: the whole middle one with its end counts.
    cur->HideSelection();
    Select(0, 4, 2, 2);
    // "e" with its end is 2, "fghij" with its end is 6, "kl" is 2.
    EXPECT_EQ(cur->SelLength(), 2 + 6 + 2);
    // The paragraph mark stands for a fully covered paragraph. The partly covered first and last
    // ones stay unmarked, so the mark alone cannot tell whether a paragraph is touched.
    EXPECT_TRUE(Par(1)->prop.contains(paprIsSelected));
    EXPECT_FALSE(Par(0)->prop.contains(paprIsSelected));
    EXPECT_FALSE(Par(2)->prop.contains(paprIsSelected));
}

TEST_F(CursorSelection, IsSelectedWithAndWithoutNullLength) {
    EXPECT_FALSE(cur->IsSelected(false));
    EXPECT_FALSE(cur->IsSelected(true));
    EXPECT_EQ(cur->SelLength(), 0);
    Select(0, 3, 0, 3);
    // With true a selection must have some length; with false an empty one that merely has its
    // ends set is enough.
    EXPECT_FALSE(cur->IsSelected(true));
    EXPECT_TRUE(cur->IsSelected(false));
    cur->SelectionExtend(1);
    EXPECT_TRUE(cur->IsSelected(true));
    // Two paragraphs count as a selection even at the same position.
    cur->HideSelection();
    Select(0, 0, 1, 0);
    // Both ends have offset 0 in their paragraph but lie six positions apart, so comparing the
    // offsets alone would wrongly report an empty selection.
    EXPECT_TRUE(cur->IsSelected(true));
}

TEST_F(CursorSelection, IsTextSelectedExcludesTheEnd) {
    struct Case {
        int sp, ss, ep, ee; // selection
        int par, pos;       // asked
        bool inside;
    };
    // The range is half open: 1 to 3 holds positions 1 and 2. Across paragraphs, 0:2 to 2:1 also
    // holds offset 5 of the first two, which is their paragraph end. The last two rows select
    // backwards and expect the same rule.
    const Case cases[] = {
        {0, 1, 0, 3, 0, 0, false}, {0, 1, 0, 3, 0, 1, true},  {0, 1, 0, 3, 0, 2, true},
        {0, 1, 0, 3, 0, 3, false}, {0, 1, 0, 3, 1, 1, false}, {0, 2, 2, 1, 0, 1, false},
        {0, 2, 2, 1, 0, 5, true},  {0, 2, 2, 1, 1, 0, true},  {0, 2, 2, 1, 1, 5, true},
        {0, 2, 2, 1, 2, 0, true},  {0, 2, 2, 1, 2, 1, false}, {2, 1, 0, 2, 0, 2, true},
        {2, 1, 0, 2, 2, 1, false},
    };
    for (const Case& c : cases) {
        cur->HideSelection();
        Select(c.sp, c.ss, c.ep, c.ee);
        EXPECT_EQ(cur->IsTextSelected(Par(c.par), c.pos), c.inside)
            << c.sp << ":" << c.ss << "-" << c.ep << ":" << c.ee << " at " << c.par << ":" << c.pos;
    }
    EXPECT_FALSE(cur->IsTextSelected(nullptr, 0));
    // A paragraph of another block is never inside.
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    // The mark is set by hand while the last case's selection is still active, so a check that
    // trusted the mark alone would answer true.
    header->FirstPar()->prop.insert(paprIsSelected);
    EXPECT_FALSE(cur->IsTextSelected(header->FirstPar(), 1));
    // The caret at the moving end is inside only when asked for.
    cur->HideSelection();
    Select(0, 1, 0, 3);
    EXPECT_FALSE(cur->InsideSelection(false));
    EXPECT_TRUE(cur->InsideSelection(true));
}

TEST_F(CursorSelection, SelectAllByPositionKeepsTheCaret) {
    cur->MoveTo(Par(1), 2, false);
    engine.Messages.clear();
    EXPECT_TRUE(cur->SetSelPosLen(0, INT_MAX));
    // Start 0 with length INT_MAX selects everything and leaves the caret where it was. Shorter
    // lengths move the caret to the end of the range, as SelectByPositionAndLength shows.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1008});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Par(i)->prop.contains(paprIsSelected)) << i;
    int32_t e = 0;
    EXPECT_EQ(cur->GetBlockEnd(e), Par(2));
    EXPECT_EQ(e, 3);
    int32_t pos = -1, len = -1;
    EXPECT_TRUE(cur->GetSelPosLen(pos, len));
    EXPECT_EQ(pos, 0);
    // The end of the last paragraph is not counted, hence 3 and not 4 for "klm".
    EXPECT_EQ(len, 6 + 6 + 3);
    // Offset 3 is the reported block end and yet counts as inside, unlike the ends of a partial
    // selection. Here the last paragraph carries the full paragraph mark.
    EXPECT_TRUE(cur->IsTextSelected(Par(2), 3));

    // Hiding clears every mark and tells the engines.
    engine.Messages.clear();
    EXPECT_TRUE(cur->HideSelection());
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1000, 1008}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Par(i)->prop.contains(paprIsSelected)) << i;
    engine.Messages.clear();
    // A second call finds nothing to hide, returns false and sends no message, so repeated calls
    // cost the engines nothing.
    EXPECT_FALSE(cur->HideSelection());
    EXPECT_TRUE(engine.Messages.empty());
}

TEST_F(CursorSelection, SelectByPositionAndLength) {
    EXPECT_FALSE(cur->SetSelPosLen(8, 0)); // only moves the caret
    EXPECT_FALSE(cur->IsSelected(false));
    // The first paragraph takes positions 0 to 5, so 8 - 6 = 2 in the second.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_EQ(cur->position(), 8);

    // Position 3 plus 5 is 8: "de", the paragraph end and "fg".
    EXPECT_TRUE(cur->SetSelPosLen(3, 5));
    int32_t pos = 0, len = 0;
    EXPECT_TRUE(cur->GetSelPosLen(pos, len));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_EQ(cur->active_paragraph, Par(1)); // the caret is the moving end
    EXPECT_EQ(cur->active_posinpar, 2);

    // A length reaching past the largest position ends at the text end.
    EXPECT_TRUE(cur->SetSelPosLen(4, INT_MAX - 1));
    // 4 + (INT_MAX - 1) does not fit into 32 bits, so the end has to be limited without forming
    // that sum in an int32_t.
    int32_t e = 0;
    EXPECT_EQ(cur->GetBlockEnd(e), Par(2));
    EXPECT_EQ(e, 3);
    EXPECT_EQ(cur->SelLength(), 2 + 6 + 3);

    // Without a block nothing is selected.
    cur->SetRTFData(nullptr);
    EXPECT_FALSE(cur->SetSelPosLen(0, 3));
    EXPECT_FALSE(cur->GetSelPosLen(pos, len));
    // -1 tells a missing block apart from position 0, the start of the text.
    EXPECT_EQ(cur->position(), -1);
}

TEST_F(CursorSelection, ExtendAndShiftStayInTheirParagraph) {
    struct Case {
        int ss, ee;
        bool reverse;
        bool extend; // else shift the start
        int count;
        int wantStart, wantEnd; // normalised
    };
    // Extending moves the later end: 3 + 10 stops at the text length 5, and 3 - 5 stops at the
    // start 1 instead of crossing it. Shifting moves the earlier end: 1 - 9 stops at 0, and 1 + 5
    // stops at the end 3, leaving an empty selection. Reversed rows act on the same normalised
    // ends, not on the anchor or the caret.
    const Case cases[] = {
        {1, 3, false, true, 1, 1, 4},   {1, 3, false, true, 10, 1, 5},
        {1, 3, false, true, -5, 1, 1},  {1, 3, true, true, 1, 1, 4},
        {1, 3, false, false, -1, 0, 3}, {1, 3, false, false, -9, 0, 3},
        {1, 3, false, false, 5, 3, 3},  {1, 3, true, false, 1, 2, 3},
    };
    for (const Case& c : cases) {
        cur->HideSelection();
        if (c.reverse)
            Select(0, c.ee, 0, c.ss);
        else
            Select(0, c.ss, 0, c.ee);
        if (c.extend)
            cur->SelectionExtend(c.count);
        else
            cur->SelectionShiftStart(c.count);
        int32_t s = 0, e = 0;
        cur->GetBlockStart(s);
        cur->GetBlockEnd(e);
        EXPECT_EQ(s, c.wantStart) << c.ss << "-" << c.ee << " " << c.count;
        EXPECT_EQ(e, c.wantEnd) << c.ss << "-" << c.ee << " " << c.count;
    }
    cur->HideSelection();
    cur->SelectionExtend(3); // nothing to extend
    // Extending without a selection must not even create an empty one.
    EXPECT_FALSE(cur->IsSelected(false));
}

TEST_F(CursorSelection, TableStartAtTheFirstCellGivesTheTable) {
    // Taken before the table goes in, so the pointer keeps naming "fghij" whatever index it has
    // afterwards.
    TParagraph* second = Par(1);
    TParagraph* table = AddTable(Par(0), 2, 2);
    cur->SelectFromHere(Cell(table, 0, 0), 0);
    cur->SelectToHere(second, 2);
    int32_t s = -1;
    // A selection leaving the table from offset 0 of its first cell reports the table paragraph
    // itself as the start, with offset 0.
    EXPECT_EQ(cur->GetBlockStart(s), table);
    EXPECT_EQ(s, 0);
    // From inside the first cell the cell itself is the start.
    cur->HideSelection();
    cur->SelectFromHere(Cell(table, 0, 0), 1);
    cur->SelectToHere(second, 2);
    EXPECT_EQ(cur->GetBlockStart(s), Cell(table, 0, 0));
    EXPECT_EQ(s, 1);
}

TEST_F(CursorSelection, CellSelectionMarksAndNormalises) {
    TParagraph* table = AddTable(Par(0), 2, 3);
    EXPECT_TRUE(cur->SelectCells({Cell(table, 0, 1), Cell(table, 1, 1)}));
    EXPECT_TRUE(cur->IsSelected(true));
    EXPECT_EQ(cur->parblock_count, 2);
    EXPECT_TRUE(Cell(table, 0, 1)->prop.contains(paprCellIsSelected));
    EXPECT_TRUE(Cell(table, 1, 1)->prop.contains(paprIsSelected));
    EXPECT_TRUE(cur->IsTextSelected(Cell(table, 1, 1), 0));
    // Cell 1,0 lies between the two chosen cells in reading order but is not selected: membership
    // goes by cell, not by a text range.
    EXPECT_FALSE(cur->IsTextSelected(Cell(table, 1, 0), 0));
    // Selected neighbours widen the normalised ends.
    Cell(table, 0, 0)->prop.insert(paprIsSelected);
    Cell(table, 1, 2)->prop.insert(paprIsSelected);
    int32_t s = 0, e = 0;
    // The start moves from cell 0,1 to 0,0 and the end from 1,1 to 1,2, though SelectCells never
    // received these neighbours; their marks are enough.
    EXPECT_EQ(cur->GetBlockStart(s), Cell(table, 0, 0));
    EXPECT_EQ(cur->GetBlockEnd(e), Cell(table, 1, 2));
    EXPECT_TRUE(cur->HideSelection());
    EXPECT_EQ(cur->parblock_count, 0);
    EXPECT_FALSE(Cell(table, 0, 1)->prop.contains(paprCellIsSelected));
    // This mark was set directly, so hiding must clear more than the cells passed to SelectCells.
    EXPECT_FALSE(Cell(table, 1, 2)->prop.contains(paprIsSelected));
    EXPECT_FALSE(cur->SelectCells({Par(1)})); // not a cell
}

TEST_F(CursorSelection, SelectedObjectOfASlotOrAPair) {
    TWPTextObj* single = AddObject(Par(0), 1, WPObjCharSingle, wpobjImage);
    // The shared number 7 ties the opening and the closing object together. Each object takes one
    // text position, so "fghij" becomes six long.
    TWPTextObj* open = AddObject(Par(1), 1, WPObjCharOpening, wpobjMergeField, 7);
    TWPTextObj* close = AddObject(Par(2), 2, WPObjCharClosing, wpobjMergeField, 7);
    open->SetMode({wpobjIsOpening});
    close->SetMode({wpobjIsClosing});
    Select(0, 1, 0, 2);
    EXPECT_EQ(cur->SelectedObject(), single);
    EXPECT_EQ(cur->ObjStartSelection(), single);
    EXPECT_EQ(cur->ObjBeforeSelection(), nullptr);
    cur->HideSelection();
    Select(1, 1, 2, 3);
    // A range from the opening object to just behind its closing one counts as the opening object.
    EXPECT_EQ(cur->SelectedObject(), open);
    EXPECT_EQ(cur->ObjEndSelection(), close);
    cur->HideSelection();
    Select(2, 3, 1, 1); // backwards
    EXPECT_EQ(cur->SelectedObject(), open);
    cur->HideSelection();
    Select(0, 0, 0, 2); // more than the object
    EXPECT_EQ(cur->SelectedObject(), nullptr);

    // Selecting an opening object takes the pair.
    cur->SetSelectedObject(open);
    EXPECT_TRUE(open->Mode().contains(wpobjIsSelected));
    EXPECT_EQ(cur->SelectedObject(), open);
    // From offset 1 to the end of the six-long paragraph is 5, its paragraph end 1, and three
    // positions up to behind the closing object.
    EXPECT_EQ(cur->SelLength(), 6 - 1 + 1 + 3);
    cur->SetSelectedObject(single);
    EXPECT_FALSE(open->Mode().contains(wpobjIsSelected));
    EXPECT_EQ(cur->SelLength(), 1);
    // Unlinking the object makes the cursor forget it.
    std::unique_ptr<TWPTextObj> gone(single->Unlink());
    // The caller now owns the object and frees it at the end of the test, so a pointer kept in the
    // cursor would dangle.
    EXPECT_EQ(cur->FAssignedSelectedObject, nullptr);
    cur->SetSelectedObject(nullptr);
}

TEST_F(CursorSelection, SelectTextModeStartsAtTheCaret) {
    cur->MoveTo(Par(1), 3, false);
    cur->SetSelectText(true);
    EXPECT_EQ(cur->block_s_par, Par(1));
    EXPECT_EQ(cur->block_s_posinpar, 3);
    // The mode sets just the start; the end stays null until the selection is extended.
    EXPECT_EQ(cur->block_e_par, nullptr);
    cur->SetLockSelection(true);
    EXPECT_FALSE(cur->SelectText());
    cur->SelectFromHere(Par(0), 1);
    EXPECT_FALSE(cur->SelectToHere(Par(0), 3)); // no new selection while locked
}

} // namespace
} // namespace verbora::testing
