// The document's undo: choosing the stack, undoing and redoing, and recording
// the state of paragraphs before they change into entries that find their
// paragraph again by index path.
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/undo_object_doc.h"
#include "engine/model/undo_stack.h"

#include <utility>

namespace verbora {

namespace {
// Restores a flag and the blocks' position caches on every way out.
class UndoScope {
public:
    // The index caches are kept on entry: they hold only while the tree is
    // as it was when they were filled, and the last recorded paragraph is
    // the first one an undo looks for.
    UndoScope(TWPRTFDataCollectionBase& doc, bool& flag) : FDoc(doc), FFlag(flag) { FFlag = true; }
    ~UndoScope() {
        FFlag = false;
        Invalidate();
    }
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

private:
    void Invalidate() {
        for (int i = 0; i < FDoc.Count(); ++i)
            FDoc.Items(i)->InvalidatePositionCaches();
    }
    TWPRTFDataCollectionBase& FDoc;
    bool& FFlag;
};

// A text object comes back unselected: the cursor that selected it has let
// go of it when it went.
void ForgetObjectSelection(TParagraph* p) {
    for (int32_t i = 0; i < p->CharCount; ++i)
        if (TWPTextObj* obj = p->GetObjectRef(i); obj && obj->Mode().contains(wpobjIsSelected)) {
            TWPTextObjModes m = obj->Mode();
            m.erase(wpobjIsSelected);
            obj->SetMode(m);
        }
}

void RemoveSelectionMarks(TParagraph* p) {
    for (; p; p = p->NextPar()) {
        p->prop.erase(paprIsSelected);
        p->prop.erase(paprCellIsSelected);
        ForgetObjectSelection(p);
        RemoveSelectionMarks(p->ChildPar());
    }
}

// A copy of the paragraph's attributes and, when asked, its text, without
// children; it belongs to the entry's block but is linked nowhere.
void CopyParState(TParagraph* into, TParagraph* from, bool withText) {
    into->Assign(from, withText);
    if (withText) {
        ForgetObjectSelection(into);
    }
    into->SetParagraphType(from->ParagraphType());
    into->SetName(from->Name());
}

bool IsInTableCell(TParagraph* p) {
    for (TParagraph* a = p; a; a = a->ParentPar())
        if (a->prop.contains(paprIsTable)) return true;
    return false;
}

TParagraph* OutermostTable(TParagraph* p) {
    TParagraph* result = nullptr;
    for (TParagraph* a = p; a; a = a->ParentPar())
        if (a->ParagraphType() == wpIsTable) result = a;
    return result;
}

constexpr uint32_t KindBit(TWPUndoType t) {
    return 1u << uint32_t(t);
}

// The kinds of recorded state that already put back what a record of `Typ`
// would; 0 for the types that are always recorded.
uint32_t CoveringKinds(TWPUndoType Typ) {
    switch (Typ) {
    case wpuReplaceParText:
        return KindBit(wpuReplaceParText);
    case wpuUpdateAttr:
        return KindBit(wpuUpdateAttr);
    // An attribute entry puts back the prop set and the style number too,
    // a text entry the style number.
    case wpuUpdatePROP:
        return KindBit(wpuUpdatePROP) | KindBit(wpuUpdateAttr);
    case wpuUpdateBaseStyle:
        return KindBit(wpuUpdateBaseStyle) | KindBit(wpuUpdateAttr) | KindBit(wpuReplaceParText);
    default:
        return 0;
    }
}

// Records that link or unlink paragraphs, or go with such a change.
bool ChangesTheTree(TWPUndoType Typ) {
    switch (Typ) {
    case wpuReplaceCompleteText:
    case wpuReplaceCompleteTextDontCopy:
    case wpuReplaceParTotal:
    case wpuDeletePar:
    case wpuInsertPar:
        return true;
    default:
        return false;
    }
}

// The run a record made now belongs to: that of the newest entry while it
// was recorded in the level open now, else a new one. Only normal edits
// inside an open level have one; records for redo and the records made
// while entries are applied keep every state.
std::shared_ptr<UndoRun> RunFor(TWPUndoStack* stack, TVerboraUndoObject* newest,
                                TWPRTFDataCollectionBase* doc, bool normalEdit) {
    if (!normalEdit || !stack->InGroup()) return nullptr;
    const int32_t level = stack->CurrentLevel();
    const uint64_t generation = TParagraph::TreeGeneration();
    std::shared_ptr<UndoRun> run;
    if (newest && newest->FDataCollection == doc && newest->FRun && newest->Level() == level &&
        newest->FRun->Level == level)
        run = newest->FRun;
    if (!run) {
        run = std::make_shared<UndoRun>();
        run->Level = level;
        run->TreeGeneration = generation;
    }
    if (run->TreeGeneration != generation) {
        run->Recorded.clear();
        run->TreeGeneration = generation;
    }
    return run;
}
// Where the cursor stood when an undo of this document began. The undo
// records it for redo as its first entry, in the level the undo opens, so
// that redoing the step puts the caret back there after the text.
struct RedoCursor {
    const TWPRTFDataCollectionBase* Doc = nullptr;
    TParagraph* Par = nullptr;
    int32_t Pos = 0;
};
thread_local RedoCursor tRedoCursor;
} // namespace

TWPUndoStack* TWPRTFDataCollectionBase::UndoStack() {
    if (FGlobalUndoStack) {
        FLocalUndoStack.reset();
        return FGlobalUndoStack;
    }
    if (!FLocalUndoStack) {
        FLocalUndoStack = std::make_unique<TWPUndoStack>();
        TWPUndoManagerLink* link = FLocalUndoStack->AddUndoLink(this);
        // The document keeps no snapshots: its entries copy paragraphs.
        link->OnTakeSnapshot = [](TWPUndoStack*, void*, TWPUndoObject*& obj) { obj = nullptr; };
        link->BeforeApply = [this](TWPUndoStack* stack, void*) {
            FUndoMustReformat = false;
            FCursor->HideSelection();
            if (tRedoCursor.Doc != this) return;
            // Before the first entry is applied, while the paragraph is
            // still the one the position was taken in.
            const RedoCursor at = std::exchange(tRedoCursor, RedoCursor{});
            TParagraph* const par = FCursor->active_paragraph;
            const int32_t pos = FCursor->active_posinpar;
            FCursor->active_paragraph = at.Par;
            FCursor->active_posinpar = at.Pos;
            stack->NewUndoBreak();
            UndoBufferSaveTo(at.Par, wpuStoreCursorPosAbsoluteIndex, wputRedo, 0, true);
            FCursor->active_paragraph = par;
            FCursor->active_posinpar = pos;
        };
        link->AfterApply = [this](TWPUndoStack*, void*) {
            if (FUndoMustReformat) {
                FUndoMustReformat = false;
                BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
            }
            UndoChange();
        };
    }
    return FLocalUndoStack.get();
}

bool TWPRTFDataCollectionBase::Undo() {
    TWPUndoStack* stack = UndoStack();
    if (stack->Locked(this)) return false;
    bool result = false;
    {
        UndoScope scope(*this, FInUNDO);
        if (_ActivateRedo && FCursor->active_paragraph)
            tRedoCursor = {this, FCursor->active_paragraph, FCursor->active_posinpar};
        struct Forget {
            ~Forget() { tRedoCursor = {}; }
        } forget;
        FCursor->active_paragraph = nullptr;
        stack->Undo();
        if (FUndoMustReformat) {
            FUndoMustReformat = false;
            BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
            result = true;
        }
        FLastWasUNDO = true;
    }
    return result;
}

bool TWPRTFDataCollectionBase::Redo() {
    TWPUndoStack* stack = UndoStack();
    if (stack->Locked(this)) return false;
    bool result = false;
    {
        UndoScope scope(*this, FInRedo);
        FInsertedSomething = false;
        // Steps that only move the cursor are redone together with the
        // next step that changes the text.
        while (stack->CanRedo()) {
            result = stack->Redo();
            if (!result || FInsertedSomething) break;
        }
        if (FUndoMustReformat) {
            FUndoMustReformat = false;
            BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        }
        FLastWasUNDO = true;
    }
    return result;
}

bool TWPRTFDataCollectionBase::CanRedo() {
    return UndoStack()->CanRedo();
}

bool TWPRTFDataCollectionBase::CanUndo() {
    return UndoStack()->CanUndo();
}

// ---------------------------------------------------------------------------
// Recording

void TWPRTFDataCollectionBase::UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ,
                                                TWPUndoKind Kind, int posinpar,
                                                bool SaveInRedoBuffer) {
    TWPUndoStack* stack = UndoStack();
    if (!FInUNDO && !FInRedo) {
        // A normal edit: what was undone can no longer be redone.
        if (FLastWasUNDO || stack->CanRedo()) stack->NewUndoBreak();
        while (!stack->RedoObjects().empty())
            stack->FreeEntry(stack->RedoObjects().back());
        FLastWasUNDO = false;
        FInSaveForRedo = false;
    }
    const bool toRedo = FInSaveForRedo || SaveInRedoBuffer;
    auto* newest = dynamic_cast<TVerboraUndoObject*>(stack->Saved(toRedo));
    const bool normalEdit = !toRedo && !FInUNDO && !FInRedo;

    if (Typ == wpuStoreCursorPos) {
        TParagraph* P = FCursor->active_paragraph;
        TWPRTFDataBlock* block = FCursor->RTFData();
        if (!P || !block) return;
        if (newest && newest->FDestination == P && newest->FCPPos != 0) return;
        auto entry = std::make_unique<TVerboraUndoObject>(nullptr);
        entry->FDataCollection = this;
        entry->FRTFDataBlock = block;
        entry->SetSource(this);
        entry->SetOperation(undoCustomSkip);
        entry->FTyp = Typ;
        entry->SetKind(Kind);
        entry->FDestination = P;
        entry->FRTFDataBlockID = block->id();
        entry->FCPPos = FCursor->active_posinpar;
        block->GetParagraphNr(P, entry->FirstLevelNr, entry->SecondLevelNr, entry->ChildNr);
        entry->FRun = RunFor(stack, newest, this, normalEdit);
        stack->Save(toRedo, std::move(entry));
        return;
    }
    if (Typ == wpuStoreCursorPosAbsoluteIndex) {
        TParagraph* P = FCursor->active_paragraph;
        TWPRTFDataBlock* block = FCursor->RTFData();
        if (!P || !block) return;
        auto entry = std::make_unique<TVerboraUndoObject>(nullptr);
        entry->FDataCollection = this;
        entry->FRTFDataBlock = block;
        entry->SetSource(this);
        entry->SetOperation(undoCustomSkip);
        entry->FTyp = Typ;
        entry->SetKind(Kind);
        entry->FRTFDataBlockID = block->id();
        entry->FCPPos = block->GetPosition(P, FCursor->active_posinpar);
        entry->FRun = RunFor(stack, newest, this, normalEdit);
        stack->Save(toRedo, std::move(entry));
        return;
    }

    auto* P = dynamic_cast<TParagraph*>(aStyle);
    TWPRTFDataBlock* block = BlockOf(P);
    if (!P || !block || FUndoLocked || stack->Locked(this) || Typ == wpuUpdateTextStyleAttr) return;
    switch (Typ) {
    case wpuReplaceParText:
    case wpuReplaceParTotal:
    case wpuUpdateAttr:
    case wpuUpdatePROP:
    case wpuUpdateBaseStyle:
    case wpuDeletePar:
    case wpuInsertPar:
        // While entries are applied every replaced state is kept, or a
        // single step back after a redo would skip a state.
        if (normalEdit && newest && newest->FTyp == Typ && newest->FDestination == P) return;
        break;
    default:
        break;
    }
    // Inside an open level a paragraph's state is recorded once, also where
    // records of other paragraphs come between (the cells of a table that
    // a border change walks through, each changed attribute by attribute).
    std::shared_ptr<UndoRun> run = RunFor(stack, newest, this, normalEdit);
    const uint32_t covering = CoveringKinds(Typ);
    if (run && covering) {
        const auto it = run->Recorded.find(P);
        if (it != run->Recorded.end() && (it->second & covering)) return;
    }

    auto entry = std::make_unique<TVerboraUndoObject>(block);
    entry->SetSource(this);
    entry->SetOperation(Typ == wpuStoreSectionID ? undoCustomSkip : undoCustom);
    entry->FTyp = Typ;
    entry->SetKind(Kind);
    auto path = [&](TParagraph* par) {
        block->GetParagraphNr(par, entry->FirstLevelNr, entry->SecondLevelNr, entry->ChildNr);
    };
    auto widths = [&](TParagraph* par) {
        entry->FMinWidth = par->MinWidth();
        entry->FMaxWidth = par->MaxWidth();
        entry->FIsWidth = par->IsWidth();
    };
    switch (Typ) {
    case wpuReplaceParText:
        entry->FDestination = P;
        path(P);
        CopyParState(entry->FData, P, true);
        entry->FStyleNr = P->Style();
        entry->FSectionID = P->SectionID;
        entry->FCPPos = FCursor->active_paragraph == P ? FCursor->active_posinpar : -1;
        break;
    case wpuReplaceCompleteText:
    case wpuReplaceCompleteTextDontCopy: {
        entry->FTyp = wpuReplaceCompleteText;
        TParagraph* last = nullptr;
        if (Typ == wpuReplaceCompleteTextDontCopy) {
            // The entry takes the block's own chain; the caller gives the
            // block new text.
            TParagraph* chain = block->_FFirstPar();
            if (FCursor->RTFData() == block) FCursor->ForgetParagraphs();
            for (TParagraph* p = chain; p; p = p->NextPar())
                block->ParagraphLeaving(p, nullptr, TWPParagraphLeave::Unlinked);
            block->TWPBlockLink::SetFirstPar(nullptr);
            TParagraph::TreeChanged();
            RemoveSelectionMarks(chain);
            entry->FDataTree = chain;
        } else {
            for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
                TParagraph* copy = block->CopyParagraphTree(p);
                RemoveSelectionMarks(copy);
                if (last)
                    last->SetNextPar(copy);
                else
                    entry->FDataTree = copy;
                last = copy;
            }
        }
        break;
    }
    case wpuReplaceParTotal: {
        path(P);
        CopyParState(entry->FData, P, true);
        TWPChildAppender append(entry->FData);
        for (TParagraph* c = P->ChildPar(); c; c = c->NextPar()) {
            TParagraph* copy = block->CopyParagraphTree(c);
            for (TParagraph* d = copy; d; d = d->Next())
                if (d == copy || d->HasParent(copy)) d->prop -= WPNeverStoredMarks;
            append.Append(copy);
        }
        entry->FData->prop = P->prop - WPNeverStoredMarks;
        entry->FStyleNr = P->Style();
        entry->FSectionID = P->SectionID;
        widths(P);
        break;
    }
    case wpuUpdateAttr:
        if (!IsInTableCell(P)) entry->FDestination = P;
        path(P);
        CopyParState(entry->FData, P, false);
        entry->FData->prop = P->prop - WPNeverStoredMarks;
        entry->FStyleNr = P->Style();
        entry->FSectionID = P->SectionID;
        widths(P);
        break;
    case wpuUpdatePROP:
        if (!IsInTableCell(P)) entry->FDestination = P;
        path(P);
        entry->FData->prop = P->prop - WPNeverStoredMarks;
        break;
    case wpuUpdateBaseStyle:
        entry->FDestination = P;
        path(P);
        entry->FStyleNr = P->Style();
        break;
    case wpuDeletePar:
    case wpuSwapWithNext:
        path(P);
        break;
    case wpuInsertPar: {
        TParagraph* src = P;
        // The only row of a table goes back with its table.
        if (P->ParagraphType() == wpIsTableRow && P->ParentPar() &&
            P->ParentPar()->ParagraphType() == wpIsTable && !P->PrevPar() && !P->NextPar())
            src = P->ParentPar();
        delete entry->FData;
        entry->FData = block->CopyParagraphTree(src);
        RemoveSelectionMarks(entry->FData);
        entry->FStyleNr = src->Style();
        entry->FSectionID = src->SectionID;
        widths(src);
        if (TParagraph* prev = src->PrevPar()) {
            path(prev);
        } else {
            path(src);
            entry->FWasFirstChild = src->ParentPar() != nullptr;
            if (entry->ChildNr > 0)
                --entry->ChildNr;
            else if (entry->SecondLevelNr > 0)
                --entry->SecondLevelNr;
            else
                --entry->FirstLevelNr;
        }
        break;
    }
    case wpuSetObjectData: {
        TWPTextObj* obj = P->GetObjectRef(posinpar);
        if (!obj) return;
        path(P);
        entry->FObjData = std::make_unique<TWPTextObj>();
        entry->FObjData->Assign(obj);
        entry->FCPPos = posinpar;
        break;
    }
    case wpuStoreSectionID:
        path(P);
        entry->FSectionID = P->prop.contains(paprNewSection) ? P->SectionID : 0;
        break;
    default:
        return;
    }
    entry->FRun = run;
    const bool stored = stack->Save(toRedo, std::move(entry));
    if (run) {
        if (ChangesTheTree(Typ)) run->Recorded.clear();
        run->TreeGeneration = TParagraph::TreeGeneration();
        if (stored && covering) run->Recorded[P] |= KindBit(Typ);
    }
}

