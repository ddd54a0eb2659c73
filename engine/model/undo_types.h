#pragma once
// The vocabulary of every undo recording call: what an entry stores and the
// user-visible kind of the action.

namespace verbora {

enum TWPUndoType : int {
    wpuUndefined,
    wpuStoreCursorPos,
    wpuReplaceParText,
    wpuReplaceCompleteText,
    wpuReplaceParTotal,
    wpuUpdateAttr,
    wpuUpdatePROP,
    wpuUpdateBaseStyle,
    wpuUpdateTextStyleAttr,
    wpuDeletePar,
    wpuInsertPar,
    wpuSetObjectData,
    wpuSwapWithNext,
    wpuStoreSectionID,
    wpuReplaceCompleteTextDontCopy,
    wpuStoreCursorPosAbsoluteIndex,
};

enum TWPUndoKind : int {
    wputNone,
    wputAny,
    wputInput,
    wputDeleteText,
    wputChangeAttributes,
    wputChangeIndent,
    wputChangeSpacing,
    wputChangeAlignment,
    wputChangeTabs,
    wputChangeBorder,
    wputDeleteSelection,
    wputDragAndDrop,
    wputPaste,
    wputInsertObject,
    wputChangeObject,
    wputDeleteObject,
    wputChangeTable,
    wputChangeStyleSheet,
    wputRedo,
    wputMargin,
    wputReplace,
};

enum TWPUndoMode : int { wpNoUndoRecording, wpRecordForUndo, wpRecordForRedo };

} // namespace verbora
