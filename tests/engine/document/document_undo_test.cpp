// The document's undo: edits recorded through the paragraphs' own recording
// calls are undone to the exact starting tree and redone to the edited one;
// entries find their paragraphs by index path; the recording switches.
#include "doc_fixture.h"
#include "document_dump.h"
#include "engine/document/undo_object_doc.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/undo_stack.h"
#include "picture_object_fixture.h"
#include "qt_printers.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace verbora;
using namespace verbora::testing;

namespace {

class DocumentUndo : public ::testing::Test {
protected:
    DocumentUndo() {
        body = f.doc.Append(wpIsBody, wpraIgnored, QString());
        f.doc._ActivateRedo = true;
        // The attribute words given below (1 to 5) name entries of the
        // document's own table, so that a word means the same before and
        // after an edit adds attributes of its own.
        TWPStoredCharAttrInterface attr(f.doc.RTFProps());
        for (uint32_t word = 1; word <= 5; ++word) {
            attr.Clear();
            attr.SetIntValue(WPAT_CharFontSize, int32_t(2000 + 100 * word));
            EXPECT_EQ(attr.CharAttr(), word);
        }
        TParagraph* p = body->FirstPar();
        p->InsertQuickly(0, "Erster Absatz", 1);
        p->ASet(WPAT_IndentLeft, 360);
        TParagraph* q = new TParagraph(body);
        q->InsertQuickly(0, "Zweiter", 2);
        p->SetNextPar(q);
        TParagraph* c = new TParagraph(body);
        c->InsertQuickly(0, "Kind", 3);
        q->AppendChild(c);
        TParagraph* r = new TParagraph(body);
        r->InsertQuickly(0, "Dritter", 1);
        q->SetNextPar(r);
        r->AppendNewObjectPair(wpobjHyperlink, "Link", 4)->SetName("h");
        f.doc.Cursor()->SetRTFData(body);
        body->SetActivateUNDO(true);
        f.doc.UndoClear();
    }
    void UndoAll() {
        for (int i = 0; i < 200 && f.doc.CanUndo(); ++i)
            f.doc.Undo();
    }
    void RedoAll() {
        for (int i = 0; i < 200 && f.doc.CanRedo(); ++i)
            f.doc.Redo();
    }
    DocumentFixture f;
    TWPRTFDataBlock* body = nullptr;
};

TEST_F(DocumentUndo, EverythingUndoneAndRedone) {
    const QString start = DumpBlock(body, DumpLevel::Full);
    TParagraph* p = body->FirstPar();
    // Typing, one undo level per key as the editor does it.
    for (QChar ch : QStringLiteral("abc")) {
        f.doc.NewUndolevel();
        p->Insert(p->CharCount, QString(ch), 1);
    }
    f.doc.AlwaysNewUndolevel();
    TParagraph* n = p->SplitAt(6, true);
    f.doc.AlwaysNewUndolevel();
    n->DeleteChars(0, 3);
    f.doc.AlwaysNewUndolevel();
    body->FirstPar()->NextPar()->NextPar()->CharAttrModify(WPAT_CharFontSize, 1400, wpSetValue, 0,
                                                           4);
    f.doc.AlwaysNewUndolevel();
    // A new paragraph, recorded as the editor records it.
    TParagraph* added = new TParagraph(body);
    added->InsertQuickly(0, "neu", 5);
    body->LastPar()->SetNextPar(added);
    f.doc.UndoBufferSaveTo(added, wpuDeletePar, wputInput);
    f.doc.AlwaysNewUndolevel();
    // Deleting a paragraph with children records it itself.
    TParagraph* second = body->FirstPar()->NextPar()->NextPar();
    ASSERT_EQ(second->Text(), "Zweiter");
    second->DeleteParagraph();
    f.doc.AlwaysNewUndolevel();
    // Joining.
    EXPECT_TRUE(body->FirstPar()->DeleteParagraphEnd());

    const QString edited = DumpBlock(body, DumpLevel::Full);
    ASSERT_NE(edited, start);
    UndoAll();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    EXPECT_TRUE(f.doc.CanRedo());
    RedoAll();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), edited.toStdString());
    // And back once more: the entries recorded by redo undo again.
    UndoAll();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

