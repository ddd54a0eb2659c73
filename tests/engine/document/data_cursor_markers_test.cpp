/*
 * Exercises text markers: remembered places on a cursor's stack, each a paragraph and a position
 * in it, addressed by a 1-based id. The tests drop markers, then move the caret, edit text or
 * remove nodes, and read the stack back to see where the markers ended up. The stack belongs to
 * the cursor rather than to a block, so it can hold places in the body and in a header at once.
 * Ids follow the order of dropping, so expected ids depend on what earlier steps of the same test
 * left on the stack.
 */
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class CursorMarkers : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        // The lengths matter to the expected numbers below. A paragraph end counts as one
        // character, so the second paragraph starts at 5 + 1 = 6 in the block.
        AddPars({"abcde", "fghij", "klm"});
        Enter();
    }
};

TEST_F(CursorMarkers, StackGotoAndCollect) {
    cur->MoveTo(Par(0), 1, false);
    EXPECT_EQ(cur->DropMarker(), 1);
    EXPECT_TRUE(Par(0)->prop.contains(paprHasDroppedMarker));
    EXPECT_EQ(cur->DropMarkerAt(Par(1), 4), 2);
    EXPECT_EQ(cur->DropMarkerAt(Par(2), -3), 3); // negative positions become 0
    EXPECT_EQ(cur->TextMarker(3).posinpar, 0);
    EXPECT_EQ(cur->TextMarker(3).RTFDataBlock, body);
    EXPECT_EQ(cur->DropMarkerPosition(2), 6 + 4);
    EXPECT_EQ(cur->DropMarkerPosition(4), -1);

    EXPECT_TRUE(cur->GotoMarker(-1)); // the newest
    EXPECT_EQ(cur->active_paragraph, Par(2));
    EXPECT_EQ(cur->active_posinpar, 0);
    // Negative ids count back from the newest marker: with three on the stack, -3 is marker 1.
    // That makes -4 one too far, while 0 names no marker at all.
    EXPECT_TRUE(cur->GotoMarker(-3));
    EXPECT_EQ(cur->active_paragraph, Par(0));
    EXPECT_EQ(cur->active_posinpar, 1);
    for (int bad : {0, -4, 4, 100})
        EXPECT_FALSE(cur->GotoMarker(bad)) << bad;
    EXPECT_EQ(cur->MarkerCount(), 3);

    // Going with Collect releases the marker and all later ones.
    EXPECT_TRUE(cur->GotoMarker(true, 2));
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 4);
    EXPECT_EQ(cur->MarkerCount(), 1);
    EXPECT_FALSE(cur->GotoMarker(2));
    // Pushing past the reserve grows the stack.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(cur->DropMarkerAt(Par(i % 3), i % 4), i + 2);
    // One marker survived the collect, so the loop's ids run from 2 to 26. The last one comes from
    // i = 24, which gives position 0.
    EXPECT_EQ(cur->TextMarker(26).posinpar, 24 % 4);
    cur->CollectMarker(0); // nothing
    EXPECT_EQ(cur->MarkerCount(), 26);
    // Releases 5 to 26 and keeps the four older markers, whose ids stay valid because only the top
    // of the stack is cut.
    cur->CollectMarker(5);
    EXPECT_EQ(cur->MarkerCount(), 4);
    cur->CollectAllMarker();
    EXPECT_EQ(cur->MarkerCount(), 0);
}

TEST_F(CursorMarkers, EmptyMarkerDetachesAndForeignBlockFails) {
    EXPECT_EQ(cur->DropMarkerAt(nullptr, 3), 1);
    engine.Messages.clear();
    // Going to a marker that was dropped empty counts as success and takes the cursor off its
    // block. This differs from a marker that has lost its place, where the jump is refused.
    EXPECT_TRUE(cur->GotoMarker(1));
    EXPECT_EQ(cur->RTFData(), nullptr);
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1020});
    EXPECT_EQ(cur->DropMarker(), 2); // without block: empty
    EXPECT_EQ(cur->TextMarker(2).ThePar, nullptr);

    // A marker in a block the document no longer holds.
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("kopf"));
    const int id = cur->DropMarkerAt(header->FirstPar(), 2);
    cur->SetRTFData(body);
    // The position is counted within the cursor's current block, so a marker elsewhere has none,
    // although going to it works and switches the block.
    EXPECT_EQ(cur->DropMarkerPosition(id), -1); // lies in another block
    EXPECT_TRUE(cur->GotoMarker(id));
    EXPECT_EQ(cur->RTFData(), header);
    EXPECT_EQ(cur->active_posinpar, 2);
    cur->SetRTFData(body);
    doc.DeleteRTFData(header);
    EXPECT_FALSE(cur->GotoMarker(id));
    // A refused jump must leave the cursor in the block it was in.
    EXPECT_EQ(cur->RTFData(), body);
}

