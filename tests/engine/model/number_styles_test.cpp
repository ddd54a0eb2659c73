/*
 * Checks the numbering styles of a property set: the defaults it starts with, the mapping of
 * properties onto attribute codes, names in text form, outline groups and the search for equal
 * styles. Each test makes its own TWPRTFProps, whose collection already holds the default styles
 * and owns the elements handed out, so tests that need exact ids or groups call ClearStyles first.
 * Levels of a group are read in two steps: InitGroupArray selects the group and GetGroupItem then
 * returns its levels, counted from 1.
 */
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

using namespace verbora;

TEST(NumberStyles, DefaultStylesOfTheFormatTables) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    // The collection starts with 13 single styles, whose ids equal their style values, followed by
    // six more elements and the nine levels of outline group 1. The positions used below, such as
    // 13 + 4, depend on this order.
    ASSERT_EQ(numbers->Count(), 13 + 6 + 9);
    for (int n = wp_bullet; n <= wp_01; ++n) {
        auto* e = dynamic_cast<TWPRTFNumberingStyle*>(numbers->FindNumberStyle(n, 0));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->id(), n);
        EXPECT_EQ(e->Style(), TWPNumberStyle(n));
        EXPECT_EQ(e->Indent(), 360);
    }
    auto* one = numbers->GetItem(numbers->Items(0)->Index() + 2);
    EXPECT_EQ(one->Style(), wp_1);
    EXPECT_EQ(one->TextA(), QStringLiteral("."));
    EXPECT_EQ(one->TextB(), QString());
    auto* bullet = numbers->GetItem(0);
    EXPECT_EQ(bullet->TextB(), QStringLiteral("l"));
    EXPECT_EQ(bullet->Font(), QStringLiteral("Wingdings"));
    EXPECT_EQ(numbers->GetItem(13 + 4)->Font(), QStringLiteral("Symbol"));
    EXPECT_EQ(numbers->GetItem(13 + 4)->TextB(), QString(QChar(0xB7)));

    // Must come before GetGroupItem, which reads the levels collected here. The result is the
    // number of levels found.
    EXPECT_EQ(numbers->InitGroupArray(1), 9);
    auto* level5 = dynamic_cast<TWPRTFNumberingStyle*>(numbers->GetGroupItem(5));
    ASSERT_NE(level5, nullptr);
    EXPECT_EQ(level5->TextB(), QStringLiteral("("));
    EXPECT_EQ(level5->TextA(), QStringLiteral(")"));
    // Together with the texts before and after it, level 5 reads "(i)" for its first number.
    EXPECT_EQ(level5->_TmpLevelText, QStringLiteral("i"));
    // Levels run from 1 to 9, so 0 and 10 give nullptr.
    EXPECT_EQ(numbers->GetGroupItem(0), nullptr);
    EXPECT_EQ(numbers->GetGroupItem(10), nullptr);
    // New styles continue from the counter.
    EXPECT_EQ(numbers->Add(QString())->id(), 101 + 6 + 9 + 13);

    // Initialising again keeps locked styles and nothing else.
    numbers->Items(3)->SetLocked({wpClearDoesNotDelete});
    // With true the call only clears, which leaves the locked style; with false it also builds the
    // defaults again. The count is then 28 and not 29, since the locked style is not made a second
    // time.
    numbers->InitOutlineStyles(true);
    EXPECT_EQ(numbers->Count(), 1);
    numbers->InitOutlineStyles(false);
    EXPECT_EQ(numbers->Count(), 28); // the locked one stands for its own style
}

TEST(NumberStyles, LegalOutlineAsDefault) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    // The flag takes effect when the defaults are built, and the property set has already built
    // its own. They are therefore made again here.
    numbers->SetGenerateLegalOutlineAsDefault(true);
    numbers->InitOutlineStyles(false);
    ASSERT_EQ(numbers->InitGroupArray(1), 9);
    auto* level3 = dynamic_cast<TWPRTFNumberingStyle*>(numbers->GetGroupItem(3));
    EXPECT_EQ(level3->NumberText(), QStringLiteral("{1}.{2}.{3}."));
    EXPECT_EQ(level3->Indent(), 0);
    EXPECT_EQ(level3->Style(), wp_1);
}

