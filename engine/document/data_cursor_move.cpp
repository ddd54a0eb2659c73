// Placing the caret and stepping it by characters and paragraphs: the
// table and text-box rules, edit fields under protection, report bands and
// the raw steps the editor uses without side effects.
#include "engine/document/data_cursor.h"

#include "engine/document/data_cursor_move_p.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>

namespace verbora {

using namespace cursor_move;

namespace {
// A node that was unlinked still names its block; the caret must not go
// there. The top ancestor of a linked node is the block's first node or has
// a predecessor (checked without walking the whole top level).
bool LinkedInBlock(const TParagraph* par, const TWPRTFDataBlock* block) {
    const TParagraph* root = par;
    for (int guard = 0; root->ParentPar() && guard < 100000; ++guard)
        root = root->ParentPar();
    return root == block->_FFirstPar() || root->PrevPar() != nullptr;
}

// The first cell of a table or row at any depth, or nullptr.
TParagraph* FirstCellOf(TParagraph* p) {
    // Yields null when a table or row has no children. The guard can also end the loop on a
    // structure node, which is why MoveTo tests the result with IsStructure again.
    for (int guard = 0; p && IsStructure(p) && guard < 10000; ++guard)
        p = p->ChildPar();
    return p;
}

bool Editable(const TWPTextObj* o) {
    return o && o->Mode().contains(wpobjWithinEditable);
}

// The first object marked editable from (par, from) on in walk order, or
// backwards from (par, from) in reverse walk order.
TWPTextObj* FindEditableObject(TParagraph* par, int32_t from, bool forward, int32_t& slotPos,
                               TParagraph*& foundPar) {
    for (TParagraph* p = par; p; p = forward ? p->Next() : p->prev()) {
        // The start position applies to the first paragraph only; further ones are searched from
        // their near edge. A backward search may thus begin at -1, which finds nothing in par and
        // goes on to the paragraph before it.
        if (p != par) from = forward ? 0 : p->CharCount - 1;
        if (!p->HasObjects()) continue;
        if (forward) {
            for (int32_t i = std::max(from, 0); i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); Editable(o)) {
                    slotPos = i;
                    foundPar = p;
                    return o;
                }
        } else {
            for (int32_t i = std::min(from, p->CharCount - 1); i >= 0; --i)
                if (TWPTextObj* o = p->GetObjectRef(i); Editable(o)) {
                    slotPos = i;
                    foundPar = p;
                    return o;
                }
        }
    }
    return nullptr;
}

// A search can meet either tag of a field, and backwards the closing one comes first. The focus
// events and the selection restart work on the opening tag.
TWPTextObj* OpeningOf(TWPTextObj* o) {
    if (!o) return nullptr;
    if (o->IsClosing()) return o->StartTag();
    return o;
}
} // namespace

// ---------------------------------------------------------------------
// Edit fields

bool TWPRTFDataCursor::FieldFocusAllowed(TWPTextObj* leaving, TWPTextObj* entering) {
    // Without a hook, with the hook suppressed, or with no change of field, there is nothing to
    // ask and the move is allowed.
    if (_DontCallOnEditFieldFocus || leaving == entering || !FRTFEngine ||
        !FRTFEngine->OnEditFieldFocus)
        return true;
    bool abort = false;
    void* sender = FRTFEngine->FHostControl;
    // The field being left is asked first. If the host aborts there, the field to be entered gets
    // no event, and either abort refuses the move. A null on either side stands for no field and
    // skips that event.
    if (leaving) FRTFEngine->OnEditFieldFocus(sender, leaving->Name(), false, leaving, abort);
    if (!abort && entering)
        FRTFEngine->OnEditFieldFocus(sender, entering->Name(), true, entering, abort);
    return !abort;
}

