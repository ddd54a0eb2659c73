// Tree walks and queries over generated trees of paragraphs, tables, rows,
// cells and nested tables.
#include "paragraph_fixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <thread>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Builds a random document: top-level paragraphs and tables whose cells hold
// text, further paragraphs and nested tables; tables carry template rows.
class TreeGenerator {
public:
    // The seed fixes the sequence of draws, so the seed printed with a failing assertion builds
    // the same tree again with the same standard library.
    TreeGenerator(TestBlock& block, unsigned seed) : FBlock(block), FRng(seed) {}

    // Appends topLevel named paragraphs and lets chance decide what goes with them: about one in
    // three is followed by a table, and a quarter of the remaining ones, so one in six overall,
    // gets child paragraphs instead. The walk is therefore at least topLevel nodes long, and the
    // tests may use its first and last element without asking.
    void Build(int topLevel) {
        for (int i = 0; i < topLevel; ++i) {
            TParagraph* p = FBlock.Append(Name());
            if (Chance(3))
                AddTable(p, 0);
            else if (Chance(4))
                AddChildren(p, 0);
        }
    }

private:
    // The counter is raised before use, so one generator hands out n1, n2, n3 and no name twice.
    QString Name() { return QStringLiteral("n%1").arg(++FCount); }
    // Draws from 0 to oneIn - 1 and succeeds on 0. Chance(4) thus succeeds for one of the four
    // values 0, 1, 2 and 3.
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(FRng) == 0; }
    int Between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(FRng); }

    // Gives p one to three children and may descend into them. Depths 0 and 1 may recurse and
    // depth 2 may not, so a call with depth 0 adds at most three levels below p. That bound keeps
    // the generated tree finite whatever the draws are.
    void AddChildren(TParagraph* p, int depth) {
        for (int i = Between(1, 3); i > 0; --i) {
            TParagraph* c = p->AppendChild();
            c->InsertQuickly(0, Name(), 0);
            if (depth < 2 && Chance(4)) AddChildren(c, depth + 1);
        }
    }

    // Puts a table behind the given paragraph and fills it with one to three rows of one to three
    // cells. The depth is shared with AddChildren and grows with a nested table, which keeps table
    // inside table inside table as the deepest nesting.
    void AddTable(TParagraph* after, int depth) {
        TParagraph* table = TParagraph::CreateTable(after);
        for (int r = Between(1, 3); r > 0; --r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = Between(1, 3); c > 0; --c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, Name(), 0);
                if (depth < 2 && Chance(4)) AddChildren(cell, depth + 1);
                if (depth < 2 && Chance(5)) {
                    // LastInnerChild answers the node itself when there is nothing below it, and
                    // this is how an empty cell is recognised. A cell that already has children
                    // gets the nested table behind the last of them.
                    TParagraph* inner =
                        cell->LastInnerChild() == cell ? nullptr : cell->LastChild();
                    if (inner)
                        AddTable(inner, depth + 1);
                    else
                        AddTable(cell, depth + 1); // nested table as the cell's first child
                }
            }
        }
        // Template rows are owned by the table but never walked.
        auto* tpl = new TParagraph(table->RTFProps(), table->BlockLink());
        tpl->SetParagraphType(wpIsTableRow);
        // The text is a marker. Generated names start with n and a number, so a walk that meets
        // "template" has strayed into a template row.
        tpl->InsertQuickly(0, "template", 0);
        table->SetTemplatePar(tpl);
    }

    TestBlock& FBlock;
    std::mt19937 FRng;
    int FCount = 0;
};