TEST(NumberStyles, NumberTextPlaceholdersAndTexts) {
    TWPRTFProps props;
    auto* e = static_cast<TWPRTFNumberingStyle*>(props.NumberStyles()->Add(QString()));
    e->SetTextB(QStringLiteral("<"));
    e->SetTextA(QStringLiteral(">"));
    EXPECT_EQ(e->NumberText(), QStringLiteral("<>"));
    e->SetNumberText(QStringLiteral("{1}.{2}."));
    QString stored;
    ASSERT_TRUE(e->TextStyle()->AGetStringProp(WPAT_NumberTEXT, stored));
    // A placeholder {n} is stored as the single character with code n - 1, so {1} becomes
    // character 0. The expected text is joined from pieces because it starts with that null
    // character.
    EXPECT_EQ(stored, QString(QChar(0)) + QLatin1Char('.') + QChar(1) + QLatin1Char('.'));
    // The combined text replaces the texts before and after the number; both attributes have to
    // go, or the style would hold two competing forms.
    EXPECT_FALSE(e->TextStyle()->AHasAttrib(WPAT_NumberTEXTB));
    EXPECT_FALSE(e->TextStyle()->AHasAttrib(WPAT_NumberTEXTA));
    EXPECT_EQ(e->NumberText(), QStringLiteral("{1}.{2}."));
    // "{0}" and "{x}" are not placeholders.
    e->SetNumberText(QStringLiteral("{0}{x}{9}"));
    EXPECT_EQ(e->NumberText(), QStringLiteral("{0}{x}{9}"));

    e->SetLevelInGroup(2);
    // In a level 2 style, {2} is the style's own number. With nothing following it, the whole text
    // is kept in TextA, where character 1 stands for the placeholder.
    e->SetNumberText(QStringLiteral("Chapter {2}"));
    EXPECT_EQ(e->TextB(), QString());
    EXPECT_EQ(e->TextA(), QString(QStringLiteral("Chapter ")) + QChar(1));
    // With text on both sides of the style's own placeholder, the parts go to TextB and TextA and
    // no placeholder character is stored.
    e->SetNumberText(QStringLiteral("Teil {2}-"));
    EXPECT_EQ(e->TextB(), QStringLiteral("Teil "));
    EXPECT_EQ(e->TextA(), QStringLiteral("-"));
}

TEST(NumberStyles, PropertiesMapOntoAttributeCodes) {
    TWPRTFProps props;
    auto* e = static_cast<TWPRTFNumberingStyle*>(props.NumberStyles()->Add(QString()));
    const struct {
        TWPNumberStyle style;
        int32_t mode;
    } modes[] = {{wp_bullet, 24},  {wp_circle, 19}, {wp_1, 1},   {wp_lg_i, 2}, {wp_i, 3},
                 {wp_lg_a, 4},     {wp_a, 5},       {wp_1st, 6}, {wp_One, 7},  {wp_First, 8},
                 {wp_unicode, 15}, {wp_char, 16},   {wp_01, 23}};
    // The stored mode is a code of its own and not the enum value, so each style is checked in
    // both directions.
    for (const auto& m : modes) {
        e->SetStyle(m.style);
        EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_NumberMode, -1), m.mode) << m.style;
        EXPECT_EQ(e->Style(), m.style);
    }
    // Mode 9 belongs to none of the styles in the table and reads as wp_none. Setting wp_none
    // removes the attribute instead of storing a code.
    e->TextStyle()->ASet(WPAT_NumberMode, 9);
    EXPECT_EQ(e->Style(), wp_none);
    e->SetStyle(wp_none);
    EXPECT_FALSE(e->TextStyle()->AHasAttrib(WPAT_NumberMode));

    e->SetSize(12);
    // The attribute holds hundredths of a point, so 12 points become 1200, while Size() returns
    // whole points.
    EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_CharFontSize, 0), 1200);
    EXPECT_EQ(e->Size(), 12);
    e->SetIndent(250);
    e->Setindentleft(100);
    e->Setindentfirst(-100);
    EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_NumberINDENT, 0), 250);
    EXPECT_EQ(e->indentleft(), 100);
    EXPECT_EQ(e->indentfirst(), -100);
    e->SetUsePrev(true);
    e->SetIsAbstract(true);
    // UsePrev and IsAbstract share one attribute, with one bit each in 0x1002. Clearing the first
    // must leave the second, which the next steps check.
    EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_NumberFLAGS, 0), 0x1002);
    e->SetUsePrev(false);
    EXPECT_TRUE(e->IsAbstract());
    e->SetIsAbstract(false);
    EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_NumberFLAGS, 0), 0);
    e->SetFont(QStringLiteral("Symbol"));
    EXPECT_EQ(e->Font(), QStringLiteral("Symbol"));
    EXPECT_EQ(e->Number(), e->id());
    EXPECT_EQ(e->TextStyleVisual(), e->TextStyle());
}