TEST_F(CursorMarkers, RemovedParagraphPassesMarkersOn) {
    TParagraph* first = Par(0);
    TParagraph* second = Par(1);
    TParagraph* third = Par(2);
    cur->DropMarkerAt(second, 3);
    cur->DropMarkerAt(third, 2);
    cur->MoveTo(second, 4, false);
    // Both the marker and the caret in the removed paragraph move to the start of its successor;
    // the marker already there keeps its position 2.
    second->DeleteParagraph();
    EXPECT_EQ(cur->TextMarker(1).ThePar, third);
    EXPECT_EQ(cur->TextMarker(1).posinpar, 0);
    EXPECT_EQ(cur->TextMarker(2).posinpar, 2);
    EXPECT_TRUE(third->prop.contains(paprHasDroppedMarker));
    EXPECT_EQ(cur->active_paragraph, third);
    EXPECT_EQ(cur->active_posinpar, 0);
    // The last paragraph has no successor: its markers lose their place,
    // their ids stay, and going there fails.
    third->DeleteParagraph();
    EXPECT_EQ(cur->MarkerCount(), 2);
    EXPECT_EQ(cur->TextMarker(1).ThePar, nullptr);
    EXPECT_FALSE(cur->GotoMarker(1));
    EXPECT_EQ(cur->active_paragraph, nullptr);
    EXPECT_EQ(cur->DropMarkerPosition(2), -1);
    // With no successor the caret had no paragraph left, but the cursor still accepts a new
    // placement.
    EXPECT_TRUE(cur->MoveTo(first, 2, false));
}

TEST_F(CursorMarkers, LockedCursorIsStillFixedOnRemoval) {
    TParagraph* second = Par(1);
    TParagraph* third = Par(2);
    cur->DropMarkerAt(second, 1);
    cur->MoveTo(second, 2, false);
    cur->SelectFromHere(Par(0), 1);
    cur->SelectToHere(second, 3);
    // The lock must not hold back the repair on removal, or the marker, caret and selection end
    // would keep pointing at a deleted paragraph.
    cur->SetLocked(true); // as during a load
    second->DeleteParagraph();
    cur->SetLocked(false);
    EXPECT_EQ(cur->TextMarker(1).ThePar, third);
    EXPECT_EQ(cur->active_paragraph, third);
    EXPECT_FALSE(cur->IsSelected(false)); // an end was removed: no selection
    // The paragraph that survives must also lose its selection mark, not just the cursor its
    // selection.
    EXPECT_FALSE(Par(0)->prop.contains(paprIsSelected));
    EXPECT_TRUE(cur->GotoMarker(1));
}

TEST_F(CursorMarkers, RemovedSubtreeAndFreedChildren) {
    TParagraph* table = AddTable(Par(0), 2, 2);
    TParagraph* after = table->NextPar();
    cur->DropMarkerAt(Cell(table, 1, 1), 1);
    cur->MoveTo(Cell(table, 0, 1), 1, false);
    // Unlinking already moves marker and caret out of the cut table, even from cells deep inside
    // it. The caller then owns the subtree, and deleting it changes nothing more.
    TParagraph* cut = table->UnlinkParagraph();
    EXPECT_EQ(cur->TextMarker(1).ThePar, after);
    EXPECT_EQ(cur->active_paragraph, after);
    delete cut;
    EXPECT_EQ(cur->TextMarker(1).ThePar, after);

    // Children freed: what pointed into them goes to their parent's end.
    TParagraph* parent = Par(0);
    TParagraph* child = parent->AppendChild();
    child->SetText(QStringLiteral("kind"));
    cur->DropMarkerAt(child, 2);
    cur->MoveTo(child, 3, false);
    parent->ClearText(true);
    EXPECT_EQ(cur->TextMarker(2).ThePar, parent);
    EXPECT_EQ(cur->TextMarker(2).posinpar, parent->CharCount);
    EXPECT_EQ(cur->active_paragraph, parent);
}

