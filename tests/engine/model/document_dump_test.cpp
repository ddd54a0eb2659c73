// The tests' one text picture of a paragraph tree: one small document seen
// at each level, and the items each level adds, so that an expectation
// written against a level shows what it claims to show.
#include "document_dump.h"
#include "paragraph_fixture.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// "Hallo <bm>Welt</bm>" with "Welt" in 12 pt and a hyphenation point
// after "Hal", indented; then a table of one row: a cell "a" and a cell "b"
// with an inner paragraph "c" that starts a new page.
struct SmallDocument {
    SmallDocument() {
        TWPCharAttr big;
        big.SetCode(WPAT_CharFontSize, 1200);
        bigWord = uint32_t(block.RTFProps()->Attributes()->GetIndex(big));
        first = block.Append();
        first->Append(QStringLiteral("Hallo "), 0);
        first->SetCharAttr(2, kHyphen);
        first->Append(wpobjBookmark, false, QStringLiteral("bm"), QStringLiteral("q"), 0);
        first->Append(QStringLiteral("Welt"), bigWord);
        first->Append(wpobjBookmark, true, QStringLiteral("bm"), QStringLiteral("q"), 0);
        first->ASet(WPAT_IndentLeft, 720);
        TParagraph* table = TParagraph::CreateTable(first);
        TParagraph* row = table->AppendNewRow(true);
        cellA = row->AppendNewCell(true);
        cellA->InsertQuickly(0, QStringLiteral("a"), 0);
        cellB = row->AppendNewCell(true);
        cellB->InsertQuickly(0, QStringLiteral("b"), 0);
        TParagraph* inner = cellB->AppendChild();
        inner->InsertQuickly(0, QStringLiteral("c"), 0);
        inner->prop.insert(paprNewPage);
    }
    static constexpr uint32_t kHyphen = 0x01000000u;
    static constexpr int32_t kOpening = 6; // the bookmark's opening character
    static constexpr int32_t kClosing = 11;
    TestBlock block;
    uint32_t bigWord = 0;
    TParagraph* first = nullptr;
    TParagraph* cellA = nullptr;
    TParagraph* cellB = nullptr;
};

class DocumentDump : public ::testing::Test {
protected:
    SmallDocument doc;
    TestBlock& block = doc.block;
};

