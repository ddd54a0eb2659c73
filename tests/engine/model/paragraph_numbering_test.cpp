// The number text of numbered paragraphs: single list formats, outline
// patterns with level placeholders, outline numbers of higher levels in
// front, numbering by paragraph styles, and the remembered outline parents
// staying right when the document changes.
#include "engine/model/style_sheet.h"
#include "paragraph_attr_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// An outline group far from the default ones.
constexpr int32_t kGroup = 7;

// A pattern marks the place of a level's number with one character whose code is the level less
// one, so level 1 is U+0000. Building the string from a QChar keeps that zero, which would end a
// plain C string. Levels count from 1.
QString Placeholder(int level) {
    return QString(QChar(char16_t(level - 1)));
}

class ParagraphNumbering : public ::testing::Test {
protected:
    TWPRTFNumberStyleCollection* Numbers() { return block.RTFProps()->NumberStyles(); }

    // Empty texts are left unset instead of stored as empty strings. The style gets no group, so
    // its number text depends on the paragraph's own number alone.
    TWPRTFStyleElement* Single(int32_t mode, const QString& before, const QString& after) {
        TWPRTFStyleElement* e = Numbers()->Add(QString());
        TWPTextStyle* ts = e->TextStyle();
        ts->ASet(WPAT_NumberMode, mode);
        if (!before.isEmpty()) ts->ASetStringProp(WPAT_NumberTEXTB, before);
        if (!after.isEmpty()) ts->ASetStringProp(WPAT_NumberTEXTA, after);
        return e;
    }
    // The level is written both to the element, as its place in the group, and to the text style
    // as an attribute. An empty pattern leaves WPAT_NumberTEXT unset, so the text is built from
    // the value and WPAT_NumberTEXTA.
    TWPRTFStyleElement* Level(int32_t group, int32_t level, int32_t mode, const QString& pattern) {
        TWPRTFStyleElement* e = Numbers()->Add(QString());
        e->SetGroup(group);
        e->SetLevelInGroup(level);
        e->TextStyle()->ASet(WPAT_NumberMode, mode);
        e->TextStyle()->ASet(WPAT_NumberLevel, level);
        if (!pattern.isEmpty()) e->TextStyle()->ASetStringProp(WPAT_NumberTEXT, pattern);
        return e;
    }
    // Legal outline "{1}." , "{1}.{2}." , "{1}.{2}.{3}." in kGroup.
    void LegalOutline() {
        // The pattern grows across the loop instead of being reset, so each level repeats the
        // placeholders of the levels above it before adding its own.
        QString pattern;
        for (int l = 1; l <= 3; ++l) {
            pattern += Placeholder(l) + QStringLiteral(".");
            levels[l] = Level(kGroup, l, 1, pattern);
        }
    }
    // Numbers are set by hand; nothing here counts them. A level of -1 leaves the attribute unset.
    // Callers may pass the level 1 style with a deeper level: the paragraph's level then picks the
    // matching style of the group. With `after` the new paragraph goes directly behind it,
    // otherwise to the end of the block.
    TParagraph* Numbered(TWPRTFStyleElement* style, int32_t level, int32_t number,
                         TParagraph* after = nullptr) {
        TParagraph* p = after ? after->AppendNewPar(true) : block.Append("x");
        p->ASet(WPAT_NumberStyle, style->id());
        if (level >= 0) p->ASet(WPAT_NumberLevel, level);
        p->SetNumber(number);
        return p;
    }
    // Paragraphs without a number add an empty string, so an index in the result is also the
    // paragraph's position.
    QStringList Texts() {
        QStringList out;
        for (TParagraph* p = block.FirstPar(); p; p = p->Next())
            out << p->GetNumberText();
        return out;
    }

    OptionsBlock block;
    // Indexed by level, so entry 0 stays null, and LegalOutline fills entries 1 to 3 only.
    TWPRTFStyleElement* levels[10] = {};
};

