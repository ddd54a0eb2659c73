#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class CursorMove : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"Erste Zeile", "Zweite", "Dritte Zeile hier"});
        Enter();
        first = Par(0);
        second = Par(1);
        third = Par(2);
    }
    // The three paragraphs; tables come in between.
    TParagraph* first = nullptr;
    TParagraph* second = nullptr;
    TParagraph* third = nullptr;
    // A table after `after` whose cells are 1000 twips wide.
    TParagraph* WideTable(TParagraph* after, int rows, int cols) {
        TParagraph* t = AddTable(after, rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                Cell(t, r, c)->ASet(WPAT_COLWIDTH, 1000);
        return t;
    }
    void UseEngine() {
        cur->SetRTFEngine(&engine);
        engine.Messages.clear();
    }
    // Marked cells as "rc" names, in walk order.
    QStringList MarkedCells() {
        QStringList out;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprCellIsSelected)) out << p->Text();
        return out;
    }
    QString Selected() {
        int32_t s = 0, e = 0;
        TParagraph* sp = cur->GetBlockStart(s);
        TParagraph* ep = cur->GetBlockEnd(e);
        if (!sp || sp != ep || s > e || e > sp->CharCount) return QStringLiteral("<none>");
        // Object characters included, which Text() leaves out.
        return sp->CharItem.Mid(size_t(s), size_t(e - s));
    }
};

TEST_F(CursorMove, MoveToATableOrRowLandsInTheFirstCell) {
    TParagraph* table = WideTable(first, 2, 2);
    EXPECT_TRUE(cur->MoveTo(table, 3));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 0));
    EXPECT_EQ(cur->active_posinpar, 0);
    cur->MoveTo(first, 1);
    TParagraph* row2 = Cell(table, 1, 0)->ParentPar();
    EXPECT_TRUE(cur->MoveTo(row2, 0));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 1, 0));
    // With the option the caret may stand on the row itself.
    UseEngine();
    engine.SetEditOptionsEx({wpAllowCursorInRow});
    EXPECT_TRUE(cur->MoveTo(row2, 0));
    EXPECT_EQ(cur->active_paragraph, row2);
    cur->SetRTFEngine(nullptr);
}

TEST_F(CursorMove, MoveToAnObjectAndMergedCells) {
    TWPTextObj* obj = AddObject(second, 2, WPObjCharSingle, wpobjImage);
    EXPECT_TRUE(cur->MoveTo(obj, false, false));
    EXPECT_EQ(cur->active_paragraph, second);
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_TRUE(cur->MoveTo(obj, false, true));
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_FALSE(cur->MoveTo(static_cast<TWPTextObj*>(nullptr), false, false));
    TWPTextObj loose;
    EXPECT_FALSE(cur->MoveTo(&loose, false, false));

    // A cell covered by its left neighbour sends the caret to that one's end.
    TParagraph* table = WideTable(third, 1, 3);
    Cell(table, 0, 1)->prop.insert(paprColMerge);
    EXPECT_TRUE(cur->MoveTo(Cell(table, 0, 1), 1));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 0));
    EXPECT_EQ(cur->active_posinpar, 2);
}

// A cell merged down covers the cell below it: the caret steps over the
// covered cell to the next one the reader sees, and a placement there goes
// to the end of the covering cell. Before, a step to the right or left put
// the caret into the covered cell, where what was typed was never shown.
TEST_F(CursorMove, StepsPassCellsCoveredByACellMergedDown) {
    TParagraph* table = WideTable(first, 2, 3);
    const char* names[2][3] = {{"a1", "b1", "c1"}, {"a2", "", "c2"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            Cell(table, r, c)->SetText(QString::fromLatin1(names[r][c]));
    Cell(table, 0, 1)->prop.insert(paprRowMergeFirst);
    TParagraph* covered = Cell(table, 1, 1);
    covered->prop.insert(paprRowMerge);
    ASSERT_TRUE(covered->IsCoveredCell());
    EXPECT_FALSE(Cell(table, 0, 1)->IsCoveredCell());
    EXPECT_FALSE(Cell(table, 1, 0)->IsCoveredCell());

    cur->MoveTo(Cell(table, 1, 0), 2, false);
    EXPECT_TRUE(cur->MoveNext(1, false));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 1, 2));
    EXPECT_EQ(cur->active_posinpar, 0);
    EXPECT_TRUE(cur->MoveBack(1, false));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 1, 0));
    EXPECT_EQ(cur->active_posinpar, 2);

    EXPECT_TRUE(cur->MoveTo(covered, 0, false));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 1));
    EXPECT_EQ(cur->active_posinpar, 2);

    // A merge mark in the first row has no cell above: nothing is covered.
    TParagraph* other = WideTable(third, 1, 2);
    Cell(other, 0, 1)->prop.insert(paprRowMerge);
    EXPECT_FALSE(Cell(other, 0, 1)->IsCoveredCell());
    EXPECT_TRUE(cur->MoveTo(Cell(other, 0, 1), 0, false));
    EXPECT_EQ(cur->active_paragraph, Cell(other, 0, 1));
}

