// One entry of the undo stack: its description, how it is applied and when
// it may swallow a newer entry.
#include "engine/model/undo_stack.h"

#include <QBuffer>

#include <typeinfo>

namespace verbora {

TWPUndoObject::TWPUndoObject() = default;

TWPUndoObject::~TWPUndoObject() {
    // An entry leaves its list when it is freed, so the lists never hold a
    // dangling pointer, whoever frees it.
    if (FOwner) FOwner->DetachEntry(this);
}

QString TWPUndoObject::GetDescription() const {
    switch (FOperation) {
    case undoCheckpoint:
        return QString::fromUtf16(kUndoDescCheckpoint);
    case undoCharInput:
        return QString::fromUtf16(kUndoDescDeletion);
    case undoCharDelete:
        return QString::fromUtf16(kUndoDescInput);
    case undoReplaceString:
        return QString::fromUtf16(kUndoDescTextChange);
    case undoReplaceInteger:
    case undoReplaceStream:
        return QString::fromUtf16(kUndoDescDataChange);
    case undoCustomSkip:
        return QString::fromUtf16(kUndoDescSetPosition);
    case undoCustom:
    case undoSnapshot:
        break;
    }
    return QString::fromUtf16(kUndoDescChange);
}

void TWPUndoObject::Apply() {
    if (FOperation == undoCheckpoint) return;
    TWPUndoObject* undoObj = this;
    // Events are copied before they are called: a handler may replace or
    // drop the very event that is running.
    if (OnApply) {
        const TWPUndoActionEvent onApply = OnApply;
        onApply(FOwner, this, undoObj);
        if (!undoObj) return;
    }
    // A handler may take the entry out of its stack; the stack itself stays.
    TWPUndoStack* const stack = FOwner;
    if (!stack) return;
    switch (FOperation) {
    case undoReplaceString:
        if (stack->OnUndoStringAction) {
            const TWPApplyStringUndoEvent ev = stack->OnUndoStringAction;
            ev(stack, FSource, undoObj, FID, FText);
        }
        break;
    case undoReplaceInteger:
        if (stack->OnUndoIntegerAction) {
            const TWPApplyIntegerUndoEvent ev = stack->OnUndoIntegerAction;
            ev(stack, FSource, undoObj, FID, FValue);
        }
        break;
    case undoReplaceStream:
        if (FData && stack->OnUndoStreamAction) {
            FData->seek(0);
            const TWPApplyStreamUndoEvent ev = stack->OnUndoStreamAction;
            ev(stack, FSource, undoObj, FID, FData.get());
        }
        break;
    default:
        break;
    }
    if (undoObj && stack->OnApplyUndoAction) {
        const TWPUndoActionEvent ev = stack->OnApplyUndoAction;
        ev(stack, FSource, undoObj);
    }
}

bool TWPUndoObject::CanCombine(const TWPUndoObject* NewUndoObject) const {
    if (!NewUndoObject) return false;
    if (FOwner && FOwner->FUndoBreak) return false;
    return NewUndoObject->FOperation == FOperation && NewUndoObject->FElement == FElement &&
           NewUndoObject->FSource == FSource && NewUndoObject->FID == FID &&
           typeid(*NewUndoObject) == typeid(*this);
}

void TWPUndoObject::SetOwnedObject(std::unique_ptr<UndoPayload> Value) {
    FOwnedObject = std::move(Value);
}

void TWPUndoObject::SetStackObject(std::shared_ptr<UndoPayload> Value) {
    if (Value == FStackObject) return;
    std::shared_ptr<UndoPayload> previous = std::move(FStackObject);
    FStackObject = std::move(Value);
    if (!FOwner) return;
    if (previous) FOwner->ReleaseStackObject(previous);
    if (FStackObject) FOwner->AdoptStackObject(FStackObject);
}

QBuffer* TWPUndoObject::Data() {
    if (!FData) {
        FData = std::make_unique<QBuffer>();
        FData->open(QIODevice::ReadWrite);
    }
    return FData.get();
}

} // namespace verbora
