// The editor's view of the cursor: absolute positions, paragraphs, lines,
// words and characters.
#include "rtf_edit_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/model/attr_codes.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;

// An editor (not shown) whose body holds the given paragraphs.
class PositionsTest : public ::testing::Test {
protected:
    // Replaces the whole text of the body: Clear supplies the paragraph for the first text,
    // AppendNewPar one for each further text. The list must hold at least one text, because Clear
    // runs inside the loop and the last line reads pars[0]. The cursor ends at the start of the
    // first paragraph.
    void Fill(const QStringList& texts) {
        edit.CheckHasBody();
        body = edit.Memo()->Body();
        cur = edit.TextCursor();
        bool first = true;
        for (const QString& t : texts) {
            TParagraph* p = first ? body->Clear() : body->AppendNewPar(true);
            first = false;
            p->SetText(t);
        }
        // Fill may run several times in one test, so pointers from the previous run are dropped
        // before the new paragraphs are collected. The walk uses Next, so pars holds the
        // paragraphs in text order, and pars[i] belongs to texts[i].
        pars.clear();
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            pars.push_back(p);
        cur->MoveTo(pars[0], 0);
    }
    // Compares pointers, not texts, so two paragraphs with equal text stay distinct. A null
    // paragraph, or one made after Fill, gives -1, which then shows up as the actual value in a
    // failed check.
    int Index(TParagraph* p) const {
        for (size_t i = 0; i < pars.size(); ++i)
            if (pars[i] == p) return int(i);
        return -1;
    }

    // Declared before the editor, so it is constructed first and destroyed last; the editor lives
    // entirely within its lifetime.
    EditingEngineUnit unit;
    TWPCustomRtfEdit edit;
    // Body and cursor belong to the editor and are null until Fill has run; a test must call Fill
    // before it uses them or pars.
    TWPRTFDataBlock* body = nullptr;
    TWPRTFDataCursor* cur = nullptr;
    std::vector<TParagraph*> pars;
};