// ---------------------------------------------------------------------------
// Switches and grouping

void TWPRTFDataCollectionBase::UndoDisable() {
    ++FUndoLockCount;
    FUndoLocked = true;
}

void TWPRTFDataCollectionBase::UndoEnable() {
    // An unbalanced enable must not leave the count below 0, or recording
    // would stay off after every later disable/enable pair.
    if (FUndoLockCount <= 0) {
        FUndoLockCount = 0;
        FUndoLocked = false;
        return;
    }
    if (FUndoLockCount == 1) FUndoLocked = false;
    --FUndoLockCount;
}

void TWPRTFDataCollectionBase::UndoLock(bool Mode) {
    if (Mode) {
        FUndoCompleteLock = true;
        UndoDisable();
    } else {
        FUndoCompleteLock = false;
        UndoEnable();
    }
}

void TWPRTFDataCollectionBase::UndoStreamStart(TWPUndoKind Kind) {
    if (UndoStack()->Locked(this)) return;
    FUndoIgnoreLastStreamTime = true;
    try {
        UndoBufferSaveTo(FCursor->active_paragraph, wpuReplaceCompleteText, Kind);
    } catch (...) {
        // Loading goes on without an undo record.
    }
    FUndoLocked = true;
    FUndoIgnoreLastStreamTime = false;
}