// Takes the Next walk as the reference and compares prev and ParNr with it, over forty different
// trees.
TEST(ParagraphTree, NextAndPrevAreInverseOnGeneratedTrees) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        TestBlock block;
        TreeGenerator(block, seed).Build(12);
        // An empty string means that the links are consistent. This comes first and stops the
        // test, because a walk over broken links could run in circles.
        ASSERT_EQ(CheckLinks(block.FirstPar(), nullptr), QString()) << seed;
        std::vector<TParagraph*> walk = WalkNext(block.FirstPar());
        std::set<TParagraph*> seen(walk.begin(), walk.end());
        // The set drops duplicates, so the two sizes agree only if the walk met no node twice.
        ASSERT_EQ(seen.size(), walk.size()) << "a node visited twice, seed " << seed;
        for (size_t i = 0; i < walk.size(); ++i) {
            EXPECT_NE(walk[i]->Text(), "template") << seed;
            if (i + 1 < walk.size()) {
                EXPECT_EQ(walk[i + 1]->prev(), walk[i]) << "seed " << seed << " #" << i;
            }
            // Paragraph numbers start at 0 and count tables, rows and cells like text paragraphs,
            // so the number equals the index in the walk.
            EXPECT_EQ(walk[i]->ParNr(), int32_t(i));
        }
        EXPECT_EQ(block.FirstPar()->prev(), nullptr);
        // Backwards from the last node reaches every node again.
        std::vector<TParagraph*> back;
        // The loop ends when prev answers null, which has to happen at the first paragraph and not
        // earlier. The collected nodes are reversed before they are compared.
        for (TParagraph* p = walk.back(); p; p = p->prev())
            back.push_back(p);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, walk) << seed;
    }
}

// The paragraph numbers come from the block, not from the nodes: asked in
// Next order (one step from the last answer), backwards, in a shuffled
// order (counted, then from the block's index), with link changes between
// the questions, each is the node's place in the walk.
TEST(ParagraphTree, ParNrInEveryOrderOfQuestions) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        TestBlock block;
        TreeGenerator(block, seed).Build(10);
        std::mt19937 rng(seed);
        // The tree is kept from round to round and grows by one paragraph at the end of a round,
        // so the later rounds start from a tree that has already been numbered and changed.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round);
            const std::vector<TParagraph*> walk = WalkNext(block.FirstPar());
            std::map<const TParagraph*, int32_t> place;
            for (size_t i = 0; i < walk.size(); ++i)
                place[walk[i]] = int32_t(i);
            const std::vector<TParagraph*> backwards(walk.rbegin(), walk.rend());
            std::vector<TParagraph*> shuffled = walk;
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            const std::vector<TParagraph*>* orders[] = {&walk, &backwards, &shuffled};
            for (const std::vector<TParagraph*>* order : orders) {
                // Reports a link change before the first pass over an order, so that the pass
                // cannot simply profit from the answers given for the previous order.
                TParagraph::TreeChanged();
                for (TParagraph* p : *order)
                    ASSERT_EQ(p->ParNr(), place[p]);
                // Asked again without a change: the same answers.
                for (TParagraph* p : *order)
                    ASSERT_EQ(p->ParNr(), place[p]);
            }
            // A new paragraph somewhere, asked from the middle of the walk.
            TParagraph* at = walk[size_t(rng() % walk.size())];
            // Where the new paragraph lands depends on the node picked: below a cell it becomes a
            // child, as the fixture further down shows. The test does not work out the place but
            // takes the walk again, since the map built above no longer fits.
            TParagraph* added = at->AppendNewPar(true);
            const std::vector<TParagraph*> now = WalkNext(block.FirstPar());
            const size_t mid = now.size() / 2;
            for (size_t i = 0; i < now.size(); ++i) {
                // Starts in the middle and wraps once. With 7 nodes the questions go 3, 4, 5, 6,
                // 0, 1, 2: a jump into the walk, single steps, then a jump back to the start.
                const size_t k = (mid + i) % now.size();
                ASSERT_EQ(now[k]->ParNr(), int32_t(k));
            }
            (void)added;
        }
    }
}

