/*
 * Checks the attribute set, which keeps each attribute as one 32-bit word with the code in the top
 * byte and a signed 24-bit value below. Fonts, colours, strings and styles are stored as numbers
 * into the tables of the TWPRTFProps that the set was created with, so a number has a meaning only
 * together with those tables. Writing passes through the source template, records undo and moves
 * the attribute generation. Reading starts at the set or its template and, depending on the method
 * called, goes on to a parent or along the chain of base styles.
 */
#include "engine/model/attr_cache.h"
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <cstring>
#include <vector>

using namespace verbora;

namespace {

// A document that only records what the model asks it to record.
class RecordingDocument : public TWPDocumentLink {
public:
    // One undo request. The style pointer is only compared with an address and never followed.
    struct Entry {
        TWPTextStyle* style;
        TWPUndoType type;
        TWPUndoKind kind;
    };
    // Notes the call without saving any attribute values, so a test can count the requests and
    // check their type.
    void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind, int,
                          bool) override {
        entries.push_back({aStyle, Typ, Kind});
    }
    void MarkAllForReformat() override { ++reformats; }
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    std::vector<Entry> entries;
    std::vector<int> messages;
    int reformats = 0;
};

// Returns the packed form of the single attribute in a set. The count is checked without stopping,
// because a function with a result cannot use the fatal form; if the set is empty, the call goes
// on with code 0 and value 0.
uint32_t OnlyWord(TWPTextStyle& s) {
    uint8_t code = 0;
    int32_t value = 0;
    EXPECT_EQ(s._AGetWPAT_Count(), 1);
    s._AGetWPAT_GetValue(0, code, value);
    return WPAttrWord(code, value);
}

} // namespace

TEST(AttrCodes, TableRowsThatMatter) {
    struct Row {
        int code;
        const char* name;
        const char* abr;
        TWPExpectedValueForCode exp;
    };
    // Abbreviations are not unique: 94 and 158 share "ParKeepN", 166 and 167 share "resO". Code
    // and abbreviation therefore cannot be converted freely in both directions. The space at the
    // end of the name of code 142 belongs to the name.
    const Row rows[] = {
        {1, "CharFont", "cF", wpexFONT},
        {3, "CharFontSize", "cS", wpexPT},
        {17, "IndentLeft", "IL", wpexTW},
        {36, "NumberTEXT", "NT", wpexSTRING},
        {42, "NumberFONTColor", "NFC", wpexPT}, // a colour index written as a plain number
        {69, "BorderWidthB", "brEB", wpexInteger},
        {94, "ParKeepN", "ParKeepN", wpexInteger},
        {113, "Boy_ZIndex", "bxZ", wpexInteger},
        {142, "LINENUM_START ", "LINENUM_START", wpexInteger},
        {158, "paresC", "ParKeepN", wpexInteger},
        {166, "paresO", "resO", wpexInteger},
        {167, "paresP", "resO", wpexInteger},
        {175, "COLWIDTH_PC", "clWpc", wpexPERCENT},
        {179, "CellRes2", "cResB", wpexInteger},
    };
    for (const Row& r : rows) {
        // Codes count from 1 while the array counts from 0, so code 0 has no row. The check for
        // null must be fatal, since the lines after it read through the pointer.
        const TWPCodeNameRec* rec = WPCodeNameRec(r.code);
        ASSERT_NE(rec, nullptr) << r.code;
        EXPECT_STREQ(rec->name, r.name) << r.code;
        EXPECT_STREQ(rec->abr, r.abr) << r.code;
        EXPECT_EQ(rec->exp, r.exp) << r.code;
    }
    EXPECT_EQ(WPCodeNameRec(0), nullptr);
    EXPECT_EQ(WPCodeNameRec(180), nullptr);
    // No code of the table uses the Boolean kind, and every row has names.
    for (int c = 1; c <= WPAT_CodeCount; ++c) {
        EXPECT_NE(WPCodeNames[c - 1].exp, wpexBOOL) << c;
        EXPECT_GT(std::strlen(WPCodeNames[c - 1].name), 0u) << c;
        EXPECT_GT(std::strlen(WPCodeNames[c - 1].abr), 0u) << c;
    }
    EXPECT_EQ(WPAT_IndentLeft, 17);
    EXPECT_EQ(WPAT_LINENUM_START, 142);
    EXPECT_EQ(WPSTYNames[10].mask, 0x2000);
}

TEST(AttrCodes, TemplateFollowingCodes) {
    // These codes always stay in the paragraph's own set. Every other byte value follows the
    // template, including 0 and the numbers beyond the name table.
    const int own[] = {59, 92, 93, 94, 126, 150, 168, 169};
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        const bool expectedOwn = std::find(std::begin(own), std::end(own), c) != std::end(own);
        EXPECT_EQ(WPAttrFollowsTemplate(uint8_t(c)), !expectedOwn) << c;
    }
}