// The object characters of a paragraph ("Dritter" and its hyperlink pair)
// keep their objects, whose indexes live beside the object slots in the
// paragraph's side record: a split at each place, in both ways of moving
// the characters, gives each half the objects of its characters; copies of
// the new half take them along; the join and the undo of the split give
// back the starting tree, and a paragraph without objects gets no side
// record from any of it.
TEST_F(DocumentUndo, ObjectCharactersFollowSplitsJoinsCopiesAndUndo) {
    TParagraph* plain = body->FirstPar();
    ASSERT_EQ(plain->SideRecordBytes(), 0u);
    // The tree without the paragraph end attributes, which a split gives
    // the first half and which stay with it.
    auto tree = [this] {
        static const QRegularExpression end(QStringLiteral("\\[end=[^\\]]*\\]"));
        return DumpBlock(body, DumpLevel::Full).remove(end).toStdString();
    };
    const std::string start = tree();
    // Object characters: the opening ("h") at 7, the closing at 12.
    auto objectsOf = [](const TParagraph* p) {
        QString out;
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->GetObjectRef(i))
                out += QStringLiteral("%1:%2%3 ")
                           .arg(i)
                           .arg(o->IsClosing() ? QStringLiteral("/") : QString())
                           .arg(o->Name());
        return out.trimmed();
    };
    ASSERT_EQ(objectsOf(body->LastPar()), QStringLiteral("7:h 12:/"));
    const struct {
        int32_t at;
        const char *first, *second;
    } splits[] = {
        {0, "", "7:h 12:/"}, {3, "", "4:h 9:/"}, {7, "", "0:h 5:/"},   {8, "7:h", "4:/"},
        {10, "7:h", "2:/"},  {12, "7:h", "0:/"}, {13, "7:h 12:/", ""},
    };
    for (TWPSplitMoveMode mode : {TWPSplitMoveMode::OneByOne, TWPSplitMoveMode::Bulk}) {
        for (const auto& c : splits) {
            SCOPED_TRACE(::testing::Message() << "at " << c.at << " mode " << int(mode));
            f.doc.UndoClear();
            f.doc.AlwaysNewUndolevel();
            TParagraph* r = body->LastPar();
            TParagraph* n = r->SplitAt(c.at, true, mode);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(objectsOf(r), QString::fromLatin1(c.first));
            EXPECT_EQ(objectsOf(n), QString::fromLatin1(c.second));
            EXPECT_EQ(r->CheckCharArrays(), QString());
            EXPECT_EQ(n->CheckCharArrays(), QString());
            // Undoing what the split recorded joins the halves again.
            ASSERT_TRUE(f.doc.CanUndo());
            UndoAll();
            EXPECT_EQ(tree(), start);
            // Split again without recording: copies of the new half, then
            // the halves joined by hand.
            body->SetActivateUNDO(false);
            r = body->LastPar();
            n = r->SplitAt(c.at, false, mode);
            ASSERT_NE(n, nullptr);
            TParagraph* dup = n->Duplicate(true, false, false);
            EXPECT_EQ(objectsOf(dup), QString::fromLatin1(c.second));
            dup->DeleteParagraph();
            std::unique_ptr<TParagraph> copy(n->CreateCopy(nullptr, {}, true));
            EXPECT_EQ(objectsOf(copy.get()), QString::fromLatin1(c.second));
            copy.reset();
            EXPECT_TRUE(r->DeleteParagraphEnd());
            body->SetActivateUNDO(true);
            EXPECT_EQ(objectsOf(body->LastPar()), QStringLiteral("7:h 12:/"));
            EXPECT_EQ(tree(), start);
            EXPECT_EQ(plain->SideRecordBytes(), 0u);
        }
    }
    EXPECT_EQ(plain->SideRecordBytes(), 0u);
}

TEST_F(DocumentUndo, EntriesUseIndexPathsNotPointers) {
    const QString start = DumpBlock(body, DumpLevel::Full);
    TParagraph* child = body->FirstPar()->NextPar()->ChildPar();
    ASSERT_EQ(child->Text(), "Kind");
    child->Insert(0, "Ein ", 3);
    const QString edited = DumpBlock(body, DumpLevel::Full);
    // Destroy and make again every paragraph: the whole text is replaced by
    // copies, so no address of the recording time is valid.
    std::vector<TParagraph*> copies;
    for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar())
        copies.push_back(body->CopyParagraphTree(p));
    body->SetActivateUNDO(false);
    body->Clear(true);
    TParagraph* last = nullptr;
    for (TParagraph* c : copies) {
        if (last)
            last->SetNextPar(c);
        else
            body->TWPBlockLink::SetFirstPar(c);
        last = c;
    }
    body->SetActivateUNDO(true);
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), edited.toStdString());
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

TEST_F(DocumentUndo, EntryWhosePathLeadsNowhereDoesNothing) {
    TParagraph* r = body->LastPar();
    r->Insert(0, "x", 1);
    body->SetActivateUNDO(false);
    r->DeleteParagraph();
    body->FirstPar()->NextPar()->DeleteParagraph();
    body->SetActivateUNDO(true);
    const QString now = DumpBlock(body, DumpLevel::Full);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), now.toStdString());
}

