#include "engine/document/document_collection.h"

#include "engine/model/undo_stack.h"

namespace verbora {

namespace {
// Restores a flag and the blocks' position caches on every way out.
class UndoScope {
public:
    UndoScope(TWPRTFDataCollectionBase& doc, bool& flag) : FDoc(doc), FFlag(flag) {
        Invalidate();
        FFlag = true;
    }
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
} // namespace

TWPUndoStack* TWPRTFDataCollectionBase::UndoStack() {
    if (FGlobalUndoStack) {
        FLocalUndoStack.reset();
        return FGlobalUndoStack;
    }
    if (!FLocalUndoStack) {
        FLocalUndoStack = std::make_unique<TWPUndoStack>();
        FLocalUndoStack->AddUndoLink(this);
    }
    return FLocalUndoStack.get();
}

bool TWPRTFDataCollectionBase::Undo() {
    TWPUndoStack* stack = UndoStack();
    if (stack->Locked(this)) return false;
    bool result = false;
    {
        UndoScope scope(*this, FInUNDO);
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

} // namespace verbora
