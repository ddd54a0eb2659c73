/*
 * Exercises an editor by typing text, paragraphs, objects and sections at the cursor, then by
 * selecting words, cells and pages, converting positions and scrolling. A test builds its document
 * with Make, one string per top-level paragraph, puts the cursor or selection in place, calls the
 * editor and compares paragraph texts, cursor, flags or a whole Dump with what is expected.
 * Paragraph pointers are fetched after Make, because they belong to the document just built. Undo
 * tests start recording before the edit, and page tests reformat after changing paragraph flags,
 * since the page count and page selection depend on the layout.
 */
#include "editor_text_fixture.h"
#include "table_commands_fixture.h"

#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <climits>

namespace verbora {
namespace {

using testing::EditorTextTest;

// Every paragraph's character arrays in step; "" when they are.
QString CheckArrays(TWPRTFDataBlock* block) {
    // The reports are joined instead of stopping at the first one, so a failed comparison with
    // QString() prints what each out-of-step paragraph had to say.
    QString out;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        out += p->CheckCharArrays();
    return out;
}

// A carriage return, alone or followed by a line feed, makes one new paragraph, while a lone line
// feed or a tab stays in the text as a character. A form feed also makes a paragraph and flags it
// as starting a page. Backspace takes away the character typed before it: "abc\bd" loses the c and
// ends as "abd".
TEST_F(EditorTextTest, InputStringBreaksAtControlCharacters) {
    struct Case {
        QString text;
        QStringList expected;
        int pageBreakPar; // -1: none
    };
    const Case cases[] = {
        {QStringLiteral("a\rbc"), {QStringLiteral("a"), QStringLiteral("bc")}, -1},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}, -1},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}, -1},
        {QStringLiteral("x\ty"), {QStringLiteral("x\ty")}, -1},
        {QStringLiteral("a\fb"), {QStringLiteral("a"), QStringLiteral("b")}, 1},
        {QStringLiteral("abc\bd"), {QStringLiteral("abd")}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts again from one empty paragraph, so the first piece of typed text lands in Top(0)
        // and no case sees the text of the one before.
        Make({QString()});
        EXPECT_TRUE(edit->InputStringW(c.text));
        EXPECT_EQ(CheckArrays(Body()), QString());
        EXPECT_EQ(TopTexts(), c.expected);
        // Only the form feed case names a paragraph here: index 1, the one that begins after the
        // break.
        if (c.pageBreakPar >= 0) {
            EXPECT_TRUE(Top(c.pageBreakPar)->prop.contains(paprNewPage));
        }
        EXPECT_TRUE(TopTexts().last().endsWith(c.expected.last().right(1)));
    }
    // InputString takes the same road; a number is typed as its digits.
    Make({QString()});
    edit->InputStringInt(-42);
    EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("-42")});
}