TEST_F(CursorMove, CharacterStepsSkipHiddenCharacters) {
    // "abXYcdef": X and Y were laid out without width.
    TParagraph* p = first;
    p->SetText(QStringLiteral("abXYcdef"));
    p->CharPos.assign(8, TWPCharPos{10, 7, 8, 7});
    p->CharPos[2].Width = 0;
    p->CharPos[3].Width = 0;
    p->prop.erase(paprMustReformat);
    cur->MoveTo(p, 0, false);
    EXPECT_TRUE(cur->MoveNext(3, true));
    EXPECT_EQ(cur->active_posinpar, 5);
    EXPECT_EQ(cur->FLastCPMove, 3);
    cur->MoveTo(p, 0, false);
    EXPECT_TRUE(cur->MoveNext(3, false));
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_TRUE(cur->MoveBack(2, true)); // X does not count, b and a do
    EXPECT_EQ(cur->active_posinpar, 0);

    // Across paragraph ends, and refused at the block's ends.
    cur->MoveTo(p, 7, false);
    EXPECT_TRUE(cur->MoveNext(2, false));
    EXPECT_EQ(cur->active_paragraph, second);
    EXPECT_EQ(cur->active_posinpar, 0);
    EXPECT_TRUE(cur->MoveBack(1, false));
    EXPECT_EQ(cur->active_paragraph, p);
    EXPECT_EQ(cur->active_posinpar, 8);
    cur->MoveTo(p, 0, false);
    engine.Messages.clear();
    EXPECT_FALSE(cur->MoveBack(1, false));
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1007});
    cur->MoveTo(third, third->CharCount, false);
    EXPECT_FALSE(cur->MoveNext(1, false));
    cur->SetNoManualChange(true);
    EXPECT_FALSE(cur->MoveBack(1, false));
    cur->SetNoManualChange(false);
}

TEST_F(CursorMove, StepsPassOverTablesAndRows) {
    TParagraph* table = WideTable(first, 1, 2);
    cur->MoveTo(first, first->CharCount, false);
    EXPECT_TRUE(cur->MoveNext(1, false));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 0));
    cur->MoveTo(Cell(table, 0, 1), 2, false);
    EXPECT_TRUE(cur->MoveNext(1, false));
    EXPECT_EQ(cur->active_paragraph, second);
    EXPECT_TRUE(cur->MoveBack(1, false));
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 1));
    EXPECT_EQ(cur->active_posinpar, 2);

    // Raw steps visit every node and change nothing else.
    cur->MoveTo(first, first->CharCount, false);
    engine.Messages.clear();
    EXPECT_TRUE(cur->CPMoveNext());
    EXPECT_EQ(cur->active_paragraph, table);
    EXPECT_TRUE(engine.Messages.empty());
    TParagraph* par = third;
    int32_t pos = third->CharCount;
    bool atEnd = false;
    EXPECT_FALSE(StepTextPosition(false, par, pos, atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(StepTextPosition(true, par, pos, atEnd));
    EXPECT_FALSE(atEnd);
    EXPECT_EQ(pos, third->CharCount - 1);
}

TEST_F(CursorMove, ParagraphSteps) {
    TParagraph* par = first;
    int32_t pos = 3;
    EXPECT_TRUE(cur->MoveDownPar(par, pos));
    EXPECT_EQ(par, second);
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(cur->MoveUpPar(par, pos));
    EXPECT_EQ(par, first);
    EXPECT_EQ(pos, first->CharCount);
    EXPECT_FALSE(cur->MoveUpPar(par, pos));

    TParagraph* table = WideTable(second, 1, 2);
    cur->MoveTo(second, 2, false);
    EXPECT_TRUE(cur->MoveDownPar());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 0));
    EXPECT_TRUE(cur->MoveDownPar());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 1));
    EXPECT_TRUE(cur->MoveDownPar());
    EXPECT_EQ(cur->active_paragraph, third);
    EXPECT_FALSE(cur->MoveDownPar());
    EXPECT_TRUE(cur->MoveUpPar());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 1));
    EXPECT_EQ(cur->active_posinpar, 2);
}

