// The borders and shading dialog: its editing rules as tables, and the
// form driven end to end on paragraphs and tables.
#include "../editor/table_commands_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/border_dialog.h"
#include "engine/accessories/color_picker.h"
#include "engine/accessories/tool_combo.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/undo_object_doc.h"
#include "engine/editor/rich_text.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "engine/model/undo_stack.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace verbora {
namespace {

using testing::TableCommandsTest;

// --- rules -----------------------------------------------------------------------------

TEST(BorderDialogRules, TypeItemsMapBothWays) {
    struct Case {
        int32_t type;
        int item;
    };
    // The two directions are not mirror images. Type 1 belongs to item 0, but item 0 leads back to
    // -1, so a 1 that goes through the list comes back as -1. Types 0 and 2 to 6 survive the round
    // trip, and a type with no item, such as 7 or 28, gives item -1.
    const Case toItem[] = {{1, 0}, {0, 1}, {2, 2},  {3, 3},   {4, 4},
                           {5, 5}, {6, 6}, {7, -1}, {28, -1}, {-1, -1}};
    for (const Case& c : toItem)
        EXPECT_EQ(BorderTypeItemIndex(c.type), c.item) << c.type;
    // Back from the item: the number before "=", "NONE" and no item give -1.
    const Case fromItem[] = {{-1, 0}, {0, 1}, {2, 2},   {3, 3}, {4, 4},
                             {5, 5},  {6, 6}, {-1, -1}, {-1, 7}};
    for (const Case& c : fromItem)
        EXPECT_EQ(BorderTypeOfItem(c.item), c.type) << c.item;
}

TEST(BorderDialogRules, CommonValuesOfTheBox) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, int32_t>> codes;
        TWPBorderCommonValues want;
    };
    // Each wanted triple is type, width, colour, where -1 means that no code sets the property.
    // Disagreement has a value of its own: 1 for the type, 0 for width and colour. Sides without a
    // code do not count as disagreeing, so a bottom width of 45 alone gives 45, while an all-sides
    // type 2 against a right type 5 gives 1.
    const Case cases[] = {
        {"nothing set", {}, {-1, -1, -1}},
        {"four different widths are mixed",
         {{WPAT_BorderWidthL, 15},
          {WPAT_BorderWidthT, 30},
          {WPAT_BorderWidthR, 45},
          {WPAT_BorderWidthB, 60}},
         {-1, 0, -1}},
        {"four equal widths",
         {{WPAT_BorderWidthL, 30},
          {WPAT_BorderWidthT, 30},
          {WPAT_BorderWidthR, 30},
          {WPAT_BorderWidthB, 30}},
         {-1, 30, -1}},
        {"one side only", {{WPAT_BorderWidthB, 45}, {WPAT_BorderColorT, 3}}, {-1, 45, 3}},
        {"the all-sides value leads", {{WPAT_BorderType, 2}, {WPAT_BorderWidth, 20}}, {2, 20, -1}},
        {"a side against the all-sides value",
         {{WPAT_BorderType, 2},
          {WPAT_BorderTypeR, 5},
          {WPAT_BorderColor, 4},
          {WPAT_BorderColorL, 4}},
         {1, -1, 4}},
        {"mixed colours", {{WPAT_BorderColorL, 2}, {WPAT_BorderColorB, 5}}, {-1, -1, 0}},
    };
    TWPRTFProps props;
    for (const Case& c : cases) {
        TWPTextStyle s(&props);
        for (auto [code, v] : c.codes)
            s.ASet(code, v);
        const TWPBorderCommonValues v = BorderCommonValues(&s);
        EXPECT_EQ(v.type, c.want.type) << c.what;
        EXPECT_EQ(v.width, c.want.width) << c.what;
        EXPECT_EQ(v.color, c.want.color) << c.what;
    }
}

// Reads one code, with -99 standing for a code that is absent. That has to differ from -1, which
// the dialog stores as a real value for the type.
int32_t Code(TWPTextStyle* s, uint8_t code) {
    int32_t v = 0;
    return s->AGet(code, v) ? v : -99;
}

