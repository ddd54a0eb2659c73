// The INI form of attribute sets.
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/value_list.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;

namespace {

// Reads the stored words back by index and packs each one again, so two sets can be compared as
// plain vectors. Order counts, and a negative value compares in its packed 24-bit form.
std::vector<uint32_t> Words(TWPTextStyle& s) {
    std::vector<uint32_t> words;
    for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        s._AGetWPAT_GetValue(i, code, value);
        words.push_back(WPAttrWord(code, value));
    }
    return words;
}

// Copies the lines out in list order, so an expectation checks both the text and the sequence of
// what was written.
QStringList Lines(const TWPValueList& list) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

TWPValueList ListOf(const QStringList& lines) {
    TWPValueList list;
    for (const QString& l : lines)
        list.Add(l);
    return list;
}

// The groups that hold ordinary attributes. Names, tab stops and the default-style line are left
// out, as are the switches for keeping existing values and for resolving numbering, so tests that
// need those list them explicitly.
const TWPStyleAsIniOptions kAllGroups{wpINI_CharAttr, wpINI_ParAttr, wpINI_Borders,
                                      wpINI_ParSpecial};

} // namespace

// Nine attributes are set and seven come out. The stored numbers for the font, the colours and the
// strings are turned into readable text, for example colour index 1 into "red", while the indent
// stays a plain number.
TEST(IniForm, WritesLongNamesWithTextsForFontsColoursAndStrings) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASetFontName(QStringLiteral("Courier New"));
    s.ASet(WPAT_CharColor, 1);
    s.ASet(WPAT_IndentLeft, 720);
    s.ASetStringProp(WPAT_NumberTEXTB, QStringLiteral("Nr. "));
    s.ASetStringProp(WPAT_PAR_NAME, QStringLiteral("Anrede"));
    s.ASet(WPAT_BorderColor, 12);
    s.ASet(WPAT_ParKeep, 1);
    s.ASet(WPAT_paresK, 5); // beyond the groups
    s.ASet(215, 1);

    TWPValueList charsOnly;
    // The result is the number of attributes written. With only the character group selected, the
    // indent, border and string attributes of the same set must not appear.
    EXPECT_EQ(s.AGetAsINI(charsOnly, {wpINI_CharAttr}), 2);
    EXPECT_EQ(Lines(charsOnly), (QStringList{"CharFont=Courier New", "CharColor=red"}));

    TWPValueList all;
    EXPECT_EQ(s.AGetAsINI(all, kAllGroups), 7);
    EXPECT_EQ(Lines(all), (QStringList{"CharFont=Courier New", "CharColor=red", "IndentLeft=720",
                                       "NumberTEXTB=Nr. ", "PAR_NAME=Anrede", "BorderColor=white",
                                       "ParKeep=1"}));
}