TEST_F(CursorMove, LineStepsKeepTheWidestColumn) {
    TParagraph* p = third; // "Dritte Zeile hier": three lines by hand
    p->Lines = {TLine{0, 7}, TLine{7, 6}, TLine{13, 4}};
    p->prop.erase(paprMustReformat);
    cur->MoveTo(p, 5, false);
    EXPECT_TRUE(cur->MoveDownLine());
    EXPECT_EQ(cur->active_posinpar, 12);
    EXPECT_TRUE(cur->MoveDownLine()); // the last line is shorter: its end
    EXPECT_EQ(cur->active_posinpar, 17);
    EXPECT_TRUE(cur->MoveUpLine()); // the column 5 is remembered
    EXPECT_EQ(cur->active_posinpar, 12);
    EXPECT_TRUE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_posinpar, 5);
    // From the first line up into the paragraph before, at the column.
    EXPECT_TRUE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_paragraph, second);
    EXPECT_EQ(cur->active_posinpar, 5);
    EXPECT_TRUE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_paragraph, first);
    EXPECT_EQ(cur->active_posinpar, 5);
    EXPECT_FALSE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_paragraph, first);
}

TEST_F(CursorMove, LineStepsThroughATableKeepTheColumn) {
    TParagraph* table = WideTable(second, 2, 2);
    Cell(table, 0, 1)->SetText(QStringLiteral("abcdef"));
    Cell(table, 1, 1)->SetText(QStringLiteral("ghijkl"));
    cur->MoveTo(Cell(table, 0, 1), 4, false);
    EXPECT_TRUE(cur->MoveDownLine());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 1, 1));
    EXPECT_EQ(cur->active_posinpar, 4);
    // Out of the last row: the paragraph after the table at the column.
    EXPECT_TRUE(cur->MoveDownLine());
    EXPECT_EQ(cur->active_paragraph, third);
    EXPECT_EQ(cur->active_posinpar, 4);
    // Back up into the table and up through its rows.
    cur->MoveTo(Cell(table, 1, 1), 3, false);
    EXPECT_TRUE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 1));
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_TRUE(cur->MoveUpLine()); // no row above: the paragraph before
    EXPECT_EQ(cur->active_paragraph, second);
    EXPECT_EQ(cur->active_posinpar, 3);
    // From below the table up: the first cell of its last row.
    cur->MoveTo(third, 1, false);
    EXPECT_TRUE(cur->MoveUpLine());
    EXPECT_EQ(cur->active_paragraph, Cell(table, 1, 0));
    EXPECT_EQ(cur->active_posinpar, 1);
}

TEST_F(CursorMove, SelectWordGrowsToSentenceParagraphAndCell) {
    TParagraph* table = WideTable(third, 1, 2);
    TParagraph* cell = Cell(table, 0, 0);
    cell->SetText(QStringLiteral("Preis 3.50 Euro. Zweiter Satz!"));
    ASSERT_TRUE(cur->SelectWord(cell, 1, false));
    EXPECT_EQ(Selected(), QStringLiteral("Preis"));
    EXPECT_EQ(cur->LastSelectMode(), wpSelectWord);
    ASSERT_TRUE(cur->SelectWord(cell, 1, true));
    EXPECT_EQ(Selected(), QStringLiteral("Preis 3.50 Euro. ")); // no end between digits
    ASSERT_TRUE(cur->SelectWord(cell, 1, true));
    EXPECT_EQ(Selected(), cell->Text());
    EXPECT_FALSE(cur->SelectWord(cell, 1, true)); // the whole cell
    EXPECT_EQ(MarkedCells(), QStringList{cell->Text()});
    // Any other selection becomes the word again.
    ASSERT_TRUE(cur->SelectWord(cell, 20, true));
    EXPECT_EQ(Selected(), QStringLiteral("Zweiter"));
}