TEST_F(PositionsTest, WritingCPPositionPlacesTheCursor) {
    Fill({"ab", "cd"});
    // A paragraph end takes up one position: "ab" covers 0 to 2, so "cd" starts at 3 and value 4
    // is one character into it. The last valid position is 5.
    struct Case {
        int32_t value;
        int par, pos;
    };
    const Case cases[] = {
        {3, 1, 0},
        {0, 0, 0},
        {2, 0, 2},
        {4, 1, 1},
        {5, 1, 2},
        // Hostile values: below zero the start, beyond the end the end.
        {-5, 0, 0},
        {INT_MIN, 0, 0},
        {6, 1, 2},
        {1000, 1, 2},
        {INT_MAX, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The starting place, position 1 in "ab", is the expected result of none of the cases, so
        // a write that does nothing fails. The select flag is raised for the same reason: the
        // write has to lower it.
        cur->MoveTo(pars[0], 1);
        cur->SetSelectText(true);
        edit.SetCPPosition(c.value);
        EXPECT_EQ(Index(cur->active_paragraph), c.par);
        EXPECT_EQ(cur->active_posinpar, c.pos);
        EXPECT_FALSE(cur->SelectText());
        // The 3 is the two characters of "ab" plus its paragraph end. Reading gives the limited
        // position, not the written value: after 1000 it is 3 + 2 = 5.
        const int32_t want = c.par == 0 ? c.pos : 3 + c.pos;
        EXPECT_EQ(edit.CPPosition(), want);
    }
}

TEST_F(PositionsTest, WritingCPPositionLoadsTheAttributesOfTheNewPlace) {
    Fill({"ab", "cd"});
    cur->SelectFromHere(pars[1], 0);
    cur->SelectToHere(pars[1], 2);
    edit.ASet(WPAT_CharFontSize, 1800);
    cur->HideSelection();
    cur->MoveTo(pars[0], 1);
    // Reloads the writing attributes at the new place, so that the 1800 just given to "cd" cannot
    // linger and make the later check pass by itself.
    cur->GetCharAttr(tsIgnore);
    int32_t v = 0;
    // Either no font size at all or a different one is fine here; what matters is that 1800 is not
    // there before the position is written.
    EXPECT_TRUE(!cur->WritingTextAttr()->AGet(WPAT_CharFontSize, v) || v != 1800);
    // Position 4 lies between "c" and "d", inside the text with size 1800. No GetCharAttr follows,
    // so SetCPPosition itself has to load the attributes.
    edit.SetCPPosition(4);
    EXPECT_TRUE(cur->WritingTextAttr()->AGet(WPAT_CharFontSize, v));
    EXPECT_EQ(v, 1800);
}

TEST_F(PositionsTest, CPPositionFindsABlockAndAParagraph) {
    Fill({"ab", "cd"});
    // A cursor with a block but no paragraph starts from the first one.
    edit.SetActiveParagraph(nullptr);
    ASSERT_EQ(cur->active_paragraph, nullptr);
    edit.SetCPPosition(1);
    EXPECT_EQ(cur->active_paragraph, pars[0]);
    EXPECT_EQ(cur->active_posinpar, 1);
    // A cursor in no block takes the displayed text.
    cur->SetRTFData(nullptr);
    ASSERT_EQ(cur->RTFData(), nullptr);
    // Without a block there is no position to count, and the answer is -1, which cannot be
    // confused with position 0. Writing a position, by contrast, first attaches the cursor to the
    // body.
    EXPECT_EQ(edit.CPPosition(), -1);
    edit.SetCPPosition(3);
    EXPECT_EQ(cur->RTFData(), body);
    EXPECT_EQ(cur->active_paragraph, pars[1]);
    EXPECT_EQ(cur->active_posinpar, 0);
}

TEST_F(PositionsTest, SelStartAndSelLengthSelectByAbsolutePositions) {
    Fill({"ab", "cd", "efgh"});
    // "ab" covers 0 to 2, "cd" 3 to 5 and "efgh" 6 to 10. So 5 is the end of "cd", and a length of
    // 3 takes in its paragraph end, "e" and "f", which puts the cursor at 8.
    edit.SetSelStart(5);
    EXPECT_EQ(edit.CPPosition(), 5);
    edit.SetSelLength(3);
    EXPECT_TRUE(edit.IsSelected());
    EXPECT_EQ(edit.SelStart(), 5);
    EXPECT_EQ(edit.SelLength(), 3);
    EXPECT_EQ(edit.CPPosition(), 8);
    // The same selection in paragraph terms: it starts at position 2 of "cd" and ends at position
    // 2 of "efgh".
    int32_t s = 0, e = 0;
    EXPECT_EQ(cur->GetBlockStart(s), pars[1]);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(cur->GetBlockEnd(e), pars[2]);
    EXPECT_EQ(e, 2);
    // Length 0 takes the selection away; the cursor stays.
    edit.SetSelLength(0);
    EXPECT_FALSE(edit.IsSelected());
    EXPECT_EQ(edit.SelLength(), 0);
    EXPECT_EQ(edit.CPPosition(), 8);
    // Without a selection SelStart is the cursor.
    edit.SetCPPosition(7);
    EXPECT_EQ(edit.SelStart(), 7);
}

TEST_F(PositionsTest, CPParNrCountsWalkStepsAndStopsAtTheLast) {
    Fill({"a", "b", "c", "d"});
    for (int i = 0; i < 4; ++i) {
        cur->MoveTo(pars[size_t(i)], 1);
        EXPECT_EQ(edit.CPParNr(), i);
    }
    struct Case {
        int32_t value;
        int want;
    };
    // Numbers count from 0, so 3 is the last of four paragraphs; 4 and INT_MAX stop there, and
    // negative values stop at 0.
    for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{INT_MAX, 3}, Case{0, 0},
                          Case{-1, 0}, Case{INT_MIN, 0}}) {
        SCOPED_TRACE(c.value);
        // Paragraph 1 at position 1 is the target of no case, so both the change of paragraph and
        // the return to position 0 are really tested.
        cur->MoveTo(pars[1], 1);
        edit.SetCPParNr(c.value);
        EXPECT_EQ(cur->active_paragraph, pars[size_t(c.want)]);
        EXPECT_EQ(cur->active_posinpar, 0);
        EXPECT_EQ(edit.CPParNr(), c.want);
    }
    // The numbers follow a change of the tree.
    cur->MoveTo(pars[3], 0);
    // The new paragraph comes before the cursor's one, whose number therefore rises from 3 to 4
    // although the cursor has not moved.
    body->InsertPar(pars[0]);
    EXPECT_EQ(edit.CPParNr(), 4);
    // A cursor paragraph the block does not hold: the block's count.
    TWPRTFDataBlock* header = edit.Memo()->RTFData()->Get(wpIsHeader, wpraOnAllPages, QString());
    // Only the paragraph is exchanged; the cursor's block stays the body. The walk through the
    // body never meets the header's paragraph and ends with its count: the four filled ones plus
    // the inserted one make 5, one more than the highest valid number.
    edit.SetActiveParagraph(header->FirstPar());
    EXPECT_EQ(cur->RTFData(), body);
    EXPECT_EQ(edit.CPParNr(), 5);
}

