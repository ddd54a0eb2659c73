// The editor's table commands: what each does to the table, and that one
// undo step brings back exactly what the native writer wrote before it
// (plus the merge marks it does not write).
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace verbora {
namespace {

using testing::TableCommandsTest;

struct CommandCase {
    const char* name;
    std::function<void(TableCommandsTest&)> setup;
    std::function<bool(TWPCustomRtfEdit&)> command;
    std::function<void(TableCommandsTest&)> check;
};

TEST_F(TableCommandsTest, EachCommandChangesTheTableAndOneUndoRestoresIt) {
    auto place = [](int r, int c) { return [r, c](TableCommandsTest& t) { t.PlaceIn(r, c); }; };
    auto mergeColumnOne = [](TableCommandsTest& t) {
        t.Cell(0, 1)->prop.insert(paprRowMergeFirst);
        t.Cell(1, 1)->prop.insert(paprRowMerge);
        t.Cell(2, 1)->prop.insert(paprRowMerge);
    };
    const CommandCase cases[] = {
        {"InsertRow", place(1, 2), [](TWPCustomRtfEdit& e) { return e.InsertRow(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 4);
             EXPECT_EQ(t.RowTexts(2), QStringList({"", "", ""}));
             EXPECT_EQ(t.RowTexts(3), QStringList({"20", "21", "22"}));
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(2, 0));
             EXPECT_EQ(t.cur->active_posinpar, 0);
         }},
        {"InsertRowAbove", place(1, 2), [](TWPCustomRtfEdit& e) { return e.InsertRowAbove(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 4);
             EXPECT_EQ(t.RowTexts(1), QStringList({"", "", ""}));
             EXPECT_EQ(t.RowTexts(2), QStringList({"10", "11", "12"}));
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"InsertRow inside a vertical merge keeps it",
         [&](TableCommandsTest& t) {
             mergeColumnOne(t);
             t.PlaceIn(0, 0);
         },
         [](TWPCustomRtfEdit& e) { return e.InsertRow(); },
         [](TableCommandsTest& t) {
             EXPECT_TRUE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 1)->prop.contains(paprRowMerge));
             EXPECT_FALSE(t.Cell(1, 1)->prop.contains(paprRowMergeFirst));
             EXPECT_FALSE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             EXPECT_TRUE(t.Cell(2, 1)->prop.contains(paprRowMerge));
         }},
        {"InsertRow below the last row of a merge ends it",
         [&](TableCommandsTest& t) {
             mergeColumnOne(t);
             t.PlaceIn(2, 0);
         },
         [](TWPCustomRtfEdit& e) { return e.InsertRow(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 4);
             EXPECT_FALSE(t.Cell(3, 1)->prop.contains(paprRowMerge));
             EXPECT_FALSE(t.Cell(3, 1)->prop.contains(paprRowMergeFirst));
         }},
        {"DeleteRow", place(1, 1), [](TWPCustomRtfEdit& e) { return e.DeleteRow(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 2);
             EXPECT_EQ(t.RowTexts(1), QStringList({"20", "21", "22"}));
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"DeleteRow of the last row carries its bottom border up",
         [](TableCommandsTest& t) {
             t.Cell(2, 0)->ASet(WPAT_BorderFlags, 8);
             t.PlaceIn(2, 1);
         },
         [](TWPCustomRtfEdit& e) { return e.DeleteRow(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 2);
             for (int c = 0; c < 3; ++c)
                 EXPECT_EQ(t.Cell(1, c)->AGetDef(WPAT_BorderFlags, 0) & 8, 8) << c;
             EXPECT_EQ(t.Cell(0, 0)->AGetDef(WPAT_BorderFlags, 0) & 8, 0);
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 0));
         }},
        {"DeleteRow of the only row deletes the table",
         [](TableCommandsTest& t) {
             t.table->rows(2)->DeleteParagraph();
             t.table->rows(1)->DeleteParagraph();
             t.PlaceIn(0, 1);
         },
         [](TWPCustomRtfEdit& e) { return e.DeleteRow(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.TopTexts(), QStringList({"vor", "nach"}));
             EXPECT_EQ(t.cur->active_paragraph, t.Body()->FirstPar());
             EXPECT_EQ(t.cur->active_posinpar, 3);
         }},
        {"DeleteColumn gives its percentage to the next cell",
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c)
                     t.Cell(r, c)->ASet(WPAT_COLWIDTH_PC, c == 1 ? 20 : 40);
             t.PlaceIn(1, 1);
         },
         [](TWPCustomRtfEdit& e) { return e.DeleteColumn(); },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r) {
                 ASSERT_EQ(t.table->rows(r)->ColCount(), 2);
                 EXPECT_EQ(t.Cell(r, 0)->AGetDef(WPAT_COLWIDTH_PC, 0), 40);
                 EXPECT_EQ(t.Cell(r, 1)->AGetDef(WPAT_COLWIDTH_PC, 0), 60);
                 EXPECT_EQ(t.Cell(r, 1)->Text(), QStringLiteral("%1%2").arg(r).arg(2));
             }
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(1, 1));
         }},
        {"DeleteColumn of the last column gives its width to the previous cell", place(0, 2),
         [](TWPCustomRtfEdit& e) { return e.DeleteColumn(); },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r) {
                 ASSERT_EQ(t.table->rows(r)->ColCount(), 2);
                 EXPECT_EQ(t.Cell(r, 1)->AGetDef(WPAT_COLWIDTH, 0), 4000);
             }
             EXPECT_EQ(t.cur->active_paragraph, t.Cell(0, 1));
         }},
        {"InsertColumn after", place(1, 0),
         [](TWPCustomRtfEdit& e) { return e.InsertColumn(false); },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(t.RowTexts(r), QStringList({QStringLiteral("%1%2").arg(r).arg(0), "",
                                                       QStringLiteral("%1%2").arg(r).arg(1),
                                                       QStringLiteral("%1%2").arg(r).arg(2)}));
         }},
        {"InsertColumn before", place(1, 0),
         [](TWPCustomRtfEdit& e) { return e.InsertColumn(true); },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(t.RowTexts(r).mid(0, 2),
                           QStringList({"", QStringLiteral("%1%2").arg(r).arg(0)}));
         }},
        {"SplitTable", place(0, 1), [](TWPCustomRtfEdit& e) { return e.SplitTable(); },
         [](TableCommandsTest& t) {
             ASSERT_EQ(t.table->RowCount(), 1);
             TParagraph* made = t.table->NextPar();
             ASSERT_TRUE(made && made->ParagraphType() == wpIsTable);
             EXPECT_EQ(made->RowCount(), 2);
             EXPECT_EQ(t.cur->active_paragraph, made->rows(0)->cols(0));
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("10"));
         }},
        {"CombineCells",
         [](TableCommandsTest& t) {
             t.SelectCells({{0, 0}, {0, 1}});
         },
         [](TWPCustomRtfEdit& e) { return e.CombineCells(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.table->rows(0)->ColCount(), 2);
             EXPECT_EQ(t.table->rows(1)->ColCount(), 3);
             EXPECT_TRUE(t.Cell(0, 0)->Text().startsWith(QStringLiteral("00")));
             EXPECT_TRUE(t.CellText(0, 0).contains(QStringLiteral("01")));
         }},
        {"CombineCellsVertically moves the text up",
         [](TableCommandsTest& t) {
             t.SelectCells({{0, 0}, {1, 0}, {2, 0}});
         },
         [](TWPCustomRtfEdit& e) { return e.CombineCellsVertically(); },
         [](TableCommandsTest& t) {
             EXPECT_TRUE(t.Cell(0, 0)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             EXPECT_TRUE(t.Cell(2, 0)->prop.contains(paprRowMerge));
             EXPECT_EQ(t.CellText(0, 0), QStringLiteral("00|10|20"));
             EXPECT_TRUE(t.Cell(1, 0)->IsEmpty());
             EXPECT_TRUE(t.Cell(2, 0)->IsEmpty());
             EXPECT_FALSE(t.Cell(1, 0)->prop.contains(paprCellIsSelected));
             EXPECT_FALSE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
         }},
        {"CombineCellsVertically takes the bottom border of the last cell",
         [](TableCommandsTest& t) {
             t.Cell(1, 2)->ASet(WPAT_BorderFlags, 8);
             t.Cell(1, 2)->ASet(WPAT_BorderWidthB, 30);
             t.SelectCells({{0, 2}, {1, 2}});
         },
         [](TWPCustomRtfEdit& e) { return e.CombineCellsVertically(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.Cell(0, 2)->AGetDef(WPAT_BorderFlags, 0) & 8, 8);
             EXPECT_EQ(t.Cell(0, 2)->AGetDef(WPAT_BorderWidthB, 0), 30);
         }},
        {"SplitCellsVertically at the cursor",
         [&](TableCommandsTest& t) {
             mergeColumnOne(t);
             t.PlaceIn(0, 1);
         },
         [](TWPCustomRtfEdit& e) { return e.SplitCellsVertically(); },
         [](TableCommandsTest& t) {
             for (int r = 0; r < 3; ++r) {
                 EXPECT_FALSE(t.Cell(r, 1)->prop.contains(paprRowMergeFirst)) << r;
                 EXPECT_FALSE(t.Cell(r, 1)->prop.contains(paprRowMerge)) << r;
             }
         }},
        {"SplitCellsVertically on a selection",
         [&](TableCommandsTest& t) {
             mergeColumnOne(t);
             t.SelectCells({{0, 1}, {0, 2}});
         },
         [](TWPCustomRtfEdit& e) { return e.SplitCellsVertically(); },
         [](TableCommandsTest& t) {
             EXPECT_FALSE(t.Cell(0, 1)->prop.contains(paprRowMergeFirst));
             EXPECT_FALSE(t.Cell(2, 1)->prop.contains(paprRowMerge));
         }},
        {"CombineCellsVertHorz",
         [](TableCommandsTest& t) {
             t.SelectCells({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
         },
         [](TWPCustomRtfEdit& e) { return e.CombineCellsVertHorz(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.table->rows(0)->ColCount(), 2);
             EXPECT_EQ(t.table->rows(1)->ColCount(), 2);
             EXPECT_TRUE(t.Cell(0, 0)->prop.contains(paprRowMergeFirst));
             EXPECT_TRUE(t.Cell(1, 0)->prop.contains(paprRowMerge));
             EXPECT_TRUE(t.CellText(0, 0).contains(QStringLiteral("11")));
         }},
        {"DeleteTable", place(1, 1), [](TWPCustomRtfEdit& e) { return e.DeleteTable(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.TopTexts(), QStringList({"vor", "nach"}));
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("nach"));
         }},
        {"SplitRow", place(1, 1), [](TWPCustomRtfEdit& e) { return e.SplitRow({}); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.table->RowCount(), 4);
             EXPECT_EQ(t.RowTexts(1), QStringList({"10"}));
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("11"));
         }},
        {"SplitRow moving one cell", place(1, 0),
         [](TWPCustomRtfEdit& e) { return e.SplitRow({wpOnlyMoveOneCell}); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.cur->active_paragraph->Text(), QStringLiteral("11"));
         }},
        {"CombineTables",
         [](TableCommandsTest& t) {
             t.table->rows(0)->SplitTable(false);
             t.table->NextPar()->rows(0)->SplitTable(false);
             t.PlaceIn(0, 0);
         },
         [](TWPCustomRtfEdit& e) { return e.CombineTables(); },
         [](TableCommandsTest& t) {
             EXPECT_EQ(t.table->RowCount(), 3);
             EXPECT_EQ(t.RowTexts(2), QStringList({"20", "21", "22"}));
             EXPECT_EQ(t.table->NextPar()->Text(), QStringLiteral("nach"));
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        c.setup(*this);
        Reformat();
        StartRecording();
        const QString before = State();
        ASSERT_TRUE(c.command(*edit));
        EXPECT_NE(State(), before);
        c.check(*this);
        EXPECT_TRUE(Doc()->CanUndo());
        Doc()->Undo();
        EXPECT_EQ(State().toStdString(), before.toStdString());
    }
}

