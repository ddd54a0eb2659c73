// The editor's commands that change the structure of the table at the
// cursor or of the selected cells. Each saves the whole (outermost) table
// for undo first and then changes the tree with recording off, so that one
// undo step puts back exactly the tree it started from. A command that
// removes a top-level table records it for re-insertion instead, since a
// saved table would otherwise be written back over whatever follows it.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_table_commands_p.h"

#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/border_flags.h"

#include <algorithm>

namespace verbora {

using table_commands::CellWidthTw;
using table_commands::EnclosingCell;
using table_commands::FirstLeaf;
using table_commands::LastLeaf;
using table_commands::RecordingOff;
using table_commands::UndoLevelGuard;

namespace {

bool IsSelectedCell(const TParagraph* p) {
    return p && p->prop.contains(paprCellIsSelected);
}

// The row's cell at `index`, nullptr beyond its end.
TParagraph* CellAt(TParagraph* row, int32_t index) {
    TParagraph* c = row ? row->ChildPar() : nullptr;
    for (int32_t i = 0; c && i < index; ++i)
        c = c->NextPar();
    return c;
}

int32_t IndexInParent(const TParagraph* p) {
    int32_t i = 0;
    for (const TParagraph* q = p->PrevPar(); q; q = q->PrevPar())
        ++i;
    return i;
}

// Horizontal merging of the selected cells; true when any pair merged.
bool CombineSelectedCells(TWPRTFDataCursor* cur, bool keepMergedColumn) {
    std::vector<TParagraph*> cells = cur->GetSelectedCells(true, false);
    bool merged = false;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        TParagraph* c = *it;
        if (!IsSelectedCell(c->NextPar())) continue;
        // The cell that goes away must not hold the cursor.
        cur->active_paragraph = c;
        cur->active_posinpar = 0;
        c->MergeCell(keepMergedColumn);
        merged = true;
    }
    return merged;
}

// Vertical merging of the selected cells into the first selected row.
bool CombineSelectedCellsVertically(TWPRTFDataCursor* cur) {
    std::vector<TParagraph*> cells = cur->GetSelectedCells(false, false);
    if (cells.empty()) return false;
    TParagraph* first = cells.front();
    TParagraph* targetRow = first->ParentPar();
    TParagraph* table = targetRow ? targetRow->ParentPar() : nullptr;
    if (!targetRow || !table) return false;
    const int32_t targetNr = IndexInParent(targetRow);
    bool changed = false;
    for (TParagraph* c : cells) {
        TParagraph* row = c->ParentPar();
        if (row == targetRow) {
            if (!c->prop.contains(paprRowMergeFirst)) changed = true;
            c->prop.insert(paprRowMergeFirst);
            c->prop.insert(paprMustInit);
            continue;
        }
        // Only cells below the target row in the same table continue it.
        if (!row || row->ParentPar() != table || IndexInParent(row) < targetNr) continue;
        if (!c->prop.contains(paprRowMerge)) changed = true;
        c->prop.insert(paprRowMerge);
        c->prop.insert(paprMustInit);
        if (c->IsEmpty()) continue;
        TParagraph* target = CellAt(targetRow, IndexInParent(c));
        if (!target) continue;
        TParagraph* moved = target->AppendChild();
        if (c->CharCount > 0) c->CopyChar(0, c->CharCount, moved, 0);
        if (TParagraph* kids = c->ChildPar()) target->SetLastChild(kids->UnlinkParagraphList());
        if (cur->active_paragraph && cur->active_paragraph->HasParent(c)) {
            cur->active_paragraph = c;
            cur->active_posinpar = 0;
        }
        c->ClearText(true);
        c->CellSelectionRemove();
        target->prop.insert(paprMustInit);
        changed = true;
    }
    TParagraph* last = cells.back();
    if (last != first && (last->AGetDef(WPAT_BorderFlags, 0) & kBorderBottom)) {
        first->ASetAdd(WPAT_BorderFlags, kBorderBottom);
        for (uint8_t code : {WPAT_BorderWidthB, WPAT_BorderColorB, WPAT_BorderTypeB}) {
            int32_t v = 0;
            if (last->AGet(code, v)) first->ASetNeutral(code, v);
        }
        changed = true;
    }
    return changed;
}

// Whether `cell` starts a vertical merge or the cell below continues one.
// One cell command on the cursor's table: one undo level holding a copy of
// the table, the change itself unrecorded; a change is laid out again.
template <class Change>
bool ChangeCursorTable(TWPCustomRtfEdit* edit, TWPRTFDataCollectionBase* doc, Change&& change) {
    const bool undo = edit->EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    if (undo) doc->UndoBufferSaveCurrentTable(wputChangeTable);
    RecordingOff off(doc);
    const bool changed = change();
    if (changed) {
        edit->DelayedReformat();
        edit->ChangeApplied();
    }
    return changed;
}

bool IsVerticallyMerged(TParagraph* cell) {
    if (cell->prop.contains(paprRowMergeFirst)) return true;
    TParagraph* below =
        cell->ParentPar() ? CellAt(cell->ParentPar()->NextPar(), IndexInParent(cell)) : nullptr;
    return below && below->prop.contains(paprRowMerge);
}

// Ends the vertical merges that start or run through `cell`.
bool SplitCellVertically(TParagraph* cell) {
    bool changed = false;
    if (cell->prop.contains(paprRowMergeFirst)) {
        cell->prop.erase(paprRowMergeFirst);
        cell->prop.insert(paprMustInit);
        changed = true;
    }
    const int32_t col = IndexInParent(cell);
    for (TParagraph* r = cell->ParentPar() ? cell->ParentPar()->NextPar() : nullptr; r;
         r = r->NextPar()) {
        TParagraph* below = CellAt(r, col);
        if (!below || !below->prop.contains(paprRowMerge)) break;
        below->prop.erase(paprRowMerge);
        below->prop.insert(paprMustInit);
        changed = true;
    }
    return changed;
}

// A cell copied from one that a merge covers, and no longer covered: it
// takes the style, frame, padding, shading and alignment of the cell that
// covers the merge, which is what showed in its place. What it has of its
// own stays (a web page's covered cells have none: the new cell stood without
// lines or padding, its text at the cell's edge).
void TakeLookOfCoveringCell(TParagraph* cell, TParagraph* row, int32_t col) {
    TParagraph* covering = nullptr;
    for (TParagraph* r = row; r && !covering; r = r->PrevPar()) {
        TParagraph* c = CellAt(r, col);
        if (!c) return;
        if (!c->prop.contains(paprRowMerge)) covering = c;
    }
    if (!covering) return;
    if (cell->Style() == 0 && covering->Style() != 0) cell->ASetBaseStyle(covering->Style());
    const auto take = [&](uint8_t code) {
        int32_t v = 0;
        if (!cell->AHasAttrib(code) && covering->AGet(code, v)) cell->ASet(code, v);
    };
    take(WPAT_VertAlignment);
    for (uint8_t code = WPAT_PaddingLeft; code <= WPAT_PaddingBottom; ++code)
        take(code);
    for (uint8_t code = WPAT_BGColor; code <= WPAT_ShadingType; ++code)
        take(code);
    for (uint8_t code = WPAT_BorderTypeL; code <= WPAT_PaddingAll; ++code)
        take(code);
    for (uint8_t code = WPAT_CellSpaceL; code <= WPAT_CellSpaceB; ++code)
        take(code);
}

// Undo for a table that goes away as a whole: a top-level table is
// recorded for re-insertion with the cursor; a nested one is restored with
// the table around the cursor.
void SaveRemovedTable(TWPRTFDataCollectionBase* doc, TWPRTFDataCursor* cur, TParagraph* table) {
    if (table->ParentPar()) {
        doc->UndoBufferSaveCurrentTable(wputDeleteText);
    } else {
        doc->UndoBufferSaveTo(cur->active_paragraph, wpuStoreCursorPos, wputDeleteText);
        doc->UndoBufferSaveTo(table, wpuInsertPar, wputDeleteText);
    }
}

// A block always holds a paragraph. When a command removed the last one,
// the empty paragraph the block makes in its place is recorded, so that
// undo takes it away again before the table comes back; the cursor goes
// there. Call with recording on.
void RefillEmptyBlock(TWPRTFDataCollectionBase* doc, TWPRTFDataBlock* block, TWPRTFDataCursor* cur,
                      bool undo) {
    if (!block || block->_FFirstPar()) return;
    TParagraph* par = block->FirstPar();
    if (undo) doc->UndoBufferSaveTo(par, wpuDeletePar, wputDeleteText);
    cur->MoveTo(par, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Rows

bool TWPCustomRtfEdit::InsertRowAt(bool Above) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* row = cur ? TableRow() : nullptr;
    if (!row || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    cur->HideSelection();
    TParagraph* made = nullptr;
    {
        const bool undo = EditOptions().contains(wpActivateUndo);
        UndoLevelGuard level(doc, undo);
        if (undo) doc->UndoBufferSaveCurrentTable(wputChangeTable);
        RecordingOff off(doc);
        // The cells with their attributes and paragraph styles (the style may
        // give the text its font and size), without text or paragraphs
        // inside: the new row looks like the row it was made from.
        made = row->Duplicate(false, false, Above, TWPParCopyModes{wpParCopyStyles});
        // A vertical merge goes on through the new row exactly when the row
        // after it continues the merge; a merge never starts anew in the
        // copy, or it would cut the merge it was copied from in two.
        TParagraph* after = made->NextPar();
        int32_t i = 0;
        for (TParagraph* c = made->ChildPar(); c; c = c->NextPar(), ++i) {
            c->prop.erase(paprCellIsSelected);
            c->prop.erase(paprIsSelected);
            c->prop.erase(paprRowMergeFirst);
            TParagraph* below = CellAt(after, i);
            if (below && below->prop.contains(paprRowMerge)) {
                c->prop.insert(paprRowMerge);
            } else if (c->prop.contains(paprRowMerge)) {
                c->prop.erase(paprRowMerge);
                TakeLookOfCoveringCell(c, row, i);
            }
        }
        DoNewTableRow(made);
    }
    cur->MoveTo(made->ChildPar() ? made->ChildPar() : made, 0);
    cur->GetCharAttr(tsIgnore);
    DelayedReformat();
    ChangeApplied();
    return true;
}

bool TWPCustomRtfEdit::InsertRowAbove() {
    return InsertRowAt(true);
}

bool TWPCustomRtfEdit::DeleteRow() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* row = cur ? TableRow() : nullptr;
    TParagraph* table = row ? row->ParentPar() : nullptr;
    if (!row || !table || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataBlock* block = cur->RTFData();
    cur->HideSelection();
    const bool undo = EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    const bool onlyRow = !row->NextPar() && !row->PrevPar();
    if (onlyRow) {
        // The whole table goes: the cursor to the end of the paragraph
        // before it, else to the first paragraph.
        TParagraph* before = LastLeaf(table->PrevPar());
        if (!before) before = table->NextPar() ? FirstLeaf(table->NextPar()) : table->ParentPar();
        if (undo) SaveRemovedTable(doc, cur, table);
        {
            RecordingOff off(doc);
            if (before) {
                cur->MoveTo(before, before->CharCount);
            } else {
                cur->active_paragraph = nullptr;
            }
            table->DeleteParagraph();
        }
        if (!before) RefillEmptyBlock(doc, block, cur, undo);
    } else {
        if (undo) doc->UndoBufferSaveCurrentTable(wputDeleteText);
        RecordingOff off(doc);
        TParagraph* firstCell = row->ChildPar();
        const bool carryBottom = !row->NextPar() && firstCell &&
                                 (firstCell->AGetDef(WPAT_BorderFlags, 0) & kBorderBottom);
        TParagraph* targetRow = row->NextPar() ? row->NextPar() : row->PrevPar();
        TParagraph* target = targetRow->ChildPar() ? targetRow->ChildPar() : targetRow;
        cur->MoveTo(target, 0);
        // A cell of this row merged down: its part in the next row becomes
        // a cell of its own (else it would join the cell above this row).
        if (TParagraph* below = row->NextPar()) {
            TParagraph* above = row->ChildPar();
            for (TParagraph* c = below->ChildPar(); c && above;
                 c = c->NextPar(), above = above->NextPar())
                if (c->prop.contains(paprRowMerge) && !above->prop.contains(paprRowMerge))
                    c->prop.erase(paprRowMerge);
        }
        row->DeleteParagraph();
        table->prop.insert(paprMustInit);
        if (carryBottom)
            for (TParagraph* c = targetRow->ChildPar(); c; c = c->NextPar())
                c->ASetAdd(WPAT_BorderFlags, kBorderBottom);
    }
    cur->GetCharAttr(tsIgnore);
    DelayedReformat();
    ChangeApplied();
    return true;
}

// ---------------------------------------------------------------------------
// Columns and cells

bool TWPCustomRtfEdit::DeleteColumn() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* cell = cur ? TableCell() : nullptr;
    if (!cell || !cur->SelectThisColumn(false, cell)) return false;
    if (!Changing()) {
        cur->HideSelection();
        return false;
    }
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TParagraph* table = cell->ParentPar()->ParentPar();
    std::vector<TParagraph*> cells = cur->GetSelectedCells(true, false);
    cur->HideSelection();
    // When every row loses its last cell the table itself goes away.
    bool wholeTable = true;
    for (TParagraph* r = table->ChildPar(); r && wholeTable; r = r->NextPar())
        for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
            if (std::find(cells.begin(), cells.end(), c) == cells.end()) {
                wholeTable = false;
                break;
            }
    const bool undo = EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    if (undo) {
        if (wholeTable)
            SaveRemovedTable(doc, cur, table);
        else
            doc->UndoBufferSaveCurrentTable(wputDeleteText);
    }
    TWPRTFDataBlock* block = cur->RTFData();
    {
        RecordingOff off(doc);
        if (TParagraph* n = cell->NextPar()) {
            cur->MoveTo(n, 0);
        } else if (TParagraph* p = cell->PrevPar()) {
            cur->MoveTo(p, 0);
        } else if (TParagraph* before = LastLeaf(table->PrevPar())) {
            cur->MoveTo(before, before->CharCount);
        } else if (TParagraph* after = FirstLeaf(table->NextPar())) {
            cur->MoveTo(after, 0);
        } else if (TParagraph* parent = table->ParentPar()) {
            cur->MoveTo(parent, 0);
        } else {
            cur->active_paragraph = nullptr;
        }
        bool deleted = false;
        for (TParagraph* c : cells) {
            TParagraph* neighbour = c->NextPar() ? c->NextPar() : c->PrevPar();
            int32_t v = 0;
            if (neighbour && c->AGet(WPAT_COLWIDTH_PC, v)) {
                neighbour->ASet(WPAT_COLWIDTH_PC, neighbour->AGetDef(WPAT_COLWIDTH_PC, 0) + v);
            } else if (neighbour && c->AGet(WPAT_COLWIDTH, v)) {
                neighbour->ASet(WPAT_COLWIDTH, CellWidthTw(neighbour) + v);
                neighbour->ADel(WPAT_COLWIDTH_PC);
            }
            if (neighbour) neighbour->prop.insert(paprMustInit);
            c->DeleteParagraph();
            deleted = true;
        }
        if (!deleted) return false;
        table->ValidateTable();
    }
    if (!cur->active_paragraph) RefillEmptyBlock(doc, block, cur, undo);
    DelayedReformat();
    ChangeApplied();
    return true;
}

bool TWPCustomRtfEdit::InsertColumn(bool Before) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->SelectThisColumn(false)) return false;
    // Every selected cell is to be split here, merged or not; the switch
    // comes back however the split ends.
    struct RestoreOptions {
        TWPCustomRtfEdit* e;
        TWPEditOptionsEx saved;
        ~RestoreOptions() { e->SetEditOptionsEx(saved); }
    } restore{this, EditOptionsEx()};
    TWPEditOptionsEx options = restore.saved;
    options.erase(wpAllowSplitOfCombinedCellsOnly);
    SetEditOptionsEx(options);
    const bool split = SplitCells(Before);
    cur->HideSelection();
    // A refused split is no inserted column.
    return split;
}