TEST_F(PositionsTest, CPParNrCountsTablesAndRows) {
    Fill({"x"});
    // The walk goes down into children before it goes on, so the nested paragraphs have numbers 1,
    // 2 and 3 after "x". LastPar does not descend and therefore answers with the table, not the
    // cell.
    TParagraph* table = body->CreateTable(pars[0]);
    TParagraph* row = table->AppendChild();
    row->SetParagraphType(wpIsTableRow);
    TParagraph* cell = row->AppendChild();
    cell->SetText(QStringLiteral("c"));
    cur->MoveTo(cell, 0);
    // "x", the table, the row, the cell.
    EXPECT_EQ(edit.CPParNr(), 3);
    EXPECT_EQ(edit.LastPar(), table);
}

TEST_F(PositionsTest, LastParIsOnTheTopLevelAndNilWithoutParagraphs) {
    Fill({"a", "b"});
    EXPECT_EQ(edit.LastPar(), pars[1]);
    EXPECT_EQ(edit.FirstPar(), pars[0]);
    TWPRTFDataBlock* other = edit.Memo()->RTFData()->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(other, nullptr);
    // Clear with true leaves the block without any paragraph, unlike the call in Fill, which hands
    // back a first one. The field _FFirstPar is read before and after the editor's getters, so a
    // paragraph made by one of them would show.
    other->Clear(true);
    edit.Memo()->SetDisplayedText(other);
    EXPECT_EQ(other->_FFirstPar(), nullptr);
    EXPECT_EQ(edit.FirstPar(), nullptr);
    EXPECT_EQ(edit.LastPar(), nullptr);
    // Asking made no paragraph.
    EXPECT_EQ(other->_FFirstPar(), nullptr);
}

TEST_F(PositionsTest, IsEmptyLooksAtBodyHeadersAndFooters) {
    // A body with a single paragraph without text still counts as empty.
    Fill({""});
    TWPRTFDataCollectionBase* doc = edit.Memo()->RTFData();
    TWPRTFDataBlock* header = doc->Get(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* footer = doc->Get(wpIsFooter, wpraOnAllPages, QString());
    TWPRTFDataBlock* note = doc->Get(wpIsFootnote, wpraOnAllPages, QStringLiteral("n"));
    header->FirstPar();
    footer->FirstPar();
    // The footnote has text from here on, yet the document is still expected to be empty: notes
    // are not looked at.
    note->FirstPar()->SetText(QStringLiteral("note"));
    EXPECT_TRUE(edit.IsEmpty());
    header->FirstPar()->SetText(QStringLiteral("x"));
    EXPECT_FALSE(edit.IsEmpty());
    // The header's text is taken back so that the next result can depend on the footer alone.
    // There a second paragraph is enough to make the document not empty, even without a character
    // in it.
    header->FirstPar()->SetText(QString());
    footer->AppendNewPar(true);
    EXPECT_FALSE(edit.IsEmpty());
    // An editor that has no data yet also counts as empty; HasData is checked first to make sure
    // that this is the case being tested.
    TWPCustomRtfEdit fresh;
    EXPECT_FALSE(fresh.Memo()->HasData());
    EXPECT_TRUE(fresh.IsEmpty());
}

TEST_F(PositionsTest, BofEofAndLineTestsWithoutLayout) {
    Fill({"ab", "cd"});
    struct Case {
        int par, pos;
        bool bof, eof, firstLine, lastLine;
    };
    // Without layout the line tests go by paragraph: each position in the first paragraph is on
    // the first line, each in the last on the last line. Bof and Eof are exact and need position 0
    // of the first or the end, 2, of the last paragraph.
    const Case cases[] = {
        {0, 0, true, false, true, false},
        {0, 2, false, false, true, false},
        {1, 0, false, false, false, true},
        {1, 2, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.par) + ":" + std::to_string(c.pos));
        cur->MoveTo(pars[size_t(c.par)], c.pos);
        EXPECT_EQ(edit.Bof(), c.bof);
        EXPECT_EQ(edit.Eof(), c.eof);
        EXPECT_EQ(edit.IsFirstLine(), c.firstLine);
        EXPECT_EQ(edit.IsLastLine(), c.lastLine);
    }
    // With nothing filled in, both line tests say yes while Bof and Eof say no, so the two pairs
    // must not be derived from one another.
    TWPCustomRtfEdit fresh;
    EXPECT_TRUE(fresh.IsFirstLine());
    EXPECT_TRUE(fresh.IsLastLine());
    EXPECT_FALSE(fresh.Bof());
    EXPECT_FALSE(fresh.Eof());
}