TEST_F(TableCommandsTest, CommandsThatFindNothingToDoAnswerFalseAndChangeNothing) {
    const struct {
        const char* name;
        std::function<void(TableCommandsTest&)> setup;
        std::function<bool(TWPCustomRtfEdit&)> command;
    } cases[] = {
        {"SplitTable on the last row", [](TableCommandsTest& t) { t.PlaceIn(2, 0); },
         [](TWPCustomRtfEdit& e) { return e.SplitTable(); }},
        {"InsertRow outside a table", [](TableCommandsTest& t) { t.PlaceAtTop(0); },
         [](TWPCustomRtfEdit& e) { return e.InsertRow(); }},
        {"DeleteRow outside a table", [](TableCommandsTest& t) { t.PlaceAtTop(2); },
         [](TWPCustomRtfEdit& e) { return e.DeleteRow(); }},
        {"DeleteColumn outside a table", [](TableCommandsTest& t) { t.PlaceAtTop(0); },
         [](TWPCustomRtfEdit& e) { return e.DeleteColumn(); }},
        {"DeleteTable outside a table", [](TableCommandsTest& t) { t.PlaceAtTop(0); },
         [](TWPCustomRtfEdit& e) { return e.DeleteTable(); }},
        {"CombineTables without a following table", [](TableCommandsTest& t) { t.PlaceIn(0, 0); },
         [](TWPCustomRtfEdit& e) { return e.CombineTables(); }},
        {"CombineCells without a selection", [](TableCommandsTest& t) { t.PlaceIn(0, 0); },
         [](TWPCustomRtfEdit& e) { return e.CombineCells(); }},
        {"SplitCellsVertically on an unmerged cell", [](TableCommandsTest& t) { t.PlaceIn(1, 1); },
         [](TWPCustomRtfEdit& e) { return e.SplitCellsVertically(); }},
        {"CombineCellsVertHorz without a selection", [](TableCommandsTest& t) { t.PlaceIn(1, 1); },
         [](TWPCustomRtfEdit& e) { return e.CombineCellsVertHorz(); }},
        {"SplitRow outside a table", [](TableCommandsTest& t) { t.PlaceAtTop(2); },
         [](TWPCustomRtfEdit& e) { return e.SplitRow({}); }},
        {"InsertRow refused by the host",
         [](TableCommandsTest& t) {
             t.PlaceIn(0, 0);
             t.edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
         },
         [](TWPCustomRtfEdit& e) { return e.InsertRow(); }},
        {"DeleteTable refused by the host",
         [](TableCommandsTest& t) {
             t.PlaceIn(0, 0);
             t.edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
         },
         [](TWPCustomRtfEdit& e) { return e.DeleteTable(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        c.setup(*this);
        StartRecording();
        const QString before = State();
        EXPECT_FALSE(c.command(*edit));
        EXPECT_EQ(State(), before);
        EXPECT_FALSE(Doc()->CanUndo());
    }
}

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
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool&) { throw std::runtime_error("host fails"); };
    EXPECT_THROW(edit->InsertColumn(true), std::runtime_error);
    EXPECT_TRUE(edit->EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly));
    edit->BeforeChange = nullptr;

    // A refused split inserts no column and says so.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = false; };
    EXPECT_FALSE(edit->InsertColumn(true));
    EXPECT_EQ(table->rows(0)->ColCount(), 3);
    EXPECT_TRUE(edit->EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly));
}

