// The clean-up commands on the text a merge or an import leaves: paragraphs
// and table rows deleted or hidden by condition, paragraph breaks removed
// by every mode (with the selection kept in place and one undo step),
// blank paragraphs trimmed at both ends; font lists for a combo box;
// character counts as cursor positions; the n-th paragraph.
#include "editor_text_fixture.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <functional>

namespace verbora {
namespace {

using testing::EditorTextTest;

// Writes a paragraph from a small notation: "{F}" is an empty merge field
// (an opening and a closing object), "{F:x}" one holding the text x,
// everything else is text.
void Write(TParagraph* p, const QString& notation) {
    // Anything the paragraph held goes first, so the result depends on the notation alone. The
    // attribute is read once after that and given to each piece appended below, so text and field
    // objects share one look.
    p->ClearText(false);
    const uint32_t attr = p->LoadedCharAttr();
    for (int i = 0; i < notation.size();) {
        if (notation.mid(i, 2) == QStringLiteral("{F")) {
            // Each "{F" needs its "}", because both the field's text and the next i are worked out
            // from that position. For "{F:x}" at i = 0, end is 4, inside is ":x", the text "x" is
            // appended between the two objects, and i goes on at 5.
            const int end = notation.indexOf(QLatin1Char('}'), i);
            const QString inside = notation.mid(i + 2, end - i - 2);
            p->Append(wpobjMergeField, false, QStringLiteral("Feld"), QString(), attr);
            if (inside.startsWith(QLatin1Char(':'))) p->Append(inside.mid(1), attr);
            p->Append(wpobjMergeField, true, QStringLiteral("Feld"), QString(), attr);
            i = end + 1;
        } else {
            p->Append(QString(notation[i]), attr);
            ++i;
        }
    }
}

// A paragraph's text with its objects shown as "#".
QString Shown(TParagraph* p) {
    // The opening and the closing object of a field each give one "#", so "Text {F}" reads "Text
    // ##" and "{F:voll}" reads "#voll#". The length of the result equals CharCount, which lets the
    // tests read positions straight from the string.
    QString out;
    for (int32_t i = 0; i < p->CharCount; ++i)
        out += p->GetObjectRef(i) ? QChar(u'#') : QChar(p->CharItem[size_t(i)]);
    return out;
}

// Gives the tests a body made from the notation and a readable form to compare it with. The order
// of calls matters: Fill comes first because it rebuilds the body, then Table adds to it, and each
// table moves the indexes that Top() takes for the paragraphs behind it.
class CleanupTest : public EditorTextTest {
protected:
    void Fill(const QStringList& notations) {
        QStringList plain;
        for (int i = 0; i < notations.size(); ++i)
            plain << QString();
        // Make takes plain text and cannot place field objects. It therefore lays out one empty
        // paragraph per notation, and Write then fills them in place, which is why Top(i) and
        // notations[i] belong together here.
        Make(plain);
        for (int i = 0; i < notations.size(); ++i)
            Write(Top(i), notations[i]);
    }
    QStringList Shown() {
        QStringList out;
        // The walk goes along the top level, so a table counts as one entry and its cells are not
        // listed; tests that care about cells look at the rows themselves. The free function has
        // to be qualified because this member hides its name.
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            out << (p->ParagraphType() == wpIsTable ? QStringLiteral("<table>")
                                                    : verbora::Shown(p));
        return out;
    }
    // A table after `after` whose cells are written from the notations.
    TParagraph* Table(TParagraph* after, const std::vector<QStringList>& rows) {
        // Each inner list becomes one row, and rows may differ in their number of cells. The table
        // is returned because a test has to reach its rows after a clean-up may have moved or
        // removed the paragraphs around it.
        TParagraph* t = TParagraph::CreateTable(after);
        for (const QStringList& cells : rows) {
            TParagraph* row = t->AppendNewRow(true);
            for (const QString& c : cells)
                Write(row->AppendNewCell(true), c);
        }
        return t;
    }
};

// A paragraph matches when it holds an empty field and otherwise nothing but blanks. So " {F} "
// goes, while "Text {F}" and "{F:voll}" stay for their text, and the plain empty paragraph stays
// because it has no field.
TEST_F(CleanupTest, EmptyFieldsDeleteParagraphsRowsAndEmptiedTables) {
    Fill({"vor", " {F} ", "Text {F}", "", "{F:voll}", "nach"});
    // In the first and the third row both cells match, so those rows go. The middle row has "Text"
    // in its second cell and therefore survives with its first cell emptied.
    TParagraph* kept = Table(Top(0), {{"{F}", "{F} "}, {"{F}", "Text"}, {" {F}", "{F}"}});
    // The table just inserted moved the later paragraphs by one, so Top(6) is "nach", which Fill
    // wrote at index 5. Both rows of this second table match, so the whole table goes.
    Table(Top(6), {{"{F}"}, {"{F}  "}});
    // The cursor is put into "{F:voll}", a paragraph that survives. That CPPosition is 0
    // afterwards shows that the command moves the cursor to the start even when its own paragraph
    // is still there.
    cur->MoveTo(Top(5), 2);
    EXPECT_TRUE(edit->DeleteParWithEmptyFields());
    // Rows of nothing but empty fields go; in a row with text only the
    // matching cells are emptied; a table left without rows goes.
    EXPECT_EQ(Shown(), QStringList({"vor", "<table>", "Text ##", "", "#voll#", "nach"}));
    ASSERT_EQ(kept->RowCount(), 1);
    EXPECT_EQ(RowTexts(kept->rows(0)), QStringList({"", "Text"}));
    EXPECT_EQ(edit->CPPosition(), 0);
    // Nothing left to do.
    EXPECT_FALSE(edit->DeleteParWithEmptyFields());
}

// A cell can hold further paragraphs as children. When the cell's own text is nothing but an empty
// field, the first child's text moves up into the cell, and the remaining children stay in order
// below it.
TEST_F(CleanupTest, AnEmptiedCellTakesUpItsFirstParagraph) {
    Fill({"vor"});
    // The second cell has text, which keeps the row alive. With a matching second cell the whole
    // row would be up for deletion and the first cell could not be looked at.
    TParagraph* t = Table(Top(0), {{" {F}", "b"}});
    TParagraph* cell = t->rows(0)->cols(0);
    Write(cell->AppendChild(), QStringLiteral("Kind"));
    Write(cell->AppendChild(), QStringLiteral("zwei"));
    EXPECT_TRUE(edit->DeleteParWithEmptyFields());
    ASSERT_EQ(t->RowCount(), 1);
    // The same cell object now carries "Kind", and "zwei" is its one remaining child. Had the text
    // been copied up without removing its paragraph, "Kind" would appear twice.
    EXPECT_EQ(cell->Text(), QStringLiteral("Kind"));
    ASSERT_TRUE(cell->ChildPar());
    EXPECT_EQ(cell->ChildPar()->Text(), QStringLiteral("zwei"));
    EXPECT_EQ(cell->ChildPar()->NextPar(), nullptr);
}

// The text needs to occur somewhere in the paragraph, not to fill it: "eins xx" goes as well as
// "xx". "zwei XX" stays, since upper and lower case differ.
TEST_F(CleanupTest, DeleteParWithTextMatchesCaseSensitively) {
    Fill({"eins xx", "zwei XX", "xx", "drei"});
    EXPECT_TRUE(edit->DeleteParWithText(QStringLiteral("xx")));
    // The text searched for can be read back from the editor after the call.
    EXPECT_EQ(edit->FindInParText(), QStringLiteral("xx"));
    EXPECT_EQ(Shown(), QStringList({"zwei XX", "drei"}));
    EXPECT_FALSE(edit->DeleteParWithText(QStringLiteral("fehlt")));
    EXPECT_EQ(Shown(), QStringList({"zwei XX", "drei"}));
    // Every paragraph deleted still leaves one for the cursor.
    EXPECT_TRUE(edit->DeleteParWithCondition([](void*, TParagraph*) { return true; }));
    EXPECT_EQ(Shown(), QStringList({""}));
    EXPECT_TRUE(cur->active_paragraph);
}

TEST_F(CleanupTest, HideParWithConditionHidesMatchesAndShowsTheRest) {
    Fill({"a", "b", "c"});
    // Reads the state afresh on each call and lists the hidden paragraphs in document order, so
    // one comparison covers both what must be hidden and what must not.
    auto hidden = [&] {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar())
            if (p->State().contains(wpstHidden)) out << p->Text();
        return out;
    };
    auto isB = [](void*, TParagraph* p) { return p->Text() == QStringLiteral("b"); };
    auto none = [](void*, TParagraph*) { return false; };
    EXPECT_TRUE(edit->HideParWithCondition(isB, false));
    EXPECT_EQ(hidden(), QStringList({"b"}));
    // The set is copied, extended and put back, so other state flags of "a" are kept while it is
    // hidden by hand, without the command.
    TParOneParStateSet s = Top(0)->State();
    s.insert(wpstHidden);
    Top(0)->SetState(s);
    // DontShowOther keeps what was hidden before.
    EXPECT_FALSE(edit->HideParWithCondition(none, true));
    EXPECT_EQ(hidden(), QStringList({"a", "b"}));
    // The result is false although "a" and "b" become visible again: it tells whether a paragraph
    // matched the condition, not whether something changed.
    EXPECT_FALSE(edit->HideParWithCondition(none, false));
    EXPECT_EQ(hidden(), QStringList());
    // Without a condition there is nothing to ask, and the call reports no match.
    EXPECT_FALSE(edit->HideParWithCondition(nullptr, false));
}

// Each case removes the breaks of a small body with one set of modes. Modes combine: the
// replacement says what stands at a join, the "keep" modes say which breaks survive, and the
// others tidy the white space.
TEST_F(CleanupTest, DeleteParagraphBreaksByMode) {
    struct BreakCase {
        const char* name;
        QStringList pars;
        TWPDeleteParagraphBreakModes mode;
        QStringList result;
    };
    // Two cases worth tracing: "a  b   c    d" folds runs of two and three blanks to one but
    // leaves the run of four. And {"x", "a", "", "   b"} joins "x" and "a" without a blank, as no
    // replacement is set, while the empty paragraph stays as the gap before the indented one.
    const BreakCase cases[] = {
        {"blanks between", {"a", "b", "c"}, {wpReplaceWithSPC}, {"a b c"}},
        {"line feeds between", {"a", "b"}, {wpReplaceWithNL}, {"a\nb"}},
        {"nothing between", {"a", "b"}, {}, {"ab"}},
        {"no blank after a paragraph without text", {"", "b"}, {wpReplaceWithSPC}, {"b"}},
        {"no blank before a paragraph without text", {"a", ""}, {wpReplaceWithSPC}, {"a"}},
        {"logical paragraphs absorb the empty one",
         {"a", "", "b"},
         {wpKeepLogicalPar, wpReplaceWithSPC},
         {"a", "b"}},
        {"logical paragraphs: empty ones at the start join",
         {"", "", "b"},
         {wpKeepLogicalPar},
         {"b"}},
        {"two or three blanks become one, four stay",
         {"a  b   c    d"},
         {wpDeleteDoubleSpaceBetweenWord},
         {"a b c    d"}},
        {"leading blanks are not folded", {"  a  b"}, {wpDeleteDoubleSpaceBetweenWord}, {"  a b"}},
        {"an indented next paragraph stays",
         {"a", "   b", "c"},
         {wpKeepIfStartWith3SPC},
         {"a", "   bc"}},
        {"three no-break spaces count as indent",
         {"a", "\u00a0\u00a0\u00a0b"},
         {wpKeepIfStartWith3SPC},
         {"a", "\u00a0\u00a0\u00a0b"}},
        {"a short next paragraph is no indent", {"a", "  "}, {wpKeepIfStartWith3SPC}, {"a  "}},
        {"a blank before an indented one stays with the one before it",
         {"x", "a", "", "   b"},
         {wpKeepLogicalPar, wpKeepIfStartWith3SPC},
         {"xa", "", "   b"}},
        {"white space at the joins and the start goes",
         {" \ta", " \u00a0b", "\tc"},
         {wpDeleteTrailingSpaces, wpReplaceWithSPC},
         {"a b c"}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fill rebuilds the body, so no case sees what the one before it left.
        Fill(c.pars);
        edit->DeleteParagraphBreaks(c.mode);
        EXPECT_EQ(Shown(), c.result);
    }
}

// A table is no text paragraph and ends the joining: "b" is not merged with it and gets no blank
// behind it. The fields must come through the joins as objects, not as copied characters.
TEST_F(CleanupTest, DeleteParagraphBreaksLeavesTablesAndObjectsWhole) {
    Fill({"a", "{F:x}", "b"});
    Table(Top(2), {{"z1", "z2"}});
    edit->DeleteParagraphBreaks({wpReplaceWithSPC});
    EXPECT_EQ(Shown(), QStringList({"a #x# b", "<table>"}));
    // In "a #x# b" the letter and the inserted blank take positions 0 and 1, so the opening object
    // has to stand at 2. The check further down asks the other way round, from the object to its
    // position, and both answers must agree.
    TWPTextObj* open = Top(0)->GetObjectRef(2);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->ObjType(), wpobjMergeField);
    EXPECT_EQ(Top(0)->PositionOfObject(open), 2);
}

TEST_F(CleanupTest, DeleteParagraphBreaksInTheSelectionKeepsItOnTheSameText) {
    Fill({"x", "a", "", "b", "yy"});
    // From the start of "a" to behind the "b".
    cur->MoveTo(Top(1), 0);
    // Positions count each paragraph end as one: "x" is 0, its end 1, "a" 2, its end 3, the empty
    // paragraph's end 4 and "b" 5. Start 2 and length 4 therefore cover "a", two ends and "b".
    edit->SetSelStart(2);
    edit->SetSelLength(4);
    ASSERT_EQ(edit->SelLength(), 4);
    edit->DeleteParagraphBreaks({wpWorkWithSelection, wpReplaceWithSPC});
    EXPECT_EQ(Shown(), QStringList({"x", "a b", "yy"}));
    // The empty paragraph's end is gone, the blank took the other's place.
    EXPECT_EQ(edit->SelStart(), 2);
    // "a b" now takes positions 2 to 4. Of the four selected positions one paragraph end vanished
    // and the other became the blank, which leaves three.
    EXPECT_EQ(edit->SelLength(), 3);

    // A selection within one paragraph changes nothing.
    Fill({"a", "b"});
    cur->MoveTo(Top(0), 0);
    edit->SetSelStart(0);
    edit->SetSelLength(1);
    // Without wpWorkWithSelection the same call would join the two paragraphs to "ab", as the
    // table of modes above shows.
    edit->DeleteParagraphBreaks({wpWorkWithSelection});
    EXPECT_EQ(Shown(), QStringList({"a", "b"}));
}

TEST_F(CleanupTest, DeleteParagraphBreaksIsOneUndoStep) {
    Fill({"a  b", "", "c", "d"});
    // Recording starts after Fill, so building the text is not among the steps that can be undone.
    // Dump is taken at the same moment and is what the single Undo has to bring back.
    StartRecording();
    const QString before = Dump();
    edit->DeleteParagraphBreaks({wpReplaceWithSPC, wpDeleteDoubleSpaceBetweenWord});
    EXPECT_EQ(Shown(), QStringList({"a b c d"}));
    ASSERT_TRUE(Doc()->CanUndo());
    Doc()->Undo();
    EXPECT_EQ(Dump(), before);
    // The call folded blanks and removed three breaks. That nothing is left to undo after one Undo
    // proves that all of it was recorded as one step.
    EXPECT_FALSE(Doc()->CanUndo());
}

// Each case holds its own call, so one table serves both commands. The first argument makes empty
// fields count as blank for either command. The second differs: for trailing space it keeps a
// paragraph that starts a page, for leading space it also trims the first paragraph left.
TEST_F(CleanupTest, TrailingAndLeadingBlankParagraphs) {
    struct SpaceCase {
        const char* name;
        QStringList pars;
        int newPage; // paragraph with a page break, -1: none
        std::function<bool(TWPCustomRtfEdit&)> call;
        bool result;
        QStringList after;
    };
    // In the case with the single paragraph "  " the blanks go but the result is false, since no
    // paragraph could be removed. In the page break case the break is on index 1, so index 2 goes
    // and index 1 stays.
    const SpaceCase cases[] = {
        {"trailing blanks go",
         {"a  ", " ", "", "\u00a0\t"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(false, false); },
         true,
         {"a"}},
        {"a trailing empty paragraph that starts a page stays",
         {"a", "", ""},
         1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(false, true); },
         true,
         {"a", ""}},
        {"without keeping it the page break goes too",
         {"a", "", ""},
         1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(false, false); },
         true,
         {"a"}},
        {"an empty field counts as content",
         {"a", "{F}"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(false, false); },
         false,
         {"a", "##"}},
        {"unless empty fields are asked for",
         {"a", " {F}"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(true, false); },
         true,
         {"a"}},
        {"a field with text stays",
         {"a", "{F:x}"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(true, false); },
         false,
         {"a", "#x#"}},
        {"the last paragraph stays",
         {"  "},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteTrailingSpace(false, false); },
         false,
         {""}},
        {"leading blank paragraphs go",
         {"", "  ", "  a", "b"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteLeadingSpace(false, false); },
         true,
         {"  a", "b"}},
        {"and the blanks of the first one",
         {"", "  ", "  a", "b"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteLeadingSpace(false, true); },
         true,
         {"a", "b"}},
        {"leading empty fields with the option",
         {"{F}", "a"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteLeadingSpace(true, false); },
         true,
         {"a"}},
        {"nothing to do",
         {"a", "b"},
         -1,
         [](TWPCustomRtfEdit& e) { return e.DeleteLeadingSpace(false, true); },
         false,
         {"a", "b"}},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.pars);
        if (c.newPage >= 0) Top(c.newPage)->prop.insert(paprNewPage);
        // The cursor is placed at the end of the first paragraph on purpose: the leading cases
        // delete that paragraph, and "a  " shrinks from three characters to one. Either would
        // leave a cursor that is not corrected pointing at nothing or beyond the text.
        cur->MoveTo(Top(0), Top(0)->CharCount);
        EXPECT_EQ(c.call(*edit), c.result);
        EXPECT_EQ(Shown(), c.after);
        ASSERT_TRUE(cur->active_paragraph);
        // Equal is allowed, because the place behind the last character is a valid cursor
        // position.
        EXPECT_LE(cur->active_posinpar, cur->active_paragraph->CharCount);
    }
}