bool TWPCustomRtfEdit::SplitCells(bool Before) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TParagraph* cell = TableCell();
    std::vector<TParagraph*> cells;
    const bool fromSelection = cur->IsSelected() || !cell;
    if (fromSelection)
        cells = cur->GetSelectedCells(true, true);
    else
        cells.push_back(cell);
    if (cells.empty()) return false;
    TWPSplitCellMode mode;
    if (EditOptionsEx().contains(wpAllowSplitOfCombinedCellsOnly))
        mode.insert(wpOnlySplitMergedCells);
    return ChangeCursorTable(this, doc, [&] {
        bool split = false;
        for (TParagraph* c : cells) {
            const int32_t at = fromSelection && Before ? 0 : c->CharCount;
            if (c->SplitCell(at, mode)) split = true;
        }
        return split;
    });
}

bool TWPCustomRtfEdit::CombineCells() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || cur->GetSelectedCells(true, false).empty() || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    return ChangeCursorTable(this, doc, [&] {
        return CombineSelectedCells(cur, EditOptionsEx().contains(wpKeepCellsWhenCombiningCells));
    });
}

bool TWPCustomRtfEdit::CombineCellsVertically() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || cur->GetSelectedCells(false, false).empty() || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    return ChangeCursorTable(this, doc, [&] { return CombineSelectedCellsVertically(cur); });
}