void TWPRTFDataCursor::RestartSelectionAtField(TWPTextObj* open) {
    TParagraph* op = open ? open->ParentPar() : nullptr;
    if (!op) return;
    // Read before HideSelection, so that the direction does not depend on what that call does to
    // the block state.
    const bool reversed = block_reverse;
    HideSelection();
    if (reversed) {
        TWPTextObj* close = open->EndTag();
        TParagraph* cp = close ? close->ParentPar() : nullptr;
        if (!cp) return;
        // A reversed selection is anchored at the closing tag and grows towards the field start.
        // The forward one is anchored one past the opening tag, so neither includes the field's
        // own tags.
        block_s_par = cp;
        block_s_posinpar = cp->PositionOfObject(close);
        block_reverse = true;
    } else {
        block_s_par = op;
        block_s_posinpar = op->PositionOfObject(open) + 1;
        block_reverse = false;
    }
    // Only the anchor is set here. With FSelectText on, MoveTo calls SelectToHere after placing
    // the caret, and that supplies the other end.
    block_e_par = nullptr;
    block_e_posinpar = 0;
    FSelectText = true;
}

// Under "everything but edit fields" protection the caret only stands in
// edit fields: a target outside them is replaced by the nearest field in
// the direction of the move. False refuses the move.
bool TWPRTFDataCursor::EditFieldTarget(TParagraph*& par, int32_t& pos) {
    const TWPTextObjTypes mergeFields{wpobjMergeField};
    TWPTextObj* current =
        active_paragraph ? FRTFEngine->OpenCodeAt(active_paragraph, active_posinpar, mergeFields)
                         : nullptr;
    TWPTextObj* target = nullptr;
    int32_t p = pos;
    // A position directly behind a closing tag is counted as part of that field. With the tag at
    // 7, a request for 8 becomes 7, the last place inside.
    TWPTextObj* before = pos > 0 ? par->GetObjectRef(pos - 1) : nullptr;
    if (before && before->IsClosing()) {
        target = before->StartTag();
        p = pos - 1;
    } else {
        target = FRTFEngine->OpenCodeAt(par, pos, mergeFields);
    }
    if (Editable(target)) {
        // Moving within one field raises no focus event and leaves the selection anchor alone. For
        // another field the host is asked first, so a refusal changes neither selection nor
        // target.
        if (target != current) {
            if (!FieldFocusAllowed(current, target)) return false;
            if (FSelectText) RestartSelectionAtField(target);
            if (HasOption(FRTFEngine, wpRepaintOnFieldMove)) Broadcast(WPMSG_SelectionHidden);
        }
        pos = p;
        return true;
    }
    // A caret that stands in no field has none to be kept to, so the requested place is accepted
    // even outside the edit fields.
    if (!current) {
        pos = p;
        return true;
    }
    // The caret leaves its field: look for the next one in the direction of
    // the move.
    const TThreeState dir = FRTFEngine->ParListedBefore(active_paragraph, par, active_posinpar, p);
    TWPTextObj* close = current->EndTag();
    TWPTextObj* found = nullptr;
    TParagraph* foundPar = nullptr;
    int32_t slot = -1;
    // The search starts beyond the field's own closing tag so that it cannot find the same field
    // again. One is added to the slot to stand behind the tag found. Going backwards the slot is
    // used as it is, which puts the caret in front of that tag.
    if (dir == tsTRUE && close && close->ParentPar()) {
        TParagraph* cp = close->ParentPar();
        found = FindEditableObject(cp, cp->PositionOfObject(close) + 1, true, slot, foundPar);
        if (found) slot += 1;
    } else if (TParagraph* op = current->ParentPar()) {
        found = FindEditableObject(op, op->PositionOfObject(current) - 1, false, slot, foundPar);
    }
    if (found) {
        par = foundPar;
        pos = slot;
        FMaxPosInLine = slot;
        FMaxPosInLineX = 0;
        // Tells the line moves that the position was chosen here, so they do not apply their
        // remembered column and pull the caret off the field.
        _PositionedAtField = true;
    } else if (dir == tsTRUE && close && close->ParentPar()) {
        // No field further on: the caret stays at the end inside its field.
        par = close->ParentPar();
        pos = par->PositionOfObject(close);
    } else if (dir == tsFALSE && current->ParentPar()) {
        // Nothing further back: the caret goes to the first place inside its own field, right
        // behind the opening tag.
        par = current->ParentPar();
        pos = par->PositionOfObject(current) + 1;
    } else {
        return false;
    }
    // Tested before the host is asked, so a move that ends where the caret already stands raises
    // no focus events.
    if (par == active_paragraph && pos == active_posinpar) return false;
    if (found) {
        TWPTextObj* entering = OpeningOf(found);
        if (!FieldFocusAllowed(current, entering)) return false;
        if (HasOption(FRTFEngine, wpRepaintOnFieldMove)) Broadcast(WPMSG_SelectionHidden);
        if (FSelectText) RestartSelectionAtField(entering);
    }
    return true;
}