// Code 17 is 0x11 and 720 is 0x2D0, which makes the word 0x110002D0. ASet answers with the value
// it replaced, and with 0 both when the code was absent and when a positive value did not change.
TEST(TextStyle, AttributeWordsAndReturnValues) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_EQ(s.ASet(17, 720), 0);
    EXPECT_EQ(OnlyWord(s), 0x110002D0u);
    EXPECT_EQ(s.ASet(17, 720), 0);
    EXPECT_EQ(OnlyWord(s), 0x110002D0u);
    EXPECT_EQ(s.ASet(17, 1440), 720);

    TWPTextStyle n(&props);
    // -2 is kept in its low 24 bits, 0xFFFFFE, and AGet extends the sign again when reading.
    EXPECT_EQ(n.ASet(11, -2), 0);
    EXPECT_EQ(OnlyWord(n), 0x0BFFFFFEu);
    int32_t v = 0;
    ASSERT_TRUE(n.AGet(11, v));
    EXPECT_EQ(v, -2);
    // The old value comes back unsigned, and a negative value is always rewritten.
    EXPECT_EQ(n.ASet(11, -2), 0xFFFFFE);
    EXPECT_EQ(OnlyWord(n), 0x0BFFFFFEu);

    TWPTextStyle big(&props);
    // 8388608 is 0x800000, exactly the sign bit of the 24-bit value, and so reads back negative.
    // The highest value that survives is 8388607.
    big.ASet(17, 8388608);
    ASSERT_TRUE(big.AGet(17, v));
    EXPECT_EQ(v, -8388608);
    big.ASet(18, 0x12345678); // only the low 24 bits are kept
    EXPECT_EQ(big.AGetDef(18, 0), 0x345678);
}

TEST(TextStyle, CodesBeyondTheTableAreStoredLikeAnyOther) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // Three times the code gives each attribute a value of its own, so a mix-up between the codes
    // would show.
    for (int code : {180, 181, 182, 214, 215}) {
        s.ASet(uint8_t(code), code * 3);
        EXPECT_EQ(s.AGetDef(uint8_t(code), -1), code * 3) << code;
    }
    // Code 181 is accepted as a string code although the name table has no row for it. The number
    // stored by the loop is replaced by the number of the text.
    s.ASetStringProp(181, QStringLiteral("Standard"));
    EXPECT_EQ(s.AGetDefStringProp(181, QString()), QStringLiteral("Standard"));
}

TEST(TextStyle, CodeZeroIsNeverStored) {
    // A word of code 0 would be written in the raw text form and dropped
    // when that text is read again.
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_EQ(s.ASet(0, 10), 0);
    s.ASetAdd(0, 3);
    s.AInc(0, 5, 0);
    EXPECT_EQ(s.AGetDef(0, -1), -1);
    // The raw text is empty, so none of the three ways of writing has left a word behind.
    EXPECT_EQ(s.AGetWPSS(false, true, true, true, false), QByteArray());
    s.ASet(17, 720);
    s.ASet(0, 4);
    // The set is no longer empty here, and code 0 must still not be added behind the existing
    // word.
    EXPECT_EQ(OnlyWord(s), 0x110002D0u);
}

TEST(TextStyle, LookupPrefersTheLastWord) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(17, 100);
    s.ASet(18, 5);
    // Readers may append a code twice; the word nearest the end counts.
    s.ASetUndefinedParSettingsToNull(&s, -1, -1); // adds nothing: all present
    EXPECT_EQ(s._AGetWPAT_Count(), 2);
    TWPTextStyle other(&props);
    other.ASet(17, 300);
    // Merging with overwrite changes the word of code 17 in place, so the count stays at 2.
    s.AMerge(&other, true);
    EXPECT_EQ(s.AGetDef(17, 0), 300);
    EXPECT_EQ(s._AGetWPAT_Count(), 2);
}