bool TWPCustomRtfEdit::SplitCellsVertically() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur) return false;
    std::vector<TParagraph*> cells;
    if (cur->IsSelected()) {
        cells = cur->GetSelectedCells(false, false);
    } else if (TParagraph* cell = TableCell()) {
        cells.push_back(cell);
    }
    // Nothing to split records no undo step either.
    if (std::none_of(cells.begin(), cells.end(), IsVerticallyMerged) || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // Recorded also for the single cell at the cursor: without it the step
    // could not be undone.
    return ChangeCursorTable(this, doc, [&] {
        bool changed = false;
        for (TParagraph* c : cells)
            changed = SplitCellVertically(c) || changed;
        return changed;
    });
}

bool TWPCustomRtfEdit::CombineCellsVertHorz() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    int32_t spos = 0, epos = 0;
    TParagraph* sp = cur ? cur->GetBlockStart(spos) : nullptr;
    TParagraph* ep = cur ? cur->GetBlockEnd(epos) : nullptr;
    if (!sp || !ep || sp == ep || !EnclosingCell(sp) || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    return ChangeCursorTable(this, doc, [&] {
        const bool merged =
            CombineSelectedCells(cur, EditOptionsEx().contains(wpKeepCellsWhenCombiningCells));
        const bool vertical = CombineSelectedCellsVertically(cur);
        return merged || vertical;
    });
}