TEST(BorderDialogRules, WithoutSelectedLinesOnlyTheCurrentValuesChange) {
    TWPRTFProps props;
    TWPBorderEditState s(&props);
    // With nothing selected the setters have no line to write to: they keep 3, 30 and 2 as current
    // values, and fCurrMode stays empty, so there is nothing to apply yet.
    s.SetType(3);
    s.SetWidth(30);
    s.SetColor(2);
    EXPECT_TRUE(s.fCurrMode.empty());
    EXPECT_EQ(s.Outer->_AGetWPAT_Count(), 0);
    EXPECT_EQ(s.Inner->_AGetWPAT_Count(), 0);
    EXPECT_EQ(s.fCurrType, 3);
    EXPECT_EQ(s.fCurrWidth, 30);
    EXPECT_EQ(s.fCurrColor, 2);
    // A line switched on later takes them.
    s.ClickLine(wpblLeft);
    EXPECT_TRUE(s.LineOn(wpblLeft));
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderTypeL), 3);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderWidthL), 30);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderColorL), 2);
    // Switching the line on wrote its flag together with the three current values, so all four
    // properties are now due to be applied.
    EXPECT_EQ(s.fCurrMode, (TWPUpdateBorderProperties{wpSetBorderFlags, wpSetBorderType,
                                                      wpSetBorderWidth, wpSetBorderColor}));
    // The inner horizontal line lives in Inner's top.
    s.ClickLine(wpblInnerH);
    // The flags are one bit per side: 1 left, 2 top, 4 right, 8 bottom. An inner horizontal line
    // is kept as the top side of Inner, hence 2 here; an inner vertical one is kept as its left
    // side.
    EXPECT_EQ(Code(s.Inner.get(), WPAT_BorderFlags), 2);
    EXPECT_EQ(Code(s.Inner.get(), WPAT_BorderWidthT), 30);
    s.ClickLine(wpblLeft);
    EXPECT_FALSE(s.LineOn(wpblLeft));
}

TEST(BorderDialogRules, NoneWritesMinusOneToTheSelectedLinesAndLeavesNoCurrentType) {
    TWPRTFProps props;
    TWPBorderEditState s(&props);
    // Type 4 arrives before a line is selected and so becomes just the current type. The -1 that
    // item 0 stands for then finds two selected lines and is written to both, the inner vertical
    // one as Inner's left side, while the unselected top stays without a code.
    s.SetType(4);
    s.ToggleSelected(wpblLeft);
    s.ToggleSelected(wpblInnerV);
    s.SetType(BorderTypeOfItem(0));
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderTypeL), -1);
    EXPECT_EQ(Code(s.Inner.get(), WPAT_BorderTypeL), -1);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderTypeT), -99);
    EXPECT_EQ(s.fCurrType, -1);
    EXPECT_TRUE(s.fCurrMode.contains(wpSetBorderType));
    // A line switched on now gets no type.
    s.NoSelectedArrow();
    s.ClickLine(wpblTop);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderTypeT), -99);
}

TEST(BorderDialogRules, SelectionArrowsDrawButtonsAndBackground) {
    TWPRTFProps props;
    TWPBorderEditState s(&props);
    struct Step {
        std::function<void()> act;
        int32_t selected;
    };
    // Each step starts from the selection the one before it left, so the order matters. Counting
    // from 0, the outer arrow fills up a partly selected box (step 3 brings back the left line
    // that step 2 took out) and clears a complete one. The inner arrow clears as soon as one inner
    // line is selected: step 6 selects the horizontal line, step 7 leaves nothing.
    const Step steps[] = {
        {[&] { s.AllSelectedArrow(); }, wpblOuter},
        {[&] { s.InnerSelectedArrow(); }, wpblOuter | wpblInner},
        {[&] { s.ToggleSelected(wpblLeft); }, wpblTop | wpblRight | wpblBottom | wpblInner},
        {[&] { s.AllSelectedArrow(); }, wpblOuter | wpblInner},
        {[&] { s.AllSelectedArrow(); }, wpblInner},
        {[&] { s.InnerSelectedArrow(); }, 0},
        {[&] { s.ToggleSelected(wpblInnerH); }, wpblInnerH},
        {[&] { s.InnerSelectedArrow(); }, 0},
        {[&] { s.NoSelectedArrow(); }, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(s.fSelected, steps[i].selected) << i;
    }
    s.fCurrWidth = 45;
    s.fSelected = wpblTop | wpblInnerV;
    s.DrawSelected(true);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderFlags), 2);
    EXPECT_EQ(Code(s.Inner.get(), WPAT_BorderFlags), 1);
    EXPECT_EQ(Code(s.Inner.get(), WPAT_BorderWidthL), 45);
    s.DrawSelected(false);
    // Switching off stores a 0 rather than deleting the code, otherwise this would read -99.
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BorderFlags), 0);
    EXPECT_TRUE(s.fCurrMode.contains(wpSetBorderFlags));

    // Background: an index sets colour and plain shading, 0 deletes all
    // four codes; a changed background without colour clears the shading.
    s.fCurrMode.clear();
    // The shading value is set first so that deleting the background has a value to remove along
    // with the colours and the type.
    s.SetShading(40);
    s.SetBackground(3);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_BGColor), 3);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_FGColor), 3);
    EXPECT_EQ(Code(s.Outer.get(), WPAT_ShadingType), 0);
    s.fCurrMode.clear();
    s.SetBackground(0);
    for (uint8_t code : {WPAT_BGColor, WPAT_FGColor, WPAT_ShadingValue, WPAT_ShadingType})
        EXPECT_EQ(Code(s.Outer.get(), code), -99) << int(code);
    s.CompletePending();
    EXPECT_EQ(s.fCurrMode, (TWPUpdateBorderProperties{wpSetParColor, wpSetParShading}));
}

