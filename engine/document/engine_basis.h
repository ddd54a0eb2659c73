#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages, say whether they
// show a block, and prepare paragraphs for formatting. The engine classes
// derive from this.
#include "platform/enum_set.h"

#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TParagraph;
class TWPRTFEngineBasis;

// Called before a paragraph is initialised: sender (the engine's host, may
// be nullptr), the engine, the block and the paragraph.
using TWPInitializeParEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                                 TWPRTFDataBlock* RTFDataBlock, TParagraph* par)>;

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

    // Prepares characters from_pos to to_pos of `par` for formatting. The
    // base runs the before-initialise events and clears paprMustInit; the
    // painting engine overrides it to measure the characters first (the
    // per-character widths and the paragraph's smallest and natural width).
    virtual void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                               int32_t to_pos);

    // The internal twin runs first.
    TWPInitializeParEvent _InternBeforeInitializePar;
    TWPInitializeParEvent FBeforeInitializePar;
    // The control that hosts the engine; the sender of its events.
    void* FHostControl = nullptr;

private:
    TWPEditOptionsSet FEditOptions;
};

} // namespace verbora
