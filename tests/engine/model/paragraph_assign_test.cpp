// Copying a paragraph with its text in the same format tables, skipping
// objects, clearing and setting character attributes of all characters,
// removing what a style defines, and assigning styles.
#include "engine/model/attr_cache.h"
#include "engine/model/style_sheet.h"
#include "paragraph_attr_fixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
// A copy in the same tables (the PDF export's copy of the document) takes
// no block for the text or the attribute words: it reads the source's. A
// copy that had a larger block of its own gives it up.
TEST_F(ParagraphAssign, CopiedTextTakesNoBlockOfItsOwn) {
    const uint32_t bold = Word({{8, 2}});
    for (int n : {3, 5, 38, 123, 1000}) {
        SCOPED_TRACE(n);
        QString text;
        for (int i = 0; i < n; ++i)
            text += QChar(u'a' + i % 26);
        TParagraph* src = block.Append(text);
        ASSERT_EQ(src->CharCount, n);
        // Words that differ, so that they are held in a block.
        src->CharAttr.Fill(1, 2, bold);
        TParagraph* copy = block.Append();
        copy->Assign(src, true);
        TParagraph* roomy = block.Append(QString(2000, u'x'));
        roomy->Assign(src, true);
        for (TParagraph* p : {copy, roomy}) {
            EXPECT_EQ(p->Text(), text);
            EXPECT_EQ(std::as_const(p->CharAttr)[1], bold);
            EXPECT_EQ(std::as_const(p->CharAttr)[0], 0u);
            // Longer text than the array holds in itself is read where
            // the source keeps it, and so are the words.
            if (src->CharItem.HeapBytes() > 0)
                EXPECT_EQ(p->CharItem.StorageAddress(), src->CharItem.StorageAddress());
            EXPECT_EQ(p->CharAttr.HeapData(), src->CharAttr.HeapData());
            EXPECT_ARRAYS_OK(p);
        }
    }
}

// The copy and its source hold the same blocks until one of them writes:
// whichever of the two is edited, by whatever edit, the other keeps its
// text and its words, and the edited one ends as the same edit leaves a
// paragraph that shares nothing.
TEST_F(ParagraphAssign, CopyAndSourceStayApartWhicheverIsEdited) {
    const uint32_t bold = Word({{8, 2}}), big = Word({{3, 1400}});
    const QString text = QStringLiteral("Die Klasse faehrt am Montag ins Schullandheim.");
    const auto dump = [](const TParagraph* p) {
        QString out = p->Text() + u'|';
        for (int32_t i = 0; i < p->CharCount; ++i)
            out +=
                QString::number(i < int32_t(p->CharAttr.size()) ? p->CharAttr[size_t(i)] : 0, 16) +
                u' ';
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(TParagraph*)> edit;
    };
    const std::vector<Case> cases = {
        {"Insert", [&](TParagraph* p) { p->Insert(3, QStringLiteral("XY"), big); }},
        {"InsertQuickly at the end",
         [&](TParagraph* p) { p->InsertQuickly(p->CharCount, QStringLiteral("Z"), bold); }},
        {"AppendQuickly",
         [&](TParagraph* p) {
             if (!p->AppendQuickly(u'Q', big)) p->InsertQuickly(p->CharCount, "Q", big);
         }},
        {"DeleteChars", [](TParagraph* p) { p->DeleteChars(2, 5); }},
        {"a character written in place", [](TParagraph* p) { p->CharItem[4] = u'#'; }},
        {"a word written in place", [&](TParagraph* p) { p->CharAttr[4] = big; }},
        {"a word set", [&](TParagraph* p) { p->CharAttr.Set(20, big); }},
        {"words filled", [&](TParagraph* p) { p->CharAttr.Fill(0, 40, 0); }},
        {"SetText", [](TParagraph* p) { p->SetText(QStringLiteral("neu")); }},
        {"ClearText", [](TParagraph* p) { p->ClearText(false); }},
        {"an attribute of all characters",
         [](TParagraph* p) { p->ASetAttrInAllCharsAttr(WPAT_CharFontSize, 2400); }},
        {"ClearCharAttributes", [](TParagraph* p) { p->ClearCharAttributes(false); }},
        {"Optimize", [](TParagraph* p) { p->Optimize(); }},
        {"Trim", [](TParagraph* p) { p->Trim(); }},
    };
    const auto make = [&] {
        TParagraph* p = block.Append(text + QStringLiteral("  "));
        p->CharAttr.Fill(10, 20, bold);
        return p;
    };
    for (const Case& c : cases)
        for (const bool editCopy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (editCopy ? ", the copy edited" : ", the source edited"));
            TParagraph* src = make();
            TParagraph* copy = block.Append();
            copy->Assign(src, true);
            ASSERT_TRUE(copy->CharItem.IsShared());
            ASSERT_TRUE(copy->CharAttr.IsShared());
            TParagraph* edited = editCopy ? copy : src;
            TParagraph* other = editCopy ? src : copy;
            const QString kept = dump(other);
            TParagraph* alone = make();
            c.edit(alone);
            c.edit(edited);
            EXPECT_EQ(dump(other), kept);
            EXPECT_EQ(dump(edited), dump(alone));
            EXPECT_ARRAYS_OK(edited);
            EXPECT_ARRAYS_OK(other);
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

// Spell marks stay with the paragraph that was checked: a copy, with or
// without objects left out, starts without any (it is checked where it is
// shown), and what the copy had before goes.
TEST_F(ParagraphAssign, CopiesCarryNoSpellMarks) {
    for (const bool skipping : {false, true}) {
        SCOPED_TRACE(skipping);
        TParagraph* src = block.Append("Das Hsus");
        src->SpellMarks.Change(0, 4, 0, WPCharFlagSpellChecked);
        src->SpellMarks.Change(4, 8, 0, WPCharFlagSpellChecked | WPCharFlagMisspelled);
        TParagraph* dst = block.Append("xy");
        dst->SpellMarks.Change(0, 2, 0, WPCharFlagSpellChecked);
        dst->Assign(src, true, skipping ? TWPTextObjTypes{wpobjBookmark} : TWPTextObjTypes{});
        EXPECT_EQ(dst->Text(), QStringLiteral("Das Hsus"));
        EXPECT_EQ(DumpSpellMarks(dst), QStringLiteral("........"));
        EXPECT_EQ(DumpSpellMarks(src), QStringLiteral("ccccmmmm"));
    }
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
