#pragma once
// TWPRTFDataCursor: the caret and the selection of a document. A position is
// a pair (paragraph, position in paragraph) inside the cursor's current text
// block. A text selection is an anchor pair and a moving-end pair; a cell
// selection marks its cells with paprIsSelected and paprCellIsSelected and
// counts them. The cursor also keeps a stack of dropped text markers that
// survive edits and paragraph removal. The definitions are split:
//   data_cursor.cpp            life, block and engine, caret, line columns
//   data_cursor_selection.cpp  selection queries and changes, cell selections
//   data_cursor_contents.cpp   what a selection contains, cutting it out
//   data_cursor_markers.cpp    dropped markers and the block's removal hooks
//   data_cursor_move.cpp       placing the caret, character and paragraph steps
//   data_cursor_move_lines.cpp line steps
//   data_cursor_move_select.cpp extending a selection, cell rectangles
//   data_cursor_move_modes.cpp word, line, paragraph, cell, row, column,
//                              table, field and block selection
//   cursor_attr_interfaces.cpp the attribute interfaces; text_finder.cpp the finder
#include "platform/enum_set.h"

#include "engine/model/guarded_text_obj.h"
#include "engine/model/wp_types.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPRTFEngineBasis;
class TWPTextObj;
class TWPAbstractCharParAttrInterface;
class TWPCursorCharAttrInterface;
class TWPSelectedTextAttrInterface;
class TWPCurrentWritingmodeAttrInterface;
class TWPTextFinder;
struct TWPTextStyleApplyRec;

// Engine messages of the cursor.
constexpr int32_t WPMSG_SelectionHidden = 1000;
constexpr int32_t WPMSG_SelectionCleared = 1006;
constexpr int32_t WPMSG_CaretMoved = 1007;
constexpr int32_t WPMSG_SelectionChanged = 1008;
constexpr int32_t WPMSG_CursorBlockChanged = 1020;
constexpr int32_t WPMSG_CaretMovedQuiet = 1025;
constexpr int32_t WPMSG_CaretMovedOwnEngine = 1028;
constexpr int32_t WPMSG_AfterClearSelection = 1039;

// Texts of this class.
inline constexpr char WPMsgFormsLockMismatch[] = "DisableForms/EnableForms calls do not match";

// A dropped text marker: block, paragraph and position kept across edits.
// A marker with no block and no paragraph is empty (going to it detaches the
// cursor from its block); one with a block but no paragraph lost its place.
struct TWPDroppedTextMarkers {
    TWPRTFDataBlock* RTFDataBlock = nullptr;
    int32_t posinpar = 0;
    TParagraph* ThePar = nullptr;
};

// One raw step of a position: forward to the paragraph end, then to the
// next paragraph in walk order at 0; backward likewise. AtEnd tells that no
// step was possible.
bool StepTextPosition(bool Backwards, TParagraph*& Par, int32_t& Pos, bool& AtEnd);

struct TWPNeedRepaintParLin {
    TParagraph* Par = nullptr;
    int32_t lin = 0;
};

enum TWPRTFDataCursorSelectMode { wpSelectUnknown, wpSelectWord, wpSelectLine, wpSelectParagraph };

enum TWPSelectionContent : int {
    wpSelStandardText,
    wpSelParagraphBreaks,
    wpSelTableCells,
    wpSelCompleteTable,
    wpSelCompleteTableRow,
    wpSelAllText,
    wpMergedColumns,
    wpMergedRows,
    wpMergeFields,
    wpHyperlinks,
    wpImages,
};
using TWPSelectionContents = kesto::platform::EnumSet<TWPSelectionContent>;

// What CallForSelectedText reports besides the selected paragraphs.
enum TWPCallForSelectedTextOption : int {
    wpReportParentTables,
    wpReportParentRows,
    wpNotReportParentsOutsideOfSelection,
    wpReportSiblingCells,
    wpReportUniqueCharAttr,
    wpDontReportFirstPar,
    wpDontReportEmptyLastPar,
};
using TWPCallForSelectedTextOptions = kesto::platform::EnumSet<TWPCallForSelectedTextOption>;
// The walk's callbacks; setting Abort ends the walk.
using TWPParCallback = std::function<void(void* Sender, TParagraph* Par, bool IsParent,
                                          int32_t FromChar, int32_t ToChar, bool& Abort)>;
using TWPCharAttrCallback = std::function<void(void* Sender, uint32_t& CharAttrIndex,
                                               TParagraph* Par, int32_t posinpar, bool& Abort)>;
