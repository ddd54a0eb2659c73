/*
 * Checks how a document's text blocks build, change, copy and clear their chain of paragraphs, and
 * what the cursor, the engine's messages and the undo state show afterwards. Text goes in as one
 * string with separators and is read back by walking the paragraphs, so the expected results are
 * mostly lists of paragraph texts. Each test builds its own document, and the table-driven ones
 * build a new one per case, so no state carries over. Where an engine or undo stack is lent to the
 * document, it must outlive that document or be detached first.
 */
#include "doc_fixture.h"

#include "engine/model/attr_cache.h"
#include "engine/model/style_sheet.h"
#include "engine/model/undo_stack.h"

#include <gtest/gtest.h>

#include <random>

using namespace verbora;
using namespace verbora::testing;

namespace {
// Starts at _FFirstPar(), which is null once a block has been cleared completely; the result is
// then an empty list.
QStringList Texts(TWPRTFDataBlock* b) {
    QStringList out;
    for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
        out << p->Text();
    return out;
}
} // namespace

TEST(TextBlock, InsertTextSplitsAtCarriageReturnAndFormFeed) {
    struct Case {
        const char* what;
        QString start;
        int32_t at;
        QString text;
        QStringList result;
        int newPageAt; // index of the paragraph with a page break, -1 none
    };
    // What follows the insertion point moves behind the last inserted piece: "ad" with "b\rc" at 1
    // becomes "ab" and "cd". A form feed splits the same way but also marks the new paragraph,
    // while a line feed remains an ordinary character. Position 99 in "ab" counts as its end, and
    // two separators in a row leave an empty paragraph between them.
    const Case cases[] = {
        {"single character",
         QStringLiteral("ac"),
         1,
         QStringLiteral("b"),
         {QStringLiteral("abc")},
         -1},
        {"empty text", QStringLiteral("ac"), 1, QString(), {QStringLiteral("ac")}, -1},
        {"carriage return splits",
         QStringLiteral("ad"),
         1,
         QStringLiteral("b\rc"),
         {QStringLiteral("ab"), QStringLiteral("cd")},
         -1},
        {"form feed breaks the page",
         QStringLiteral("ad"),
         1,
         QStringLiteral("b\fc"),
         {QStringLiteral("ab"), QStringLiteral("cd")},
         1},
        {"trailing separator",
         QStringLiteral("x"),
         1,
         QStringLiteral("y\r"),
         {QStringLiteral("xy"), QString()},
         -1},
        {"line feed stays",
         QStringLiteral(""),
         0,
         QStringLiteral("a\nb"),
         {QStringLiteral("a\nb")},
         -1},
        {"position past the end",
         QStringLiteral("ab"),
         99,
         QStringLiteral("\r\rz"),
         {QStringLiteral("ab"), QString(), QStringLiteral("z")},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentFixture f;
        TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        b->FirstPar()->SetText(c.start);
        TParagraph* last = b->InsertText(c.at, c.text);
        EXPECT_EQ(Texts(b), c.result);
        ASSERT_NE(last, nullptr);
        // The index runs along with the paragraphs; a newPageAt of -1 matches none of them, so
        // those cases also prove that no page break was added.
        int i = 0;
        for (TParagraph* p = b->FirstPar(); p; p = p->Next(), ++i)
            EXPECT_EQ(p->prop.contains(paprNewPage), i == c.newPageAt) << i;
        // The check returns a description of what is inconsistent, so an empty string means the
        // character arrays agree.
        EXPECT_TRUE(b->FirstPar()->CheckCharArrays().isEmpty());
    }
}

TEST(TextBlock, InsertTextIntoEmptyBlockAndSecondParagraph) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    EXPECT_EQ(b->_FFirstPar(), nullptr);
    b->InsertText(0, QStringLiteral("Kopf\rzeile"));
    EXPECT_EQ(Texts(b), (QStringList{QStringLiteral("Kopf"), QStringLiteral("zeile")}));
    // Positions count one place for each paragraph break: 4 for "Kopf", 1 for the break and 5 for
    // "zeile" make 10, the end of the second paragraph.
    b->InsertText(10, QStringLiteral("n"));
    EXPECT_EQ(Texts(b), (QStringList{QStringLiteral("Kopf"), QStringLiteral("zeilen")}));
    EXPECT_EQ(b->TextLength(), 4 + 1 + 6);
    EXPECT_EQ(b->AsWidestring(QStringLiteral("|")), QStringLiteral("Kopf|zeilen"));
}

