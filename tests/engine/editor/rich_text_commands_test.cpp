// The rich-text component's commands: the press and release tables, the
// masks kept per group, and the state reported to a recording tool control
// after edits, cursor moves, selections and undo.
#include "editor_fixture.h"
#include "rtf_edit_fixture.h"

#include "../document/doc_fixture.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_messages.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace verbora {
namespace {

// Records every call in the order it came.
class RecordingToolBar : public IWPCustomToolCtrlInterface {
public:
    // Calls with an empty body leave no trace in the log, so the expected lists in the tests need
    // not mention them.
    void SetRTFedit(TWPCustomRtfEdit*) override {}
    void UpdateSel() override { Calls << QStringLiteral("UpdateSel"); }
    void UpdateZoomDisplay(int32_t) override {}
    void UpdateEnabledState(bool) override {}
    int32_t SelectIcon(int32_t i, int32_t g, int32_t n) override {
        Calls << QStringLiteral("Select %1 %2 %3").arg(i).arg(g).arg(n);
        return 0;
    }
    int32_t RefreshIcon(int32_t i, int32_t g, int32_t a, int32_t b, int32_t c) override {
        Calls << QStringLiteral("Refresh %1 %2 %3 %4 %5").arg(i).arg(g).arg(a).arg(b).arg(c);
        return 0;
    }
    int32_t DeselectIcon(int32_t i, int32_t g, int32_t n) override {
        Calls << QStringLiteral("Deselect %1 %2 %3").arg(i).arg(g).arg(n);
        return 0;
    }
    int32_t EnableIcon(int32_t i, int32_t g, bool e, int32_t n) override {
        // Logs the number before the flag, unlike the parameter order: "Enable 0 768 40 0" is
        // number 40 of group 768 being disabled.
        Calls << QStringLiteral("Enable %1 %2 %3 %4").arg(i).arg(g).arg(n).arg(e);
        return 0;
    }
    void UpdateSelection(int32_t t, const QString& s, int32_t n) override {
        Calls << QStringLiteral("Selection %1 '%2' %3").arg(t).arg(s).arg(n);
        // The log keeps the whole history, this map only the latest text and number for each type,
        // so a test can erase an entry and see whether it is reported again.
        Selections[t] = qMakePair(s, n);
    }
    QStringList Calls;
    std::map<int32_t, QPair<QString, int32_t>> Selections;
};

class CommandsTest : public ::testing::Test {
protected:
    void Make(const QStringList& pars = {QStringLiteral("erste Zeile"), QStringLiteral("zweite")}) {
        // Make may run more than once in a test, so the old editor drops its pointer to the tool
        // control before it is replaced.
        if (edit) edit->SetWPToolBar(nullptr);
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, pars, 12240, 15840, &device);
        cur = edit->Memo()->Cursor();
        cur->MoveTo(Par(0), 0);
        // Bound last, so the building of the text and the first caret move are not logged.
        edit->SetWPToolBar(&tools);
    }
    void SetUp() override { Make(); }
    void TearDown() override {
        if (edit) edit->SetWPToolBar(nullptr);
        // The hooks live outside the fixture, and tests store lambdas in them that refer to their
        // own locals; left in place they would reach into the next test with dead references.
        WPPickerHooks() = {};
    }
    TWPRTFDataBlock* Body() { return edit->Memo()->Body(); }
    // Counts from zero along NextPar and returns null when n lies past the last paragraph.
    TParagraph* Par(int n) {
        TParagraph* p = Body()->FirstPar();
        while (p && n-- > 0)
            p = p->NextPar();
        return p;
    }
    // Selects within one paragraph from `from` up to but not including `to`: 0 to 3 and 3 to 6
    // touch without overlapping. The cursor goes to the start first, then the selection is opened
    // and extended.
    void Select(int n, int from, int to) {
        cur->MoveTo(Par(n), from);
        cur->SelectFromHere(Par(n), from);
        cur->SelectToHere(Par(n), to);
    }
    // The selection type goes in by reference and comes back as the command left it; the tests
    // expect vuvNone from a command that was carried out.
    TWpSelNr Press(int32_t group, int32_t num, const QString& str = QString()) {
        TWpSelNr typ = vuvIconSel;
        edit->OnToolBarIconSelection(nullptr, typ, str, group, num, 0);
        return typ;
    }
    TWpSelNr Release(int32_t group, int32_t num) {
        TWpSelNr typ = vuvIconDeSel;
        edit->OnToolBarIconSelection(nullptr, typ, QString(), group, num, 0);
        return typ;
    }
    // Tells whether a style is on for one character. The low 24 bits of its CharAttr entry are the
    // key into the attribute cache, so the top byte is masked off before the lookup.
    bool CharStyle(int n, int pos, TOneWrtStyle s) {
        TWPCharAttr ca;
        edit->GetRTData()->RTFProps()->Attributes()->GetCharAttr(
            Par(n)->CharAttr[size_t(pos)] & 0xFFFFFF, ca);
        const int bit = 1 << int(s);
        // The mask says that a style is set at all, the ON value says which way. A style
        // explicitly switched off has its mask bit but no ON bit, so both are needed.
        return (ca.Value(WPAT_CharStyleMask) & bit) && (ca.Value(WPAT_CharStyleON) & bit);
    }

    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // Declared before the editor and therefore destroyed after it, so the editor's pointer to it
    // does not dangle.
    RecordingToolBar tools;
    std::unique_ptr<TWPCustomRichText> edit;
    // Belongs to the current editor; Make fetches it anew, and a copy kept across Make would point
    // into the old one.
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(CommandsTest, CharacterStylesPressedAndReleased) {
    struct Case {
        int32_t num;
        TOneWrtStyle style;
    };
    const Case cases[] = {
        {2, afsBold},       {3, afsItalic},          {4, afsUnderline},
        {6, afsStrikeOut},  {12, afsUppercaseStyle}, {13, afsSmallCaps},
        {11, afsProtected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Each round selects the word "erste" again and ends with the style released, so no style
        // is left over for the next row.
        Select(0, 0, 5);
        EXPECT_EQ(Press(wptgCharAttr, c.num), vuvNone);
        EXPECT_TRUE(CharStyle(0, 1, c.style));
        // Character 7 lies in "Zeile", outside the selection, and proves that the command did not
        // spread over the paragraph.
        EXPECT_FALSE(CharStyle(0, 7, c.style));
        EXPECT_EQ(Release(wptgCharAttr, c.num), vuvNone);
        EXPECT_FALSE(CharStyle(0, 1, c.style));
    }
}

TEST_F(CommandsTest, GuardedCommandsDoNothingOnReadOnlyText) {
    edit->SetReadonly(true);
    Select(0, 0, 5);
    Press(wptgCharAttr, 2);
    EXPECT_FALSE(CharStyle(0, 1, afsBold));
    Press(wptgAlignment, 4);
    int32_t align = 0;
    // Passes both when the paragraph has no alignment and when it has the value 0; only a value
    // written by the command fails.
    EXPECT_FALSE(Par(0)->AGet(WPAT_Alignment, align) && align != 0);
    TWpSelNr typ = vuvName;
    edit->OnToolBarSelection(nullptr, typ, 0, QStringLiteral("Courier New"));
    // One flag covers all three attempts, including the font name, which comes in through the
    // other entry point.
    EXPECT_FALSE(edit->Modified());
}

TEST_F(CommandsTest, HiddenAlternatesAndResetLeavesHiddenAndProtected) {
    Select(0, 0, 5);
    // Number 9 has no separate release here: three presses give on, off, on, and the hidden style
    // stays set for the reset below.
    Press(wptgCharAttr, 9);
    EXPECT_TRUE(CharStyle(0, 1, afsHidden));
    Press(wptgCharAttr, 9);
    EXPECT_FALSE(CharStyle(0, 1, afsHidden));
    Press(wptgCharAttr, 9);
    EXPECT_TRUE(CharStyle(0, 1, afsHidden));
    Press(wptgCharAttr, 11);
    Press(wptgCharAttr, 2);
    ASSERT_TRUE(CharStyle(0, 1, afsBold));
    // Number 1 takes off the bold that was just asserted, while hidden and protected, set before
    // it, must survive.
    Press(wptgCharAttr, 1);
    EXPECT_FALSE(CharStyle(0, 1, afsBold));
    EXPECT_TRUE(CharStyle(0, 1, afsHidden));
    EXPECT_TRUE(CharStyle(0, 1, afsProtected));
}

TEST_F(CommandsTest, TableBorderReleasedActsAsPressWithFalse) {
    TParagraph* table = TParagraph::CreateTable(Par(0));
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = row->AppendNewCell(true);
    cell->SetText(QStringLiteral("c"));
    // The table was built directly in the paragraph tree, so it is laid out before the cursor
    // moves into the cell.
    edit->ReformatAll(true, false);
    cur->MoveTo(cell, 0);
    int32_t flags = 0;
    Press(wptgTable, 3);
    cell->AGet(WPAT_BorderFlags, flags);
    EXPECT_TRUE(flags & 1);
    TWpSelNr typ = Release(wptgTable, 3);
    EXPECT_EQ(typ, vuvNone);
    // Cleared by hand, because AGet may leave the variable alone when the attribute is missing,
    // and the old bit would then look like a border.
    flags = 0;
    cell->AGet(WPAT_BorderFlags, flags);
    EXPECT_FALSE(flags & 1);
}

TEST_F(CommandsTest, BulletsContinueTheListAboveOrStartOne) {
    // On the first paragraph: the bullet outline style and the indent.
    cur->MoveTo(Par(0), 0);
    Press(wptgNumbering, 1);
    ASSERT_NE(edit->CurrAttr()->NumberStyle(), 0);
    // Remembered so that the second paragraph can be compared with the very style the first one
    // received.
    const int32_t bulletStyle = edit->CurrAttr()->NumberStyle();
    EXPECT_EQ(edit->CurrAttr()->OutlineStyle(), wp_bullet);
    int32_t first = 0;
    Par(0)->AGet(WPAT_IndentFirst, first);
    EXPECT_NE(first, 0);
    // Below it: the same numbering style when that style is a bullet list.
    cur->MoveTo(Par(1), 0);
    Press(wptgNumbering, 1);
    int32_t below = 0;
    Par(1)->AGet(WPAT_NumberStyle, below);
    int32_t mode = 0;
    // If the style is not found, mode stays 0 and only the weaker expectation applies: some
    // numbering, not necessarily the same one.
    if (TWPRTFNumberingStyle* st = edit->CurrAttr()->GetNumberStyle(bulletStyle))
        st->GetTextStyle()->AGet(WPAT_NumberMode, mode);
    if (mode == 24)
        EXPECT_EQ(below, bulletStyle);
    else
        EXPECT_NE(below, 0);
}

TEST_F(CommandsTest, NumbersOnANumberedParagraphRemoveTheNumbering) {
    cur->MoveTo(Par(1), 0);
    Press(wptgNumbering, 2);
    // Relies on the order of the enum: a value above wp_circle is a numbering style and not one of
    // the bullets before it.
    ASSERT_GT(edit->CurrAttr()->OutlineStyle(), wp_circle);
    Press(wptgNumbering, 2);
    EXPECT_EQ(edit->CurrAttr()->OutlineStyle(), wp_none);
}

// Numbers switched off for a whole list (the button released over a
// selection of its items, as a teacher does with another program's list):
// every item moves its own hanging first line into its own left indent, so
// the text stays where it was and no line comes left of the margin, and
// one undo brings the whole list back. Without a selection the paragraph
// at the caret does the same. Before, every selected item took the
// selection's common values: the items' left indents differ, so they came
// out at -425 (left of the margin), and undo needed one step per
// attribute.
TEST_F(CommandsTest, NumbersReleasedOverAListKeepEachItemsText) {
    struct Case {
        // Shown by SCOPED_TRACE, so a failure names its row.
        const char* name;
        // Where the selection ends in the third item; -1: no selection,
        // the caret in the third item.
        int32_t selectedTo;
        // What each item looks like afterwards: its left indent and
        // whether its numbers went.
        int32_t left[3];
        bool plain[3];
    };
    // The new left indent is the old one plus the hanging first line: 425 - 425 = 0 for the first
    // item, 850 - 425 = 425 for the other two. Items that keep their numbers keep 425 or 850. A
    // selection that ends at position 0 of an item does not include it, which is why the second
    // row leaves the third item alone.
    const Case cases[] = {
        {"over the list", INT_MAX, {0, 425, 425}, {true, true, true}},
        {"up to the start of the last item", 0, {0, 425, 850}, {true, true, false}},
        {"at the caret", -1, {425, 850, 425}, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each row, because the rows change the same paragraphs and the undo
        // history.
        Make({QStringLiteral("Aufgabe"), QStringLiteral("Teil a"), QStringLiteral("Teil b"),
              QStringLiteral("danach")});
        edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
        const int32_t list =
            edit->CurrAttr()->AddNumberStyle(wp_1, QString(), 425, QString(), QStringLiteral("."));
        // The first item is on level 1 and the next two on level 2, so their left indents differ
        // while the first-line indent is the same for all three.
        for (int n = 0; n < 3; ++n) {
            Par(n)->ASet(WPAT_NumberStyle, list);
            Par(n)->ASet(WPAT_NumberLevel, n == 0 ? 1 : 2);
            Par(n)->ASet(WPAT_IndentLeft, n == 0 ? 425 : 850);
            Par(n)->ASet(WPAT_IndentFirst, -425);
        }
        // Drops the steps recorded so far, so the single Undo below can only concern the release.
        edit->GetRTData()->UndoClear();
        if (c.selectedTo >= 0) {
            cur->MoveTo(Par(0), 0);
            cur->SelectFromHere(Par(0), 0);
            // INT_MAX is cut down to the length of the item: "Teil b" has 6 characters, so the
            // selection ends at 6, while 0 stays 0.
            cur->SelectToHere(Par(2), std::min(c.selectedTo, Par(2)->CharCount));
        } else {
            cur->MoveTo(Par(2), 0);
        }
        Release(wptgNumbering, 2);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            // AGetDef returns 0 for a missing attribute, so a removed indent and one set to 0 both
            // pass.
            EXPECT_EQ(Par(n)->AGetDef(WPAT_IndentLeft, 0), c.left[n]);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_IndentFirst, 0), c.plain[n] ? 0 : -425);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_NumberStyle, 0), c.plain[n] ? 0 : list);
        }
        // Called once on purpose: all the attributes of all changed items must come back in one
        // step, the level included.
        edit->Undo();
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_IndentLeft, 0), n == 0 ? 425 : 850);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_IndentFirst, 0), -425);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_NumberStyle, 0), list);
            EXPECT_EQ(Par(n)->AGetDef(WPAT_NumberLevel, 0), n == 0 ? 1 : 2);
        }
    }
}