// ---------------------------------------------------------------------
// MoveTo

bool TWPRTFDataCursor::MoveTo(TParagraph* par, int32_t posinpar, bool UpdateScreen,
                              bool MouseMove) {
    // These are reset even when the move is refused below. Callers that need the remembered
    // column, such as the line moves, have to save it before calling and put it back afterwards.
    FMoved = false;
    _PositionedAtField = false;
    FMaxPosInLine = 0;
    FMaxPosInLineX = 0;
    if (FNoManualChange || _LockedByCode || !par || !FOwner) return false;
    TWPRTFDataBlock* block = par->RTFDataBlock();
    // A paragraph of an unknown block or one taken out of the tree is refused before any state of
    // the caret or selection changes.
    if (!block || !FOwner->Verify(block) || !LinkedInBlock(par, block)) return false;

    // The caret goes into a text box, never onto its container.
    if (par->ParagraphType() == wpIsTextBoxPar) {
        // An empty text box is given a paragraph first, so placing the caret can change the tree.
        if (!par->ChildPar()) par->AppendChild();
        par = par->ChildPar();
        posinpar = 0;
    }
    // Being there already is a success, but FMoved stays false and nothing is broadcast. The same
    // test is repeated below because clamping, covered cells and edit fields can still turn the
    // target into the current place.
    if (par == active_paragraph && posinpar == active_posinpar) return true;
    // A cell covered by the one on its left or above: the caret goes to the
    // end of the covering cell.
    if (par->IsCoveredCell()) {
        par = InnerEnd(par->StartSpan());
        posinpar = par->CharCount;
    }
    posinpar = std::clamp(posinpar, 0, par->CharCount);

    bool fieldInvolved = false;
    if (HasOption(FRTFEngine, ppAllExceptForEditFields) && FFormsLock < 1) {
        fieldInvolved = true;
        if (!EditFieldTarget(par, posinpar)) return false;
        posinpar = std::clamp(posinpar, 0, par->CharCount);
        // EditFieldTarget may have replaced the paragraph, so the block is read again before it is
        // compared with the cursor's block.
        block = par->RTFDataBlock();
    }
    if (par == active_paragraph && posinpar == active_posinpar) return true;

    TParagraph* const oldPar = active_paragraph;
    const int32_t oldPos = active_posinpar;
    // The old band is left while the caret still stands in it; the new one is entered only after
    // the caret has been placed.
    if (IsBand(oldPar) && oldPar != par) FOwner->InternalLeaveBand(oldPar);
    // A selection does not extend over two blocks, so it is hidden and selecting ends before the
    // switch. The switch is then checked, since the caret must not point into a block the cursor
    // is not on.
    if (block != FCursorRTFData) {
        HideSelection();
        FSelectText = false;
        SetRTFData(block);
        if (FCursorRTFData != block) return false;
    }
    const bool wasShowAtEnd = _ShowCAtLineEnd;
    try {
        if (par->ParagraphType() == wpIsTable ||
            (par->ParagraphType() == wpIsTableRow && !FMovedToRow &&
             !HasOption(FRTFEngine, wpAllowCursorInRow))) {
            // A table or row is replaced by its first cell unless the row itself may hold the
            // caret, either by option or because MoveNext has just stepped to the row end. A row
            // without cells refuses the move.
            TParagraph* cell = FirstCellOf(par);
            if (!cell || IsStructure(cell)) return false;
            par = cell;
            posinpar = 0;
        }
        active_paragraph = par;
        active_posinpar = std::min(posinpar, par->CharCount);
        // The caret is set first and the selection is then drawn up to it, so a caller in
        // selecting mode needs no extra call.
        if (FSelectText && !FDisableTextSelection)
            SelectToHere(active_paragraph, active_posinpar, MouseMove, false);
        if (UpdateScreen)
            Broadcast(_DontCallShowCursor ? WPMSG_CaretMovedQuiet : WPMSG_CaretMoved,
                      active_paragraph);
        // The own engine hears of every placement, shown or not.
        if (FRTFEngine) FRTFEngine->BroadcastMsg(FOwner, WPMSG_CaretMovedOwnEngine, nullptr);
        if (IsBand(active_paragraph) && active_paragraph != oldPar)
            FOwner->InternalEnterBand(active_paragraph);
    } catch (...) {
        // Only the caret is put back. A change of block or a hidden selection from the steps above
        // remains.
        active_paragraph = oldPar;
        active_posinpar = oldPos;
        throw;
    }
    FMoved = true;
    if (wasShowAtEnd && !fieldInvolved) {
        // Shown at a line end only where a line really ends.
        bool atLineEnd = false;
        for (const TLine& L : active_paragraph->Lines)
            if (int64_t(L.CharStart) + L.CharPLen == active_posinpar) atLineEnd = true;
        _ShowCAtLineEnd = atLineEnd;
    } else if (!wasShowAtEnd) {
        _ShowCAtLineEnd = false;
    }
    const bool inBand = IsBand(active_paragraph);
    // The selection messages go out when the caret enters or leaves a band, and also when it
    // changes paragraph after having been in one.
    if ((FLastInReport && active_paragraph != oldPar) || FLastInReport != inBand) {
        FLastInReport = inBand;
        if (FRTFEngine) {
            FRTFEngine->BroadcastMsg(FOwner, WPMSG_SelectionHidden, nullptr);
            FRTFEngine->BroadcastMsg(FOwner, WPMSG_SelectionChanged, nullptr);
        }
    }
    return true;
}

