// The selection attribute helper: reading and changing attributes of the
// selection or of the typing position, with its own rules for fonts,
// colours, spacing, shading, sizes, numbering and borders.
#include "editor_text_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/editor/set_mode_control.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

// Fixture that puts the helper under test on top of the text editor fixture. A test calls
// MakeHelper first, since attr is null until then, and then works through attr, cur and Top().
class SetModeControlTest : public testing::EditorTextTest {
protected:
    // The editor has to be built before the helper, which is constructed from its pointer. A
    // second call in the same test replaces the helper, so table-driven tests call this once per
    // case to start from fresh text.
    void MakeHelper(const QStringList& pars) {
        Make(pars);
        attr = std::make_unique<TWPSetModeControl>(edit.get());
    }
    // Selects the characters from offset from up to, but not including, offset to: in "ab cd", 0
    // to 2 is "ab" and 3 to 5 is "cd". The old selection is hidden first so that it can't take
    // part in the new one.
    void Select(int par, int32_t from, int32_t to) {
        cur->HideSelection();
        cur->SelectFromHere(Top(par), from);
        cur->SelectToHere(Top(par), to, false, false);
    }
    std::unique_ptr<TWPSetModeControl> attr;
};

// A font name is reported when the whole selection agrees on it. Over "ab" in one font and "cd" in
// another the answer is an empty string, which callers have to read as mixed.
TEST_F(SetModeControlTest, FontNameOfASelectionOverTwoFonts) {
    MakeHelper({QStringLiteral("ab cd")});
    Select(0, 0, 2);
    attr->SetFontName(QStringLiteral("Arial"));
    Select(0, 3, 5);
    attr->SetFontName(QStringLiteral("Times New Roman"));
    EXPECT_EQ(attr->FontName(), QStringLiteral("Times New Roman"));
    Select(0, 0, 5);
    EXPECT_EQ(attr->FontName(), QString());
    attr->SetFontName(QStringLiteral("Courier New"));
    // Checks both halves and the whole, so the font set over the mixed selection must have
    // replaced both earlier ones. The last round leaves 0 to 5 selected for the separator check
    // below.
    for (auto [from, to] : {std::pair{0, 2}, std::pair{3, 5}, std::pair{0, 5}}) {
        Select(0, from, to);
        EXPECT_EQ(attr->FontName(), QStringLiteral("Courier New"));
    }
    // The font list's separator entry is no font.
    attr->SetFontName(QString(6, QChar(0x00A0)));
    EXPECT_EQ(attr->FontName(), QStringLiteral("Courier New"));
}