void TWPRTFDataCollectionBase::UndoStreamEnd() {
    FUndoLocked = false;
    UndoChange();
}

void TWPRTFDataCollectionBase::UndoStoreComplete() {
    if (FUndoLocked || UndoStack()->Locked(this)) return;
    UndoStack()->NewUndoBreak();
    UndoBufferSaveTo(FCursor->active_paragraph, wpuReplaceCompleteText, wputAny);
}

void TWPRTFDataCollectionBase::UndoBufferSaveCurrentTable(TWPUndoKind Kind) {
    TParagraph* table = OutermostTable(FCursor->active_paragraph);
    if (!table) return;
    StartUndolevel();
    UndoBufferSaveTo(FCursor->active_paragraph, wpuStoreCursorPos, Kind);
    UndoBufferSaveTo(table, wpuReplaceParTotal, Kind);
    EndUndolevel();
}

void TWPRTFDataCollectionBase::NewUndolevel() {
    if (FUndoLocked || UndoStack()->Locked(this)) return;
    UndoStack()->NewUndoBreakTopLevel();
}

void TWPRTFDataCollectionBase::AlwaysNewUndolevel() {
    if (FUndoLocked || UndoStack()->Locked(this)) return;
    UndoStack()->NewUndoBreak();
}

void TWPRTFDataCollectionBase::StartUndolevel() {
    if (FUndoLocked || UndoStack()->Locked(this)) return;
    UndoStack()->StartUndoLevel();
    ++FUndoLevel;
}

