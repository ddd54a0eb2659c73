// Selection marks (paprIsSelected, paprCellIsSelected) are counted by the
// nodes' flag fields wherever they are set, copied or dropped, and clearing
// the selection clears every mark of the block. Each case below sets or
// copies marks the way one part of the engine does; after it the count must
// equal the marked nodes in the document, and after the selection is hidden
// the block holds none and the count is back where it started.
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

#include <functional>

namespace verbora::testing {
namespace {

int64_t MarkedIn(TWPRTFDataBlock* block) {
    int64_t n = 0;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        if (!(p->prop & WPSelectionMarks).empty()) ++n;
    return n;
}

class SelectionMarks : public CursorFixture, public ::testing::Test {
public:
    void SetUp() override {
        AddPars({"eins", "zwei", "drei", "vier"});
        table = AddTable(Par(1), 3, 3);
        Enter();
        base = WPSelectionMarkedNodes();
    }
    TParagraph* table = nullptr;
    int64_t base = 0;
};

TEST_F(SelectionMarks, EveryWayOfMarkingIsCountedAndCleared) {
    struct Case {
        const char* what;
        std::function<void(SelectionMarks&)> mark;
        int64_t atLeast; // marked nodes the case must leave before the clear
    };
    const Case cases[] = {
        {"text selection over three paragraphs",
         [](SelectionMarks& t) {
             t.cur->SelectFromHere(t.Par(0), 1);
             t.cur->SelectToHere(t.Par(4), 1);
         },
         1},
        {"cell selection",
         [](SelectionMarks& t) {
             t.cur->SelectCells({Cell(t.table, 0, 0), Cell(t.table, 1, 1), Cell(t.table, 2, 2)});
         },
         3},
        {"a cell's own selection flag",
         [](SelectionMarks& t) { Cell(t.table, 1, 0)->CellSelectionAdd(); }, 1},
        {"flags set on a subtree",
         [](SelectionMarks& t) { t.table->IncludeProps(TParProp{paprIsSelected}); }, 13},
        {"combining a cell with a selected neighbour",
         [](SelectionMarks& t) {
             Cell(t.table, 0, 1)->prop.insert(paprCellIsSelected);
             Cell(t.table, 0, 0)->MergeCell(false);
         },
         1},
        {"dividing a selected cell",
         [](SelectionMarks& t) {
             TParagraph* c = Cell(t.table, 1, 1);
             c->prop.insert(paprCellIsSelected);
             c->SplitCell(0, {});
         },
         2},
        {"moving cells of a selected row to a new row",
         [](SelectionMarks& t) {
             TParagraph* row = Cell(t.table, 1, 0)->ParentPar();
             row->prop.insert(paprIsSelected);
             Cell(t.table, 1, 1)->SplitRow({});
         },
         2},
        {"a new row appended after a marked row",
         [](SelectionMarks& t) {
             TParagraph* last = Cell(t.table, 2, 0)->ParentPar();
             last->prop.insert(paprIsSelected);
             for (TParagraph* c = last->ChildPar(); c; c = c->NextPar())
                 c->prop.insert(paprCellIsSelected);
             t.table->AppendNewRow(false, last);
         },
         4},
        {"duplicating a marked row with its cells",
         [](SelectionMarks& t) {
             TParagraph* row = Cell(t.table, 0, 0)->ParentPar();
             row->IncludeProps(TParProp{paprIsSelected, paprCellIsSelected});
             row->Duplicate(true, true, false);
         },
         8},
        {"a copied chain linked into the block",
         [](SelectionMarks& t) {
             t.Par(0)->prop.insert(paprIsSelected);
             TParagraph* copy = t.Par(0)->CreateCopyList(true, {});
             t.Par(3)->SetNextPar(copy);
         },
         2},
        {"a single copy linked into the block",
         [](SelectionMarks& t) {
             TParagraph* src = t.Par(2);
             src->prop.insert(paprIsSelected);
             src->SetNextPar(src->CreateCopy(t.body, {}, false));
         },
         2},
        {"whole flag sets assigned from a marked node",
         [](SelectionMarks& t) {
             t.Par(0)->prop.insert(paprIsSelected);
             t.Par(2)->prop = t.Par(0)->prop;
             t.Par(3)->prop = TParProp(t.Par(0)->prop) | TParProp{paprNewPage};
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.mark(*this);
        const int64_t marked = MarkedIn(body);
        EXPECT_GE(marked, c.atLeast);
        EXPECT_EQ(WPSelectionMarkedNodes() - base, marked);
        // Any selection: hiding it clears the block's marks.
        cur->SelectFromHere(Par(0), 0);
        cur->SelectToHere(Par(0), 1);
        cur->HideSelection();
        EXPECT_EQ(MarkedIn(body), 0);
        EXPECT_EQ(WPSelectionMarkedNodes(), base);
    }
}

TEST_F(SelectionMarks, FreedAndUnmarkedNodesLeaveTheCount) {
    const int64_t before = WPSelectionMarkedNodes();
    {
        TParagraph* loose = Par(3)->CreateCopy(body, {}, false);
        loose->prop.insert(paprIsSelected);
        loose->prop.insert(paprCellIsSelected); // one node, counted once
        EXPECT_EQ(WPSelectionMarkedNodes(), before + 1);
        delete loose;
    }
    EXPECT_EQ(WPSelectionMarkedNodes(), before);
    // A marked paragraph deleted from the block takes its mark along.
    Par(2)->prop.insert(paprIsSelected);
    EXPECT_EQ(WPSelectionMarkedNodes(), before + 1);
    Par(2)->DeleteParagraph();
    EXPECT_EQ(WPSelectionMarkedNodes(), before);
    // Clearing the flags one by one, or all at once.
    Par(0)->prop.insert(paprIsSelected);
    Par(0)->prop.erase(paprIsSelected);
    Par(1)->prop |= WPSelectionMarks;
    Par(1)->prop -= TParProp{paprIsSelected};
    EXPECT_EQ(WPSelectionMarkedNodes(), before + 1);
    Par(1)->prop.clear();
    EXPECT_EQ(WPSelectionMarkedNodes(), before);
}

TEST_F(SelectionMarks, UndoRestoresNoMarks) {
    body->SetActivateUNDO(true);
    doc.UndoClear();
    TParagraph* c = Cell(table, 0, 0);
    c->prop.insert(paprCellIsSelected);
    Cell(table, 0, 1)->prop.insert(paprCellIsSelected);
    c->MergeCell(false);
    for (int i = 0; i < 10 && doc.CanUndo(); ++i)
        doc.Undo();
    EXPECT_EQ(WPSelectionMarkedNodes() - base, MarkedIn(body));
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 1);
    cur->HideSelection();
    EXPECT_EQ(MarkedIn(body), 0);
    EXPECT_EQ(WPSelectionMarkedNodes(), base);
}

// A mark in another document is no reason to leave one in this block, and
// this block's clear does not touch it.
TEST_F(SelectionMarks, MarksOfAnotherDocumentStay) {
    CursorFixture other;
    other.AddPars({"a", "b"});
    other.Enter();
    other.Par(1)->prop.insert(paprIsSelected);
    Par(3)->prop.insert(paprIsSelected);
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 1);
    cur->HideSelection();
    EXPECT_EQ(MarkedIn(body), 0);
    EXPECT_TRUE(other.Par(1)->prop.contains(paprIsSelected));
    EXPECT_EQ(WPSelectionMarkedNodes(), base + 1);
    other.Par(1)->prop.erase(paprIsSelected);
}

} // namespace
} // namespace verbora::testing