TEST_F(ParagraphNumbering, SingleStyles) {
    struct Case {
        int32_t mode;
        const char* before;
        const char* after;
        int32_t number;
        const char* text;
    } cases[] = {
        {1, "(", ")", 3, "(3)"}, {2, "", ".", 4, "IV."},        {3, "", "", 9, "ix"},
        {5, "", ")", 2, "b)"},   {23, "Nr. ", "", 7, "Nr. 07"},
    };
    for (const Case& c : cases) {
        TWPRTFStyleElement* style =
            Single(c.mode, QString::fromUtf8(c.before), QString::fromUtf8(c.after));
        TParagraph* p = Numbered(style, -1, c.number);
        // Receives the text style that supplied the numbering, which for these cases is the list
        // style and not the paragraph.
        TWPTextStyle* ns = nullptr;
        EXPECT_EQ(p->GetNumberText(ns), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(ns, style->TextStyle());
    }
    // A paragraph without numbering, and one whose number is skipped.
    TParagraph* plain = block.Append("plain");
    // Starts out non-null so that the check below proves the call resets it when there is no
    // numbering.
    TWPTextStyle* ns = plain;
    EXPECT_EQ(plain->GetNumberText(ns), QString());
    EXPECT_EQ(ns, nullptr);
    TParagraph* skipped = Numbered(Single(1, "", "."), -1, 5);
    // The flag sits on the paragraph, not on the style, and suppresses the whole text, including
    // the "." that would follow the 5.
    skipped->ASet(WPAT_NumberFLAGS, 0x800);
    EXPECT_EQ(skipped->GetNumberText(), QString());
}

TEST_F(ParagraphNumbering, SinglePatternWithoutGroupPutsTheValueFirst) {
    TWPRTFStyleElement* style = Single(1, QString(), QString());
    style->TextStyle()->ASetStringProp(WPAT_NumberTEXT, Placeholder(1) + QStringLiteral(")"));
    EXPECT_EQ(Numbered(style, -1, 3)->GetNumberText(), QStringLiteral("3)"));
}

TEST_F(ParagraphNumbering, LegalOutline) {
    LegalOutline();
    TParagraph* a = Numbered(levels[1], 1, 1);
    TParagraph* b = Numbered(levels[1], 2, 1, a);
    TParagraph* c = Numbered(levels[1], 2, 2, b);
    TParagraph* d = Numbered(levels[1], 3, 1, c);
    block.Append("not numbered");
    TParagraph* e = Numbered(levels[1], 1, 2);
    // Level 3 directly under heading 2, with no level 2 between: the gap counts as one, which
    // gives "2.1.1.". The level 2 paragraph added next is number 1 itself and reads "2.1.".
    Numbered(levels[1], 3, 1, e);
    Numbered(levels[1], 2, 1);
    EXPECT_EQ(Texts(), QStringList({"1.", "1.1.", "1.2.", "1.2.1.", "", "2.", "2.1.1.", "2.1."}));
    (void)d;
}

TEST_F(ParagraphNumbering, OutlineWithoutHigherLevelsCountsThemAsOne) {
    LegalOutline();
    // No level 1 paragraph stands above, so its placeholder is filled with 1 and the paragraph's
    // own 4 follows.
    Numbered(levels[2], 2, 4);
    EXPECT_EQ(Texts(), QStringList({"1.4."}));
}

TEST_F(ParagraphNumbering, GroupLevelZeroIsMovedToLevelOne) {
    LegalOutline();
    TParagraph* p = Numbered(levels[1], 0, 6);
    EXPECT_EQ(p->GetNumberText(), QStringLiteral("6."));
    // The paragraph's attribute itself has changed, not just the text. The default of 0 would make
    // a missing attribute fail here.
    EXPECT_EQ(p->AGetDef(WPAT_NumberLevel, 0), 1);
}

TEST_F(ParagraphNumbering, RememberedParentsFollowChanges) {
    LegalOutline();
    TParagraph* a = Numbered(levels[1], 1, 1);
    TParagraph* b = Numbered(levels[1], 2, 1, a);
    TParagraph* c = Numbered(levels[1], 2, 2, b);
    // Reading the texts between the changes is part of the test: it lets parents be remembered, so
    // that a stale one would show in the next comparison.
    EXPECT_EQ(Texts(), QStringList({"1.", "1.1.", "1.2."}));
    // A new heading between the two list items.
    TParagraph* h = Numbered(levels[1], 1, 2, b);
    // The item now stands under the new heading, whose number is 2, so its own number 1 must read
    // "2.1." and no longer start with the first heading's number.
    c->SetNumber(1);
    EXPECT_EQ(Texts(), QStringList({"1.", "1.1.", "2.", "2.1."}));
    // The heading becomes a list item: the last item's parent is the first
    // heading again.
    h->ASet(WPAT_NumberLevel, 2);
    h->SetNumber(2);
    c->SetNumber(3);
    EXPECT_EQ(Texts(), QStringList({"1.", "1.1.", "1.2.", "1.3."}));
    // The heading is deleted.
    a->DeleteParagraph();
    // With no heading left above them, the items take 1 for the first level, so their texts stay
    // as they were.
    EXPECT_EQ(Texts(), QStringList({"1.1.", "1.2.", "1.3."}));
    // A numbering change of the style (not of the paragraphs) shows too.
    levels[1]->TextStyle()->ASet(WPAT_NumberMode, 2);
    TParagraph* top = Numbered(levels[1], 1, 4);
    Numbered(levels[1], 2, 1, top);
    // The first three paragraphs are skipped. Only level 1 changed its mode, so the item mixes
    // both: "IV" from the heading's style and 1 from its own level's style.
    EXPECT_EQ(Texts().mid(3), QStringList({"IV.", "IV.1."}));
}

TEST_F(ParagraphNumbering, OtherOutlinesDoNotFillLevels) {
    LegalOutline();
    TWPRTFStyleElement* other = Level(kGroup + 1, 1, 1, Placeholder(1) + QStringLiteral("."));
    Numbered(levels[1], 1, 3);
    Numbered(other, 1, 8);
    // The nearest level 1 paragraph above is the 8 of the other group. The search has to pass over
    // it to the 3 of the same group.
    Numbered(levels[1], 2, 1);
    EXPECT_EQ(Texts(), QStringList({"3.", "8.", "3.1."}));
}

TEST_F(ParagraphNumbering, UsePrevPutsHigherLevelsInFront) {
    // Neither level has a pattern, so a higher level can only get in front through the flag set
    // further down.
    TWPRTFStyleElement* l1 = Level(kGroup, 1, 1, QString());
    l1->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
    TWPRTFStyleElement* l2 = Level(kGroup, 2, 5, QString());
    l2->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral(")"));
    TParagraph* a = Numbered(l1, 1, 2);
    TParagraph* b = Numbered(l1, 2, 3, a);
    EXPECT_EQ(b->GetNumberText(), QStringLiteral("c)"));
    // The flag is set on the level 2 style, after the text was already read once, and the next
    // call must show it. The parent's complete text "2." is put before "c)".
    l2->TextStyle()->ASet(WPAT_NumberFLAGS, 0x2);
    EXPECT_EQ(b->GetNumberText(), QStringLiteral("2.c)"));
    // Passing true leaves out the higher levels although the flag is still set.
    EXPECT_EQ(b->GetNumberText(true), QStringLiteral("c)"));
}

