// Selection queries and changes of the cursor: the normalised ends, lengths
// and absolute positions, selecting by position, the word of a selected
// object, and dropping the selection.
#include "engine/document/data_cursor.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {
// Answers questions about the cursor's selection and changes it. A selection is two stored ends,
// each a paragraph and a position, with block_reverse set when the second end comes first in the
// text, plus marks on the paragraphs between them and parblock_count for selected table cells.
// Queries put the ends in text order, either through GetBlockStart and GetBlockEnd or by swapping
// them on the spot. SetSelPosLen, SelectCells and SetSelectedObject replace the selection and
// normally drop the old one through HideSelection before new ends and marks are written.
bool IsCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable);
}

// Yields null for positions outside 0 to CharCount - 1, so callers can pass an exclusive end, or a
// start minus one, without checking it first.
TWPTextObj* ObjAt(const TParagraph* p, int32_t pos) {
    if (!p || pos < 0 || pos >= p->CharCount) return nullptr;
    return p->GetObjectRef(pos);
}

// The closing object of an opening one: the next closing object with the
// same tag, searched from the opening one onwards within its block.
TWPTextObj* ClosingOf(TWPTextObj* open) {
    TParagraph* par = open ? open->ParentPar() : nullptr;
    if (!par || !open->IsOpening()) return nullptr;
    int32_t from = par->PositionOfObject(open) + 1;
    // The reset of from makes the search begin behind the opening object in its own paragraph but
    // at 0 in each later one. The first closing object with an equal tag wins; nesting is not
    // counted.
    for (TParagraph* p = par; p; p = p->Next(), from = 0)
        for (int32_t i = std::max(from, 0); i < p->CharCount; ++i)
            if (TWPTextObj* o = p->GetObjectRef(i); o && o->IsClosing() && o->Tag() == open->Tag())
                return o;
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------
// Queries

bool TWPRTFDataCursor::IsSelected(bool IgnoreNullLength) const {
    if (parblock_count > 0) return true;
    if (!block_s_par || !block_e_par) return false;
    // Only two ends in the same paragraph can make a null length. Ends in different paragraphs
    // count as a selection even with no character between them, because a paragraph end lies
    // there.
    if (IgnoreNullLength && block_s_par == block_e_par) return block_s_posinpar != block_e_posinpar;
    return true;
}

// Gives the end that comes first in the text. The result may be the enclosing table or a
// neighbouring cell instead of the stored paragraph, so code that moves the stored ends works on
// the block_ fields directly.
TParagraph* TWPRTFDataCursor::GetBlockStart(int32_t& spos) const {
    spos = 0;
    if (!block_s_par || !block_e_par) return nullptr;
    TParagraph* start = block_reverse ? block_e_par : block_s_par;
    TParagraph* other = block_reverse ? block_s_par : block_e_par;
    spos = block_reverse ? block_e_posinpar : block_s_posinpar;
    // When the other end lies inside this very cell, the cell stays the start; the step up to the
    // table below must not happen.
    if (IsCell(start) && other->HasParent(start)) return start;
    // A selection that starts at position 0 of the first cell in a table's first row and ends in
    // another paragraph is reported as starting at the table itself. spos is already 0 here and
    // needs no change.
    if (spos == 0 && parblock_count == 0 && IsCell(start) && start != other && !start->PrevPar()) {
        TParagraph* row = start->ParentPar();
        if (row && row->ParagraphType() == wpIsTableRow && !row->PrevPar() && row->ParentPar() &&
            row->ParentPar()->ParagraphType() == wpIsTable)
            return row->ParentPar();
    }
    // With selected cells the start moves back over marked siblings, so a run of marked cells is
    // covered from its first one.
    if (parblock_count > 0 && IsCell(start))
        while (start->PrevPar() && start->PrevPar()->prop.contains(paprIsSelected))
            start = start->PrevPar();
    return start;
}

// Mirrors GetBlockStart for the later end, but widens only over marked sibling cells and has no
// step up to the table.
TParagraph* TWPRTFDataCursor::GetBlockEnd(int32_t& epos) const {
    epos = 0;
    if (!block_s_par || !block_e_par) return nullptr;
    TParagraph* end = block_reverse ? block_s_par : block_e_par;
    epos = block_reverse ? block_s_posinpar : block_e_posinpar;
    if (parblock_count > 0 && IsCell(end))
        while (end->NextPar() && end->NextPar()->prop.contains(paprIsSelected))
            end = end->NextPar();
    return end;
}

bool TWPRTFDataCursor::IsTextSelected(const TParagraph* Par, int32_t posinpar) const {
    if (!Par || !IsSelected(false)) return false;
    if (Par->RTFDataBlock() != FCursorRTFData) return false;
    // Paragraphs strictly between the ends are recognised by this mark alone; without it the
    // method falls through to false for them. Whoever sets a selection over several paragraphs
    // must therefore set the marks too.
    if (Par->prop.contains(paprIsSelected)) return true;
    int32_t ss = 0, ee = 0;
    const TParagraph* sp = GetBlockStart(ss);
    const TParagraph* ep = GetBlockEnd(ee);
    // The range is half open: with ss 2 and ee 5, positions 2, 3 and 4 are selected and 5 is not.
    if (Par == sp && Par == ep) return ss <= posinpar && posinpar < ee;
    if (Par == sp) return posinpar >= ss;
    if (Par == ep) return posinpar < ee;
    return false;
}

bool TWPRTFDataCursor::InsideSelection(bool or_at_end) const {
    if (IsTextSelected(active_paragraph, active_posinpar)) return true;
    // The half-open test leaves out the position right behind the selected text, so or_at_end
    // accepts it separately.
    return or_at_end && active_paragraph && active_paragraph == block_e_par &&
           active_posinpar == block_e_posinpar;
}

// Walks from start to end and counts one extra for every paragraph end passed. From position 3 in
// a paragraph of 10 characters to position 4 in the next one gives 10 - 3 + 1 + 4 = 12.
int32_t TWPRTFDataCursor::SelLength() const {
    int32_t ss = 0, ee = 0;
    TParagraph* sp = GetBlockStart(ss);
    TParagraph* ep = GetBlockEnd(ee);
    if (!sp || !ep) return 0;
    int64_t len = 0;
    TParagraph* p = sp;
    int32_t from = ss;
    while (p && p != ep) {
        len += int64_t(p->CharCount) - from + 1;
        from = 0;
        p = p->Next();
    }
    if (!p) return 0; // the ends are not in walk order
    len += int64_t(ee) - from;
    // The sum is kept in 64 bits and clamped, so a huge selection gives INT_MAX and a negative sum
    // gives 0.
    return int32_t(std::clamp<int64_t>(len, 0, INT_MAX));
}

int32_t TWPRTFDataCursor::SelStart() const {
    int32_t ss = 0;
    TParagraph* sp = GetBlockStart(ss);
    if (!sp || !FCursorRTFData) return 0;
    return FCursorRTFData->GetPosition(sp, ss);
}

// Takes the length as the difference of two absolute positions, not from the walk in SelLength. An
// empty selection still returns true, with len 0.
bool TWPRTFDataCursor::GetSelPosLen(int32_t& pos, int32_t& len) const {
    pos = len = 0;
    if (!FCursorRTFData || !IsSelected(false)) return false;
    int32_t ss = 0, ee = 0;
    TParagraph* sp = GetBlockStart(ss);
    TParagraph* ep = GetBlockEnd(ee);
    if (!sp || !ep) return false;
    pos = FCursorRTFData->GetPosition(sp, ss);
    len = FCursorRTFData->GetPosition(ep, ee) - pos;
    return true;
}

// ---------------------------------------------------------------------
// Changing the selection

bool TWPRTFDataCursor::SetSelPosLen(int32_t pos, int32_t len) {
    if (!FCursorRTFData) return false;
    if (len == 0) {
        HideSelection();
        set_position(pos);
        return false;
    }
    if (!active_paragraph) {
        active_paragraph = FCursorRTFData->FirstPar();
        active_posinpar = 0;
    }
    // Position 0 with INT_MAX means the whole text: every paragraph is marked, the first and last
    // included, and the cursor stays where it is. HideSelection is skipped here, so leftover cell
    // marks and parblock_count have to be reset by hand.
    if (pos == 0 && len == INT_MAX && FCursorRTFData->_FFirstPar()) {
        parblock_count = 0;
        block_reverse = false;
        block_s_par = FCursorRTFData->_FFirstPar();
        block_s_posinpar = 0;
        TParagraph* last = block_s_par;
        for (TParagraph* p = block_s_par; p; p = p->Next()) {
            p->prop.insert(paprIsSelected);
            p->prop.erase(paprCellIsSelected);
            last = p;
        }
        block_e_par = last;
        block_e_posinpar = last->CharCount;
        Broadcast(WPMSG_SelectionChanged);
        return true;
    }
    HideSelection();
    int32_t spos = 0, epos = 0;
    TParagraph* sp = FCursorRTFData->SetPosition(pos, spos);
    if (!sp) return false;
    TParagraph* ep = nullptr;
    // The sum is formed as double because pos + len could overflow int32_t. With pos 10 and len
    // INT_MAX it is 2147483657, above the limit, so the selection runs to the end of the last
    // paragraph.
    if (double(pos) + double(len) <= 2147483646.0) {
        ep = FCursorRTFData->SetPosition(pos + len, epos);
    } else {
        ep = LastPar();
        epos = ep ? ep->CharCount : 0;
    }
    if (!ep) return false;
    SelectFromHere(sp, spos);
    active_paragraph = sp;
    active_posinpar = spos;
    SelectToHere(ep, epos, false, false);
    return true;
}

// Marks what lies between the ends, leaving out both end paragraphs, whose share is given by their
// positions. The ends must be set and block_reverse correct beforehand, or the walk starts from
// the wrong side.
void TWPRTFDataCursor::MarkInnerParagraphs() {
    TParagraph* sp = block_reverse ? block_e_par : block_s_par;
    TParagraph* ep = block_reverse ? block_s_par : block_e_par;
    if (!sp || !ep || sp == ep) return;
    // A node that contains the end paragraph, such as its table or row, is only partly covered and
    // so stays unmarked.
    for (TParagraph* p = sp->Next(); p && p != ep; p = p->Next())
        if (!ep->HasParent(p)) p->prop.insert(paprIsSelected);
}

bool TWPRTFDataCursor::SelectCells(const std::vector<TParagraph*>& cells) {
    if (cells.empty() || !FCursorRTFData || FLockSelection) return false;
    // All cells are checked before anything changes, so a rejected list leaves the old selection
    // intact.
    for (TParagraph* c : cells)
        if (!IsCell(c) || c->RTFDataBlock() != FCursorRTFData) return false;
    HideSelection();
    // Marking has to follow HideSelection, which would wipe the new marks. The first and last list
    // entries become the ends with block_reverse false, so the list is expected in text order.
    for (TParagraph* c : cells) {
        c->prop.insert(paprIsSelected);
        c->prop.insert(paprCellIsSelected);
    }
    parblock_count = int32_t(cells.size());
    block_s_par = cells.front();
    block_s_posinpar = 0;
    block_e_par = cells.back();
    block_e_posinpar = cells.back()->CharCount;
    block_reverse = false;
    Broadcast(WPMSG_SelectionChanged);
    return true;
}

// Moves the later end by Count within its own paragraph, never into a neighbour. If both ends
// share a paragraph, shrinking stops at the start: start 4, end 7 and Count -5 give 2, which is
// raised to 4.
void TWPRTFDataCursor::SelectionExtend(int32_t Count) {
    TParagraph*& par = block_reverse ? block_s_par : block_e_par;
    int32_t& pos = block_reverse ? block_s_posinpar : block_e_posinpar;
    if (!par) return;
    pos = int32_t(std::clamp<int64_t>(int64_t(pos) + Count, 0, par->CharCount));
    if (Count < 0 && block_s_par == block_e_par) {
        const int32_t start = block_reverse ? block_e_posinpar : block_s_posinpar;
        if (pos < start) pos = start;
    }
}

// The counterpart for the earlier end: it too stays in its paragraph, and moving forward stops at
// the end. Start 4, end 7 and Count 5 give at most 9, lowered to 7.
void TWPRTFDataCursor::SelectionShiftStart(int32_t Count) {
    TParagraph*& par = block_reverse ? block_e_par : block_s_par;
    int32_t& pos = block_reverse ? block_e_posinpar : block_s_posinpar;
    if (!par) return;
    pos = int32_t(std::clamp<int64_t>(int64_t(pos) + Count, 0, par->CharCount));
    if (Count > 0 && block_s_par == block_e_par) {
        const int32_t end = block_reverse ? block_s_posinpar : block_e_posinpar;
        if (pos > end) pos = end;
    }
}

void TWPRTFDataCursor::ClearSelectionFlags() {
    if (!FCursorRTFData) return;
    // Marked nodes are counted wherever their flags change, so the walk ends
    // as soon as no node anywhere carries a mark: a clear without marks costs
    // nothing, and one with marks in this block only stops behind the last.
    // The merge walk relies on it (it clears the selection for every field).
    for (TParagraph* p = FCursorRTFData->_FFirstPar(); p && WPSelectionMarkedNodes() > 0;
         p = p->Next())
        p->prop -= WPSelectionMarks;
}

// Resets marks, ends and cell count together without telling anyone; HideSelection adds the
// broadcasts.
void TWPRTFDataCursor::DropSelectionQuietly() {
    FSelectedText->FNeedReadCA = true;
    ClearSelectionFlags();
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    block_reverse = false;
    parblock_count = 0;
}

bool TWPRTFDataCursor::HideSelection() {
    block_reverse = false;
    fHasFieldSelection = false;
    FLastSelectMode = wpSelectUnknown;
    FSelectText = false;
    if (!FCursorRTFData) {
        block_s_par = block_e_par = nullptr;
        block_s_posinpar = block_e_posinpar = 0;
        parblock_count = 0;
        return false;
    }
    // Must be read before DropSelectionQuietly clears these fields. It keeps a call without a
    // selection from broadcasting, although the mode flags above are reset in either case.
    const bool had = parblock_count > 0 || (block_s_par && block_e_par);
    if (!had) return false;
    DropSelectionQuietly();
    Broadcast(WPMSG_SelectionHidden);
    Broadcast(WPMSG_SelectionChanged);
    return true;
}

// ---------------------------------------------------------------------
// Objects of the selection

TWPTextObj* TWPRTFDataCursor::ObjStartSelection() const {
    if (!block_s_par || !block_e_par) return nullptr;
    return block_reverse ? ObjAt(block_e_par, block_e_posinpar)
                         : ObjAt(block_s_par, block_s_posinpar);
}

TWPTextObj* TWPRTFDataCursor::ObjEndSelection() const {
    if (!block_s_par || !block_e_par) return nullptr;
    // Ends are exclusive, so the last selected object sits one position before the end. An end at
    // 0 gives null; the previous paragraph is not searched.
    return block_reverse ? ObjAt(block_s_par, block_s_posinpar - 1)
                         : ObjAt(block_e_par, block_e_posinpar - 1);
}

TWPTextObj* TWPRTFDataCursor::ObjBeforeSelection() const {
    if (!block_s_par || !block_e_par) return nullptr;
    return block_reverse ? ObjAt(block_e_par, block_e_posinpar - 1)
                         : ObjAt(block_s_par, block_s_posinpar - 1);
}

TWPTextObj* TWPRTFDataCursor::ObjAfterSelection() const {
    if (!block_s_par || !block_e_par) return nullptr;
    return block_reverse ? ObjAt(block_s_par, block_s_posinpar)
                         : ObjAt(block_e_par, block_e_posinpar);
}

TWPTextObj* TWPRTFDataCursor::SelectedObject() const {
    if (!block_s_par || !block_e_par) return nullptr;
    const TParagraph* sp = block_reverse ? block_e_par : block_s_par;
    const TParagraph* ep = block_reverse ? block_s_par : block_e_par;
    const int32_t ss = block_reverse ? block_e_posinpar : block_s_posinpar;
    const int32_t ee = block_reverse ? block_s_posinpar : block_e_posinpar;
    // A selection exactly one position long stands for the object at that position.
    if (sp == ep && ee == ss + 1) return ObjAt(sp, ss);
    TWPTextObj* first = ObjAt(sp, ss);
    TWPTextObj* last = ObjAt(ep, ee - 1);
    // Only the two halves of one pair stand for one object.
    if (first && last && first != last && first->Tag() == last->Tag() && first->IsOpening() &&
        last->IsClosing())
        return first;
    return nullptr;
}

void TWPRTFDataCursor::SetSelectedObject(TWPTextObj* Value) {
    if (Value && Value == SelectedObject()) return;
    // HideSelection does not clear FAssignedSelectedObject, so an object can still be assigned
    // after the selection has gone. It has to be checked here, or its wpobjIsSelected mode would
    // stay set.
    if (!Value && !FAssignedSelectedObject && !IsSelected(false)) return;
    if (FAssignedSelectedObject) {
        TWPTextObjModes m = FAssignedSelectedObject->Mode();
        m.erase(wpobjIsSelected);
        FAssignedSelectedObject->SetMode(m);
        FAssignedSelectedObject = nullptr;
    }
    HideSelection();
    if (!Value) return;
    TParagraph* par = Value->ParentPar();
    const int32_t pos = par ? par->PositionOfObject(Value) : -1;
    // An object outside this cursor's block is not selected, but by now the former selection is
    // already dropped.
    if (!par || pos < 0 || par->RTFDataBlock() != FCursorRTFData) return;
    FAssignedSelectedObject = Value;
    TWPTextObjModes m = Value->Mode();
    m.insert(wpobjIsSelected);
    Value->SetMode(m);
    block_s_par = par;
    block_s_posinpar = pos;
    block_e_par = par;
    block_e_posinpar = pos + 1;
    block_reverse = false;
    // An opening object is selected together with its closing partner and all between them:
    // opening at 3 and closing at 8 in one paragraph give the range 3 to 9. SelectedObject
    // recognises this pair and returns the opening object.
    if (TWPTextObj* close = ClosingOf(Value)) {
        TParagraph* cp = close->ParentPar();
        const int32_t cpos = cp->PositionOfObject(close);
        if (cpos >= 0) {
            block_e_par = cp;
            block_e_posinpar = cpos + 1;
            MarkInnerParagraphs();
        }
    }
    Broadcast(WPMSG_SelectionChanged);
}

// Forgets stored pointers to an object that is leaving the text, so that SetSelectedObject does
// not later call Mode on it. The selection ends are left as they are.
void TWPRTFDataCursor::TextObjectUnlinked(TWPTextObj* obj) {
    if (!obj) return;
    if (FAssignedSelectedObject == obj) FAssignedSelectedObject = nullptr;
    if (_FTextObjectUnderMouse == obj) _FTextObjectUnderMouse = nullptr;
}

} // namespace verbora