TEST_F(SetModeControlTest, ColorWithoutSelectionFallsBack) {
    struct Case {
        const char* name;
        int32_t parColor;
        int32_t defaultColor;
        int32_t expected;
    };
    // A zero in the first two columns means that the attribute is not set at all, which is why the
    // third case ends at 0, the number for no colour.
    const Case cases[] = {
        {"paragraph colour", 5, 0, 5},
        {"default colour", 0, 7, 7},
        {"nothing", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeHelper({QStringLiteral("text")});
        if (c.parColor) Top(0)->ASet(WPAT_CharColor, c.parColor);
        if (c.defaultColor) Doc()->DefaultAttr()->SetColorNr(c.defaultColor);
        cur->MoveTo(Top(0), 2);
        EXPECT_EQ(attr->Color(), c.expected);
    }
}

TEST_F(SetModeControlTest, SpacingShadingAndSize) {
    MakeHelper({QStringLiteral("text")});
    int32_t v = 0;
    struct ShadeCase {
        int32_t set;
        bool kept;
    };
    // Values strictly between 0 and 100 are stored, with 1 as the lowest one tried. 0, 100 and
    // negative values remove the attribute instead of storing it.
    for (const ShadeCase& c : {ShadeCase{50, true}, ShadeCase{100, false}, ShadeCase{1, true},
                               ShadeCase{0, false}, ShadeCase{-5, false}}) {
        SCOPED_TRACE(c.set);
        // Puts a known shading in place first. If the setter merely ignored 100 or -5, the 30
        // would still be there and AGet would return true, so this tells removal from ignoring.
        attr->SetParShading(30);
        attr->SetParShading(c.set);
        EXPECT_EQ(Top(0)->AGet(WPAT_ShadingValue, v), c.kept);
        if (c.kept) {
            EXPECT_EQ(v, c.set);
        }
    }

    // Line height and space between exclude each other: setting either one deletes the other from
    // the paragraph. Both directions are checked, first 120 replacing -300, then 240 replacing
    // 120.
    attr->SetSpaceBetween(-300);
    attr->SetLineHeight(120);
    EXPECT_TRUE(Top(0)->AGet(WPAT_LineHeight, v));
    EXPECT_EQ(v, 120);
    EXPECT_FALSE(Top(0)->AGet(WPAT_SpaceBetween, v));
    attr->SetSpaceBetween(240);
    EXPECT_FALSE(Top(0)->AGet(WPAT_LineHeight, v));
    EXPECT_EQ(attr->SpaceBetween(), 240);

    struct SizeCase {
        double start;
        double step;
        double expected;
    };
    // The size never drops below 1: 1 - 1 and 2 - 5 both end at 1. Fractions survive, as in 10 +
    // 1.5 = 11.5 and 12 - 0.5 = 11.5.
    for (const SizeCase& c : {SizeCase{1, -1, 1}, SizeCase{10, 1.5, 11.5}, SizeCase{2, -5, 1},
                              SizeCase{12, -0.5, 11.5}}) {
        SCOPED_TRACE(c.start);
        Select(0, 0, 4);
        attr->SetSize(c.start);
        attr->IncSize(c.step);
        EXPECT_DOUBLE_EQ(attr->Size(), c.expected);
    }
}

TEST_F(SetModeControlTest, OutlineStyles) {
    MakeHelper({QStringLiteral("text")});
    TWPRTFNumberStyleCollection* styles = edit->NumberStyles();
    ASSERT_NE(styles, nullptr);
    styles->ClearStyles();
    // One slot for each of the nine levels of outline group 1. The group must exist before
    // SetOutlineLevel is called below, because the level takes its style from there.
    std::array<TWPRTFNumberingStyle*, 9> group{};
    ASSERT_EQ(styles->InitGroupArray(1, group), 0) << "no outline group is left";
    // Counted after the group was made, so a later difference comes from SetOutlineStyle alone.
    const int count = styles->Count();
    // With wp_1 the paragraph stays without a numbering style and none is added to the collection,
    // while wp_bullet below adds exactly one and assigns it.
    attr->SetOutlineStyle(wp_1);
    EXPECT_EQ(attr->NumberStyle(), 0);
    EXPECT_EQ(styles->Count(), count);
    attr->SetOutlineStyle(wp_bullet);
    ASSERT_GT(attr->NumberStyle(), 0);
    EXPECT_EQ(styles->Count(), count + 1);
    EXPECT_EQ(attr->OutlineStyle(), wp_bullet);
    attr->SetOutlineStyle(wp_none);
    EXPECT_EQ(attr->NumberStyle(), 0);
    // A level without a numbering style takes the outline style of group 1.
    attr->SetOutlineLevel(2);
    EXPECT_EQ(attr->OutlineLevel(), 2);
    TWPRTFNumberingStyle* outline = attr->GetOutlineStyles(2);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(attr->NumberStyle(), outline->Number());
    // Removing the style must also drop the level. Counted in single steps from 2, one up and two
    // down would give 3, 2, 1 and not the expected 0.
    attr->SetOutlineStyle(wp_none);
    attr->IncOutlineLevel();
    attr->DecOutlineLevel();
    attr->DecOutlineLevel();
    EXPECT_EQ(attr->OutlineLevel(), 0);
}

TEST_F(SetModeControlTest, ColorToNumber) {
    MakeHelper({QStringLiteral("text")});
    TWPRTFProps* props = Doc()->RTFProps();
    const int before = props->ColorTableCount();
    // A value that is no plain RGB colour gives number 0 and must not add an entry to the colour
    // table, even though adding is allowed by the second argument.
    EXPECT_EQ(attr->ColorToNr(0x1FFFFFFF, true), 0);
    EXPECT_EQ(props->ColorTableCount(), before);
    const int32_t nr = attr->ColorToNr(0x00123456, true);
    EXPECT_GT(nr, 0);
    EXPECT_EQ(props->ColorTableCount(), before + 1);
    // With false the lookup still finds the entry added above and returns the same number.
    EXPECT_EQ(attr->ColorToNr(0x00123456, false), nr);
    // The colour value holds red in its lowest byte, so 0x00123456 is red 0x56, green 0x34 and
    // blue 0x12.
    EXPECT_EQ(attr->NrToColor(nr), QColor(0x56, 0x34, 0x12));
}

// A bottom line requested for a cell selection belongs to the lower edge of the whole selection,
// not to each cell.
TEST_F(SetModeControlTest, CellBordersOverThreeRows) {
    MakeHelper({QStringLiteral("before")});
    TParagraph* table = AddTextTable(Top(0), 3, 2);
    std::vector<TParagraph*> cells;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
            cell->ASet(WPAT_BorderFlags, 8 | 2); // bottom and top drawn
            cells.push_back(cell);
        }
    ASSERT_TRUE(cur->SelectCells(cells));
    // The fourth argument is the bottom line; tsIgnore leaves a line as it is.
    attr->SetCellBorders(tsIgnore, tsIgnore, tsIgnore, tsTRUE, tsIgnore);
    int r = 0;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar(), ++r)
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
            SCOPED_TRACE(r);
            const int32_t flags = cell->AGetDef(WPAT_BorderFlags, 0);
            // All cells start with 8 | 2 = 10. Rows 0 and 1 lose the bottom bit and end at 2,
            // while row 2 keeps 10.
            EXPECT_EQ((flags & 8) != 0, r == 2);
            EXPECT_EQ(flags & 2, 2); // the top lines are kept
        }
}