TEST_F(ParagraphNumbering, NumberingByParagraphStyles) {
    // With this switch on, the outline is formed by the paragraph styles. The paragraphs carry
    // only a base style and a number, with no list style or group.
    block.doc.byStyles = true;
    TWPRTFStyleCollection* styles = block.RTFProps()->ParStyles();
    TWPRTFStyleElement* h1 = styles->Add(QStringLiteral("H1"));
    h1->TextStyle()->ASet(WPAT_NumberMode, 1);
    h1->TextStyle()->ASet(WPAT_NumberLevel, 1);
    h1->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
    TWPRTFStyleElement* h2 = styles->Add(QStringLiteral("H2"));
    h2->TextStyle()->ASet(WPAT_NumberMode, 4);
    h2->TextStyle()->ASet(WPAT_NumberLevel, 2);
    h2->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral(")"));
    TParagraph* a = block.Append("a");
    a->ASetBaseStyle(h1->id());
    a->SetNumber(2);
    TParagraph* b = block.Append("b");
    b->ASetBaseStyle(h2->id());
    b->SetNumber(1);
    TParagraph* c = block.Append("c");
    c->ASetBaseStyle(h2->id());
    c->SetNumber(2);
    block.Append("plain");
    TWPTextStyle* ns = nullptr;
    // The "2." comes from the H1 paragraph above, and the B is this paragraph's number 2 in mode
    // 4.
    EXPECT_EQ(c->GetNumberText(ns), QStringLiteral("2.B)"));
    EXPECT_EQ(ns, h2->TextStyle());
    EXPECT_EQ(Texts(), QStringList({"2.", "2.A)", "2.B)", ""}));
    // The paragraph's own mode comes first.
    c->ASet(WPAT_NumberMode, 1);
    c->ASet(WPAT_NumberLevel, 2);
    // The paragraph's own mode has no text after the number, so the ")" of the style is gone,
    // while the heading's "2." still stands in front. The reported style is now the paragraph
    // itself.
    EXPECT_EQ(c->GetNumberText(ns), QStringLiteral("2.2"));
    EXPECT_EQ(ns, c);
}

} // namespace

