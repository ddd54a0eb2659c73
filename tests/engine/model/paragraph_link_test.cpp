// Linking, unlinking and moving nodes: chains move whole, linked nodes alone,
// and every misuse raises its exact text and leaves the tree as it was.
#include "engine/model/paragraph_list.h"
#include "paragraph_fixture.h"

#include <functional>
#include <random>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Each test starts from a freshly built tree, so what one test moves or frees does not reach the
// next. Nodes that are linked nowhere must end up in the tree or in a ChainOwner.
class ParagraphLink : public ::testing::Test {
protected:
    // a (a1 a2) b c
    void SetUp() override {
        a = block.Append("a");
        a1 = a->AppendChild();
        a1->InsertQuickly(0, "a1", 0);
        a2 = a->AppendChild();
        a2->InsertQuickly(0, "a2", 0);
        b = block.Append("b");
        c = block.Append("c");
    }
    // A free chain x y z.
    TParagraph* FreeChain() {
        // The chain's owner keeps the head. A test that links the chain into the tree sets
        // chain.first to null, because the nodes then belong to the tree.
        chain.first = Free("x");
        chain.first->SetNextPar(Free("y"));
        chain.first->NextPar()->SetNextPar(Free("z"));
        return chain.first;
    }
    TParagraph* Free(const QString& text) {
        auto* p = new TParagraph(&block);
        p->InsertQuickly(0, text, 0);
        return p;
    }
    // A dump lists the nodes in walk order, split by "|", with one space per level: "a| a1|
    // a2|b|c" is the tree from SetUp. CheckLinks adds what a dump cannot show, and an empty string
    // from it means that the links agree.
    void ExpectTree(const QString& dump) {
        EXPECT_EQ(DumpTree(block.FirstPar()), dump);
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    }
    TestBlock block;
    ChainOwner chain;
    TParagraph *a, *a1, *a2, *b, *c;
};

TEST_F(ParagraphLink, SetNextParMovesAFreeChainWhole) {
    TParagraph* x = FreeChain();
    chain.first = nullptr;
    b->SetNextPar(x);
    ExpectTree("a| a1| a2|b|x|y|z|c");
    EXPECT_EQ(x->BlockLink(), &block);
}

TEST_F(ParagraphLink, SetNextParMovesALinkedNodeAlone) {
    a->SetNextPar(a1); // a1 leaves a's children, a2 stays
    ExpectTree("a| a2|a1|b|c");
    c->SetNextPar(a); // the block's first node moves, its children with it
    ExpectTree("a1|b|c|a| a2");
    EXPECT_EQ(block.FirstPar(), a1);
    a1->SetNextPar(b); // already next: nothing
    ExpectTree("a1|b|c|a| a2");
}

TEST_F(ParagraphLink, SetPrevParAndChildren) {
    // The argument is the node that moves: c leaves the end and lands before b.
    b->SetPrevPar(c);
    ExpectTree("a| a1| a2|c|b");
    a->SetPrevPar(b); // becomes the block's first node
    ExpectTree("b|a| a1| a2|c");
    EXPECT_EQ(block.FirstPar(), b);
    // The new node goes between a1 and a2, so an insertion before a node that isn't the first
    // child leaves the parent's first child alone.
    a2->SetPrevPar(Free("new"));
    ExpectTree("b|a| a1| new| a2|c");
    b->SetChildPar(c);
    ExpectTree("b| c|a| a1| new| a2");
    b->SetLastChild(Free("last"));
    ExpectTree("b| c| last|a| a1| new| a2");
    // Without an argument AppendChild makes an empty paragraph, which the next dump shows as a
    // lone indent space between two bars.
    EXPECT_EQ(b->AppendChild()->Text(), "");
    ExpectTree("b| c| last| |a| a1| new| a2");
    // The whole free chain goes in front of a1 and keeps its order, x y z.
    a->PrependChildren(FreeChain());
    chain.first = nullptr;
    ExpectTree("b| c| last| |a| x| y| z| a1| new| a2");
}