// The attribute generation stays while nothing changes and moves on with
// each change that a look at it lies between, however many came together.
TEST(TextStyle, AttributeGenerationMovesWithEachChange) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    uint64_t seen = WPAttrGeneration();
    EXPECT_EQ(WPAttrGeneration(), seen);
    // The third entry makes three changes and the fourth deletes two codes before the generation
    // is looked at again. The test asks only that the number differs from the last one seen, not
    // by how much.
    const std::vector<std::function<void()>> changes = {
        [&] { s.ASet(17, 100); },
        [&] { s.ASet(17, 200); },
        [&] { s.ASet(18, 1), s.ASet(19, 2), s.ADel(18); },
        [&] {
            s.ADelAllIn({17, 19});
        },
        [] { WPAttrGenerationBump(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        const uint64_t now = WPAttrGeneration();
        EXPECT_NE(now, seen) << i;
        // Asking for the generation must not move it.
        EXPECT_EQ(WPAttrGeneration(), now) << i;
        seen = now;
    }
    s.ASet(20, 5);
    seen = WPAttrGeneration();
    // Writing the same value leaves the generation alone, although an undo entry is recorded even
    // then.
    s.ASet(20, 5); // the same value: no change
    EXPECT_EQ(WPAttrGeneration(), seen);
}

// ADelAllIn takes the last word of each listed code, one word per
// mention, and leaves the order of the others.
TEST(TextStyle, DeleteAllInTakesTheLastWordOfEachListedCode) {
    // Words as a reader leaves them, a code perhaps twice.
    struct ReadStyle : TWPTextStyle {
        using TWPTextStyle::TWPTextStyle;
        // Writes straight into the word list. ASet would replace the first word of a code, so it
        // could never create the double entries this test needs.
        void Append(uint8_t code, int32_t value) { FParAttrVal.push_back(WPAttrWord(code, value)); }
    };
    TWPRTFProps props;
    using Pairs = std::vector<std::pair<int, int>>; // code, value
    struct Case {
        Pairs words;
        std::initializer_list<uint8_t> codes;
        Pairs left;
    };
    // With the words 17=1, 18=2, 17=3, naming 17 once removes only the 3 at the end and makes the
    // older 1 visible again. Naming it twice removes both. Codes that are absent, such as 40, do
    // no harm.
    const Case cases[] = {
        {{{17, 1}, {18, 2}, {19, 3}}, {18}, {{17, 1}, {19, 3}}},
        {{{17, 1}, {18, 2}, {17, 3}}, {17}, {{17, 1}, {18, 2}}},
        {{{17, 1}, {18, 2}, {17, 3}}, {17, 17}, {{18, 2}}},
        {{{17, 1}, {18, 2}, {17, 3}}, {18, 17, 40}, {{17, 1}}},
        {{{17, 1}, {200, 2}, {65, 3}, {1, 4}}, {1, 200, 65, 64}, {{17, 1}}},
        {{{17, 1}}, {17}, {}},
        {{{17, 1}}, {}, {{17, 1}}},
        {{}, {17}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ReadStyle s(&props);
        for (const auto& [code, value] : c.words)
            s.Append(uint8_t(code), value);
        s.ADelAllIn(c.codes);
        Pairs left;
        // Collects what is left in stored order, so a changed order would fail as well as a wrong
        // selection.
        for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
            uint8_t code = 0;
            int32_t value = 0;
            ASSERT_TRUE(s._AGetWPAT_GetValue(i, code, value));
            left.emplace_back(code, value);
        }
        EXPECT_EQ(left, c.left);
    }
}

// Writes one value per row and checks that it ends up in exactly one of the two sets, the template
// or the paragraph. Reading through the paragraph finds it in either case.
TEST(TextStyle, TemplateRuleAndParentChain) {
    TWPRTFProps props;
    struct Case {
        const char* what;
        uint8_t code;
        bool ignoreTemplate;
        bool changesTemplate;
    };
    const Case cases[] = {
        {"indent follows the template", 17, false, true},
        {"keep-together stays with the paragraph", 93, false, false},
        {"name stays with the paragraph", 150, false, false},
        {"ignore-template keeps every code", 17, true, false},
    };
    for (const Case& c : cases) {
        TWPTextStyle templ(&props), par(&props);
        par.SetSourceTemplate(&templ);
        if (c.ignoreTemplate) par.AIgnoreTemplateProp();
        par.ASet(c.code, 7);
        EXPECT_EQ(templ.AHasAttrib(c.code), c.changesTemplate) << c.what;
        EXPECT_EQ(par._AGetWPAT_Count() == 1, !c.changesTemplate) << c.what;
        // Reading goes the same way as writing.
        EXPECT_EQ(par.AGetDef(c.code, 0), 7) << c.what;
    }

    // The parent chain wins over the own value in AGet, never in AGetDef.
    TWPTextStyle parent(&props), child(&props);
    parent.ASet(8, 3);
    child.ASet(8, 5);
    // The callback names the parent of a set. It answers null for everything but the child, and
    // that ends the chain after one step.
    child.SetOnTextStyleGetParent([&](TWPTextStyle* sender, int, TWPTextStyle*& p) {
        p = sender == &child ? &parent : nullptr;
    });
    int32_t v = 0;
    ASSERT_TRUE(child.AGet(8, v));
    // The parent's 3 hides the child's own 5 here, while AGetDef does not ask the parent and
    // returns 5.
    EXPECT_EQ(v, 3);
    EXPECT_EQ(child.AGetDef(8, 0), 5);
    ASSERT_TRUE(child.AGet(9, v) == false);
    // A parent chain that loops ends instead of hanging.
    parent.SetOnTextStyleGetParent([&](TWPTextStyle*, int, TWPTextStyle*& p) { p = &child; });
    EXPECT_FALSE(child.AGet(10, v));
}

TEST(TextStyle, SelfTemplateIsATextstructureProblem) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.SetSourceTemplate(&s);
    int32_t v = 0;
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too.
    try {
        s.AGet(17, v);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Textstructure problem"));
    }
    EXPECT_EQ(s.SourceTemplate(), nullptr);
    // Writing through a self template fails the same way instead of recursing.
    s.SetSourceTemplate(&s);
    EXPECT_THROW(s.ASet(17, 1), EWPException);
    // The exception comes before anything is stored.
    EXPECT_EQ(s._AGetWPAT_Count(), 0);
}

