// Making a selection by moving its end: starting it, extending it to a
// position or an object, completing fields and words while dragging, and
// turning a drag across cells of one table into a rectangle of cells.
#include "engine/document/data_cursor.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor_move_p.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>

namespace verbora {

using namespace cursor_move;

namespace {
// Null when p is outside a table. Comparing the results for two paragraphs tells whether they
// share one table, even when their cells are nested at different depths.
TParagraph* OutermostTable(TParagraph* p) {
    TParagraph* t = p ? p->ParentTable() : nullptr;
    for (int guard = 0; t && t->ParentTable() && guard < 1000; ++guard)
        t = t->ParentTable();
    return t;
}

// A merge field object that is neither an opening nor a closing one has no partner to complete and
// is passed over by the field scans.
bool IsMergeField(const TWPTextObj* o) {
    return o && o->ObjType() == wpobjMergeField && (o->IsOpening() || o->IsClosing());
}

// A word boundary for the drag extension: a non-letter or a position
// outside the text.
bool NonWord(const TParagraph* p, int32_t i) {
    return i < 0 || i >= p->CharCount || p->IsNonABC(i);
}
// Looks at the character before i, so an index already at a word start comes back unchanged. In
// "ab cd" index 4 gives 3.
int32_t WordStart(const TParagraph* p, int32_t i) {
    while (i > 0 && !NonWord(p, i - 1))
        --i;
    return i;
}
// In "ab cd" index 1 gives 2, and index 2, on the space, stays 2.
int32_t WordEnd(const TParagraph* p, int32_t i) {
    while (i < p->CharCount && !NonWord(p, i))
        ++i;
    return i;
}
} // namespace

// Sets the anchor and leaves the end null until SelectToHere supplies it. The result tells whether
// a block with both ends existed before the call, not whether the new anchor was accepted.
bool TWPRTFDataCursor::SelectFromHere(TParagraph* par, int32_t posinpar) {
    const bool had = block_s_par && block_e_par;
    if (!par || FLockSelection || HasOption(FRTFEngine, wpDisableSelection)) return had;
    if (IsSelected(false)) HideSelection();
    block_s_par = par;
    block_s_posinpar = std::clamp(posinpar, 0, par->CharCount);
    block_e_par = nullptr;
    block_e_posinpar = 0;
    block_reverse = false;
    parblock_count = 0;
    // A word lock from an earlier drag would make the next one measure from the wrong anchor.
    ResetWordLock();
    FSelectText = true;
    fHasFieldSelection = false;
    return had;
}

// Sets the ends as given, without checking them against CharCount, marking paragraphs in between
// or broadcasting. The ends must come in document order, as block_reverse is set to false.
void TWPRTFDataCursor::SpeedSelectFromTo(TParagraph* FromPar, int32_t frompos, TParagraph* topar,
                                         int32_t topos) {
    if (parblock_count > 0) HideSelection();
    block_s_par = FromPar;
    block_s_posinpar = std::max(frompos, 0);
    block_e_par = topar;
    block_e_posinpar = std::max(topos, 0);
    block_reverse = false;
    fHasFieldSelection = false;
}

bool TWPRTFDataCursor::SelectToHere(TWPTextObj* obj, bool MouseMove) {
    TParagraph* par = obj ? obj->ParentPar() : nullptr;
    if (!par) return false;
    int32_t pos = par->PositionOfObject(obj);
    if (pos < 0) return false;
    if (obj->IsClosing()) {
        // A closing object is normally taken in, so one at 9 gives an end of 10. When the object
        // before the caret is its opening partner, the end stays at 9 and just the contents are
        // selected.
        TWPTextObj* before = ObjBeforeCP();
        if (!(before && before->IsOpening() && before->Tag() == obj->Tag())) ++pos;
    }
    const bool result = SelectToHere(par, pos, MouseMove, false);
    // Cleared again afterwards, because the field extension inside the call may have set it.
    fHasFieldSelection = false;
    return result;
}

// Moves the end of the selection and takes the caret along. It handles a single paragraph first,
// then finds the document order of the ends, and after that treats cell limits, extensions, cell
// rectangles and text boxes in turn. False means refused or unchanged.
bool TWPRTFDataCursor::SelectToHere(TParagraph* par, int32_t posinpar, bool MouseMove,
                                    bool NoAutoSelExtension) {
    fHasFieldSelection = false;
    if (!par || FLockSelection || !FCursorRTFData || HasOption(FRTFEngine, wpDisableSelection))
        return false;
    if (!block_s_par) {
        if (!active_paragraph || active_paragraph->RTFDataBlock() != FCursorRTFData) return false;
    }
    // Without a selection under way in this data block, the caret becomes the anchor, so callers
    // may skip SelectFromHere.
    if (!FSelectText || !block_s_par || block_s_par->RTFDataBlock() != FCursorRTFData) {
        if (!active_paragraph || active_paragraph->RTFDataBlock() != FCursorRTFData) return false;
        block_s_par = active_paragraph;
        block_s_posinpar = active_posinpar;
        block_e_par = nullptr;
        block_reverse = false;
        FSelectText = true;
    }
    parblock_count = 0;
    block_complete_par = nullptr;
    posinpar = std::clamp(posinpar, 0, par->CharCount);

    // The exits from here on go through this. FLastCPMove is cleared at the end and not before,
    // because ExtendToFields still reads it.
    auto finish = [&](bool result) {
        FSelectedText->FNeedReadCA = true;
        FLastCPMove = 0;
        Broadcast(WPMSG_SelectionChanged);
        return result;
    };
    auto extensions = [&]() {
        bool fieldChanged = false;
        if (!NoAutoSelExtension && !HasOption(FRTFEngine, wpDontSelectCompleteField) &&
            !HasOption(FRTFEngine, ppAllExceptForEditFields))
            fieldChanged = ExtendToFields();
        // Words are widened just while dragging, and not when a field has moved the ends, as that
        // would shift them off the field's borders.
        if (MouseMove && !HasOption(FRTFEngine, wpNoAutoWordSelection) && !NoAutoSelExtension &&
            !fieldChanged)
            ExtendToWords();
    };

    if (par == block_s_par) {
        // A repeated call for the same position, common while dragging, stops before marks or
        // repainting are touched.
        if (block_e_par == par && block_e_posinpar == posinpar) return finish(false);
        // Once the anchor has been widened to a word, direction is measured from its stored place.
        // With the stored place 5 and the widened start 3, a move to 4 runs backwards although 4
        // lies behind 3.
        if (block_s_lock_par == par)
            block_reverse = posinpar < block_s_lock_storedpos ||
                            (posinpar == block_s_lock_storedpos && block_e_par != nullptr);
        else
            block_reverse = posinpar < block_s_posinpar;
        block_e_par = par;
        block_e_posinpar = posinpar;
        ClearSelectionFlags();
        // An empty cell has no characters to show as selected, so it gets the cell mark. Going
        // forwards without a word lock, the end is not before the anchor, so both conditions can
        // hold only when CharCount is 0.
        if (IsCellPar(par) && !par->ChildPar()) {
            const int32_t a = block_s_posinpar, e = block_e_posinpar;
            if ((block_reverse && e >= par->CharCount && a == 0) ||
                (!block_reverse && a >= par->CharCount && e == 0))
                par->prop.insert(paprCellIsSelected);
        }
        active_paragraph = block_e_par;
        active_posinpar = block_e_posinpar;
        extensions();
        if (FRTFEngine) FRTFEngine->Repaint();
        return finish(true);
    }

    // Which end comes first in the block, and does the range cross a cell.
    bool anchorSeen = false, destSeen = false, reversed = false;
    // One pass over the whole block both removes old marks and finds the order of the ends:
    // meeting the destination before the anchor means the selection runs backwards.
    for (TParagraph* p = FCursorRTFData->_FFirstPar(); p; p = p->Next()) {
        p->prop.erase(paprIsSelected);
        p->prop.erase(paprCellIsSelected);
        if (p == block_s_par) anchorSeen = true;
        if (p == par) {
            destSeen = true;
            if (!anchorSeen) reversed = true;
        }
    }
    // An end that the walk does not reach cannot be ordered. The old marks are already gone at
    // this point.
    if (!destSeen || !anchorSeen) return finish(false);
    block_reverse = reversed;
    block_e_par = par;
    block_e_posinpar = posinpar;

    TParagraph* anchorCell = CellAround(block_s_par);
    TParagraph* endCell = CellAround(block_e_par);
    if (HasOption(FRTFEngine, wpOnlySelectInSameCell) && anchorCell != endCell) {
        // With both ends in cells of different outermost tables the move is refused. Otherwise an
        // anchor in a cell pins the end, and an anchor outside cells goes on as usual.
        if (OutermostTable(block_s_par) != OutermostTable(block_e_par) && anchorCell && endCell)
            return finish(false);
        if (anchorCell) {
            // The moving end stays inside the anchor's paragraph.
            if (block_reverse) {
                block_e_par = block_s_par;
                block_e_posinpar = 0;
            } else {
                // Going forwards the end stops at the last inner paragraph of the anchor's
                // paragraph, which is that paragraph itself when it has no children.
                block_e_par = InnerEnd(block_s_par);
                block_e_posinpar = block_e_par->CharCount;
            }
            block_reverse =
                block_e_par == block_s_par ? block_e_posinpar < block_s_posinpar : block_reverse;
            active_paragraph = block_e_par;
            active_posinpar = block_e_posinpar;
            if (block_e_par == block_s_par) return finish(true);
            MarkInnerParagraphs();
            if (FRTFEngine) FRTFEngine->Repaint();
            return finish(true);
        }
    }
    // Set before the extensions, which move the caret again if they change the end.
    active_paragraph = block_e_par;
    active_posinpar = block_e_posinpar;
    extensions();

    // Looked up a second time, since completing a field can move either end into another
    // paragraph.
    anchorCell = CellAround(block_s_par);
    endCell = CellAround(block_e_par);
    // Different cells under the same outermost table are selected as whole cells, because a run of
    // text across them would not follow columns.
    if (anchorCell && endCell && anchorCell != endCell &&
        OutermostTable(anchorCell) == OutermostTable(endCell)) {
        const bool ok = SelectCellRectangle(anchorCell, endCell);
        if (FRTFEngine) FRTFEngine->Repaint();
        return finish(ok);
    }
    // A selection that starts in a text box stays inside it.
    if (TParagraph* box = block_s_par->ParentSubPar()) {
        auto outside = [box](const TParagraph* p) {
            return p->ParagraphType() == wpIsTextBoxPar || !p->HasParent(box);
        };
        TParagraph* last = block_s_par;
        // Walks from the anchor towards the end and remembers the last paragraph inside the box.
        // On stepping outside, the end is pulled back there: to its beginning when going
        // backwards, to its last position when going forwards.
        for (TParagraph* p = block_reverse ? block_s_par->prev() : block_s_par->Next(); p;
             p = block_reverse ? p->prev() : p->Next()) {
            if (outside(p)) {
                block_e_par = last;
                block_e_posinpar = block_reverse ? 0 : last->CharCount;
                break;
            }
            if (p == block_e_par) break;
            last = p;
        }
        // Pulling the end back into the anchor's paragraph can turn the direction round, so it is
        // worked out again from the positions.
        if (block_e_par == block_s_par) block_reverse = block_e_posinpar < block_s_posinpar;
        active_paragraph = block_e_par;
        active_posinpar = block_e_posinpar;
    }
    // An empty anchor paragraph adds no characters to the range, so the mark has to stand for it.
    if (!block_reverse && block_s_par->CharCount == 0 && !block_s_par->ChildPar())
        block_s_par->prop.insert(paprIsSelected);
    MarkInnerParagraphs();
    if (FRTFEngine) FRTFEngine->Repaint();
    return finish(true);
}

// The count rises without a look at existing marks, so code that starts afresh sets parblock_count
// to zero first, as SelectCellRectangle does.
void TWPRTFDataCursor::MarkCell(TParagraph* cell) {
    cell->prop.insert(paprIsSelected);
    cell->prop.insert(paprCellIsSelected);
    ++parblock_count;
}

// The first cell sets the start if there is none, and later calls move just the end. Callers pass
// the cells in document order so that the end falls in the last one.
void TWPRTFDataCursor::ExtendByCell(TParagraph* cell) {
    MarkCell(cell);
    if (!block_s_par) {
        block_s_par = cell;
        block_s_posinpar = 0;
    }
    block_e_par = InnerEnd(cell);
    block_e_posinpar = block_e_par->CharCount;
}

// Marks the cells between two corners by row number and horizontal offset. The block ends stay
// where the drag put them unless a vertical merge moves the end.
bool TWPRTFDataCursor::SelectCellRectangle(TParagraph* anchorCell, TParagraph* endCell) {
    ClearSelectionFlags();
    parblock_count = 0;
    TParagraph* table = OutermostTable(anchorCell);
    // Lifts a cell of a nested table to the cell of the outermost table that holds it, so that
    // both corners lie in the same grid.
    TParagraph* a = anchorCell->ParentCellFromTable(table);
    TParagraph* e = endCell->ParentCellFromTable(table);
    if (!a || !e) return false;
    TParagraph* rowA = a->ParentPar();
    TParagraph* rowE = e->ParentPar();
    int32_t r1 = rowA->SiblingNr(), r2 = rowE->SiblingNr();
    // A vertical merge starting at the end cell carries the end row down.
    if (e->prop.contains(paprRowMergeFirst)) {
        const int32_t col = e->ColNr();
        const int32_t cols = rowE->ChildrenCount();
        for (TParagraph* r = rowE->NextPar(); r; r = r->NextPar()) {
            // The column index is comparable only between rows with equally many cells, so a row
            // with another count ends the merge. If the end cell in row 2 is merged through row 4,
            // the end row becomes 4.
            TParagraph* c = r->ChildrenCount() == cols ? r->Children(col) : nullptr;
            if (!c || !c->prop.contains(paprRowMerge)) break;
            rowE = r;
            e = c;
        }
        r2 = rowE->SiblingNr();
    }
    // Offsets are compared instead of column numbers, so rows divided differently still line up.
    // With x1 1000 and x2 3000, a cell starting at 500 is skipped, one at 2000 is marked and one
    // at 4000 ends its row.
    const int32_t x1 = std::min(a->ColXOffTw(), e->ColXOffTw());
    TParagraph* right = a->ColXOffTw() >= e->ColXOffTw() ? a : e;
    const int32_t x2 = right->ColXOffTw();
    // When the right corner is the last cell of its row, the other rows are marked to their ends
    // too, even where cells start beyond x2.
    const bool toRowEnd = !right->NextPar();
    const int32_t rowFrom = std::min(r1, r2), rowTo = std::max(r1, r2);
    TParagraph* firstMarked = nullptr;
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar()) {
        const int32_t nr = r->SiblingNr();
        if (r->ParagraphType() != wpIsTableRow || nr < rowFrom || nr > rowTo) continue;
        for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) {
            const int32_t x = c->ColXOffTw();
            if (x < x1) continue;
            if (x > x2 && !toRowEnd) break;
            MarkCell(c);
            if (!firstMarked) firstMarked = c;
        }
    }
    if (!firstMarked) return false;
    // The anchor stays; the moving end follows a merge it grew over.
    if (e != endCell->ParentCellFromTable(table)) {
        block_e_par = InnerEnd(e);
        block_e_posinpar = block_e_par->CharCount;
    }
    active_paragraph = block_e_par;
    active_posinpar = block_e_posinpar;
    return true;
}