TEST_F(ParagraphLink, ClearingChildrenFreesThemAfterTellingTheBlock) {
    struct Block : TestBlock {
        void ChildrenFreeing(TParagraph* par) override { freeing.push_back(par); }
        std::vector<TParagraph*> freeing;
    } own;
    TParagraph* p = own.Append("p");
    p->AppendChild();
    // Null is a valid argument here and clears the children, while SetNextPar and SetLastChild
    // raise on it.
    p->SetChildPar(nullptr);
    EXPECT_FALSE(p->HasChildren());
    // Comparing the whole vector also checks that the block was told once only, and with the
    // parent, not the freed child.
    EXPECT_EQ(own.freeing, std::vector<TParagraph*>{p});
}

TEST_F(ParagraphLink, TemplatesAreOwnedButNotWalked) {
    a->SetTemplatePar(Free("t1"));
    // A second template goes in front of the first: t0 becomes the head and t1 its next sibling.
    a->SetTemplatePar(Free("t0"));
    EXPECT_EQ(a->TemplatePar()->Text(), "t0");
    EXPECT_EQ(a->TemplatePar()->NextPar()->Text(), "t1");
    EXPECT_EQ(a->TemplatePar()->ParentPar(), a);
    ExpectTree("a| a1| a2|b|c");
    a->SetTemplatePar(nullptr);
    EXPECT_EQ(a->TemplatePar(), nullptr);
}