TEST(NumberStyles, AddReadsTheTextFormNames) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    numbers->ClearStyles();
    // The digits after "OutSty" are the group and those after the underscore the id, here 2 and
    // 105. The second argument arrives in UsedBy.
    TWPRTFStyleElement* e = numbers->Add(QStringLiteral("OutSty2_105"), 0x4);
    EXPECT_EQ(e->id(), 105);
    EXPECT_EQ(e->Group(), 2);
    EXPECT_EQ(e->UsedBy(), 0x4u);
    // The id decides which element is meant, so no second one is made. As "NumSty_" names no
    // group, the existing element drops back to group 0.
    EXPECT_EQ(numbers->Add(QStringLiteral("NumSty_105")), e);
    EXPECT_EQ(e->Group(), 0);
    EXPECT_EQ(numbers->SelectedStyle(), e);
    try {
        numbers->Add(QStringLiteral("Heading"));
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Numberstyle name does not start with NumSty_"));
    }
    int32_t id = 0, group = 0;
    EXPECT_TRUE(WPParseNumberStyleName(QStringLiteral("OutSty12_7"), id, group));
    EXPECT_EQ(group, 12);
    EXPECT_EQ(id, 7);
    // The id has far more digits than a 32-bit integer can hold, so the name is rejected and not
    // cut short.
    EXPECT_FALSE(
        WPParseNumberStyleName(QStringLiteral("NumSty_99999999999999999999999"), id, group));
}

TEST(NumberStyles, OutlineStylesAndGroups) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    // Level 12 is limited to 9, so asking for level 9 of the group afterwards finds this same
    // element.
    TWPRTFNumberingStyle* l9 = numbers->AddOutlineStyle(2, 12);
    ASSERT_NE(l9, nullptr);
    EXPECT_EQ(l9->Group(), 2);
    EXPECT_EQ(l9->LevelInGroup(), 9);
    EXPECT_EQ(l9->TextStyle()->AGetDef(WPAT_NumberLevel, 0), 9);
    EXPECT_EQ(numbers->AddOutlineStyle(2, 9), l9);
    // Group 0 holds the single styles and cannot have outline levels.
    EXPECT_EQ(numbers->AddOutlineStyle(0, 1), nullptr);
    EXPECT_EQ(numbers->GetOutlineGroupId(l9->id()), 2);
    EXPECT_EQ(numbers->GetOutlineGroupId(99999), -1);

    std::array<TWPRTFNumberingStyle*, 9> levels{};
    // Groups 1 and 2 exist already, from the defaults and from the call above. The new abstract
    // group therefore becomes 3 and the group that uses it 4.
    const int32_t group = numbers->NewOutlineGroup({}, levels, 200);
    EXPECT_EQ(group, 4); // 3 is its abstract group
    EXPECT_EQ(numbers->_DefaultGroupNr, group);
    EXPECT_EQ(levels[3]->NumberText(), QStringLiteral("({4})"));
    EXPECT_EQ(levels[8]->NumberText(), QStringLiteral("{9}."));
    EXPECT_EQ(levels[1]->Style(), wp_a);
    EXPECT_EQ(levels[0]->Indent(), 200);
    EXPECT_EQ(levels[0]->TextStyle()->AGetDef(WPAT_Number_Abstract, 0), 3);
    // The nine abstract elements lie directly before the nine real ones, so the counterpart of a
    // level is nine positions back.
    EXPECT_TRUE(numbers->GetItem(levels[0]->Index() - 9)->IsAbstract());
    // Passing -1 selects the group in _DefaultGroupNr, which NewOutlineGroup has just set to its
    // own.
    EXPECT_EQ(numbers->InitGroupArray(-1), 9);
    EXPECT_EQ(numbers->GetGroupItem(1), levels[0]);
    // The abstract group's attributes show under the level's own.
    TWPTextStyle* inherited = levels[0]->TextStyleInherited();
    EXPECT_NE(inherited, levels[0]->TextStyle());
    EXPECT_TRUE(inherited->AHasAttrib(WPAT_NumberFLAGS));
    EXPECT_EQ(inherited->AGetDef(WPAT_NumberINDENT, 0), 200);

    std::array<TWPRTFNumberingStyle*, 9> legal{};
    numbers->NewOutlineGroup({wpNumLegal}, legal, 0);
    EXPECT_EQ(legal[2]->NumberText(), QStringLiteral("{1}.{2}.{3}."));
    EXPECT_EQ(numbers->FindBasicStyle(wp_circle, -1)->id(), 2);
    EXPECT_EQ(numbers->FindBasicStyle(wp_circle, 5), nullptr);
}

