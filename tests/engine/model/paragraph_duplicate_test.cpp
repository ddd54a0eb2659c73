// Copying a node in place.
#include "paragraph_fixture.h"

#include "engine/model/style_sheet.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Two copies of one paragraph are compared, one with every option off and one with all on, so that
// each property shows whether it depends on the request.
TEST(ParagraphDuplicate, CopiesTextNameAndChildrenAsAsked) {
    TestBlock block;
    TParagraph* p = block.Append("text");
    p->SetName("n");
    p->ASet(WPAT_IndentLeft, 360);
    TParagraph* child = p->AppendChild(new TParagraph(&block));
    child->InsertQuickly(0, "child", 0);

    // With all three flags off the copy lands right after its source. The indent of 360 still
    // comes along, while text, name and children stay behind.
    TParagraph* plain = p->Duplicate(false, false, false);
    EXPECT_EQ(p->NextPar(), plain);
    EXPECT_EQ(plain->Text(), "");
    EXPECT_EQ(plain->Name(), "");
    EXPECT_EQ(plain->AGetDef(WPAT_IndentLeft, 0), 360);
    EXPECT_EQ(plain->ChildPar(), nullptr);

    // The third flag puts the copy before its source, so the order becomes full, p, plain. The
    // name needs its own mode.
    TParagraph* full = p->Duplicate(true, true, true, TWPParCopyModes{wpParCopyName});
    EXPECT_EQ(full->NextPar(), p);
    EXPECT_EQ(full->Text(), "text");
    EXPECT_EQ(full->Name(), "n");
    ASSERT_NE(full->ChildPar(), nullptr);
    EXPECT_EQ(full->ChildPar()->Text(), "child");
    // The child must be a new node, since a node can have only one parent.
    EXPECT_NE(full->ChildPar(), child);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    EXPECT_ARRAYS_OK(full);
}

TEST(ParagraphDuplicate, RowsBringTheirCells) {
    TestBlock block;
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = row->AppendNewCell(true);
    cell->InsertQuickly(0, "c", 0);
    cell->SetIsWidth(50);
    cell->AppendChild(new TParagraph(&block))->InsertQuickly(0, "more", 0);
    row->prop.insert(paprIsHeader);
    // Cleared here so that the later check proves that duplicating a row marks its table again.
    table->prop.erase(paprMustInit);

    TWPRTFStyleElement* style = block.RTFProps()->ParStyles()->Add(QStringLiteral("Tabelle"));
    cell->SetStyle(style);

    TParagraph* copy =
        row->Duplicate(true, true, false, TWPParCopyModes{wpDontCopyCellSubParagaraphs});
    EXPECT_TRUE(copy->prop.contains(paprIsHeader));
    EXPECT_EQ(copy->ParagraphType(), wpIsTableRow);
    ASSERT_EQ(copy->ChildrenCount(), 1);
    EXPECT_EQ(copy->ChildPar()->Text(), "c");
    EXPECT_EQ(copy->ChildPar()->IsWidth(), 50);
    EXPECT_EQ(copy->ChildPar()->ChildPar(), nullptr); // cell paragraphs stay behind
    EXPECT_TRUE(table->prop.contains(paprMustInit));
    // The cells' paragraph style comes along only when asked for.
    EXPECT_EQ(copy->ChildPar()->Style(), 0);
    // Even with all flags off a row gets its cell, unlike the plain paragraph above, but the
    // cell's text is left out.
    TParagraph* styled = row->Duplicate(false, false, false, TWPParCopyModes{wpParCopyStyles});
    ASSERT_EQ(styled->ChildrenCount(), 1);
    EXPECT_EQ(styled->ChildPar()->Style(), style->id());
    EXPECT_EQ(styled->ChildPar()->Text(), QString());
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

} // namespace