// A node that is linked nowhere, as readers append them one after the other,
// lands where any node would: after its anchor's subtree, beside it under
// the same parent, in the anchor's block, with the numbers counted anew.
TEST(ParagraphLinkNew, SetNextParPlacesANewNodeLikeAnyOther) {
    // A case names the anchor by its text because the nodes are built anew inside the loop.
    struct Case {
        const char* what;
        const char* anchor;
        bool otherBlock; // made for another block of the same tables
        bool withChild;
        const char* tree;
    } cases[] = {
        {"after a middle node", "b", false, false, "a| a1| a2|b|n|c"},
        {"after the last node", "c", false, false, "a| a1| a2|b|c|n"},
        {"after a node with children", "a", false, false, "a| a1| a2|n|b|c"},
        {"after a first child", "a1", false, false, "a| a1| n| a2|b|c"},
        {"after a last child", "a2", false, false, "a| a1| a2| n|b|c"},
        {"made for another block", "b", true, false, "a| a1| a2|b|n|c"},
        {"with a child of its own", "a1", false, true, "a| a1| n|  k| a2|b|c"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        TestBlock block;
        // Both blocks share one set of property tables, which is what allows a node made for the
        // other block to be linked here. With tables of its own the call would raise, as the
        // misuse test shows.
        TestBlock other(block.RTFProps());
        // a (a1 a2) b c
        TParagraph* a = block.Append("a");
        TParagraph* a1 = a->AppendChild();
        a1->InsertQuickly(0, "a1", 0);
        TParagraph* a2 = a->AppendChild();
        a2->InsertQuickly(0, "a2", 0);
        TParagraph* b = block.Append("b");
        TParagraph* c = block.Append("c");
        const QString name = QString::fromLatin1(cs.anchor);
        TParagraph* anchor = name == "a"    ? a
                             : name == "a1" ? a1
                             : name == "a2" ? a2
                             : name == "b"  ? b
                                            : c;
        auto* n = new TParagraph(cs.otherBlock ? static_cast<TWPBlockLink*>(&other) : &block);
        n->InsertQuickly(0, "n", 0);
        // The child is added while n is still loose, so placing n must carry it along and give it
        // the new block too.
        if (cs.withChild) n->AppendChild()->InsertQuickly(0, "k", 0);
        (void)c->ParNr(); // a cached number that the placement must invalidate
        // Read right before the link, so that a changed value can be put down to SetNextPar.
        const uint64_t generation = TParagraph::TreeGeneration();
        anchor->SetNextPar(n);
        EXPECT_EQ(DumpTree(block.FirstPar()), QString::fromLatin1(cs.tree));
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
        EXPECT_EQ(n->BlockLink(), &block);
        if (n->ChildPar()) {
            EXPECT_EQ(n->ChildPar()->BlockLink(), &block);
        }
        EXPECT_EQ(n->ParentPar(), anchor->ParentPar());
        // The previous node is the sibling, not the one before it in the walk: after "a" the dump
        // shows a2 ahead of n, yet n's previous node is a.
        EXPECT_EQ(n->PrevPar(), anchor);
        EXPECT_NE(TParagraph::TreeGeneration(), generation);
        // Counts the steps from the first node to c. With n after b the walk passes a, a1, a2, b
        // and n, which gives 5; a stale cached number would still give 4. Comparing a difference
        // keeps the check independent of where numbering starts.
        int32_t walked = 0;
        for (TParagraph* p = block.FirstPar(); p && p != c; p = p->Next())
            ++walked;
        EXPECT_EQ(c->ParNr() - block.FirstPar()->ParNr(), walked);
    }
}

TEST_F(ParagraphLink, MisuseRaisesExactTextsAndChangesNothing) {
    // Separate tables make "foreign" unfit for linking into the fixture's block.
    TWPRTFProps otherProps;
    TestBlock otherBlock(&otherProps);
    TParagraph* foreign = otherBlock.Append("foreign");
    struct Case {
        const char* what;
        std::function<void()> op;
        const char* text;
    } cases[] = {
        {"next nil", [&] { b->SetNextPar(nullptr); }, "Cannot assign <nil>!"},
        {"next self", [&] { b->SetNextPar(b); }, "Circular reference!"},
        {"next ancestor", [&] { a1->SetNextPar(a); }, "Circular reference!"},
        {"next other tables", [&] { b->SetNextPar(foreign); },
         "The paragraphs must not use different RTFDataProps!"},
        {"prev nil", [&] { b->SetPrevPar(nullptr); }, "wrong operation for prevpar"},
        {"prev other tables", [&] { b->SetPrevPar(foreign); }, "wrong operation for prevpar"},
        {"prev ancestor", [&] { a2->SetPrevPar(a); }, "wrong operation for prevpar"},
        {"child self", [&] { a->SetChildPar(a); }, "Circular reference!"},
        {"child ancestor", [&] { a1->AppendChild(a); }, "Circular reference!"},
        {"child other tables", [&] { a->PrependChildren(foreign); },
         "The paragraphs must not use different RTFDataProps!"},
        {"last child nil", [&] { a->SetLastChild(nullptr); }, "Cannot assign <nil>!"},
        {"tree into itself",
         [&] {
             // AppendTree takes its pointer by reference and nulls it when it succeeds, so it gets
             // a local copy and the member a stays as it is.
             TParagraph* t = a;
             a1->AppendTree(t);
         },
         "Circular reference!"},
        {"table nil", [&] { TParagraph::CreateTable(nullptr); },
         "CreateTable - AfterPar may not be nil"},
        {"row on paragraph", [&] { b->CreateRow(nullptr, true); },
         "Execute BeginRow only for paragraphs created by CreateTable"},
        {"new row", [&] { b->AppendNewRow(); }, "AppendNewRow requires a table or row paragraph!"},
        {"new cell", [&] { b->AppendNewCell(); },
         "AppendNewCell requires a cell or row paragraph!"},
        {"object list", [&] { b->GetObjList({}, nullptr); }, "We need a List : TList!"},
    };
    // One dump serves all cases, since none of them may change the tree.
    const QString before = DumpTree(block.FirstPar());
    for (const auto& cs : cases) {
        try {
            cs.op();
            // ADD_FAILURE lets the loop go on, so one silent case does not hide the others.
            ADD_FAILURE() << cs.what << ": nothing raised";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(cs.text)) << cs.what;
        }
        EXPECT_EQ(DumpTree(block.FirstPar()), before) << cs.what;
        EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString()) << cs.what;
        // Some cases pass a node of the other block, so a refused call must not have cut it out of
        // there either.
        EXPECT_EQ(DumpTree(otherBlock.FirstPar()), "foreign") << cs.what;
    }
}