// A block cleared while the cursor stands elsewhere: every marker in it,
// also deep in a table, loses its place; those in other blocks and the
// caret stay. The block's last paragraph is the fresh one, whatever node
// it was before.
TEST_F(CursorMarkers, ClearedBlockLetsGoOfEveryNode) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        cur->CollectAllMarker();
        TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
        TParagraph* top = header->FirstPar();
        top->SetText(QStringLiteral("kopf"));
        TParagraph* table = AddTable(top, 2, 2);
        table->AppendNewPar()->SetText(QStringLiteral("fuss"));
        EXPECT_EQ(header->LastPar(), table->NextPar());
        const int inCell = cur->DropMarkerAt(Cell(table, 1, 1), 1);
        const int inTop = cur->DropMarkerAt(top, 2);
        const int inBody = cur->DropMarkerAt(Par(1), 3);
        // This marker sits in the block's last paragraph, which has no successor to take it over.
        const int inLast = cur->DropMarkerAt(table->NextPar(), 1);
        cur->SetRTFData(body);
        cur->MoveTo(Par(2), 1, false);
        TParagraph* fresh = header->Clear(complete);
        for (const int id : {inCell, inTop, inLast}) {
            EXPECT_EQ(cur->TextMarker(id).ThePar, nullptr) << id;
            EXPECT_EQ(cur->TextMarker(id).posinpar, 0) << id;
        }
        EXPECT_EQ(cur->TextMarker(inBody).ThePar, Par(1));
        EXPECT_EQ(cur->TextMarker(inBody).posinpar, 3);
        EXPECT_EQ(cur->active_paragraph, Par(2));
        EXPECT_EQ(cur->active_posinpar, 1);
        // A complete clear returns null, while the other kind returns the one paragraph that is
        // then both first and last in the block.
        EXPECT_EQ(fresh == nullptr, complete);
        if (!complete) {
            EXPECT_EQ(header->LastPar(), fresh);
            EXPECT_EQ(header->_FFirstPar(), fresh);
        }
        doc.DeleteRTFData(header);
    }
}

TEST_F(CursorMarkers, TextEditsMoveMarkers) {
    TParagraph* p = Par(0);
    TParagraph* q = Par(1);
    cur->DropMarkerAt(p, 1); // before the edits
    cur->DropMarkerAt(p, 3);
    cur->DropMarkerAt(p, 5);
    // Positions behind the insertion point shift by the inserted length: 3 becomes 5 and 5 becomes
    // 7, while 1 lies before it and stays.
    p->Insert(2, QStringLiteral("XY"), 0);
    EXPECT_EQ(cur->TextMarker(1).posinpar, 1);
    EXPECT_EQ(cur->TextMarker(2).posinpar, 5);
    EXPECT_EQ(cur->TextMarker(3).posinpar, 7);
    // Deleting a range holding a marker puts it at the start of the range.
    p->DeleteChars(4, 2); // "abXYcde" -> "abXYe"
    EXPECT_EQ(cur->TextMarker(2).posinpar, 4);
    // This marker was behind the deleted range, so it moves back by the two removed characters,
    // from 7 to 5.
    EXPECT_EQ(cur->TextMarker(3).posinpar, 5);
    p->DeleteChar(0);
    EXPECT_EQ(cur->TextMarker(1).posinpar, 0);
    EXPECT_EQ(cur->TextMarker(3).posinpar, 4);
    // Joining the next paragraph moves its markers behind the text.
    cur->DropMarkerAt(q, 2);
    // The length has to be read before the join, which adds the next paragraph's text to this one.
    // Here "bXYe" gives 4, so the marker at 2 lands on 6.
    const int32_t len = p->CharCount;
    EXPECT_TRUE(p->DeleteParagraphEnd());
    EXPECT_EQ(cur->TextMarker(4).ThePar, p);
    EXPECT_EQ(cur->TextMarker(4).posinpar, len + 2);
}

TEST_F(CursorMarkers, SelectBetweenMarkers) {
    const int a = cur->DropMarkerAt(Par(0), 2);
    const int b = cur->DropMarkerAt(Par(1), 1);
    EXPECT_TRUE(cur->SelectMarker(a, b));
    // "cde", the paragraph end and "f" make 3 + 1 + 1 = 5. Swapping the markers only turns the
    // direction round.
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_TRUE(cur->SelectMarker(b, a));
    EXPECT_TRUE(cur->block_reverse);
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_TRUE(cur->SelectMarkerStartLen(b, 3));
    EXPECT_EQ(cur->SelLength(), 3);
    EXPECT_EQ(cur->SelStart(), 6 + 1);
    const int empty = cur->DropMarkerAt(nullptr, 0);
    EXPECT_FALSE(cur->SelectMarker(a, empty));
    EXPECT_FALSE(cur->SelectMarker(a, 99));
    EXPECT_FALSE(cur->SelectMarkerStartLen(0, 2));
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    const int h = cur->DropMarkerAt(header->FirstPar(), 0);
    EXPECT_FALSE(cur->SelectMarker(a, h)); // two blocks
    // Markers at the selection ends.
    cur->SelectMarker(b, a);
    // The selection was made backwards, from b to a, yet its start is the earlier place in the
    // text, not the end it was begun from.
    const int s = cur->DropMarkerAtSelStart();
    const int e = cur->DropMarkerAtSelEnd();
    EXPECT_EQ(cur->TextMarker(s).ThePar, Par(0));
    EXPECT_EQ(cur->TextMarker(e).posinpar, 1);
    cur->HideSelection();
    // Ids begin at 1, so 0 reports that there was no selection and no marker to name.
    EXPECT_EQ(cur->DropMarkerAtSelStart(), 0);
}

} // namespace
} // namespace verbora::testing