// --- the form on a table ---------------------------------------------------------------------

class BorderDialogTest : public TableCommandsTest {
protected:
    // A 3 x 3 table whose cells all have four 5-twip lines of colour 3.
    void MakeLinedTable() {
        // Builds the table anew, so a test may call this in a loop and start from the same state.
        // Flags 15 are the four side bits 1 + 2 + 4 + 8. The colour goes into the left code alone;
        // the other sides get no colour code here.
        MakeTable<TWPCustomRichText>(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                Cell(r, c)->ASet(WPAT_BorderFlags, 15);
                for (uint8_t code :
                     {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR, WPAT_BorderWidthB})
                    Cell(r, c)->ASet(code, 5);
                Cell(r, c)->ASet(WPAT_BorderColorL, 3);
            }
        Reformat();
    }
    // Runs a component with `act` on its form; Execute's answer.
    template <class Dlg> bool Run(Dlg& dlg, const std::function<void(TWPParagraphBord2*)>& act) {
        dlg.SetEditBox(edit.get());
        // Execute blocks while the modal form is open, so what is to be done with it has to be
        // registered beforehand. The reference to dlg is good for that time because the form runs
        // within this call.
        OnNextModal([&dlg, act](QWidget*) {
            TWPParagraphBord2* f = dlg.Form();
            ASSERT_NE(f, nullptr);
            act(f);
            // Cancelling a form that act left open lets Execute return; without it the test would
            // hang. After a click on OK the form is gone and the answer is that of OK.
            if (f->isVisible()) f->ButCancel->click();
        });
        return dlg.Execute();
    }
    int32_t Get(TWPTextStyle* p, uint8_t code) {
        int32_t v = 0;
        return p && p->AGet(code, v) ? v : -99;
    }
};

TEST_F(BorderDialogTest, StartingTargetsOfTheTwoComponents) {
    MakeLinedTable();
    PlaceIn(1, 1);
    TWPParagraphBorderDlg older;
    TWPParagraphBorderDlgEx ex;
    // Each variable starts at a value the checks below reject, so a form that did not open cannot
    // pass unnoticed.
    TWPParagraphBordApply olderTarget = wpapSelection, exTarget = wpapCell;
    bool paragraphItem = true, selectionItem = true, nav = false;
    Run(older, [&](TWPParagraphBord2* f) {
        olderTarget = f->FState->fCurrApply;
        paragraphItem = f->fSelMen[wpapParagraph]->isVisible();
        selectionItem = f->fSelMen[wpapSelection]->isVisible();
        nav = !f->btnNext->isHidden() && f->btnNext->isEnabled();
    });
    EXPECT_EQ(olderTarget, wpapCell);
    EXPECT_FALSE(paragraphItem);
    EXPECT_FALSE(selectionItem);
    EXPECT_TRUE(nav);
    // The main window's component keeps its own target, "Selection", which
    // without a selection applies to the current paragraph (the cell).
    EXPECT_TRUE(Run(ex, [&](TWPParagraphBord2* f) {
        exTarget = f->FState->fCurrApply;
        f->AllSelectedArrowClick();
        f->vePenWidth->SetValueAndNotify(60);
        f->ButOK->click();
    }));
    EXPECT_EQ(exTarget, wpapSelection);
    EXPECT_EQ(Get(Cell(1, 1), WPAT_BorderWidthL), 60);
    EXPECT_EQ(Get(Cell(1, 1), WPAT_BorderWidthB), 60);
    EXPECT_EQ(Get(Cell(1, 0), WPAT_BorderWidthL), 5);

    // Outside tables: "Paragraph" without a selection, the target button
    // disabled, no space edit and no inner lines.
    PlaceAtTop(0);
    bool targetEnabled = true, space = true, innerArrow = true, innerMarker = true;
    TWPParagraphBordApply t = wpapCell;
    Run(older, [&](TWPParagraphBord2* f) {
        t = f->FState->fCurrApply;
        targetEnabled = f->btnSelectMode->isEnabled();
        space = !f->veSpace->isHidden();
        innerArrow = !f->InnerSelectedArrow->isHidden();
        innerMarker = f->PaintBox->MarkerVisible(wpblInnerV);
    });
    EXPECT_EQ(t, wpapParagraph);
    EXPECT_FALSE(targetEnabled);
    EXPECT_FALSE(space);
    EXPECT_FALSE(innerArrow);
    EXPECT_FALSE(innerMarker);
}

