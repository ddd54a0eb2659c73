// The editor's table commands: what each does to the table, and that one
// undo step brings back exactly what the native writer wrote before it
// (plus the merge marks it does not write).
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace verbora {
namespace {

using testing::TableCommandsTest;

// The commands the cases run, by name.
enum class Command {
    InsertRow,
    InsertRowAbove,
    DeleteRow,
    DeleteColumn,
    InsertColumnAfter,
    InsertColumnBefore,
    SplitTable,
    CombineCells,
    CombineCellsVertically,
    SplitCellsVertically,
    CombineCellsVertHorz,
    DeleteTable,
    SplitRow,
    // Same editor method as SplitRow, but called with the wpOnlyMoveOneCell option where SplitRow
    // passes an empty set.
    SplitRowMovingOneCell,
    CombineTables,
};

// Turns an enum value into the matching editor call, so that the case tables below can hold a
// command as plain data. The result is the command's own answer: true when it did something, false
// when it found nothing to do or was refused.
bool RunCommand(TWPCustomRtfEdit& e, Command command) {
    switch (command) {
    case Command::InsertRow:
        return e.InsertRow();
    case Command::InsertRowAbove:
        return e.InsertRowAbove();
    case Command::DeleteRow:
        return e.DeleteRow();
    case Command::DeleteColumn:
        return e.DeleteColumn();
    case Command::InsertColumnAfter:
        // The flag chooses the side: false puts the new column after the cursor's column, true
        // before it.
        return e.InsertColumn(false);
    case Command::InsertColumnBefore:
        return e.InsertColumn(true);
    case Command::SplitTable:
        return e.SplitTable();
    case Command::CombineCells:
        return e.CombineCells();
    case Command::CombineCellsVertically:
        return e.CombineCellsVertically();
    case Command::SplitCellsVertically:
        return e.SplitCellsVertically();
    case Command::CombineCellsVertHorz:
        return e.CombineCellsVertHorz();
    case Command::DeleteTable:
        return e.DeleteTable();
    case Command::SplitRow:
        return e.SplitRow({});
    case Command::SplitRowMovingOneCell:
        return e.SplitRow({wpOnlyMoveOneCell});
    case Command::CombineTables:
        return e.CombineTables();
    }
    // Reached only by a value outside the enum, since each enumerator returns from its own case. A
    // new enumerator without a case would end here and look like a command that did nothing.
    return false;
}

// Where the cursor stands when a command runs: in a cell, at the start of
// a paragraph of the body's top level, or on a selection of cells.
struct Place {
    // Decides which of the other members count: InCell reads row and col, AtTop reads row alone,
    // OnCells reads cells alone.
    enum Kind { InCell, AtTop, OnCells } kind;
    int row = 0; // AtTop: the paragraph's number
    int col = 0;
    // Row and column pairs counted from 0, used for OnCells only.
    std::vector<std::pair<int, int>> cells;
};
Place In(int r, int c) {
    return {Place::InCell, r, c, {}};
}
Place Top(int n) {
    return {Place::AtTop, n, 0, {}};
}
Place Cells(std::vector<std::pair<int, int>> cells) {
    return {Place::OnCells, 0, 0, std::move(cells)};
}
// Rows and columns are looked up in the table as it stands at the time of the call. A prepare step
// that removes or splits rows must therefore run before this, as the tests below do.
void PutCursor(TableCommandsTest& t, const Place& place) {
    switch (place.kind) {
    case Place::InCell:
        t.PlaceIn(place.row, place.col);
        break;
    case Place::AtTop:
        t.PlaceAtTop(place.row);
        break;
    case Place::OnCells:
        t.SelectCells(place.cells);
        break;
    }
}

// Column 1 merged vertically over all three rows.
void MergeColumnOne(TableCommandsTest& t) {
    t.Cell(0, 1)->prop.insert(paprRowMergeFirst);
    t.Cell(1, 1)->prop.insert(paprRowMerge);
    t.Cell(2, 1)->prop.insert(paprRowMerge);
}

// One command run on a fresh 3 by 3 table: where the cursor stands, what to set up first and what
// to expect afterwards. The check runs before the undo, so it sees the changed table.
struct CommandCase {
    const char* name;
    Command command;
    Place place;
    // What the table needs before the cursor is placed; none when null.
    void (*prepare)(TableCommandsTest&);
    std::function<void(TableCommandsTest&)> check;
};

// Every case goes through the same steps: build, prepare, place the cursor, record, run, check,
// undo once, compare. A new command needs only an entry in the list, but it must answer true and
// change what State() returns, or the shared loop fails.
TEST_F(TableCommandsTest, EachCommandChangesTheTableAndOneUndoRestoresIt) {
    using C = Command;
    const CommandCase cases[] = {
        {"InsertRow", C::InsertRow, In(1, 2), nullptr,
         [](TableCommandsTest& t) {
             // The cursor was in row 1, so the new row becomes row 2 and the old row 2 moves down
             // to row 3.
             ASSERT_EQ(t.table->RowCount(), 4);
             EXPECT_EQ(t.RowTexts(2), QStringList({"", "", ""}));
             EXPECT_EQ(t.RowTexts(3), QStringList({"20", "21", "22"}));
             // The cursor goes to the first cell of the new row, although it stood in column 2
             // before.
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(2, 0));
             EXPECT_EQ(t.cur->active_posinpar, 0);
         }},
        {"InsertRowAbove", C::InsertRowAbove, In(1, 2), nullptr,
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 4);
             EXPECT_EQ(t.RowTexts(1), QStringList({"", "", ""}));
             // The new row takes number 1 and pushes the cursor's old row down to 2.
             EXPECT_EQ(t.RowTexts(2), QStringList({"10", "11", "12"}));
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"InsertRow inside a vertical merge keeps it", C::InsertRow, In(0, 0), MergeColumnOne,
         [](TableCommandsTest& t) {
             // The merge covers rows 0 to 2 and the new row comes in at 1, in the middle of it.
             // Its cell in column 1 must be marked as covered, or the merge would break in two;
             // the old row 1 is now row 2.
             EXPECT_TRUE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 1)->prop.contains(paprRowMerge));
             EXPECT_FALSE(t.Cell(1, 1)->prop.contains(paprRowMergeFirst));
             // Column 0 was never merged, so the new cell there must not pick up a mark from its
             // neighbour.
             EXPECT_FALSE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             EXPECT_TRUE(t.Cell(2, 1)->prop.contains(paprRowMerge));
         }},
        {"InsertRow below the last row of a merge ends it", C::InsertRow, In(2, 0), MergeColumnOne,
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 4);
             // Row 2 was the last one the merge covered. The new row 3 lies outside it, so its
             // cell carries neither mark.
             EXPECT_FALSE(t.Cell(3, 1)->prop.contains(paprRowMerge));
             EXPECT_FALSE(t.Cell(3, 1)->prop.contains(paprRowMergeFirst));
         }},
        {"DeleteRow", C::DeleteRow, In(1, 1), nullptr,
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 2);
             EXPECT_EQ(t.RowTexts(1), QStringList({"20", "21", "22"}));
             // The row that moved up into the deleted row's place receives the cursor, in its
             // first cell.
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"DeleteRow of the last row carries its bottom border up", C::DeleteRow, In(2, 1),
         [](TableCommandsTest& t) { t.Cell(2, 0)->ASet(WPAT_BorderFlags, 8); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 2);
             // The prepare step sets bit 8 in cell (2, 0) only, yet each of the three cells in the
             // new last row must show it.
             for (int c = 0; c < 3; ++c)
                 EXPECT_EQ(t.Cell(1, c)->AGetDef(WPAT_BorderFlags, 0) & 8, 8) << c;
             // The border goes to the row directly above and no further, so row 0 stays without
             // it.
             EXPECT_EQ(t.Cell(0, 0)->AGetDef(WPAT_BorderFlags, 0) & 8, 0);
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"DeleteRow of the only row deletes the table", C::DeleteRow, In(0, 1),
         [](TableCommandsTest& t) {
             // The lower row goes first: deleting row 1 before it would turn row 2 into row 1, and
             // rows(2) would no longer name it.
             t.table->rows(2)->DeleteParagraph();
             t.table->rows(1)->DeleteParagraph();
         },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.TopTexts(), QStringList({"vor", "nach"}));
             // With no row left to stand in, the cursor moves to the end of the paragraph before
             // the table: position 3 is behind the three letters of "vor".
             EXPECT_EQ(t.cur->active_paragraph, t.Body()->FirstPar());
             EXPECT_EQ(t.cur->active_posinpar, 3);
         }},
        {"DeleteColumn gives its percentage to the next cell", C::DeleteColumn, In(1, 1),
         [](TableCommandsTest& t) {
             // Each row holds 40, 20 and 40 percent, which makes 100. Deleting the middle column
             // must keep that sum.
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c)
                     t.Cell(r, c)->ASet(WPAT_COLWIDTH_PC, c == 1 ? 20 : 40);
         },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r) {
                 ASSERT_EQ(t.table->rows(r)->ColCount(), 2);
                 EXPECT_EQ(t.Cell(r, 0)->AGetDef(WPAT_COLWIDTH_PC, 0), 40);
                 // The cell that followed the deleted one takes over its share: 40 + 20 = 60. The
                 // cell before it keeps its 40.
                 EXPECT_EQ(t.Cell(r, 1)->AGetDef(WPAT_COLWIDTH_PC, 0), 60);
                 // The texts are the row number followed by the original column number, so "12" in
                 // row 1 proves that column 2 moved into place 1.
                 EXPECT_EQ(t.Cell(r, 1)->Text(), QStringLiteral("%1%2").arg(r).arg(2));
             }
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 1));
         }},
        {"DeleteColumn of the last column gives its width to the previous cell", C::DeleteColumn,
         In(0, 2), nullptr,
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r) {
                 ASSERT_EQ(t.table->rows(r)->ColCount(), 2);
                 // No cell follows the last column, so its width goes to the left instead. This
                 // case sets no widths of its own, so 4000 depends on those the cells have from
                 // the fixture.
                 EXPECT_EQ(t.Cell(r, 1)->AGetDef(WPAT_COLWIDTH, 0), 4000);
             }
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(0, 1));
         }},
        {"InsertColumn after", C::InsertColumnAfter, In(1, 0), nullptr,
         [](TableCommandsTest& t) {
             // The column must appear in every row, not just in the cursor's row 1. Row 2, for
             // example, must read "20", "", "21", "22".
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(t.RowTexts(r), QStringList({QStringLiteral("%1%2").arg(r).arg(0), "",
                                                       QStringLiteral("%1%2").arg(r).arg(1),
                                                       QStringLiteral("%1%2").arg(r).arg(2)}));
         }},
        {"InsertColumn before", C::InsertColumnBefore, In(1, 0), nullptr,
         [](TableCommandsTest& t) {
             // The first two cells are enough to show the side: the empty cell stands before the
             // old column 0.
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(t.RowTexts(r).mid(0, 2),
                           QStringList({"", QStringLiteral("%1%2").arg(r).arg(0)}));
         }},
        {"SplitTable", C::SplitTable, In(0, 1), nullptr,
         [](TableCommandsTest& t) {
             // The cut comes below the cursor's row: row 0 stays in the old table, rows 1 and 2
             // form a new one right behind it.
             ASSERT_EQ(t.table->RowCount(), 1);
             TParagraph* made = t.table->NextPar();
             // Stops the check here when no table follows, since the next lines read rows through
             // this pointer.
             ASSERT_TRUE(made && made->ParagraphType() == wpIsTable);
             EXPECT_EQ(made->RowCount(), 2);
             EXPECT_EQ(t.cur->active_paragraph, made->rows(0)->cols(0));
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("10"));
         }},
        {"CombineCells", C::CombineCells, Cells({{0, 0}, {0, 1}}), nullptr,
         [](TableCommandsTest& t) {
             // Only the row with the selected cells loses one; row 1 keeps its three, so the rows
             // of a table may differ in their number of cells.
             EXPECT_EQ(t.table->rows(0)->ColCount(), 2);
             EXPECT_EQ(t.table->rows(1)->ColCount(), 3);
             EXPECT_TRUE(t.Cell(0, 0)->Text().startsWith(QStringLiteral("00")));
             // The second cell's text must survive inside the first. Asking only whether it is
             // contained leaves open how the two texts are separated.
             EXPECT_TRUE(t.CellText(0, 0).contains(QStringLiteral("01")));
         }},
        {"CombineCellsVertically moves the text up", C::CombineCellsVertically,
         Cells({{0, 0}, {1, 0}, {2, 0}}), nullptr,
         [](TableCommandsTest& t) {
             EXPECT_TRUE(t.Cell(0, 0)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             EXPECT_TRUE(t.Cell(2, 0)->prop.contains(paprRowMerge));
             // The texts are gathered in the top cell from top to bottom, and CellText shows the
             // parts with a bar between them.
             EXPECT_EQ(t.CellText(0, 0), QStringLiteral("00|10|20"));
             // The covered cells stay in the table but lose their text; otherwise it would exist
             // twice.
             EXPECT_TRUE(t.Cell(1, 0)->IsEmpty());
             EXPECT_TRUE(t.Cell(2, 0)->IsEmpty());
             // The selection mark must not stay behind on a cell that the merge now covers.
             EXPECT_FALSE(t.Cell(1, 0)->prop.contains(paprCellIsSelected));
             EXPECT_FALSE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
         }},
        {"CombineCellsVertically takes the bottom border of the last cell",
         C::CombineCellsVertically, Cells({{0, 2}, {1, 2}}),
         [](TableCommandsTest& t) {
             t.Cell(1, 2)->ASet(WPAT_BorderFlags, 8);
             t.Cell(1, 2)->ASet(WPAT_BorderWidthB, 30);
         },
         [](TableCommandsTest& t) {
             // The bottom edge of the merged cell is where the lower cell ended, so the top cell
             // must take over that cell's line together with its width.
             EXPECT_EQ(t.Cell(0, 2)->AGetDef(WPAT_BorderFlags, 0) & 8, 8);
             EXPECT_EQ(t.Cell(0, 2)->AGetDef(WPAT_BorderWidthB, 0), 30);
         }},
        {"SplitCellsVertically at the cursor", C::SplitCellsVertically, In(0, 1), MergeColumnOne,
         [](TableCommandsTest& t) {
             // The cursor is in the top cell only, but the marks must go from all three rows. A
             // mark left in a lower row would belong to no merge.
             for (int r = 0; r < 3; ++r) {
                 EXPECT_FALSE(t.Cell(r, 1)->prop.contains(paprRowMergeFirst)) << r;
                 EXPECT_FALSE(t.Cell(r, 1)->prop.contains(paprRowMerge)) << r;
             }
         }},
        {"SplitCellsVertically on a selection", C::SplitCellsVertically, Cells({{0, 1}, {0, 2}}),
         MergeColumnOne,
         [](TableCommandsTest& t) {
             EXPECT_FALSE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
             // Only row 0 is selected, yet the merge is undone down to row 2. The unmerged cell
             // (0, 2) in the selection does not make the command fail.
             EXPECT_FALSE(t.Cell(2, 1)->prop.contains(paprRowMerge));
         }},
        {"CombineCellsVertHorz", C::CombineCellsVertHorz, Cells({{0, 0}, {0, 1}, {1, 0}, {1, 1}}),
         nullptr,
         [](TableCommandsTest& t) {
             // The block of four is joined in both directions: each of the two rows drops from
             // three cells to two, and the remaining first cells are then merged vertically.
             EXPECT_EQ(t.table->rows(0)->ColCount(), 2);
             EXPECT_EQ(t.table->rows(1)->ColCount(), 2);
             EXPECT_TRUE(t.Cell(0, 0)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             // "11" comes from the corner opposite the first cell, so it has to travel both left
             // and up to get there.
             EXPECT_TRUE(t.CellText(0, 0).contains(QStringLiteral("11")));
         }},
        {"DeleteTable", C::DeleteTable, In(1, 1), nullptr,
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.TopTexts(), QStringList({"vor", "nach"}));
             // Here the cursor goes to the paragraph after the table, unlike deleting the only
             // row, which puts it in the paragraph before.
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("nach"));
         }},
        {"SplitRow", C::SplitRow, In(1, 1), nullptr,
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.table->RowCount(), 4);
             // The row is cut before the cursor's cell: "10" stays alone in row 1, the total grows
             // from three to four, and the cursor is still in the cell "11".
             EXPECT_EQ(t.RowTexts(1), QStringList({"10"}));
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("11"));
         }},
        {"SplitRow moving one cell", C::SplitRowMovingOneCell, In(1, 0), nullptr,
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("11"));
         }},
        {"CombineTables", C::CombineTables, In(0, 0),
         [](TableCommandsTest& t) {
             // Two cuts leave three tables of one row each: the first splits off rows 1 and 2, the
             // second separates those two from each other.
             t.table->rows(0)->SplitTable(false);
             t.table->NextPar()->rows(0)->SplitTable(false);
         },
         [](TableCommandsTest& t) {
             // One call must join all the tables that follow directly, not just the next one. It
             // stops at the paragraph "nach", which still comes after the table.
             EXPECT_EQ(t.table->RowCount(), 3);
             EXPECT_EQ(t.RowTexts(2), QStringList({"20", "21", "22"}));
             EXPECT_EQ(t.table->NextPar()->Text(), QStringLiteral("nach"));
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new table, so nothing an earlier case changed can reach it.
        MakeTable(3, 3);
        if (c.prepare) c.prepare(*this);
        PutCursor(*this, c.place);
        Reformat();
        // Recording starts after the preparation, so the single undo below takes back the command
        // and not the setup.
        StartRecording();
        const QString before = State();
        ASSERT_TRUE(RunCommand(*edit, c.command));
        // Catches a command that answers true without changing anything; the undo comparison alone
        // would pass in that case.
        EXPECT_NE(State(), before);
        // An ASSERT that fails inside the check leaves only the check function, so the undo below
        // is still tested for this case.
        c.check(*this);
        EXPECT_TRUE(Doc()->CanUndo());
        Doc()->Undo();
        // Compared as std::string so that a difference is printed as readable text.
        EXPECT_EQ(State().toStdString(), before.toStdString());
    }
}

