/*
 * Checks the caret side of the data cursor: moving it, reading text and objects around it, and
 * binding it to a block and an engine. The tests place the caret through MoveTo or by writing its
 * fields, then compare paragraph, offset and the exact order of recorded messages. Refused moves
 * are followed by a look at the old state, since a refusal must leave the caret and the bound
 * block as they were.
 */
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

// Two paragraphs of five characters; with the paragraph end counted, the second starts at block
// position 6.
class CursorCaret : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"abcde", "fghij"});
        Enter();
    }
};

// Counts how often a cursor attaches to and leaves this engine, while messages are still recorded
// by the base class.
class CountingEngine : public RecordingEngine {
public:
    void HasCursorOn() override { ++on; }
    void HasCursorOff() override { ++off; }
    int on = 0, off = 0;
};

TEST_F(CursorCaret, CharacterAtTheCaret) {
    struct Case {
        int pos;
        char16_t want;
    };
    // Offset 5 is the paragraph end and reads as 13. The offsets -1 and 99 give the same answer
    // instead of reading outside the text.
    for (const Case& c : {Case{0, u'a'}, Case{4, u'e'}, Case{5, 13}, Case{-1, 13}, Case{99, 13}}) {
        // The fields are written directly because MoveTo would clamp -1 and 99 before Char saw
        // them.
        cur->active_paragraph = Par(0);
        cur->active_posinpar = c.pos;
        EXPECT_EQ(cur->Char(), c.want) << c.pos;
    }
    cur->active_posinpar = 1;
    // Cleared first, so that finding it again below proves SetChar set it.
    Par(0)->prop.erase(paprMustInit);
    cur->SetChar(u'X');
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("aXcde"));
    EXPECT_TRUE(Par(0)->prop.contains(paprMustInit));
    cur->active_posinpar = 5;
    cur->SetChar(u'Y'); // the paragraph end is no character
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("aXcde"));
    cur->active_paragraph = nullptr;
    // Without a paragraph the answer is 0, not the 13 of a paragraph end, and the other queries
    // fall back to fixed values too.
    EXPECT_EQ(cur->Char(), 0);
    EXPECT_TRUE(cur->IsSpace());
    EXPECT_TRUE(cur->IsWordDelimiter());
    EXPECT_EQ(cur->cursor_pos(), 0);
    EXPECT_EQ(cur->active_line(), 0);
}

TEST_F(CursorCaret, MoveToClampsAndAnnounces) {
    EXPECT_TRUE(cur->MoveTo(Par(1), 99));
    EXPECT_EQ(cur->active_posinpar, 5);
    EXPECT_TRUE(cur->Moved());
    // Six positions for the first paragraph with its end, plus offset 5.
    EXPECT_EQ(cur->position(), 6 + 5);
    // An ASSERT, because the next line indexes the first message and must not run on an empty
    // list.
    ASSERT_EQ(engine.Codes(), std::vector<int32_t>{1007});
    EXPECT_EQ(engine.Messages[0].second, Par(1));
    engine.Messages.clear();
    cur->_DontCallShowCursor = true;
    EXPECT_TRUE(cur->MoveTo(Par(0), -4));
    EXPECT_EQ(cur->active_posinpar, 0);
    // With the flag set, the move still happens but 1025 is sent in place of 1007.
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1025});
    cur->_DontCallShowCursor = false;

    cur->SetNoManualChange(true);
    EXPECT_FALSE(cur->MoveTo(Par(1), 1));
    cur->SetNoManualChange(false);
    cur->_LockedByCode = true;
    EXPECT_FALSE(cur->MoveTo(Par(1), 1));
    cur->_LockedByCode = false;
    EXPECT_FALSE(cur->MoveTo(nullptr, 1));
    TParagraph free(body);
    EXPECT_FALSE(cur->MoveTo(&free, 0)); // names the block but is not linked in it
    // Covers all the refusals above: the caret still stands where the last accepted move put it.
    EXPECT_EQ(cur->active_paragraph, Par(0));

    // Moving into another block drops the selection and announces the block.
    cur->SetSelPosLen(1, 3);
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    engine.Messages.clear();
    EXPECT_TRUE(cur->MoveTo(header->FirstPar(), 0));
    EXPECT_EQ(cur->RTFData(), header);
    EXPECT_FALSE(cur->IsSelected(false));
    // The order matters: the old selection is dropped first with 1000 and 1008, then the block
    // change is announced with 1020, and the caret move with 1007 comes last.
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1000, 1008, 1020, 1007}));

    // A position in the block converts through the block.
    cur->SetRTFData(body);
    cur->set_position(8);
    // 8 - 6 = 2, so the caret lands in the second paragraph.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 2);
}