// In mid-text the paragraph is split and the new empty one goes between the halves: "abcd" at 2
// gives "ab", "" and "cd". At the end there is no second half, so only the empty ones are added.
// With a count of 2 the cursor goes to the last of them, and a count of 0 changes nothing and
// returns null.
TEST_F(EditorTextTest, InputParagraphLeavesAnEmptyParagraphAtTheCursor) {
    struct Case {
        QString text;
        int pos;
        int count;
        QStringList expected;
        int cursorPar; // -1: no paragraph made
    };
    const Case cases[] = {
        {QStringLiteral("abcd"), 2, 1, {QStringLiteral("ab"), QString(), QStringLiteral("cd")}, 1},
        {QStringLiteral("abcd"), 4, 1, {QStringLiteral("abcd"), QString()}, 1},
        {QStringLiteral("abcd"), 4, 2, {QStringLiteral("abcd"), QString(), QString()}, 2},
        {QStringLiteral("abcd"), 2, 0, {QStringLiteral("abcd")}, -1},
    };
    for (const Case& c : cases) {
        // Position and count in one number: 42 is position 4 with two paragraphs, 20 is position 2
        // with none.
        SCOPED_TRACE(c.pos * 10 + c.count);
        Make({c.text});
        cur->MoveTo(Top(0), c.pos);
        TParagraph* made = edit->InputParagraph(c.count);
        EXPECT_EQ(CheckArrays(Body()), QString());
        EXPECT_EQ(TopTexts(), c.expected);
        if (c.cursorPar < 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        // The returned paragraph is the one the cursor now stands in, at its start, so a caller
        // can go on typing or formatting there.
        EXPECT_EQ(made, Top(c.cursorPar));
        EXPECT_EQ(cur->active_paragraph, made);
        EXPECT_EQ(cur->active_posinpar, 0);
    }
}

// Runs with and without recording, because the insertion has to give the same text and cursor
// either way. Only the recorded run can then be undone.
TEST_F(EditorTextTest, InputNewObjectUndoesToTheStart) {
    for (const bool undo : {true, false}) {
        Make({QStringLiteral("abcd")});
        if (undo) StartRecording();
        cur->MoveTo(Top(0), 2);
        // Taken after the cursor move, so that the insertion is the only step between this dump
        // and the undo.
        const QString before = Dump();
        TWPTextObj* obj = edit->InputNewObject(wpobjBookmark, false, false, 0);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(CheckArrays(Body()), QString());
        // The object takes one character place of its own: four letters plus one make 5, and the
        // cursor moves from 2 to 3, just behind it.
        EXPECT_EQ(Top(0)->CharCount, 5);
        EXPECT_EQ(cur->active_posinpar, 3);
        if (undo) {
            EXPECT_TRUE(Doc()->CanUndo());
            Doc()->Undo();
            EXPECT_EQ(Dump(), before);
        }
    }
}

// A section begins with a whole paragraph: the cursor stands at position 1 inside the text, yet
// "eins" and "zwei" are not split. With wpCreateParAtStartOfText an empty paragraph is added ahead
// of the first one. In each mode the active paragraph afterwards carries the section flag and the
// section's number.
TEST_F(EditorTextTest, InputSectionStartsASection) {
    using Mode = TWPCustomRtfEdit::TWPInputSectionMode;
    struct Case {
        Mode mode;
        int cursorPar;
        QStringList texts; // afterwards
        bool newPage;
    };
    const Case cases[] = {
        {{}, 1, {QStringLiteral("eins"), QStringLiteral("zwei")}, false},
        {{TWPCustomRtfEdit::wpStartNewPage},
         1,
         {QStringLiteral("eins"), QStringLiteral("zwei")},
         true},
        {{TWPCustomRtfEdit::wpCreateParAtStartOfText},
         0,
         {QString(), QStringLiteral("eins"), QStringLiteral("zwei")},
         false},
        {{TWPCustomRtfEdit::wpCreateParAtStartOfText, TWPCustomRtfEdit::wpWithoutUNDO},
         0,
         {QString(), QStringLiteral("eins"), QStringLiteral("zwei")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.bits());
        Make({QStringLiteral("eins"), QStringLiteral("zwei")});
        StartRecording();
        cur->MoveTo(Top(c.cursorPar), 1);
        TWPRTFSectionProps* section = edit->InputSection({wpsec_Margins}, c.mode);
        ASSERT_NE(section, nullptr);
        // The flags handed to InputSection must turn up in the selection of the section that comes
        // back.
        EXPECT_TRUE(section->Select().contains(wpsec_Margins));
        EXPECT_EQ(TopTexts(), c.texts);
        TParagraph* par = cur->active_paragraph;
        EXPECT_TRUE(par->prop.contains(paprNewSection));
        EXPECT_EQ(par->SectionID, section->SectionID());
        // Compared in both directions, so a section that starts a page without being asked to
        // fails as well.
        EXPECT_EQ(par->prop.contains(paprNewPage), c.newPage);
        EXPECT_EQ(edit->ActiveSection(), section);
    }
}

// Each mode runs twice, first as it is and then with wpWithoutUNDO added. The first run must be
// undone by a single Undo, even where both a paragraph and a page break came with the section.
TEST_F(EditorTextTest, InputSectionUndoesToTheStartUnlessWithoutUndo) {
    using Mode = TWPCustomRtfEdit::TWPInputSectionMode;
    const Mode modes[] = {
        {},
        {TWPCustomRtfEdit::wpStartNewPage},
        {TWPCustomRtfEdit::wpCreateParAtStartOfText},
        {TWPCustomRtfEdit::wpCreateParAtStartOfText, TWPCustomRtfEdit::wpStartNewPage},
    };
    for (const Mode& mode : modes) {
        for (const bool without : {false, true}) {
            SCOPED_TRACE(mode.bits() * 10 + int(without));
            Make({QStringLiteral("eins"), QStringLiteral("zwei")});
            StartRecording();
            cur->MoveTo(Top(0), 1);
            const QString before = Dump();
            Mode m = mode;
            if (without) m.insert(TWPCustomRtfEdit::wpWithoutUNDO);
            ASSERT_NE(edit->InputSection({wpsec_PageSize}, m), nullptr);
            // Shows that the dump does notice the new section; otherwise the comparison after Undo
            // would pass without proving anything.
            EXPECT_NE(Dump(), before);
            if (without) {
                // Recording is on here too, so it is the mode alone that keeps the insertion from
                // leaving an undo step.
                EXPECT_FALSE(Doc()->CanUndo());
                continue;
            }
            ASSERT_TRUE(Doc()->CanUndo());
            Doc()->Undo();
            EXPECT_EQ(Dump(), before);
            EXPECT_EQ(CheckArrays(Body()), QString());
        }
    }
}

// With the cursor inside a cell, the new paragraph goes after the whole table at top level and not
// into the cell. The cell's text stays in one piece although the cursor stood between its two
// characters.
TEST_F(EditorTextTest, InputParagraphOnATableFollowsTheTable) {
    Make({QStringLiteral("vor"), QStringLiteral("nach")});
    TParagraph* table = AddTextTable(Top(0), 2, 2);
    edit->ReformatAll(true, false);
    TParagraph* cell = table->ChildPar()->NextPar()->ChildPar()->NextPar(); // "11"
    cur->MoveTo(cell, 1);
    TParagraph* made = edit->InputParagraph(1);
    ASSERT_NE(made, nullptr);
    // The table counts as one top-level entry, so the new paragraph has index 2, between the table
    // and "nach".
    EXPECT_EQ(TopTexts(), (QStringList{QStringLiteral("vor"), QStringLiteral("<table>"), QString(),
                                       QStringLiteral("nach")}));
    EXPECT_EQ(made, Top(2));
    EXPECT_EQ(cell->Text(), QStringLiteral("11"));
    EXPECT_EQ(cur->active_paragraph, made);
    EXPECT_EQ(CheckArrays(Body()), QString());
}

TEST_F(EditorTextTest, SelTextReplacesAndSelectsAndStyleNumbers) {
    Make({QStringLiteral("eins zwei drei")});
    // Start 5 and length 4 cover "zwei" in "eins zwei drei". The replacement stays selected, which
    // is why SelText gives "vier" afterwards.
    edit->SetSelPosLen(5, 4);
    edit->SetSelText(QStringLiteral("vier"));
    EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("eins vier drei")});
    EXPECT_EQ(edit->SelText(), QStringLiteral("vier"));
    // Style names and numbers.
    TWPRTFStyleCollection* styles = edit->ParStyles();
    ASSERT_NE(styles, nullptr);
    TWPRTFStyleElement* style = styles->Add(QStringLiteral("Zitat"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(edit->GetStyleNrForName(QStringLiteral("Zitat")), style->id());
    // 0 is the answer for an unknown style name, so a real style must never have that number.
    EXPECT_NE(style->id(), 0);
    EXPECT_EQ(edit->GetStyleNameForNr(style->id()), QStringLiteral("Zitat"));
    EXPECT_EQ(edit->GetStyleNrForName(QStringLiteral("Unbekannt")), 0);
    EXPECT_EQ(edit->GetStyleNameForNr(9999), QString());
    const int32_t nr = edit->GetFontNr(QStringLiteral("Liberation Serif"));
    EXPECT_EQ(edit->GetFontName(nr), QStringLiteral("Liberation Serif"));
    // Asking again for the same font must give the number already handed out, not a second entry.
    EXPECT_EQ(edit->GetFontNr(QStringLiteral("Liberation Serif")), nr);
}

// In "ein word ende" the words begin at 0, 4 and 9. Positions 3 and 8 are the blanks right behind
// a word and still select that word; 4 is already the start of "word". Position 13 is the end of
// the text and selects "ende".
TEST_F(EditorTextTest, SelectWordTakesTheWordAtOrJustBeforeTheCursor) {
    struct Case {
        int pos;
        QString word;
    };
    const Case cases[] = {
        {0, QStringLiteral("ein")},   {2, QStringLiteral("ein")},  {3, QStringLiteral("ein")},
        {4, QStringLiteral("word")},  {8, QStringLiteral("word")}, {6, QStringLiteral("word")},
        {13, QStringLiteral("ende")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        Make({QStringLiteral("ein word ende")});
        cur->MoveTo(Top(0), c.pos);
        edit->SelectWord();
        EXPECT_EQ(edit->SelText(), c.word);
    }
}

TEST_F(EditorTextTest, SelectAllHonoursItsSwitches) {
    Make({QStringLiteral("eins"), QStringLiteral("zwei")});
    edit->Memo()->SetEditOptionsEx2({wpDisableSelectAll});
    edit->SelectAll();
    EXPECT_FALSE(edit->IsSelected());
    edit->Memo()->SetEditOptionsEx2({});
    edit->SelectAll();
    // The paragraph end between the two texts appears as "\r"; the last paragraph adds none.
    EXPECT_EQ(edit->SelText(), QStringLiteral("eins\rzwei"));
    // In form completion only the field at the cursor: a{b}c.
    Make({QString(), QStringLiteral("zwei")});
    TParagraph* p = Top(0);
    p->Append(QStringLiteral("a"));
    TWPTextObj* open = p->Append(wpobjMergeField, false, QStringLiteral("Feld"), QString(), 0);
    open->NewTag();
    p->Append(QStringLiteral("b"));
    TWPTextObj* close = p->Append(wpobjMergeField, true, QStringLiteral("Feld"), QString(), 0);
    // The closing mark takes over the opening mark's tag, which ties the two together as one
    // field. NewTag therefore has to run first.
    close->SetTag(open->Tag());
    p->Append(QStringLiteral("c"));
    // Each field mark takes one place, so the characters are a, open, b, close, c at 0 to 4.
    // Position 2 lies inside the field, just before the b.
    cur->MoveTo(p, 2);
    edit->Memo()->SetProtectedProp({ppAllExceptForEditFields});
    edit->SelectAll();
    EXPECT_EQ(edit->SelText(), QStringLiteral("b"));
}

TEST_F(EditorTextTest, GetPositionCountsCharactersWithoutParagraphEnds) {
    Make({QStringLiteral("abc"), QStringLiteral("xy")});
    cur->MoveTo(Top(1), 1);
    // Starting at -1, a value that GetPosition failed to fill in cannot pass for a valid one.
    int32_t pos = -1, lin = -1, par = -1, inPar = -1;
    edit->GetPosition(pos, lin, par, inPar);
    // Three characters of "abc" plus one in "xy" make 4. Line and paragraph count from 0, so both
    // are 1 here.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(par, 1);
    EXPECT_EQ(inPar, 1);
    EXPECT_EQ(lin, 1);
    // The absolute position counts the end of "abc" as well.
    EXPECT_EQ(edit->CPPosition(), 5);
    // Back by paragraph and by line.
    edit->SetPosition(0, 0, 1, 2);
    EXPECT_EQ(cur->active_paragraph, Top(1));
    EXPECT_EQ(cur->active_posinpar, 2);
    edit->SetPosition(0, 1, 0, 0);
    EXPECT_EQ(cur->active_paragraph, Top(1));
    EXPECT_EQ(cur->active_posinpar, 0);
    edit->SetPosition(2, 0, 0, 0);
    EXPECT_EQ(cur->active_paragraph, Top(0));
    EXPECT_EQ(cur->active_posinpar, 2);
}

// The second argument decides between adding to the marked cells and starting over. Adding a cell
// that is already marked removes its mark, so the same call works as a toggle.
TEST_F(EditorTextTest, SelectCellAddsAndTogglesCells) {
    Make({QStringLiteral("vor"), QStringLiteral("nach")});
    TParagraph* table = AddTextTable(Top(0), 2, 2);
    edit->ReformatAll(true, false);
    TParagraph* c00 = table->ChildPar()->ChildPar();
    TParagraph* c01 = c00->NextPar();
    TParagraph* c10 = table->ChildPar()->NextPar()->ChildPar();
    // Reads the marks from the cells themselves, row by row, so the result is in table order
    // whatever the order of the clicks.
    auto selected = [&] {
        QStringList out;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
            for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                if (c->prop.contains(paprCellIsSelected)) out << c->Text();
        return out;
    };
    edit->SelectCell(c00, false);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("00")});
    edit->SelectCell(c10, true);
    EXPECT_EQ(selected(), (QStringList{QStringLiteral("00"), QStringLiteral("10")}));
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t spos = -1, epos = -1;
    ASSERT_TRUE(edit->GetSelStartEnd(sp, spos, ep, epos));
    EXPECT_EQ(sp, c00);
    EXPECT_EQ(spos, 0);
    // Added again: taken away.
    edit->SelectCell(c10, true);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("00")});
    // Without Add only the new cell.
    edit->SelectCell(c01, false);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("01")});
    // Across rows the selection ends at the last marked cell's end, not at
    // the end of its row.
    edit->SelectCell(c00, false);
    edit->SelectCell(c10, true);
    ASSERT_TRUE(edit->GetSelStartEnd(sp, spos, ep, epos));
    EXPECT_EQ(sp, c00);
    EXPECT_EQ(spos, 0);
    EXPECT_EQ(ep, c10);
    EXPECT_EQ(epos, c10->CharCount);
    // One block for each marked cell, c00 and c10; the unmarked c01 lying between them is not
    // counted.
    EXPECT_EQ(cur->parblock_count, 2);
    // Two of four cells are not deleted outside a cut.
    edit->SelectCell(c01, false);
    edit->SelectCell(c10, true);
    EXPECT_FALSE(edit->ClearSelection(false, true));
    EXPECT_EQ(c01->Text(), QStringLiteral("01"));
    EXPECT_EQ(c10->Text(), QStringLiteral("10"));
}