TEST(TextBlock, ClearKeepsParagraphAttributesOneToFiftyNine) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* first = b->FirstPar();
    first->SetText(QStringLiteral("text"));
    first->ASet(WPAT_IndentLeft, 720);    // code 17
    first->ASet(WPAT_CharFontSize, 1400); // code 3
    first->ASet(WPAT_NumberStart, 5);     // code 159, outside
    // A second paragraph makes sure that Clear removes the whole chain and not just the text of
    // the first one.
    b->AppendNewPar(true)->SetText(QStringLiteral("more"));
    // With false the block keeps one empty paragraph carrying the first one's attributes in the
    // range; with true, further down, it keeps none and returns null.
    TParagraph* fresh = b->Clear(false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(b->FirstPar(), fresh);
    EXPECT_EQ(fresh->NextPar(), nullptr);
    EXPECT_EQ(fresh->CharCount, 0);
    EXPECT_TRUE(b->Empty());
    EXPECT_EQ(fresh->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(fresh->AGetDef(WPAT_CharFontSize, 0), 1400);
    EXPECT_FALSE(fresh->AHasAttrib(WPAT_NumberStart));
    EXPECT_EQ(b->Clear(true), nullptr);
    EXPECT_EQ(b->_FFirstPar(), nullptr);
}

TEST(TextBlock, ClearMovesCursorAndAnnouncesTheBlock) {
    // Declared before the fixture, so it is destroyed after the document that holds a pointer to
    // it.
    RecordingEngine engine;
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    b->InsertText(0, QStringLiteral("eins\rzwei"));
    f.doc.SetRTFEngine(&engine, true);
    b->SetWorkOnText(true);
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1020}); // the cursor changed its block
    // Drops the message from the block change, so that what is recorded next comes from Clear
    // alone.
    engine.Messages.clear();
    // Cursor and marker are put into the second paragraph, which Clear takes away. The cursor has
    // to end up in the fresh paragraph and the marker has to go, or both would refer to a
    // paragraph no longer in the block.
    f.doc.Cursor()->active_paragraph = b->FirstPar()->NextPar();
    f.doc.Cursor()->DropMarkerAt(b->FirstPar()->NextPar(), 2);
    TParagraph* fresh = b->Clear(false);
    EXPECT_EQ(f.doc.Cursor()->active_paragraph, fresh);
    EXPECT_EQ(f.doc.Cursor()->MarkerCount(), 0);
    EXPECT_FALSE(f.doc.Cursor()->Locked());
    // An assertion rather than an expectation, because the next line reads element 0.
    ASSERT_EQ(engine.Codes(), std::vector<int32_t>{1031});
    EXPECT_EQ(engine.Messages[0].second, b);
    EXPECT_TRUE(b->Modified());
    EXPECT_TRUE(b->NeedReformat());
}

TEST(TextBlock, DeleteRTFDataOfCursorBlock) {
    DocumentFixture f;
    TWPRTFDataBlock* h = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    h->InsertText(0, QStringLiteral("x"));
    f.doc.Cursor()->SetRTFData(h);
    EXPECT_TRUE(h->WorkOnText());
    // The cursor is still working on this block, so deleting it must also reset the cursor's block
    // and active paragraph; h must not be used after this call.
    f.doc.DeleteRTFData(h);
    EXPECT_EQ(f.doc.Cursor()->RTFData(), nullptr);
    EXPECT_EQ(f.doc.Cursor()->active_paragraph, nullptr);
    EXPECT_EQ(f.doc.Count(), 0);
}

TEST(TextBlock, AppendParReplacesRemovableEmptyParagraph) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* a = b->FirstPar();
    a->SetText(QStringLiteral("a"));
    TParagraph* placeholder = b->AppendNewPar(true);
    // This flag lets the next append take the empty paragraph's place. Its page break and
    // attribute must pass to the paragraph that takes over, which then follows "a" directly.
    placeholder->prop.insert(paprCanRemoveInAppend);
    placeholder->prop.insert(paprNewPage);
    placeholder->ASet(WPAT_NumberStart, 3);
    TParagraph* moved = b->AppendPar(nullptr, nullptr);
    EXPECT_EQ(a->NextPar(), moved);
    EXPECT_EQ(moved->NextPar(), nullptr);
    EXPECT_TRUE(moved->prop.contains(paprNewPage));
    EXPECT_EQ(moved->AGetDef(WPAT_NumberStart, 0), 3);
    EXPECT_EQ(b->LastPar(), moved);
    // The block's own lookups and the document's check must all recognise the paragraph that took
    // the place.
    EXPECT_TRUE(b->Validate(moved));
    EXPECT_TRUE(b->ParagraphFastFind(moved));
    EXPECT_TRUE(f.doc.VerifyPar(moved));
}