TEST_F(BorderDialogTest, RowTargetRemovesEveryBorderCodeOfTheRowFirst) {
    MakeLinedTable();
    PlaceIn(1, 1);
    TWPParagraphBorderDlg dlg;
    EXPECT_TRUE(Run(dlg, [&](TWPParagraphBord2* f) {
        f->SelectApplyMode(wpapRow);
        // The outer box of the row read from its first and last cell.
        EXPECT_EQ(Get(f->FState->Outer.get(), WPAT_BorderFlags), 15);
        // Only the width of the top line changes.
        f->ArrowClick(wpblTop);
        f->vePenWidth->SetValueAndNotify(40);
        EXPECT_EQ(f->FState->fCurrMode, TWPUpdateBorderProperties{wpSetBorderWidth});
        f->ButOK->click();
    }));
    // Applying to a row deletes the border codes of its cells before the due properties are
    // written. With the width alone due, flags 15 and colour 3 disappear and the top width goes
    // from 5 to 40.
    for (int c = 0; c < 3; ++c) {
        // The lines and colours of the row are gone; its top width is set.
        EXPECT_EQ(Get(Cell(1, c), WPAT_BorderFlags), -99) << c;
        EXPECT_EQ(Get(Cell(1, c), WPAT_BorderColorL), -99) << c;
        EXPECT_EQ(Get(Cell(1, c), WPAT_BorderWidthT), 40) << c;
        // The other rows keep theirs.
        EXPECT_EQ(Get(Cell(0, c), WPAT_BorderFlags), 15) << c;
        EXPECT_EQ(Get(Cell(2, c), WPAT_BorderColorL), 3) << c;
    }
}

TEST_F(BorderDialogTest, TableTargetReadsTheBoxFromTheFirstAndLastCell) {
    MakeLinedTable();
    // The last cell: no right line, a wide bottom line, no own right width
    // but an all-sides one.
    TParagraph* last = Cell(2, 2);
    // 1 + 2 + 8 leaves out bit 4, the right side. The calls further down remove that side's own
    // width and give an all-sides one, so the right width has to be found through the fallback:
    // 12, not 5.
    last->ASet(WPAT_BorderFlags, 1 | 2 | 8);
    last->ASet(WPAT_BorderWidthB, 80);
    last->ADel(WPAT_BorderWidthR);
    last->ASet(WPAT_BorderWidth, 12);
    PlaceIn(1, 1);
    TWPParagraphBorderDlg dlg;
    Run(dlg, [&](TWPParagraphBord2* f) {
        f->SelectApplyMode(wpapTable);
        TWPTextStyle* outer = f->FState->Outer.get();
        EXPECT_EQ(Get(outer, WPAT_BorderFlags), 1 | 2 | 8);
        EXPECT_EQ(Get(outer, WPAT_BorderWidthL), 5);
        EXPECT_EQ(Get(outer, WPAT_BorderWidthB), 80);
        EXPECT_EQ(Get(outer, WPAT_BorderWidthR), 12);
        // Neither a side nor an all-sides type: -1.
        EXPECT_EQ(Get(outer, WPAT_BorderTypeR), -1);
        // The inner lines are those of the last cell.
        EXPECT_EQ(Get(f->FState->Inner.get(), WPAT_BorderWidthB), 80);
        // Columns have no one record to read: the records stay.
        f->SelectApplyMode(wpapColumn);
        EXPECT_EQ(Get(f->FState->Outer.get(), WPAT_BorderWidthB), 80);
    });
}