// The counterpart of the test above: a false answer must mean an untouched document and no undo
// step. An empty step would make the user's next undo appear to do nothing.
TEST_F(TableCommandsTest, CommandsThatFindNothingToDoAnswerFalseAndChangeNothing) {
    using C = Command;
    enum class Host { Allows, Refuses };
    const struct {
        const char* name;
        Command command;
        Place place;
        Host host;
    } cases[] = {
        {"SplitTable on the last row", C::SplitTable, In(2, 0), Host::Allows},
        {"InsertRow outside a table", C::InsertRow, Top(0), Host::Allows},
        {"DeleteRow outside a table", C::DeleteRow, Top(2), Host::Allows},
        {"DeleteColumn outside a table", C::DeleteColumn, Top(0), Host::Allows},
        {"DeleteTable outside a table", C::DeleteTable, Top(0), Host::Allows},
        {"CombineTables without a following table", C::CombineTables, In(0, 0), Host::Allows},
        {"CombineCells without a selection", C::CombineCells, In(0, 0), Host::Allows},
        {"SplitCellsVertically on an unmerged cell", C::SplitCellsVertically, In(1, 1),
         Host::Allows},
        {"CombineCellsVertHorz without a selection", C::CombineCellsVertHorz, In(1, 1),
         Host::Allows},
        {"SplitRow outside a table", C::SplitRow, Top(2), Host::Allows},
        {"InsertRow refused by the host", C::InsertRow, In(0, 0), Host::Refuses},
        {"DeleteTable refused by the host", C::DeleteTable, In(0, 0), Host::Refuses},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        PutCursor(*this, c.place);
        // The host refuses through the BeforeChange hook by setting allow to false. The command
        // must ask before it touches the table, or State() would differ below.
        if (c.host == Host::Refuses)
            edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
        StartRecording();
        const QString before = State();
        EXPECT_FALSE(RunCommand(*edit, c.command));
        EXPECT_EQ(State(), before);
        EXPECT_FALSE(Doc()->CanUndo());
    }
}