// ---------------------------------------------------------------------
// Extensions while selecting

bool TWPRTFDataCursor::ExtendToFields() {
    if (!block_s_par || !block_e_par) return false;
    // From here sp and ep are in document order, whatever the drag direction. The writes below go
    // to the block fields, where the anchor and the moving end keep their roles.
    TParagraph* sp = block_reverse ? block_e_par : block_s_par;
    TParagraph* ep = block_reverse ? block_s_par : block_e_par;
    int32_t ss = block_reverse ? block_e_posinpar : block_s_posinpar;
    const int32_t ee = block_reverse ? block_s_posinpar : block_e_posinpar;
    bool changed = false;
    if (HasOption(FRTFEngine, wpSelectCompleteFieldAlsoWhenInside)) {
        // The nearest field object before the start decides. An opening one means the start stands
        // inside that field, so with it at 2 and the start at 6 the start becomes 2; a closing one
        // means the start is outside.
        for (int32_t i = std::min(ss, sp->CharCount) - 1; i >= 0; --i) {
            TWPTextObj* o = sp->GetObjectRef(i);
            if (!IsMergeField(o)) continue;
            if (o->IsOpening()) {
                ss = i;
                (block_reverse ? block_e_posinpar : block_s_posinpar) = i;
                changed = true;
            }
            break;
        }
    }
    // Fields open at the end of the range and fields open at its start.
    std::vector<TWPTextObj*> openings;
    TWPTextObj* openAtStart = nullptr;
    for (TParagraph* p = sp; p; p = p->Next()) {
        const int32_t from = p == sp ? ss : 0;
        const int32_t to = p == ep ? ee : p->CharCount;
        if (p->HasObjects())
            for (int32_t i = std::max(from, 0); i < std::min(to, p->CharCount); ++i) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (!IsMergeField(o)) continue;
                if (o->IsOpening()) {
                    openings.push_back(o);
                } else {
                    // A closing object whose tag was opened in the range cancels that opening. One
                    // without such an opening belongs to a field that began before the range, and
                    // the first of these gives openAtStart.
                    auto it = std::find_if(openings.begin(), openings.end(),
                                           [&](TWPTextObj* x) { return x->Tag() == o->Tag(); });
                    if (it != openings.end())
                        openings.erase(it);
                    else if (!openAtStart)
                        openAtStart = o->StartTag();
                }
            }
        if (p == ep) break;
    }
    // The earliest opening left over belongs to the outermost field, and reaching its end takes in
    // the fields nested within it.
    TWPTextObj* openAtEnd = openings.empty() ? nullptr : openings.front();
    auto posOf = [](TWPTextObj* o, TParagraph*& par) {
        par = o ? o->ParentPar() : nullptr;
        return par ? par->PositionOfObject(o) : -1;
    };
    TParagraph* op = nullptr;
    if (!block_reverse) {
        if (openAtStart) {
            const int32_t pos = posOf(openAtStart, op);
            if (op && pos >= 0) {
                block_s_par = op;
                block_s_posinpar = pos;
                changed = true;
            }
        }
        if (openAtEnd) {
            TWPTextObj* close = openAtEnd->EndTag();
            TParagraph* cp = nullptr;
            const int32_t cpos = posOf(close, cp);
            if (cp && cpos >= 0) {
                // Lets a backward move leave the field. With the objects at 4 and 9, an end that
                // has just gone from 10 to 9 jumps to 4; extending it again would put it back at
                // 10 and hold the caret there.
                if (FLastCPMove == -1 && block_e_par == cp && block_e_posinpar == cpos) {
                    const int32_t opos = posOf(openAtEnd, op);
                    if (op && opos >= 0) {
                        block_e_par = op;
                        block_e_posinpar = opos;
                    }
                } else {
                    block_e_par = cp;
                    block_e_posinpar = cpos + 1;
                }
                changed = true;
            }
        }
    } else {
        if (openAtStart) {
            const int32_t pos = posOf(openAtStart, op);
            TWPTextObj* close = openAtStart->EndTag();
            TParagraph* cp = nullptr;
            const int32_t cpos = posOf(close, cp);
            // The same for a forward move in a backward selection: with the objects at 4 and 9, an
            // end that has just gone from 4 to 5 jumps to 10 and drops the field.
            if (FLastCPMove == 1 && op == block_e_par && block_e_posinpar == pos + 1 && cp &&
                cpos >= 0) {
                block_e_par = cp;
                block_e_posinpar = cpos + 1;
                changed = true;
            } else if (op && pos >= 0) {
                block_e_par = op;
                block_e_posinpar = pos;
                changed = true;
            }
        }
        // In a backward selection the later end is the anchor, so here the anchor is moved behind
        // the closing object.
        if (openAtEnd) {
            TParagraph* cp = nullptr;
            const int32_t cpos = posOf(openAtEnd->EndTag(), cp);
            if (cp && cpos >= 0) {
                block_s_par = cp;
                block_s_posinpar = cpos + 1;
                changed = true;
            }
        }
    }
    if (changed) {
        active_paragraph = block_e_par;
        active_posinpar = block_e_posinpar;
        fHasFieldSelection = true;
    }
    return changed;
}