// Runs the changing methods one after another on the same set, so later expectations depend on
// what earlier steps left behind.
TEST(TextStyle, ChangingOperations) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(17, 1);
    s.ADel(17);
    EXPECT_EQ(s._AGetWPAT_Count(), 0);
    s.ADel(18); // absent: nothing
    EXPECT_EQ(s._AGetWPAT_Count(), 0);

    s.ASetDel(90, 1); // absent: not added
    EXPECT_FALSE(s.AHasAttrib(90));
    // On an absent code the bits are simply stored. Then 5 with 2 added is 7, and taking 1 away
    // leaves 6.
    s.ASetAdd(90, 0x5);
    EXPECT_EQ(s.AGetDef(90, 0), 0x5);
    s.ASetAdd(90, 0x2);
    s.ASetDel(90, 0x1);
    EXPECT_EQ(s.AGetDef(90, 0), 0x6);

    s.AInc(20, 100, 0);
    // 100 - 300 would be -200, but the value stops at 0. The next step therefore counts from 0 and
    // gives 50, not -150.
    s.AInc(20, -300, 0);
    EXPECT_EQ(s.AGetDef(20, -1), 0);
    s.AInc(20, 50, 0);
    EXPECT_EQ(s.AGetDef(20, -1), 50);

    // Turning on 0x10 and 0x01 and then turning 0x10 off leaves 0x01; the call with tsIgnore
    // changes nothing.
    s.ASetFlag(127, 0x10, tsTRUE);
    s.ASetFlag(127, 0x01, tsTRUE);
    s.ASetFlag(127, 0x10, tsFALSE);
    s.ASetFlag(127, 0x01, tsIgnore);
    EXPECT_EQ(s.AGetDef(127, 0), 0x01);
    EXPECT_EQ(s.AGetFlag(127, 0x01), tsTRUE);
    EXPECT_EQ(s.AGetFlag(127, 0x10), tsFALSE);
    // A missing attribute answers tsIgnore, which tells "not decided" from a bit that is stored as
    // off.
    EXPECT_EQ(s.AGetFlag(126, 0x10), tsIgnore);

    // The second value is the neutral one. Asking for it stores nothing, while 9 differs from it
    // and is kept.
    s.ASetNeutral(21, 0);
    EXPECT_FALSE(s.AHasAttrib(21));
    s.ASetNeutral(21, 9);
    EXPECT_EQ(s.AGetDef(21, 0), 9);

    // Code 99 was never set; listing it has no effect on the others.
    s.ADelAllIn({90, 20, 99});
    EXPECT_FALSE(s.AHasAttrib(90));
    EXPECT_FALSE(s.AHasAttrib(20));
    s.ASet(3, 1200);
    s.ASet(8, 2);
    s.AClearCharAttr();
    EXPECT_FALSE(s.AHasAttrib(3));
    EXPECT_TRUE(s.AHasAttrib(21));
    // The range from 20 to 30 takes code 21 with it, while code 127 lies outside and stays.
    s.ADelAllFromTo(20, 30);
    EXPECT_FALSE(s.AHasAttrib(21));
    EXPECT_TRUE(s.AHasAttrib(127));
}

// Two attributes hold the styles: the mask says which bits are decided and the other word which of
// them are on. Off and undecided are therefore different answers.
TEST(TextStyle, CharStyleBits) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD), tsIgnore);
    s.ASetCharStyle(false, WPSTY_BOLD);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD), tsFALSE);
    s.ASetCharStyle(true, WPSTY_BOLD);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD), tsTRUE);
    s.ASetCharStyle(true, WPSTY_ITALIC);
    // A question for several bits is true only if all of them are on.
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD | WPSTY_ITALIC), tsTRUE);
    // tsIgnore takes back the decision and does not switch italic off. Asked together with bold,
    // the undecided bit makes the answer tsFALSE, not tsIgnore.
    s.ASetCharStyle(tsIgnore, WPSTY_ITALIC);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_ITALIC), tsIgnore);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD | WPSTY_ITALIC), tsFALSE);

    uint16_t on = 0, mask = 0;
    ASSERT_TRUE(s.AGetStylesEx(on, mask));
    EXPECT_EQ(on, WPSTY_BOLD);
    EXPECT_EQ(mask, WPSTY_BOLD);
    TWPTextStyle none(&props);
    EXPECT_FALSE(none.AGetStylesEx(on, mask));
}

TEST(TextStyle, CopyAndMerge) {
    TWPRTFProps props;
    TWPTextStyle wide(&props);
    for (int c = 1; c <= 255; ++c)
        wide.ASet(uint8_t(c), c);
    TWPTextStyle many(&props);
    many.ACopy(&wide, 0, 255);
    // Asking for codes from 0 to 255 yields 255 words, since code 0 is never stored.
    EXPECT_EQ(many._AGetWPAT_Count(), 255);
    TWPTextStyle part(&props);
    part.ASet(200, 1);
    part.ACopy(&wide, 17, 19);
    // Copying replaces the whole content, so code 200 disappears although it lies outside the
    // range copied.
    EXPECT_EQ(part._AGetWPAT_Count(), 3);
    EXPECT_FALSE(part.AHasAttrib(200));

    // Merge without overwrite: own values stay, style bits combine.
    TWPTextStyle a(&props), b(&props);
    a.ASet(17, 100);
    a.ASet(WPAT_CharStyleMask, WPSTY_BOLD);
    a.ASet(WPAT_CharStyleON, 0);
    b.ASet(17, 200);
    b.ASet(18, 300);
    b.ASet(WPAT_CharStyleMask, WPSTY_BOLD | WPSTY_ITALIC);
    b.ASet(WPAT_CharStyleON, WPSTY_BOLD | WPSTY_ITALIC);
    a.AMerge(&b, false);
    EXPECT_EQ(a.AGetDef(17, 0), 100);
    EXPECT_EQ(a.AGetDef(18, 0), 300);
    EXPECT_EQ(a.AGetDef(WPAT_CharStyleMask, 0), WPSTY_BOLD | WPSTY_ITALIC);
    // Bold was decided off here and stays off; italic comes in.
    EXPECT_EQ(a.AGetDef(WPAT_CharStyleON, 0), WPSTY_ITALIC);
    a.AMerge(&b, true);
    EXPECT_EQ(a.AGetDef(17, 0), 200);

    // An empty set merging the whole range becomes a copy but keeps its tab stops.
    TWPTextStyle empty(&props);
    empty.AMerge(&b);
    EXPECT_TRUE(empty.AIsEqual(&b));
    // The state that protects the tab stops must not stay on after the merge.
    EXPECT_FALSE(empty.State().contains(wpstystateProtectTabs));

    // The sets for the deleting methods: d holds 17=1, 18=2, 19=3 and e holds 18=2, 19=4. So one
    // code is missing from e, one is equal and one differs.
    TWPTextStyle d(&props);
    d.ASet(17, 1);
    d.ASet(18, 2);
    d.ASet(19, 3);
    TWPTextStyle e(&props);
    e.ASet(18, 2);
    e.ASet(19, 4);
    TWPTextStyle d2(&props);
    d2.Assign(&d);
    // Goes by code alone: 18 and 19 are removed whatever their values, and 17 is left.
    d2.ADelAllDefinedIn(&e);
    EXPECT_EQ(d2._AGetWPAT_Count(), 1);
    TWPTextStyle d3(&props);
    d3.Assign(&d);
    // Goes by code and value: the equal 18 is removed, the differing 19 stays.
    d3.ADeleteEqualSettings(&e);
    EXPECT_FALSE(d3.AHasAttrib(18));
    EXPECT_TRUE(d3.AHasAttrib(19));
    TWPTextStyle d4(&props);
    d4.Assign(&d);
    // The opposite choice. Code 17 counts as different because e does not have it, so only 18
    // remains.
    d4.ADeleteDifferentSettings(&e);
    EXPECT_EQ(d4._AGetWPAT_Count(), 1);
    EXPECT_TRUE(d4.AHasAttrib(18));
    TWPTextStyle d5(&props);
    // The -1 leaves the range open at the top. Codes 18 and 19 of d are added with value 0, and 17
    // lies below the range.
    d5.ASetUndefinedParSettingsToNull(&d, 18, -1);
    EXPECT_EQ(d5._AGetWPAT_Count(), 2);
    EXPECT_EQ(d5.AGetDef(18, -1), 0);
}