// InsertColumn must work even under an option that forbids splitting unmerged cells, and the
// option must be set again afterwards on each way out: success, exception and refusal.
TEST_F(TableCommandsTest, InsertColumnRestoresTheSplitOptionAlsoWhenItFails) {
    MakeTable(2, 2);
    // No cell is merged: with the option none could be split, so every
    // cell splitting shows that it was switched off meanwhile.
    edit->SetEditOptionsEx({wpAllowSplitOfCombinedCellsOnly});
    PlaceIn(1, 1);
    StartRecording();
    ASSERT_TRUE(edit->InsertColumn(false));
    EXPECT_EQ(table->rows(0)->ColCount(), 3);
    EXPECT_EQ(table->rows(1)->ColCount(), 3);
    EXPECT_TRUE(edit->EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly));

    PlaceIn(0, 0);
    // An exception from the hook leaves InsertColumn in the middle of its work, so a plain reset
    // at its end would not be reached.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool&) { throw std::runtime_error("host fails"); };
    EXPECT_THROW(edit->InsertColumn(true), std::runtime_error);
    EXPECT_TRUE(edit->EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly));
    edit->BeforeChange = nullptr;

    // A refused split inserts no column and says so.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    EXPECT_FALSE(edit->InsertColumn(true));
    // Still the three columns from the first, successful call: neither the failed nor the refused
    // one added any.
    EXPECT_EQ(table->rows(0)->ColCount(), 3);
    EXPECT_TRUE(edit->EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly));
}

