// Node kinds: the tag table and AClass in both directions.
#include "engine/model/style_sheet.h"
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Checks how a paragraph's kind maps to text, first through the fixed tag table and then through
// AClass and SetAClass. Tags depend on the kind alone and are matched exactly. AClass also looks
// at the paragraph's name, its numbering style, its header flag and whether it sits in a row,
// while SetAClass ignores case and registers a class name for words it does not know.
TEST(ParagraphKind, TagsOfTheNineteenKinds) {
    const struct {
        TWPParagraphType kind;
        const char* tag;
    } cases[] = {
        {wpIsSTDPar, "div"},
        {wpIsHTML_DIV, "p"},
        {wpIsHTML_LI, "li"},
        {wpIsHTML_CODE, "code"},
        {wpIsXMLTag, "tag"},
        {wpIsXMLComment, "com"},
        {wpIsTable, "table"},
        {wpIsTableRow, "tr"},
        {wpIsXMLTopLevel, "alevel"},
        {wpIsXMLSubLevel, "blevel"},
        {wpIsXMLDataLevel, "clevel"},
        {wpIsReportGroup, "group"},
        {wpIsReportHeaderBand, "header"},
        {wpIsReportDataBand, "data"},
        {wpIsReportFooterBand, "footer"},
        {wpIsHTML_UOL, "ol"},
        {wpIsTextBoxPar, "parbox"},
        {wpIsTableRowGroup, "trgrop"},
        {wpIsTableTemplateList, "template"},
    };
    // A kind added to the enum without a row here fails at this point, before the loop compares
    // anything.
    ASSERT_EQ(std::size(cases), size_t(WPParagraphTypeCount));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The table must be in enum order, because the index serves as the expected value in both
        // directions.
        EXPECT_EQ(int(cases[i].kind), int(i));
        EXPECT_EQ(WPParagraphTypeTag(cases[i].kind), QString::fromLatin1(cases[i].tag));
        EXPECT_EQ(WPParagraphTypeFromTag(QString::fromLatin1(cases[i].tag)), int(i));
    }
    // Valid kinds run from 0 to 18; 19 and -1 lie just outside and give an empty tag.
    EXPECT_EQ(WPParagraphTypeTag(19), QString());
    EXPECT_EQ(WPParagraphTypeTag(-1), QString());
    // Only the table's own spelling "trgrop" is found, and capitals are not folded, so both
    // lookups give -1.
    EXPECT_EQ(WPParagraphTypeFromTag("trgroup"), -1);
    EXPECT_EQ(WPParagraphTypeFromTag("DIV"), -1);
}

TEST(ParagraphKind, ReadingAClass) {
    TestBlock block;
    TParagraph* p = block.Append();
    const struct {
        TWPParagraphType kind;
        const char* aclass;
    } cases[] = {
        {wpIsSTDPar, ""},
        {wpIsHTML_DIV, ""},
        {wpIsHTML_LI, "li"},
        {wpIsHTML_CODE, "CODE"},
        {wpIsXMLTag, ""},
        {wpIsXMLComment, "COMMENT"},
        {wpIsTable, "table"},
        {wpIsTableRow, "tr"},
        {wpIsReportGroup, "REP_GROUP"},
        {wpIsReportHeaderBand, "REP_HEADER"},
        {wpIsReportDataBand, "REP_DATA"},
        {wpIsReportFooterBand, "REP_FOOTER"},
        {wpIsHTML_UOL, "DIR"},
        {wpIsTextBoxPar, "SUBPAR"},
        {wpIsTableRowGroup, ""},
        {wpIsTableTemplateList, ""},
    };
    // One paragraph is reused, so the text has to follow the current kind. Kinds without a class
    // text of their own read as empty.
    for (const auto& c : cases) {
        p->SetParagraphType(c.kind);
        EXPECT_EQ(p->AClass(), QString::fromLatin1(c.aclass)) << int(c.kind);
    }
    p->SetParagraphType(wpIsXMLSubLevel);
    p->SetName("Kunde");
    // For this level kind the class is the paragraph's own name.
    EXPECT_EQ(p->AClass(), "Kunde");
}