TEST_F(DocumentUndo, InsertParOfTheFirstParagraphGoesBeforeTheNewFirst) {
    const QString start = DumpBlock(body, DumpLevel::Full);
    body->FirstPar()->DeleteParagraph();
    EXPECT_EQ(body->FirstPar()->Text(), "Zweiter");
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    // A first child goes back as first child, not after its parent.
    body->FirstPar()->NextPar()->ChildPar()->DeleteParagraph();
    EXPECT_EQ(body->FirstPar()->NextPar()->ChildPar(), nullptr);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

TEST_F(DocumentUndo, RepeatedRecordsOfOneParagraphAreSkippedUntilABreak) {
    TWPUndoStack* stack = f.doc.UndoStack();
    TParagraph* p = body->FirstPar();
    p->Insert(0, "a", 1);
    p->Insert(1, "b", 1);
    EXPECT_EQ(stack->UndoObjects().size(), 1u);
    f.doc.AlwaysNewUndolevel();
    p->Insert(2, "c", 1);
    EXPECT_EQ(stack->UndoObjects().size(), 2u);
    // wpuUpdateAttr: skipped outside a table, recorded twice in a cell.
    f.doc.UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeIndent);
    f.doc.UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeIndent);
    EXPECT_EQ(stack->UndoObjects().size(), 3u);
    TParagraph* cell = body->LastPar()->AppendNewTable()->AppendNewRow()->AppendNewCell();
    ASSERT_TRUE(cell->prop.contains(paprIsTable));
    f.doc.UndoBufferSaveTo(cell, wpuUpdateAttr, wputChangeIndent);
    f.doc.UndoBufferSaveTo(cell, wpuUpdateAttr, wputChangeIndent);
    EXPECT_EQ(stack->UndoObjects().size(), 5u);
    EXPECT_EQ(f.doc.UndoKind(), wputChangeIndent);
}

// Inside one undo level every paragraph is recorded once, however the
// records of other paragraphs come between: a border change walks the cells
// of a table and changes each attribute by attribute. Undoing the level
// gives the exact tree back, redoing it the changed one.
TEST_F(DocumentUndo, ALevelRecordsEachParagraphOnce) {
    TParagraph* table = body->LastPar()->AppendNewTable();
    for (int r = 0; r < 4; ++r) {
        TParagraph* row = table->AppendNewRow();
        for (int c = 0; c < 3; ++c) {
            TParagraph* cell = row->AppendNewCell();
            cell->SetText(QStringLiteral("%1%2").arg(r).arg(c));
            cell->ASet(WPAT_BorderWidthL, 5);
            cell->ASet(WPAT_BGColor, 2);
        }
    }
    f.doc.UndoClear();
    const QString start = DumpBlock(body, DumpLevel::Full);
    TWPRTFProps* props = f.doc.RTFProps();
    props->_UNDO_RTF_DATA = &f.doc;
    struct Off {
        TWPRTFProps* p;
        ~Off() { p->_UNDO_RTF_DATA = nullptr; }
    } off{props};

    f.doc.StartUndolevel();
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        row->ASet(WPAT_BorderFlags, 0);
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar()) {
            cell->ADel(WPAT_BGColor);
            cell->ASet(WPAT_BorderFlags, 15);
            row->ADel(WPAT_BorderFlags);
            cell->ASet(WPAT_BorderWidthL, 30);
            cell->ASet(WPAT_BorderTypeT, 1);
            f.doc.UndoBufferSaveTo(cell, wpuUpdatePROP, wputChangeBorder);
            cell->prop.insert(paprNewColumn);
        }
    }
    EXPECT_FALSE(f.doc.EndUndolevel());
    const QString changed = DumpBlock(body, DumpLevel::Full);
    ASSERT_NE(changed, start);

    // One attribute entry for each of the 4 rows and 12 cells, nothing else.
    QSet<QString> paths;
    for (TWPUndoObject* o : f.doc.UndoStack()->UndoObjects()) {
        auto* e = dynamic_cast<TVerboraUndoObject*>(o);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Typ(), wpuUpdateAttr);
        paths.insert(
            QStringLiteral("%1.%2.%3").arg(e->FirstLevelNr).arg(e->SecondLevelNr).arg(e->ChildNr));
    }
    EXPECT_EQ(f.doc.UndoStack()->UndoObjects().size(), 16u);
    EXPECT_EQ(paths.size(), 16);

    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    EXPECT_FALSE(f.doc.CanUndo());
    f.doc.Redo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), changed.toStdString());
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