TEST_F(CommandsTest, StyleComboEntries) {
    int dialogs = 0;
    edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog kind, bool& handled) {
        if (kind == wpdiaEditCurrentStyle) ++dialogs;
        // Claims the request for the handler, which only counts the dialogs for editing the
        // current style.
        handled = true;
    };
    TWpSelNr typ = vuvStyleNames;
    edit->OnToolBarSelection(nullptr, typ, 0, GetEngineMessage(meEditCurrStyle));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(typ, vuvNone);
    EXPECT_NE(edit->CurrAttr()->StyleName(), GetEngineMessage(meEditCurrStyle));
    // The entry is a command standing among style names; its caption must not end up as the
    // paragraph's style.
    EXPECT_TRUE(edit->CurrAttr()->StyleName().isEmpty());
}

TEST_F(CommandsTest, ZoomMenuWithANonNumericEntry) {
    // Starts away from 100, so an unchanged zoom and one that falls back to 100 can be told apart.
    edit->SetZooming(150);
    Press(wptgView, 14, QStringLiteral("abc"));
    // Zoom mode 0 only remembers the presets: the zoom stays.
    EXPECT_EQ(edit->Zooming(), 150);
    // Unlike "abc" this text does parse as a number, and the negative value ends in a zoom of 100.
    Press(wptgView, 14, QStringLiteral("-12"));
    EXPECT_EQ(edit->Zooming(), 100);
}

