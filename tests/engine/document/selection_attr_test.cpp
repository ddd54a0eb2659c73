// The selection attribute interfaces: common values of a selection, tab
// stops common and differing, change lists applied once per update
// bracket, the found text and the attributes for new text.
#include "cursor_fixture.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_finder.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Keeps the lists it is asked to apply.
class ListRecorder : public TWPSelectedTextAttrInterface {
public:
    using TWPSelectedTextAttrInterface::TWPSelectedTextAttrInterface;
    // Holds one entry for each ApplyChangeList call, so its size tells how often a batch was
    // handed over and each entry shows what the batch held.
    std::vector<std::vector<TWPTextStyleApplyRec>> Lists;

protected:
    // StyleChanges is copied before the base class runs, so the record does not depend on what the
    // base does with the list. The base call must stay: the tests also check the changed
    // characters in the document.
    void ApplyChangeList() override {
        Lists.push_back(StyleChanges);
        TWPSelectedTextAttrInterface::ApplyChangeList();
    }
};

// Joins the cursor fixture with an engine. Tests build runs with Index, mark a range with Select,
// read or write through sel(), and look at the stored result with At.
class SelectionAttr : public ::testing::Test, public CursorFixture {
protected:
    SelectionAttr() { cur->SetRTFEngine(&engine); }
    // Puts the code and value pairs into one record and returns its index in the attribute cache.
    // That index is what InsertQuickly takes for a run, while a run inserted with 0 stands for
    // unformatted text in these tests.
    uint32_t Index(std::initializer_list<std::pair<int, int>> codes) {
        TWPCharAttr rec;
        for (auto [c, v] : codes)
            rec.SetCode(c, v);
        return uint32_t(doc.RTFProps()->Attributes()->GetIndex(rec));
    }
    // The reverse of Index: the character stores only an index, which is resolved to a full record
    // here. The position is used directly as an array index, so it must lie inside the text.
    TWPCharAttr At(TParagraph* p, int i) {
        TWPCharAttr rec;
        doc.RTFProps()->Attributes()->GetCharAttr(p->CharAttr[size_t(i)], rec);
        return rec;
    }
    // The end position is exclusive: Select(p, 1, p, 4) covers characters 1, 2 and 3. The old
    // selection is hidden first so that no call extends the one before it.
    void Select(TParagraph* a, int s, TParagraph* b, int e) {
        cur->HideSelection();
        cur->SelectFromHere(a, s);
        cur->SelectToHere(b, e);
    }
    // Tests call this again with the same name in their expectations, so adding a known name must
    // return the index it already has.
    int Font(const char* name) { return doc.RTFProps()->AddFontName(name); }
    TWPSelectedTextAttrInterface* sel() { return cur->SelectedTextAttr(); }
};

} // namespace

// The text is "bbppBB": bold at 0 to 1, plain at 2 to 3, and bold at 4 to 5 with one more code in
// its record.
TEST_F(SelectionAttr, MixedBoldIsUndecided) {
    TParagraph* p = AddPar("");
    const int bold = WPSTY_BOLD;
    p->InsertQuickly(0, "bb", Index({{6, bold}, {7, bold}}));
    p->InsertQuickly(2, "pp", 0);
    p->InsertQuickly(4, "BB", Index({{6, bold}, {7, bold}, {3, 1400}}));
    Enter();
    Select(p, 0, p, 4);
    WrtStyle styles;
    bool yes = true;
    sel()->GetStyles(styles);
    EXPECT_FALSE(styles.contains(afsBold));
    // Passes either when the style is reported as undecided or when it is decided as off. The &&
    // makes sure yes is read only after the call has written it.
    EXPECT_FALSE(sel()->HasStyle(afsBold, yes) && yes);
    Select(p, 0, p, 2);
    EXPECT_TRUE(sel()->StyleIsOn(afsBold));
    // Two bold runs with different records: bold stays common.
    Select(p, 0, p, 6);
    EXPECT_FALSE(sel()->StyleIsOn(afsBold)); // plain run in between
    Select(p, 4, p, 6);
    EXPECT_TRUE(sel()->StyleIsOn(afsBold));
}