// Widens a drag to whole words once it has left the word it began in. The anchor's own place is
// kept in block_s_lock_storedpos, so the widening can be undone or turned round when the drag
// changes direction.
void TWPRTFDataCursor::ExtendToWords() {
    if (!block_s_par || !block_e_par) return;
    TParagraph* ap = block_s_par;
    // Where the drag started: the stored anchor once the lock is set.
    const int32_t origin = block_s_lock_par == ap ? block_s_lock_storedpos : block_s_posinpar;
    bool crossed = block_e_par != ap;
    if (!crossed) {
        const int32_t lo = std::min(origin, block_e_posinpar);
        const int32_t hi = std::max(origin, block_e_posinpar);
        // Looks for a non-word character between the origin and the end. In "one two" from 1, an
        // end at 2 crosses nothing, while an end at 5 crosses the space at 3.
        for (int32_t i = lo; i < hi && !crossed; ++i)
            crossed = NonWord(ap, i);
    }
    if (!crossed) {
        // Inside the first word: after a widening the anchor goes back and
        // is not widened again during this selection.
        if (block_s_lock_par == ap && block_s_posinpar != origin) {
            block_s_posinpar = origin;
            block_s_lock = true;
        }
        // Forgets the widened end, so the next crossing widens it anew.
        block_e_lock_par = nullptr;
        block_e_lock_pos = 0;
        return;
    }
    if (!block_s_lock_par) {
        block_s_lock_par = ap;
        block_s_lock_storedpos = block_s_posinpar;
        block_s_lock_pos =
            block_reverse ? WordStart(ap, block_s_posinpar) : WordEnd(ap, block_s_posinpar);
        // Anchored at the start of a word right after a space, backwards:
        // the anchor is never widened.
        if (block_reverse && block_s_posinpar > 0 && ap->IsSpace(block_s_posinpar - 1) &&
            !NonWord(ap, block_s_posinpar))
            block_s_lock = true;
    }
    // Worked out from the stored place and not from the current start, so widenings do not add up.
    // In "one two" a drag from 1 to 5 gives 0 to 7, and one from 5 to 1 puts the anchor at 7 and
    // the end at 0.
    if (!block_s_lock && block_s_lock_par == ap)
        block_s_posinpar = block_reverse ? WordEnd(ap, block_s_lock_storedpos)
                                         : WordStart(ap, block_s_lock_storedpos);
    // The moving end takes in the word it stands in, unless it went back
    // inside what was taken in before.
    TParagraph* ep = block_e_par;
    const int32_t widened =
        block_reverse ? WordStart(ep, block_e_posinpar) : WordEnd(ep, block_e_posinpar);
    // Lets the user shrink the selection inside a word already taken in. After an end at 5 in "one
    // two" was widened to 7, a move to 6 still widens to 7, the stored value, so the end stays at
    // 6.
    const bool insideWidened = block_e_lock_par == ep &&
                               (block_reverse ? block_e_posinpar >= block_e_lock_pos
                                              : block_e_posinpar <= block_e_lock_pos) &&
                               widened == block_e_lock_pos && block_e_posinpar != widened;
    if (!insideWidened) {
        block_e_posinpar = widened;
        block_e_lock_par = ep;
        block_e_lock_pos = widened;
    }
    if (!HasOption(FRTFEngine, wpNoAutoWordStartEndFieldSelection) &&
        !HasOption(FRTFEngine, ppAllExceptForEditFields) && ep == ap) {
        // A field whose partner lies beyond the anchor comes in whole.
        if (!block_reverse) {
            TWPTextObj* o = ep->GetObjectRef(block_e_posinpar);
            TWPTextObj* open = IsMergeField(o) && o->IsClosing() ? o->StartTag() : nullptr;
            if (open && open->ParentPar() == ap) {
                const int32_t opos = ap->PositionOfObject(open);
                // With the opening object at 2, the start at 3 and the end on the closing object
                // at 8, the range becomes 2 to 9 and holds both partners.
                if (opos >= 0 && opos < block_s_posinpar) {
                    block_s_posinpar = opos;
                    block_e_posinpar = std::min(block_e_posinpar + 1, ep->CharCount);
                }
            }
        } else if (block_e_posinpar < ep->CharCount) {
            TWPTextObj* o = ep->GetObjectRef(block_e_posinpar);
            TWPTextObj* close = IsMergeField(o) && o->IsOpening() ? o->EndTag() : nullptr;
            if (close && close->ParentPar() == ap) {
                const int32_t cpos = ap->PositionOfObject(close);
                // The backward case moves the anchor instead: with the opening object under the
                // end at 2 and the closing one at 8, an anchor at 8 becomes 9.
                if (cpos >= block_s_posinpar) block_s_posinpar = cpos + 1;
            }
        }
    }
    // The caret is set again because widening may have moved the end after SelectToHere placed it.
    active_paragraph = block_e_par;
    active_posinpar = block_e_posinpar;
}

} // namespace verbora