TEST_F(PositionsTest, ActiveParRaisesOnlyWhenNoBodyCanBeMade) {
    Fill({"ab"});
    EXPECT_EQ(edit.ActivePar(), pars[0]);
    // A cursor without paragraph gets one through a body.
    edit.SetActiveParagraph(nullptr);
    EXPECT_EQ(edit.ActivePar(), pars[0]);
    // A cursor that refuses every move gets no paragraph even from a body:
    // the fixed text is raised.
    edit.SetActiveParagraph(nullptr);
    cur->SetNoManualChange(true);
    // A plain try block is used because the message is compared too, which EXPECT_THROW cannot do.
    // ADD_FAILURE catches the case that the call returns normally.
    try {
        edit.ActivePar();
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(WPMsgActiveParagraphNotSet), std::string::npos)
            << e.what();
    }
    // InsertPar needs an active paragraph as well and fails in the same state; the failed call
    // must not leave a paragraph set.
    EXPECT_THROW(edit.InsertPar(), std::exception);
    EXPECT_EQ(edit.ActiveParagraph(), nullptr);
    cur->SetNoManualChange(false);
}

TEST_F(PositionsTest, InsertParLeavesAnEmptyParagraphBetween) {
    struct Case {
        int pos;
        std::vector<QString> want;
        int emptyIndex;
    };
    // In the middle the paragraph is split and the empty one lies between the halves. At the end
    // there is no second half, so one empty paragraph follows. At the start the first half is
    // itself empty, which gives two empty paragraphs; the second of them, index 1, is the one
    // returned.
    const Case cases[] = {
        {2, {"ab", "", "cd"}, 1},
        {4, {"abcd", ""}, 1},
        {0, {"", "", "abcd"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        // InsertPar changes the text, so each case starts again from a single "abcd".
        Fill({"abcd"});
        cur->MoveTo(pars[0], c.pos);
        TParagraph* got = edit.InsertPar();
        std::vector<QString> texts;
        TParagraph* atIndex = nullptr;
        int i = 0;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar(), ++i) {
            texts.push_back(p->Text());
            if (i == c.emptyIndex) atIndex = p;
        }
        EXPECT_EQ(texts, c.want);
        EXPECT_EQ(got, atIndex);
        // With too few paragraphs atIndex stays null, and a null result would then pass the
        // comparison above. This check excludes that and protects the access to CharCount.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->CharCount, 0);
    }
}

TEST_F(PositionsTest, CPWordReadsTheWordAtOrBeforeTheCursor) {
    struct Case {
        QString text;
        int pos;
        QString word;
        int found;
        bool space;
    };
    // "found" is the index of the word's first character and "space" tells whether a blank stands
    // before it. In "one two" position 3 still belongs to "one", which it directly follows, while
    // position 4 is already the start of "two". A word at index 0 has nothing before it, so its
    // flag is false.
    const Case cases[] = {
        {"one two", 7, "two", 4, true},
        {"one two", 5, "two", 4, true},
        {"one two", 3, "one", 0, false},
        {"one two", 4, "two", 4, true},
        {"word", 0, "word", 0, false},
        {"word", 2, "word", 0, false},
        // Nothing but the paragraph end: the empty word after it.
        {"", 0, "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + "@" + std::to_string(c.pos));
        Fill({c.text});
        cur->MoveTo(pars[0], c.pos);
        // Position, length and space flag are asked right after CPWord and must describe the word
        // it has just returned.
        EXPECT_EQ(edit.CPWord(), c.word);
        EXPECT_EQ(edit.GetCPWordFoundPos(), c.found);
        EXPECT_EQ(edit.GetCPWordFoundLen(), c.word.size());
        EXPECT_EQ(edit.SpaceAtGetCPWordFoundPos(), c.space);
    }
}

TEST_F(PositionsTest, CPWordSkipsOneObjectCharacterAtTheWordStart) {
    Fill({"one word"});
    // A field object right before "word".
    ASSERT_NE(pars[0]->InsertNewObject(4, wpobjMergeField, false, false, 0), nullptr);
    ASSERT_TRUE(pars[0]->IsCharObject(4));
    cur->MoveTo(pars[0], pars[0]->CharCount);
    EXPECT_EQ(edit.CPWord(), QStringLiteral("word"));
    EXPECT_EQ(edit.GetCPWordFoundPos(), 5);
    EXPECT_EQ(edit.GetCPWordFoundLen(), 4);
}

TEST_F(PositionsTest, WritingCPWordReplacesTheWordAndAsksForAReformat) {
    Fill({"one two"});
    cur->MoveTo(pars[0], 7);
    // Lowered first, so that the flag checked at the end can only have been raised by the calls in
    // this test.
    edit.SetCPWordModified(false);
    testing::UpdateLog log;
    log.Attach(edit);
    edit._NoDelayedUpdate = true;
    // Counts afresh on each call, so the same log serves for the check before the word is written
    // and the one after.
    auto reformats = [&] {
        return std::count(log.Before.begin(), log.Before.end(), WPUPD_Reformat);
    };
    // The other operations of the cursor ask for no reformat.
    edit.SetCPPosition(7);
    // The character before position 7 is already "o", so the text stays "one two". The attribute
    // write that follows finds no character at the paragraph end and changes nothing either.
    edit.SetCPPrevChar(u'o');
    edit.SetCPCharAttr(0);
    edit.CPWord();
    EXPECT_EQ(reformats(), 0);
    // Replaces "two", which starts at 4, by five characters; the cursor goes behind the new word,
    // to 4 + 5 = 9.
    edit.SetCPWord(QStringLiteral("three"));
    EXPECT_EQ(reformats(), 1);
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("one three"));
    EXPECT_EQ(cur->active_posinpar, 9);
    EXPECT_TRUE(edit.CPWordModified());
    // The paragraph was measured again.
    EXPECT_FALSE(pars[0]->prop.contains(paprMustInit));
    // No undo step was recorded.
    EXPECT_FALSE(edit.Memo()->RTFData()->CanUndo());
}

TEST_F(PositionsTest, WhileTheCompletionHooksRunOnlyThePartBeforeTheCursorCounts) {
    Fill({"wordlong more"});
    // The cursor stands between "word" and "long". Outside the hook the word is read on past the
    // cursor, to all eight letters.
    cur->MoveTo(pars[0], 4);
    EXPECT_EQ(edit.CPWord(), QStringLiteral("wordlong"));
    QString seen;
    // Starts with a value no word length can have, so a hook that never ran is noticed.
    int32_t seenLen = -1;
    edit.AfterCompleteWordEvent = [&](TWPCustomRtfEdit* e, char16_t&) {
        seen = e->CPWord();
        seenLen = e->GetCPWordFoundLen();
    };
    char16_t last = u' ';
    edit.DoAfterCompleteWord(last);
    EXPECT_EQ(seen, QStringLiteral("word"));
    EXPECT_EQ(seenLen, 4);
    // Afterwards the whole word counts again.
    EXPECT_EQ(edit.CPWord(), QStringLiteral("wordlong"));
}

TEST_F(PositionsTest, CharactersAroundTheCursor) {
    Fill({"abc"});
    struct Case {
        int pos;
        char16_t at, before;
    };
    // The paragraph end reads as 13 on both sides: before position 0, and at position 3 behind the
    // last character.
    for (const Case& c : {Case{0, u'a', 13}, Case{1, u'b', u'a'}, Case{3, 13, u'c'}}) {
        SCOPED_TRACE(c.pos);
        cur->MoveTo(pars[0], c.pos);
        EXPECT_EQ(edit.CPWideChar(), c.at);
        EXPECT_EQ(edit.CPChar(), c.at);
        EXPECT_EQ(edit.CPPrevWideChar(), c.before);
        EXPECT_EQ(edit.CPPrevChar(), c.before);
    }
    cur->MoveTo(pars[0], 1);
    EXPECT_EQ(edit.GetCPCharPlusIndex(1), u'c');
    // Counted from position 1, index 2 leads to 3, the paragraph end. The two extreme values must
    // give the same 13, although 1 + INT_MAX does not fit into 32 bits.
    EXPECT_EQ(edit.GetCPCharPlusIndex(2), 13);
    EXPECT_EQ(edit.GetCPCharPlusIndex(INT_MAX), 13);
    EXPECT_EQ(edit.GetCPCharPlusIndex(INT_MIN), 13);

    // The mark is removed first, so that finding it after the write proves that changing one
    // character asks for the paragraph to be measured again.
    pars[0]->prop.erase(paprMustInit);
    edit.SetCPPrevChar(u'X');
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("Xbc"));
    EXPECT_TRUE(pars[0]->prop.contains(paprMustInit));
    // The cursor is still at 1: SetCPPrevChar wrote index 0 and SetCPChar writes index 1.
    edit.SetCPChar(u'Y');
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("XYc"));
    // Outside the characters nothing is written.
    cur->MoveTo(pars[0], 3);
    edit.SetCPChar(u'Z');
    // From position 3 this means index 4, and further down -1 from position 0 means a place before
    // the text. Neither write may lengthen the paragraph, hence the check of CharCount as well.
    edit.SetCPCharPlusIndex(1, u'Z');
    cur->MoveTo(pars[0], 0);
    edit.SetCPPrevChar(u'Z');
    edit.SetCPCharPlusIndex(-1, u'Z');
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("XYc"));
    EXPECT_EQ(pars[0]->CharCount, 3);

    // Without a cursor paragraph everything reads 0.
    edit.SetActiveParagraph(nullptr);
    EXPECT_EQ(edit.CPWideChar(), 0);
    EXPECT_EQ(edit.CPPrevWideChar(), 0);
    EXPECT_EQ(edit.GetCPCharPlusIndex(0), 0);
    EXPECT_EQ(edit.CPCharAttr(), 0u);
    EXPECT_EQ(edit.CPWord(), QString());
    EXPECT_EQ(edit.CPPar(), QString());
    EXPECT_EQ(edit.CPLine(), QString());
    EXPECT_EQ(edit.ActiveLineStart(), 0);
    EXPECT_EQ(edit.ActiveLineLen(), 0);
    EXPECT_EQ(edit.CPLineNrLog(), 0);
    EXPECT_EQ(edit.CPLogicalParagraphEnd(), 0);
    // Writes without a cursor paragraph are dropped without an exception; the old paragraph must
    // keep its text.
    edit.SetCPChar(u'Q');
    edit.SetCPPar(QStringLiteral("Q"));
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("XYc"));
}