// A small fixed tree for exact expectations. In walk order the nodes have the numbers before 0,
// table 1, row1 2, c11 3, c12 4, row2 5, c21 6, p21a 7, c22 8 and after 9. The framework builds a
// new fixture object for each test, so a test may delete or unlink nodes without disturbing the
// others.
class ParagraphTreeTable : public ::testing::Test {
protected:
    // before | table: row1 (c11 c12) row2 (c21 [child p21a] c22) | after
    void SetUp() override {
        before = block.Append("before");
        table = TParagraph::CreateTable(before);
        row1 = table->AppendNewRow(true);
        c11 = row1->AppendNewCell(true);
        c12 = row1->AppendNewCell(true);
        row2 = table->AppendNewRow(true);
        c21 = row2->AppendNewCell(true);
        // Called on a cell, AppendNewPar makes a child of that cell and not a further cell.
        p21a = c21->AppendNewPar(true);
        c22 = row2->AppendNewCell(true);
        after = block.Append("after");
        // Just c11 and c22 get text. c12, c21 and p21a stay empty, and the position test relies on
        // those lengths.
        c11->InsertQuickly(0, "c11", 0);
        c22->InsertQuickly(0, "c22", 0);
    }
    TestBlock block;
    TParagraph *before, *table, *row1, *c11, *c12, *row2, *c21, *p21a, *c22, *after;
};

TEST_F(ParagraphTreeTable, NextVisitsRowsBeforeTheirCells) {
    EXPECT_EQ(WalkNext(before), (std::vector<TParagraph*>{before, table, row1, c11, c12, row2, c21,
                                                          p21a, c22, after}));
    EXPECT_EQ(c12->Next(), row2); // the next row, not its first cell
    EXPECT_EQ(row2->prev(), c12);
    EXPECT_EQ(after->prev(), c22);
    // With the last top-level paragraph gone, the way out of the table finds no follower, and Next
    // has to answer null.
    after->DeleteParagraph();
    EXPECT_EQ(c22->Next(), nullptr);
}

// Tells two relatives of Next apart. nextpardown leaves out the neighbouring cells: from c11 it
// goes to row2 and not to c12. LogNextPar takes the first child and otherwise the next sibling.
TEST_F(ParagraphTreeTable, DownwardWalkAndLogicalNeighbours) {
    EXPECT_EQ(c11->nextpardown(), row2); // a cell without children leads to the next row
    EXPECT_EQ(c21->nextpardown(), p21a); // children first
    // The last paragraph inside a cell continues from the cell's row.
    EXPECT_EQ(p21a->nextpardown(), after);
    EXPECT_EQ(before->nextpardown(), table);
    EXPECT_EQ(c21->LogNextPar(), p21a);
    EXPECT_EQ(c11->LogNextPar(), c12);
    // The first cell has no logical predecessor and its row is not offered, while the first child
    // of a cell does lead back to that cell.
    EXPECT_EQ(c11->LogPrevPar(), nullptr);
    EXPECT_EQ(p21a->LogPrevPar(), c21);
    // The step back stays on the same level: the table itself is the answer and not c22, its last
    // inner node.
    EXPECT_EQ(after->LogPrevPar(), table);
}

TEST_F(ParagraphTreeTable, CellNeighbours) {
    EXPECT_EQ(c11->nextcell(), c12);
    // The step crosses the row boundary: the last cell of row1 is followed by the first cell of
    // row2, and prevcell goes back the same way.
    EXPECT_EQ(c12->nextcell(), c21);
    EXPECT_EQ(c22->nextcell(), nullptr);
    EXPECT_EQ(c21->prevcell(), c12);
    EXPECT_EQ(c11->prevcell(), nullptr);
    EXPECT_EQ(p21a->nextcell(), nullptr); // cells only
    EXPECT_TRUE(c11->paprIsLeftPar());
    EXPECT_FALSE(c12->paprIsLeftPar());
    EXPECT_TRUE(c12->paprIsRightPar());
    // p21a is the last paragraph of its cell, but left and right are questions about cells in a
    // row, so the answer is false.
    EXPECT_FALSE(p21a->paprIsRightPar());
}