TEST_F(CommandsTest, InsertFieldCommands) {
    struct Case {
        int32_t num;
        TWPTextFieldType type;
    };
    const Case cases[] = {
        {6, wpoPageNumber}, {7, wpoNumPages}, {8, wpoDate}, {33, wpoNextPage}, {34, wpoPriorPage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Puts the paragraph back to one character, so each insertion must bring the count to 2
        // and place its object at index 1.
        Par(0)->SetText(QStringLiteral("x"));
        cur->MoveTo(Par(0), 1);
        EXPECT_EQ(Press(wptgInsert, c.num), vuvNone);
        ASSERT_EQ(Par(0)->CharCount, 2);
        TWPTextObj* obj = Par(0)->GetObjectRef(1);
        // Stops here if there is no object, because the next line dereferences it.
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->ObjType(), wpobjTextObject);
    }
}

TEST_F(CommandsTest, OneShotButtonsPopUpAndAfterExecuteActionFiresOnce) {
    int after = 0;
    edit->AfterExecuteAction = [&](TWPCustomRichText*) { ++after; };
    // Grow font (one-shot): the button is deselected again.
    tools.Calls.clear();
    Select(0, 0, 3);
    Press(wptgCharAttr, 14);
    // Group 256 is wptgCharAttr. The button has to pop up on the tool control and, as the next
    // check shows, in the editor's own checked state too.
    EXPECT_TRUE(tools.Calls.contains(QStringLiteral("Deselect 0 256 14")));
    EXPECT_FALSE(edit->CommandChecked(wptgCharAttr, 14));
    EXPECT_EQ(after, 1);
    // A command that throws: the host still hears of it once.
    after = 0;
    edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog, bool&) {
        // The exception starts in host code in the middle of the command; it must reach the
        // caller, yet AfterExecuteAction still fires exactly once.
        throw std::runtime_error("dialog broke");
    };
    EXPECT_THROW(Press(wptgView, 16), std::runtime_error);
    EXPECT_EQ(after, 1);
    // The dialog parameter must not stay behind for the next command when the dialog ends with an
    // exception.
    EXPECT_TRUE(edit->DiaParam().isEmpty());
}