TEST_F(PositionsTest, CPCharAttrReadsOnIntoTheNextParagraphWithCharacters) {
    Fill({"ab", "", "x"});
    pars[0]->SetCharAttr(0, 7);
    pars[0]->SetCharAttr(1, 8);
    pars[2]->SetCharAttr(0, 9);
    struct Case {
        int par, pos;
        uint32_t want;
    };
    // Position 1 is on "b" and gives 8. At the end of "ab" the search passes the empty paragraph
    // and finds the 9 of "x"; from the empty paragraph it finds the same. Behind "x" no character
    // follows, so the result is 0.
    for (const Case& c : {Case{0, 1, 8}, Case{0, 2, 9}, Case{1, 0, 9}, Case{2, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.par) + ":" + std::to_string(c.pos));
        cur->MoveTo(pars[size_t(c.par)], c.pos);
        EXPECT_EQ(edit.CPCharAttr(), c.want);
    }
    // Writing stores any value, but only on a character.
    cur->MoveTo(pars[0], 1);
    edit.SetCPCharAttr(12345);
    EXPECT_EQ(pars[0]->GetCharAttr(1), 12345u);
    // Reading here would go on to "x", but writing does not: both the character before the cursor
    // and the one in the later paragraph keep their values.
    cur->MoveTo(pars[0], 2);
    edit.SetCPCharAttr(99);
    EXPECT_EQ(pars[0]->GetCharAttr(1), 12345u);
    EXPECT_EQ(pars[2]->GetCharAttr(0), 9u);
}