TEST_F(ParagraphTreeTable, FirstAndLastTests) {
    EXPECT_TRUE(before->IsFirstPar());
    EXPECT_TRUE(before->IsFirstTextPar());
    // c11 is the first cell, yet a paragraph stands before the table. Once that one is deleted
    // below, the same question is answered with true.
    EXPECT_FALSE(c11->IsFirstPar());
    EXPECT_TRUE(after->IsLastPar());
    EXPECT_TRUE(after->IsLastTextPar());
    EXPECT_FALSE(c22->IsLastPar());
    EXPECT_FALSE(c22->IsLastTextPar());
    before->DeleteParagraph();
    // A table as first node: the table and its first cell are first.
    EXPECT_TRUE(table->IsFirstPar());
    EXPECT_TRUE(c11->IsFirstPar());
    EXPECT_FALSE(c12->IsFirstPar());
    EXPECT_TRUE(c11->IsFirstTextPar());
    EXPECT_FALSE(c21->IsFirstTextPar());
}

TEST_F(ParagraphTreeTable, Queries) {
    // Three parents lie above p21a: c21, row2 and table.
    EXPECT_EQ(p21a->depth(), 3);
    EXPECT_EQ(p21a->TableDepth(), 1);
    EXPECT_TRUE(p21a->HasParent(table));
    EXPECT_FALSE(p21a->HasParent(nullptr));
    EXPECT_TRUE(table->Contains(p21a));
    EXPECT_FALSE(table->Contains(nullptr));
    EXPECT_FALSE(p21a->Contains(table));
    // For a paragraph inside a cell the answer is the table, three links up, and not row2, which
    // is two links up.
    EXPECT_EQ(p21a->ParentParentPar(), table);
    EXPECT_EQ(table->ChildrenCount(), 2);
    EXPECT_EQ(table->Children(1), row2);
    // There are two rows, at indexes 0 and 1. An index beyond the end or below zero gives null
    // instead of failing.
    EXPECT_EQ(table->Children(2), nullptr);
    EXPECT_EQ(table->Children(-1), nullptr);
    // Descends along the last children until there is none: table, row2, c22.
    EXPECT_EQ(table->LastInnerChild(), c22);
    EXPECT_EQ(c21->LastInnerChild(), p21a);
    EXPECT_EQ(after->FirstSibling(), before);
    EXPECT_EQ(before->LastSibling(), after);
    EXPECT_EQ(table->SiblingCount(), 3);
    EXPECT_EQ(after->SiblingNr(), 2);
    EXPECT_EQ(before->Sibling(1), table);
    EXPECT_EQ(before->Sibling(3), nullptr);
    EXPECT_EQ(before->TableCount(), 1);
    // Asked from the last sibling, the table before it is still found, so the count runs over the
    // whole sibling chain and not just forward.
    EXPECT_EQ(after->Tables(0), table);
    EXPECT_EQ(after->Tables(1), nullptr);
    EXPECT_EQ(after->Tables(-1), nullptr);
}

TEST_F(ParagraphTreeTable, ParNrIsCachedAndFollowsEveryLinkChange) {
    EXPECT_EQ(after->ParNr(), 9);
    EXPECT_EQ(c22->ParNr(), 8);
    // The new child follows its cell directly. c11 has number 3, so extra gets 4 and what comes
    // later moves up by one.
    TParagraph* extra = c11->AppendNewPar(true); // inside c11
    EXPECT_EQ(extra->ParNr(), 4);
    EXPECT_EQ(after->ParNr(), 10);
    extra->DeleteParagraph();
    EXPECT_EQ(after->ParNr(), 9);
    // Unlinking the row takes row1, c11 and c12 out of the walk. That lowers the later numbers by
    // three: after goes from 9 to 6 and c22 from 8 to 5.
    row1->UnlinkParagraph();
    EXPECT_EQ(after->ParNr(), 6);
    EXPECT_EQ(c22->ParNr(), 5); // a second question off the walk: the index
    EXPECT_EQ(c11->ParNr(), 1); // numbered within its own free chain
    EXPECT_EQ(c12->ParNr(), 2);
    EXPECT_EQ(row2->ParNr(), 2);
    // Puts the row back as the first child of the table, which restores the original order and
    // with it number 9 for the last paragraph.
    table->PrependChildren(row1);
    EXPECT_EQ(after->ParNr(), 9);
    before->SetPrevPar(new TParagraph(&block));
    EXPECT_EQ(before->ParNr(), 1);
    // Belongs to the block but is linked to nothing, so it is the first node of its own chain and
    // gets 0.
    TParagraph outside(&block);
    EXPECT_EQ(outside.ParNr(), 0);
    // Without a block there is nobody to count. The number falls back to 0, whereas the position
    // reports -1.
    TParagraph noBlock(block.RTFProps(), nullptr);
    EXPECT_EQ(noBlock.ParNr(), 0);
    EXPECT_EQ(noBlock.position(), -1);
}