TEST_F(BorderDialogTest, EachApplyIsOneUndoLevel) {
    struct Case {
        const char* what;
        TWPParagraphBordApply target;
    };
    const Case cases[] = {{"cell", wpapCell}, {"row", wpapRow}, {"table", wpapTable}};
    for (const Case& c : cases) {
        // Every case gets a fresh table, and recording starts after it is built, so the undo stack
        // holds nothing but the apply.
        MakeLinedTable();
        PlaceIn(1, 1);
        StartRecording();
        const QString before = State();
        TWPParagraphBorderDlg dlg;
        EXPECT_TRUE(Run(dlg, [&](TWPParagraphBord2* f) {
            f->SelectApplyMode(c.target);
            // The line click changes the flags and the edit the width, so one apply carries two
            // kinds of change. The single Undo below must take back both and leave nothing to
            // undo, or the apply was split into several levels.
            f->LineClick(wpblLeft);
            f->ArrowClick(wpblBottom);
            f->vePenWidth->SetValueAndNotify(80);
            f->ButOK->click();
        })) << c.what;
        EXPECT_NE(State(), before) << c.what;
        edit->Undo();
        EXPECT_EQ(State().toStdString(), before.toStdString()) << c.what;
        EXPECT_FALSE(edit->CanUndo()) << c.what;
    }
}

// "Apply" on the whole table records each row and cell once, however many
// of its codes change; undo puts every cell back exactly, redo applies the
// change again.
TEST_F(BorderDialogTest, UndoAndRedoOfATableApply) {
    MakeLinedTable();
    // Two cells get codes of their own, so an undo that gave the whole table the same values would
    // be noticed.
    Cell(1, 1)->ASet(WPAT_BGColor, 4);
    Cell(2, 0)->ASet(WPAT_BorderTypeB, 2);
    PlaceIn(1, 1);
    StartRecording();
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    // Every paragraph of the table with all its codes.
    auto codes = [&] {
        // The walk goes from the table through the paragraphs below it and stops at the first one
        // outside. A paragraph without codes adds an empty string, so positions in the two lists
        // keep matching.
        QStringList out;
        for (TParagraph* p = table; p && (p == table || p->HasParent(table)); p = p->Next()) {
            QStringList own;
            for (int code = 1; code <= 179; ++code)
                if (int32_t v = 0; p->AGet(uint8_t(code), v))
                    own << QStringLiteral("%1=%2").arg(code).arg(v);
            out << own.join(',');
        }
        return out;
    };
    const QString before = State();
    const QStringList codesBefore = codes();
    TWPParagraphBorderDlg dlg;
    EXPECT_TRUE(Run(dlg, [&](TWPParagraphBord2* f) {
        f->SelectApplyMode(wpapTable);
        f->AllSelectedArrowClick();
        f->InnerSelectedArrowClick();
        f->vePenWidth->SetValueAndNotify(30);
        f->DrawLineButtonClick(true);
        f->ButOK->click();
    }));
    const QString after = State();
    const QStringList codesAfter = codes();
    ASSERT_NE(codesAfter, codesBefore);
    // One entry for each of the 3 rows and 9 cells, plus the cursor's.
    QSet<QString> paths;
    int entries = 0;
    // The three numbers name the paragraph an entry belongs to, and the set drops repeats, so
    // equal counts mean that no paragraph was recorded twice. The cursor entries are left out. The
    // upper bound is 1 table + 3 rows + 9 cells = 13.
    for (TWPUndoObject* o : Doc()->UndoStack()->UndoObjects())
        if (auto* e = dynamic_cast<TVerboraUndoObject*>(o); e && e->Typ() != wpuStoreCursorPos) {
            ++entries;
            paths.insert(QStringLiteral("%1.%2.%3")
                             .arg(e->FirstLevelNr)
                             .arg(e->SecondLevelNr)
                             .arg(e->ChildNr));
        }
    EXPECT_EQ(entries, paths.size());
    EXPECT_LE(entries, 1 + 3 + 9);
    // The second round undoes what Redo put back, which shows that redo leaves a complete undo
    // level behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(edit->Undo());
        EXPECT_EQ(codes(), codesBefore);
        EXPECT_EQ(State().toStdString(), before.toStdString());
        EXPECT_FALSE(edit->CanUndo());
        ASSERT_TRUE(edit->Redo());
        EXPECT_EQ(codes(), codesAfter);
        EXPECT_EQ(State().toStdString(), after.toStdString());
    }
}