// Flag 1024 belongs on the last paragraph of the range that gets borders. The four lines together
// are 15.
TEST_F(SetModeControlTest, ParagraphBordersEndTheGroup) {
    MakeHelper({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    Top(1)->ASet(WPAT_BorderFlags, 1024);
    cur->SelectFromHere(Top(0), 1);
    cur->SelectToHere(Top(2), 0, false, false); // the last one only up to its start
    attr->SetCellBorders(tsTRUE, tsTRUE, tsTRUE, tsTRUE, tsIgnore);
    EXPECT_EQ(Top(0)->AGetDef(WPAT_BorderFlags, 0), 15);
    EXPECT_EQ(Top(1)->AGetDef(WPAT_BorderFlags, 0), 15 | 1024);
    // A paragraph the selection merely reaches at offset 0 is not part of the range, so the second
    // one counts as the last.
    EXPECT_EQ(Top(2)->AGetDef(WPAT_BorderFlags, 0), 0);
    cur->HideSelection();
    cur->MoveTo(Top(2), 0);
    // Without a selection the cursor's paragraph is a range of its own. It had no flags before, so
    // 1024 is added here together with the bottom line, giving 1032.
    attr->SetCellBorders(tsIgnore, tsIgnore, tsIgnore, tsTRUE, tsIgnore);
    EXPECT_EQ(Top(2)->AGetDef(WPAT_BorderFlags, 0), 8 | 1024);
}

TEST_F(SetModeControlTest, ClearAttrIsOneUndoStep) {
    MakeHelper({QStringLiteral("first"), QStringLiteral("second")});
    Top(0)->ASet(WPAT_IndentLeft, 720);
    Top(0)->ASet(WPAT_SpaceBefore, 120);
    Select(0, 0, 5);
    attr->SetSize(20);
    cur->HideSelection();
    cur->MoveTo(Top(0), 2);
    // Recording starts after the setup. The undo list then holds nothing but ClearAttr, and the
    // single Undo below must restore paragraph and character attributes together.
    StartRecording();
    const QString before = Dump();
    attr->ClearAttr(true, true);
    int32_t v = 0;
    EXPECT_FALSE(Top(0)->AGet(WPAT_IndentLeft, v));
    EXPECT_FALSE(Top(0)->AGet(WPAT_SpaceBefore, v));
    EXPECT_NE(Dump(), before);
    ASSERT_TRUE(Doc()->CanUndo());
    Doc()->Undo();
    EXPECT_EQ(Dump(), before);
}

// The editor stays alive but loses its document. Getters must then return zero, null or an empty
// string, and setters must return without doing anything.
TEST_F(SetModeControlTest, WithoutDocumentEverythingIsNeutral) {
    MakeHelper({QStringLiteral("x")});
    edit->RemoveRTFData();
    TWPSetModeControl none(edit.get());
    EXPECT_EQ(none.FontName(), QString());
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(none.Color(), 0);
    EXPECT_EQ(none.Style(), 0);
    EXPECT_EQ(none.ColorToNr(0x00FF0000, true), 0);
    none.SetFontName(QStringLiteral("Arial"));
    none.SetParShading(50);
    none.SetOutlineStyle(wp_bullet);
    none.ClearAttr(true, true);
    none.SetCellBorders(tsTRUE, tsTRUE, tsTRUE, tsTRUE, tsTRUE);
    none.IncSize(2);
    none.SetBorders({WPBorderModeDraw, 15, 1, 20, 1, 2, 3, 4, 60, true});
    EXPECT_EQ(none.GetOutlineStyles(1), nullptr);
    EXPECT_EQ(none.ExNumberStyle(), nullptr);
}

TEST_F(SetModeControlTest, SetBordersDrawsOrClears) {
    // Every attribute SetBorders may write, as (code, value) after it ran
    // on a paragraph that had a border type of 5 on every line before.
    struct Case {
        const char* name;
        // Field order, as the first case shows: mode, line flags, type, width, colours left, top,
        // right and bottom, padding, DeleteDefaults.
        TWPBorderSettings settings;
        std::vector<std::pair<uint8_t, int32_t>> expected; // -1: absent
    };
    const std::vector<std::pair<uint8_t, int32_t>> cleared = {
        {WPAT_BorderFlags, -1},  {WPAT_BorderType, -1},   {WPAT_BorderWidth, -1},
        {WPAT_BorderColorL, -1}, {WPAT_BorderColorB, -1}, {WPAT_BorderTypeL, -1},
        {WPAT_PaddingLeft, 9}}; // paddings are no border attributes
    // The lowest four flag bits choose the lines. 0x1F is therefore stored as 15, and 0x30 has
    // none of these bits and counts as no lines.
    const Case cases[] = {
        {"drawn",
         {WPBorderModeDraw, 0x1F, 3, 20, 1, 2, 3, 4, 60, false},
         {{WPAT_BorderFlags, 15},
          {WPAT_BorderType, 3},
          {WPAT_BorderWidth, 20},
          {WPAT_BorderColorL, 1},
          {WPAT_BorderColorT, 2},
          {WPAT_BorderColorR, 3},
          {WPAT_BorderColorB, 4},
          {WPAT_PaddingLeft, 60},
          {WPAT_PaddingTop, 60},
          {WPAT_PaddingRight, 60},
          {WPAT_PaddingBottom, 60},
          {WPAT_BorderTypeL, 5}}},
        // Negative values are skipped, or deleted with DeleteDefaults.
        {"skipped",
         {WPBorderModeDraw, 8, -1, -1, -1, 2, -1, -1, -1, false},
         {{WPAT_BorderFlags, 8},
          {WPAT_BorderType, 9},
          {WPAT_BorderWidth, 9},
          {WPAT_BorderColorT, 2},
          {WPAT_BorderColorL, 9},
          {WPAT_PaddingLeft, 9}}},
        {"deleted",
         {WPBorderModeDraw, 8, -1, -1, -1, 2, -1, -1, -1, true},
         {{WPAT_BorderFlags, 8},
          {WPAT_BorderType, -1},
          {WPAT_BorderWidth, -1},
          {WPAT_BorderColorT, 2},
          {WPAT_BorderColorL, -1},
          {WPAT_PaddingLeft, -1}}},
        // Without the drawing mode or without lines every border
        // attribute goes.
        {"other mode", {4, 15, 3, 20, 1, 2, 3, 4, 60, false}, cleared},
        {"no lines", {WPBorderModeDraw, 0x30, 3, 20, 1, 2, 3, 4, 60, false}, cleared},
    };
    // The cursor and a selection of the whole word "eins" must lead to the same result.
    for (bool selected : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (selected ? " selected" : " at the cursor"));
            MakeHelper({QStringLiteral("eins"), QStringLiteral("zwei")});
            // Seeds both paragraphs with values no case writes. In the expectations a 9, or the 5
            // of the left type, thus means left alone, and -1 means deleted.
            for (int par : {0, 1}) {
                Top(par)->ASet(WPAT_BorderTypeL, 5);
                for (uint8_t code :
                     {WPAT_BorderType, WPAT_BorderWidth, WPAT_BorderColorL, WPAT_PaddingLeft})
                    Top(par)->ASet(code, 9);
            }
            if (selected)
                Select(0, 0, 4);
            else
                cur->MoveTo(Top(0), 2);
            attr->SetBorders(c.settings);
            for (auto [code, value] : c.expected) {
                SCOPED_TRACE(int(code));
                int32_t v = -1;
                // Absence is tested with AGet, because the default of -1 used in the other branch
                // could not tell a missing attribute from a stored -1.
                if (value < 0)
                    EXPECT_FALSE(Top(0)->AGet(code, v)) << v;
                else
                    EXPECT_EQ(Top(0)->AGetDef(code, -1), value);
            }
            // The other paragraph is not touched.
            EXPECT_EQ(Top(1)->AGetDef(WPAT_BorderTypeL, 0), 5);
            // The flags were never seeded here, so any line drawn beyond the first paragraph would
            // show up.
            EXPECT_EQ(Top(1)->AGetDef(WPAT_BorderFlags, 0), 0);
        }
    }
}

} // namespace
} // namespace verbora