// Which later records of a cell an open level can do without, and where a
// new record is needed: each case changes one cell in steps (another
// cell's record between them), counts the cell's entries and undoes step by
// step to the exact start.
TEST_F(DocumentUndo, WhatALevelRecordsAgain) {
    TParagraph* row = body->LastPar()->AppendNewTable()->AppendNewRow();
    TParagraph* cell = row->AppendNewCell();
    TParagraph* other = row->AppendNewCell();
    cell->SetText("Zelle");
    other->SetText("andere");
    using Step = std::function<void()>;
    auto attr = [&] {
        f.doc.UndoBufferSaveTo(cell, wpuUpdateAttr, wputAny);
        cell->ASet(WPAT_IndentLeft, cell->AGetDef(WPAT_IndentLeft, 0) + 100);
    };
    auto props = [&] {
        f.doc.UndoBufferSaveTo(cell, wpuUpdatePROP, wputAny);
        cell->prop.insert(cell->prop.contains(paprNewColumn) ? paprNewPage : paprNewColumn);
    };
    auto text = [&] { cell->Insert(0, "x", 1); };
    auto style = [&] {
        f.doc.UndoBufferSaveTo(cell, wpuUpdateBaseStyle, wputAny);
        cell->SetStyle(cell->Style() + 1);
    };
    auto between = [&] {
        f.doc.UndoBufferSaveTo(other, wpuUpdateAttr, wputAny);
        other->ASet(WPAT_SpaceAfter, other->AGetDef(WPAT_SpaceAfter, 0) + 20);
    };
    auto level = [&] {
        f.doc.EndUndolevel();
        f.doc.StartUndolevel();
    };
    auto brk = [&] { f.doc.AlwaysNewUndolevel(); };
    // A new paragraph, recorded as the editor records an insertion.
    auto tree = [&] {
        TParagraph* added = new TParagraph(body);
        body->LastPar()->SetNextPar(added);
        f.doc.UndoBufferSaveTo(added, wpuDeletePar, wputInput);
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        size_t cellEntries;
    };
    const std::vector<Case> cases = {
        {"attributes twice", {attr, between, attr}, 1},
        {"attributes, then props", {attr, between, props}, 1},
        {"props, then attributes", {props, between, attr}, 2},
        {"text, then style", {text, between, style}, 1},
        {"attributes, then text", {attr, between, text}, 2},
        {"one level each", {attr, between, level, attr}, 2},
        {"a break inside the level", {attr, between, brk, attr}, 2},
        {"paragraphs linked between", {attr, between, tree, attr}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        f.doc.UndoClear();
        const QString start = DumpBlock(body, DumpLevel::Full);
        f.doc.StartUndolevel();
        for (const Step& s : k.steps)
            s();
        f.doc.EndUndolevel();
        // The cell keeps its index path through every case.
        size_t cellEntries = 0;
        for (TWPUndoObject* o : f.doc.UndoStack()->UndoObjects())
            if (auto* e = dynamic_cast<TVerboraUndoObject*>(o);
                e && e->Typ() != wpuDeletePar && e->Typ() != wpuStoreCursorPos &&
                body->ParagraphFind(e->FirstLevelNr, e->SecondLevelNr, e->ChildNr) == cell)
                ++cellEntries;
        EXPECT_EQ(cellEntries, k.cellEntries);
        for (int i = 0; i < 10 && f.doc.CanUndo(); ++i)
            f.doc.Undo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    }
}

TEST_F(DocumentUndo, AnEditAfterUndoEmptiesTheRedoList) {
    TParagraph* p = body->FirstPar();
    p->Insert(0, "a", 1);
    f.doc.Undo();
    ASSERT_TRUE(f.doc.CanRedo());
    p = body->FirstPar();
    p->Insert(0, "b", 1);
    EXPECT_FALSE(f.doc.CanRedo());
    EXPECT_EQ(f.doc.UndoStack()->UndoObjects().size(), 1u);
}

TEST_F(DocumentUndo, UnbalancedEnableKeepsTheCountAtZero) {
    f.doc.UndoEnable();
    f.doc.UndoEnable();
    EXPECT_EQ(f.doc.UndoLockCount(), 0);
    EXPECT_FALSE(f.doc.UndoLocked());
    f.doc.UndoDisable();
    EXPECT_TRUE(f.doc.UndoLocked());
    body->FirstPar()->Insert(0, "x", 1);
    EXPECT_TRUE(f.doc.UndoStack()->UndoObjects().empty());
    f.doc.UndoEnable();
    EXPECT_FALSE(f.doc.UndoLocked());
    body->FirstPar()->Insert(0, "y", 1);
    EXPECT_EQ(f.doc.UndoStack()->UndoObjects().size(), 1u);
    // Nested switches: recording comes back with the last enable only.
    f.doc.UndoDisable();
    f.doc.UndoDisable();
    f.doc.UndoEnable();
    EXPECT_TRUE(f.doc.UndoLocked());
    f.doc.UndoEnable();
    EXPECT_FALSE(f.doc.UndoLocked());
}

TEST_F(DocumentUndo, KindsLevelsAndCompleteText) {
    EXPECT_EQ(f.doc.UndoKind(), wputNone);
    const QString start = DumpBlock(body, DumpLevel::Full);
    int changes = 0;
    f.doc.OnUndoChange = [&](TWPRTFDataCollectionBase*, TWPUndoStack* s) {
        EXPECT_EQ(s, f.doc.UndoStack());
        ++changes;
    };
    f.doc.StartUndolevel();
    f.doc.UndoBufferSaveTo(body->FirstPar(), wpuReplaceParText, wputPaste);
    body->FirstPar()->SetText("x");
    f.doc.UndoBufferSaveTo(body->LastPar(), wpuReplaceParText, wputPaste);
    body->LastPar()->SetText("y");
    EXPECT_FALSE(f.doc.EndUndolevel());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(f.doc.UndoKind(), wputPaste);
    f.doc.Undo(); // one level undoes both
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());

    // The complete text as one entry.
    f.doc.UndoStoreComplete();
    body->FirstPar()->SetText("ganz anders");
    body->LastPar()->DeleteParagraph();
    f.doc.UndoLock(true);
    f.doc.UndoClear(); // blocked by the complete lock
    f.doc.UndoLock(false);
    EXPECT_TRUE(f.doc.CanUndo());
    f.doc.Undo();
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    f.doc.UndoClear();
    EXPECT_FALSE(f.doc.CanUndo());
    EXPECT_EQ(f.doc.UndoKind(), wputNone);
}