TEST_F(DocumentDump, EachLevelShowsTheSameTreeWithMore) {
    struct Case {
        DumpLevel level;
        const char* dump;
    };
    const Case cases[] = {
        {DumpLevel::Text, "Hallo Welt|table:| tr:|  td:a|  td:b|   c"},
        {DumpLevel::Objects,
         "Hallo {+bm @0 mark src=q}Welt{-bm @0 mark src=q}|table:| tr:|  td:a|  td:b|   c"},
        {DumpLevel::Attributes,
         "[IndentLeft:720;]Ha<hy>l<>lo {+bm @0 Type:3;Mode:3;Name:\"bm\";Source:[[q]];}"
         "<CharFontSize:1200;>Welt<>{-bm @0 Type:3;Mode:5;Name:\"bm\";Source:[[q]];}"
         "|table:| tr:|  td:a|  td:b|   [flags=newpage]c"},
        {DumpLevel::Full,
         "[IndentLeft:720;]Ha<#1000000 hy>l<#0>lo "
         "{+bm @0 Type:3;Mode:3;Name:\"bm\";Source:[[q]]; #tag=0}"
         "<#1 CharFontSize:1200;>Welt<#0>{-bm @0 Type:3;Mode:5;Name:\"bm\";Source:[[q]]; #tag=0}"
         "|table:| tr:|  td:a|  td:b|   [flags=newpage]c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DumpBlock(&block, c.level).toStdString(), c.dump) << int(c.level);
}

// What a level shows beyond the one before, one item at a time: the
// picture of the document without the item differs from the one with it
// at that level, and not at the level before.
TEST(DocumentDumpLevels, EveryItemIsSeenFirstAtItsLevel) {
    using D = SmallDocument;
    struct Case {
        const char* item;
        DumpLevel level;
        std::function<void(D&)> change;
    };
    const std::vector<Case> cases = {
        {"an object", DumpLevel::Objects, [](D& d) { d.first->DeleteChar(D::kOpening); }},
        {"a control character", DumpLevel::Objects,
         [](D& d) { d.first->InsertQuickly(0, QString(QChar(char16_t(5))), 0); }},
        {"a paragraph attribute", DumpLevel::Attributes,
         [](D& d) { d.first->ASet(WPAT_IndentRight, 360); }},
        {"a character attribute", DumpLevel::Attributes,
         [](D& d) { d.first->SetCharAttr(0, d.bigWord); }},
        {"a hyphenation point", DumpLevel::Attributes,
         [](D& d) { d.first->SetCharAttr(3, D::kHyphen); }},
        {"an object's source", DumpLevel::Objects,
         [](D& d) { d.first->GetObjectRef(D::kOpening)->SetSource(QStringLiteral("r")); }},
        {"an object's parameters", DumpLevel::Objects,
         [](D& d) { d.first->GetObjectRef(D::kOpening)->SetParams(QStringLiteral("p")); }},
        {"an object's number", DumpLevel::Objects,
         [](D& d) { d.first->GetObjectRef(D::kOpening)->SetCParam(3); }},
        {"an object's kind", DumpLevel::Objects,
         [](D& d) { d.first->GetObjectRef(D::kOpening)->SetObjType(wpobjMergeField); }},
        {"an object inside an editable field", DumpLevel::Objects,
         [](D& d) {
             TWPTextObj* o = d.first->GetObjectRef(D::kOpening);
             TWPTextObjModes m = o->Mode();
             m.insert(wpobjWithinEditable);
             o->SetMode(m);
         }},
        // Both halves stay, each on its own: the picture loses the pair.
        {"the pair", DumpLevel::Objects,
         [](D& d) {
             for (int32_t i : {D::kOpening, D::kClosing}) {
                 TWPTextObj* o = d.first->GetObjectRef(i);
                 TWPTextObjModes m = o->Mode();
                 m.erase(wpobjUsedPairwise);
                 o->SetMode(m);
             }
         }},
        {"a name", DumpLevel::Attributes, [](D& d) { d.cellB->SetName(QStringLiteral("n")); }},
        {"a style", DumpLevel::Attributes,
         [](D& d) {
             d.cellB->SetStyle(d.block.RTFProps()->ParStyles()->Add(QStringLiteral("Zitat")));
         }},
        {"a paragraph-end attribute", DumpLevel::Attributes,
         [](D& d) { d.cellB->SetLoadedCharAttr(d.bigWord); }},
        {"a column break", DumpLevel::Attributes,
         [](D& d) { d.cellB->prop.insert(paprNewColumn); }},
        {"a merged cell", DumpLevel::Attributes, [](D& d) { d.cellB->prop.insert(paprColMerge); }},
        {"a merge command's start", DumpLevel::Attributes,
         [](D& d) { d.cellA->prop.insert(paprIsMergeCommandStart); }},
        {"the page break taken away", DumpLevel::Attributes,
         [](D& d) { d.cellB->ChildPar()->prop.erase(paprNewPage); }},
        // "W" keeps its attributes; only a flag bit of its word changes.
        {"an attribute word with the same attributes", DumpLevel::Full,
         [](D& d) { d.first->SetCharAttr(D::kOpening + 1, d.bigWord | 0x02000000u); }},
        // Both halves of the pair get the same new tag: the pair stays one.
        {"the pair's tag", DumpLevel::Full,
         [](D& d) {
             d.first->GetObjectRef(D::kOpening)->SetTag(77);
             d.first->GetObjectRef(D::kClosing)->SetTag(77);
         }},
        {"a section", DumpLevel::Full, [](D& d) { d.cellB->SectionID = 4; }},
        {"a template list", DumpLevel::Attributes,
         [](D& d) {
             auto* t = new TParagraph(&d.block);
             t->InsertQuickly(0, QStringLiteral("t"), 0);
             d.cellB->SetTemplatePar(t);
         }},
    };
    for (const Case& c : cases) {
        D d;
        const DumpLevel below = DumpLevel(int(c.level) - 1);
        const QString belowBefore = DumpBlock(&d.block, below);
        const QString atBefore = DumpBlock(&d.block, c.level);
        c.change(d);
        EXPECT_EQ(DumpBlock(&d.block, below).toStdString(), belowBefore.toStdString()) << c.item;
        EXPECT_NE(DumpBlock(&d.block, c.level).toStdString(), atBefore.toStdString()) << c.item;
    }
}

TEST_F(DocumentDump, OneParagraphAloneAndTheTreeBelowOne) {
    EXPECT_EQ(DumpParagraph(doc.first, DumpLevel::Objects).toStdString(),
              "Hallo {+bm @0 mark src=q}Welt{-bm @0 mark src=q}");
    EXPECT_EQ(DumpParagraph(doc.cellA).toStdString(), "td:a");
    EXPECT_EQ(DumpTree(doc.cellB).toStdString(), "td:b| c");
    EXPECT_EQ(DumpTree(nullptr).toStdString(), "");
    EXPECT_EQ(DumpParagraph(nullptr).toStdString(), "");
}

} // namespace