bool TWPRTFDataCursor::MoveTo(TWPTextObj* txtobj, bool UpdateScreen, bool AfterObject) {
    // An object takes one position in its paragraph: for one at 4 the caret goes to 4, or to 5
    // with AfterObject. An object that is not found in its parent refuses the move.
    TParagraph* par = txtobj ? txtobj->ParentPar() : nullptr;
    if (!par) return false;
    const int32_t pos = par->PositionOfObject(txtobj);
    if (pos < 0) return false;
    return MoveTo(par, AfterObject ? pos + 1 : pos, UpdateScreen);
}

// ---------------------------------------------------------------------
// Character steps

bool StepTextPosition(bool Backwards, TParagraph*& Par, int32_t& Pos, bool& AtEnd) {
    // Works on the caller's references and changes them only when a step succeeds. The change from
    // the end of one node to the start of the next is a step of its own. The walk also stops on
    // table and row nodes, which MoveNext skips.
    AtEnd = false;
    if (!Par) {
        AtEnd = true;
        return false;
    }
    if (!Backwards) {
        if (Pos < Par->CharCount) {
            Pos = std::max(Pos + 1, 1);
            // Never stops inside a surrogate pair. With a pair at 4 and 5, the step from 4 gives 5
            // and is carried on to 6; backwards, 6 gives 5 and then 4.
            if (BetweenSurrogateHalves(Par, Pos)) ++Pos;
            return true;
        }
        if (TParagraph* n = Par->Next()) {
            Par = n;
            Pos = 0;
            return true;
        }
    } else {
        if (Pos > 0) {
            // A position beyond the text first comes back to the paragraph end: 12 in a paragraph
            // of 8 characters becomes 8, not 11.
            Pos = std::min(Pos - 1, Par->CharCount);
            if (BetweenSurrogateHalves(Par, Pos)) --Pos;
            return true;
        }
        if (TParagraph* p = Par->prev()) {
            Par = p;
            Pos = p->CharCount;
            return true;
        }
    }
    AtEnd = true;
    return false;
}

// Steps the caret fields in place, so the checks, redirections, selection and broadcasts of MoveTo
// do not apply. The caret may end on a structure node.
bool TWPRTFDataCursor::CPMoveNext() {
    bool atEnd = false;
    return StepTextPosition(false, active_paragraph, active_posinpar, atEnd);
}

bool TWPRTFDataCursor::CPMoveBack() {
    bool atEnd = false;
    return StepTextPosition(true, active_paragraph, active_posinpar, atEnd);
}

