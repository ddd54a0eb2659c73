/*
 * Checks how a queue of change records alters an attribute set, and how numbering, indents and
 * background images are looked up through the set's properties and document. A typical test fills
 * a set, passes records to ApplyChanges and compares the whole remaining content as a map, so a
 * stray code fails as surely as a missing one. TestDocument stands in for the document and
 * supplies page width, tab stop and font defaults once it is registered with the TWPRTFProps
 * object. TestParagraph makes a set count as a paragraph, which decides whether those defaults are
 * used. A registered document is detached again before its scope ends.
 */
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using namespace verbora;

namespace {

using Words = std::map<int, int32_t>;

// Walks the set by index and returns code-to-value pairs. The map sorts by code, so comparisons do
// not depend on the order in which the set stores its entries.
Words WordsOf(TWPTextStyle& s) {
    Words m;
    for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        s._AGetWPAT_GetValue(i, code, value);
        m[code] = value;
    }
    return m;
}

// Adds to what the set already holds; nothing is cleared first. Codes must fit in a byte, as the
// cast would cut larger ones.
void SetWords(TWPTextStyle& s, const Words& words) {
    for (auto [code, value] : words)
        s.ASet(uint8_t(code), value);
}

// The meaning of the three values depends on the operation. wpStyleASet takes the value in a and
// the code in c, wpStyleAAdd takes bits in b and the code in c, and wpStyleAInc takes the amount
// in a, the code in b and the minimum in c.
TWPTextStyleApplyRec Rec(TWPTextStyleApplyRecOp op, int32_t a = 0, uint32_t b = 0, int32_t c = 0) {
    TWPTextStyleApplyRec r;
    r.Op = op;
    r.AValue = a;
    r.BValue = b;
    r.CValue = c;
    return r;
}

// A document with the page defaults, options and attributes a test gives it.
class TestDocument : public TWPDocumentLink {
public:
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    int32_t DefaultTabstop() override { return tabstop; }
    int32_t PageTextAreaWidth() override { return textWidth; }
    // Returns false while ansiSize is 0, which lets a test reach the fallback to
    // DefaultFontSizePt.
    bool ANSITextAttrFontSize(int32_t& size) override {
        size = ansiSize;
        return ansiSize > 0;
    }
    double DefaultFontSizePt() override { return defaultPt; }
    bool NumberingControlledByStyles() override { return byStyles; }
    bool NumberingIndentsOff() override { return indentsOff; }
    bool RegisterReferencedObject(TWPObject* object) override {
        registered.push_back(object);
        return true;
    }
    TWPObject* RequestImageObject(TWPCustomTextReader*, const QString&,
                                  const QString& url) override {
        // Noted before anything is returned, so an empty lastUrl proves that the document was not
        // asked at all.
        lastUrl = url;
        return loaded;
    }
    int32_t tabstop = 720;
    int32_t textWidth = 9000;
    int32_t ansiSize = 0;
    double defaultPt = 0;
    bool byStyles = false;
    bool indentsOff = false;
    std::vector<TWPObject*> registered;
    TWPObject* loaded = nullptr;
    QString lastUrl;
};

// A paragraph as far as queued changes see one.
class TestParagraph : public TWPTextStyle {
public:
    using TWPTextStyle::TWPTextStyle;
    int reformats = 0;
    // Only stores the address. Tests pass a made-up one, so nothing here may dereference it.
    void PutIntoBlock(TWPRTFDataBlock* block) { FBlock = block; }
    TWPRTFDataBlock* RTFDataBlock() const override { return FBlock; }

protected:
    // This answer separates a paragraph from a plain set or a style: indent steps use the
    // document's tab stop only when it is true.
    bool IsParagraphSet() const override { return true; }
    void MarkForReformat() override { ++reformats; }

private:
    TWPRTFDataBlock* FBlock = nullptr;
};

// An opaque object address: the set stores and passes it, never uses it.
TWPObject* FakeObject(int& slot) {
    return reinterpret_cast<TWPObject*>(&slot);
}

} // namespace