TEST_F(CommandsTest, PickersDoNothingWhileTheirHookIsEmpty) {
    Select(0, 0, 3);
    // A full dump of the body catches any change to text or attributes, not just the colour the
    // pickers are about.
    const QString before = testing::DumpBlock(Body(), testing::DumpLevel::Full);
    for (int32_t c : {22, 23, 24})
        Press(wptgCharAttr, c);
    Press(wptgTable, 1);
    EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full), before);
    // With a hook the chosen colour becomes the text colour.
    WPPickerHooks().PickColor = [](TWPCustomRichText*, QObject*, QColor& c) {
        // The hook writes its choice into the reference and returns true to have it applied; the
        // selection from the start of the test is still there to receive it.
        c = QColor(255, 0, 0);
        return true;
    };
    Press(wptgCharAttr, 22);
    EXPECT_NE(testing::DumpBlock(Body(), testing::DumpLevel::Full), before);
}

TEST_F(CommandsTest, Masks) {
    tools.Calls.clear();
    edit->SetCommandEnabled(wptgEdit, 0, false);
    // Number 0 addresses the whole group. The mask has 28 bits set, for numbers 1 to 28, so 28 is
    // disabled and 29 is not.
    EXPECT_EQ(edit->CommandDisabledMask(wptgEdit), 0x0FFFFFFFu);
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 29));
    EXPECT_FALSE(edit->CommandEnabled(wptgEdit, 28));
    edit->SetCommandEnabled(wptgEdit, 0, true);
    EXPECT_EQ(edit->CommandDisabledMask(wptgEdit), 0u);
    // Number 40 has no bit in the mask, so the mask stays 0, but the call is still passed on to
    // the tool control, as the log at the end shows.
    edit->SetCommandEnabled(wptgEdit, 40, false);
    EXPECT_EQ(edit->CommandDisabledMask(wptgEdit), 0u);
    edit->SetCommandChecked(wptgEdit, 40, true);
    EXPECT_EQ(edit->CommandCheckedMask(wptgEdit), 0u);
    edit->SetCommandChecked(wptgEdit, 3, true);
    // Number n sits in bit n - 1: number 3 gives 1 << 2 = 4.
    EXPECT_EQ(edit->CommandCheckedMask(wptgEdit), 4u);
    edit->RefreshCommandIcon(wptgCharAttr, 22, 0, 23);
    // The whole log in order: 768 is wptgEdit, 256 is wptgCharAttr. Asking for masks or states
    // adds nothing to it.
    EXPECT_EQ(tools.Calls,
              QStringList({"Enable 0 768 0 0", "Enable 0 768 0 1", "Enable 0 768 40 0",
                           "Select 0 768 40", "Select 0 768 3", "Refresh 0 256 22 0 23"}));
}