TEST_F(PositionsTest, CPParAndObjects) {
    Fill({"ab", "cd"});
    cur->MoveTo(pars[1], 1);
    EXPECT_EQ(edit.CPPar(), QStringLiteral("cd"));
    edit.SetCPPar(QStringLiteral("new"));
    EXPECT_EQ(pars[1]->Text(), QStringLiteral("new"));
    EXPECT_EQ(edit.CPObj(), nullptr);
    EXPECT_EQ(edit.SelectedObject(), nullptr);
    edit.SetActivePosInPar(2);
    EXPECT_EQ(edit.ActivePosInPar(), 2);
    EXPECT_EQ(edit.CPPosInPar(), 2);
    // 99 is beyond the three characters of "new", so the cursor stops at 3.
    edit.SetCPPosInPar(99);
    EXPECT_EQ(cur->active_posinpar, 3);
}

TEST_F(PositionsTest, CursorStepsAreTheCursorsOwn) {
    Fill({"ab", "cd"});
    // From the end of "ab" one step leads over the paragraph end to the start of "cd", from
    // position 2 to 3, and one step back undoes it.
    cur->MoveTo(pars[0], 2);
    EXPECT_TRUE(edit.CPMoveNext());
    EXPECT_EQ(edit.CPPosition(), 3);
    EXPECT_TRUE(edit.CPMoveBack());
    EXPECT_EQ(edit.CPPosition(), 2);
    EXPECT_TRUE(edit.CPMoveDownPar());
    EXPECT_EQ(cur->active_paragraph, pars[1]);
    EXPECT_TRUE(edit.CPMoveUpPar());
    EXPECT_EQ(cur->active_paragraph, pars[0]);
    // At the very end of the text there is nowhere to go, and the step reports this with false.
    cur->MoveTo(pars[1], 2);
    EXPECT_FALSE(edit.CPMoveNext());
}