TEST_F(CursorCaret, BlockBinding) {
    EXPECT_EQ(cur->FirstPar(), Par(0));
    EXPECT_EQ(cur->LastPar(), Par(1));
    cur->MoveTo(Par(1), 3, false);
    engine.Messages.clear();
    cur->SetRTFData(body); // the same block: nothing
    EXPECT_TRUE(engine.Messages.empty());
    // Binding the same block again must not reset the caret to the start.
    EXPECT_EQ(cur->active_posinpar, 3);

    // A block of another document is refused.
    DocumentFixture other;
    TWPRTFDataBlock* foreign = other.doc.Get(wpIsBody, wpraOnAllPages, QString());
    cur->SetRTFData(foreign);
    // The setter returns nothing, so a refusal shows only in the unchanged block.
    EXPECT_EQ(cur->RTFData(), body);

    // A table as first paragraph: the caret takes its first cell.
    TWPRTFDataBlock* footer = doc.Append(wpIsFooter, wpraOnAllPages, QString());
    footer->FirstPar()->SetText(QStringLiteral("fuss"));
    TParagraph* table = AddTable(footer->FirstPar(), 1, 2);
    // AddTable put the table behind the text paragraph, so deleting that paragraph makes the table
    // the first one.
    footer->FirstPar()->DeleteParagraph();
    ASSERT_EQ(footer->_FFirstPar(), table);
    engine.Messages.clear();
    cur->SetFirstPar(table);
    EXPECT_EQ(cur->RTFData(), footer);
    EXPECT_EQ(cur->active_paragraph, Cell(table, 0, 0));
    ASSERT_EQ(engine.Codes(), std::vector<int32_t>{1020});
    EXPECT_EQ(engine.Messages[0].second, footer);
    // The last paragraph is looked up inside the table as well, giving its last cell and not the
    // table.
    EXPECT_EQ(cur->LastPar(), Cell(table, 0, 1));
    cur->SetFirstPar(nullptr);
    EXPECT_EQ(cur->RTFData(), nullptr);
    EXPECT_EQ(cur->FirstPar(), nullptr);
    EXPECT_EQ(cur->position(), -1);
}

TEST_F(CursorCaret, LineColumnsAndOffsets) {
    TParagraph* p = Par(0);
    p->SetText(QStringLiteral("abcdefgh"));
    // Layout is written by hand: characters 0 to 3 on the first line and 4 to 7 on the second,
    // each 10 wide.
    p->Lines = {TLine{0, 4}, TLine{4, 4}};
    p->CharPos.assign(8, TWPCharPos{10, 9, 8, 10});
    p->prop.erase(paprMustReformat);
    cur->MoveTo(p, 5, false);
    EXPECT_EQ(cur->active_line(), 1);
    // Offset 5 less the line start 4 is column 1, with one character of width 10 to its left.
    EXPECT_EQ(cur->cursor_pos(), 1);
    EXPECT_EQ(cur->cursor_pos_x(), 10);
    struct Case {
        int value, wantPos;
        bool atLineEnd;
    };
    for (const Case& c :
         {Case{0, 4, false}, Case{-3, 4, false}, Case{2, 6, false}, Case{9, 8, true}}) {
        cur->MoveTo(p, 5, false);
        // The column counts from the start of the caret's line: 2 gives 4 + 2 = 6, and -3 stops at
        // 4. Column 9 stops at the text end 8 and sets _ShowCAtLineEnd.
        cur->set_cursor_pos(c.value);
        EXPECT_EQ(cur->active_posinpar, c.wantPos) << c.value;
        EXPECT_EQ(cur->_ShowCAtLineEnd, c.atLineEnd) << c.value;
    }
    // Horizontal offsets: the first character whose third is reached.
    for (const Case& c :
         {Case{0, 4, false}, Case{13, 4, false}, Case{14, 5, false}, Case{500, 8, true}}) {
        cur->MoveTo(p, 5, false);
        // Character 5 begins at 10 and a third of its width is about 3.3, so 13 still gives offset
        // 4 while 14 gives 5. An offset of 500 lies behind the line and ends at 8.
        cur->set_cursor_pos_x(c.value);
        EXPECT_EQ(cur->active_posinpar, c.wantPos) << c.value;
        EXPECT_EQ(cur->_ShowCAtLineEnd, c.atLineEnd) << c.value;
    }
    cur->MoveTo(p, 1, false);
    cur->set_active_line(1);
    EXPECT_EQ(cur->active_posinpar, 4);
    cur->set_active_line(7);
    EXPECT_EQ(cur->active_posinpar, 4);
    // Without line records the column is the position.
    cur->MoveTo(Par(1), 0, false);
    cur->set_cursor_pos(3);
    EXPECT_EQ(cur->active_posinpar, 3);
    cur->set_cursor_pos(30);
    EXPECT_EQ(cur->active_posinpar, 5);
}

TEST_F(CursorCaret, ObjectsAtTheCaret) {
    TWPTextObj* obj = AddObject(Par(1), 2, WPObjCharSingle, wpobjImage);
    cur->SetObjAtCP(obj);
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 2);
    EXPECT_EQ(cur->ObjAtCP(), obj);
    // The two lookups read different slots: the one right of the caret and the one left of it. At
    // offset 2 the object is on the right, at 3 on the left.
    EXPECT_EQ(cur->ObjBeforeCP(), nullptr);
    cur->SetObjBeforeCP(obj);
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_EQ(cur->ObjBeforeCP(), obj);
    EXPECT_EQ(cur->ObjAtCP(), nullptr);
}

