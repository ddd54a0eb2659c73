// Copying a paragraph with its text in the same format tables, skipping
// objects, clearing and setting character attributes of all characters,
// removing what a style defines, and assigning styles.
#include "engine/model/attr_cache.h"
#include "engine/model/style_sheet.h"
#include "paragraph_attr_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

class ParagraphAssign : public ::testing::Test {
protected:
    uint32_t Word(std::initializer_list<std::pair<int, int32_t>> codes) {
        TWPCharAttr rec;
        for (auto [c, v] : codes)
            rec.SetCode(c, v);
        return uint32_t(block.RTFProps()->Attributes()->GetIndex(rec));
    }
    TWPCharAttr Rec(uint32_t word) {
        TWPCharAttr rec;
        block.RTFProps()->Attributes()->GetCharAttr(word, rec);
        return rec;
    }
    TWPTextObj* AddObject(TParagraph* p, int32_t at, TWPTextObjType type, const QString& name) {
        p->InsertQuickly(at, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        obj->SetObjType(type);
        obj->SetName(name);
        p->SetObjectRef(at, obj);
        return obj;
    }
    OptionsBlock block;
};

TEST_F(ParagraphAssign, SameTablesCopyTheArraysWhole) {
    TParagraph* src = block.Append();
    src->InsertQuickly(0, QStringLiteral("ab"), Word({{3, 1200}}) | WPCharFlagNotCopied);
    TWPTextObj* gone = AddObject(src, 2, wpobjBookmark, QStringLiteral("gone"));
    AddObject(src, 3, wpobjMergeField, QStringLiteral("feld"));
    gone->Unlink();
    delete gone; // slot 1 stays empty
    src->NeedCharPos();
    src->CharPos[1].Width = 33;
    src->CustomParameters()->Add(QStringLiteral("k=v"));
    src->ASet(WPAT_IndentLeft, 360);

    TParagraph* dst = block.Append("old text");
    dst->Lines = {TLine{}};
    dst->SetRTLCursorPos(0, 1, 1, false);
    dst->Assign(src, true);
    EXPECT_EQ(dst->CharCount, src->CharCount);
    EXPECT_EQ(dst->Text(), QStringLiteral("ab"));
    EXPECT_EQ(dst->CharAttr[0], src->CharAttr[0]); // flags travel as they are
    EXPECT_EQ(dst->CharPos[1].Width, 33);
    EXPECT_TRUE(dst->Lines.empty());
    EXPECT_TRUE(dst->RTLCursorPositions().empty());
    ASSERT_NE(dst->GetObjectRef(3), nullptr);
    EXPECT_NE(dst->GetObjectRef(3), src->GetObjectRef(3));
    EXPECT_EQ(dst->GetObjectRef(3)->Name(), QStringLiteral("feld"));
    EXPECT_EQ(dst->GetObjectRef(3)->ParentPar(), dst);
    EXPECT_EQ(dst->GetObjectIndex(3), src->GetObjectIndex(3));
    EXPECT_EQ(dst->CustomParameters()->Values(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(dst->AGetDef(WPAT_IndentLeft, 0), 360);
    EXPECT_TRUE(dst->prop.contains(paprMustReformat));
    EXPECT_ARRAYS_OK(dst);
    // The copy is independent of its source.
    src->DeleteParagraph();
    EXPECT_EQ(dst->GetObjectRef(3)->Name(), QStringLiteral("feld"));
    EXPECT_ARRAYS_OK(dst);
}

// A copy's text takes a block of exactly the source's (the PDF export
// copies every paragraph of the document this way); a paragraph whose block
// is large enough already keeps it.
TEST_F(ParagraphAssign, CopiedTextTakesABlockOfItsLength) {
    using Text = TWPInlineArray<char16_t>;
    for (int n : {3, 5, 38, 123, 1000}) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QChar(u'a' + i % 26);
        TParagraph* src = block.Append(text);
        ASSERT_EQ(src->CharCount, n);
        TParagraph* copy = block.Append();
        copy->Assign(src, true);
        EXPECT_EQ(copy->Text(), text) << n;
        EXPECT_EQ(copy->CharItem.capacity(), std::max<size_t>(src->CharItem.size(), Text::kInline))
            << n;
        TParagraph* roomy = block.Append(QString(2000, u'x'));
        const size_t room = roomy->CharItem.capacity();
        roomy->Assign(src, true);
        EXPECT_EQ(roomy->Text(), text) << n;
        EXPECT_EQ(roomy->CharItem.capacity(), room) << n;
    }
}

TEST_F(ParagraphAssign, SkippedObjectsAndDroppedMarks) {
    TParagraph* src = block.Append("a");
    AddObject(src, 1, wpobjBookmark, QStringLiteral("mark"));
    src->InsertQuickly(2, QStringLiteral("b"), WPCharFlagNotCopied | WPCharFlagSpellChecked);
    AddObject(src, 3, wpobjMergeField, QStringLiteral("feld"));
    TParagraph* dst = block.Append();
    dst->Assign(src, true, TWPTextObjTypes{wpobjBookmark});
    EXPECT_EQ(dst->CharCount, 3);
    EXPECT_EQ(dst->Text(), QStringLiteral("ab"));
    EXPECT_EQ(dst->CharAttr[1] & WPCharFlagNotCopied, 0u);
    EXPECT_NE(dst->CharAttr[1] & WPCharFlagSpellChecked, 0u);
    ASSERT_NE(dst->GetObjectRef(2), nullptr);
    EXPECT_EQ(dst->GetObjectRef(2)->ObjType(), wpobjMergeField);
    EXPECT_ARRAYS_OK(dst);
}

TEST_F(ParagraphAssign, CharacterAttributesOfAllCharacters) {
    const uint32_t big = Word({{3, 1400}, {8, 2}});
    TParagraph* p = block.Append();
    p->InsertQuickly(0, QStringLiteral("ab"), big | WPCharFlagWebLink);
    p->SetLoadedCharAttr(big);
    p->ASetAttrInAllCharsAttr(WPAT_CharFont, 1);
    EXPECT_EQ(Rec(p->CharAttr[1]).Value(WPAT_CharFont), 1);
    EXPECT_EQ(Rec(p->CharAttr[1]).Value(WPAT_CharFontSize), 1400);
    EXPECT_NE(p->CharAttr[1] & WPCharFlagWebLink, 0u);
    EXPECT_EQ(Rec(p->LoadedCharAttr()).Value(WPAT_CharFont), 1);
    p->ASetAttrInAllCharsAttr(WPAT_IndentLeft, 5); // no character code
    EXPECT_FALSE(Rec(p->CharAttr[0]).HasCode(WPAT_IndentLeft));

    p->ASet(WPAT_CharColor, 4);
    p->ASet(WPAT_IndentLeft, 100);
    p->prop.erase(paprMustInit);
    p->ClearCharAttributes(true);
    EXPECT_EQ(p->CharAttr[0], WPCharFlagWebLink);
    EXPECT_EQ(p->LoadedCharAttr(), 0u);
    EXPECT_FALSE(p->AHasAttrib(WPAT_CharColor));
    EXPECT_TRUE(p->AHasAttrib(WPAT_IndentLeft));
    EXPECT_TRUE(p->prop.contains(paprMustInit));
}

TEST_F(ParagraphAssign, RemoveWhatASourceDefines) {
    TWPTextStyle source(block.RTFProps());
    source.ASet(WPAT_CharFontSize, 1200);
    source.ASet(WPAT_CharColor, 3);
    source.ASetCharStyle(tsTRUE, WPSTY_BOLD | WPSTY_UNDERLINE);
    source.ASet(WPAT_UnderlineMode, 2);
    const uint32_t same = Word({{3, 1200}, {8, 3}, {6, 0x5}, {7, 0x5}, {13, 2}});
    const uint32_t other = Word({{3, 900}, {8, 3}, {6, 0x3}, {7, 0x2}});
    TParagraph* p = block.Append();
    p->InsertQuickly(0, QStringLiteral("a"), same);
    p->InsertQuickly(1, QStringLiteral("b"), other);

    p->ADelAllCharAttrDefinedIn(&source, true, nullptr);
    // Equal values go; the other size and the bold bit that is off stay.
    TWPCharAttr a = Rec(p->CharAttr[0]);
    EXPECT_FALSE(a.HasCode(WPAT_CharFontSize));
    EXPECT_FALSE(a.HasCode(WPAT_CharColor));
    EXPECT_FALSE(a.HasCode(WPAT_CharStyleMask));
    EXPECT_FALSE(a.HasCode(WPAT_UnderlineMode)); // with underline: its mode too
    source.ASet(WPAT_UnderlineMode, 3);
    p->InsertQuickly(2, QStringLiteral("c"), Word({{13, 2}, {6, 0x4}, {7, 0x4}}));
    p->ADelAllCharAttrDefinedIn(&source, true, nullptr);
    EXPECT_EQ(Rec(p->CharAttr[2]).Value(WPAT_UnderlineMode), 2); // another mode stays
    TWPCharAttr b = Rec(p->CharAttr[1]);
    EXPECT_EQ(b.Value(WPAT_CharFontSize), 900);
    EXPECT_FALSE(b.HasCode(WPAT_CharColor));
    EXPECT_EQ(b.Value(WPAT_CharStyleMask), 0x3); // bold off differs from bold on
    EXPECT_EQ(b.Value(WPAT_CharStyleON), 0x2);

    // Without equal values everything defined goes, except what the style
    // named last defines.
    TWPTextStyle keep(block.RTFProps());
    keep.ASet(WPAT_CharFontSize, 1);
    p->ADelAllCharAttrDefinedIn(&source, false, &keep);
    b = Rec(p->CharAttr[1]);
    EXPECT_EQ(b.Value(WPAT_CharFontSize), 900);
    EXPECT_EQ(b.Value(WPAT_CharStyleMask), 0x2);
}

TEST_F(ParagraphAssign, StylesReplaceWhatTheyDefine) {
    TWPRTFStyleCollection* styles = block.RTFProps()->ParStyles();
    TWPRTFStyleElement* first = styles->Add(QStringLiteral("First"));
    first->TextStyle()->ASet(WPAT_IndentLeft, 720);
    first->TextStyle()->ASet(WPAT_CharFontSize, 1000);
    TWPRTFStyleElement* second = styles->Add(QStringLiteral("Second"));
    second->TextStyle()->ASet(WPAT_CharColor, 5);
    TParagraph* p = block.Append();
    p->InsertQuickly(0, QStringLiteral("ab"), Word({{3, 1000}, {8, 5}}));
    p->SetStyle(first);
    p->ASet(WPAT_IndentLeft, 720);
    p->ASet(WPAT_SpaceAfter, 100);
    p->prop.erase(paprMustReformat);
    p->SetStyle(second, true, true);
    EXPECT_EQ(p->Style(), second->id());
    EXPECT_FALSE(p->AHasAttrib(WPAT_IndentLeft)); // equal to the old style
    EXPECT_TRUE(p->AHasAttrib(WPAT_SpaceAfter));
    TWPCharAttr rec = Rec(p->CharAttr[0]);
    EXPECT_FALSE(rec.HasCode(WPAT_CharFontSize)); // equal to the old style
    EXPECT_FALSE(rec.HasCode(WPAT_CharColor));    // defined by the new one
    EXPECT_TRUE(p->prop.contains(paprMustReformat));

    // ADeleteEqualSettings removes equal character values too.
    p->InsertQuickly(2, QStringLiteral("c"), Word({{8, 5}, {3, 700}}));
    p->ADeleteEqualSettings(second->TextStyle());
    rec = Rec(p->CharAttr[2]);
    EXPECT_FALSE(rec.HasCode(WPAT_CharColor));
    EXPECT_EQ(rec.Value(WPAT_CharFontSize), 700);

    p->Refresh();
    EXPECT_EQ(block.reformatAll, 1);
}

} // namespace