TEST_F(PositionsTest, LogicalParagraphEnd) {
    // A logical paragraph ends before a paragraph that follows an empty one
    // and starts with white space.
    Fill({"one", "two", "", " x", "", "  three", "four", "", ""});
    struct Case {
        int from;
        int32_t want;
    };
    // Absolute ends: "one" 3, "two" 7, "" 8, " x" 11, "" 12, "  three" 20,
    // "four" 25, "" 26, "" 27. " x" has only one blank at its start.
    for (const Case& c : {Case{0, 20}, Case{5, 27}, Case{7, 27}, Case{8, 27}}) {
        SCOPED_TRACE(c.from);
        cur->MoveTo(pars[size_t(c.from)], 0);
        EXPECT_EQ(edit.CPLogicalParagraphEnd(), c.want);
    }
}

TEST_F(PositionsTest, HideSelectionSaysWhetherThereWasOne) {
    Fill({"abcd"});
    EXPECT_FALSE(edit.HideSelection());
    cur->SelectFromHere(pars[0], 1);
    cur->SelectToHere(pars[0], 3);
    ASSERT_TRUE(edit.IsSelected());
    // Both marks are set by hand so that clearing them is visible: hiding a selection must make
    // the buffered picture invalid and end the two finger selection, while the text itself stays.
    edit.Memo()->_DBufferIsValid = true;
    edit.Memo()->_SelectionBy2FingerTab = true;
    EXPECT_TRUE(edit.HideSelection());
    EXPECT_FALSE(edit.Memo()->_SelectionBy2FingerTab);
    EXPECT_FALSE(edit.IsSelected());
    EXPECT_FALSE(edit.Memo()->_DBufferIsValid);
    EXPECT_EQ(pars[0]->Text(), QStringLiteral("abcd"));
}

// A shown, formatted editor for the line-based positions.
class FormattedPositionsTest : public ::testing::Test {
protected:
    // The tests rely on the line counts checked at the end: "a" fills exactly one line, and the
    // long paragraph has at least three, so its second line is neither the first nor the last. If
    // a check fails here, the test body does not run.
    void SetUp() override {
        edit = testing::ShownEditor::Make();
        testing::FillAndFormat(*edit,
                               {"a", QStringLiteral("word ").repeated(40).trimmed(), "b", "c"},
                               2880, 11520, &device);
        for (TParagraph* p = edit->Memo()->Body()->_FFirstPar(); p; p = p->Next())
            pars.push_back(p);
        cur = edit->TextCursor();
        ASSERT_EQ(pars.size(), 4u);
        ASSERT_EQ(pars[0]->GetLineCount(true, false), 1);
        ASSERT_GE(pars[1]->GetLineCount(true, false), 3);
    }
    // Ends the editor while the measuring device, the layout unit and the engine unit declared
    // before it still exist.
    void TearDown() override { edit.reset(); }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    std::vector<TParagraph*> pars;
    TWPRTFDataCursor* cur = nullptr;
};