namespace {
// A step counts when the character now at the position is visible or the
// position is the paragraph end. Characters never laid out count as visible.
bool VisibleAt(const TParagraph* p, int32_t pos) {
    if (pos >= p->CharCount) return true;
    if (size_t(pos) >= p->CharPos.size() || p->prop.contains(paprMustReformat)) return true;
    return p->CharPos[size_t(pos)].Width != 0;
}
} // namespace

bool TWPRTFDataCursor::MoveNext(int32_t Count, bool SkipHidden) {
    if (FNoManualChange) return false;
    // Keeps the requested count with its direction in the sign; MoveBack stores it negated.
    FLastCPMove = Count;
    // The walk runs on local copies and MoveTo is called once at the end, so a large Count is not
    // announced step by step and the rules for the target apply to the final place only.
    TParagraph* par = active_paragraph;
    int32_t pos = active_posinpar;
    TParagraph* const startPar = par;
    const int32_t startPos = pos;
    const bool allowRow = HasOption(FRTFEngine, wpAllowCursorInRow);
    try {
        // A hidden run can never use up more steps than the block has
        // characters; the guard keeps a broken tree from looping.
        for (int32_t done = 0, guard = 0; par && done < Count && guard < (1 << 30); ++guard) {
            bool moved = false;
            if (pos < par->CharCount) {
                ++pos;
                if (BetweenSurrogateHalves(par, pos)) ++pos;
                FMovedToRow = false;
                moved = true;
            } else {
                // The caret stands at the end of a row. It goes back to the row's inner end first,
                // because the walk from the row node itself would lead into its first cell again.
                // NoMoveToRow keeps the test below from sending it straight back to the row.
                if (FMovedToRow && par->ParagraphType() == wpIsTableRow) {
                    const int32_t rowLen = par->CharCount;
                    par = InnerEnd(par);
                    pos = std::min(rowLen, par->CharCount);
                    NoMoveToRow = true;
                } else {
                    NoMoveToRow = false;
                }
                TParagraph* parent = par->ParentPar();
                if (allowRow && !NoMoveToRow && !par->NextPar() && !par->ChildPar() && parent &&
                    (parent->ParagraphType() == wpIsTableRow ||
                     (IsCellPar(parent) && parent->ParentPar() &&
                      parent->ParentPar()->ParagraphType() == wpIsTableRow))) {
                    // The row end is a stop of its own when the option allows it. FMovedToRow
                    // records it, so that MoveTo accepts the row and the next step knows how to
                    // get off it.
                    par = parent->ParagraphType() == wpIsTableRow ? parent : parent->ParentPar();
                    pos = par->CharCount;
                    FMovedToRow = true;
                    moved = true;
                } else {
                    TParagraph* n = par->Next();
                    // Tables, rows and cells covered by a merge hold no caret and cost no step.
                    while (n && (IsStructure(n) || InCoveredCell(n)))
                        n = n->Next();
                    // Steps already made still count at the end of the document: with Count 5 and
                    // only three characters left, the caret moves by three and the result is that
                    // of MoveTo.
                    if (!n) break;
                    par = n;
                    pos = 0;
                    FMovedToRow = false;
                    moved = true;
                }
            }
            if (!moved) break;
            if (!SkipHidden || VisibleAt(par, pos)) ++done;
        }
    } catch (...) {
        // Whatever was walked before the exception is still applied, then the exception goes on to
        // the caller.
        if (par && (par != startPar || pos != startPos)) MoveTo(par, pos, true);
        throw;
    }
    if (par == startPar && pos == startPos) return false;
    return MoveTo(par, pos, true);
}