TEST_F(ParagraphTreeTable, PositionCountsEveryParagraphEnd) {
    // before(6)+1, table 1, row 1, c11(3)+1, c12 1, row 1, c21 1, p21a 1, c22(3)+1
    EXPECT_EQ(before->position(), 0);
    EXPECT_EQ(table->position(), 7);
    EXPECT_EQ(c11->position(), 9);
    // The sum is 21: 8 for the other nodes' ends and texts would not do, since the table and both
    // rows add one position although they hold no text.
    EXPECT_EQ(after->position(), 7 + 1 + 1 + 4 + 1 + 1 + 1 + 1 + 4);
}

TEST(ParagraphTreeBlocks, GlobalNextCrossesIntoTheNextBlockWithParagraphs) {
    // The middle block has no paragraphs and must be passed over without ending the search.
    TestBlock first, empty, third;
    first.next = &empty;
    empty.next = &third;
    TParagraph* a = first.Append("a");
    TParagraph* b = first.Append("b");
    TParagraph* c = third.Append("c");
    EXPECT_EQ(a->globalnext(), b);
    EXPECT_EQ(b->globalnext(), c);
    EXPECT_EQ(c->globalnext(), nullptr);
    // The child makes the two functions differ: globalnext descends into it, while globalNextPar
    // stays on the level of a and goes to b.
    a->AppendChild();
    EXPECT_EQ(a->globalnext(), a->ChildPar());
    EXPECT_EQ(a->globalNextPar(), b);
    EXPECT_EQ(b->globalNextPar(), c);
    EXPECT_EQ(a->ChildPar()->globalNextPar(), c); // no next sibling: on to the next block
}

// One text change has to reach two kinds of listeners, the objects attached to the paragraph and
// the block, when the paragraph lies in a text box.
TEST(ParagraphTreeObjects, NotifyChangedReachesParagraphObjectsAndTextBoxes) {
    struct CountingObj : TCustomParagraphObj {
        explicit CountingObj(int* n) : TCustomParagraphObj(WPPAROBJ_INPLACEDITOR), count(n) {}
        void TextChanged() override { ++*count; }
        int* count;
    };
    // Records the notifications about text boxes and lets the test set the lock count that holds
    // them back.
    struct BoxBlock : TestBlock {
        void AfterChangeTextBoxPar(TParagraph* par, TParagraph* box) override {
            events.push_back({par, box});
        }
        int32_t TextBoxChangeLockCount() const override { return locks; }
        std::vector<std::pair<TParagraph*, TParagraph*>> events;
        int locks = 0;
    } block;
    int count = 0;
    TParagraph* box = block.Append();
    box->SetParagraphType(wpIsTextBoxPar);
    TParagraph* inner = box->AppendChild();
    // Both objects count into the same variable, so one insertion raises it by 2.
    inner->AppendParagraphObject(std::make_unique<CountingObj>(&count));
    inner->AppendParagraphObject(std::make_unique<CountingObj>(&count));
    EXPECT_EQ(inner->ParagraphObjects()->ParentPar(), inner);
    inner->Insert(0, "x", 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(block.events.size(), 1u);
    EXPECT_EQ(block.events[0].second, box);
    // The lock silences the text box notification alone. The event list stays at one entry while
    // the paragraph objects are told again, which brings the count from 2 to 4.
    block.locks = 1;
    inner->Insert(0, "y", 0);
    EXPECT_EQ(block.events.size(), 1u);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(box->ParentSubPar(), nullptr);
}

TEST(ParagraphTreeDestroy, DestroyingTellsTheBlockAboutEveryNode) {
    TestBlock block;
    TParagraph* a = block.Append("a");
    TParagraph* b = block.Append("b");
    TParagraph* child = a->AppendChild();
    // Unlinking reports the top node of the removed part once. Its child is not listed, because it
    // stays attached to its parent.
    a->UnlinkParagraph();
    ASSERT_EQ(block.leaving.size(), 1u);
    EXPECT_EQ(block.leaving[0].par, a);
    EXPECT_EQ(block.leaving[0].next, b); // not into its own subtree
    EXPECT_EQ(block.leaving[0].how, TWPParagraphLeave::Unlinked);
    // Emptied so that the entries checked below come from the delete alone.
    block.leaving.clear();
    delete a;
    // Deleting reports node by node, the parent before its child.
    ASSERT_EQ(block.leaving.size(), 2u);
    EXPECT_EQ(block.leaving[0].par, a);
    EXPECT_EQ(block.leaving[1].par, child);
    EXPECT_EQ(block.leaving[1].how, TWPParagraphLeave::Destroyed);
}

} // namespace