TEST_F(BorderDialogTest, MovingToTheNextCellArmsTheLastChangeUnlessCtrlIsHeld) {
    MakeLinedTable();
    PlaceIn(0, 0);
    TWPParagraphBorderDlg dlg;
    bool armed = false, armedWithCtrl = true;
    Run(dlg, [&](TWPParagraphBord2* f) {
        // Cell (0, 0) gets width 60 by Update, which then has nothing left to apply. A plain move
        // to (0, 1) arms the same change again, so the next Update writes 60 there. The move with
        // Ctrl to (0, 2) leaves the button disabled, the last click does nothing, and the cell
        // keeps its 5.
        f->AllSelectedArrowClick();
        f->vePenWidth->SetValueAndNotify(60);
        f->ButUpdate->click();
        EXPECT_FALSE(f->ButUpdate->isEnabled());
        QTest::mouseClick(f->btnNext, Qt::LeftButton);
        armed = f->ButUpdate->isEnabled();
        f->ButUpdate->click();
        QTest::mouseClick(f->btnNext, Qt::LeftButton, Qt::ControlModifier);
        armedWithCtrl = f->ButUpdate->isEnabled();
        f->ButUpdate->click();
    });
    EXPECT_TRUE(armed);
    EXPECT_FALSE(armedWithCtrl);
    EXPECT_EQ(Get(Cell(0, 0), WPAT_BorderWidthT), 60);
    EXPECT_EQ(Get(Cell(0, 1), WPAT_BorderWidthT), 60);
    EXPECT_EQ(Get(Cell(0, 2), WPAT_BorderWidthT), 5);
    EXPECT_EQ(edit->TableCell(), Cell(0, 2));
}

TEST_F(BorderDialogTest, MarkingOfTheEditorFollowsTheTargetAndIsRestored) {
    MakeLinedTable();
    PlaceIn(1, 1);
    const TWPViewOptionsEx before = edit->ViewOptionsEx();
    struct Case {
        TWPParagraphBordApply target;
        TWPViewOptionEx on;
    };
    // A column has no marking of its own and uses that of the current cell. Exactly one of the
    // three options may be on at a time, so choosing a target also has to switch off the one
    // before.
    const Case cases[] = {{wpapCell, wpShowCurrentCellAsSelected},
                          {wpapColumn, wpShowCurrentCellAsSelected},
                          {wpapRow, wpShowCurrentRowAsSelected},
                          {wpapTable, wpShowCurrentTableAsSelected}};
    TWPParagraphBorderDlg dlg;
    Run(dlg, [&](TWPParagraphBord2* f) {
        for (const Case& c : cases) {
            f->SelectApplyMode(c.target);
            const TWPViewOptionsEx ex = edit->ViewOptionsEx();
            for (TWPViewOptionEx o : {wpShowCurrentCellAsSelected, wpShowCurrentRowAsSelected,
                                      wpShowCurrentTableAsSelected})
                EXPECT_EQ(ex.contains(o), o == c.on) << int(c.target) << "/" << int(o);
            // The inner markers: none for a column's vertical, a row's
            // horizontal line.
            EXPECT_EQ(f->PaintBox->MarkerVisible(wpblInnerV),
                      c.target == wpapRow || c.target == wpapTable)
                << int(c.target);
            EXPECT_EQ(f->PaintBox->MarkerVisible(wpblInnerH),
                      c.target == wpapColumn || c.target == wpapTable)
                << int(c.target);
        }
    });
    EXPECT_EQ(edit->ViewOptionsEx(), before);
}

TEST_F(BorderDialogTest, DiagramClicksSelectAndSwitchLines) {
    MakeLinedTable();
    PlaceAtTop(0);
    TWPParagraphBorderDlg dlg;
    Run(dlg, [&](TWPParagraphBord2* f) {
        f->resize(600, 420);
        testing::Pump(3);
        TWPBorderDiagram* d = f->PaintBox;
        // An arrow only selects its line; the marker clicked next switches its line on without a
        // selection and thereby makes the lines due for applying.
        QTest::mouseClick(d, Qt::LeftButton, {}, d->ArrowRect(wpblLeft, 1).center());
        EXPECT_EQ(f->FState->fSelected, wpblLeft);
        EXPECT_TRUE(f->DrawLineButton->isVisible());
        EXPECT_FALSE(f->labNewLinesHint->isVisible());
        QTest::mouseClick(d, Qt::LeftButton, {}, d->MarkerRect(wpblTop).center());
        EXPECT_TRUE(f->FState->LineOn(wpblTop));
        EXPECT_TRUE(f->ButUpdate->isEnabled());
        // A bold label marks a property that the next apply will write. Clicking the label removes
        // it, and because the lines were the one property due here, Update is disabled again.
        EXPECT_TRUE(f->labLines->font().bold());
        EXPECT_FALSE(f->labType->font().bold());
        // Clicking the label takes the property out again.
        QTest::mouseClick(f->labLines, Qt::LeftButton);
        EXPECT_FALSE(f->labLines->font().bold());
        EXPECT_FALSE(f->ButUpdate->isEnabled());
    });
}

