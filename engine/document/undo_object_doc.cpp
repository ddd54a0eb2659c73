/*
 * Puts one recorded state back into a document and, while redo recording is on, records the entry
 * that reverses this step. The constructor ties an entry to a block and its id; Apply first checks
 * that this very block still exists, finds the target paragraph by its index path and then
 * branches on FTyp. An entry owns its copies until Apply moves them into the paragraph tree, and
 * the destructor frees whatever is left.
 */
#include "engine/document/undo_object_doc.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

namespace verbora {

namespace {

// The id and the paprNewSection mark change together: id 3 sets the mark, id 0 or below removes
// it.
void SetSection(TParagraph* T, int32_t id) {
    T->SectionID = id;
    if (id > 0)
        T->prop.insert(paprNewSection);
    else
        T->prop.erase(paprNewSection);
}

void SetStyleNr(TParagraph* T, int32_t nr) {
    if (T->Style() != nr) T->SetStyle(nr);
}

// Frees a copy, cut loose from its block first so that nothing is reported
// to a block that may be gone already.
void FreeCopy(TParagraph* p) {
    // Null is a normal case: wpuInsertPar hands FData to the tree and leaves null behind.
    if (!p) return;
    // The destructor calls this, and an exception leaving a destructor would end the program.
    try {
        p->SetRTFData(nullptr, p->RTFProps());
        delete p;
    } catch (...) {
    }
}

} // namespace

// Without a block the entry keeps null pointers, and Apply returns at once.
TVerboraUndoObject::TVerboraUndoObject(TWPRTFDataBlock* RTFData) : FRTFDataBlock(RTFData) {
    if (RTFData) {
        FData = new TParagraph(RTFData->RTFProps(), RTFData);
        FDataCollection = RTFData->DataCollection();
        FRTFDataBlockID = RTFData->id();
    }
}

TVerboraUndoObject::~TVerboraUndoObject() {
    FreeCopy(FData);
    if (FDataTree) {
        try {
            // The walk needs NextPar, so the chain is detached in full first and freed in one step
            // afterwards.
            for (TParagraph* p = FDataTree; p; p = p->NextPar())
                p->SetRTFData(nullptr, p->RTFProps());
            TParagraph::FreeChain(FDataTree);
        } catch (...) {
        }
        FDataTree = nullptr;
    }
}

void TVerboraUndoObject::SetKind(TWPUndoKind value) {
    // A separate flag is tested instead of the value, so that even wputNone counts as assigned.
    if (FKindSet) return;
    FAKind = value;
    FKindSet = true;
}

bool TVerboraUndoObject::CanCombine(const TWPUndoObject* NewUndoObject) const {
    (void)NewUndoObject;
    return false;
}

void TVerboraUndoObject::Apply() {
    TWPRTFDataCollectionBase* doc = FDataCollection;
    // Verify comes before any use of the block: the pointer may be stale, and its id can be read
    // only once the document has confirmed it.
    if (!doc || !FRTFDataBlock || !doc->Verify(FRTFDataBlock)) return;
    TWPRTFDataBlock* block = FRTFDataBlock;
    // A block made later at the same address is another block.
    if (block->id() != FRTFDataBlockID) return;
    struct RedoFlag {
        TWPRTFDataCollectionBase* d;
        // Runs on every way out, including the early return below and exceptions, and leaves
        // FInSaveForRedo equal to FInRedo.
        ~RedoFlag() { d->FInSaveForRedo = d->FInRedo; }
    } restore{doc};
    doc->FInSaveForRedo = !doc->FInRedo;
    if (FTyp != wpuStoreCursorPos && FTyp != wpuStoreCursorPosAbsoluteIndex)
        doc->FInsertedSomething = true;
    const bool R = doc->_ActivateRedo;
    // Has to run while the paragraph still holds the state to be saved. Only wpuInsertPar calls it
    // after the change, because the reverse of an insert is to delete the paragraph that is now in
    // the tree.
    auto record = [&](TParagraph* par, TWPUndoType typ) {
        if (R) doc->UndoBufferSaveTo(par, typ, wputRedo, FCPPos);
    };
    auto reformat = [&]() {
        doc->FUndoMustReformat = true;
        doc->ReformatAll(false);
    };

    TParagraph* T = nullptr;
    // The types listed here use no target paragraph, so T stays null for them. The others give up
    // when the path leads nowhere, except an insert at first level 0, for which an empty block is
    // a valid target.
    if (FTyp != wpuReplaceCompleteText && FTyp != wpuReplaceCompleteTextDontCopy &&
        FTyp != wpuUpdateTextStyleAttr && FTyp != wpuStoreCursorPosAbsoluteIndex) {
        if (FTyp == wpuInsertPar && FirstLevelNr == 0)
            T = block->_FFirstPar();
        else
            T = block->ParagraphFind(FirstLevelNr, SecondLevelNr, ChildNr);
        if (!T && !(FTyp == wpuInsertPar && FirstLevelNr == 0)) return;
    }
    TWPRTFDataCursor* cursor = doc->Cursor();
    BlockUndoOff off(block);

    switch (FTyp) {
    case wpuStoreCursorPos:
        cursor->SetRTFData(block);
        cursor->active_paragraph = T;
        // The paragraph may be shorter than when the entry was made: a stored 12 in a paragraph of
        // 8 characters becomes 8, and the default of -1 becomes 0.
        cursor->active_posinpar = std::clamp<int32_t>(FCPPos, 0, T->CharCount);
        break;
    case wpuReplaceParText:
        record(T, wpuReplaceParText);
        T->Assign(FData, true);
        SetStyleNr(T, FStyleNr);
        SetSection(T, FSectionID);
        T->prop.insert(paprMustInit);
        T->prop.insert(paprMustReformat);
        reformat();
        // A negative position, such as the default of -1, leaves the cursor where it is.
        if (FCPPos >= 0) {
            cursor->SetRTFData(block);
            cursor->active_paragraph = T;
            cursor->active_posinpar = std::min(FCPPos, T->CharCount);
        }
        break;
    case wpuReplaceCompleteText:
    case wpuReplaceCompleteTextDontCopy:
        if (FDataTree) {
            record(block->_FFirstPar(), wpuReplaceCompleteText);
            TParagraph* chain = FDataTree;
            // The chain now belongs to the block; if FDataTree kept it, the destructor would free
            // paragraphs the document uses.
            FDataTree = nullptr;
            for (TParagraph* p = chain; p; p = p->NextPar())
                p->SetRTFData(block, block->RTFProps());
            block->SetFirstPar(chain);
            // A cursor in this block would still point into the replaced text, so it moves to the
            // start of the new chain.
            if (cursor->RTFData() == block) {
                cursor->active_paragraph = chain;
                cursor->active_posinpar = 0;
            }
            reformat();
        }
        break;
    case wpuReplaceParTotal: {
        record(T, wpuReplaceParTotal);
        T->Assign(FData, true);
        SetStyleNr(T, FStyleNr);
        while (TParagraph* c = T->ChildPar())
            c->DeleteParagraph();
        // Unlinking the first child makes the next one the first, so the loop ends once the copy
        // has no children left.
        while (TParagraph* c = FData->ChildPar()) {
            c->UnlinkParagraph();
            T->AppendChild(c);
        }
        T->SetParagraphType(FData->ParagraphType());
        // A paragraph selected now stays selected even if the copy was not; the marks outside the
        // mask come from the copy.
        const TParProp keep = T->prop & WPNeverStoredMarks;
        T->prop = (FData->prop - WPNeverStoredMarks) | keep;
        SetSection(T, FSectionID);
        T->SetMinWidth(FMinWidth);
        T->SetMaxWidth(FMaxWidth);
        T->SetIsWidth(FIsWidth);
        TParagraph::TreeChanged();
        reformat();
        break;
    }
    case wpuUpdateAttr: {
        record(T, wpuUpdateAttr);
        const TParProp keep = T->prop & WPNeverStoredMarks;
        T->prop = (FData->prop - WPNeverStoredMarks) | keep;
        T->TWPTextStyle::Assign(FData);
        T->SetMinWidth(FMinWidth);
        T->SetMaxWidth(FMaxWidth);
        T->SetIsWidth(FIsWidth);
        SetStyleNr(T, FStyleNr);
        T->prop.insert(paprMustInit);
        reformat();
        break;
    }
    case wpuUpdatePROP: {
        record(T, wpuUpdatePROP);
        const TParProp keep = T->prop & WPNeverStoredMarks;
        T->prop = (FData->prop - WPNeverStoredMarks) | keep;
        reformat();
        break;
    }
    case wpuUpdateBaseStyle:
        record(T, wpuUpdateBaseStyle);
        SetStyleNr(T, FStyleNr);
        T->prop.insert(paprMustInit);
        reformat();
        break;
    case wpuDeletePar:
        if (cursor->active_paragraph == T) {
            if (TParagraph* before = T->prev()) {
                cursor->active_paragraph = before;
                cursor->active_posinpar = before->CharCount;
            }
        }
        record(T, wpuInsertPar);
        {
            // The entries of a paste are undone from the last: keep the
            // index path of T's neighbour so the next entry is found at once.
            const TWPRTFDataBlock::TWPRemovalMemo memo = block->PositionCacheBeforeRemoval(T);
            T->DeleteParagraph();
            block->PositionCacheAfterRemoval(memo);
        }
        doc->FUndoMustReformat = true;
        break;
    case wpuInsertPar: {
        TParagraph* ins = FData;
        if (!ins) break;
        // The tree takes over the copy, so the destructor must no longer see it.
        FData = nullptr;
        // T can be null here only when the block has no paragraph at all.
        if (!T) {
            block->TWPBlockLink::SetFirstPar(ins);
        } else if (FirstLevelNr == 0) {
            // The copy was the first paragraph of the block.
            T->SetPrevPar(ins);
        } else if (FWasFirstChild) {
            T->PrependChildren(ins);
        } else {
            // In this case the path names the previous sibling, so the copy goes behind it.
            T->SetNextPar(ins);
        }
        SetStyleNr(ins, FStyleNr);
        SetSection(ins, FSectionID);
        ins->SetMinWidth(FMinWidth);
        ins->SetMaxWidth(FMaxWidth);
        ins->SetIsWidth(FIsWidth);
        block->InvalidatePositionCaches();
        doc->FUndoMustReformat = true;
        record(ins, wpuDeletePar);
        break;
    }
    case wpuSetObjectData:
        // FCPPos is the character position of the object here, not a cursor position.
        if (TWPTextObj* obj = T->GetObjectRef(FCPPos); obj && FObjData) {
            record(T, wpuSetObjectData);
            obj->Assign(FObjData.get());
            reformat();
        }
        break;
    case wpuSwapWithNext:
        record(T, wpuSwapWithNext);
        T->SwapWithNextPar();
        doc->FUndoMustReformat = true;
        break;
    case wpuStoreSectionID:
        record(T, wpuStoreSectionID);
        SetSection(T, FSectionID);
        reformat();
        break;
    case wpuStoreCursorPosAbsoluteIndex:
        // The block is looked up by id, and FCPPos counts through the whole block; SetPosition
        // turns it into a paragraph and an offset within it.
        if (TWPRTFDataBlock* b = doc->FindItemID(FRTFDataBlockID)) {
            cursor->SetRTFData(b);
            int32_t pos = 0;
            if (TParagraph* p = b->SetPosition(FCPPos, pos)) {
                cursor->active_paragraph = p;
                cursor->active_posinpar = pos;
            }
        }
        break;
    default:
        break;
    }
    if (doc->AfterApplyUndoObject) doc->AfterApplyUndoObject(doc, T, FCPPos, this);
}

} // namespace verbora