namespace {

TEST(ParagraphTreeDestroy, FreesObjectsTemplatesAndChildren) {
    // The counters are static because a local class cannot use the automatic variables of the
    // function around it.
    static int objectsGone = 0, textObjectsGone = 0;
    struct Obj : TCustomParagraphObj {
        Obj() : TCustomParagraphObj(1) {}
        ~Obj() override { ++objectsGone; }
    };
    struct Text : TWPTextObj {
        ~Text() override { ++textObjectsGone; }
    };
    // Static values survive a repeated run in the same process, so they are set back before
    // counting.
    objectsGone = textObjectsGone = 0;
    TestBlock block;
    auto* p = new TParagraph(&block);
    p->AppendParagraphObject(std::make_unique<Obj>());
    p->AppendParagraphObject(std::make_unique<Obj>());
    // The text needs an object character at position 0 before an object can be attached to that
    // position.
    p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    auto* t = new Text();
    p->SetObjectRef(0, t);
    TParagraph* child = p->AppendChild();
    child->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    child->SetObjectRef(0, new Text());
    p->SetTemplatePar(new TParagraph(&block));
    p->CustomParameters()->Add("a=b");
    delete p;
    EXPECT_EQ(objectsGone, 2);
    // One object hangs on p and one on its child. Reaching 2 shows that the delete went down into
    // the child as well.
    EXPECT_EQ(textObjectsGone, 2);
}

} // namespace

namespace {

// The text generation tells a read before a text change from a read after
// it, however many changes come between, and stays put while nothing
// changes; across threads too once they have met.
TEST(ParagraphTextGeneration, EveryChangeBetweenTwoReadsIsSeen) {
    TestBlock block;
    TParagraph par(&block);
    struct Case {
        const char* what;
        std::function<void()> between;
        bool changes;
    };
    // The cases run in this order on the same paragraph. The delete needs the characters that the
    // insert before it put in, and the thread is joined inside its case, so its change is complete
    // before the second read.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"one change", [] { TParagraph::TextChanged(); }, true},
        {"many changes",
         [] {
             for (int i = 0; i < 1000; ++i)
                 TParagraph::TextChanged();
         },
         true},
        {"an insert", [&] { par.InsertQuickly(par.CharCount, QStringLiteral("ab"), 0); }, true},
        {"a delete", [&] { par.DeleteChar(0); }, true},
        {"a read only", [] { (void)TParagraph::TextGeneration(); }, false},
        {"a change on another thread",
         [] { std::thread([] { TParagraph::TextChanged(); }).join(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = TParagraph::TextGeneration();
        c.between();
        const uint64_t after = TParagraph::TextGeneration();
        // Compares for difference and not for size: a reader that kept the old value needs to know
        // just whether it still holds.
        EXPECT_EQ(after != before, c.changes);
        // A second read without a change in between gives the same value.
        EXPECT_EQ(TParagraph::TextGeneration(), after);
    }
}

} // namespace