TEST_F(TableCommandsTest, SplitCellsSplitsOnlyMergedCellsWithTheOption) {
    MakeTable(2, 3);
    // Merges the first two cells of row 0; cell (0, 1) is then the covered one and carries
    // paprColMerge.
    Cell(0, 0)->MergeCell(true);
    ASSERT_TRUE(Cell(0, 1)->prop.contains(paprColMerge));
    edit->SetEditOptionsEx({wpAllowSplitOfCombinedCellsOnly});
    // One merged and one ordinary cell, to show that the option sorts them out cell by cell
    // instead of refusing the whole selection.
    SelectCells({{0, 0}, {1, 0}});
    StartRecording();
    const QString before = State();
    ASSERT_TRUE(edit->SplitCells(false));
    EXPECT_FALSE(Cell(0, 1)->prop.contains(paprColMerge));
    // Cell (1, 0) was not merged, so it must not be split; a split would give row 1 a fourth cell.
    EXPECT_EQ(table->rows(1)->ColCount(), 3);
    Doc()->Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(TableCommandsTest, GetSelectedCellsListsOuterCellsOfEachRow) {
    MakeTable(3, 3);
    SelectCells({{0, 0}, {0, 1}, {1, 1}, {1, 2}});
    std::vector<TParagraph*> all, outer;
    edit->GetSelectedCells(&all, &outer);
    EXPECT_EQ(all, (std::vector<TParagraph*>{Cell(0, 0), Cell(0, 1), Cell(1, 1), Cell(1, 2)}));
    // Outer cells are the first and the last selected one of each row. With two per row, both are
    // outer, so the lists are the same here.
    EXPECT_EQ(outer, (std::vector<TParagraph*>{Cell(0, 0), Cell(0, 1), Cell(1, 1), Cell(1, 2)}));
    SelectCells({{2, 0}, {2, 1}, {2, 2}});
    all.clear();
    outer.clear();
    // The list of all cells may be null when only the outer ones are wanted.
    edit->GetSelectedCells(nullptr, &outer);
    // Three cells are selected in row 2, and the middle one is neither first nor last, so it is
    // left out.
    EXPECT_EQ(outer, (std::vector<TParagraph*>{Cell(2, 0), Cell(2, 2)}));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Splitting a row and joining tables move rows that older undo entries
// find by their place in the table: the command's own undo step must put
// the tree back first, so that the older entry lands where it was made.
TEST_F(TableCommandsTest, OlderUndoStepsStillFindTheirParagraphsAfterSplitRowAndCombineTables) {
    const struct {
        const char* name;
        void (*prepare)(TableCommandsTest&);
        // The row to type in. 0 stands for the first row of the following table, which exists only
        // after the prepare step has split it off.
        int typeRow;
        Command command;
        Place place;
    } cases[] = {
        {"SplitRow", nullptr, 2, Command::SplitRow, In(1, 1)},
        {"CombineTables",
         [](TableCommandsTest& t) {
             // Cuts below row 1, so the old row 2 becomes row 0 of a second table. CombineTables
             // later moves it back, with the typed text in it.
             t.table->rows(1)->SplitTable(false);
             t.Reformat();
         },
         0, Command::CombineTables, In(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        if (c.prepare) c.prepare(*this);
        StartRecording();
        const QString start = State();
        // Typing into a cell below the change.
        TParagraph* typed =
            c.typeRow == 0 ? table->NextPar()->rows(0)->cols(0) : Cell(c.typeRow, 0);
        cur->MoveTo(typed, 0);
        ASSERT_TRUE(edit->Memo()->InputString(QStringLiteral("x")));
        ASSERT_EQ(typed->Text().left(1), QStringLiteral("x"));
        // The state between the two steps: the first undo must lead back exactly here, with the
        // typed text still in place.
        const QString typedState = State();
        PutCursor(*this, c.place);
        ASSERT_TRUE(RunCommand(*edit, c.command));
        Doc()->Undo();
        EXPECT_EQ(State().toStdString(), typedState.toStdString());
        // Takes back the typing, however many steps it was recorded in. The limit of 10 keeps a
        // history that never runs empty from hanging the test.
        for (int i = 0; i < 10 && Doc()->CanUndo(); ++i)
            Doc()->Undo();
        EXPECT_EQ(State().toStdString(), start.toStdString());
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Records the rows passed to the hook in the order of the calls, so that a test can compare them
// with the rows in the table.
class RowHookEdit : public TWPCustomRtfEdit {
public:
    void DoNewTableRow(TParagraph* row) override { Rows.push_back(row); }
    std::vector<TParagraph*> Rows;
};

// A table whose cells take font and size from paragraph styles, one style
// per column, as other programs write them: the cells a new row or column
// brings have the style of the cell they were made from, so what is typed
// there looks like the text beside it.
TEST_F(TableCommandsTest, NewRowsAndColumnsKeepTheStylesOfTheirCells) {
    struct Case {
        const char* name;
        Command command;
        Place place;
        // Afterwards: a new, empty cell and the cell of the same style it
        // was made from, by row and column.
        int row, col, fromRow, fromCol;
    };
    // The expected places already count the new row or column. For InsertRowAbove at row 2, the
    // new row is 2 and its model has moved to 3; for a column inserted before column 0, the model
    // is now column 1.
    const Case cases[] = {
        {"InsertRow", Command::InsertRow, In(1, 1), 2, 1, 1, 1},
        {"InsertRowAbove", Command::InsertRowAbove, In(2, 2), 2, 2, 3, 2},
        {"InsertColumn after", Command::InsertColumnAfter, In(0, 1), 2, 2, 2, 1},
        {"InsertColumn before", Command::InsertColumnBefore, In(1, 0), 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        for (int col = 0; col < 3; ++col) {
            // A style of its own for each column, so a new cell that took its style from the wrong
            // column would be noticed.
            TWPRTFStyleElement* style =
                edit->ParStyles()->Add(QStringLiteral("Spalte %1").arg(col));
            for (int r = 0; r < 3; ++r)
                Cell(r, col)->SetStyle(style);
        }
        Reformat();
        PutCursor(*this, c.place);
        ASSERT_TRUE(RunCommand(*edit, c.command));
        TParagraph* made = Cell(c.row, c.col);
        TParagraph* from = Cell(c.fromRow, c.fromCol);
        ASSERT_TRUE(made && from);
        EXPECT_EQ(made->Text(), QString());
        EXPECT_NE(from->Text(), QString());
        // Without a style on the model cell, the comparison below would hold even if nothing had
        // been copied.
        EXPECT_NE(from->Style(), 0);
        EXPECT_EQ(made->Style(), from->Style());
    }
}

// A row added below (or above) a row whose cell a merge covers: where the
// merge does not go on, the new cell takes the lines, padding and shading
// of the cell covering the merge, as it showed there; what the covered
// cell has of its own stays. A web page's covered cells have nothing of
// their own, and the new cell stood without lines or padding.
TEST_F(TableCommandsTest, ANewCellBelowAMergeLooksLikeTheCellCoveringIt) {
    struct Case {
        const char* name;
        Command command;
        Place place;
        int row;              // the new row
        int32_t coveredFlags; // the covered cells' own lines, 0 for none
        int32_t wantFlags;
    };
    const Case cases[] = {
        {"InsertRow", Command::InsertRow, In(2, 2), 3, 0, 15},
        {"InsertRowAbove", Command::InsertRowAbove, In(2, 2), 2, 0, 15},
        {"covered cells with lines of their own", Command::InsertRow, In(2, 2), 3, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        MergeColumnOne(*this);
        // Only the covering cell at the top gets lines, padding and shading; whatever the new cell
        // shows of these must have come from there.
        Cell(0, 1)->ASet(WPAT_BorderFlags, 15);
        Cell(0, 1)->ASet(WPAT_PaddingLeft, 100);
        Cell(0, 1)->ASet(WPAT_BGColor, 3);
        for (int r = 1; r < 3; ++r)
            if (c.coveredFlags) Cell(r, 1)->ASet(WPAT_BorderFlags, c.coveredFlags);
        Reformat();
        PutCursor(*this, c.place);
        ASSERT_TRUE(RunCommand(*edit, c.command));
        TParagraph* made = Cell(c.row, 1);
        ASSERT_NE(made, nullptr);
        if (c.command == Command::InsertRowAbove) {
            // Above a covered cell the merge goes on through the new row.
            EXPECT_TRUE(made->prop.contains(paprRowMerge));
            continue;
        }
        EXPECT_FALSE(made->prop.contains(paprRowMerge));
        // In the third case the covered cell has flags 5, and these win over the 15 of the
        // covering cell. In the first it has none, so 15 is taken.
        EXPECT_EQ(made->AGetDef(WPAT_BorderFlags, 0), c.wantFlags);
        // Decided for each property by itself: the covered cell's own lines do not stop the
        // padding and shading from coming from the covering cell.
        EXPECT_EQ(made->AGetDef(WPAT_PaddingLeft, 0), 100);
        EXPECT_EQ(made->AGetDef(WPAT_BGColor, 0), 3);
        // The cells the merge covers keep what they had.
        EXPECT_EQ(Cell(2, 1)->AGetDef(WPAT_PaddingLeft, 0), 0);
    }
}

TEST_F(TableCommandsTest, EveryInsertedRowIsShownToTheHook) {
    MakeTable<RowHookEdit>(2, 2);
    // The cast is valid because MakeTable was asked for a RowHookEdit just above.
    auto* hooked = static_cast<RowHookEdit*>(edit.get());
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->InsertRow());
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->InsertRowAbove());
    // The first new row came in at 1, and the second, put above row 0, pushed it to 2. In the
    // order of the calls the hook therefore saw what are now rows 2 and 0.
    EXPECT_EQ(hooked->Rows, (std::vector<TParagraph*>{table->rows(2), table->rows(0)}));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A table that is all its block holds: every command that removes the whole
// table must leave the block a paragraph to hold the cursor, and undo must
// bring the table back exactly.
using testing::TableCommandsTest;

TEST_F(TableCommandsTest, RemovingATableAloneInItsBlockLeavesAParagraph) {
    struct Case {
        const char* name;
        // One row makes DeleteRow remove the last row there is. The table has a single column in
        // all cases, so DeleteColumn empties it with two rows as well.
        int rows;
        Command command;
    };
    const Case cases[] = {
        {"DeleteTable", 2, Command::DeleteTable},
        {"DeleteRow of the only row", 1, Command::DeleteRow},
        {"DeleteColumn of the only column", 2, Command::DeleteColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(c.rows, 1);
        Body()->FirstPar()->DeleteParagraph(); // "vor"
        table->NextPar()->DeleteParagraph();   // "nach"
        Reformat();
        // Makes sure that the table really is alone; with a neighbour left, the cursor would have
        // somewhere to go and the case would prove nothing.
        ASSERT_EQ(TopTexts(), QStringList({"<table>"}));
        StartRecording();
        PlaceIn(0, 0);
        const QString before = State();
        ASSERT_TRUE(RunCommand(*edit, c.command));
        ASSERT_TRUE(Body()->FirstPar());
        // Exactly one empty paragraph takes the table's place, and the cursor must stand in it and
        // not in a removed cell.
        EXPECT_EQ(TopTexts(), QStringList({""}));
        ASSERT_TRUE(cur->active_paragraph);
        EXPECT_EQ(cur->active_paragraph, Body()->FirstPar());
        // Lays out the new paragraph before the undo, as an editor would between two user actions,
        // so the undo has to work on a formatted document.
        Reformat();
        ASSERT_TRUE(Doc()->CanUndo());
        Doc()->Undo();
        // The undo must also remove the paragraph that was put in, not just bring the table back
        // beside it.
        EXPECT_EQ(State(), before);
    }
}

} // namespace
} // namespace verbora