// The block remembers its last paragraph between calls; after any change
// (appends, removal of the last one, a detached tail, a cleared block) it
// must still name the last one of the walk.
TEST(TextBlock, LastParFollowsEveryChange) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    // The fixed seed repeats the same sequence of changes on every run, so a failing step number
    // can be reproduced.
    std::mt19937 rng(3);
    auto walked = [&] {
        TParagraph* p = b->_FFirstPar();
        while (p && p->NextPar())
            p = p->NextPar();
        return p;
    };
    // Serves as the receiving block for tails that are detached below.
    TWPRTFDataBlock* other = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    for (int step = 0; step < 2000; ++step) {
        // Must come before the walk: after a complete Clear the block has no paragraph, and this
        // call has to supply one, since the cases below use the pointer without a null check.
        TParagraph* last = b->LastPar();
        ASSERT_EQ(last, walked()) << "step " << step;
        switch (rng() % 7) {
        case 0:
        case 1:
            b->AppendNewPar(true)->SetText(QStringLiteral("n"));
            break;
        case 2:
            last->AppendNewPar(true);
            break;
        case 3:
            // Without a predecessor the last paragraph is also the first, and it is left alone.
            if (last->PrevPar()) last->DeleteParagraph();
            break;
        case 4:
            // Cutting behind the second to last paragraph removes exactly the last one, this time
            // by way of the chain and not through DeleteParagraph. The detached part is no longer
            // in the block, so it is freed here.
            if (TParagraph* prev = last->PrevPar())
                TParagraph::FreeChain(prev->DetatchNextPar(other));
            break;
        case 5:
            // A second draw makes this rare, about one step in 140, so that the chain has time to
            // grow between clears.
            if (rng() % 20 == 0) b->Clear(true);
            break;
        case 6:
            // Linking a new paragraph ahead of the first one must leave the remembered last
            // paragraph unchanged.
            b->FirstPar()->SetPrevPar(new TParagraph(b));
            break;
        }
    }
}

TEST(TextBlock, FindParagraphsAndIsEmpty) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    b->InsertText(0, QStringLiteral(" \t\rHallo Welt"));
    TParagraph* second = b->FirstPar()->NextPar();
    second->SetName(QStringLiteral("Gruss"));
    // The name is stored as "Gruss", so this match shows that case is ignored; the text search
    // below finds a part of the paragraph's text.
    EXPECT_EQ(b->FindParByName(QStringLiteral("GRUSS")), second);
    EXPECT_EQ(b->FindParWithText(QStringLiteral("Welt")), second);
    EXPECT_EQ(b->FindParWithText(QStringLiteral("fehlt")), nullptr);
    EXPECT_FALSE(b->IsEmpty(false, true));
    b->Clear(false);
    b->InsertText(0, QStringLiteral(" \t\r\n"));
    // The second argument decides whether white space counts as content: with true, two paragraphs
    // of only blanks, a tab and a line feed are empty, with false they are not.
    EXPECT_TRUE(b->IsEmpty(false, true));
    EXPECT_FALSE(b->IsEmpty(false, false));
}

namespace {
// Builds nested SPAN pairs around one character: depth opening objects,
// the character, depth closing objects. Each opening names a style.
void AddSpans(TParagraph* par, int depth, const QString& style) {
    auto addObj = [&](bool opening) {
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjSPANStyle);
        obj->SetMode(TWPTextObjModes{wpobjUsedPairwise, opening ? wpobjIsOpening : wpobjIsClosing});
        obj->SetStyleName(style);
        // Taken before the insertion, which increases CharCount; afterwards it is the index of the
        // new marker character that the object belongs to.
        const int32_t pos = par->CharCount;
        par->Insert(pos, QString(QChar(opening ? WPObjCharOpening : WPObjCharClosing)), 0);
        par->SetObjectRef(pos, obj);
    };
    for (int i = 0; i < depth; ++i)
        addObj(true);
    par->Insert(par->CharCount, QStringLiteral("x"), 0);
    for (int i = 0; i < depth; ++i)
        addObj(false);
}
} // namespace