TEST(TextStyle, UndoIsRecordedBeforeEveryChange) {
    TWPRTFProps props;
    RecordingDocument doc;
    props._UNDO_RTF_DATA = &doc;
    TWPTextStyle s(&props);
    s.ADel(17); // even on an empty set
    s.ASet(17, 720);
    s.ASet(17, 720); // unchanged: still recorded
    s.ASetAdd(90, 1);
    s.ASetDel(90, 1);
    s.ADelAllIn({17});
    s.ADelAllFromTo(1, 16);
    TWPTextStyle other(&props);
    s.ACopy(&other, 0, 255);
    s.AMerge(&other);
    // Each of the nine calls makes exactly one entry, even those that touch a whole range of codes
    // and those that find nothing to change.
    ASSERT_EQ(doc.entries.size(), 9u);
    for (const auto& e : doc.entries) {
        EXPECT_EQ(e.style, &s);
        EXPECT_EQ(e.type, wpuUpdateAttr);
        EXPECT_EQ(e.kind, wputChangeAttributes);
    }
    // Reading records nothing.
    int32_t v = 0;
    s.AGet(17, v);
    s.AGetDef(17, 0);
    EXPECT_EQ(doc.entries.size(), 9u);
    // Disconnects the document, which is declared after the tables and so is destroyed before
    // them.
    props._UNDO_RTF_DATA = nullptr;
}

TEST(TextStyle, ColoursFontsAndStrings) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // RGB 0 is black and gets its palette number 15, so a stored 0 is free to mean something else.
    // A colour that is not in the table yet is appended and takes number 16.
    s.ASetColor(8, 0);
    EXPECT_EQ(s.AGetDef(8, -1), 15);
    EXPECT_EQ(s.AGetColor(8), 0);
    s.ASetColor(8, 0x123456);
    EXPECT_EQ(s.AGetDef(8, -1), 16);
    EXPECT_EQ(s.AGetColor(8), 0x123456);
    // "No colour" removes the attribute instead of storing a number, and an absent attribute reads
    // as "no colour".
    s.ASetColor(8, clNoColor);
    EXPECT_FALSE(s.AHasAttrib(8));
    EXPECT_EQ(s.AGetColor(8), clNoColor);

    s.ASetFontName(QStringLiteral("Times New Roman"));
    // Adding a name that is already in the table returns its existing number, which is how the
    // stored value is checked here.
    EXPECT_EQ(s.AGetDef(1, -1), s.RTFProps()->AddFontName(QStringLiteral("Times New Roman")));
    EXPECT_GT(s.AGetDef(1, -1), 0);
    EXPECT_EQ(s.AGetFontName(), QStringLiteral("Times New Roman"));
    s.ASetFontName(QString());
    EXPECT_FALSE(s.AHasAttrib(1));

    s.SetWPATName(QStringLiteral("Feld1"));
    s.SetWPATCaption(QStringLiteral("Überschrift"));
    EXPECT_EQ(s.WPATName(), QStringLiteral("Feld1"));
    EXPECT_EQ(s.WPATCaption(), QStringLiteral("Überschrift"));
    s.SetWPATName(QString());
    EXPECT_FALSE(s.AHasAttrib(150));

    // Only string codes can hold text. Code 8 is a colour, and a table number for a text stored
    // there would later be read as a colour number.
    try {
        s.ASetStringProp(8, QStringLiteral("x"));
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("8 is is not a string property number!"));
    }
    QString text;
    EXPECT_THROW(s.AGetStringProp(17, text), EWPException);
    // Code 34 is a string code that is just not set, so the answer is false and no exception.
    EXPECT_FALSE(s.AGetStringProp(34, text));
}