TEST_F(CursorMove, SelectWordRules) {
    TParagraph* p = first;
    struct Case {
        const char* text;
        int pos;
        const char* want;
    };
    const Case cases[] = {
        {"f(a(b)c) x", 1, "(a(b)c)"}, // nested pair
        {"f(a(b)c) x", 7, "(a(b)c)"}, // from the closing bracket
        {"f(abc x", 1, "("},          // unmatched: the bracket alone
        {"eins,zwei drei", 2, "eins"},
        {"eins,zwei drei", 6, "eins,zwei"}, // a comma ends but does not start a word
        {"eins,zwei drei", 1, "eins"},
        {"a/b-c", 2, "b"},
        {"Straße über", 3, "Straße"},
    };
    for (const Case& c : cases) {
        p->SetText(QString::fromUtf8(c.text));
        cur->HideSelection();
        ASSERT_TRUE(cur->SelectWord(p, c.pos, false)) << c.text;
        EXPECT_EQ(Selected(), QString::fromUtf8(c.want)) << c.text << " at " << c.pos;
    }
    p->SetText(QStringLiteral("a  b"));
    EXPECT_FALSE(cur->SelectWord(p, 2, false)); // a blank is no word
    EXPECT_FALSE(cur->SelectWord(nullptr, 0, false));
    cur->SetLockSelection(true);
    EXPECT_FALSE(cur->SelectWord(p, 0, false));
    cur->SetLockSelection(false);

    // A field pair is selected whole.
    p->SetText(QStringLiteral("ab"));
    TWPTextObj* open = AddObject(p, 1, WPObjCharOpening, wpobjMergeField, 5);
    TWPTextObj* close = AddObject(p, 2, WPObjCharClosing, wpobjMergeField, 5);
    open->SetMode({wpobjUsedPairwise, wpobjIsOpening});
    close->SetMode({wpobjUsedPairwise, wpobjIsClosing});
    ASSERT_TRUE(cur->SelectWord(p, 1, false));
    EXPECT_EQ(Selected().size(), 2);
    EXPECT_TRUE(cur->HasFieldSelection());
}

TEST_F(CursorMove, DraggingAcrossCellsSelectsARectangle) {
    TParagraph* table = WideTable(first, 3, 3);
    cur->MoveTo(Cell(table, 0, 1), 1, false);
    cur->SelectFromHere(Cell(table, 0, 1), 1);
    EXPECT_TRUE(cur->MoveTo(Cell(table, 1, 2), 1, true, true));
    EXPECT_EQ(MarkedCells(), (QStringList{"01", "02", "11", "12"}));
    EXPECT_EQ(cur->parblock_count, 4);
    // Backwards to the first column: the rectangle follows.
    EXPECT_TRUE(cur->MoveTo(Cell(table, 1, 0), 0, true, true));
    EXPECT_EQ(MarkedCells(), (QStringList{"00", "01", "10", "11"}));
    EXPECT_EQ(cur->block_s_par, Cell(table, 0, 1)); // the anchor stays
    // Back into the anchor cell: a text selection again.
    EXPECT_TRUE(cur->MoveTo(Cell(table, 0, 1), 0, true, false));
    EXPECT_TRUE(MarkedCells().isEmpty());
    EXPECT_EQ(cur->parblock_count, 0);
    cur->HideSelection();

    // Only inside one cell with the option.
    UseEngine();
    engine.SetEditOptionsEx2({wpOnlySelectInSameCell});
    cur->MoveTo(Cell(table, 0, 0), 1, false);
    cur->SelectFromHere(Cell(table, 0, 0), 1);
    EXPECT_TRUE(cur->SelectToHere(Cell(table, 2, 2), 1));
    EXPECT_TRUE(MarkedCells().isEmpty());
    EXPECT_EQ(cur->block_e_par, Cell(table, 0, 0));
    EXPECT_EQ(cur->block_e_posinpar, 2);
    cur->SetRTFEngine(nullptr);
}