// The count is the number of a text character, starting at 1, and skips objects and paragraph
// ends. The result is the position in front of that character, where each object takes one place
// and each paragraph end takes forCR places.
TEST_F(CleanupTest, ConvertToCPPositionCountsObjectsAndParagraphEnds) {
    struct PositionCase {
        QStringList pars;
        int32_t count, forCR, position;
    };
    // In "ab", "cde" the third character is "c": two letters and one end precede it, which gives
    // 3, or 4 when an end counts as two. In "a{F}b" the second character is "b", behind "a" and
    // two objects, so 3. A count of 100 stops at the whole length, 2 + 1 + 3 + 1 = 7.
    const PositionCase cases[] = {
        {{"ab", "cde"}, 1, 1, 0}, {{"ab", "cde"}, 5, 1, 5}, {{"ab", "cde"}, 3, 1, 3},
        {{"ab", "cde"}, 3, 2, 4}, {{"a{F}b"}, 2, 1, 3},     {{"ab", "cde"}, 100, 1, 7},
        {{"ab", "cde"}, 0, 1, 0}, {{"{F:xy}z"}, 3, 1, 4},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.pars.join('|').toStdString() + " " + std::to_string(c.count));
        Fill(c.pars);
        EXPECT_EQ(edit->ConvertToCPPosition(c.count, c.forCR), c.position);
    }
}