TEST(NumberStyles, AddNumberStyleFindsEqualStyles) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    // The texts are given in the order before, after: this style writes "1." in Arial with an
    // indent of 500 and a size of 11.
    const int32_t id = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."),
                                               QStringLiteral("Arial"), 500, 11, false, 0, 0);
    EXPECT_GT(id, 100);
    // Indent 0 and size 0 match any; the single style 3 has another indent.
    EXPECT_EQ(numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QStringLiteral("ARIAL"),
                                      0, 0, false, 0, 0),
              id);
    EXPECT_NE(numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QStringLiteral("Arial"),
                                      600, 0, false, 0, 0),
              id);
    EXPECT_NE(numbers->AddNumberStyle(wp_1, QString(), QStringLiteral(")"), QStringLiteral("Arial"),
                                      0, 0, false, 0, 0),
              id);

    // FindEqual of numbering styles: same group, level and attributes.
    auto* copy = static_cast<TWPRTFNumberingStyle*>(numbers->Add(QString()));
    // Copying the attributes makes the new element equal to the style found by id; changing its
    // level afterwards is enough to end the match.
    copy->TextStyle()->Assign(numbers->GetStyle(id)->TextStyle());
    EXPECT_EQ(numbers->FindEqual(copy, 999), numbers->GetStyle(id));
    copy->SetLevelInGroup(2);
    EXPECT_EQ(numbers->FindEqual(copy, 999), nullptr);
}

TEST(NumberStyles, ClearStylesSetsTheCounterAboveWhatRemains) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    numbers->ClearStyles();
    numbers->Add(QStringLiteral("NumSty_250"))->SetLocked({wpClearDoesNotDelete});
    numbers->Add(QStringLiteral("NumSty_260"));
    numbers->ClearStyles();
    ASSERT_EQ(numbers->Count(), 1);
    // Style 260 was not locked and is gone, so the counter follows 250, the highest id that
    // remains.
    EXPECT_EQ(numbers->Add(QString())->id(), 252); // counter 251, then incremented
    numbers->Items(0)->SetLocked({});
    numbers->Items(1)->SetLocked({});
    numbers->Add(QStringLiteral("NumSty_7"))->SetLocked({wpClearDoesNotDelete});
    numbers->ClearStyles();
    // The remaining id 7 does not pull the counter below its starting point; new ids still begin
    // at 101.
    EXPECT_EQ(numbers->Add(QString())->id(), 101);
}

TEST(NumberStyles, NumberStringsAndTheOutlineList) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    auto* roman = dynamic_cast<TWPRTFNumberingStyle*>(numbers->FindNumberStyle(wp_lg_i, 0));
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(roman->GetNumberString(4), QStringLiteral("IV."));
    // Both lists start with an entry of their own to show that GetOutlineList appends. Its result,
    // 1, counts the added groups and not the length of the list.
    QStringList list{QStringLiteral("vorher")};
    QList<int32_t> groups{7};
    EXPECT_EQ(numbers->GetOutlineList(list, groups), 1);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(groups, (QList<int32_t>{7, 1}));
    // Just the start is compared, which covers the first six levels; the texts of the last three
    // follow it.
    EXPECT_TRUE(list[1].startsWith(QStringLiteral("I. A. 1. a) (i) (a) (1) ")))
        << list[1].toStdString();
}