TEST_F(FormattedPositionsTest, CPLineNrCountsLinesOfTheActiveText) {
    const int32_t long_lines = pars[1]->GetLineCount(true, false);
    // The second line of the long paragraph.
    cur->MoveTo(pars[1], pars[1]->LineOffset(1) + 1);
    EXPECT_EQ(edit->CPLineNr(), 2);
    EXPECT_EQ(edit->ActiveLineStart(), pars[1]->LineOffset(1));
    EXPECT_EQ(edit->ActiveLineLen(), pars[1]->LineLength(1));
    EXPECT_EQ(edit->CPLineNrLog(), pars[1]->LineStartNr() + 1);
    cur->MoveTo(pars[3], 1);
    EXPECT_EQ(edit->CPLineNr(), 1 + long_lines + 1);

    struct Case {
        int32_t line;
        int par, pos;
    };
    // A valid number puts the cursor at the start of that line; 1 + long_lines is the line of "b".
    // A number that is too large goes to the end of the text, position 1 behind "c", and not to a
    // line start.
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 1, pars[1]->LineOffset(1)}, {1 + long_lines, 2, 0}, {1000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cur->MoveTo(pars[2], 1);
        edit->SetCPLineNr(c.line);
        EXPECT_EQ(cur->active_paragraph, pars[size_t(c.par)]);
        EXPECT_EQ(cur->active_posinpar, c.pos);
        // The limited case is left out because it reads back as the last line, not as 1000.
        if (c.line < 1000) {
            EXPECT_EQ(edit->CPLineNr(), c.line);
        }
    }
}

TEST_F(FormattedPositionsTest, LineTestsAndCPLine) {
    cur->MoveTo(pars[1], pars[1]->LineOffset(1));
    EXPECT_FALSE(edit->IsFirstLine());
    EXPECT_FALSE(edit->IsLastLine());
    cur->MoveTo(pars[3], 0);
    EXPECT_TRUE(edit->IsLastLine());
    cur->MoveTo(pars[0], 0);
    EXPECT_TRUE(edit->IsFirstLine());

    // Writing a line keeps the attribute of its first character.
    cur->MoveTo(pars[1], pars[1]->LineOffset(1) + 2);
    // Start and length are taken before the write, since replacing the line changes the paragraph
    // on which both depend.
    const int32_t s = pars[1]->LineOffset(1), n = pars[1]->LineLength(1);
    // Only the first character of the old line gets the value 5; both characters of "XY" must then
    // carry it.
    pars[1]->SetCharAttr(s, 5);
    const QString before = pars[1]->Text();
    EXPECT_EQ(edit->CPLine(), before.mid(s, n));
    edit->SetCPLine(QStringLiteral("XY"));
    EXPECT_EQ(pars[1]->Text(), before.left(s) + QStringLiteral("XY") + before.mid(s + n));
    EXPECT_EQ(pars[1]->GetCharAttr(s), 5u);
    EXPECT_EQ(pars[1]->GetCharAttr(s + 1), 5u);
}

TEST_F(FormattedPositionsTest, GetPositionCountsCharactersWithoutParagraphEnds) {
    cur->MoveTo(pars[2], 1);
    int32_t pos = 0, lin = 0, par = 0, inPar = 0;
    edit->GetPosition(pos, lin, par, inPar);
    // "a" has 1 character and the long text 40 * 5 - 1 = 199, so the result is 1 + 199 + 1 = 201.
    // CPPosition, which counts the two paragraph ends passed, would be 203 at the same place.
    EXPECT_EQ(pos, pars[0]->CharCount + pars[1]->CharCount + 1);
    EXPECT_EQ(par, 2);
    EXPECT_EQ(inPar, 1);
    EXPECT_EQ(lin, 1 + pars[1]->GetLineCount(true, false));
    // A paragraph number and a position in it.
    edit->SetPosition(0, 0, 3, 1);
    EXPECT_EQ(cur->active_paragraph, pars[3]);
    EXPECT_EQ(cur->active_posinpar, 1);
}

} // namespace
} // namespace verbora