TEST(IniForm, NamesDefaultAndTabLines) {
    TWPRTFProps props;
    props.ParStyles()->Add(QStringLiteral("Basis"));
    TWPTextStyle s(&props);
    s.SetName(QStringLiteral("Brief"));
    s.SetABaseStyleName(QStringLiteral("Basis"));
    s.ASetStringProp(WPAT_STYLE_NEXT, QStringLiteral("Standard"));
    // The fill and its colour apply to the stops that come after them. The stop at 720 therefore
    // gets fill 1 and the default colour, written as "720.@black", while the one at 5000 has no
    // fill mark but the new colour, "5000@red".
    s.ASetWPSS("TabFill:1;TabL:720;TabFill:0;TabFillColor:red;TabR:5000;", true);
    TWPValueList list;
    // Six lines are written but the result is 2, so the name and default-style lines are not part
    // of the count.
    EXPECT_EQ(s.AGetAsINI(list, {wpINI_Names, wpINI_IsDefaultStyle, wpINI_Tabstops}), 2);
    EXPECT_EQ(Lines(list), (QStringList{"Name=Brief", "StyleBaseOn=Basis", "StyleNextName=Standard",
                                        "IsDefault=1", "TabL=720.@black", "TabR=5000@red"}));

    // Tab lines are for display; reading them back adds no tab stop.
    TWPTextStyle back(&props);
    // A result of 0 does not mean that nothing was read: the three names below have been taken
    // over without being counted.
    EXPECT_EQ(back.ASetAsINI(list, {wpINI_Names, wpINI_Tabstops}, nullptr), 0);
    EXPECT_TRUE(back.TabWords().empty());
    EXPECT_EQ(back.Name(), QStringLiteral("Brief"));
    EXPECT_EQ(back.ABaseStyleName(), QStringLiteral("Basis"));
    EXPECT_EQ(back.AGetDefStringProp(WPAT_STYLE_NEXT, QString()), QStringLiteral("Standard"));

    // An unresolved base style is written and read by its name.
    TWPTextStyle pending(&props);
    // No style of this name exists yet. The base style number stays 0 and the name is parked in an
    // attribute of its own, from which the writer can produce the same line again.
    TWPValueList in = ListOf({"StyleBaseOn=Fehlt"});
    pending.ASetAsINI(in, {wpINI_Names}, nullptr);
    EXPECT_EQ(pending.Style(), 0);
    EXPECT_EQ(pending.AGetDefStringProp(WPAT_STYLE_BASE_NAME, QString()), QStringLiteral("Fehlt"));
    TWPValueList out;
    pending.AGetAsINI(out, {wpINI_Names});
    EXPECT_EQ(Lines(out), QStringList{"StyleBaseOn=Fehlt"});
    // Once the style exists the name resolves and the pending name goes.
    props.ParStyles()->Add(QStringLiteral("Fehlt"));
    pending.ASetAsINI(in, {wpINI_Names}, nullptr);
    EXPECT_EQ(pending.ABaseStyleName(), QStringLiteral("Fehlt"));
    EXPECT_FALSE(pending.AHasAttrib(WPAT_STYLE_BASE_NAME));
}

// Reads one line at a time and checks the code and value it turns into. The reader accepts the
// short dialog names next to the long table names and does not care about upper or lower case, as
// "indentleft" shows.
TEST(IniForm, ReadsDialogNames) {
    struct Case {
        const char* line;
        uint8_t code;
        int32_t value;
    };
    // "Size" is given in points and multiplied by 100, so 10.5 becomes 1050, while "CharFontSize"
    // takes the stored unit unchanged. Text that is no number, as in "IndentRight=abc", still sets
    // the attribute, with value 0. "Color" means the background; the text colour is "FontColor".
    const Case cases[] = {
        {"Size=12", WPAT_CharFontSize, 1200},
        {"Size=10.5", WPAT_CharFontSize, 1050},
        {"CharFontSize=1100", WPAT_CharFontSize, 1100},
        {"KeepTogther=1", WPAT_ParKeep, 1},
        {"KeepWithNext=1", WPAT_ParKeepN, 1},
        {"ParKeepN=1", WPAT_ParKeepN, 1}, // long names only: not code 158
        {"BrdWidth=30", WPAT_BorderWidth, 30},
        {"BrdLines=15", WPAT_BorderFlags, 15},
        {"Align=2", WPAT_Alignment, 2},
        {"VertAlign=1", WPAT_VertAlignment, 1},
        {"Shading=20", WPAT_ShadingValue, 20},
        {"Number=3", WPAT_NumberMode, 3},
        {"NumLevel=2", WPAT_NumberLevel, 2},
        {"IsOutline=1", WPAT_ParIsOutline, 1},
        {"indentleft=-90", WPAT_IndentLeft, -90},
        {"IndentRight=abc", WPAT_IndentRight, 0},
        {"LINENUM_START =5", WPAT_LINENUM_START, 5},
        {"Color=red", WPAT_BGColor, 1},
        {"FontColor=blue", WPAT_CharColor, 3},
        {"FontBGColor=black", WPAT_CharBGColor, 15},
        {"BrdColor=white", WPAT_BorderColor, 12},
    };
    for (const Case& c : cases) {
        // New format tables for each row keep the colour numbers independent of the rows before.
        TWPRTFProps props;
        TWPTextStyle s(&props);
        TWPValueList list = ListOf({QString::fromLatin1(c.line)});
        EXPECT_EQ(s.ASetAsINI(list, kAllGroups, nullptr), 1) << c.line;
        // Comparing the whole vector also proves that the line set no second attribute.
        EXPECT_EQ(Words(s), std::vector<uint32_t>{WPAttrWord(c.code, c.value)}) << c.line;
    }
}