using TWPCharCallback = std::function<void(void* Sender, char16_t& CharItem, TParagraph* Par,
                                           int32_t posinpar, bool& Abort)>;
using TWPTextObjectCallback = std::function<void(void* Sender, TWPTextObj* txtobj, TParagraph* Par,
                                                 int32_t posinpar, bool& Abort)>;

class TWPRTFDataCursor {
public:
    explicit TWPRTFDataCursor(TWPRTFDataCollectionBase* Owner);
    ~TWPRTFDataCursor();
    TWPRTFDataCursor(const TWPRTFDataCursor&) = delete;
    TWPRTFDataCursor& operator=(const TWPRTFDataCursor&) = delete;

    // ------------------------------------------------------------------
    // Document, block and engine (data_cursor.cpp)
    TWPRTFDataCollectionBase* RTFDataCollection() const { return FOwner; }
    TWPRTFDataCollectionBase* DataCollection() const { return FOwner; }
    TWPRTFDataBlock* RTFData() const { return FCursorRTFData; }
    TWPRTFDataBlock* GetRTFData() const { return FCursorRTFData; }
    // Moves the cursor into a block of the document (nullptr: into none).
    // A caret outside the block goes to the start of its first paragraph.
    void SetRTFData(TWPRTFDataBlock* Value);
    TWPRTFEngineBasis* RTFEngine() const { return FRTFEngine; }
    void SetRTFEngine(TWPRTFEngineBasis* engine);
    TParagraph* FirstPar() const;
    void SetFirstPar(TParagraph* par);
    TParagraph* LastPar() const;

    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }
    bool Moved() const { return FMoved; }
    void SetMoved(bool value) { FMoved = value; }
    bool HasFieldSelection() const { return fHasFieldSelection; }
    // A selection made by a drop keeps the kind the selection there had.
    void SetHasFieldSelection(bool value) { fHasFieldSelection = value; }
    bool Inserting() const { return FInserting; }
    void SetInserting(bool value) { FInserting = value; }
    bool NoManualChange() const { return FNoManualChange; }
    void SetNoManualChange(bool value) { FNoManualChange = value; }
    bool SelectText() const { return FSelectText; }
    void SetSelectText(bool value);
    bool LockSelection() const { return FLockSelection; }
    void SetLockSelection(bool value);
    bool DisableTextSelection() const { return FDisableTextSelection; }
    void SetDisableTextSelection(bool value) { FDisableTextSelection = value; }
    TWPRTFDataCursorSelectMode LastSelectMode() const { return FLastSelectMode; }
    void SetLastSelectMode(TWPRTFDataCursorSelectMode value) { FLastSelectMode = value; }
    int32_t Hot_ParID() const { return FHot_ParID; }
    int32_t active_page() const { return _cursor_active_page; }
    void set_active_page(int32_t value) { _cursor_active_page = value; }
    int32_t FormsLock() const { return FFormsLock; }

    // Caret moves. MoveTo puts the caret at (par, posinpar) of par's block
    // (changing the block when par belongs to another block of the
    // document, which drops the selection); the position is clamped to the
    // paragraph. False when moves are refused or par is not the document's.
    // In selection mode the selection is extended to the new caret.
    bool MoveTo(TParagraph* par, int32_t posinpar, bool UpdateScreen = true,
                bool MouseMove = false);

    // Position properties; nil-safe.
    int32_t active_line() const;
    void set_active_line(int32_t lin);
    int32_t cursor_pos() const;
    void set_cursor_pos(int32_t Value);
    int32_t cursor_pos_x() const;
    void set_cursor_pos_x(int32_t Value);
    int32_t block_s_lin() const;
    int32_t block_e_lin() const;
    int32_t block_s_cp() const;
    int32_t block_e_cp() const;
    int32_t position() const;
    void set_position(int32_t Value);
    char16_t Char() const;
    void SetChar(char16_t c);
    bool IsSpace() const;
    bool IsWordDelimiter() const;
    TWPTextObj* ObjAtCP() const;
    void SetObjAtCP(TWPTextObj* obj);
    TWPTextObj* ObjBeforeCP() const;
    void SetObjBeforeCP(TWPTextObj* obj);

    // Attribute interfaces: the character at the caret, the selection, the
    // attributes for new text; CurrAttribute is the selection's while there
    // is one, else the one for new text.
    TWPCursorCharAttrInterface* CurrentCharAttr() const { return FCurrentPar.get(); }
    TWPSelectedTextAttrInterface* SelectedTextAttr() const { return FSelectedText.get(); }
    TWPCurrentWritingmodeAttrInterface* WritingTextAttr() const { return FWritingTextAttr.get(); }
    TWPAbstractCharParAttrInterface* CurrAttribute() const;
    // The finder of the document.
    TWPTextFinder* Finder() const { return FFinder.get(); }
    // Reads the attributes at the caret (at the anchor when the caret is the
    // end of a forward selection) into the document's default attributes.
    // tsTRUE keeps them from being read again until tsFALSE.
    void GetCharAttr(TThreeState Lock = tsIgnore);
    // Remembers the caret as the position GetCharAttr does not read again.
    void LockGetCharAttr(bool LockAtCurrPos);

    // Step one position at a time until the caret stands on an object slot
    // and return that object; without one the caret stays and nullptr is
    // returned. EndTagOfObjAtCP goes to the closing object of the pair at
    // (or before) the caret.
    TWPTextObj* NextObjAtCP();
    TWPTextObj* PrevObjAtCP();
    TWPTextObj* EndTagOfObjAtCP();

    int32_t NextHotId();
    void DisableForms() { ++FFormsLock; }
    void EnableForms();

    // ------------------------------------------------------------------
    // Selection (data_cursor_selection.cpp)
    bool IsSelected(bool IgnoreNullLength = false) const;
    bool IsTextSelected(const TParagraph* Par, int32_t posinpar) const;
    bool InsideSelection(bool or_at_end) const;
    TParagraph* GetBlockStart(int32_t& spos) const;
    TParagraph* GetBlockEnd(int32_t& epos) const;
    int32_t SelLength() const;
    int32_t SelStart() const;
    bool GetSelPosLen(int32_t& pos, int32_t& len) const;
    bool SetSelPosLen(int32_t pos, int32_t len);
    void SelectionExtend(int32_t Count);
    void SelectionShiftStart(int32_t Count);
    // Starts a selection at a position and extends it to another; the
    // paragraphs wholly between the two ends get paprIsSelected.
    // True when a selection existed before.
    bool SelectFromHere(TParagraph* par, int32_t posinpar);
    bool SelectToHere(TParagraph* par, int32_t posinpar, bool MouseMove = false,
                      bool NoAutoSelExtension = false);
    // Makes the given cells (of one block) the cell selection.
    bool SelectCells(const std::vector<TParagraph*>& cells);
    bool HideSelection();
    TWPTextObj* ObjStartSelection() const;
    TWPTextObj* ObjEndSelection() const;
    TWPTextObj* ObjBeforeSelection() const;
    TWPTextObj* ObjAfterSelection() const;
    TWPTextObj* SelectedObject() const;
    void SetSelectedObject(TWPTextObj* Value);
    // A text object of the document is going away.
    void TextObjectUnlinked(TWPTextObj* obj);

    // What the selection holds, the selected cells, cutting it out
    // (data_cursor_contents.cpp).
    TWPSelectionContents SelectionContents() const;
    // The selected cells in document order; the caller owns the list (not
    // the paragraphs).
    std::vector<TParagraph*> GetSelectedCells(bool NoNestedCells, bool NoMergedCols) const;
    // Cuts the selected paragraphs out of the block as one free sibling
    // chain, owned by the caller; nullptr when the ends are not siblings.
    TParagraph* GetSelectedParTree();

    // ------------------------------------------------------------------
    // Dropped markers (data_cursor_markers.cpp). Ids are 1-based.
    int32_t DropMarker();
    int32_t DropMarkerAt(TParagraph* Par, int32_t posinpar);
    int32_t DropMarkerAtSelStart();
    int32_t DropMarkerAtSelEnd();
    bool GotoMarker(bool Collect, int32_t DroppMarkerID);
    bool GotoMarker(int32_t DroppMarkerID) { return GotoMarker(false, DroppMarkerID); }
    void CollectMarker(int32_t DroppMarkerID);
    void CollectAllMarker() { FTextMarkerPos = 0; }
    int32_t DropMarkerPosition(int32_t DroppMarkerID) const;
    bool SelectMarker(int32_t FromMarker, int32_t ToMarker);
    bool SelectMarkerStartLen(int32_t FromMarker, int32_t Length);
    int32_t MarkerCount() const { return FTextMarkerPos; }
    // The marker with that id; an empty record for ids not in use.
    TWPDroppedTextMarkers TextMarker(int32_t id) const;

    // What the block reports while its tree changes.
    // `par` leaves the tree (with its subtree); `nextInWalk` is what follows.
    void ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk);
    // The children of `par` are about to be freed.
    void ChildrenFreeing(TParagraph* par);
    // Text was inserted at fromPos (delta > 0) or the -delta characters
    // before fromPos were deleted (delta < 0): markers behind follow.
    void MoveMarkers(TParagraph* par, int32_t fromPos, int32_t delta);
    void MoveMarkersTo(TParagraph* from, TParagraph* to, int32_t offset);
    // Markers of `from` at or after fromPos move to `to` (a split): their
    // positions drop by fromPos.
    void MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to);
    // Forgets every paragraph reference: caret, selection ends and markers.
    void ForgetParagraphs();

    // ------------------------------------------------------------------
    // Editing through the cursor (data_cursor_edit*.cpp)
    // Walks a range (spar or epar nullptr: the selection) and reports its
    // paragraphs and characters; the callbacks may change what they get.
    void CallForSelectedText(void* Sender, TWPCallForSelectedTextOptions Options,
                             const TWPParCallback& ParCallback,
                             const TWPCharAttrCallback& CharAttCallback,
                             const TWPCharCallback& CharCallBack,
                             const TWPTextObjectCallback& TextObjCallback,
                             TParagraph* spar = nullptr, TParagraph* epar = nullptr,
                             int32_t spos = 0, int32_t epos = 0);
    // The selection as plain text, paragraphs separated by carriage returns.
    QString GetSelText(int32_t Codepage = 0);
    QString GetSelTextW();
    // Applies a change list (count < 0: all of it) to the paragraphs and
    // characters of a range (spar or epar nullptr: the selection).
    void ApplyChangesRec(bool ParAttr, bool CharAttr, int32_t UndoMode,
                         const std::vector<TWPTextStyleApplyRec>& ChangeList,
                         int32_t ChangeListCount = -1, TParagraph* spar = nullptr,
                         TParagraph* epar = nullptr, int32_t spos = 0, int32_t epos = 0);
    bool IsSelectionProtected();
    // Deletes from (par_s, pos_s) to (par_e, pos_e). False when nothing could
    // be deleted; protected text sets _SectionIsProtected.
    bool ClearTextInbetween(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                            bool WithUNDO, bool OverrideProtection);
    bool ClearSelection(bool IfTableEmpty, bool OverrideProtection, bool UpdateCPPosition);
    bool Find(const QString& FindStr, bool FindNext, bool MoveToEnd);