bool TWPRTFDataCollectionBase::EndUndolevel() {
    bool result = false;
    if (!FUndoLocked && !UndoStack()->Locked(this)) result = UndoStack()->EndUndoLevel();
    --FUndoLevel;
    if (FUndoLevel <= 0) {
        FUndoLevel = 0;
        UndoChange();
    }
    return result;
}

void TWPRTFDataCollectionBase::UndoChange() {
    if (FUndoLocked) return;
    if (OnUndoChange)
        OnUndoChange(this, FLocalUndoStack ? FLocalUndoStack.get() : FGlobalUndoStack);
    if (FCursor->RTFEngine()) BroadcastToEngines(WPMSG_UndoChanged, nullptr, nullptr);
}

void TWPRTFDataCollectionBase::UndoClear() {
    if (FUndoCompleteLock) return;
    if (FLocalUndoStack) {
        if (!FLocalUndoStack->Locked(nullptr)) FLocalUndoStack->Clear();
    } else if (FGlobalUndoStack) {
        if (!FGlobalUndoStack->Locked(this)) FGlobalUndoStack->ClearSource(this);
    }
    UndoChange();
}

TWPUndoKind TWPRTFDataCollectionBase::UndoKind() {
    TWPUndoStack* stack = FLocalUndoStack ? FLocalUndoStack.get() : FGlobalUndoStack;
    if (!stack) return wputNone;
    TWPUndoObject* last = stack->LastUndoObj();
    if (!last) return wputNone;
    if (auto* doc = dynamic_cast<TVerboraUndoObject*>(last)) return doc->Kind();
    return wputAny;
}

} // namespace verbora