TEST(IniForm, StyleBitsFontsCommentsAndIgnoredNames) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The list mixes a comment line, style bits, a font, names that are not taken over and an
    // indent. The expected result of 0 shows that neither the style bits nor the font are counted,
    // although both are set.
    TWPValueList list =
        ListOf({"/* Kommentar=1", "Bold=1", "Italic=0", "Underline=x", "Strikeout=2",
                "Font=Liberation Mono", "Tabs=5", "BrdSpace=3", "Unbekannt=7", "IndentLeft=10"});
    // Only the character group: the style bits go in regardless, the
    // indent is outside the groups.
    EXPECT_EQ(s.ASetAsINI(list, {wpINI_CharAttr}, nullptr), 0);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD), tsTRUE);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_ITALIC), tsFALSE);
    // A value that is no number counts as 0 and switches the style off, while any other number
    // than 0, here the 2 of "Strikeout", switches it on.
    EXPECT_EQ(s.AGetCharStyle(WPSTY_UNDERLINE), tsFALSE);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_STRIKEOUT), tsTRUE);
    EXPECT_EQ(s.AGetFontName(), QStringLiteral("Liberation Mono"));
    EXPECT_FALSE(s.AHasAttrib(WPAT_IndentLeft));

    // Without the character group the font is not set, but bits still are.
    TWPTextStyle p(&props);
    TWPValueList fontAndBold = ListOf({"CharFont=Arial", "Bold=1"});
    p.ASetAsINI(fontAndBold, {wpINI_ParAttr}, nullptr);
    EXPECT_FALSE(p.AHasAttrib(WPAT_CharFont));
    EXPECT_EQ(p.AGetCharStyle(WPSTY_BOLD), tsTRUE);
}

// Reading first clears the selected groups, then adds what the list holds. The first call keeps
// the old values because of the keep switch; the second drops the left indent and the tab stop
// although the list mentions neither.
TEST(IniForm, SelectedGroupsAreReplacedUnlessKept) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_IndentLeft, 1);
    s.ASet(WPAT_CharFontSize, 1000);
    s.ASet(WPAT_BorderFlags, 3);
    s.ASetWPSS("TabL:100;", true);
    TWPValueList list = ListOf({"IndentRight=2"});
    s.ASetAsINI(list, {wpINI_ParAttr, wpINI_Tabstops, wpINI_KeepExisting}, nullptr);
    EXPECT_EQ(s.AGetDef(WPAT_IndentLeft, 0), 1);
    EXPECT_EQ(s.TabWords().size(), 1u);
    s.ASetAsINI(list, {wpINI_ParAttr, wpINI_Tabstops}, nullptr);
    EXPECT_FALSE(s.AHasAttrib(WPAT_IndentLeft));
    EXPECT_EQ(s.AGetDef(WPAT_IndentRight, 0), 2);
    EXPECT_TRUE(s.TabWords().empty());
    // The font size and the border flags belong to groups that were not selected, so clearing must
    // not reach them.
    EXPECT_EQ(s.AGetDef(WPAT_CharFontSize, 0), 1000);
    EXPECT_EQ(s.AGetDef(WPAT_BorderFlags, 0), 3);
}