// ---------------------------------------------------------------------------
// Whole tables

bool TWPCustomRtfEdit::DeleteTable() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* table = cur ? Table() : nullptr;
    if (!table || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataBlock* block = cur->RTFData();
    cur->HideSelection();
    TParagraph* target = FirstLeaf(table->NextPar());
    int32_t targetPos = 0;
    if (!target) {
        target = LastLeaf(table->PrevPar());
        targetPos = target ? target->CharCount : 0;
    }
    if (!target) target = table->ParentPar();
    const bool undo = EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    if (undo) SaveRemovedTable(doc, cur, table);
    {
        RecordingOff off(doc);
        if (target)
            cur->MoveTo(target, targetPos);
        else
            cur->active_paragraph = nullptr;
        table->DeleteParagraph();
    }
    if (!target) RefillEmptyBlock(doc, block, cur, undo);
    DelayedReformat();
    ChangeApplied();
    return true;
}

bool TWPCustomRtfEdit::CombineTables() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* table = cur ? Table() : nullptr;
    TParagraph* next = table ? table->NextPar() : nullptr;
    if (!next || next->ParagraphType() != wpIsTable || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    const bool undo = EditOptions().contains(wpActivateUndo);
    UndoLevelGuard level(doc, undo);
    if (undo) {
        doc->UndoBufferSaveCurrentTable(wputChangeTable);
        // The following tables are deleted by the join; a nested one is
        // inside the saved table already. Undo re-inserts in the reverse
        // order of recording, so the last table is recorded first and each
        // one finds its place behind the one before it.
        if (!table->ParentPar()) {
            std::vector<TParagraph*> following;
            for (TParagraph* t = next; t && t->ParagraphType() == wpIsTable; t = t->NextPar())
                following.push_back(t);
            for (auto it = following.rbegin(); it != following.rend(); ++it)
                doc->UndoBufferSaveTo(*it, wpuInsertPar, wputChangeTable);
        }
    }
    int32_t joins = 0;
    {
        RecordingOff off(doc);
        joins = FMemo->CombineAdjacentTables(nullptr, true);
    }
    if (joins <= 0) return false;
    DelayedReformat();
    ChangeApplied();
    return true;
}