TEST_F(DocumentUndo, DroppedMarkersFollowTheText) {
    TParagraph* p = body->FirstPar(); // "Erster Absatz"
    TWPRTFDataCursor* c = f.doc.Cursor();
    const int32_t m0 = c->DropMarkerAt(p, 2);
    const int32_t m1 = c->DropMarkerAt(p, 9);
    const int32_t m2 = c->DropMarkerAt(p, 12);
    p->prop.insert(paprHasDroppedMarker);
    p->Insert(1, "xy", 1); // 4, 11, 14
    EXPECT_EQ(c->TextMarker(m0).posinpar, 4);
    p->DeleteChar(0); // 3, 10, 13
    EXPECT_EQ(c->TextMarker(m0).posinpar, 3);
    p->DeleteChars(8, 4); // 10 lies inside: ends at 8; 13 -> 9
    EXPECT_EQ(c->TextMarker(m1).posinpar, 8);
    EXPECT_EQ(c->TextMarker(m2).posinpar, 9);
    EXPECT_LE(c->TextMarker(m2).posinpar, p->CharCount);
    TParagraph* n = p->SplitAt(5, false);
    EXPECT_EQ(c->TextMarker(m0).ThePar, p);
    EXPECT_EQ(c->TextMarker(m1).ThePar, n);
    EXPECT_EQ(c->TextMarker(m1).posinpar, 3);
    EXPECT_TRUE(n->prop.contains(paprHasDroppedMarker));
    // Joining brings them back behind the first part.
    EXPECT_TRUE(p->DeleteParagraphEnd());
    EXPECT_EQ(c->TextMarker(m1).ThePar, p);
    EXPECT_EQ(c->TextMarker(m1).posinpar, 8);
}