// The index starts at 0 and counts the table, its row and its cell each as a paragraph before it
// goes on with the next top-level one. That is why "b", which is Top(2), is number 4.
TEST_F(CleanupTest, GetParWalksInDocumentOrder) {
    Fill({"a", "b"});
    TParagraph* t = Table(Top(0), {{"z"}});
    EXPECT_EQ(edit->GetPar(0), Top(0));
    EXPECT_EQ(edit->GetPar(1), t);
    EXPECT_EQ(edit->GetPar(2), t->rows(0));
    EXPECT_EQ(edit->GetPar(3), t->rows(0)->cols(0));
    EXPECT_EQ(edit->GetPar(4), Top(2));
    EXPECT_EQ(edit->GetPar(5), nullptr);
    EXPECT_EQ(edit->GetPar(-1), nullptr);
}

TEST_F(CleanupTest, DeleteCharDeletesAtTheCursor) {
    Fill({"abcdef"});
    cur->MoveTo(Top(0), 1);
    // The cursor stands behind "a", so the two characters to its right, "bc", go. A count of 0
    // must leave the text alone.
    edit->DeleteChar(2);
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("adef"));
    edit->DeleteChar(0);
    EXPECT_EQ(Top(0)->Text(), QStringLiteral("adef"));
}

TEST_F(CleanupTest, DeletePageTakesTheTextOfTheShownPage) {
    QStringList pars;
    // Enough short lines to fill more than one page. The texts differ from each other, so a text
    // found on a page can later be traced back to its index in the list.
    for (int i = 0; i < 400; ++i)
        pars << QStringLiteral("Zeile %1").arg(i);
    Make(pars);
    // Pages exist only after a layout, so the mode is set and the paint pages are built before any
    // page is asked for; the two assertions below guard the rest of the test.
    edit->Memo()->SetLayoutMode(wplayLayout);
    edit->Memo()->InitializePaintPages();
    ASSERT_GE(Body()->_PageListCount(), 2);
    ASSERT_GE(edit->Memo()->PaintPageCount(), 2);
    // Beyond the pages nothing goes.
    for (int32_t index : {-1, edit->Memo()->PaintPageCount() + 3}) {
        edit->DeletePage(index);
        EXPECT_EQ(TopTexts(), pars) << index;
    }
    TWPVirtPage* second = Body()->GetAPage(1);
    ASSERT_GT(second->LineCount(), 0);
    TParagraph* firstBelow = second->LineAt(0)->Par;
    ASSERT_NE(firstBelow, nullptr);
    // The text is copied before the deletion, because the page and line pointers it comes from
    // belong to a layout that the deletion makes out of date.
    const QString firstOfSecond = firstBelow->Text();
    const int firstIndex = int(pars.indexOf(firstOfSecond));
    // An index of -1 would mean the text was not found, and 0 that the first page had no text of
    // its own. In both cases the comparison after the deletion would prove nothing.
    ASSERT_GT(firstIndex, 0);
    edit->DeletePage(0);
    // The lines of the first page are gone, the second page's text starts.
    EXPECT_EQ(TopTexts(), pars.mid(firstIndex));
    // Checks the character arrays of the remaining paragraphs for consistency; an empty string
    // means there was no complaint.
    for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
        EXPECT_EQ(p->CheckCharArrays(), QString());
}