TEST(ApplyChanges, SingleOperationsOnAPlainSet) {
    // Code 17 is the left indent and 3 the font size. Codes 6 and 7 work as a pair: 6 tells which
    // character style bits are defined, 7 which of those are on.
    const Words start{{17, 720}, {3, 1200}, {6, 1}, {7, 1}, {50, 2}};
    struct Case {
        const char* name;
        TWPTextStyleApplyRec rec;
        bool charAttr;
        Words expected;
    };
    // Builds the expected words from start. Removals come first, so a code named in both lists
    // ends up with its new value.
    auto with = [&](std::initializer_list<std::pair<const int, int32_t>> changes,
                    std::vector<int> removed = {}) {
        Words w = start;
        for (int c : removed)
            w.erase(c);
        for (auto& [c, v] : changes)
            w[c] = v;
        return w;
    };
    // Each row runs one record against start. Increments add to the present value and are then
    // held at the minimum: 720 + 100 gives 820, while 720 - 2000 falls below 50 and gives 50. Code
    // 300 must be refused, not cut to a byte, where it would become 44. The wpCharA operations do
    // nothing unless charAttr is set. Adding style bit 2 sets it in both 6 and 7, so 1 becomes 3
    // in each; subtracting bit 1 clears it in 7 but leaves it defined in 6.
    const Case cases[] = {
        {"StyleAClear", Rec(wpStyleAClear), false, {}},
        {"StyleASet", Rec(wpStyleASet, 120, 0, 21), false, with({{21, 120}})},
        {"StyleASet code 0 ignored", Rec(wpStyleASet, 120, 0, 0), false, start},
        {"StyleASet code 300 ignored", Rec(wpStyleASet, 120, 0, 300), false, start},
        {"StyleADel", Rec(wpStyleADel, 0, 0, 17), false, with({}, {17})},
        {"StyleAAdd", Rec(wpStyleAAdd, 0, 0x10, 5), false, with({{5, 0x10}})},
        {"StyleASub", Rec(wpStyleASub, 0, 1, 7), false, with({{7, 0}})},
        {"StyleAInc", Rec(wpStyleAInc, 100, 17, 0), false, with({{17, 820}})},
        {"StyleAInc minimum", Rec(wpStyleAInc, -2000, 17, 50), false, with({{17, 50}})},
        {"StyleAInc font size", Rec(wpStyleAInc, 200, 3, 600), false, with({{3, 1400}})},
        {"CharAClear", Rec(wpCharAClear), true, with({}, {3, 6, 7})},
        {"CharAClear without char flag", Rec(wpCharAClear), false, start},
        {"CharASet", Rec(wpCharASet, 4, 0, 8), true, with({{8, 4}})},
        {"CharASet without char flag", Rec(wpCharASet, 4, 0, 8), false, start},
        {"CharAAdd style bits", Rec(wpCharAAdd, 0, 2, 7), true, with({{6, 3}, {7, 3}})},
        {"CharASub style bits", Rec(wpCharASub, 0, 1, 7), true, with({{6, 1}, {7, 0}})},
        {"CharAAdd other code", Rec(wpCharAAdd, 0, 4, 5), true, with({{5, 4}})},
        {"CharADel", Rec(wpCharADel, 0, 0, 3), true, with({}, {3})},
        {"CharAMask", Rec(wpCharAMask, 5, 0, 4), true, with({{6, 5}, {7, 4}})},
        {"CharAIncrement ignored", Rec(wpCharAIncrement, 200, 600, 3), true, start},
        {"AddCAFS ignored", Rec(wpAddCAFS, 1, 1, 1), true, start},
        {"ClearParAttr", Rec(wpClearParAttr), false, with({}, {17, 50})},
        {"ClearCharAttr", Rec(wpClearCharAttr), false, with({}, {3, 6, 7})},
        {"ClearCharAttrOverride ignored", Rec(wpClearCharAttrOverride), true, start},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        SetWords(s, start);
        // The second argument is the highest index to apply, not a count, so 0 runs the single
        // record.
        s.ApplyChanges({c.rec}, 0, c.charAttr);
        EXPECT_EQ(WordsOf(s), c.expected) << c.name;
    }
}