TEST_F(CursorCaret, CountersLocksAndEngines) {
    // Enabling without an earlier DisableForms would take the counter below zero, so it throws.
    // The call is repeated below because EXPECT_THROW does not hand out the exception and its
    // text.
    EXPECT_THROW(cur->EnableForms(), EWPException);
    try {
        cur->EnableForms();
    } catch (const EWPException& e) {
        EXPECT_STREQ(e.what(), WPMsgFormsLockMismatch);
    }
    cur->DisableForms();
    cur->DisableForms();
    cur->EnableForms();
    // The lock nests: two disables less one enable leave 1.
    EXPECT_EQ(cur->FormsLock(), 1);

    EXPECT_EQ(cur->Hot_ParID(), 1);
    cur->Hot_s_par = Par(0);
    cur->Hot_e_posinpar = 4;
    // Taking a new id also clears the hot range, so ends stored under the old id cannot be
    // mistaken for the new one.
    EXPECT_EQ(cur->NextHotId(), 2);
    EXPECT_EQ(cur->Hot_s_par, nullptr);
    EXPECT_EQ(cur->Hot_e_posinpar, 0);
    EXPECT_TRUE(cur->Inserting());

    CountingEngine a, b;
    cur->SetRTFEngine(&a);
    // Setting the same engine again must not announce it twice, which is why a.on stays 1.
    cur->SetRTFEngine(&a);
    cur->SetRTFEngine(&b);
    EXPECT_EQ(a.on, 1);
    EXPECT_EQ(a.off, 1);
    EXPECT_EQ(b.on, 1);
    // MoveTo tells the cursor's own engine.
    cur->MoveTo(Par(1), 1, false);
    EXPECT_EQ(b.Codes(), std::vector<int32_t>{1028});
    // Both engines are locals of this test while the cursor belongs to the fixture, so it is
    // detached before they are destroyed.
    cur->SetRTFEngine(nullptr);
    EXPECT_EQ(b.off, 1);
}

} // namespace
} // namespace verbora::testing

namespace verbora::testing {
namespace {

TEST_F(CursorCaret, SteppingToObjectsAndPairs) {
    TWPTextObj* open = AddObject(Par(0), 3, WPObjCharOpening, wpobjHyperlink, 9);
    // A closing object with another number stands between the pair, to catch a search that takes
    // the first closing object it meets.
    TWPTextObj* other = AddObject(Par(1), 1, WPObjCharClosing, wpobjHyperlink, 4);
    TWPTextObj* close = AddObject(Par(1), 3, WPObjCharClosing, wpobjHyperlink, 9);
    open->SetMode({wpobjIsOpening});
    other->SetMode({wpobjIsClosing});
    close->SetMode({wpobjIsClosing});
    cur->MoveTo(Par(0), 0, false);
    // The search moves the caret to what it finds, so each call continues from the previous
    // result.
    EXPECT_EQ(cur->NextObjAtCP(), open);
    EXPECT_EQ(cur->active_posinpar, 3);
    EXPECT_EQ(cur->NextObjAtCP(), other); // across the paragraph end
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->PrevObjAtCP(), open);
    // At the opening object: the caret goes before its own closing object.
    EXPECT_EQ(cur->EndTagOfObjAtCP(), close);
    // The object numbered 4 comes first in this paragraph but is skipped, because the opening
    // object has number 9.
    EXPECT_EQ(cur->active_paragraph, Par(1));
    EXPECT_EQ(cur->active_posinpar, 3);
    // Nothing further: the caret stays.
    EXPECT_EQ(cur->NextObjAtCP(), nullptr);
    EXPECT_EQ(cur->active_posinpar, 3);
    cur->MoveTo(Par(0), 1, false);
    EXPECT_EQ(cur->PrevObjAtCP(), nullptr);
    EXPECT_EQ(cur->active_posinpar, 1);
    // Plain text stands at the caret, so there is no object whose end could be sought.
    EXPECT_EQ(cur->EndTagOfObjAtCP(), nullptr);
    EXPECT_EQ(cur->active_posinpar, 1);
}

TEST_F(CursorCaret, BlockChangeCanBeRefused) {
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    bool refuse = true;
    TWPRTFDataBlock* asked = nullptr;
    // Called with the target block before the cursor switches; setting Abort keeps the old block
    // bound.
    doc.BeforeEditRTFBlock = [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock* b, bool& Abort) {
        asked = b;
        Abort = refuse;
    };
    cur->SetRTFData(header);
    EXPECT_EQ(asked, header);
    EXPECT_EQ(cur->RTFData(), body);
    refuse = false;
    cur->SetRTFData(header);
    EXPECT_EQ(cur->RTFData(), header);
    // The lambda holds references to locals of this test, so it is removed before they go out of
    // scope.
    doc.BeforeEditRTFBlock = nullptr;
}

} // namespace
} // namespace verbora::testing