TEST(TextBlock, SpanStylesFoldIntoCharactersAtAnyDepth) {
    // The markers take 2 * depth characters, so depth 150 gives 302 with "x" and "y", and "x" sits
    // at index depth, right behind the opening markers.
    for (int depth : {1, 3, 150}) {
        SCOPED_TRACE(depth);
        DocumentFixture f;
        TWPTextStyle* style = f.doc.RTFProps()->ParStyles()->AddStyle(QStringLiteral("gross"));
        style->ASet(WPAT_CharFontSize, 2000);
        TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* par = b->FirstPar();
        AddSpans(par, depth, QStringLiteral("gross"));
        par->Insert(par->CharCount, QStringLiteral("y"), 0);
        // With false as first argument the styles go into the character attributes but the markers
        // stay, hence the unchanged count; the later call with true removes them and leaves "xy".
        EXPECT_FALSE(b->ApplySPANStyles(false, false));
        EXPECT_EQ(par->CharCount, 2 * depth + 2);
        TWPCharAttr rec;
        ASSERT_TRUE(f.doc.RTFProps()->Attributes()->GetCharAttr(par->CharAttr[size_t(depth)], rec));
        EXPECT_EQ(rec.Value(WPAT_CharFontSize), 2000) << "x lies inside the spans";
        TWPCharAttr after;
        f.doc.RTFProps()->Attributes()->GetCharAttr(par->CharAttr[size_t(par->CharCount - 1)],
                                                    after);
        EXPECT_FALSE(after.HasCode(WPAT_CharFontSize)) << "y lies after them";

        EXPECT_TRUE(b->ApplySPANStyles(true, false));
        EXPECT_EQ(par->Text(), QStringLiteral("xy"));
        EXPECT_TRUE(par->CheckCharArrays().isEmpty()) << par->CheckCharArrays().toStdString();
    }
}

TEST(TextBlock, CopiesOfParagraphsAndBlocks) {
    DocumentFixture f;
    TWPRTFDataBlock* src = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    src->InsertText(0, QStringLiteral("eins\rzwei"));
    src->FirstPar()->SetName(QStringLiteral("Erster"));
    // Selection is a state of the source and must not travel with the copy, unlike the name.
    src->FirstPar()->prop.insert(paprIsSelected);
    TParagraph* table = TParagraph::CreateTable(src->LastPar());
    TParagraph* row = table->AppendNewRow(true);
    row->AppendNewCell(true)->SetText(QStringLiteral("z1"));
    row->AppendNewCell(true)->SetText(QStringLiteral("z2"));

    TWPRTFDataBlock* dest = f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
    TParagraph* last = dest->AppendText(src);
    ASSERT_NE(last, nullptr);
    // The returned paragraph is the copied table itself, not one of its cells.
    EXPECT_EQ(last->ParagraphType(), wpIsTable);
    EXPECT_EQ(Texts(dest), Texts(src));
    EXPECT_EQ(dest->FirstPar()->Name(), QStringLiteral("Erster"));
    EXPECT_FALSE(dest->FirstPar()->prop.contains(paprIsSelected));
    for (TParagraph* p = dest->FirstPar(); p; p = p->Next())
        EXPECT_EQ(p->BlockLink(), dest);

    // A row copied on its own lands in a new table.
    TWPRTFDataBlock* rows = f.doc.Append(wpIsBody, wpraOnAllPages, QString());
    rows->FirstPar()->SetText(QStringLiteral("vorher"));
    // AppendParCopy changes the pointer it is given, so it gets a variable of its own. The row has
    // no successor, which makes the pointer null afterwards.
    TParagraph* source = row;
    TParagraph* copy = rows->AppendParCopy(source);
    EXPECT_EQ(source, nullptr) << "moved on to the successor";
    ASSERT_NE(copy->ParentPar(), nullptr);
    EXPECT_EQ(copy->ParentPar()->ParagraphType(), wpIsTable);
    EXPECT_EQ(copy->ChildrenCount(), 2);

    // FindParByNameEx by type and by the PAR_NAME attribute.
    dest->FirstPar()->NextPar()->ASetStringProp(WPAT_PAR_NAME, QStringLiteral("feld"));
    EXPECT_EQ(dest->FindParByNameEx(QStringLiteral("FELD"), {wpIsSTDPar}, nullptr, true),
              dest->FirstPar()->NextPar());
    // The name exists, but on a standard paragraph, so a search limited to tables must not find
    // it.
    EXPECT_EQ(dest->FindParByNameEx(QStringLiteral("erster"), {wpIsTable}), nullptr);
    EXPECT_EQ(dest->FindParByNameEx(QStringLiteral("erster"), {wpIsSTDPar}), dest->FirstPar());

    // A document takes over another one's blocks.
    TWPRTFDataCollectionBase copyDoc;
    copyDoc.MakeRTFProps();
    copyDoc.Assign(&f.doc);
    // Equal counts are asserted first, because the loop uses one index for both documents.
    ASSERT_EQ(copyDoc.Count(), f.doc.Count());
    for (int i = 0; i < f.doc.Count(); ++i) {
        EXPECT_EQ(copyDoc.Items(i)->Kind(), f.doc.Items(i)->Kind());
        EXPECT_EQ(Texts(copyDoc.Items(i)), Texts(f.doc.Items(i)));
    }
    dest->Assign(nullptr);
    EXPECT_EQ(dest->_FFirstPar(), nullptr);
}