private:
    bool ClearTextInbetweenInner(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                                 bool WithUNDO, bool OverrideProtection, bool& Deleted);
    bool ClearCellSelection(bool UndoSwitch, bool OverrideProtection);

public:
    // ------------------------------------------------------------------
    // Caret movement and select modes (data_cursor_move*.cpp)
    // Before the object, or after it with AfterObject; false for nullptr or
    // an object in no paragraph.
    bool MoveTo(TWPTextObj* txtobj, bool UpdateScreen, bool AfterObject);
    // Character steps; with SkipHidden characters laid out without width do
    // not count.
    bool MoveNext(int32_t Count = 1, bool SkipHidden = false);
    bool MoveBack(int32_t Count = 1, bool SkipHidden = false);
    // One raw step of the caret: no message, no selection, no test.
    bool CPMoveNext();
    bool CPMoveBack();
    bool MoveDownLine();
    bool MoveUpLine();
    bool MoveDownPar();
    bool MoveUpPar();
    // The targets of the paragraph steps, computed without moving.
    bool MoveDownPar(TParagraph*& paragraph, int32_t& posinpar);
    // One paragraph down or up from the caret, over structure nodes.
    bool StepPar(bool down);
    bool MoveUpPar(TParagraph*& paragraph, int32_t& posinpar);
    bool SelectToHere(TWPTextObj* obj, bool MouseMove);
    void SpeedSelectFromTo(TParagraph* FromPar, int32_t frompos, TParagraph* topar, int32_t topos);
    // Word, then sentence, paragraph and cell with ExtendSelection.
    bool SelectWord(TParagraph* Par, int32_t posinpar, bool ExtendSelection);
    void SelectLine();
    void SelectParagraph(TParagraph* Par);
    bool SelectThisCell(bool AddToSelection);
    bool SelectThisRow(bool AddToSelection, TParagraph* cell = nullptr);
    bool SelectThisColumn(bool AddToSelection, TParagraph* cell = nullptr);
    bool SelectThisTable();
    bool SelectThisField();
    bool SelectRow(TParagraph* Par, bool ContinueSelection, bool ToggleSelection);
    bool SelectCell(TParagraph* Par, bool ContinueSelection, bool ToggleSelection);
    void SelectAll(TWPRTFDataBlock* aRTFData = nullptr);

    // ------------------------------------------------------------------
    // Fields the engine reads and writes directly.
    std::vector<TParagraph*> FClearedParList; // cells emptied by the last cell-mode clear
    // Guarded: the object may be freed by any path that deletes text.
    GuardedTextObj FAssignedSelectedObject;
    int32_t FLastCPMove = 0;
    int32_t FMaxPosInLine = 0;
    int32_t FMaxPosInLineX = 0;
    bool FGetCharAttrLock = false;
    TParagraph* FLockedGetCharAttrPar = nullptr;
    int32_t FLockedGetCharAttrPos = 0;
    bool FLastInReport = false;
    bool FMovedToRow = false;
    bool NoMoveToRow = false;
    bool _UseStoredAttr = false;
    bool _ShowCAtLineEnd = false;
    bool _PositionedAtField = false;
    bool _DontCallOnEditFieldFocus = false;
    bool _LockedByCode = false;
    bool _DontCallShowCursor = false;
    bool _SectionIsProtected = false;
    std::vector<TWPNeedRepaintParLin> NeedRepaintParLin;
    int32_t Hot_ParMode = 0;
    TParagraph* Hot_s_par = nullptr;
    TParagraph* Hot_e_par = nullptr;
    int32_t Hot_s_posinpar = 0;
    int32_t Hot_e_posinpar = 0;

    TParagraph* active_paragraph = nullptr;
    TParagraph* block_s_par = nullptr;
    int32_t active_posinpar = 0;
    TParagraph* block_complete_par = nullptr;
    TParagraph* block_e_par = nullptr;
    int32_t block_s_posinpar = 0;
    int32_t block_e_posinpar = 0;
    int32_t block_e_lock_pos = 0;
    int32_t block_s_lock_pos = 0;
    int32_t block_s_lock_storedpos = 0;
    TParagraph* block_e_lock_par = nullptr;
    TParagraph* block_s_lock_par = nullptr;
    bool block_s_lock = false;
    bool block_reverse = false;
    int32_t parblock_count = 0;
    TParagraph* _FMouseSizePar = nullptr;
    GuardedTextObj _FTextObjectUnderMouse;