TEST(ParagraphKind, ListContainersByNumberingMode) {
    TestBlock block;
    TWPRTFProps* props = block.RTFProps();
    TWPTextStyle* bullets = props->NumberStyles()->AddStyle("bullets");
    bullets->ASet(WPAT_NumberMode, 24);
    TWPTextStyle* numbers = props->NumberStyles()->AddStyle("numbers");
    numbers->ASet(WPAT_NumberMode, 1);
    TParagraph* p = block.Append();
    p->SetParagraphType(wpIsHTML_UOL);
    // The paragraph refers to the list style by its id. Mode 24 reads as "UL" and mode 1 as "OL";
    // without a style the same kind reads as "DIR".
    p->ASet(WPAT_NumberStyle, props->NumberStyles()->GetID(bullets));
    EXPECT_EQ(p->AClass(), "UL");
    p->ASet(WPAT_NumberStyle, props->NumberStyles()->GetID(numbers));
    EXPECT_EQ(p->AClass(), "OL");
}

// Words for built-in kinds are accepted in any case. "dir", "OL" and "ul" all end in the same
// container kind, so the word itself is not kept.
TEST(ParagraphKind, WritingAClass) {
    TestBlock block;
    const struct {
        const char* aclass;
        TWPParagraphType kind;
    } cases[] = {
        {"table", wpIsTable},
        {"TR", wpIsTableRow},
        {"rep_group", wpIsReportGroup},
        {"SubPar", wpIsTextBoxPar},
        {"REP_HEADER", wpIsReportHeaderBand},
        {"REP_DATA", wpIsReportDataBand},
        {"REP_FOOTER", wpIsReportFooterBand},
        {"dir", wpIsHTML_UOL},
        {"OL", wpIsHTML_UOL},
        {"ul", wpIsHTML_UOL},
        {"LI", wpIsHTML_LI},
        {"code", wpIsHTML_CODE},
        {"", wpIsSTDPar},
    };
    for (const auto& c : cases) {
        TParagraph* p = block.Append();
        p->SetAClass(QString::fromLatin1(c.aclass));
        EXPECT_EQ(p->ParagraphType(), c.kind) << c.aclass;
        EXPECT_EQ(p->AClassNr(), 0) << c.aclass;
    }
    // Any other text registers a class name.
    TParagraph* p = block.Append();
    p->SetAClass("Hinweis");
    EXPECT_EQ(p->ParagraphType(), wpIsHTML_DIV);
    // Numbers start at 1 in the order of registration, so getting 1 here also shows that none of
    // the words above was registered.
    EXPECT_EQ(p->AClassNr(), 1);
    EXPECT_EQ(p->AClass(), "Hinweis");
    p->SetAClass("table");
    // A built-in word clears the class number, or the old name would still be attached to the
    // table.
    EXPECT_EQ(p->AClassNr(), 0);
}

TEST(ParagraphKind, CellsReadAndWriteAsTdOrTh) {
    TestBlock block;
    TParagraph* table = TParagraph::CreateTable(block.Append("x"));
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    cell->prop.insert(paprIsHeader);
    EXPECT_EQ(cell->AClass(), "th");
    // In a cell, "TD" and "Th" only switch the header flag; the cell flag stays set and the kind
    // does not change.
    cell->SetAClass("TD");
    EXPECT_FALSE(cell->prop.contains(paprIsHeader));
    EXPECT_TRUE(cell->prop.contains(paprIsTable));
    EXPECT_EQ(cell->AClass(), "td");
    cell->SetAClass("Th");
    EXPECT_EQ(cell->AClass(), "th");
    cell->SetAClass("li"); // a cell keeps its kind
    EXPECT_EQ(cell->ParagraphType(), wpIsSTDPar);
    TParagraph* loose = block.Append();
    // Outside a row the cell flag is still set, but reading gives an empty text, because "td" is
    // reported only for a paragraph inside a row.
    loose->SetAClass("td");
    EXPECT_TRUE(loose->prop.contains(paprIsTable));
    EXPECT_EQ(loose->AClass(), ""); // not in a row
}

} // namespace
