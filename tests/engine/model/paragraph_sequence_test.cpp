// Operations on whole paragraphs and sibling chains: deleting with and
// without children, copies of chains and for other blocks (styles matched
// by name), swapping, detaching, children as lists, and template lists.
#include "engine/model/paragraph_list.h"
#include "engine/model/style_sheet.h"
#include "paragraph_fixture.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Shared setup for the tests on sibling chains. The expected strings are dumps in which "|"
// separates nodes and a leading space marks one level of depth: "b| c|d" is b with the child c,
// followed by its sibling d.
class ParagraphSequence : public ::testing::Test {
protected:
    // Top-level paragraphs with the given texts; a text "x>y" gives
    // paragraph x with a child y.
    void Build(const QStringList& texts) {
        for (const QString& t : texts) {
            const QStringList parts = t.split('>');
            TParagraph* p = block.Append(parts[0]);
            for (int i = 1; i < parts.size(); ++i)
                p->AppendChild()->SetText(parts[i]);
        }
    }
    QString Tree() { return DumpTree(block.FirstPar()); }
    TestBlock block;
};

TEST_F(ParagraphSequence, DeleteParagraphReturnsWhatTakesItsPlace) {
    Build({"a", "b>c", "d"});
    TParagraph* b = block.FirstPar()->NextPar();
    TParagraph* c = b->ChildPar();
    // The return value is the next sibling, else the previous one, else the parent. Here c has no
    // siblings, which leaves b.
    EXPECT_EQ(c->DeleteParagraph(), b); // the only child: the parent
    TParagraph* d = b->NextPar();
    EXPECT_EQ(b->DeleteParagraph(), d);                // the next sibling
    EXPECT_EQ(d->DeleteParagraph(), block.FirstPar()); // the previous one
    EXPECT_EQ(Tree(), "a");
    // The only child of a cell gives the cell.
    TParagraph* table = TParagraph::CreateTable(block.FirstPar());
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    EXPECT_EQ(cell->AppendChild()->DeleteParagraph(), cell);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(ParagraphSequence, DeleteWithUndoRecordsTheWholeParagraphFirst) {
    RecordingDocument doc;
    block.document = &doc;
    block.undoActive = true;
    Build({"a", "b>c"});
    TParagraph* b = block.FirstPar()->NextPar();
    // Undo is already on while the tree is built, so entries from that are thrown away and index 0
    // belongs to the deletion.
    doc.entries.clear();
    b->DeleteParagraphWithUndo();
    ASSERT_GE(doc.entries.size(), 1u);
    // b has been deleted by now, so the pointer may be compared but not followed.
    EXPECT_EQ(doc.entries[0].style, b);
    EXPECT_EQ(doc.entries[0].type, wpuReplaceParTotal);
    EXPECT_EQ(doc.entries[0].kind, wputDeleteText);
    EXPECT_EQ(Tree(), "a");
    // The document is local to the test body and ends before the fixture's block, which must not
    // keep pointing at it.
    block.document = nullptr;
}

TEST_F(ParagraphSequence, DeleteKeepingChildrenTable) {
    struct Case {
        QStringList tree;
        int index; // top-level paragraph to delete
        const char* expected;
    };
    const Case cases[] = {
        {{"a>x>y", "b"}, 0, "x|y|b"},
        {{"a", "b>x>y", "c"}, 1, "a|x|y|c"},
        {{"a", "b"}, 1, "a"},
    };
    for (const Case& c : cases) {
        // A new block for each row keeps the trees apart, since the dump begins at the block's
        // first paragraph and would show earlier rows too.
        TestBlock b2;
        for (const QString& t : c.tree) {
            const QStringList parts = t.split('>');
            TParagraph* p = b2.Append(parts[0]);
            for (int i = 1; i < parts.size(); ++i)
                p->AppendChild()->SetText(parts[i]);
        }
        TParagraph* victim = b2.FirstPar();
        for (int i = 0; i < c.index; ++i)
            victim = victim->NextPar();
        // The children move up into the place of the deleted paragraph: without b, "a|b| x| y|c"
        // becomes "a|x|y|c".
        victim->DeleteParagraphKeepChildren();
        EXPECT_EQ(DumpTree(b2.FirstPar()), c.expected);
        EXPECT_EQ(CheckLinks(b2.FirstPar(), nullptr), QString());
    }
    // The first child of a parent keeps its place among the siblings.
    Build({"p>a>b"});
    TParagraph* a = block.FirstPar()->ChildPar();
    // a and b are both children of p. When a goes, a1 must take its place as first child in front
    // of b, so the parent's child pointer changes as well.
    a->AppendChild()->SetText("a1");
    a->DeleteParagraphKeepChildren();
    EXPECT_EQ(Tree(), "p| a1| b");
    // A row's cells come out as standard paragraphs without cell marks.
    TParagraph* table = TParagraph::CreateTable(block.FirstPar());
    TParagraph* row = table->AppendNewRow(true);
    row->AppendNewCell(true)->SetText("z");
    table->DeleteParagraphKeepChildren();
    // The table stood right after the first paragraph, so the row that replaced it is found there.
    TParagraph* former = block.FirstPar()->NextPar();
    EXPECT_EQ(former->ParagraphType(), wpIsSTDPar);
    EXPECT_FALSE(former->prop.contains(paprIsTable));
}

TEST_F(ParagraphSequence, FreeNextParAndDetach) {
    Build({"a", "b>c", "d"});
    TestBlock other;
    // The whole rest of the chain is cut off with its children and given the new block link. It no
    // longer belongs to the first block, so ChainOwner takes it. The other block is declared
    // earlier and therefore outlives the paragraphs that link to it.
    TParagraph* detached = block.FirstPar()->DetatchNextPar(&other);
    ChainOwner owner{detached};
    EXPECT_EQ(Tree(), "a");
    EXPECT_EQ(DumpTree(detached), "b| c|d");
    EXPECT_EQ(detached->ChildPar()->BlockLink(), &other);
    EXPECT_EQ(detached->NextPar()->BlockLink(), &other);
    EXPECT_EQ(detached->PrevPar(), nullptr);
    EXPECT_EQ(block.FirstPar()->DetatchNextPar(&other), nullptr);
    Build({"e", "f"});
    block.FirstPar()->FreeNextPar();
    // Both e and f are gone: FreeNextPar removes the rest of the chain, not just one neighbour.
    EXPECT_EQ(Tree(), "a");
}

TEST_F(ParagraphSequence, CopyListsAndSwap) {
    Build({"a>a1", "b", "c"});
    TParagraph* a = block.FirstPar();
    a->SetName("na");
    a->ASet(WPAT_IndentLeft, 720);
    // The second argument is the last paragraph to copy, so passing a itself copies one paragraph.
    // Its child and properties come along, but the name needs wpParCopyName.
    ChainOwner one{a->CreateCopyList(true, a, {})};
    EXPECT_EQ(DumpTree(one.first), "a| a1");
    EXPECT_EQ(one.first->Name(), "");
    EXPECT_EQ(one.first->AGetDef(WPAT_IndentLeft, 0), 720);
    TParagraph* c = a->NextPar()->NextPar();
    ChainOwner two{a->CreateCopyList(false, c, {wpParCopyName, wpAssignCopyToSourceTemplateRef})};
    // False copies neither texts nor children: three empty paragraphs remain, and a1 is not among
    // them.
    EXPECT_EQ(DumpTree(two.first), "| |");
    EXPECT_EQ(two.first->Name(), "na");
    EXPECT_EQ(a->SourceTemplate(), two.first);
    EXPECT_EQ(two.first->ParentPar(), nullptr);
    // A null end means copying up to the end of the chain.
    ChainOwner all{a->CreateCopyList(true, nullptr, {})};
    EXPECT_EQ(DumpTree(all.first), "a| a1|b|c");
    // a points at a copy that its ChainOwner frees at the end of this test, while a itself lives
    // on in the block until later.
    a->SetSourceTemplate(nullptr);

    // Swapping: the block's first paragraph follows; the last does nothing.
    a->SwapWithNextPar();
    EXPECT_EQ(Tree(), "b|a| a1|c");
    c->SwapWithNextPar();
    EXPECT_EQ(Tree(), "b|a| a1|c");
    // a moves together with its child, so a1 still follows it in the dump.
    c->SwapWithPrevPar();
    EXPECT_EQ(Tree(), "b|c|a| a1");
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
}

TEST_F(ParagraphSequence, DuplicateRowWithoutText) {
    TParagraph* table = TParagraph::CreateTable(block.Append("t"));
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = row->AppendNewCell(true);
    cell->SetText("text");
    cell->ASet(WPAT_COLWIDTH, 1500);
    cell->SetIsWidth(77);
    TParagraph* copy = row->Duplicate(false, false, false);
    ASSERT_EQ(copy->ColCount(), 1);
    EXPECT_EQ(copy->cols(0)->Text(), "");
    // Leaving out the text keeps the layout: both the width property and the computed width 77 are
    // taken over, and the table is marked to be initialised again.
    EXPECT_EQ(copy->cols(0)->AGetDef(WPAT_COLWIDTH, 0), 1500);
    EXPECT_EQ(copy->cols(0)->IsWidth(), 77);
    EXPECT_TRUE(table->prop.contains(paprMustInit));
}

TEST_F(ParagraphSequence, CreateCopyForAnotherBlockMatchesStylesByName) {
    TParagraph* p = block.Append("Hallo");
    TWPRTFStyleElement* e = block.RTFProps()->ParStyles()->Add("Titel");
    e->TextStyle()->ASet(WPAT_SpaceBefore, 240);
    p->SetStyle(e->id());
    p->AppendChild()->SetText("Kind");
    p->SetLoadedCharAttr(0);

    TestBlock other; // other format tables
    // This style goes into the table first, so "Titel" cannot be expected to get the same number
    // as in the source block. A copy that carried the bare number over would end up with the wrong
    // style.
    other.RTFProps()->ParStyles()->Add("Vorher");
    TParagraph* copy = p->CreateCopy(&other, {}, false);
    ChainOwner owner{copy};
    EXPECT_EQ(DumpTree(copy), "Hallo| Kind");
    EXPECT_EQ(copy->BlockLink(), &other);
    EXPECT_EQ(copy->ChildPar()->RTFProps(), other.RTFProps());
    // The copy's style number has to be looked up in the tables of its new block; in the source
    // block it could name a different style.
    TWPRTFStyleElement* there = other.RTFProps()->ParStyles()->GetStyle(copy->Style());
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->Name(), "Titel");
    // A second copy finds the style now there instead of adding another.
    const int32_t count = other.RTFProps()->ParStyles()->Count();
    ChainOwner again{p->CreateCopy(&other, {}, false)};
    EXPECT_EQ(again.first->Style(), copy->Style());
    EXPECT_EQ(other.RTFProps()->ParStyles()->Count(), count);
    // The same tables keep the number.
    ChainOwner same{p->CreateCopy(&block, {}, true)};
    EXPECT_EQ(same.first->Style(), p->Style());
}