TEST(TextStyle, NameAndEquality) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.SetName(QStringLiteral("Heading=Level 1"));
    // The first part of a name ends at the equals sign.
    EXPECT_EQ(s.NameFirstPart(), QStringLiteral("Heading"));
    // The flag is joined to the existing properties so that none of them is lost. Once it is set,
    // the name is locked.
    s.SetStyleProps(s.StyleProps() | TWPTextStylePropsSet{wpstyDontChangeName});
    try {
        s.SetName(QStringLiteral("x"));
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Name cannot be modified"));
    }

    // String codes compare by text, so sets on different tables can be equal.
    TWPRTFProps other;
    // Takes up a number in the second string table first, so the same text gets different numbers
    // in the two tables. Comparing the raw words would call the sets different.
    other.AStringToNumber(QStringLiteral("filler"));
    TWPTextStyle a(&props), b(&other);
    a.ASetStringProp(34, QStringLiteral("Teil "));
    b.ASetStringProp(34, QStringLiteral("Teil "));
    EXPECT_NE(a.AGetDef(34, 0), b.AGetDef(34, 0));
    EXPECT_TRUE(a.AIsEqual(&b));
    b.ASet(17, 1);
    EXPECT_FALSE(a.AIsEqual(&b));
    EXPECT_FALSE(a.AIsEqual(nullptr));
}

TEST(TextStyle, BaseStylesAndInheritance) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    TWPRTFStyleElement* normal = styles->Add(QStringLiteral("Normal"));
    TWPRTFStyleElement* heading = styles->Add(QStringLiteral("Heading 1"));
    // The chain runs from the paragraph to "Heading 1" and on to "Normal". The indent and the
    // border flags exist only at its far end.
    normal->TextStyle()->ASet(17, 360);
    normal->TextStyle()->ASet(90, 15);
    heading->TextStyle()->ASetBaseStyle(normal->id());
    heading->TextStyle()->ASet(20, 240);

    TWPTextStyle par(&props);
    par.SetStyle(heading->id());
    int32_t v = 0;
    // AGet does not look at styles, while AGetInherited follows the chain and finds 360 two steps
    // away.
    EXPECT_FALSE(par.AGet(17, v));
    ASSERT_TRUE(par.AGetInherited(17, v));
    EXPECT_EQ(v, 360);
    EXPECT_EQ(par.AGetDefInherited(20, 0), 240);
    EXPECT_EQ(par.AGetDefOrStyle(17, -1), 360);
    // The mark sits in bit 22, so a caller has to mask it out before using the value as flags. A
    // value of the paragraph itself, as below, comes without it.
    EXPECT_EQ(par.AGetDefOrStyle(90, -1), 15 | 0x400000); // marked as coming from a style
    par.ASet(90, 3);
    EXPECT_EQ(par.AGetDefOrStyle(90, -1), 3);
    EXPECT_EQ(par.ABaseStyleName(), QStringLiteral("Heading 1"));
    // The style's 15 has this bit, but the paragraph's own 3 hides the whole value, not single
    // bits.
    EXPECT_EQ(par.AGetFlagInherited(90, 4), tsFALSE);

    // A depth of one style only sees the direct style.
    int depth = 1;
    EXPECT_FALSE(heading->TextStyle()->AGetInheritedSave(17, v, depth));

    // A base style that would close a loop is refused.
    normal->TextStyle()->SetABaseStyle(heading->TextStyle());
    EXPECT_EQ(normal->TextStyle()->Style(), 0);
    normal->TextStyle()->SetABaseStyleName(QStringLiteral("Heading 1"));
    EXPECT_EQ(normal->TextStyle()->Style(), 0);
    // A set whose base style is itself forgets it on reading.
    normal->TextStyle()->ASetBaseStyle(normal->id());
    EXPECT_EQ(normal->TextStyle()->ABaseStyle(), nullptr);
    EXPECT_EQ(normal->TextStyle()->Style(), 0);

    // Styles clear what they define when asked to.
    TWPTextStyle p2(&props);
    p2.ASet(20, 1);
    p2.ASet(3, 1000);
    heading->TextStyle()->ASet(3, 1400);
    // The first switch clears the paragraph attributes the style defines, the second one its
    // character attributes. The spacing in code 20 goes here and the font size only with the next
    // call.
    p2.SetStyle(heading, true, false);
    EXPECT_FALSE(p2.AHasAttrib(20));
    EXPECT_TRUE(p2.AHasAttrib(3));
    // The style is found by name without regard to upper and lower case.
    p2.SetStyle(QStringLiteral("heading 1"), false, true);
    EXPECT_FALSE(p2.AHasAttrib(3));
    p2.SetStyle(0);
    EXPECT_EQ(p2.Style(), 0);
}