// Each type of entry: record, change what it covers, undo, compare; redo
// brings the change back.
TEST_F(DocumentUndo, EveryRecordedTypePutsItsStateBack) {
    struct Case {
        const char* what;
        TWPUndoType type;
        std::function<TParagraph*(TWPRTFDataBlock*)> target;
        std::function<void(TParagraph*)> change;
    };
    auto first = [](TWPRTFDataBlock* b) { return b->FirstPar(); };
    auto second = [](TWPRTFDataBlock* b) { return b->FirstPar()->NextPar(); };
    auto child = [](TWPRTFDataBlock* b) { return b->FirstPar()->NextPar()->ChildPar(); };
    const std::vector<Case> cases = {
        {"par text", wpuReplaceParText, child, [](TParagraph* p) { p->SetText("anders"); }},
        {"par total", wpuReplaceParTotal, second,
         [](TParagraph* p) {
             p->SetText("neu");
             p->ASet(WPAT_SpaceBefore, 120);
             p->ChildPar()->DeleteParagraph();
             p->prop.insert(paprNewPage);
         }},
        {"attributes", wpuUpdateAttr, first,
         [](TParagraph* p) {
             p->ASet(WPAT_IndentLeft, 720);
             p->ASet(WPAT_Alignment, 2);
         }},
        {"props", wpuUpdatePROP, first, [](TParagraph* p) { p->prop.insert(paprNewColumn); }},
        {"complete text", wpuReplaceCompleteText, first,
         [](TParagraph* p) {
             p->SetText("x");
             p->NextPar()->DeleteParagraph();
         }},
        {"object data", wpuSetObjectData, first, [](TParagraph*) {}},
        {"swap", wpuSwapWithNext, first, [](TParagraph* p) { p->SwapWithNextPar(); }},
        {"section id", wpuStoreSectionID, second,
         [](TParagraph* p) {
             p->prop.insert(paprNewSection);
             p->SectionID = 7;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        f.doc.UndoClear();
        const QString start = DumpBlock(body, DumpLevel::Full);
        TParagraph* t = k.target(body);
        body->SetActivateUNDO(false);
        int32_t objPos = -1;
        if (k.type == wpuSetObjectData) {
            TParagraph* r = body->LastPar();
            objPos = r->CharCount - 1;
            f.doc.UndoBufferSaveTo(r, k.type, wputChangeObject, objPos);
            r->GetObjectRef(objPos)->SetName("anders");
        } else {
            f.doc.UndoBufferSaveTo(t, k.type, wputAny);
            k.change(t);
        }
        body->SetActivateUNDO(true);
        const QString changed = DumpBlock(body, DumpLevel::Full);
        ASSERT_NE(changed, start);
        ASSERT_TRUE(f.doc.CanUndo());
        f.doc.Undo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
        EXPECT_FALSE(body->FirstPar()->NextPar()->prop.contains(paprNewPage));
        ASSERT_TRUE(f.doc.CanRedo());
        f.doc.Redo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), changed.toStdString());
        f.doc.Undo();
        EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    }
}

// The widths the formatter keeps for a paragraph (the record's own
// MinWidth and MaxWidth, IsWidth in its side record) come back with the
// entries that take them, the width set back to 0 as well as the others.
TEST_F(DocumentUndo, TheLaidOutWidthsComeBackWithTheParagraph) {
    const TWPUndoType types[] = {wpuUpdateAttr, wpuReplaceParTotal};
    for (TWPUndoType type : types) {
        for (int zeroed = 0; zeroed < 3; ++zeroed) {
            SCOPED_TRACE(::testing::Message() << "type " << int(type) << " zeroed " << zeroed);
            f.doc.UndoClear();
            TParagraph* p = body->FirstPar()->NextPar();
            p->SetMinWidth(120);
            p->SetMaxWidth(480);
            p->SetIsWidth(900);
            body->SetActivateUNDO(false);
            f.doc.UndoBufferSaveTo(p, type, wputAny);
            p->ASet(WPAT_IndentLeft, 720);
            p->SetMinWidth(zeroed == 0 ? 0 : 7);
            p->SetMaxWidth(zeroed == 1 ? 0 : 8);
            p->SetIsWidth(zeroed == 2 ? 0 : 9);
            body->SetActivateUNDO(true);
            ASSERT_TRUE(f.doc.CanUndo());
            f.doc.Undo();
            TParagraph* back = body->FirstPar()->NextPar();
            EXPECT_EQ(back->MinWidth(), 120);
            EXPECT_EQ(back->MaxWidth(), 480);
            EXPECT_EQ(back->IsWidth(), 900);
            EXPECT_EQ(back->AGetDef(WPAT_IndentLeft, 0), 0);
        }
    }
}