TEST_F(CommandsTest, StateFeedbackAfterEditsMovesSelectionsAndUndo) {
    edit->SetEditOptions({wpActivateUndo, wpActivateRedo});
    // A selection: cut and copy enabled.
    Select(0, 0, 5);
    edit->DoUpdateEditStateEx(true, false);
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 1));
    // Number 2 depends on the first argument of the update, which is true here; number 3 stays
    // disabled with the second one false.
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 2));
    EXPECT_FALSE(edit->CommandEnabled(wptgEdit, 3));
    // An edit, then undo state.
    cur->HideSelection();
    cur->MoveTo(Par(1), 0);
    edit->InputString(QStringLiteral("x"));
    edit->DoUpdateUndoState();
    // Number 9 goes with undo and 12 with redo, so 12 is looked at only after Undo has given redo
    // something to do.
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 9));
    edit->Undo();
    edit->DoUpdateUndoState();
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 12));
    // Into a table cell: the cell commands are enabled.
    TParagraph* table = TParagraph::CreateTable(Par(1));
    // A row and a cell are needed before the cursor can stand in the table; the chain keeps just
    // the cell.
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    cell->SetText(QStringLiteral("c"));
    edit->ReformatAll(true, false);
    cur->MoveTo(cell, 0);
    edit->DoUpdateParAttr();
    EXPECT_TRUE(edit->CommandEnabled(wptgTable, 8));
    // Number 1, creating a table, and number 8 swap their states on entering and leaving the cell,
    // as long as nesting is not allowed.
    EXPECT_FALSE(edit->CommandEnabled(wptgTable, 1));
    cur->MoveTo(Par(0), 0);
    edit->DoUpdateParAttr();
    EXPECT_FALSE(edit->CommandEnabled(wptgTable, 8));
    EXPECT_TRUE(edit->CommandEnabled(wptgTable, 1));
    // The character state: font name "  " for a mixed selection, the size
    // in whole points, OnCharacterAttrChange last.
    Par(0)->SetText(QStringLiteral("ab"));
    bool last = false;
    edit->OnCharacterAttrChange = [&](TWPCustomRichText*, TWPSetModeControl*) { last = true; };
    tools.Calls.clear();
    cur->MoveTo(Par(0), 0);
    // A fractional size shows the conversion: 11.4 must be reported as 11.
    edit->CurrAttr()->SetSize(11.4);
    edit->DoUpdateCharAttr();
    EXPECT_TRUE(last);
    EXPECT_EQ(tools.Selections[vuvSize].second, 11);
    // Guards the call to last() below, which needs a list with at least one entry.
    ASSERT_FALSE(tools.Calls.isEmpty());
    EXPECT_TRUE(tools.Calls.last().startsWith(QStringLiteral("Selection 4")));
}