bool TWPRTFDataCursor::MoveBack(int32_t Count, bool SkipHidden) {
    if (FNoManualChange) return false;
    FLastCPMove = -Count;
    TParagraph* par = active_paragraph;
    int32_t pos = active_posinpar;
    TParagraph* const startPar = par;
    const int32_t startPos = pos;
    try {
        for (int32_t done = 0, guard = 0; par && done < Count && guard < (1 << 30); ++guard) {
            if (pos > 0) {
                pos = std::min(pos - 1, par->CharCount);
                if (BetweenSurrogateHalves(par, pos)) --pos;
            } else if (par->ParentPar() && par->ParentPar()->ParagraphType() == wpIsTextBoxPar &&
                       !par->PrevPar()) {
                // The first paragraph of a text box: on to the text box
                // before it, if there is one directly before.
                TParagraph* box = par->ParentPar()->PrevPar();
                // From the start of a text box the caret does not pass into the surrounding text.
                // Without another text box directly before, the walk ends here.
                if (!box || box->ParagraphType() != wpIsTextBoxPar || !box->ChildPar()) break;
                par = InnerEnd(box);
                pos = par->CharCount;
            } else if (FMovedToRow && par->ParagraphType() == wpIsTableRow) {
                // Back from the row end means to the end of the last paragraph inside the row, so
                // this is a step without a character.
                par = InnerEnd(par);
                pos = par->CharCount;
                FMovedToRow = false;
            } else {
                TParagraph* p = par->prev();
                // The backward walk passes the row and table nodes on its way to the previous
                // cell, and these are skipped like covered cells.
                while (p && (IsStructure(p) || InCoveredCell(p)))
                    p = p->prev();
                if (!p) break;
                par = p;
                pos = p->CharCount;
                FMovedToRow = false;
            }
            if (!SkipHidden || VisibleAt(par, pos)) ++done;
        }
    } catch (...) {
        if (par && (par != startPar || pos != startPos)) MoveTo(par, pos, true);
        throw;
    }
    if (par == startPar && pos == startPos) {
        // Also a refused step is announced, so the view shows the caret.
        Broadcast(WPMSG_CaretMoved, active_paragraph);
        return false;
    }
    return MoveTo(par, pos, true);
}

// ---------------------------------------------------------------------
// Paragraph steps

bool TWPRTFDataCursor::MoveDownPar(TParagraph*& paragraph, int32_t& posinpar) {
    if (!paragraph) return false;
    TParagraph* n = paragraph->Next();
    if (!n) return false;
    // For a table the next node would be its first row, so the step goes directly to the first
    // cell. If that row has no cells, it goes to whatever follows the row. The references stay
    // unchanged on failure.
    if (TParagraph* child = paragraph->ChildPar();
        child && child->ParagraphType() == wpIsTableRow) {
        n = child->ChildPar() ? child->ChildPar() : child->Next();
        if (!n) return false;
    }
    paragraph = n;
    posinpar = 0;
    return true;
}

bool TWPRTFDataCursor::MoveUpPar(TParagraph*& paragraph, int32_t& posinpar) {
    TParagraph* p = paragraph ? paragraph->prev() : nullptr;
    if (!p) return false;
    paragraph = p;
    // Going up enters the previous node at its end, while going down enters at 0.
    posinpar = p->CharCount;
    return true;
}

bool TWPRTFDataCursor::MoveDownPar() {
    return StepPar(true);
}

bool TWPRTFDataCursor::MoveUpPar() {
    return StepPar(false);
}

bool TWPRTFDataCursor::StepPar(bool down) {
    if (FNoManualChange || !active_paragraph) return false;
    TParagraph* par = active_paragraph;
    int32_t pos = active_posinpar;
    // Steps on copies, so the caret stays where it is until a node that can hold it has been
    // found.
    auto step = [&] { return down ? MoveDownPar(par, pos) : MoveUpPar(par, pos); };
    // Structure nodes hold no caret: step over them.
    bool ok = step();
    for (int guard = 0; ok && IsStructure(par) && guard < 100000; ++guard)
        ok = step();
    bool moved = false;
    if (ok) {
        TParagraph* const before = active_paragraph;
        const int32_t beforePos = active_posinpar;
        // The result of MoveTo is not used, because it also returns true when the caret was there
        // already. The places before and after are compared instead.
        MoveTo(par, pos, true);
        moved = before != active_paragraph || beforePos != active_posinpar;
    } else if (!down) {
        // At the top of the document the remembered column is dropped, so the next line move
        // starts from the caret's actual column.
        FMaxPosInLine = 0;
    }
    // MoveTo announced a move already.
    if (!moved) Broadcast(WPMSG_CaretMoved, active_paragraph);
    return moved;
}

} // namespace verbora