namespace {

TEST_F(ParagraphNumbering, SourceTemplatesAndStylesChangeTheOutline) {
    LegalOutline();
    TParagraph* a = Numbered(levels[1], 1, 1);
    TParagraph* b = Numbered(levels[1], 2, 1, a);
    TParagraph* c = Numbered(levels[1], 2, 2, b);
    EXPECT_EQ(Texts(), QStringList({"1.", "1.1.", "1.2."}));
    // b takes its numbering from a template that makes it a heading.
    TParagraph* tpl = new TParagraph(&block);
    // The template hangs on the first paragraph and is not part of the chain that Texts walks, so
    // the results still have three entries.
    a->SetTemplatePar(tpl);
    tpl->ASet(WPAT_NumberStyle, levels[1]->id());
    tpl->ASet(WPAT_NumberLevel, 1);
    // This paragraph still has its own level 2. That it turns into the heading "2." shows that the
    // template's level 1 goes before it.
    b->SetSourceTemplate(tpl);
    b->SetNumber(2);
    c->SetNumber(1);
    EXPECT_EQ(Texts(), QStringList({"1.", "2.", "2.1."}));
    // A paragraph style that carries a numbering style decides instead.
    b->SetSourceTemplate(nullptr);
    TWPRTFStyleElement* style = block.RTFProps()->ParStyles()->Add(QStringLiteral("List"));
    style->TextStyle()->ASet(WPAT_NumberStyle, levels[1]->id());
    style->TextStyle()->ASet(WPAT_NumberLevel, 3);
    a->ASetBaseStyle(style->id());
    a->SetNumber(7);
    EXPECT_EQ(Texts()[0], QStringLiteral("7.")); // the paragraph's own level first
    a->ADel(WPAT_NumberLevel);
    b->SetNumber(1);
    c->SetNumber(2);
    // Without its own level the first paragraph takes level 3 from the style, and the two missing
    // levels above count as one: "1.1.7.". The other two lose their heading and also fall back to
    // 1 for the first level.
    EXPECT_EQ(Texts(), QStringList({"1.1.7.", "1.1.", "1.2."}));
}

} // namespace