TEST_F(ParagraphSequence, ChildrenAsListAndBack) {
    Build({"p>a>b>c"});
    TParagraph* p = block.FirstPar();
    std::unique_ptr<TWPParagraphList> list = p->GetChildrenAsList();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(p->ChildPar(), nullptr);
    // Taking the children as a list unlinks them from the parent and from each other, so they can
    // be put back in any order.
    EXPECT_EQ(list->Items(1)->ParentPar(), nullptr);
    EXPECT_EQ(list->Items(1)->NextPar(), nullptr);
    // Reverse and give back; the first child stays where it is.
    p->AppendChild()->SetText("x");
    // The pointers are saved before Clear, which empties the list but leaves the paragraphs alive
    // to be added again.
    TParagraph* items[] = {list->Items(2), list->Items(1), list->Items(0)};
    list->Clear();
    for (TParagraph* i : items)
        list->Add(i);
    list->Add(items[0]); // listed twice: stays in the list
    p->SetChildrenFromList(list.get());
    // The listed paragraphs go in behind the existing child x, in list order. The second entry for
    // c cannot be linked twice, so it is the one left in the list.
    EXPECT_EQ(Tree(), "p| x| c| b| a");
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    TParagraph* q = block.Append("q");
    // ChildParagraph creates a child when there is none. The second call returns the same one and
    // adds nothing.
    TParagraph* made = q->ChildParagraph();
    EXPECT_EQ(made, q->ChildPar());
    EXPECT_NE(made, nullptr);
    TParagraph* kid = q->ChildPar();
    EXPECT_EQ(q->ChildParagraph(), kid);
}