TEST_F(BorderDialogTest, ColourPicksForLinesAndBackground) {
    MakeLinedTable();
    PlaceAtTop(0);
    TParagraph* par = Body()->FirstPar();
    par->ASet(WPAT_BGColor, 2);
    par->ASet(WPAT_ShadingValue, 50);
    TWPParagraphBorderDlg dlg;
    auto escape = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
    TColor picked = clNoColor;
    EXPECT_TRUE(Run(dlg, [&](TWPParagraphBord2* f) {
        f->AllSelectedArrowClick();
        // A cancelled line colour changes nothing.
        QTimer::singleShot(0, qApp, [escape] {
            escape(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                     : QApplication::activeModalWidget());
        });
        // click does not return until the colour picker closes, so the zero timer set before it is
        // what runs inside the picker's event loop and closes it. The same order is needed for the
        // two picks that follow.
        f->BtnLineColor->click();
        EXPECT_TRUE(f->FState->fCurrMode.empty());
        EXPECT_EQ(f->FState->fCurrColor, -1);
        // A chosen one goes to the selected lines through the colour table.
        QTimer::singleShot(0, qApp, [&picked] {
            QWidget* w = QApplication::activePopupWidget();
            if (!w) w = QApplication::activeModalWidget();
            auto* sel = dynamic_cast<TWPTColorSelector*>(w);
            ASSERT_NE(sel, nullptr);
            const int cell = sel->CellCount() - 3;
            picked = sel->CellColor(cell);
            QTest::mouseMove(sel, sel->CellRect(cell).center());
            QTest::mouseRelease(sel, Qt::LeftButton, {}, sel->CellRect(cell).center());
        });
        f->BtnLineColor->click();
        EXPECT_TRUE(f->FState->fCurrMode.contains(wpSetBorderColor));
        // A cancelled background colour deletes the background.
        QTimer::singleShot(0, qApp, [escape] {
            escape(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                     : QApplication::activeModalWidget());
        });
        f->BtnParColor->click();
        EXPECT_TRUE(f->FState->fCurrMode.contains(wpSetParColor));
        f->ButOK->click();
    }));
    // The paragraph stores an index into the document's colour table, not the colour itself. The
    // number depends on that table, so the test looks the colour up and compares it with the one
    // picked; an absent code, -99, already fails the assertion.
    const int32_t index = Get(par, WPAT_BorderColorL);
    ASSERT_GT(index, 0);
    EXPECT_EQ(Doc()->RTFProps()->GetColor(index), picked);
    EXPECT_EQ(Get(par, WPAT_BorderColorB), index);
    for (uint8_t code : {WPAT_BGColor, WPAT_FGColor, WPAT_ShadingValue, WPAT_ShadingType})
        EXPECT_EQ(Get(par, code), -99) << int(code);
}

TEST_F(BorderDialogTest, FormShowsTheCommonWidth) {
    struct Case {
        int32_t widths[4];
        int32_t shown;
    };
    // Widths 15, 30, 45 and 60 disagree, so the edit shows 0, the value for mixed widths; four
    // times 60 shows 60. The start value -1 of shown tells a form that did not open from one that
    // shows 0.
    const Case cases[] = {{{15, 30, 45, 60}, 0}, {{60, 60, 60, 60}, 60}};
    for (const Case& c : cases) {
        MakeLinedTable();
        PlaceAtTop(0);
        TParagraph* par = Body()->FirstPar();
        const uint8_t codes[4] = {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthR,
                                  WPAT_BorderWidthB};
        for (int i = 0; i < 4; ++i)
            par->ASet(codes[i], c.widths[i]);
        par->ASet(WPAT_BorderFlags, 15);
        TWPParagraphBorderDlg dlg;
        int32_t shown = -1;
        Run(dlg, [&](TWPParagraphBord2* f) { shown = f->vePenWidth->Value(); });
        EXPECT_EQ(shown, c.shown) << c.widths[0];
    }
}