// A run without a font of its own counts with the font of its paragraph. Characters 0 to 1
// therefore give Arial, and adding the Times New Roman run at 2 to 3 leaves no common font.
TEST_F(SelectionAttr, UnformattedTextTakesItsParagraphFont) {
    TParagraph* p = AddPar("");
    p->ASet(WPAT_CharFont, Font("Arial"));
    p->InsertQuickly(0, "aa", 0);
    p->InsertQuickly(2, "tt", Index({{1, Font("Times New Roman")}}));
    Enter();
    int32_t v = 0;
    Select(p, 0, p, 2);
    EXPECT_TRUE(sel()->GetFont(v));
    EXPECT_EQ(v, Font("Arial"));
    Select(p, 0, p, 4);
    EXPECT_FALSE(sel()->GetFont(v));
}

// Both runs name a font, and the document default names a third one. A default may fill only what
// no run has set, so it must not hide the disagreement between the runs.
TEST_F(SelectionAttr, LockedCodesAreNotFilledFromTheDefaults) {
    doc.ANSITextAttr()->SetIntValue(WPAT_CharFont, Font("Courier New"));
    TParagraph* p = AddPar("");
    p->InsertQuickly(0, "tt", Index({{1, Font("Times New Roman")}}));
    p->InsertQuickly(2, "aa", Index({{1, Font("Arial")}, {3, 1000}}));
    Enter();
    int32_t v = 0;
    Select(p, 0, p, 4);
    // The first run defined the font: it stays undecided, not the default.
    EXPECT_FALSE(sel()->GetFont(v));
    // The lock bit stays set although no common value is left. It separates a font the runs
    // disagree on from one that was never set.
    EXPECT_NE(sel()->ca_locked & WPCharAttrMaskBits[0], 0u);
    // Size came from neither run first: the default does not fill it
    // either, because the runs differ in it (the first had none).
    EXPECT_FALSE(sel()->GetIntValue(WPAT_CharFontSize, v));
}

// Neither the text nor the paragraph names a font here, so the document default is the last source
// left, until the engine option turns that fallback off.
TEST_F(SelectionAttr, DefaultFontFillsUnformattedText) {
    doc.ANSITextAttr()->SetIntValue(WPAT_CharFont, Font("Courier New"));
    TParagraph* p = AddPar("plain");
    Enter();
    int32_t v = 0;
    Select(p, 0, p, 5);
    EXPECT_TRUE(sel()->GetFont(v));
    EXPECT_EQ(v, Font("Courier New"));
    engine.SetEditOptionsEx(TWPEditOptionsEx{wpDontInitSelTextAttrWithDefaultFont});
    // The selection is the same as for the last read, so a new read is requested before the
    // changed option is expected to show.
    sel()->SetNeedReadAttributes(true);
    EXPECT_FALSE(sel()->GetFont(v));
}

TEST_F(SelectionAttr, CommonAndDifferingTabStops) {
    TParagraph* a = AddPar("a");
    a->TabstopAdd(720, tkLeft);
    a->TabstopAdd(1440, tkLeft);
    TParagraph* b = AddPar("b");
    b->TabstopAdd(720, tkLeft);
    b->TabstopAdd(2880, tkLeft);
    Enter();
    cur->MoveTo(a, 0, false);
    // Paragraph a has 720 and 1440, b has 720 and 2880. Only 720 is in both, so it is the one
    // common stop.
    Select(a, 0, b, 1);
    ASSERT_EQ(sel()->TabstopCount(), 1);
    int32_t pos = 0, color = 0;
    TTabKind kind{};
    TTabFill fill{};
    ASSERT_TRUE(sel()->TabstopGet(0, pos, kind, fill, color));
    EXPECT_EQ(pos, 720);
    // 1440 (only the first) and 2880 (only the second) differ.
    EXPECT_EQ(sel()->TabstopDiffCount(), 2);

    // With the caret paragraph in a cell, tab stops only later paragraphs
    // have do not count as differing.
    TParagraph* t = AddTable(b, 1, 1);
    TParagraph* cell = Cell(t, 0, 0);
    cell->TabstopAdd(720, tkLeft);
    cell->TabstopAdd(1440, tkLeft);
    TParagraph* c = t->AppendNewPar(true);
    c->SetText("c");
    c->TabstopAdd(720, tkLeft);
    c->TabstopAdd(2880, tkLeft);
    Select(cell, 0, c, 1);
    // The caret paragraph decides which counting rule applies, so it is set directly to the cell
    // instead of relying on where the selection left it.
    cur->active_paragraph = cell;
    sel()->SetNeedReadAttributes(true);
    EXPECT_EQ(sel()->TabstopCount(), 1);
    // 1440 belongs to the caret's cell and still counts. 2880 is found only in the later paragraph
    // c and is left out, where the plain paragraphs above gave 2.
    EXPECT_EQ(sel()->TabstopDiffCount(), 1);
    ASSERT_TRUE(sel()->TabstopDiffGet(0, pos, kind, fill, color));
    EXPECT_EQ(pos, 1440);
}

