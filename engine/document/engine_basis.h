#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages, say whether they
// show a block, and prepare paragraphs for formatting. The engine classes
// derive from this.
#include "engine/model/text_obj.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QString>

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
    wpNoAutoWordSelection,
    wpDontSelectCompleteField,
    wpSelectCompleteFieldAlsoWhenInside,
};
using TWPEditOptionsSet = kesto::platform::EnumSet<TWPEditOptions>;

// Further editing switches of an engine: how the caret and the selection
// move.
enum TWPEditOptionsExs : int {
    wpDisableSelection,
    wpAllowCursorInRow,
    wpNoAutoWordStartEndFieldSelection,
    wpRepaintOnFieldMove,
    wpDisableXPosLineUpDown,
};
using TWPEditOptionsEx = kesto::platform::EnumSet<TWPEditOptionsExs>;
enum TWPEditOptionsEx2s : int {
    wpOnlySelectInSameCell,
};
using TWPEditOptionsEx2 = kesto::platform::EnumSet<TWPEditOptionsEx2s>;
// Which kinds of text count as protected, in the order of the option set.
enum TProtectProps : int {
    ppParProtected,
    ppCheckAllText,
    ppAllExceptForEditFields,
    ppNoNewParagraphsInEditFields,
    ppProtected,
    ppHidden,
};
using TProtectProp = kesto::platform::EnumSet<TProtectProps>;
// What may not be done at a position.
enum TWPProtectedModes : int {
    wpNoOverwrite,
    wpNoInsertPar,
    wpNoInsertChar,
    wpNoDeletePar,
    wpNoDeleteChar,
};
using TWPProtectedMode = kesto::platform::EnumSet<TWPProtectedModes>;
inline const TWPProtectedMode WPProtectedAll{wpNoOverwrite, wpNoInsertPar, wpNoInsertChar,
                                             wpNoDeletePar, wpNoDeleteChar};
inline constexpr char WPMsgTooManyEnableProtection[] = "too many EnableProtection()!";

// An edit field is entered (Enter) or left; Abort refuses it.
using TWPEditFieldFocusEvent = std::function<void(void* Sender, const QString& InspName,
                                                  bool Enter, TWPTextObj* FieldObject,
                                                  bool& Abort)>;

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

    // Caret movement, selection and protection: option sets, the field
    // around a position, the order of two positions, what may not be done
    // at a position, repainting (engine_basis_codes.cpp).
    TWPEditOptionsEx EditOptionsEx() const { return FEditOptionsEx; }
    void SetEditOptionsEx(TWPEditOptionsEx value) { FEditOptionsEx = value; }
    TWPEditOptionsEx2 EditOptionsEx2() const { return FEditOptionsEx2; }
    void SetEditOptionsEx2(TWPEditOptionsEx2 value) { FEditOptionsEx2 = value; }
    TProtectProp ProtectedProp() const { return FProtectedProp; }
    void SetProtectedProp(TProtectProp value) { FProtectedProp = value; }
    // The innermost pair object of the checked types open at a position.
    TWPTextObj* OpenCodeAt(TParagraph* Par, int32_t posinpar, TWPTextObjTypes CheckedCodes);
    // tsTRUE when (par1, pos1) comes before or at (par2, pos2), tsFALSE
    // after it, tsIgnore for a missing paragraph or different blocks.
    TThreeState ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                int32_t pos2) const;
    // Protection is off while DisableProtection calls outnumber
    // EnableProtection calls.
    void DisableProtection() { ++_NotingIsProtected; }
    void EnableProtection();
    int32_t NotingIsProtectedCount() const { return _NotingIsProtected; }
    // Protected paragraphs and protected or hidden characters.
    virtual TWPProtectedMode IsProtected(TParagraph* Par, int32_t posinpar,
                                         bool CheckClearSelection);
    // Does nothing here; the paint engine repaints.
    virtual void Repaint() {}
    TWPEditFieldFocusEvent OnEditFieldFocus;

private:
    TWPEditOptionsSet FEditOptions;
    TWPEditOptionsEx FEditOptionsEx;
    TWPEditOptionsEx2 FEditOptionsEx2;
    TProtectProp FProtectedProp;
    int32_t _NotingIsProtected = 0;
};

} // namespace verbora
