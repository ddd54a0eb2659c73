// Paragraph-level attribute rules: assigning attributes between paragraphs
// and the neutral setter.
#include "engine/model/attr_cache.h"
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

TEST(ParagraphAttr, SetNeutralRespectsTheParent) {
    TestBlock block;
    TParagraph* parent = block.Append();
    TParagraph* child = parent->AppendChild();
    child->ASet(WPAT_ParKeepN, 1);
    child->ASetNeutral(WPAT_ParKeepN, 0);
    EXPECT_FALSE(child->AHasAttrib(WPAT_ParKeepN));
    parent->ASet(WPAT_ParKeepN, 1);
    child->ASetNeutral(WPAT_ParKeepN, 0);
    int32_t v = -1;
    EXPECT_TRUE(child->AGet(WPAT_ParKeepN, v));
    EXPECT_EQ(v, 0);
    child->ASetNeutral(WPAT_ParKeepN, 5);
    EXPECT_EQ(child->AGetDef(WPAT_ParKeepN, 0), 5);
    parent->ASetNeutral(WPAT_ParKeepN, 0); // top level: removed
    EXPECT_FALSE(parent->AHasAttrib(WPAT_ParKeepN));
}

TEST(ParagraphAttr, AssignWithoutTextTakesAttributesAndTheFirstCharacterWord) {
    TestBlock block;
    TParagraph* src = block.Append();
    src->ASet(WPAT_IndentFirst, 360);
    src->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 11);
    src->SetObjectRef(0, new TWPTextObj());
    src->InsertQuickly(1, "ab", 12 | WPCharFlagWebLink);
    src->SetLoadedCharAttr(13);
    TParagraph* dst = block.Append("keep");
    dst->Assign(src, false);
    EXPECT_EQ(dst->AGetDef(WPAT_IndentFirst, 0), 360);
    EXPECT_EQ(dst->LoadedCharAttr(), 12 | WPCharFlagWebLink); // the first plain character
    EXPECT_EQ(dst->Text(), "keep");
    EXPECT_TRUE(dst->prop.contains(paprMustInit));
    TParagraph* empty = block.Append();
    empty->SetLoadedCharAttr(7);
    dst->Assign(empty, false);
    EXPECT_EQ(dst->LoadedCharAttr(), 7u);
    dst->Assign(nullptr, false);
    EXPECT_EQ(dst->LoadedCharAttr(), 7u);
}

TEST(ParagraphAttr, AssignWithTextCopiesCharactersAndObjects) {
    TestBlock block;
    TParagraph* src = block.Append("ab");
    src->CharAttr[1] = 3 | WPCharFlagNotCopied;
    src->InsertQuickly(1, QString(QChar(WPObjCharSingle)), 4);
    auto* obj = new TWPTextObj();
    obj->SetObjType(wpobjImage);
    src->SetObjectRef(1, obj);
    TParagraph* dst = block.Append("old");
    dst->Assign(src, true);
    EXPECT_ARRAYS_OK(dst);
    EXPECT_EQ(dst->Text(), "ab");
    EXPECT_EQ(dst->CharCount, 3);
    EXPECT_EQ(dst->CharAttr[2], 3 | WPCharFlagNotCopied); // same tables: words as they are
    ASSERT_NE(dst->GetObjectRef(1), nullptr);
    EXPECT_NE(dst->GetObjectRef(1), obj);
    TParagraph* skip = block.Append();
    skip->Assign(src, true, {wpobjImage});
    EXPECT_EQ(skip->CharCount, 2);
    EXPECT_FALSE(skip->HasObjects());
}

TEST(ParagraphAttr, AssignAcrossFormatTablesCarriesFontsAndColours) {
    TestBlock a, b;
    TWPRTFProps* pa = a.RTFProps();
    TWPRTFProps* pb = b.RTFProps();
    pb->AddFontName("Courier New"); // different indexes in the two tables
    TWPCharAttr rec;
    rec.SetCode(WPAT_CharFont, pa->AddFontName("Arial"));
    rec.SetCode(WPAT_CharColor, pa->AddColor(0x123456));
    const uint32_t index = uint32_t(pa->Attributes()->GetIndex(rec));
    TParagraph* src = a.Append();
    src->InsertQuickly(0, "xy", index | WPCharFlagNotCopied);
    TParagraph* dst = b.Append();
    dst->Assign(src, true);
    ASSERT_EQ(dst->CharCount, 2);
    EXPECT_EQ(dst->CharAttr[0] & WPCharFlagNotCopied, 0u); // dropped across tables
    TWPCharAttr got;
    ASSERT_TRUE(pb->Attributes()->GetCharAttr(dst->CharAttr[0], got));
    EXPECT_EQ(pb->GetFontName(got.Value(WPAT_CharFont)), "Arial");
    EXPECT_EQ(pb->GetColor(got.Value(WPAT_CharColor)), 0x123456);
    EXPECT_ARRAYS_OK(dst);
}

} // namespace
