// Paragraph sequence operations inside a document undo to the tree they
// started from.
#include "doc_fixture.h"
#include "document_dump.h"
#include "engine/document/data_cursor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Holds a body of "eins", "zwei" and "drei" in which "zwei" has the child "kind", dumped as
// "eins|zwei| kind|drei".
class SequenceUndo : public ::testing::Test {
protected:
    SequenceUndo() {
        body = f.doc.Append(wpIsBody, wpraIgnored, QString());
        TParagraph* p = body->FirstPar();
        p->InsertQuickly(0, "eins", 0);
        TParagraph* last = p;
        for (const char* t : {"zwei", "drei"}) {
            auto* n = new TParagraph(body);
            n->InsertQuickly(0, t, 0);
            last->SetNextPar(n);
            last = n;
        }
        auto* kid = new TParagraph(body);
        kid->InsertQuickly(0, "kind", 0);
        p->NextPar()->AppendChild(kid);
        f.doc.Cursor()->SetRTFData(body);
        // Undo goes on after the tree is built and the list is then cleared, so undoing an edit
        // cannot run on into the setup.
        body->SetActivateUNDO(true);
        f.doc.UndoClear();
    }
    // Compares the dump after the edit and again after undoing until the list is empty, since one
    // edit may record several steps. The limit of 20 ends the loop if the list never empties.
    void EditAndUndo(const std::function<void()>& edit, const char* edited) {
        const QString start = DumpBlock(body);
        edit();
        EXPECT_EQ(DumpBlock(body), edited);
        for (int i = 0; i < 20 && f.doc.CanUndo(); ++i)
            f.doc.Undo();
        EXPECT_EQ(DumpBlock(body), start);
    }
    DocumentFixture f;
    TWPRTFDataBlock* body = nullptr;
};

TEST_F(SequenceUndo, DeleteWithUndoAndSwap) {
    EditAndUndo([&] { body->FirstPar()->NextPar()->DeleteParagraphWithUndo(); }, "eins|drei");
    // The child travels with its parent, so "kind" still follows "zwei".
    EditAndUndo([&] { body->FirstPar()->SwapWithNextPar(); }, "zwei| kind|eins|drei");
    EditAndUndo([&] { body->FirstPar()->NextPar()->SwapWithPrevPar(); }, "zwei| kind|eins|drei");
}

TEST_F(SequenceUndo, FreeNextParMovesTheCaretOutOfTheFreedParagraphs) {
    body->SetActivateUNDO(false);
    TParagraph* first = body->FirstPar();
    TParagraph* third = first->NextPar()->NextPar();
    // The caret stands in "drei", which is about to be freed; it must end behind the last
    // character of "eins", at position 4.
    f.doc.Cursor()->MoveTo(third, 2);
    first->FreeNextPar();
    EXPECT_EQ(DumpBlock(body), "eins");
    EXPECT_EQ(f.doc.Cursor()->active_paragraph, first);
    EXPECT_EQ(f.doc.Cursor()->active_posinpar, first->CharCount);
}

} // namespace