bool TWPCustomRtfEdit::SplitRow(TWPSplitRowMode mode) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* cell = cur ? TableCell() : nullptr;
    if (!cell || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TParagraph* after = cell->NextPar();
    TParagraph* made = nullptr;
    {
        const bool undo = EditOptions().contains(wpActivateUndo);
        UndoLevelGuard level(doc, undo);
        if (undo) doc->UndoBufferSaveCurrentTable(wputChangeTable);
        RecordingOff off(doc);
        made = cell->SplitRow(mode);
    }
    if (!made) return false;
    TParagraph* target = mode.contains(wpOnlyMoveOneCell) && after ? after : made;
    cur->MoveTo(target, 0);
    DelayedReformat();
    ChangeApplied();
    return true;
}

bool TWPCustomRtfEdit::SplitTable() {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* row = cur ? TableRow() : nullptr;
    if (!row || !row->NextPar() || !row->ParentPar() || !Changing()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TParagraph* table = row->ParentPar();
    TParagraph* made = nullptr;
    {
        const bool undo = EditOptions().contains(wpActivateUndo);
        UndoLevelGuard level(doc, undo);
        if (undo) doc->UndoBufferSaveCurrentTable(wputChangeTable);
        {
            RecordingOff off(doc);
            made = row->SplitTable(false);
        }
        // Undo removes the new table before it puts the old one back.
        if (undo && made && !table->ParentPar()) doc->UndoBufferSaveTo(made, wpuDeletePar, wputAny);
    }
    if (!made) return false;
    cur->MoveTo(FirstLeaf(made), 0);
    DelayedReformat();
    ChangeApplied();
    return true;
}

// ---------------------------------------------------------------------------
// Selecting parts of the table

bool TWPCustomRtfEdit::SelectThisRow() {
    return FMemo->HasData() && FMemo->Cursor()->SelectThisRow(false);
}

bool TWPCustomRtfEdit::SelectThisColumn() {
    return FMemo->HasData() && FMemo->Cursor()->SelectThisColumn(false);
}

bool TWPCustomRtfEdit::SelectThisCell() {
    return FMemo->HasData() && FMemo->Cursor()->SelectThisCell(false);
}

bool TWPCustomRtfEdit::SelectThisTable() {
    return FMemo->HasData() && FMemo->Cursor()->SelectThisTable();
}

void TWPCustomRtfEdit::GetSelectedCells(std::vector<TParagraph*>* All,
                                        std::vector<TParagraph*>* Outer) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block) return;
    for (TParagraph* t = block->_FFirstPar(); t; t = t->NextPar()) {
        if (t->ParagraphType() != wpIsTable) continue;
        for (TParagraph* r = t->ChildPar(); r; r = r->NextPar()) {
            TParagraph* c = r->ChildPar();
            while (c && !IsSelectedCell(c))
                c = c->NextPar();
            bool firstInRow = true;
            for (; c; c = c->NextPar()) {
                if (!IsSelectedCell(c)) continue;
                if (All) All->push_back(c);
                if (Outer && (firstInRow || !IsSelectedCell(c->NextPar()))) Outer->push_back(c);
                firstInRow = false;
            }
        }
    }
}

} // namespace verbora
