/*
 * Makes the freeing of a text block an undo step that can be walked in both directions.
 * RecordRemoval puts an entry with a copy of the block on the stack; Apply carries an entry out
 * and saves its opposite for the other list. An entry that rebuilds therefore leaves one that
 * frees, and the other way round, with FRemoveID telling the two apart.
 */
#include "engine/document/block_undo.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

namespace verbora {

namespace {

// Frees a chain that hangs in no block.
void FreeDetachedChain(TParagraph* chain) {
    // Runs from the destructor, so exceptions stop here: one that left a destructor would end the
    // program.
    if (!chain) return;
    try {
        for (TParagraph* p = chain; p; p = p->NextPar())
            p->SetRTFData(nullptr, p->RTFProps());
        TParagraph::FreeChain(chain);
    } catch (...) {
    }
}

} // namespace

TWPBlockUndoObject::~TWPBlockUndoObject() {
    FreeDetachedChain(FText);
}

bool TWPBlockUndoObject::CanCombine(const TWPUndoObject* NewUndoObject) const {
    (void)NewUndoObject;
    return false;
}

std::unique_ptr<TWPBlockUndoObject> TWPBlockUndoObject::Restoring(TWPRTFDataCollectionBase* doc,
                                                                  TWPRTFDataBlock* block) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<TWPBlockUndoObject> entry(new TWPBlockUndoObject());
    entry->FDoc = doc;
    entry->SetSource(doc);
    entry->SetOperation(undoCustom);
    entry->FKind = block->Kind();
    entry->FRange = block->Range();
    entry->FName = block->Name();
    entry->FSectionID = block->UsedForSectionID();
    entry->FStyleNr = block->StyleNr();
    entry->FReadonly = block->Readonly();
    entry->FActivateUNDO = block->ActivateUNDO();
    entry->FIndex = block->Index();
    TParagraph* last = nullptr;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
        TParagraph* copy = block->CopyParagraphTree(p);
        // The block goes: the copy must not point to it.
        copy->SetRTFData(nullptr, copy->RTFProps());
        copy->prop.erase(paprIsSelected);
        if (last)
            last->SetNextPar(copy);
        else
            entry->FText = copy;
        last = copy;
    }
    return entry;
}

std::unique_ptr<TWPBlockUndoObject> TWPBlockUndoObject::Removing(TWPRTFDataCollectionBase* doc,
                                                                 int32_t blockID) {
    std::unique_ptr<TWPBlockUndoObject> entry(new TWPBlockUndoObject());
    entry->FDoc = doc;
    entry->SetSource(doc);
    entry->SetOperation(undoCustom);
    entry->FRemoveID = blockID;
    return entry;
}

void TWPBlockUndoObject::RecordRemoval(TWPRTFDataCollectionBase* doc, TWPRTFDataBlock* block) {
    // Must run while the block still stands in the document, since Restoring reads its settings
    // and text.
    if (!doc || !block || !doc->Verify(block) || doc->UndoLocked()) return;
    TWPUndoStack* stack = doc->UndoStack();
    if (stack->Locked(doc)) return;
    // During undo or redo the flags stay as they are, so FInSaveForRedo still picks the list for
    // the save below.
    if (!doc->FInUNDO && !doc->FInRedo) {
        // A normal edit: what was undone can no longer be redone.
        if (doc->FLastWasUNDO || stack->CanRedo()) stack->NewUndoBreak();
        doc->FLastWasUNDO = false;
        doc->FInSaveForRedo = false;
    }
    stack->Save(doc->FInSaveForRedo, Restoring(doc, block));
}

void TWPBlockUndoObject::Apply() {
    TWPRTFDataCollectionBase* doc = FDoc;
    if (!doc) return;
    TWPUndoStack* stack = doc->UndoStack();
    // While undoing, the opposite step goes to the redo list, and back.
    const bool toRedo = !doc->FInRedo;
    doc->FInsertedSomething = true;
    if (FRemoveID > 0) {
        TWPRTFDataBlock* block = doc->FindItemID(FRemoveID);
        if (!block) return;
        // The copy has to be taken before DeleteRTFData, which ends the block it is read from.
        if (doc->_ActivateRedo) stack->Save(toRedo, Restoring(doc, block));
        doc->DeleteRTFData(block);
    } else {
        TWPRTFDataBlock* block = doc->Append(FKind, FRange, FName, FSectionID);
        block->SetStyleNr(FStyleNr);
        block->SetReadonly(FReadonly);
        if (FIndex >= 0) block->SetIndex(FIndex);
        TParagraph* text = FText;
        // The text passes to the block; clearing FText keeps the destructor from freeing
        // paragraphs now in use.
        FText = nullptr;
        block->SetFirstPar(text);
        block->SetActivateUNDO(FActivateUNDO);
        // The id comes from the block just made, so the opposite entry finds this one.
        if (doc->_ActivateRedo) stack->Save(toRedo, Removing(doc, block->id()));
    }
    doc->FUndoMustReformat = true;
}

} // namespace verbora