TEST_F(BorderDialogTest, HostileTablesAndEditors) {
    // A table of one cell, then a table nested in that cell: every target
    // and every move runs, and the lines land in the cursor's own table.
    MakeTable<TWPCustomRichText>(1, 1);
    PlaceIn(0, 0);
    // The first pass works in the table of one cell, the second in another one-cell table put into
    // that cell, so both times none of the four moves finds a neighbour within the cursor's table.
    for (bool nestedToo : {false, true}) {
        if (nestedToo) {
            cur->MoveTo(Cell(0, 0), 2);
            edit->TableAdd(1, 1, {wptblAllowNestedTables});
            TParagraph* inner = nullptr;
            for (TParagraph* p = Cell(0, 0)->ChildPar(); p; p = p->NextPar())
                if (p->ParagraphType() == wpIsTable) inner = p;
            ASSERT_NE(inner, nullptr);
            cur->MoveTo(inner->rows(0)->cols(0), 0);
            ASSERT_EQ(edit->Table(), inner);
        }
        // The loop counts through the enum, so it depends on the targets between wpapSelection and
        // wpapRowEven having consecutive values.
        for (int target = wpapSelection; target <= wpapRowEven; ++target) {
            TWPParagraphBorderDlg dlg;
            Run(dlg, [&](TWPParagraphBord2* f) {
                f->SelectApplyMode(TWPParagraphBordApply(target));
                f->LineClick(wpblTop);
                f->LineClick(wpblInnerV);
                for (QToolButton* b : {f->btnUp, f->btnDown, f->btnPrev, f->btnNext}) {
                    f->NavigateClick(b, false);
                    // Calling the handlers directly runs them even when the buttons are disabled
                    // or hidden, which a click would not.
                    f->ButUpdateClick();
                }
            });
        }
    }
    // The moves at the last cell must not have added a row.
    EXPECT_EQ(table->RowCount(), 1);
    // Read-only: the form opens, Apply changes nothing.
    MakeLinedTable();
    PlaceIn(1, 1);
    edit->SetReadonly(true);
    const QString before = State();
    TWPParagraphBorderDlg dlg;
    Run(dlg, [&](TWPParagraphBord2* f) {
        f->SelectApplyMode(wpapTable);
        f->AllSelectedArrowClick();
        f->vePenWidth->SetValueAndNotify(100);
        f->ButOK->click();
    });
    EXPECT_EQ(State(), before);
    // In a header the lines go to the header's paragraph.
    edit->SetReadonly(false);
    ASSERT_NE(dynamic_cast<TWPCustomRichText*>(edit.get()), nullptr);
    dynamic_cast<TWPCustomRichText*>(edit.get())->SetWorkOnText(wpIsHeader);
    ASSERT_EQ(edit->ActiveText()->Kind(), wpIsHeader);
    TWPParagraphBorderDlgEx ex;
    EXPECT_TRUE(Run(ex, [&](TWPParagraphBord2* f) {
        EXPECT_FALSE(f->FState->fHasInner);
        f->LineClick(wpblBottom);
        f->ButOK->click();
    }));
    // 15 keeps the four side bits; 8 is the bottom line alone. The body's first paragraph without
    // a flag code shows that the change stayed in the header.
    EXPECT_EQ(edit->ActiveParagraph()->AGetDef(WPAT_BorderFlags, 0) & 15, 8);
    EXPECT_EQ(Get(Body()->FirstPar(), WPAT_BorderFlags), -99);
    // Without an editor nothing opens.
    NoDialogGuard guard;
    TWPParagraphBorderDlgEx none;
    EXPECT_FALSE(none.Execute());
    EXPECT_EQ(guard.Shown, 0);
}

TEST_F(BorderDialogTest, GermanFormWithTwoLinesOfDifferentWidths) {
    // The German texts have to be in place before the form is made, because its captions are
    // checked as they stand after opening.
    testing::GermanTexts german;
    MakeLinedTable();
    PlaceIn(1, 1);
    TWPParagraphBorderDlgEx dlg;
    QString title, lines, apply, menuRow;
    Run(dlg, [&](TWPParagraphBord2* f) {
        title = f->windowTitle();
        lines = f->labLines->text();
        apply = f->ButUpdate->text();
        menuRow = f->fSelMen[wpapRow]->text();
        f->SelectApplyMode(wpapTable);
        // Two lines of different widths, the top one selected.
        f->LineClick(wpblLeft);
        // The left line was on, so the click before this switched it off, and with no line
        // selected the 20 becomes just the current width. The second click switches the line on
        // again and gives it that width. The top line goes the same way with 100, and the left one
        // keeps its 20.
        f->vePenWidth->SetValueAndNotify(20);
        f->LineClick(wpblLeft);
        f->LineClick(wpblTop);
        f->vePenWidth->SetValueAndNotify(100);
        f->LineClick(wpblTop);
        f->ArrowClick(wpblTop);
        EXPECT_EQ(f->FState->Outer->AGetDef(WPAT_BorderWidthL, 0), 20);
        EXPECT_EQ(f->FState->Outer->AGetDef(WPAT_BorderWidthT, 0), 100);
        testing::Pump(5);
        testing::GrabToPng(f, QStringLiteral("borders"));
    });
    EXPECT_EQ(title, QStringLiteral("Rahmen und Schattierung"));
    EXPECT_EQ(lines, QStringLiteral("Linien:"));
    EXPECT_EQ(apply, QStringLiteral("Übernehmen"));
    EXPECT_EQ(menuRow, QStringLiteral("Zeile"));
}

} // namespace
} // namespace verbora