TEST_F(SelectionAttr, ThreeSettingsInOneBracketMakeOneChange) {
    TParagraph* p = AddPar("abcdef");
    engine.SetEditOptions(TWPEditOptionsSet{wpActivateUndo});
    Enter();
    body->SetActivateUNDO(true);
    // Drops undo steps left by the setup. Without this, the final check that nothing remains to
    // undo would not prove that the bracket made a single level.
    doc.UndoClear();
    ListRecorder rec(cur);
    Select(p, 1, p, 4);
    // Selecting text may send messages too, so the list is emptied before the bracket opens.
    engine.Messages.clear();
    rec.BeginUpdate();
    rec.SetFontName("Arial");
    rec.SetFontSize(14);
    rec.IncludeStyle(afsBold);
    // Inside the bracket the setters only collect. The engine hears nothing until EndUpdate
    // applies the list.
    EXPECT_TRUE(engine.Messages.empty());
    EXPECT_TRUE(rec.EndUpdate());
    ASSERT_EQ(rec.Lists.size(), 1u);
    const auto& list = rec.Lists[0];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Op, wpCharASet);
    EXPECT_EQ(list[0].CValue, WPAT_CharFont);
    EXPECT_EQ(list[1].Op, wpCharASet);
    EXPECT_EQ(list[1].CValue, WPAT_CharFontSize);
    // The size is given as 14 and stored in hundredths, hence 1400.
    EXPECT_EQ(list[1].AValue, 1400);
    // A style is one bit among others, so it travels as an add operation with the bit in BValue.
    // Font and size replace the whole value and use the set operation.
    EXPECT_EQ(list[2].Op, wpCharAAdd);
    EXPECT_EQ(list[2].CValue, WPCharAttrStyleOnCode);
    EXPECT_EQ(list[2].BValue, uint32_t(WPSTY_BOLD));
    // One reformat and one repaint request (besides the undo notice).
    const auto codes = engine.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1006), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1000), 1);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(At(p, i).Value(WPAT_CharFontSize), 1400) << i;
        EXPECT_EQ(At(p, i).Value(WPAT_CharFont), Font("Arial")) << i;
    }
    // Character 0 lies before the selected range 1 to 3 and must stay without a size.
    EXPECT_FALSE(At(p, 0).HasCode(WPAT_CharFontSize));
    EXPECT_TRUE(rec.StyleIsOn(afsBold));
    // One undo level takes back all three.
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_FALSE(At(p, 2).HasCode(WPAT_CharFontSize));
    EXPECT_FALSE(At(p, 2).HasCode(WPAT_CharFont));
    EXPECT_FALSE(doc.CanUndo());
}

// Apply does not wait for the end of the bracket. It sends the collected size at once, and
// EndUpdate then finds nothing left, returns false and adds no second, empty list.
TEST_F(SelectionAttr, ApplyInsideABracketHandsOverWhatWasCollected) {
    TParagraph* p = AddPar("abcdef");
    Enter();
    ListRecorder rec(cur);
    Select(p, 0, p, 2);
    rec.BeginUpdate();
    rec.SetIntValue(WPAT_CharFontSize, 1000);
    rec.Apply();
    EXPECT_EQ(At(p, 0).Value(WPAT_CharFontSize), 1000);
    EXPECT_FALSE(rec.EndUpdate()); // Apply was called since BeginUpdate
    EXPECT_EQ(rec.Lists.size(), 1u);
}