// A picture in the text comes back by undo with its picture object, the one
// the document holds, whatever kind of entry took its paragraph's state.
TEST_F(DocumentUndo, APictureComesBackWithItsPictureObject) {
    struct Case {
        const char* what;
        TWPUndoType type;
        bool onChild; // the entry records the picture's own paragraph
        std::function<void(TParagraph* second)> change;
    };
    const Case cases[] = {
        {"par text", wpuReplaceParText, true,
         [](TParagraph* second) { second->ChildPar()->SetText("anders"); }},
        {"par total", wpuReplaceParTotal, false,
         [](TParagraph* second) { second->ChildPar()->DeleteParagraph(); }},
        {"complete text", wpuReplaceCompleteText, false,
         [](TParagraph* second) { second->DeleteParagraph(); }},
        {"deleted paragraph", wpuInsertPar, false,
         [](TParagraph* second) { second->DeleteParagraph(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParagraph* kind = body->FirstPar()->NextPar()->ChildPar();
        kind->SetText("Kind");
        TWPTextObj* image = kind->AppendNewObject(wpobjImage, false, false, 0);
        image->SetName("Bild");
        auto* picture = new TestPictureObject(&f.doc);
        image->SetObjRef(picture);
        f.doc.UndoClear();
        TParagraph* second = body->FirstPar()->NextPar();
        body->SetActivateUNDO(false);
        f.doc.UndoBufferSaveTo(c.onChild ? kind : second, c.type, wputAny);
        c.change(second);
        body->SetActivateUNDO(true);
        ASSERT_TRUE(f.doc.CanUndo());
        f.doc.Undo();
        TParagraph* back = body->FirstPar()->NextPar();
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->ChildPar(), nullptr);
        TWPTextObj* obj = back->ChildPar()->GetObjectRef(4);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->Name(), "Bild");
        EXPECT_EQ(obj->ObjRef(), picture);
    }
}

TEST_F(DocumentUndo, CursorEntriesAndEvents) {
    RecordingEngine engine;
    f.doc.SetRTFEngine(&engine, true);
    f.doc.Cursor()->SetRTFEngine(&engine);
    TParagraph* second = body->FirstPar()->NextPar();
    f.doc.Cursor()->active_paragraph = second;
    f.doc.Cursor()->active_posinpar = 4;
    f.doc.StartUndolevel();
    f.doc.UndoBufferSaveTo(second, wpuStoreCursorPos, wputAny);
    f.doc.UndoBufferSaveTo(second, wpuStoreCursorPosAbsoluteIndex, wputAny);
    second->Insert(0, "ab", 1);
    f.doc.EndUndolevel();
    f.doc.Cursor()->active_paragraph = body->FirstPar();
    f.doc.Cursor()->active_posinpar = 0;
    std::vector<int32_t> cps;
    f.doc.AfterApplyUndoObject = [&](TWPRTFDataCollectionBase* d, TParagraph*, int32_t cp,
                                     TWPUndoObject* o) {
        EXPECT_EQ(d, &f.doc);
        EXPECT_NE(dynamic_cast<TVerboraUndoObject*>(o), nullptr);
        cps.push_back(cp);
    };
    engine.Messages.clear();
    f.doc.Undo();
    EXPECT_EQ(second->Text(), "Zweiter");
    EXPECT_EQ(f.doc.Cursor()->active_paragraph, second);
    EXPECT_EQ(f.doc.Cursor()->active_posinpar, 4);
    EXPECT_EQ(cps.size(), 3u);
    const auto codes = engine.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), WPMSG_Reformat), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), WPMSG_UndoChanged), codes.end());
    f.doc.SetRTFEngine(&engine, false);
}

TEST_F(DocumentUndo, OnlyRowOfATableRecordsTheTable) {
    TParagraph* table = body->LastPar()->AppendNewTable();
    TParagraph* row = table->AppendNewRow();
    row->AppendNewCell()->SetText("Zelle");
    f.doc.UndoClear();
    const QString start = DumpBlock(body, DumpLevel::Full);
    // The editor removes the only row together with its table; the row's
    // record holds the whole table.
    row->DeleteParagraph();
    body->SetActivateUNDO(false);
    table->DeleteParagraph();
    body->SetActivateUNDO(true);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

TEST_F(DocumentUndo, LoadingBracketAndTakenOverText) {
    const QString start = DumpBlock(body, DumpLevel::Full);
    // A load replaces the whole text: one entry before, nothing while it
    // runs.
    f.doc.UndoStreamStart(wputPaste);
    EXPECT_TRUE(f.doc.UndoLocked());
    body->Clear(false);
    body->FirstPar()->Insert(0, "geladen", 1);
    body->FirstPar()->AppendNewPar()->Insert(0, "zwei", 1);
    f.doc.UndoStreamEnd();
    EXPECT_FALSE(f.doc.UndoLocked());
    EXPECT_EQ(f.doc.UndoStack()->UndoObjects().size(), 1u);
    EXPECT_EQ(f.doc.UndoKind(), wputPaste);
    const QString loaded = DumpBlock(body, DumpLevel::Full);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    f.doc.Redo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), loaded.toStdString());
    f.doc.Undo();

    // The entry may take over the block's own paragraphs; the caller then
    // gives the block new text.
    f.doc.UndoClear();
    f.doc.UndoBufferSaveTo(body->FirstPar(), wpuReplaceCompleteTextDontCopy, wputAny);
    EXPECT_EQ(body->_FFirstPar(), nullptr);
    f.doc.UndoDisable();
    body->FirstPar()->Insert(0, "frisch", 1);
    f.doc.UndoEnable();
    EXPECT_EQ(f.doc.UndoStack()->UndoObjects().size(), 1u);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
}