TEST_F(CursorMove, SelectingToPositionsAndObjects) {
    cur->MoveTo(first, 2, false);
    cur->SetSelectText(true);
    EXPECT_TRUE(cur->MoveTo(second, 3));
    EXPECT_EQ(cur->SelLength(), first->CharCount - 2 + 1 + 3);
    EXPECT_TRUE(cur->MoveBack(5, false)); // the selection follows the caret
    EXPECT_EQ(cur->active_paragraph, first);
    EXPECT_EQ(cur->active_posinpar, 10);
    EXPECT_EQ(cur->SelLength(), 8);
    // A destination in another block changes nothing.
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    EXPECT_FALSE(cur->SelectToHere(header->FirstPar(), 0));

    // Disabled selection makes none.
    cur->HideSelection();
    UseEngine();
    engine.SetEditOptionsEx({wpDisableSelection});
    cur->SelectFromHere(first, 0);
    EXPECT_FALSE(cur->SelectToHere(second, 2));
    EXPECT_FALSE(cur->IsSelected(false));
    engine.SetEditOptionsEx({});

    // Dragging with the mouse takes in whole words.
    cur->MoveTo(third, 2, false); // "Dritte Zeile hier"
    cur->SelectFromHere(third, 2);
    cur->MoveTo(third, 9, false, true);
    EXPECT_EQ(Selected(), QStringLiteral("Dritte Zeile"));
    cur->SetRTFEngine(nullptr);

    // Speed selection sets both ends without any rule.
    cur->SpeedSelectFromTo(first, -3, second, 2);
    EXPECT_EQ(cur->block_s_posinpar, 0);
    EXPECT_EQ(cur->block_e_par, second);
}

TEST_F(CursorMove, TableSelections) {
    TParagraph* table = WideTable(first, 2, 3);
    cur->MoveTo(Cell(table, 1, 1), 0, false);
    EXPECT_TRUE(cur->SelectThisCell(false));
    EXPECT_EQ(MarkedCells(), QStringList{"11"});
    EXPECT_TRUE(cur->SelectThisRow(false));
    EXPECT_EQ(MarkedCells(), (QStringList{"10", "11", "12"}));
    EXPECT_TRUE(cur->SelectThisColumn(false, Cell(table, 0, 2)));
    EXPECT_EQ(MarkedCells(), (QStringList{"02", "12"}));
    EXPECT_TRUE(cur->SelectThisColumn(true, Cell(table, 0, 0)));
    EXPECT_EQ(MarkedCells(), (QStringList{"00", "02", "10", "12"}));
    EXPECT_TRUE(cur->SelectThisTable());
    EXPECT_EQ(MarkedCells().size(), 6);
    EXPECT_EQ(cur->parblock_count, 6);
    EXPECT_TRUE(cur->IsSelected(false));
    cur->MoveTo(second, 0, false);
    engine.Messages.clear();
    EXPECT_FALSE(cur->SelectThisCell(false));
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1008});

    // Toggling rows and cells rebuilds the selection from the marks.
    cur->HideSelection();
    EXPECT_TRUE(cur->SelectRow(Cell(table, 0, 0), false, false));
    EXPECT_EQ(cur->parblock_count, 3);
    EXPECT_TRUE(cur->SelectRow(Cell(table, 1, 2), true, false));
    EXPECT_EQ(cur->parblock_count, 6);
    EXPECT_TRUE(cur->SelectRow(Cell(table, 0, 1), true, true));
    EXPECT_EQ(MarkedCells(), (QStringList{"10", "11", "12"}));
    EXPECT_EQ(cur->block_s_par, Cell(table, 1, 0));
    EXPECT_TRUE(cur->SelectCell(Cell(table, 0, 0), true, false));
    EXPECT_EQ(cur->parblock_count, 4);
    EXPECT_TRUE(cur->SelectCell(Cell(table, 0, 0), true, true)); // toggled off again
    EXPECT_EQ(MarkedCells(), (QStringList{"10", "11", "12"}));
    EXPECT_TRUE(cur->SelectCell(Cell(table, 1, 1), false, false)); // a new selection
    EXPECT_EQ(MarkedCells(), QStringList{"11"});
    EXPECT_FALSE(cur->SelectCell(Cell(table, 1, 1), true, true));
    EXPECT_EQ(cur->parblock_count, 0);
    EXPECT_FALSE(cur->IsSelected(false));
}