TEST_F(CommandsTest, CreateTableInTableFollowsTheEditOption) {
    // (2048, 1) in a cell only with the option; outside one always; the
    // picker learns whether it may nest the table.
    TParagraph* table = TParagraph::CreateTable(Par(1));
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    cell->SetText(QStringLiteral("c"));
    edit->ReformatAll(true, false);
    struct Case {
        const char* name;
        // `enabled` is the state expected for the table button; the three flags before it describe
        // the situation.
        bool option, inCell, readOnly, enabled;
    };
    const Case cases[] = {
        {"outside a cell", false, false, false, true},
        {"outside a cell with the option", true, false, false, true},
        {"in a cell", false, true, false, false},
        {"in a cell with the option", true, true, false, true},
        {"read-only", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the options as they are, changes the one under test and writes them back, so the
        // others stay put.
        TWPEditOptionsSet options = edit->EditOptions();
        if (c.option)
            options.insert(wpAllowCreateTableInTable);
        else
            options.erase(wpAllowCreateTableInTable);
        edit->SetEditOptions(options);
        edit->SetReadonly(c.readOnly);
        cur->MoveTo(c.inCell ? cell : Par(0), 0);
        edit->DoUpdateParAttr();
        EXPECT_EQ(edit->CommandEnabled(wptgTable, 1), c.enabled);
        // Read-only is lifted again before the press, so the picker is asked in that row as well.
        edit->SetReadonly(false);
        int asked = 0;
        // Starts as the opposite of what is expected, so a match proves that the hook was called
        // and passed the value.
        bool nest = !c.option;
        WPPickerHooks().PickTable = [&](TWPCustomRichText*, QObject*, bool allow) {
            ++asked;
            nest = allow;
            // Returning false stands for a cancelled picker: no table is made, and the next row
            // finds the same document.
            return false;
        };
        Press(wptgTable, 1);
        // Holds for the rows whose button is reported disabled as well: the reported state does
        // not hold back a press.
        EXPECT_EQ(asked, 1);
        // The permission follows the edit option alone, wherever the cursor stands.
        EXPECT_EQ(nest, c.option);
    }
}

TEST_F(CommandsTest, FontNameOfAMixedSelectionIsTwoBlanks) {
    // Two fonts in the selection: the font box shows "  "; one font, or
    // no selection, shows the name.
    Select(0, 0, 3);
    // Characters 0 to 2 become Courier New and 3 to 5 Arial, so a selection from 0 to 6 meets both
    // fonts.
    edit->CurrAttr()->SetFontName(QStringLiteral("Courier New"));
    Select(0, 3, 6);
    edit->CurrAttr()->SetFontName(QStringLiteral("Arial"));
    struct Case {
        const char* name;
        int from, to;
        QString shown;
    };
    const Case cases[] = {
        {"mixed", 0, 6, QStringLiteral("  ")},
        {"one font", 0, 3, QStringLiteral("Courier New")},
        {"the other", 3, 6, QStringLiteral("Arial")},
        {"no selection", 4, 4, QStringLiteral("Arial")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal ends mean a bare cursor: at position 4 it stands among the Arial characters.
        if (c.from == c.to) {
            cur->HideSelection();
            cur->MoveTo(Par(0), c.from);
        } else {
            Select(0, c.from, c.to);
        }
        // Without this a name left from the row before could pass for a fresh report.
        tools.Selections.erase(vuvName);
        edit->DoUpdateCharAttr();
        ASSERT_TRUE(tools.Selections.count(vuvName));
        EXPECT_EQ(tools.Selections[vuvName].first, c.shown);
    }
}

// An editor action that records its updates and the target it had then.
class RecordingAction : public TWPCustomAction {
public:
    // Keeps a reference to the log, which has to outlive the action; the name is copied. The
    // target is read at the moment of the update, so "free" or "bound" shows whether the action
    // was already linked then.
    RecordingAction(const QString& name, QStringList& log) : TWPCustomAction(name) {
        OnUpdate = [this, &log, name](TWPCustomAction*) {
            log << name + (UpdateTarget() ? QStringLiteral(" bound") : QStringLiteral(" free"));
        };
    }
};

TEST_F(CommandsTest, BoundActionListsFollowTheState) {
    QStringList log;
    TWPActionList first, second;
    RecordingAction a(QStringLiteral("a"), log), b(QStringLiteral("b"), log),
        c(QStringLiteral("c"), log);
    QAction plain(QStringLiteral("plain")); // no editor action: left alone
    // The plain action sits between two editor actions, so skipping it must not end the walk
    // through the list.
    first.Actions = {&a, &plain, &b};
    second.Actions = {&c};

    // Binding tells each editor action of the list to update.
    edit->SetActionList(&first);
    edit->SetActionList2(&second);
    // Binding updates the actions before they have a target, hence "free" for all three.
    EXPECT_EQ(log, QStringList({"a free", "b free", "c free"}));

    // A plain attribute update gives the actions their target, nothing
    // more; after a command they update at once, the first list first, and
    // before OnCharacterAttrChange.
    log.clear();
    edit->DoUpdateCharAttr();
    // The attribute update was silent: it only set the targets checked below.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(a.UpdateTarget(), edit.get());
    EXPECT_EQ(c.UpdateTarget(), edit.get());
    edit->OnCharacterAttrChange = [&](TWPCustomRichText*, TWPSetModeControl*) {
        log << QStringLiteral("attr change");
    };
    Press(wptgCharAttr, 2);
    // The press may log more than this, so only the last four entries are compared, and there must
    // be that many.
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({"a bound", "b bound", "c bound", "attr change"}));

    // With only an action list bound the edit state is still reported;
    // with neither tools nor actions it is not.
    edit->SetWPToolBar(nullptr);
    Select(0, 0, 3);
    edit->DoUpdateEditStateEx(true, false);
    EXPECT_TRUE(edit->CommandEnabled(wptgEdit, 2));
    edit->DoUpdateEditStateEx(false, false);
    EXPECT_FALSE(edit->CommandEnabled(wptgEdit, 2));
    edit->SetActionList(nullptr);
    edit->SetActionList2(nullptr);
    edit->DoUpdateEditStateEx(true, false);
    // With nothing bound the update has no effect: number 2 stays disabled although the call
    // passed true.
    EXPECT_FALSE(edit->CommandEnabled(wptgEdit, 2));
    edit->SetActionList(&first);
    edit->SetActionList2(&second);
    // Gives the actions their target again, so that the checks below can see it being taken away.
    edit->DoUpdateCharAttr();
    edit->SetWPToolBar(&tools);

    // Another list: the old one's actions lose their link.
    TWPActionList third;
    edit->SetActionList(&third);
    EXPECT_EQ(a.UpdateTarget(), nullptr);
    EXPECT_EQ(b.UpdateTarget(), nullptr);
    // Replacing the first list does not touch the second one.
    EXPECT_EQ(c.UpdateTarget(), edit.get());
    edit->SetActionList2(nullptr);
    EXPECT_EQ(c.UpdateTarget(), nullptr);
    // A list that goes away unbinds itself.
    {
        TWPActionList gone;
        // The list leaves scope while it is still bound, so its destructor has to clear the
        // editor's pointer.
        edit->SetActionList(&gone);
    }
    EXPECT_EQ(edit->ActionList(), nullptr);
    // Runs once more after the list has gone; it must not go back to it.
    edit->DoUpdateCharAttr();
}

TEST_F(CommandsTest, CaseCommandsConvertByCodePoint) {
    edit->SetEditOptions({wpActivateUndo});
    struct Case {
        int32_t num;
        QString text, result;
    };
    // The sharp s has no single capital in a mapping from one code point to one, so it stays and
    // the length does not change. U+10428 and U+10400 are a small and capital pair outside the
    // 16-bit range: each takes two QChars, and converting one QChar at a time would leave them as
    // they are.
    const Case cases[] = {
        {20, QStringLiteral("Straße"), QStringLiteral("STRAßE")},
        {21, QStringLiteral("ÄRGER"), QStringLiteral("ärger")},
        {20, QString::fromUcs4(U"a\U00010428b"), QString::fromUcs4(U"A\U00010400B")},
        {21, QString::fromUcs4(U"\U00010400X"), QString::fromUcs4(U"\U00010428x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Par(0)->SetText(c.text);
        // SetText is not part of what is tested; with the history emptied, the one Undo must bring
        // back c.text.
        edit->GetRTData()->UndoClear();
        // CharCount is read after SetText, so the selection covers the new text whatever its
        // length.
        Select(0, 0, Par(0)->CharCount);
        Press(wptgCharAttr, c.num);
        EXPECT_EQ(Par(0)->Text(), c.result);
        // One step gives the text back.
        cur->HideSelection();
        EXPECT_TRUE(edit->Undo());
        EXPECT_EQ(Par(0)->Text(), c.text);
    }
}

} // namespace
} // namespace verbora