TEST_F(DocumentUndo, CurrentTableAsOneLevel) {
    TParagraph* table = body->LastPar()->AppendNewTable();
    TParagraph* row = table->AppendNewRow();
    TParagraph* a = row->AppendNewCell();
    a->SetText("a");
    row->AppendNewCell()->SetText("b");
    f.doc.UndoClear();
    const QString start = DumpBlock(body, DumpLevel::Full);
    f.doc.Cursor()->active_paragraph = a;
    f.doc.Cursor()->active_posinpar = 1;
    body->SetActivateUNDO(false);
    f.doc.UndoBufferSaveCurrentTable(wputChangeTable);
    a->SetText("geändert");
    row->AppendNewCell()->SetText("c");
    body->SetActivateUNDO(true);
    EXPECT_EQ(f.doc.UndoKind(), wputChangeTable);
    f.doc.Undo();
    EXPECT_EQ(DumpBlock(body, DumpLevel::Full).toStdString(), start.toStdString());
    EXPECT_FALSE(f.doc.CanUndo());
    // Outside a table nothing is recorded.
    f.doc.Cursor()->active_paragraph = body->FirstPar();
    f.doc.UndoBufferSaveCurrentTable(wputChangeTable);
    EXPECT_FALSE(f.doc.CanUndo());
}

TEST(DocumentUndoShared, EntriesOfAGoneDocumentOrBlockDoNothing) {
    TWPUndoStack shared;
    auto other = std::make_unique<DocumentFixture>();
    {
        DocumentFixture f;
        f.doc.SetGlobalUndoStack(&shared);
        other->doc.SetGlobalUndoStack(&shared);
        TWPRTFDataBlock* b = f.doc.Append(wpIsBody, wpraIgnored, QString());
        b->FirstPar()->InsertQuickly(0, "abc", 0);
        b->SetActivateUNDO(true);
        b->FirstPar()->Insert(0, "x", 0);
        EXPECT_EQ(shared.UndoObjects().size(), 1u);
        // A block that was deleted: its entry is kept but does nothing.
        TWPRTFDataBlock* h = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
        h->SetActivateUNDO(true);
        h->FirstPar()->Insert(0, "k", 0);
        EXPECT_EQ(shared.UndoObjects().size(), 2u);
        f.doc.DeleteRTFData(h);
        EXPECT_EQ(shared.UndoObjects().size(), 2u);
        f.doc.Undo();
        EXPECT_EQ(shared.UndoObjects().size(), 1u);
        EXPECT_EQ(b->FirstPar()->Text(), "xabc");
        f.doc.Undo();
        EXPECT_EQ(b->FirstPar()->Text(), "abc");
        b->FirstPar()->Insert(0, "y", 0);
        EXPECT_FALSE(shared.UndoObjects().empty());
    }
    // The document is gone and took its entries along.
    EXPECT_TRUE(shared.UndoObjects().empty());
    EXPECT_TRUE(shared.RedoObjects().empty());
}

TEST_F(DocumentUndo, StepByStepAfterRedo) {
    TParagraph* p = body->FirstPar();
    const QString t0 = p->Text();
    p->Insert(0, "a", 1);
    f.doc.AlwaysNewUndolevel();
    p->Insert(0, "b", 1);
    f.doc.AlwaysNewUndolevel();
    p->Insert(0, "c", 1);
    f.doc.Undo();
    f.doc.Undo();
    f.doc.Undo();
    EXPECT_EQ(body->FirstPar()->Text(), t0);
    f.doc.Redo();
    EXPECT_EQ(body->FirstPar()->Text(), "a" + t0);
    f.doc.Redo();
    EXPECT_EQ(body->FirstPar()->Text(), "ba" + t0);
    f.doc.Redo();
    EXPECT_EQ(body->FirstPar()->Text(), "cba" + t0);
    f.doc.Undo();
    EXPECT_EQ(body->FirstPar()->Text(), "ba" + t0);
    f.doc.Undo();
    EXPECT_EQ(body->FirstPar()->Text(), "a" + t0);
}

TEST_F(DocumentUndo, RedoOffKeepsTheRedoListEmpty) {
    f.doc._ActivateRedo = false;
    body->FirstPar()->Insert(0, "q", 1);
    f.doc.Undo();
    EXPECT_FALSE(f.doc.CanRedo());
}

} // namespace