TEST_F(TableCommandsTest, SplitCellsSplitsOnlyMergedCellsWithTheOption) {
    MakeTable(2, 3);
    Cell(0, 0)->MergeCell(true);
    ASSERT_TRUE(Cell(0, 1)->prop.contains(paprColMerge));
    edit->SetEditOptionsEx({wpAllowSplitOfCombinedCellsOnly});
    SelectCells({{0, 0}, {1, 0}});
    StartRecording();
    const QString before = State();
    ASSERT_TRUE(edit->SplitCells(false));
    EXPECT_FALSE(Cell(0, 1)->prop.contains(paprColMerge));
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
    EXPECT_EQ(outer, (std::vector<TParagraph*>{Cell(0, 0), Cell(0, 1), Cell(1, 1), Cell(1, 2)}));
    SelectCells({{2, 0}, {2, 1}, {2, 2}});
    all.clear();
    outer.clear();
    edit->GetSelectedCells(nullptr, &outer);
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
        std::function<void(TableCommandsTest&)> setup;
        int typeRow;
        std::function<bool(TableCommandsTest&)> command;
    } cases[] = {
        {"SplitRow", [](TableCommandsTest&) {}, 2,
         [](TableCommandsTest& t) {
             t.PlaceIn(1, 1);
             return t.edit->SplitRow({});
         }},
        {"CombineTables",
         [](TableCommandsTest& t) {
             t.table->rows(1)->SplitTable(false);
             t.Reformat();
         },
         0,
         [](TableCommandsTest& t) {
             t.PlaceIn(0, 0);
             return t.edit->CombineTables();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(3, 3);
        c.setup(*this);
        StartRecording();
        const QString start = State();
        // Typing into a cell below the change.
        TParagraph* typed =
            c.typeRow == 0 ? table->NextPar()->rows(0)->cols(0) : Cell(c.typeRow, 0);
        cur->MoveTo(typed, 0);
        ASSERT_TRUE(edit->Memo()->InputString(QStringLiteral("x")));
        ASSERT_EQ(typed->Text().left(1), QStringLiteral("x"));
        const QString typedState = State();
        ASSERT_TRUE(c.command(*this));
        Doc()->Undo();
        EXPECT_EQ(State().toStdString(), typedState.toStdString());
        for (int i = 0; i < 10 && Doc()->CanUndo(); ++i)
            Doc()->Undo();
        EXPECT_EQ(State().toStdString(), start.toStdString());
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

class RowHookEdit : public TWPCustomRtfEdit {
public:
    void DoNewTableRow(TParagraph* row) override { Rows.push_back(row); }
    std::vector<TParagraph*> Rows;
};

TEST_F(TableCommandsTest, EveryInsertedRowIsShownToTheHook) {
    MakeTable<RowHookEdit>(2, 2);
    auto* hooked = static_cast<RowHookEdit*>(edit.get());
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->InsertRow());
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->InsertRowAbove());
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
        int rows;
        std::function<bool(TWPCustomRtfEdit&)> command;
    };
    const Case cases[] = {
        {"DeleteTable", 2, [](TWPCustomRtfEdit& e) { return e.DeleteTable(); }},
        {"DeleteRow of the only row", 1, [](TWPCustomRtfEdit& e) { return e.DeleteRow(); }},
        {"DeleteColumn of the only column", 2,
         [](TWPCustomRtfEdit& e) { return e.DeleteColumn(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(c.rows, 1);
        Body()->FirstPar()->DeleteParagraph(); // "vor"
        table->NextPar()->DeleteParagraph();   // "nach"
        Reformat();
        ASSERT_EQ(TopTexts(), QStringList({"<table>"}));
        StartRecording();
        PlaceIn(0, 0);
        const QString before = State();
        ASSERT_TRUE(c.command(*edit));
        ASSERT_TRUE(Body()->FirstPar());
        EXPECT_EQ(TopTexts(), QStringList({""}));
        ASSERT_TRUE(cur->active_paragraph);
        EXPECT_EQ(cur->active_paragraph, Body()->FirstPar());
        Reformat();
        ASSERT_TRUE(Doc()->CanUndo());
        Doc()->Undo();
        EXPECT_EQ(State(), before);
    }
}

} // namespace
} // namespace verbora