TEST(TextStyle, AssignAcrossFormatTablesRecreatesIndexes) {
    TWPRTFProps a, b;
    // Fills the target's tables first, so that the same font, colour, text and style get other
    // numbers there. Copying the words unchanged would point at the wrong entries.
    b.AddFontName(QStringLiteral("Courier New"));
    b.AddColor(0x00FF99);
    b.AStringToNumber(QStringLiteral("occupied"));
    a.ParStyles()->Add(QStringLiteral("Basis"));
    b.ParStyles()->Add(QStringLiteral("Filler"));
    b.ParStyles()->Add(QStringLiteral("Basis"));

    TWPTextStyle src(&a), dst(&b);
    src.SetName(QStringLiteral("Zitat"));
    src.ASetFontName(QStringLiteral("Liberation Serif"));
    src.ASetColor(8, 0x123456);
    src.ASetColor(9, 0); // black
    src.ASet(14, 0);     // underline in text colour
    src.ASetStringProp(34, QStringLiteral("Teil "));
    src.ASet(17, 720);
    src.ASetBaseStyle(a.ParStyles()->GetID(QStringLiteral("Basis")));
    dst.ASet(18, 99); // cleared by the assignment
    dst.Assign(&src);

    EXPECT_EQ(dst.AGetFontName(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(dst.AGetColor(8), 0x123456);
    // Black is translated into the black entry of the target's palette, while the plain 0 of the
    // underline colour stays 0 and keeps its own meaning.
    EXPECT_EQ(dst.AGetDef(9, -1), b.BlackColorIndex);
    EXPECT_EQ(dst.AGetDef(14, -1), 0);
    EXPECT_EQ(dst.AGetDefStringProp(34, QString()), QStringLiteral("Teil "));
    EXPECT_EQ(dst.AGetDef(17, 0), 720);
    EXPECT_FALSE(dst.AHasAttrib(18));
    EXPECT_EQ(dst.Name(), QStringLiteral("Zitat"));
    // The base style is found again by its name, because "Basis" is the first style in one
    // collection and the second in the other.
    EXPECT_EQ(dst.ABaseStyleName(), QStringLiteral("Basis"));
}

TEST(TextStyle, BorderHashIsCachedUntilBordersChange) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    EXPECT_EQ(s.ABorderHash(), 0);
    s.ASet(17, 100);
    EXPECT_EQ(s.ABorderHash(), 0); // no border line bit
    s.ASet(90, 0x0F);
    const int32_t h1 = s.ABorderHash();
    EXPECT_NE(h1, 0);
    // The indent takes part in the hash as soon as border lines exist. Changing it marks the
    // cached value as out of date, and the next call computes it again and clears the mark.
    s.ASet(17, 200);
    EXPECT_TRUE(s.StyleProps().contains(wpstyNeedAUpdate));
    EXPECT_NE(s.ABorderHash(), h1);
    EXPECT_FALSE(s.StyleProps().contains(wpstyNeedAUpdate));
}

TEST(TextStyle, CharacterRecordConversions) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_CharStyleMask, WPSTY_BOLD);
    s.ASet(WPAT_CharStyleON, 0);
    TWPCharAttr rec;
    rec.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
    rec.SetCode(WPAT_CharStyleON, WPSTY_BOLD);
    // The last argument allows overwriting, the one before it brings in the base styles.
    s.AGetCharProps(rec, false, true);
    // A code 7 of 0 does not switch bold off here.
    EXPECT_EQ(rec.Value(WPAT_CharStyleON), WPSTY_BOLD);

    TWPTextStyle t(&props);
    t.ASet(WPAT_CharFontSize, 1200);
    t.ASet(WPAT_CharLevel, -2);
    t.ASetCharStyle(true, WPSTY_ITALIC);
    TWPCharAttr r2;
    r2.SetCode(WPAT_CharFontSize, 1000);
    EXPECT_TRUE(t.AGetCharProps(r2, false, false));
    EXPECT_EQ(r2.Value(WPAT_CharFontSize), 1000); // not overwritten
    // The record keeps the level in 16 bits, so -2 appears as 0xFFFE.
    EXPECT_EQ(r2.Value(WPAT_CharLevel), 0xFFFE);
    EXPECT_EQ(r2.Value(WPAT_CharStyleON), WPSTY_ITALIC);

    const uint32_t index = t.GetCharAttrEquivalent();
    EXPECT_GT(index, 0u);
    TWPTextStyle u(&props);
    u.ASet(17, 5);
    // The top bit is not part of the number: the plain index comes back. Setting an equivalent
    // replaces only character attributes, so the indent stays.
    u.SetCharAttrEquivalent(index | 0x80000000u);
    EXPECT_EQ(u.GetCharAttrEquivalent(), index);
    EXPECT_EQ(u.AGetDef(17, 0), 5);
    // Index 0 stands for no character attributes and removes those that are set.
    u.SetCharAttrEquivalent(0);
    EXPECT_FALSE(u.AHasAttrib(WPAT_CharFontSize));

    // Style chain first, own words last.
    TWPRTFStyleElement* base = props.ParStyles()->Add(QStringLiteral("Basis"));
    base->TextStyle()->ASet(WPAT_CharFontSize, 2000);
    base->TextStyle()->ASet(WPAT_CharColor, 3);
    TWPTextStyle v(&props);
    v.ASetBaseStyle(base->id());
    v.ASet(WPAT_CharFontSize, 900);
    TWPCharAttr r3;
    EXPECT_TRUE(v.AGetStyleCharAttr(r3, true, true));
    EXPECT_EQ(r3.Value(WPAT_CharFontSize), 900);
    EXPECT_EQ(r3.Value(WPAT_CharColor), 3);
}