TEST_F(SelectionAttr, ToggleUnderlineRemovesModeAndColour) {
    TParagraph* p = AddPar("");
    const int u = WPSTY_UNDERLINE;
    p->InsertQuickly(0, "uuu", Index({{6, u}, {7, u}, {13, 3}, {14, 5}}));
    Enter();
    Select(p, 0, p, 3);
    ASSERT_TRUE(sel()->StyleIsOn(afsUnderline));
    sel()->ToggleCharstyle(WPSTY_UNDERLINE);
    for (int i = 0; i < 3; ++i) {
        const TWPCharAttr ca = At(p, i);
        EXPECT_FALSE(ca.Value(WPCharAttrStyleOnCode) & u) << i;
        // The mask bit stays while the on bit goes, so the text is explicitly not underlined,
        // which differs from having no underline setting at all.
        EXPECT_TRUE(ca.Value(WPCharAttrStyleMaskCode) & u) << i;
        EXPECT_FALSE(ca.HasCode(13)) << i;
        EXPECT_FALSE(ca.HasCode(14)) << i;
    }
    // The second toggle starts from text that is decided as not underlined and must switch the
    // style on again.
    sel()->ToggleCharstyle(WPSTY_UNDERLINE);
    EXPECT_TRUE(sel()->StyleIsOn(afsUnderline));
}

TEST_F(SelectionAttr, ParagraphSettingsOfTheSelection) {
    TParagraph* a = AddPar("a");
    TParagraph* b = AddPar("b");
    a->ASet(WPAT_IndentLeft, 360);
    b->ASet(WPAT_IndentLeft, 720);
    Enter();
    Select(a, 0, b, 1);
    int32_t v = 0;
    // Indents of 360 and 720 differ, so there is no common value to return. After ASet writes 1000
    // to both paragraphs, the same query succeeds.
    EXPECT_FALSE(sel()->AGet(WPAT_IndentLeft, v));
    sel()->ASet(WPAT_IndentLeft, 1000);
    EXPECT_EQ(a->AGetDef(WPAT_IndentLeft, 0), 1000);
    EXPECT_EQ(b->AGetDef(WPAT_IndentLeft, 0), 1000);
    EXPECT_TRUE(sel()->AGet(WPAT_IndentLeft, v));
    EXPECT_EQ(v, 1000);
}

TEST_F(SelectionAttr, FoundTextIsReadAndChanged) {
    TParagraph* p = AddPar("find the word here");
    Enter();
    TWPTextFinder* finder = cur->Finder();
    ASSERT_NE(finder, nullptr);
    finder->ToStart();
    ASSERT_TRUE(finder->Next("word"));
    // No selection is made in this test: the range comes from the finder's last hit, so Next must
    // have succeeded before this interface is used.
    TWPFoundTextAttrInterface found(cur);
    found.SetIntValue(WPAT_CharFontSize, 1800);
    // In "find the word here" the hit starts at 9 and has four letters, so 9 to 12 change. The
    // other characters have no size, which Value reports as 0.
    for (int i = 0; i < p->CharCount; ++i)
        EXPECT_EQ(At(p, i).Value(WPAT_CharFontSize), (i >= 9 && i < 13) ? 1800 : 0) << i;
    int32_t v = 0;
    EXPECT_TRUE(found.GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1800);
}

TEST_F(SelectionAttr, WritingModeIncrementsTheDefaultSize) {
    AddPar("x");
    Enter();
    TWPCurrentWritingmodeAttrInterface* w = cur->WritingTextAttr();
    // Removes the default size so that the first AInc meets a missing value.
    doc.DefaultAttr()->Clear();
    // With no size present the third argument is taken as it is: the result is 600, not 600 + 200.
    // Once a size of 1000 exists, the same call adds the step and gives 1200.
    w->AInc(WPAT_CharFontSize, 200, 600);
    int32_t v = 0;
    ASSERT_TRUE(doc.DefaultAttr()->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 600);
    doc.DefaultAttr()->SetIntValue(WPAT_CharFontSize, 1000);
    w->AInc(WPAT_CharFontSize, 200, 600);
    ASSERT_TRUE(doc.DefaultAttr()->GetIntValue(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1200);
}