TEST_F(ParagraphSequence, TemplateListsRoundTrip) {
    TParagraph* table = TParagraph::CreateTable(block.Append("t"));
    for (const char* t : {"r1", "r2"})
        table->AppendNewRow(true)->AppendNewCell(true)->SetText(t);
    // Taken before the move, so that the copies and later the returned rows can be compared with
    // the original content.
    const QString rows = DumpTree(table->ChildPar());
    TParagraph* firstRow = table->ChildPar();
    EXPECT_EQ(table->MoveChildrenToTemplate(), firstRow);
    EXPECT_EQ(table->TemplatePar(), firstRow);
    // The table shows copies of its templates.
    ASSERT_NE(table->ChildPar(), nullptr);
    EXPECT_NE(table->ChildPar(), firstRow);
    EXPECT_EQ(DumpTree(table->ChildPar()), rows);
    table->MoveTemplateToChildren();
    // The original rows come back, not their copies: the pointer is the same as before the first
    // move.
    EXPECT_EQ(table->ChildPar(), firstRow);
    EXPECT_EQ(table->TemplatePar(), nullptr);
    EXPECT_EQ(DumpTree(table->ChildPar()), rows);
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());

    // From another node, with a row group first.
    TParagraph* source = block.Append("s");
    source->AppendChild()->SetText("m");
    TParagraph* group = table->MoveChildrenToTemplate(source, true, 2);
    EXPECT_EQ(group->ParagraphType(), wpIsTableRowGroup);
    EXPECT_EQ(group->AGetDef(WPAT_GROUPLEVEL, -1), 2);
    // The group stands in front of m as a sibling: the dump has no space before m, so m is not its
    // child.
    EXPECT_EQ(DumpTree(table->TemplatePar()), WPParagraphTypeTag(wpIsTableRowGroup) + ":|m");
    EXPECT_EQ(source->ChildPar(), nullptr);
    EXPECT_EQ(table->TemplatePar()->NextPar()->ParentPar(), table);
    // The source gave up its children in the call before, so nothing is moved and the result is
    // null.
    EXPECT_EQ(table->MoveChildrenToTemplate(source, false, 0), nullptr);
}

} // namespace