TEST(ApplyChanges, ListBoundsTabsStylesAndShortCodeText) {
    TWPRTFProps props;
    const std::vector<TWPTextStyleApplyRec> list{
        Rec(wpStyleASet, 1, 0, 20), Rec(wpStyleASet, 2, 0, 21), Rec(wpStyleASet, 3, 0, 22)};
    struct Case {
        int high, count;
        Words expected;
    };
    // The high index is inclusive and is cut to the end of the list, so 100 applies just the three
    // records. A count of -1 sets no further limit, 1 stops after the first record, and 0 or a
    // high index of -1 applies nothing.
    const Case cases[] = {
        {2, -1, {{20, 1}, {21, 2}, {22, 3}}},
        {1, -1, {{20, 1}, {21, 2}}},
        {2, 1, {{20, 1}}},
        {100, -1, {{20, 1}, {21, 2}, {22, 3}}},
        {-1, -1, {}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        TWPTextStyle s(&props);
        s.ApplyChanges(list, c.high, false, c.count);
        EXPECT_EQ(WordsOf(s), c.expected) << c.high << "/" << c.count;
    }

    TWPTextStyle tabs(&props);
    // Records run in order: the move finds the stop that the first record set, carries its flags
    // from 720 to 2000, and the last record removes the stop at 1440, leaving one.
    tabs.ApplyChanges({Rec(wpTabSet, 720, WPTabFlags(tkRight, tkDots, 2)), Rec(wpTabSet, 1440, 0),
                       Rec(wpTabMove, 720, 0, 2000), Rec(wpTabDel, 1440)},
                      3, false);
    ASSERT_EQ(tabs.TabWords().size(), 1u);
    EXPECT_EQ(tabs.TabWords()[0], WPTabWord(2000, WPTabFlags(tkRight, tkDots, 2)));
    tabs.ApplyChanges({Rec(wpTabClear)}, 0, false);
    EXPECT_TRUE(tabs.TabWords().empty());

    TWPRTFStyleElement* style = props.ParStyles()->Add(QStringLiteral("Quote"));
    style->TextStyle()->ASet(WPAT_IndentLeft, 500);
    style->TextStyle()->ASet(WPAT_CharFontSize, 900);
    TWPTextStyle s(&props);
    SetWords(s, {{17, 100}, {18, 200}, {3, 1000}});
    // Only codes that the style itself defines are cleared. The indent 17 goes, 18 stays because
    // the style has no value for it, and the font size stays because it is not a paragraph
    // attribute.
    s.ApplyChanges({Rec(wpSetStyle, style->id(), 1)}, 0, false); // clear paragraph attributes only
    EXPECT_EQ(s.Style(), style->id());
    EXPECT_EQ(WordsOf(s), (Words{{18, 200}, {3, 1000}}));
    s.ApplyChanges({Rec(wpStyleASetBaseStyle, 0), Rec(wpStyleASet, 300, 0, 17)}, 1, false);
    EXPECT_EQ(s.Style(), 0);
    // Unlike the wpSetStyle call above, this also removes the font size, since the style defines
    // it. Code 18 survives again because the style lacks it.
    s.ApplyChanges({Rec(wpStyleASetBaseStyle, style->id()), Rec(wpClearParAttrOverride)}, 1, false);
    EXPECT_EQ(WordsOf(s), (Words{{18, 200}}));

    // The short-code text replaces what came before it; later entries apply.
    TWPTextStyle css(&props);
    props.FCurrentWPCSS = QStringLiteral("IL:720;");
    // The record carries no text itself; it is taken from FCurrentWPCSS, which must be filled
    // before the call. Code 21, set by the first record, is lost to the replacement.
    css.ApplyChanges({Rec(wpStyleASet, 5, 0, 21), Rec(wpParSetWPCSS), Rec(wpStyleASet, 6, 0, 22)},
                     3, false);
    EXPECT_EQ(WordsOf(css), (Words{{17, 720}, {22, 6}}));
}

TEST(ApplyChanges, IncIndentCases) {
    struct Case {
        const char* name;
        bool paragraph;
        int32_t tabstop; // the document's default tab stop
        Words start;
        std::vector<int32_t> stops;
        int32_t a;
        Words expected;
    };
    // The page is 9000 wide. Without own tab stops the indent moves to a multiple of the default
    // stop: 1000 goes up to 1440, and 1440 down to 720. With a right indent of 1000 the next stop,
    // 7920, would leave just 80 of the 8000 available, so 7200 stays. A hanging first line is
    // limited to the new left indent: at 720, -1000 becomes -720, so the line does not start left
    // of the margin. An indent that reaches 0 is removed from the set, not stored as 0.
    const Case cases[] = {
        {"increase to the next default stop", true, 720, {{17, 1000}}, {}, 1, {{17, 1440}}},
        {"decrease to the previous default stop", true, 720, {{17, 1440}}, {}, -1, {{17, 720}}},
        {"a default stop after the tab stop comes first",
         true,
         720,
         {{17, 5000}},
         {4000},
         -1,
         {{17, 4320}}},
        {"far tab stop: one step", true, 720, {{17, 1000}}, {5000}, 1, {{17, 1720}}},
        {"near tab stop", true, 720, {{17, 1000}}, {2000}, 1, {{17, 2000}}},
        {"at the right edge the indent stays", true, 720, {{17, 8640}}, {}, 1, {{17, 8640}}},
        {"right indent narrows the text",
         true,
         720,
         {{17, 7200}, {18, 1000}},
         {},
         1,
         {{17, 7200}, {18, 1000}}},
        {"no document tab stop: 360", true, 0, {{17, 1000}}, {}, 1, {{17, 1080}}},
        {"plain set: 360", false, 720, {{17, 1000}}, {}, 1, {{17, 1080}}},
        {"hanging indent kept", true, 720, {{19, -500}}, {}, 1, {{17, 720}, {19, -500}}},
        {"hanging indent limited",
         true,
         720,
         {{17, 1440}, {19, -1000}},
         {},
         -1,
         {{17, 720}, {19, -720}}},
        {"nothing to take away keeps the first indent",
         true,
         720,
         {{19, -500}, {17, 0}},
         {},
         -1,
         {{19, -500}}},
        {"nothing left to take away", true, 720, {{17, 360}}, {}, -1, {}},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.tabstop = c.tabstop;
        TWPRTFProps props;
        props.RegisterDataCollection(&doc);
        TestParagraph par(&props);
        TWPTextStyle plain(&props);
        // The same steps run on either kind of set. The plain one ignores the registered
        // document's tab stop of 720 and uses 360.
        TWPTextStyle& s = c.paragraph ? static_cast<TWPTextStyle&>(par) : plain;
        SetWords(s, c.start);
        for (int32_t p : c.stops)
            s.TabstopAdd(p, tkLeft);
        s.ApplyChanges({Rec(wpIncIndent, c.a)}, 0, false);
        EXPECT_EQ(WordsOf(s), c.expected) << c.name;
        props.DetachRTFData(&doc);
    }
    // A page too narrow for the step: the hanging first line still gets room.
    TestDocument doc;
    // A full step of 720 does not fit into this width. The indent rises to 500 instead, just
    // enough to take the first indent of -500.
    doc.textWidth = 1000;
    TWPRTFProps props;
    props.RegisterDataCollection(&doc);
    TestParagraph par(&props);
    par.ASet(WPAT_IndentFirst, -500);
    par.ApplyChanges({Rec(wpIncIndent, 1)}, 0, false);
    EXPECT_EQ(WordsOf(par), (Words{{19, -500}, {17, 500}}));
    props.DetachRTFData(&doc);
}

TEST(ApplyChanges, DroppedIndentStepDoesNotLoseTheLaterEntries) {
    TestDocument doc;
    TWPRTFProps props;
    props.RegisterDataCollection(&doc);
    TestParagraph par(&props);
    par.ASet(WPAT_IndentLeft, 360);
    // The last record depends on the one before it: from 0 the indent goes to the new tab stop at
    // 1000 and not to the default stop at 720.
    par.ApplyChanges({Rec(wpIncIndent, -1), Rec(wpStyleASet, 240, 0, WPAT_SpaceAfter),
                      Rec(wpTabSet, 1000, 0), Rec(wpIncIndent, 1)},
                     3, false);
    // The indent went, and everything after it was still applied.
    EXPECT_EQ(WordsOf(par), (Words{{WPAT_SpaceAfter, 240}, {WPAT_IndentLeft, 1000}}));
    EXPECT_EQ(par.TabstopCount(), 1);
    props.DetachRTFData(&doc);
}

TEST(ApplyChanges, AutoIndentCases) {
    struct Case {
        const char* name;
        Words start;
        std::vector<int32_t> stops;
        int32_t a;
        Words expected;
    };
    // With a stop to the left, the first indent becomes the distance from it: 1000 - 720 = 280, or
    // 500 - 400 = 100 with an own step of 400. Without one, the left indent moves right and the
    // first line hangs back to its old place: 720 - 220 = 500. If the next tab stop is far away,
    // one step of 720 is added instead, giving 1220 and -720.
    const Case cases[] = {
        {"previous stop gives the first indent", {{17, 1000}}, {}, 0, {{17, 1000}, {19, 280}}},
        {"no previous stop: hang to the next", {{17, 500}}, {}, 0, {{17, 720}, {19, -220}}},
        {"own step", {{17, 500}}, {}, 400, {{17, 500}, {19, 100}}},
        {"from the margin", {}, {}, 0, {{17, 720}, {19, -720}}},
        {"far next stop: one step", {{17, 500}}, {5000}, 0, {{17, 1220}, {19, -720}}},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        TWPRTFProps props;
        props.RegisterDataCollection(&doc);
        TestParagraph par(&props);
        SetWords(par, c.start);
        for (int32_t p : c.stops)
            par.TabstopAdd(p, tkLeft);
        par.ApplyChanges({Rec(wpAutoIndent, c.a)}, 0, false);
        EXPECT_EQ(WordsOf(par), c.expected) << c.name;
        props.DetachRTFData(&doc);
    }
    // An own step holds for the entries after it.
    TestDocument doc;
    TWPRTFProps props;
    props.RegisterDataCollection(&doc);
    TestParagraph par(&props);
    par.ASet(WPAT_IndentLeft, 500);
    // After the own step of 400, the indent record moves from 500 to 800, the next multiple of
    // 400. With the document's tab stop it would have reached 720.
    par.ApplyChanges({Rec(wpAutoIndent, 400), Rec(wpIncIndent, 1)}, 1, false);
    EXPECT_EQ(WordsOf(par), (Words{{17, 800}, {19, 100}}));
    props.DetachRTFData(&doc);
}

TEST(ApplyChanges, FontSizeStepStartsFromTheDocumentDefault) {
    struct Case {
        int32_t own, ansi;
        double pt;
        bool withDocument;
        int32_t expected;
    };
    // Sizes are in hundredths of a point, so 11.5 points count as 1150 and the step of 200 gives
    // 1350. The paragraph's own size wins over the document's. With neither, 0 + 200 is below the
    // minimum and 600 results.
    const Case cases[] = {
        {0, 1100, 0, true, 1300},
        {0, 0, 11.5, true, 1350},
        {1000, 1100, 0, true, 1200},
        {0, 0, 0, false, 600}, // nothing to start from: the minimum
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.ansiSize = c.ansi;
        doc.defaultPt = c.pt;
        TWPRTFProps props;
        if (c.withDocument) props.RegisterDataCollection(&doc);
        TestParagraph par(&props);
        // An own size of 0 means that the code is absent, not that it is stored as 0.
        if (c.own) par.ASet(WPAT_CharFontSize, c.own);
        par.ApplyChanges({Rec(wpStyleAInc, 200, WPAT_CharFontSize, 600)}, 0, false);
        EXPECT_EQ(par.AGetDef(WPAT_CharFontSize, -1), c.expected)
            << c.own << " " << c.ansi << " " << c.pt;
        props.DetachRTFData(&doc);
    }
}

namespace {
// Numbering styles: group 1 with three levels, each indenting 360 twips, and
// the single styles given.
struct Outline {
    TWPRTFProps props;
    // Indexed by level from 1 to 3; slot 0 stays null. The pointers refer to elements in the
    // collection of props and are of no use after it is gone.
    TWPRTFStyleElement* level[4] = {};
    TWPRTFStyleElement* single = nullptr;
    Outline() {
        TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
        // Without the default styles, so that group 1 is the one built here.
        numbers->ClearStyles();
        single = numbers->Add(QString());
        single->TextStyle()->ASet(WPAT_NumberINDENT, 500);
        // The group and level set on the element make the three findable as one outline. The
        // single style above gets neither, so it stands alone.
        for (int l = 1; l <= 3; ++l) {
            level[l] = numbers->Add(QString());
            level[l]->SetGroup(1);
            level[l]->SetLevelInGroup(l);
            level[l]->TextStyle()->ASet(WPAT_NumberINDENT, 360);
            level[l]->TextStyle()->ASet(WPAT_NumberLevel, l);
        }
    }
};
} // namespace

TEST(Numbering, FindNumberStyleAndParagraphLookup) {
    Outline o;
    TWPRTFNumberStyleCollection* numbers = o.props.NumberStyles();
    struct Case {
        int32_t id, level;
        TWPRTFStyleElement* expected;
    };
    // An id of a grouped style leads to the requested level of its group, so the id of level 1
    // with level 3 gives level 3. Level 0 gives the group's first level, even from the id of level
    // 2. A style without a group is returned whatever level is asked for. The id -1 searches group
    // 1. An unknown id or a level the group lacks gives null.
    const Case cases[] = {
        {o.level[1]->id(), 3, o.level[3]}, {o.single->id(), 5, o.single}, {-1, 2, o.level[2]},
        {o.level[2]->id(), 0, o.level[1]}, {o.single->id(), 0, o.single}, {9999, 0, nullptr},
        {o.level[1]->id(), 7, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers->FindNumberStyle(c.id, c.level), c.expected) << c.id;

    // Returns the number of levels found. Items are then fetched by level starting at 1, so 0 and
    // 10 lie outside and give null.
    EXPECT_EQ(numbers->InitGroupArray(-1), 3);
    EXPECT_EQ(numbers->GetGroupItem(2), o.level[2]);
    EXPECT_EQ(numbers->GetGroupItem(0), nullptr);
    EXPECT_EQ(numbers->GetGroupItem(10), nullptr);

    // The paragraph style's numbering wins over the paragraph's own.
    TWPRTFStyleElement* other = numbers->Add(QString());
    TWPTextStyle* parStyle = o.props.ParStyles()->AddStyle(QStringLiteral("List"));
    parStyle->ASet(WPAT_NumberStyle, o.single->id());
    TWPTextStyle par(&o.props);
    par.ASet(WPAT_NumberStyle, other->id());
    par.ASetBaseStyle(o.props.ParStyles()->GetID(parStyle));
    // Level and skip start with values the call should not leave behind; skip is checked below to
    // have been reset.
    int32_t level = -1;
    bool skip = true;
    TWPRTFStyleElement* element = nullptr;
    EXPECT_EQ(par.GetNumberStyleEx(level, skip, element), o.single->TextStyle());
    EXPECT_EQ(element, o.single);
    EXPECT_FALSE(skip);
    EXPECT_TRUE(par.IsNumbered());
    // This flag switches numbering off for the paragraph, although the style is still there.
    par.ASet(WPAT_NumberFLAGS, 0x800);
    EXPECT_FALSE(par.IsNumbered());
    // With no base style left, the paragraph's own number style is found. The flag set above does
    // not hinder this lookup, it affects IsNumbered.
    par.ASetBaseStyle(0);
    EXPECT_EQ(par.GetNumberStyleEle(), other);
}

TEST(Numbering, ByParagraphStylesWhenTheDocumentSaysSo) {
    TestDocument doc;
    doc.byStyles = true;
    TWPRTFProps props;
    props.RegisterDataCollection(&doc);
    TWPTextStyle* heading = props.ParStyles()->AddStyle(QStringLiteral("Heading"));
    heading->ASet(WPAT_NumberMode, 3);
    heading->ASet(WPAT_NumberLevel, 2);
    TestParagraph par(&props);
    par.ASetBaseStyle(props.ParStyles()->GetID(heading));
    // A style is no paragraph of the document: it asks the numbering styles.
    TWPTextStyle style(&props);
    style.ASetBaseStyle(props.ParStyles()->GetID(heading));
    int32_t styleLevel = 0;
    bool styleSkip = false;
    // Skip stays false here, whereas a paragraph whose style has no number mode reports true
    // further down.
    EXPECT_EQ(style.GetNumberStyle(styleLevel, styleSkip), nullptr);
    EXPECT_FALSE(styleSkip);
    int32_t level = 0;
    bool skip = true;
    // A non-null start value, never dereferenced, shows that the call resets element to null. The
    // numbering comes from the paragraph style here, so there is no numbering element to hand out.
    TWPRTFStyleElement* element = reinterpret_cast<TWPRTFStyleElement*>(&level);
    EXPECT_EQ(par.GetNumberStyleEx(level, skip, element), heading);
    EXPECT_EQ(level, 2);
    EXPECT_FALSE(skip);
    EXPECT_EQ(element, nullptr);
    // Without a number mode the style no longer numbers its paragraphs. The level must return to 0
    // and not keep the 2 from the call before.
    heading->ADel(WPAT_NumberMode);
    EXPECT_EQ(par.GetNumberStyleEx(level, skip, element), nullptr);
    EXPECT_TRUE(skip);
    EXPECT_EQ(level, 0);
    props.DetachRTFData(&doc);
}

TEST(Numbering, LevelPropertyAndLevelSteps) {
    Outline o;
    TestDocument doc;
    o.props.RegisterDataCollection(&doc);
    TestParagraph par(&o.props);
    EXPECT_EQ(par.NumberingLevel(), 0);
    // Stores the style of that very level together with the level number, and sums up the indents
    // of the levels: 2 * 360 = 720, with the first line hanging by 360.
    par.SetNumberingLevel(2);
    EXPECT_EQ(WordsOf(par), (Words{{31, o.level[2]->id()}, {32, 2}, {17, 720}, {19, -360}}));
    EXPECT_EQ(par.reformats, 1);
    // The present level and levels out of range change nothing and must not cause a reformat.
    for (int ignored : {2, 10, -1})
        par.SetNumberingLevel(ignored);
    EXPECT_EQ(par.reformats, 1);
    EXPECT_EQ(par.NumberingLevel(), 2);

    TWPTextStyle plain(&o.props);
    plain.ASet(WPAT_NumberStyle, o.level[3]->id());
    // Without a level of its own, a set with a grouped number style reports 1, even though the
    // style is the one for level 3. An ungrouped style reports 0.
    EXPECT_EQ(plain.NumberingLevel(), 1);
    plain.ASet(WPAT_NumberStyle, o.single->id());
    EXPECT_EQ(plain.NumberingLevel(), 0);

    TestParagraph p2(&o.props);
    // Raising the level of an unnumbered paragraph also gives it the number style of the outline's
    // first level. The indents come from the second record, which therefore has to follow.
    p2.ApplyChanges({Rec(wpStyleAInc, 1, WPAT_NumberLevel, 0), Rec(wpSetNumberIndent)}, 1, false);
    EXPECT_EQ(WordsOf(p2), (Words{{31, o.level[1]->id()}, {32, 1}, {17, 360}, {19, -360}}));
    // The style id stays that of level 1 while the level number rises to 2. This differs from
    // SetNumberingLevel, which stores the id of the level's own style.
    p2.ApplyChanges({Rec(wpStyleAInc, 1, WPAT_NumberLevel, 0), Rec(wpSetNumberIndent)}, 1, false);
    EXPECT_EQ(WordsOf(p2), (Words{{31, o.level[1]->id()}, {32, 2}, {17, 720}, {19, -360}}));
    p2.ApplyChanges({Rec(wpStyleAInc, 20, WPAT_NumberLevel, 0)}, 0, false); // above 9: ignored
    EXPECT_EQ(p2.AGetDef(WPAT_NumberLevel, 0), 2);
    // 2 - 5 is below level 1, so the numbering is taken away: style, level and first indent go,
    // while the left indent of 720 remains.
    p2.ApplyChanges({Rec(wpStyleAInc, -5, WPAT_NumberLevel, -10)}, 0, false);
    EXPECT_EQ(WordsOf(p2), (Words{{17, 720}}));

    // With numbering indents switched off the first indent stays.
    doc.indentsOff = true;
    TestParagraph p3(&o.props);
    p3.ASet(WPAT_IndentFirst, -360);
    // The first record turns numbering on and the second turns it off again. In the case above,
    // that removal also cleared the first indent.
    p3.ApplyChanges(
        {Rec(wpStyleAInc, 1, WPAT_NumberLevel, 0), Rec(wpStyleAInc, -1, WPAT_NumberLevel, 0)}, 1,
        false);
    EXPECT_EQ(WordsOf(p3), (Words{{19, -360}}));
    o.props.DetachRTFData(&doc);
}

TEST(Numbering, IndentStepTakesTheOutlineIndents) {
    Outline o;
    TestDocument doc;
    o.props.RegisterDataCollection(&doc);
    o.level[1]->TextStyle()->ASet(WPAT_IndentLeft, 1000);
    o.level[1]->TextStyle()->ASet(WPAT_IndentFirst, -400);
    TestParagraph par(&o.props);
    par.ASet(WPAT_NumberStyle, o.level[1]->id());
    par.ASet(WPAT_NumberLevel, 1);
    // From 0 the next default stop would be 720; the indents stored in the numbering style are
    // used in its place.
    par.ApplyChanges({Rec(wpIncIndent, 1)}, 0, false);
    EXPECT_EQ(par.AGetDef(WPAT_IndentLeft, 0), 1000);
    EXPECT_EQ(par.AGetDef(WPAT_IndentFirst, 0), -400);
    o.props.DetachRTFData(&doc);
}

TEST(LayoutQueries, TextAreaWidthAndIndentCalculation) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // With no document there is no page to measure, and the width counts as unlimited.
    EXPECT_EQ(s.TextAreaWidth(), INT32_MAX);
    TestDocument doc;
    doc.textWidth = 9360;
    props.RegisterDataCollection(&doc);
    EXPECT_EQ(s.TextAreaWidth(), 9360);
    // Needed before the scope ends: doc is declared after props and is destroyed first.
    props.DetachRTFData(&doc);

    props.FXPixelsPerInchCache = 96;
    struct Case {
        Words words;
        int32_t first, left, expected;
    };
    // At 96 pixels per inch 720 twips are 48 pixels and 360 are 24. Code 44 is added to the
    // incoming value, 10 + 48 = 58, and wins over code 19 when both are set. With neither, a
    // negative start becomes 0, a left value of 500 gives -500, and zero for both gives 24.
    const Case cases[] = {
        {{}, -5, 0, 0},     {{{44, 720}}, 10, 0, 58}, {{{19, 360}}, 0, 500, 24},
        {{}, 0, 500, -500}, {{}, 0, 0, 24},           {{{44, 720}, {19, 360}}, 0, 0, 48},
    };
    for (const Case& c : cases) {
        TWPTextStyle t(&props);
        SetWords(t, c.words);
        // Frm_CalcIndent reads its start value from this variable and writes the result back into
        // it.
        int32_t first = c.first;
        t.Frm_CalcIndent(first, c.left);
        EXPECT_EQ(first, c.expected);
    }
}

TEST(BackgroundImage, RegisteredWithTheDocumentOfABlockOnly) {
    TestDocument doc;
    TWPRTFProps props;
    props.RegisterDataCollection(&doc);
    int a = 0, b = 0, blockSlot = 0;
    TestParagraph par(&props);
    par.SetBackgroundImage(FakeObject(a));
    EXPECT_EQ(par.BackgroundImage(), FakeObject(a));
    EXPECT_TRUE(doc.registered.empty());
    // Outside a block the load ends before the document is asked, even though one is registered.
    EXPECT_EQ(par.BackgroundImageLoad(nullptr, QString(), QStringLiteral("x.png")), 0);
    EXPECT_TRUE(doc.lastUrl.isEmpty());

    par.PutIntoBlock(reinterpret_cast<TWPRTFDataBlock*>(&blockSlot));
    // Setting the same image again must still register it, because the paragraph was not in a
    // block the first time.
    par.SetBackgroundImage(FakeObject(a));
    EXPECT_EQ(doc.registered, std::vector<TWPObject*>{FakeObject(a)});
    doc.loaded = FakeObject(b);
    // The result is 0 here as well as in the refused call above, so success shows only in the
    // stored image.
    EXPECT_EQ(par.BackgroundImageLoad(nullptr, QStringLiteral("/tmp"), QStringLiteral("bg.png")),
              0);
    EXPECT_EQ(doc.lastUrl, QStringLiteral("bg.png"));
    EXPECT_EQ(par.BackgroundImage(), FakeObject(b));
    doc.loaded = nullptr;
    // A failed request replaces the old image with null; the previous one is not kept.
    par.BackgroundImageLoad(nullptr, QString(), QStringLiteral("missing.png"));
    EXPECT_EQ(par.BackgroundImage(), nullptr);
    props.DetachRTFData(&doc);
}