TEST(TextBlock, UndoEntryPointsRestoreTheirState) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    b->InsertText(0, QStringLiteral("x"));
    EXPECT_FALSE(f.doc.CanRedo());
    // There is nothing to undo, yet the attempt still sets FLastWasUNDO, while the flag for a
    // running undo must be reset even though the call fails.
    EXPECT_FALSE(f.doc.Undo());
    EXPECT_FALSE(f.doc.FInUNDO);
    EXPECT_TRUE(f.doc.FLastWasUNDO);
    EXPECT_FALSE(f.doc.Redo());
    EXPECT_FALSE(f.doc.FInRedo);
    TWPUndoStack* own = f.doc.UndoStack();
    EXPECT_EQ(f.doc.UndoStack(), own);
    TWPUndoStack shared;
    f.doc.SetGlobalUndoStack(&shared);
    EXPECT_EQ(f.doc.UndoStack(), &shared);
    // The shared stack is declared after the fixture and goes out of scope first, so the document
    // must be detached from it before the test ends.
    f.doc.SetGlobalUndoStack(nullptr);
}

TEST(TextBlock, InsertedTextTakesTheDefaultAttributes) {
    DocumentFixture f;
    // Set before the insertion, since the text takes over the defaults as it is inserted; the
    // loops then check both paragraphs created by the split.
    f.doc.DefaultAttr()->ASet(WPAT_CharFontSize, 1800);
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    b->InsertText(0, QStringLiteral("ab\rc"));
    for (TParagraph* p = b->FirstPar(); p; p = p->Next())
        for (int32_t i = 0; i < p->CharCount; ++i) {
            TWPCharAttr rec;
            ASSERT_TRUE(f.doc.RTFProps()->Attributes()->GetCharAttr(p->CharAttr[size_t(i)], rec));
            EXPECT_EQ(rec.Value(WPAT_CharFontSize), 1800) << p->Text().toStdString() << " " << i;
        }
}

TEST(TextBlock, TextBoxChangeEventAfterTheLastUnlock) {
    DocumentFixture f;
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* outer = b->FirstPar();
    // The nesting is outer, box, inner. Locks are placed on the inner paragraph, and the event has
    // to report the enclosing text box along with it.
    TParagraph* box = outer->AppendChild();
    box->SetParagraphType(wpIsTextBoxPar);
    TParagraph* inner = box->AppendChild();
    int calls = 0;
    f.doc.AfterChangeTextBoxPar = [&](TWPRTFDataCollectionBase*, TParagraph* par, TParagraph* tb) {
        ++calls;
        EXPECT_EQ(par, inner);
        EXPECT_EQ(tb, box);
    };
    // Locks are counted: two of them need two unlocks, and the event fires once, when the count
    // returns to zero.
    b->LockTextBoxChangeEvent(inner);
    b->LockTextBoxChangeEvent(inner);
    b->UnlockTextBoxChangeEvent(inner);
    EXPECT_EQ(calls, 0);
    b->UnlockTextBoxChangeEvent(inner);
    EXPECT_EQ(calls, 1);
    b->UnlockTextBoxChangeEvent(inner); // unbalanced: nothing
    EXPECT_EQ(calls, 1);
}