TEST_F(ParagraphLink, AFreeChainThatHoldsTheTargetIsRefused) {
    TParagraph* x = FreeChain();
    TParagraph* z = x->NextPar()->NextPar();
    try {
        // x leads to z through y, so linking x after z would close a ring in which a walk along
        // the next pointers would not end.
        z->SetNextPar(x);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), "Circular reference!");
    }
    EXPECT_EQ(DumpTree(x), "x|y|z");
}

TEST_F(ParagraphLink, UnlinkKeepsChildrenAndRecordsUndo) {
    RecordingDocument doc;
    block.document = &doc;
    block.undoActive = true;
    ChainOwner owned;
    // The unlinked node is no longer held by the tree, so an owner takes it over along with its
    // children.
    owned.first = a->UnlinkParagraph();
    ExpectTree("b|c");
    EXPECT_EQ(block.FirstPar(), b);
    EXPECT_EQ(DumpTree(a), "a| a1| a2");
    EXPECT_EQ(a->ParentPar(), nullptr);
    ASSERT_EQ(doc.entries.size(), 1u);
    EXPECT_EQ(doc.entries[0].style, a);
    EXPECT_EQ(doc.entries[0].type, wpuInsertPar);
    EXPECT_EQ(doc.entries[0].kind, wputInput);
    block.undoActive = false;
    ChainOwner second;
    // Here a1 is cut from a tree that is itself loose. a2 moves up to first child, so its previous
    // pointer must become null, and with undo switched off the entry count stays at 1.
    second.first = a->ChildPar()->UnlinkParagraph();
    EXPECT_EQ(DumpTree(a), "a| a2");
    EXPECT_EQ(a2->PrevPar(), nullptr);
    EXPECT_EQ(doc.entries.size(), 1u);
}

TEST_F(ParagraphLink, UnlinkParagraphListCutsTheChain) {
    ChainOwner owned;
    // The cut takes b and all its following siblings. The returned c is still linked behind b, so
    // owning b is enough for both.
    EXPECT_EQ(b->UnlinkParagraphListGetNextPar(), c);
    owned.first = b;
    ExpectTree("a| a1| a2");
    EXPECT_EQ(DumpTree(b), "b|c");
    EXPECT_EQ(c->ParentPar(), nullptr);
    ChainOwner kids;
    // a1 is the first child, so cutting from it onwards empties a's child list.
    kids.first = a1->UnlinkParagraphList();
    EXPECT_FALSE(a->HasChildren());
    EXPECT_EQ(a2->ParentPar(), nullptr);
}

TEST_F(ParagraphLink, AppendTreeAfterANodeAndIntoACell) {
    TParagraph* x = FreeChain();
    TParagraph* var = x;
    chain.first = nullptr;
    // b is no cell, so the chain becomes its following siblings, and the caller's pointer is
    // nulled to show that it was handed over.
    b->AppendTree(var);
    EXPECT_EQ(var, nullptr);
    ExpectTree("a| a1| a2|b|x|y|z|c");
    // Into a cell: an empty first child goes, existing children follow.
    TParagraph* table = TParagraph::CreateTable(c);
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    cell->AppendChild(); // empty
    cell->AppendChild()->InsertQuickly(0, "old", 0);
    TParagraph* var2 = a1; // linked: cut out with its following siblings
    cell->AppendTree(var2);
    EXPECT_EQ(var2, nullptr);
    EXPECT_EQ(DumpTree(cell->ChildPar()), "a1|a2|old");
    EXPECT_FALSE(a->HasChildren());
    EXPECT_EQ(CheckLinks(block.FirstPar(), nullptr), QString());
    TParagraph* none = nullptr;
    // Passes as long as nothing is raised; null is accepted here, unlike in SetNextPar.
    cell->AppendTree(none); // nothing to append
}