private:
    void Broadcast(int32_t Code, void* param = nullptr);
    // Clears the selection marks of every paragraph of the block.
    void ClearSelectionFlags();
    // Drops the selection without telling anyone (used while the tree
    // changes).
    void DropSelectionQuietly();
    void PushMarker(const TWPDroppedTextMarkers& m);
    // Marks the paragraphs strictly between the normalised ends.
    void MarkInnerParagraphs();
    void ResetWordLock();
    // One position forward or back, across paragraph ends; false at the end.
    bool StepCaret(bool forward);
    TWPTextObj* StepToObject(bool forward);
    // Movement and selection helpers (data_cursor_move*.cpp).
    bool FieldFocusAllowed(TWPTextObj* leaving, TWPTextObj* entering);
    bool EditFieldTarget(TParagraph*& par, int32_t& pos);
    void RestartSelectionAtField(TWPTextObj* open);
    bool ExtendToFields();
    void ExtendToWords();
    bool SelectCellRectangle(TParagraph* anchorCell, TParagraph* endCell);
    bool RebuildCellSelection(bool cellsOnly);
    void MarkCell(TParagraph* cell);
    // Marks the cell and makes the selection reach to its end (starting at
    // it when nothing is selected yet).
    void ExtendByCell(TParagraph* cell);

    bool FMoved = false;
    bool fHasFieldSelection = false;
    int32_t FFormsLock = 0;
    TWPRTFDataCollectionBase* FOwner;
    TWPRTFDataBlock* FCursorRTFData = nullptr;
    TWPRTFEngineBasis* FRTFEngine = nullptr;
    bool FSelectText = false;
    bool FDisableTextSelection = false;
    bool FLockSelection = false;
    bool FLocked = false;
    bool FNoManualChange = false;
    int32_t FHot_ParID = 1;
    std::vector<TWPDroppedTextMarkers> FTextMarkers;
    int32_t FTextMarkerPos = 0;
    bool FInserting = true;
    TWPRTFDataCursorSelectMode FLastSelectMode = wpSelectUnknown;
    int32_t _cursor_active_page = 0;
    std::unique_ptr<TWPCursorCharAttrInterface> FCurrentPar;
    std::unique_ptr<TWPSelectedTextAttrInterface> FSelectedText;
    std::unique_ptr<TWPCurrentWritingmodeAttrInterface> FWritingTextAttr;
    std::unique_ptr<TWPTextFinder> FFinder;
};

} // namespace verbora