// Groups whose elements lie mixed in the collection: each group is listed
// once, in the order of its first element that is not abstract, with the
// first element of each of its levels (abstract ones too); groups already
// in the list, groups of abstract elements only and group 0 are left out.
TEST(NumberStyles, OutlineListOfMixedGroups) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    numbers->ClearStyles();
    struct Element {
        int32_t group, level;
        TWPNumberStyle style;
        bool abstract;
    };
    // Traced in this order, group 2 opens with an abstract element, so group 3 is listed first,
    // through the second entry. Group 2 follows through the third entry, and group 6 comes last.
    // Group 4 is abstract throughout, and group 5 is in the list beforehand.
    const Element elements[] = {
        {2, 1, wp_1, true},   {3, 2, wp_a, false},    {2, 2, wp_lg_i, false}, {0, 1, wp_1, false},
        {3, 1, wp_1, false},  {3, 1, wp_lg_a, false}, {4, 1, wp_1, true},     {5, 1, wp_1, false},
        {6, 12, wp_1, false}, {2, 3, wp_lg_a, false},
    };
    std::vector<TWPRTFNumberingStyle*> made;
    for (const Element& x : elements) {
        auto* e = dynamic_cast<TWPRTFNumberingStyle*>(numbers->Add(QString()));
        ASSERT_NE(e, nullptr);
        e->SetGroup(x.group);
        e->SetLevelInGroup(x.level);
        e->SetStyle(x.style);
        e->SetTextA(x.style == wp_a ? QStringLiteral(")") : QStringLiteral("."));
        e->SetIsAbstract(x.abstract);
        made.push_back(e);
    }
    QStringList list{QStringLiteral("vorher")};
    QList<int32_t> groups{5};
    EXPECT_EQ(numbers->GetOutlineList(list, groups), 3);
    EXPECT_EQ(groups, (QList<int32_t>{5, 3, 2, 6}));
    // Group 3 shows "1." and "a)"; its second level 1 element, "A.", is passed over. Group 2
    // includes its abstract level 1. Group 6 has just a level 12, outside 1 to 9, so its text is
    // empty.
    EXPECT_EQ(list, (QStringList{QStringLiteral("vorher"), QStringLiteral("1. a) "),
                                 QStringLiteral("1. I. A. "), QString()}));
    // The elements shown carry the text of their number 1, as InitGroupArray
    // leaves them; a level's second element and the groups not listed do not.
    const bool shown[] = {true, true, true, false, true, false, false, false, false, true};
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->_TmpLevelTextDefault, shown[i]) << i;
}

TEST(NumberStyles, NewGroupNumberIsAboveEveryGroupInAnyOrder) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    numbers->ClearStyles();
    numbers->Add(QStringLiteral("OutSty2_150"));
    numbers->Add(QStringLiteral("OutSty1_151"));
    // The size of the vector sets how many levels are made, here two.
    std::vector<TWPRTFNumberingStyle*> levels(2, nullptr);
    // Counting up in collection order would give 2, a group that exists.
    EXPECT_EQ(numbers->AddOutlineGroup(levels, 0), 3);
    EXPECT_TRUE(levels[1]->IsAbstract());
    EXPECT_EQ(levels[1]->LevelInGroup(), 2);
    // Here the attribute is one less than LevelInGroup, whereas an element from AddOutlineStyle
    // has the same number in both. Code that reads one must not assume the other.
    EXPECT_EQ(levels[1]->TextStyle()->AGetDef(WPAT_NumberLevel, -1), 1);
}

TEST(NumberStyles, ElementAppliesItsIndents) {
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    ASSERT_EQ(numbers->InitGroupArray(1), 9);
    auto* level3 = dynamic_cast<TWPRTFNumberingStyle*>(numbers->GetGroupItem(3));
    // A bare text style stands in for the paragraph, so the two indents read below can only come
    // from ApplyIndents.
    TWPTextStyle par(&props);
    EXPECT_TRUE(level3->ApplyIndents(&par));
    // Levels 1 to 3 contribute 360 each, which gives 1080. The first line is then set back by the
    // level's own 360, so the number hangs to the left of the text.
    EXPECT_EQ(par.AGetDef(WPAT_IndentLeft, 0), 3 * 360); // its own step and two above
    EXPECT_EQ(par.AGetDef(WPAT_IndentFirst, 0), -360);
    EXPECT_FALSE(level3->ApplyIndents(nullptr));
}