TEST_F(ParagraphLink, AppendAndPrependNewParagraphs) {
    a->ASet(WPAT_IndentLeft, 720);
    TParagraph* n = a->AppendNewPar();
    ExpectTree("a| a1| a2||b|c");
    // The new paragraph takes over a's attributes; with true, as in the next line, it starts
    // without the indent.
    EXPECT_EQ(n->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(a->AppendNewPar(true)->AGetDef(WPAT_IndentLeft, 0), 0);

    TParagraph* table = TParagraph::CreateTable(c);
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    cell->ASet(WPAT_BorderFlags, 15);
    cell->ASet(WPAT_IndentRight, 99);
    TParagraph* inCell = cell->AppendNewPar(true);
    EXPECT_EQ(inCell->ParentPar(), cell); // a cell's new paragraph is its last child
    // Unlike AppendNewPar, which adds inside the cell, this puts a new cell beside it.
    TParagraph* before = cell->PrependNewPar(true);
    EXPECT_TRUE(before->prop.contains(paprIsTable));
    EXPECT_EQ(before->AGetDef(WPAT_BorderFlags, 0), 15); // border flags always
    EXPECT_EQ(before->AGetDef(WPAT_IndentRight, 0), 0);
    EXPECT_EQ(cell->PrependNewPar()->AGetDef(WPAT_IndentRight, 0), 99);
    // The first cell and the two prepended ones make 3; the paragraph appended inside the cell
    // does not count.
    EXPECT_EQ(table->ColCount(), 3);
}

TEST_F(ParagraphLink, AsChildOfPreviousPar) {
    EXPECT_EQ(c->AsChildOfPreviousPar(), b);
    ExpectTree("a| a1| a2|b| c");
    // a has no previous paragraph to go under, so it gets itself back.
    EXPECT_EQ(a->AsChildOfPreviousPar(), a);
}

TEST_F(ParagraphLink, SplitParListBeforeSplitsEveryAncestor) {
    TParagraph* a2child = a2->AppendChild();
    a2child->InsertQuickly(0, "deep", 0);
    a2->AppendChild()->InsertQuickly(0, "deeper", 0);
    a->SetParagraphType(wpIsXMLTopLevel);
    a->ASet(WPAT_IndentLeft, 5);
    // Split before "deep": a and a2 are copied, "deep" and what follows move.
    TParagraph* top = a2child->SplitParListBefore();
    ExpectTree("alevel:a| a1| a2|alevel:| |  deep|  deeper|b|c");
    EXPECT_EQ(top->ParagraphType(), wpIsXMLTopLevel);
    EXPECT_EQ(top->AGetDef(WPAT_IndentLeft, 0), 5);
    EXPECT_EQ(b->SplitParListBefore(), b); // top level: itself
}

TEST_F(ParagraphLink, SplitInsideATableSplitsAtTheRow) {
    TParagraph* table = TParagraph::CreateTable(b);
    TParagraph* r1 = table->AppendNewRow(true);
    r1->AppendNewCell(true)->InsertQuickly(0, "1", 0);
    TParagraph* r2 = table->AppendNewRow(true);
    TParagraph* cell = r2->AppendNewCell(true);
    cell->InsertQuickly(0, "2", 0);
    // The split rises from the cell to its row: the second row moves whole into a copy of the
    // table, and the row itself is not copied.
    TParagraph* copy = cell->SplitParListBefore();
    ExpectTree("a| a1| a2|b|table:| tr:|  td:1|table:| tr:|  td:2|c");
    EXPECT_EQ(copy->RowCount(), 1);
}

TEST_F(ParagraphLink, SetRTFDataReachesTheWholeSubtree) {
    TestBlock other(block.RTFProps());
    ChainOwner owned;
    owned.first = a->UnlinkParagraph();
    a->SetRTFData(&other, block.RTFProps());
    EXPECT_EQ(a1->BlockLink(), &other);
    EXPECT_EQ(a2->BlockLink(), &other);
    // Linking into a tree gives the moved nodes that tree's block.
    b->SetNextPar(a);
    owned.first = nullptr;
    EXPECT_EQ(a2->BlockLink(), &block);
}

// LastChild remembers its last answer; whatever happens to the tree in
// between (appends, moves into and out of the template chain, unlinking,
// freeing, lists of children), it must give what a walk of the children
// gives.
TEST_F(ParagraphLink, LastChildAgreesWithTheWalkAfterAnyChange) {
    // A fixed seed repeats the same changes on every run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 rng(5);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // The walk skips template chains, so p and q are picked from the visible tree only.
    auto all = [&] {
        std::vector<TParagraph*> v;
        for (TParagraph* p = block.FirstPar(); p; p = p->Next())
            v.push_back(p);
        return v;
    };
    // The reference answer uses just ChildPar and NextPar, and is null for a node without
    // children.
    auto walked = [](const TParagraph* p) {
        TParagraph* c = p->ChildPar();
        while (c && c->NextPar())
            c = c->NextPar();
        return c;
    };
    for (int step = 0; step < 3000; ++step) {
        std::vector<TParagraph*> v = all();
        TParagraph* p = v[size_t(pick(int(v.size())))];
        TParagraph* q = v[size_t(pick(int(v.size())))];
        switch (pick(9)) {
        case 0:
        case 1:
            p->AppendChild()->InsertQuickly(0, "n", 0);
            break;
        case 2:
            p->PrependChildren(Free("f"));
            break;
        case 3:
            if (p->ParentPar()) p->SetNextPar(Free("s"));
            break;
        case 4:
            // The block's first node is kept, so the tree never runs empty and pick never gets 0.
            if (p != block.FirstPar() && !p->Contains(q) && p != q) p->DeleteParagraph();
            break;
        case 5:
            if (p->HasChildren()) p->MoveChildrenToTemplate();
            break;
        case 6:
            if (p->TemplatePar() && !p->HasChildren()) p->MoveTemplateToChildren();
            break;
        case 7:
            if (p->HasChildren()) {
                // Back in reverse order.
                std::unique_ptr<TWPParagraphList> list = p->GetChildrenAsList();
                // Swaps from both ends until the indexes meet: with four items 0 and 3 change
                // places, then 1 and 2. The former first child thus becomes the last.
                for (int32_t i = 0, j = list->Count() - 1; i < j; ++i, --j) {
                    TParagraph* t = list->Items(i);
                    list->SetItems(i, list->Items(j));
                    list->SetItems(j, t);
                }
                p->SetChildrenFromList(list.get());
            }
            break;
        case 8:
            // A node may not go under itself or its own descendant, which would raise "Circular
            // reference!", so such picks are skipped.
            if (q->ParentPar() && q != p && !q->Contains(p)) p->AppendChild(q);
            break;
        }
        // Every node is asked, not just p, because a move also changes the old parent. Asking also
        // leaves a remembered answer in each node for the next step to outdate.
        for (TParagraph* x : all())
            ASSERT_EQ(x->LastChild(), walked(x)) << "step " << step;
        ASSERT_EQ(CheckLinks(block.FirstPar(), nullptr), QString()) << "step " << step;
        // v was taken before this step's change, so its size lags by one step. Its pointers may
        // dangle after the trim, but the next step builds a new list.
        if (v.size() > 300) {
            // Keep the tree small: drop everything after the first two
            // top-level paragraphs.
            TParagraph* second = block.FirstPar()->NextPar();
            (second ? second : block.FirstPar())->FreeNextPar();
        }
    }
}

} // namespace