TEST_F(CleanupTest, GetCharAttrLoadsTheWritingAttributesOfTheCursorUnlessLocked) {
    Make({QStringLiteral("ab"), QStringLiteral("cd")});
    // "cd" gets a font size of its own through a selection, and "ab" keeps what it had. The two
    // paragraphs can then be told apart by the size that is loaded from them.
    cur->SelectFromHere(Top(1), 0);
    cur->SelectToHere(Top(1), 2);
    edit->ASet(WPAT_CharFontSize, 1800);
    cur->HideSelection();
    // Gives 0 when the writing attributes hold no font size, so a check for "not 1800" also covers
    // the case that none is set.
    auto size = [&] {
        int32_t v = 0;
        return cur->WritingTextAttr()->AGet(WPAT_CharFontSize, v) ? v : 0;
    };
    cur->MoveTo(Top(0), 1);
    edit->GetCharAttr(tsIgnore);
    EXPECT_NE(size(), 1800);
    cur->MoveTo(Top(1), 1);
    // tsTRUE still loads the attributes at this position and locks them for the calls after it,
    // while tsIgnore leaves the lock as it is.
    edit->GetCharAttr(tsTRUE);
    EXPECT_EQ(size(), 1800);
    // Locked: moving back does not load the other text's attributes.
    cur->MoveTo(Top(0), 1);
    edit->GetCharAttr(tsIgnore);
    EXPECT_EQ(size(), 1800);
    // Released, the next call loads them again.
    edit->GetCharAttr(tsFALSE);
    edit->GetCharAttr(tsIgnore);
    EXPECT_NE(size(), 1800);
}