// Pages count from 0 and both ends are included. A range that stops before the last page takes in
// the paragraph end leading to the next one, so pages 1 to 2 give "p1\rp2\r", while 2 to 3 ends
// plainly with "p3". A first page of -1 or of 4, with four pages present, is refused.
TEST_F(EditorTextTest, SelectPagesSelectsFromPageToPage) {
    // Four pages: each paragraph after the first starts a new page.
    Make({QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    for (int i = 1; i < 4; ++i)
        Top(i)->prop.insert(paprNewPage);
    Doc()->NeedReformat(true);
    edit->ReformatAll(true, false);
    ASSERT_EQ(Body()->PageCount(), 4);
    struct Case {
        int from, to;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {0, 0, true, QStringLiteral("p0\r")},
        {1, 2, true, QStringLiteral("p1\rp2\r")},
        {2, 3, true, QStringLiteral("p2\rp3")},
        // The end page at or beyond the last one: to the very end.
        {0, 3, true, QStringLiteral("p0\rp1\rp2\rp3")},
        {3, 99, true, QStringLiteral("p3")},
        {4, 4, false, QString()},
        {-1, 0, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 100 + c.to);
        // Drops the selection of the case before, so that a refused range is seen to leave SelText
        // empty.
        edit->HideSelection();
        EXPECT_EQ(edit->SelectPages(c.from, c.to), c.ok);
        EXPECT_EQ(edit->SelText(), c.text);
    }
    EXPECT_TRUE(edit->SelectPage(1));
    EXPECT_EQ(edit->SelText(), QStringLiteral("p1\r"));
    // The pages as text (the ANSI writer); the selection is gone again
    // afterwards.
    testing::FormatsUnit formats;
    const QString text = edit->GetPagesAsString(1, 2, QStringLiteral("ANSI"));
    EXPECT_TRUE(text.contains(QStringLiteral("p1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("p2")));
    EXPECT_FALSE(text.contains(QStringLiteral("p0")));
    EXPECT_FALSE(text.contains(QStringLiteral("p3")));
    EXPECT_FALSE(edit->IsSelected());
    EXPECT_EQ(edit->GetPagesAsString(7, 8, QStringLiteral("ANSI")), QString());
    // The ANSI writer's bytes are cp1252: the euro sign and the German
    // quotation marks come back as themselves.
    const QString quoted = QStringLiteral("p2 \u20ac \u201ex\u201c");
    Top(2)->SetText(quoted);
    Doc()->NeedReformat(true);
    edit->ReformatAll(true, false);
    // These three characters lie in the part of cp1252 between 0x80 and 0x9F, where Latin-1 has
    // control codes. Reading the bytes as Latin-1 would spoil them, though plain "p2" would still
    // match.
    EXPECT_TRUE(edit->GetPagesAsString(2, 2, QStringLiteral("ANSI")).contains(quoted));
}

// Two of the four cells are marked, "01" and "10". Their texts are cleared only while a clipboard
// operation is under way, and the cell paragraphs stay, as they are read again afterwards.
// Protection works for the selection as a whole: with "10" protected, the unprotected "01" keeps
// its text too.
TEST_F(EditorTextTest, ClearSelectionOfSomeCellsOnlyDuringACut) {
    struct Case {
        bool cut;
        bool protectedCell; // "10" protected
        bool overwrite;
        bool result;
        QString c01, c10; // afterwards
    };
    const Case cases[] = {
        {false, false, false, false, QStringLiteral("01"), QStringLiteral("10")},
        {true, false, false, true, QString(), QString()},
        // Protected text in the selection: nothing goes, unless the
        // protection is overridden.
        {true, true, false, false, QStringLiteral("01"), QStringLiteral("10")},
        {true, true, true, true, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cut) * 100 + int(c.protectedCell) * 10 + int(c.overwrite));
        Make({QStringLiteral("vor"), QStringLiteral("nach")});
        TParagraph* table = AddTextTable(Top(0), 2, 2);
        edit->ReformatAll(true, false);
        TParagraph* c01 = table->ChildPar()->ChildPar()->NextPar();
        TParagraph* c10 = table->ChildPar()->NextPar()->ChildPar();
        if (c.protectedCell) {
            c10->ASet(WPAT_ParProtected, 1);
            edit->Memo()->SetProtectedProp({ppParProtected, ppProtectSelectedTextToo});
        }
        edit->SelectCell(c01, false);
        edit->SelectCell(c10, true);
        edit->Memo()->_InClipboardOP = c.cut;
        EXPECT_EQ(edit->ClearSelection(c.overwrite, true), c.result);
        // Set back right after the call, so that the flag covers nothing but ClearSelection.
        edit->Memo()->_InClipboardOP = false;
        EXPECT_EQ(c01->Text(), c.c01);
        EXPECT_EQ(c10->Text(), c.c10);
        EXPECT_EQ(CheckArrays(Body()), QString());
    }
}

// The arguments are an absolute position and a point in the window. Each paragraph has two
// characters and its end, which makes three positions per page, so 3 and 6 are the starts of the
// second and third page.
TEST_F(EditorTextTest, ScrollToPositionPutsThePositionAtTheWindowPoint) {
    Make({QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    for (int i = 1; i < 4; ++i)
        Top(i)->prop.insert(paprNewPage);
    Doc()->NeedReformat(true);
    edit->ReformatAll(true, false);
    ASSERT_EQ(Body()->PageCount(), 4);
    // Absolute positions of the paragraph starts: 0, 3, 6, 9.
    edit->ScrollToPosition(3, 0, 0);
    const int32_t page1 = edit->Memo()->TopOffset();
    edit->ScrollToPosition(6, 0, 0);
    const int32_t page2 = edit->Memo()->TopOffset();
    EXPECT_GT(page1, 0);
    EXPECT_GT(page2, page1);
    // Further down in the window: scrolled that much less.
    edit->ScrollToPosition(6, 0, 40);
    // The position is to appear 40 units below the window's top, so the top offset is 40 smaller
    // than when it stood at the very top.
    EXPECT_EQ(edit->Memo()->TopOffset(), page2 - 40);
}

} // namespace
} // namespace verbora