// Filling a character record in from a style chain: what the record has
// stays, and of the rest the nearest style's value wins over its bases'.
TEST(TextStyle, FillingInFromAStyleChainTakesTheNearestValue) {
    TWPRTFProps props;
    TWPRTFStyleElement* normal = props.ParStyles()->Add(QStringLiteral("Normal"));
    normal->TextStyle()->ASet(WPAT_CharFont, 3);
    normal->TextStyle()->ASet(WPAT_CharFontSize, 1200);
    TWPRTFStyleElement* heading = props.ParStyles()->Add(QStringLiteral("Heading 1"));
    heading->TextStyle()->ASetBaseStyle(normal->id());
    heading->TextStyle()->ASet(WPAT_CharFontSize, 1800);
    heading->TextStyle()->ASetCharStyle(true, WPSTY_BOLD);
    TWPRTFStyleElement* sub = props.ParStyles()->Add(QStringLiteral("Heading 2"));
    sub->TextStyle()->ASetBaseStyle(heading->id());
    sub->TextStyle()->ASet(WPAT_CharColor, 5);
    sub->TextStyle()->ASet(WPAT_CharFont, 4);

    struct Case {
        const char* what;
        TWPTextStyle* style;
        int32_t ownSize;    // in the record before, 0: none
        bool ownNotBold;    // the record switches bold off
        int32_t font, size; // after
        bool bold;
        int32_t color; // 0: none
    };
    TWPTextStyle par(&props);
    par.ASetBaseStyle(sub->id());
    par.ASet(WPAT_CharFontSize, 2200);
    // In the row with two levels the font 4 and the colour come from "Heading 2", while the size
    // 1800 and bold come from "Heading 1", whose size hides the 1200 of "Normal". A record that
    // has decided against bold keeps it off although the style has it on.
    const Case cases[] = {
        {"base style only", normal->TextStyle(), 0, false, 3, 1200, false, 0},
        {"one level", heading->TextStyle(), 0, false, 3, 1800, true, 0},
        {"two levels", sub->TextStyle(), 0, false, 4, 1800, true, 5},
        {"record keeps its size", sub->TextStyle(), 1000, false, 4, 1000, true, 5},
        {"record keeps bold off", heading->TextStyle(), 0, true, 3, 1800, false, 0},
        {"paragraph over its styles", &par, 0, false, 4, 2200, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPCharAttr rec;
        if (c.ownSize) rec.SetCode(WPAT_CharFontSize, c.ownSize);
        // Off has to be stated through the mask. With the mask bit missing, bold would count as
        // undecided and be filled in from the style.
        if (c.ownNotBold) {
            rec.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
            rec.SetCode(WPAT_CharStyleON, 0);
        }
        // Base styles are included and overwriting is off, which is what lets existing entries of
        // the record stay.
        c.style->AGetCharProps(rec, true, false);
        EXPECT_EQ(rec.Value(WPAT_CharFont), c.font);
        EXPECT_EQ(rec.Value(WPAT_CharFontSize), c.size);
        EXPECT_EQ((rec.Value(WPAT_CharStyleON) & WPSTY_BOLD) != 0, c.bold);
        EXPECT_EQ(rec.HasCode(WPAT_CharColor) ? rec.Value(WPAT_CharColor) : 0, c.color);
    }
}

TEST(TextStyle, StyleCopyAndClear) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.SetStyleProps(TWPTextStylePropsSet{wpstyDontFree, wpstyTabsIgnore});
    s.ASet(17, 1);
    s.ASetBaseStyle(5);
    auto copy = s.CreateStyleCopy();
    // The sets count as equal although the copy has no base style, so the comparison does not
    // cover it.
    EXPECT_TRUE(copy->AIsEqual(&s));
    // The copy takes over the other properties but not the one that forbids freeing, since it has
    // an owner of its own.
    EXPECT_FALSE(copy->StyleProps().contains(wpstyDontFree));
    EXPECT_TRUE(copy->StyleProps().contains(wpstyTabsIgnore));
    EXPECT_EQ(copy->Style(), 0);
    // With true the call also removes the indent, which is no character attribute.
    s.ClearCharAttributes(true);
    EXPECT_FALSE(s.AHasAttrib(17));
    s.ASet(60, 1);
    s.Clear();
    EXPECT_EQ(s._AGetWPAT_Count(), 0);
}

TEST(TextStyle, AssignFromACharacterAttributeInterface) {
    TWPRTFProps props;
    TWPStoredCharAttrInterface ci(&props);
    ci.SetFontName(QStringLiteral("Courier New"));
    // The interface takes the size in points; the set stores hundredths, so 14 becomes 1400.
    ci.SetFontSize(14);
    ci.IncludeStyle(afsBold);
    TWPTextStyle s(&props);
    s.ASet(WPAT_IndentLeft, 360); // cleared: the text replaces the set
    s.Assign(&ci);
    EXPECT_EQ(s.AGetFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(s.AGetDef(WPAT_CharFontSize, 0), 1400);
    EXPECT_EQ(s.AGetCharStyle(WPSTY_BOLD), tsTRUE);
    EXPECT_FALSE(s.AHasAttrib(WPAT_IndentLeft));
    // The cast picks the overload, as a bare null would fit more than one.
    s.Assign(static_cast<TWPAbstractCharAttrInterface*>(nullptr)); // ignored
    EXPECT_EQ(s.AGetDef(WPAT_CharFontSize, 0), 1400);
}
