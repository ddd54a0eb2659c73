// Fields appended to a paragraph: text fields with parameters and render
// mode, built-in fields by their type, and a paragraph made a single field.
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Adds field objects to a paragraph in a fresh TestBlock and reads them back through GetObjectRef.
// A field takes up one character position, so the tests check the object together with its index
// and CharCount. Where objects were added, CheckCharArrays runs last and must return an empty
// text, which shows that the per-character arrays still agree.
class ParagraphFieldObjects : public ::testing::Test {
protected:
    TestBlock block;
};

TEST_F(ParagraphFieldObjects, TextObjectCarriesNameParamsAndRenderMode) {
    TParagraph* p = block.Append("Seite ");
    TWPTextObj* obj = p->AppendTextObject("PAGE", 7, "roman", {wpTextRotate90});
    ASSERT_NE(obj, nullptr);
    // The text fills positions 0 to 5, so the object lands at 6 and the count becomes 7.
    EXPECT_EQ(p->CharCount, 7);
    EXPECT_EQ(p->GetObjectRef(6), obj);
    // The low 24 bits carry the attribute number passed in; the mask drops the top byte, which is
    // not compared here.
    EXPECT_EQ(p->CharAttr[6] & 0x00FFFFFFu, 7u);
    EXPECT_EQ(obj->ObjType(), wpobjTextObject);
    EXPECT_FALSE(obj->IsOpening() || obj->IsClosing());
    EXPECT_EQ(obj->Name(), "PAGE");
    EXPECT_EQ(obj->Params(), "roman");
    EXPECT_TRUE(obj->RenderMode().contains(wpTextRotate90));
    EXPECT_EQ(p->CheckCharArrays(), QString());
}

TEST_F(ParagraphFieldObjects, SetTextObjectReplacesTextAndChildren) {
    TParagraph* p = block.Append("alt");
    p->AppendNewObjectPair(wpobjMergeField, "Feld", 2);
    p->AppendChild()->SetText("Kind");
    // The old content is three letters, an object pair and a child paragraph; all of it goes, and
    // one position remains for the field.
    TWPTextObj* obj = p->SetTextObject("DATE", "dd.mm.yyyy", {}, 3);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(p->CharCount, 1);
    EXPECT_FALSE(p->HasChildren());
    EXPECT_EQ(p->GetObjectRef(0), obj);
    EXPECT_EQ(obj->Params(), "dd.mm.yyyy");
    EXPECT_EQ(p->CheckCharArrays(), QString());
}

TEST_F(ParagraphFieldObjects, BuiltInFieldsByType) {
    const struct {
        TWPTextFieldType type;
        const char* name;
    } cases[] = {
        {wpoPageNumber, "PAGE"},
        {wpoNextPage, "NEXTPAGE"},
        {wpoPriorPage, "PRIORPAGE"},
        {wpoNumPages, "NUMPAGES"},
        {wpoDate, "DATE"},
        {wpoTime, "TIME"},
        {wpoSectionNumPages, "SECTIONPAGES"},
        {wpFormCheckbox, "FORMCHECKBOX"},
    };
    TParagraph* p = block.Append();
    for (const auto& c : cases) {
        TWPTextObj* obj = p->Append(c.type, 0);
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_EQ(obj->ObjType(), wpobjTextObject);
        EXPECT_EQ(obj->Name(), c.name);
    }
    EXPECT_TRUE(p->GetObjectRef(p->CharCount - 1)->IsFORMCHECKBOX());
    // A type value outside the table gives null and adds no placeholder, so the count stays at the
    // eight appended above.
    EXPECT_EQ(p->Append(TWPTextFieldType(8), 0), nullptr);
    EXPECT_EQ(p->CharCount, 8);
    EXPECT_EQ(p->CheckCharArrays(), QString());
}

// Without a document there is no class to make an embedded object from.
TEST_F(ParagraphFieldObjects, AppendObjectNeedsTheDocument) {
    TParagraph* p = block.Append("x");
    EXPECT_EQ(p->AppendObject("TWPObject", 0), nullptr);
    EXPECT_EQ(p->CharCount, 1);
}

} // namespace
