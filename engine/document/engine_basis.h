#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages and say whether
// they show a block. The engine classes derive from this.
#include "platform/enum_set.h"

#include <cstdint>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;

// Editing behaviour of an engine. The document layer reads wpActivateUndo:
// changes made through the cursor are recorded for undo only when the
// cursor's engine asks for it.
enum TWPEditOptions : int {
    wpTableResizing,
    wpTableOneCellResizing,
    wpTableColumnResizing,
    wpTableRowResizing,
    wpClearAttrOnStyleChange,
    wpObjectMoving,
    wpObjectResizingWidth,
    wpObjectResizingHeight,
    wpObjectResizingKeepRatio,
    wpObjectSelecting,
    wpObjectDeletion,
    wpSpreadsheetCursorMovement,
    wpActivateUndo,
    wpActivateUndoHotkey,
    wpMoveCPOnPageUpDown,
};
using TWPEditOptionsSet = kesto::platform::EnumSet<TWPEditOptions>;

class TWPRTFEngineBasis {
public:
    virtual ~TWPRTFEngineBasis() = default;
    // Kept in the engine; an editing engine's constructor gives its own
    // defaults, engines that do not edit (previews, printers) have none.
    virtual TWPEditOptionsSet EditOptions() const { return FEditOptions; }
    void SetEditOptions(TWPEditOptionsSet value) { FEditOptions = value; }

    virtual bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
        (void)RTFDataBlock;
        return false;
    }
    virtual void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) = 0;
    // The document's cursor starts or stops serving this engine.
    virtual void HasCursorOn() {}
    virtual void HasCursorOff() {}

private:
    TWPEditOptionsSet FEditOptions;
};

} // namespace verbora