// What the INI form writes of the selected groups comes back the same.
TEST(IniForm, RoundTripOfTheWrittenGroups) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASetFontName(QStringLiteral("Liberation Serif"));
    s.ASet(WPAT_CharFontSize, 1150);
    s.ASetCharStyle(true, WPSTY_BOLD);
    s.ASetColor(WPAT_CharColor, 0x123456);
    s.ASet(WPAT_UnderlineColor, 2);
    s.ASet(WPAT_IndentFirst, -360);
    // The text starts with a null character, so it must be carried by its length and not end at
    // the first zero.
    s.ASetStringProp(WPAT_NumberTEXT, QChar(0) + QStringLiteral(". "));
    s.ASet(WPAT_NumberFONTColor, 1);
    s.ASetColor(WPAT_BGColor, 0x00FFFF);
    s.ASet(WPAT_BorderFlags, 0xF);
    s.ASet(WPAT_BorderWidthL, 30);
    s.ASetColor(WPAT_BorderColorT, 0xFF0000);
    s.ASet(WPAT_ParKeepN, 1);
    s.ASet(WPAT_BoxWidth, 5000);
    // The text itself begins with an equals sign, so a line may be split only at its first one.
    s.ASetStringProp(WPAT_PAR_COMMAND, QStringLiteral("=SUM(A1:A3)"));
    s.ASetStringProp(WPAT_BANDPAR_STR, QStringLiteral("Gruppe"));
    s.ASet(WPAT_ParOutlineBreak, 1);

    TWPValueList list;
    s.AGetAsINI(list, kAllGroups);
    TWPTextStyle back(&props);
    back.ASetAsINI(list, kAllGroups, nullptr);
    // Both sets use the same format tables, so equal fonts, colours and strings have equal numbers
    // and the words can be compared directly. The written lines are printed when they differ.
    EXPECT_EQ(Words(back), Words(s)) << Lines(list).join(QLatin1Char('|')).toStdString();
}

// The default-style line is obeyed even with no group selected. It acts on the element passed as
// the last argument: 0 leaves the collection without a default, 1 stores the element's id there.
TEST(IniForm, DefaultStyleElement) {
    TWPRTFProps props;
    TWPRTFStyleElement* e = props.ParStyles()->Add(QStringLiteral("Standard"));
    TWPValueList no = ListOf({"IsDefault=0"});
    e->TextStyle()->ASetAsINI(no, {}, e);
    EXPECT_EQ(props.ParStyles()->FDefaultID, 0);
    TWPValueList yes = ListOf({"IsDefaultStyle=1"});
    e->TextStyle()->ASetAsINI(yes, {}, e);
    EXPECT_EQ(props.ParStyles()->FDefaultID, e->id());
}

TEST(IniForm, NumberDescriptionComesFromTheNumberingStyle) {
    TWPRTFProps props;
    props.NumberStyles()->ClearStyles(); // group 1 is built here
    TWPRTFStyleElement* num = props.NumberStyles()->Add(QString());
    num->TextStyle()->ASet(WPAT_NumberMode, 2);
    num->TextStyle()->ASet(WPAT_NumberINDENT, 360);
    TWPTextStyle par(&props);
    par.ASet(WPAT_NumberStyle, num->id());
    par.ASet(WPAT_IndentLeft, 720);
    TWPValueList list;
    // The reference to the numbering style is not written. Its place is taken by the two
    // attributes of that style, followed by the paragraph's own indent, which makes three.
    EXPECT_EQ(par.AGetAsINI(list, {wpINI_ParAttr, wpINI_GetNumberDescription}), 3);
    EXPECT_EQ(Lines(list), (QStringList{"NumberMode=2", "NumberINDENT=360", "IndentLeft=720"}));

    // An outline group answers with the element of the paragraph's level.
    TWPRTFStyleElement* level1 = props.NumberStyles()->Add(QString());
    TWPRTFStyleElement* level2 = props.NumberStyles()->Add(QString());
    level1->SetGroup(1);
    level1->SetLevelInGroup(1);
    level2->SetGroup(1);
    level2->SetLevelInGroup(2);
    level2->TextStyle()->ASet(WPAT_NumberMode, 4);
    TWPTextStyle outline(&props);
    // The paragraph points at the level 1 element but has level 2 itself. The mode 4 in the result
    // can only come from the second element, found through the shared group.
    outline.ASet(WPAT_NumberStyle, level1->id());
    outline.ASet(WPAT_NumberLevel, 2);
    TWPValueList out;
    outline.AGetAsINI(out, {wpINI_ParAttr, wpINI_GetNumberDescription});
    EXPECT_EQ(Lines(out), (QStringList{"NumberMode=4", "NumberLevel=2"}));
}