TEST_F(CleanupTest, FontListAssignListsFavouritesThenScreenFonts) {
    Fill({""});
    TWPRTFProps* props = Doc()->RTFProps();
    // Eleven fonts used, the most used most often: only ten are favourites.
    for (int f = 0; f < 11; ++f) {
        TWPCharAttr rec;
        rec.SetCode(WPAT_CharFont,
                    props->AddFontName(QStringLiteral("F%1").arg(f, 2, 10, QChar('0'))));
        const uint32_t index = uint32_t(props->Attributes()->GetIndex(rec));
        Body()->AppendNewPar()->Insert(0, QString(20 - f, QChar('x')), index);
    }
    // Replaces the system's fonts by a fixed list, so the result does not depend on the machine.
    // It contains an empty name, which must be dropped in each mode, and two names with "@", which
    // go when the mode asks for it.
    WPScreenFontSource() = [] {
        return QStringList({"Zeta", "@MS Mincho", "", "Alpha", "@Gothic"});
    };
    struct FontCase {
        const char* name;
        QStringList before;
        TWPFontListAssignMode mode;
        int32_t result;
        QStringList after;
    };
    const QStringList fav = {"F00", "F01", "F02", "F03", "F04", "F05", "F06", "F07", "F08", "F09"};
    const QString sep = WPFontListSeparator();
    // The result counts the favourites and the separator but not the screen fonts, hence 11 for
    // "everything" and 0 for screen fonts alone. wpfla_No_AT_Fonts also cleans names that were in
    // the list before the call, as "@a" shows.
    const FontCase cases[] = {
        {"favourites, sorted, then the separator",
         {"alt"},
         {wpfla_Clear, wpfla_Favorites, wpfla_Seperator},
         11,
         fav + QStringList{sep}},
        {"favourites appended", {"alt"}, {wpfla_Favorites}, 10, QStringList{"alt"} + fav},
        {"favourites at the start",
         {"alt"},
         {wpfla_Favorites, wpfla_InsertAtStart},
         10,
         fav + QStringList{"alt"}},
        {"screen fonts without @ names",
         {"alt"},
         {wpfla_Clear, wpfla_Screen, wpfla_No_AT_Fonts},
         0,
         {"Zeta", "Alpha"}},
        {"screen fonts with @ names",
         {},
         {wpfla_Screen},
         0,
         {"Zeta", "@MS Mincho", "Alpha", "@Gothic"}},
        {"@ names removed from the list", {"@a", "b", "@c"}, {wpfla_No_AT_Fonts}, 0, {"b"}},
        {"@ names behind the inserted ones go",
         {"@a"},
         {wpfla_Favorites, wpfla_InsertAtStart, wpfla_No_AT_Fonts},
         10,
         fav},
        {"everything",
         {"x"},
         {wpfla_Clear, wpfla_Favorites, wpfla_Seperator, wpfla_Screen, wpfla_No_AT_Fonts,
          wpfla_InsertAtStart},
         11,
         fav + QStringList{sep, "Zeta", "Alpha"}},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The call changes the list it is given, so each case works on a copy of its starting
        // list.
        QStringList list = c.before;
        EXPECT_EQ(edit->FontListAssign(list, c.mode), c.result);
        EXPECT_EQ(list, c.after);
        for (const QString& n : list) {
            if (c.mode.contains(wpfla_No_AT_Fonts)) {
                EXPECT_FALSE(n.startsWith('@')) << n.toStdString();
            }
        }
    }
    // The font source outlives this test, so it is cleared for the tests that run after it.
    WPScreenFontSource() = nullptr;
}

} // namespace
} // namespace verbora