TEST_F(CursorMove, SelectFieldLineParagraphAndAll) {
    TParagraph* p = first;
    p->SetText(QStringLiteral("ab"));
    TWPTextObj* open = AddObject(p, 1, WPObjCharOpening, wpobjMergeField, 5);
    TWPTextObj* close = AddObject(p, 2, WPObjCharClosing, wpobjMergeField, 5);
    open->SetMode({wpobjUsedPairwise, wpobjIsOpening});
    close->SetMode({wpobjUsedPairwise, wpobjIsClosing});
    p->InsertQuickly(2, QStringLiteral("Name"), 0); // "a" open "Name" close "b"
    cur->MoveTo(p, 4, false);
    EXPECT_FALSE(cur->SelectThisField()); // the field is the engine's to find
    UseEngine();
    ASSERT_TRUE(cur->SelectThisField());
    EXPECT_EQ(Selected(), QStringLiteral("Name"));
    cur->MoveTo(p, 7, false);
    EXPECT_FALSE(cur->SelectThisField()); // after the field
    cur->SetRTFEngine(nullptr);

    TParagraph* q = third;
    q->Lines = {TLine{0, 7}, TLine{7, 10}};
    q->prop.erase(paprMustReformat);
    cur->MoveTo(q, 9, false);
    cur->SelectLine();
    EXPECT_EQ(Selected(), QStringLiteral("Zeile hier"));
    EXPECT_EQ(cur->LastSelectMode(), wpSelectLine);
    cur->SelectParagraph(nullptr);
    EXPECT_EQ(Selected(), q->Text());
    EXPECT_EQ(cur->LastSelectMode(), wpSelectParagraph);

    cur->SelectAll();
    EXPECT_EQ(cur->SelStart(), 0);
    EXPECT_EQ(cur->SelLength(), first->CharCount + 1 + second->CharCount + 1 + third->CharCount);
    EXPECT_TRUE(second->prop.contains(paprIsSelected));
}

TEST_F(CursorMove, EditFieldsHoldTheCaretUnderProtection) {
    // "x" [field "ab"] "yz" [field "cd"] "w"
    TParagraph* p = first;
    p->SetText(QStringLiteral("xabyzcdw"));
    auto field = [&](int32_t at, int32_t len, int32_t tag) {
        TWPTextObj* o = AddObject(p, at, WPObjCharOpening, wpobjMergeField, tag);
        TWPTextObj* c = AddObject(p, at + 1 + len, WPObjCharClosing, wpobjMergeField, tag);
        o->SetMode({wpobjUsedPairwise, wpobjIsOpening, wpobjWithinEditable});
        c->SetMode({wpobjUsedPairwise, wpobjIsClosing, wpobjWithinEditable});
    };
    field(1, 2, 1); // x O a b C y z ...
    field(7, 2, 2); // ... O c d C w
    ASSERT_EQ(p->CharCount, 12);
    UseEngine();
    engine.SetProtectedProp({ppAllExceptForEditFields});
    std::vector<std::pair<QString, bool>> focus;
    engine.OnEditFieldFocus = [&](void*, const QString&, bool enter, TWPTextObj*, bool& abort) {
        focus.emplace_back(enter ? QStringLiteral("in") : QStringLiteral("out"), abort);
    };
    cur->MoveTo(p, 3, false); // inside the first field
    EXPECT_EQ(cur->active_posinpar, 3);
    focus.clear();
    // Right after a field's end: at the end inside it.
    EXPECT_TRUE(cur->MoveTo(p, 5, false));
    EXPECT_EQ(cur->active_posinpar, 4);
    EXPECT_TRUE(focus.empty());
    // Into the plain text between the fields: on into the next field.
    EXPECT_TRUE(cur->MoveTo(p, 6, false));
    EXPECT_EQ(cur->active_posinpar, 8);
    EXPECT_TRUE(cur->_PositionedAtField);
    EXPECT_EQ(focus.size(), 2u);
    // After the last field: the caret stays at the end inside it.
    EXPECT_TRUE(cur->MoveTo(p, 12, false));
    EXPECT_EQ(cur->active_posinpar, 10);
    // A refused focus change refuses the move.
    engine.OnEditFieldFocus = [](void*, const QString&, bool, TWPTextObj*, bool& abort) {
        abort = true;
    };
    EXPECT_FALSE(cur->MoveTo(p, 2, false));
    EXPECT_EQ(cur->active_posinpar, 10);
    cur->SetRTFEngine(nullptr);
}

TEST_F(CursorMove, DraggingBackIntoTheFirstWordLocksTheAnchor) {
    TParagraph* p = third; // "Dritte Zeile hier"
    cur->MoveTo(p, 2, false);
    cur->SelectFromHere(p, 2);
    cur->MoveTo(p, 9, false, true);
    EXPECT_EQ(Selected(), QStringLiteral("Dritte Zeile"));
    cur->MoveTo(p, 4, false, true); // back inside "Dritte"
    EXPECT_EQ(Selected(), QStringLiteral("it"));
    EXPECT_TRUE(cur->block_s_lock);
    cur->MoveTo(p, 9, false, true); // the anchor is no longer widened
    EXPECT_EQ(Selected(), QStringLiteral("itte Zeile"));
    // Backwards over the anchor: the direction follows the stored anchor.
    cur->MoveTo(p, 1, false, true);
    EXPECT_TRUE(cur->block_reverse);
    // Without mouse dragging nothing is widened.
    cur->HideSelection();
    cur->SelectFromHere(p, 2);
    cur->MoveTo(p, 9, false, false);
    EXPECT_EQ(Selected(), QStringLiteral("itte Ze"));
}

TEST_F(CursorMove, TextBoxesHoldTheCaretAndTheSelection) {
    TParagraph* box = body->InsertParEx(second, false, wpIsTextBoxPar);
    ASSERT_EQ(box->ParagraphType(), wpIsTextBoxPar);
    // An empty text box gets a paragraph for the caret.
    EXPECT_TRUE(cur->MoveTo(box, 3, false));
    ASSERT_NE(box->ChildPar(), nullptr);
    EXPECT_EQ(cur->active_paragraph, box->ChildPar());
    TParagraph* in1 = box->ChildPar();
    in1->SetText(QStringLiteral("innen"));
    TParagraph* in2 = box->AppendChild();
    in2->SetText(QStringLiteral("zwei"));
    // A selection from inside the box ends at the box's last paragraph.
    cur->MoveTo(in1, 2, false);
    cur->SelectFromHere(in1, 2);
    EXPECT_TRUE(cur->SelectToHere(third, 3));
    EXPECT_EQ(cur->block_e_par, in2);
    EXPECT_EQ(cur->block_e_posinpar, in2->CharCount);
    EXPECT_FALSE(third->prop.contains(paprIsSelected));
    // Backwards out of the box: the start of its first paragraph.
    cur->HideSelection();
    cur->SelectFromHere(in2, 1);
    EXPECT_TRUE(cur->SelectToHere(first, 1));
    EXPECT_EQ(cur->block_e_par, in1);
    EXPECT_EQ(cur->block_e_posinpar, 0);
    EXPECT_TRUE(cur->block_reverse);
}

TEST_F(CursorMove, EnteringAndLeavingReportBandsIsAnnounced) {
    second->SetParagraphType(wpIsReportDataBand);
    UseEngine();
    cur->MoveTo(second, 1, false);
    EXPECT_TRUE(cur->FLastInReport);
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1028, 1000, 1008}));
    engine.Messages.clear();
    cur->MoveTo(second, 2, false); // inside the band: nothing more
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1028});
    engine.Messages.clear();
    cur->MoveTo(third, 0, false);
    EXPECT_FALSE(cur->FLastInReport);
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1028, 1000, 1008}));
    cur->SetRTFEngine(nullptr);
}

TEST_F(CursorMove, DraggedCellRectangleGrowsOverAVerticalMerge) {
    TParagraph* table = WideTable(first, 3, 2);
    Cell(table, 0, 1)->prop.insert(paprRowMergeFirst);
    Cell(table, 1, 1)->prop.insert(paprRowMerge);
    cur->MoveTo(Cell(table, 0, 0), 0, false);
    cur->SelectFromHere(Cell(table, 0, 0), 0);
    EXPECT_TRUE(cur->SelectToHere(Cell(table, 0, 1), 1));
    EXPECT_EQ(MarkedCells(), (QStringList{"00", "01", "10", "11"}));
    EXPECT_EQ(cur->block_e_par, Cell(table, 1, 1)); // the moving end followed the merge
}

} // namespace
} // namespace verbora::testing
