// Dropped text markers, and what the cursor does while paragraphs leave the
// tree or text moves inside and between paragraphs.
#include "engine/document/data_cursor.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_finder.h"
#include "engine/model/paragraph.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {
// A node counts as part of its own subtree, and null belongs to none, so unset fields can be
// passed in without a test.
bool InSubtree(const TParagraph* p, const TParagraph* root) {
    return p && (p == root || p->HasParent(root));
}

// What follows the subtree of `par` in walk order.
TParagraph* AfterSubtree(const TParagraph* par) {
    // Climbs until a node on the way up has a next sibling. For the last paragraph of a table's
    // last cell this passes the cell and the row and yields what follows the table; null means
    // nothing follows at any level.
    for (const TParagraph* p = par; p; p = p->ParentPar())
        if (p->NextPar()) return p->NextPar();
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------
// The stack

void TWPRTFDataCursor::PushMarker(const TWPDroppedTextMarkers& m) {
    // FTextMarkerPos is the number of live markers, not the size of the vector. Slots from that
    // index on are spare or left over from collected markers and may be overwritten, so loops must
    // stop at FTextMarkerPos.
    if (FTextMarkerPos >= int32_t(FTextMarkers.size()))
        FTextMarkers.resize(FTextMarkers.size() + 10);
    FTextMarkers[size_t(FTextMarkerPos++)] = m;
    if (m.ThePar) m.ThePar->prop.insert(paprHasDroppedMarker);
}

// Returns the count after the push, which serves as a 1-based id: the first marker gets 1 and sits
// in slot 0. Without a block an empty marker is pushed, and GotoMarker answers it by detaching the
// cursor from its block.
int32_t TWPRTFDataCursor::DropMarker() {
    if (!FCursorRTFData) {
        PushMarker({});
    } else {
        PushMarker({FCursorRTFData, active_paragraph ? active_posinpar : 0, active_paragraph});
    }
    return FTextMarkerPos;
}

// Only negative positions are corrected here. One beyond the text is stored as given and is
// clamped by MoveTo when the marker is visited.
int32_t TWPRTFDataCursor::DropMarkerAt(TParagraph* Par, int32_t posinpar) {
    if (!Par)
        PushMarker({});
    else
        PushMarker({Par->RTFDataBlock(), std::max(posinpar, 0), Par});
    return FTextMarkerPos;
}

// Without a selection start nothing is pushed and the result is 0, an id that TextMarker and
// GotoMarker reject and CollectMarker ignores.
int32_t TWPRTFDataCursor::DropMarkerAtSelStart() {
    int32_t pos = 0;
    TParagraph* par = GetBlockStart(pos);
    return par ? DropMarkerAt(par, pos) : 0;
}

int32_t TWPRTFDataCursor::DropMarkerAtSelEnd() {
    int32_t pos = 0;
    TParagraph* par = GetBlockEnd(pos);
    return par ? DropMarkerAt(par, pos) : 0;
}

TWPDroppedTextMarkers TWPRTFDataCursor::TextMarker(int32_t id) const {
    if (id < 1 || id > FTextMarkerPos) return {};
    return FTextMarkers[size_t(id - 1)];
}

// Markers form a stack, so collecting one also releases those dropped after it: with five live
// markers, collecting 3 leaves 1 and 2. Collect in reverse order of dropping, or ids still in use
// become invalid.
void TWPRTFDataCursor::CollectMarker(int32_t DroppMarkerID) {
    if (DroppMarkerID <= 0) return;
    if (DroppMarkerID <= FTextMarkerPos) FTextMarkerPos = DroppMarkerID - 1;
}

bool TWPRTFDataCursor::GotoMarker(bool Collect, int32_t DroppMarkerID) {
    int32_t id = DroppMarkerID;
    // Negative ids count from the top of the stack. With four markers, -1 becomes 4 + 1 - 1 = 4
    // and -2 becomes 3, while -5 becomes 0 and is refused by the next test.
    if (id < 0) id = FTextMarkerPos + 1 + id;
    if (id <= 0 || id > FTextMarkerPos) return false;
    const TWPDroppedTextMarkers m = FTextMarkers[size_t(id - 1)];
    // The marker is popped before its target is checked, so it is released even when the call then
    // returns false.
    if (Collect) FTextMarkerPos = id - 1;
    if (!m.RTFDataBlock && !m.ThePar) {
        SetRTFData(nullptr);
        return true;
    }
    // The stored block may be gone by now, so the owner has to confirm it before it is used. A
    // marker that lost its paragraph in ParagraphLeaving also ends here.
    if (!m.ThePar || !m.RTFDataBlock || !FOwner || !FOwner->Verify(m.RTFDataBlock)) return false;
    SetRTFData(m.RTFDataBlock);
    return MoveTo(m.ThePar, m.posinpar, true);
}

// Answers only for the block the cursor is on; a marker in another block gives -1, like an invalid
// id.
int32_t TWPRTFDataCursor::DropMarkerPosition(int32_t DroppMarkerID) const {
    if (DroppMarkerID < 1 || DroppMarkerID > FTextMarkerPos || !FCursorRTFData) return -1;
    const TWPDroppedTextMarkers& m = FTextMarkers[size_t(DroppMarkerID - 1)];
    if (m.RTFDataBlock != FCursorRTFData || !m.ThePar) return -1;
    return FCursorRTFData->GetPosition(m.ThePar, m.posinpar);
}

bool TWPRTFDataCursor::SelectMarker(int32_t FromMarker, int32_t ToMarker) {
    if (FromMarker < 1 || FromMarker > FTextMarkerPos || ToMarker < 1 || ToMarker > FTextMarkerPos)
        return false;
    // Both ends are copied and checked before the cursor changes anything, so a refusal up to
    // Verify leaves caret and selection as they were. The two markers must lie in the same block.
    const TWPDroppedTextMarkers a = FTextMarkers[size_t(FromMarker - 1)];
    const TWPDroppedTextMarkers b = FTextMarkers[size_t(ToMarker - 1)];
    if (!a.ThePar || !b.ThePar || !a.RTFDataBlock || a.RTFDataBlock != b.RTFDataBlock) return false;
    if (!FOwner || !FOwner->Verify(a.RTFDataBlock)) return false;
    SetRTFData(a.RTFDataBlock);
    HideSelection();
    if (!MoveTo(a.ThePar, a.posinpar, true)) return false;
    // MoveTo extends the selection itself while FSelectText is set. The block ends are therefore
    // cleared after it, so that SelectToHere finds nothing of an older selection.
    block_s_par = block_e_par = nullptr;
    block_reverse = false;
    return SelectToHere(b.ThePar, b.posinpar, false, true);
}

bool TWPRTFDataCursor::SelectMarkerStartLen(int32_t FromMarker, int32_t Length) {
    if (FromMarker < 1 || FromMarker > FTextMarkerPos) return false;
    const TWPDroppedTextMarkers a = FTextMarkers[size_t(FromMarker - 1)];
    if (!a.ThePar || !a.RTFDataBlock || !FOwner || !FOwner->Verify(a.RTFDataBlock)) return false;
    SetRTFData(a.RTFDataBlock);
    HideSelection();
    if (!MoveTo(a.ThePar, a.posinpar, true)) return false;
    block_s_par = block_e_par = nullptr;
    block_reverse = false;
    // Summed in 64 bits so that a huge Length cannot overflow. A negative Length selects backwards
    // and stops at the paragraph start: position 5 with -8 gives -3, clamped to 0. The end stays
    // in the marker's paragraph.
    const int64_t end = int64_t(a.posinpar) + Length;
    return SelectToHere(a.ThePar, int32_t(std::clamp<int64_t>(end, 0, INT_MAX)), false, true);
}

// ---------------------------------------------------------------------
// Hooks of the block

void TWPRTFDataCursor::ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk) {
    // Must run while the parent and sibling links of par still stand, because both the subtree
    // tests and the search for a successor follow them.
    if (!par) return;
    // A cursor that holds no paragraph has nothing to let go of; freeing a
    // whole document reports every node, mostly to a cursor like that.
    const bool holdsNone = FTextMarkerPos <= 0 && !active_paragraph && !block_s_par &&
                           !block_e_par && !block_complete_par && !_FMouseSizePar &&
                           !FLockedGetCharAttrPar && !Hot_s_par && !Hot_e_par &&
                           !block_s_lock_par && !block_e_lock_par && FClearedParList.empty() &&
                           NeedRepaintParLin.empty();
    if (holdsNone) {
        // The finder is told even on this short way out, since the test above looks only at the
        // cursor's own fields.
        FFinder->ParagraphLeaving(par);
        return;
    }
    // What follows must lie outside the leaving subtree.
    if (nextInWalk && InSubtree(nextInWalk, par)) nextInWalk = AfterSubtree(par);

    for (int32_t i = 0; i < FTextMarkerPos; ++i) {
        TWPDroppedTextMarkers& m = FTextMarkers[size_t(i)];
        if (!InSubtree(m.ThePar, par)) continue;
        // A marker without a successor keeps its block but loses its place,
        // so that its id stays valid and going to it fails.
        m.ThePar = nextInWalk;
        m.posinpar = 0;
        if (nextInWalk) nextInWalk->prop.insert(paprHasDroppedMarker);
    }
    // The caret fields are set directly. MoveTo would broadcast and call band and field hooks in
    // the middle of the removal.
    if (InSubtree(active_paragraph, par)) {
        active_paragraph = nextInWalk;
        active_posinpar = 0;
        _ShowCAtLineEnd = false;
    }
    // One end inside the subtree is enough to drop the whole selection, as a block with a single
    // end left has no extent.
    if (InSubtree(block_s_par, par) || InSubtree(block_e_par, par)) DropSelectionQuietly();
    if (InSubtree(block_complete_par, par)) block_complete_par = nullptr;
    auto forget = [&](TParagraph*& p) {
        if (InSubtree(p, par)) p = nullptr;
    };
    forget(_FMouseSizePar);
    forget(FLockedGetCharAttrPar);
    forget(Hot_s_par);
    forget(Hot_e_par);
    forget(block_s_lock_par);
    forget(block_e_lock_par);
    std::erase_if(FClearedParList, [&](TParagraph* p) { return InSubtree(p, par); });
    FFinder->ParagraphLeaving(par);
    std::erase_if(NeedRepaintParLin,
                  [&](const TWPNeedRepaintParLin& r) { return InSubtree(r.Par, par); });
}

// For a paragraph that stays while its descendants go. References inside move up to par, and those
// on par itself are untouched because inside() excludes it.
void TWPRTFDataCursor::ChildrenFreeing(TParagraph* par) {
    if (!par) return;
    auto inside = [&](const TParagraph* p) { return p && p != par && p->HasParent(par); };
    if (inside(active_paragraph)) {
        active_paragraph = par;
        // The caret keeps its offset as far as the text of par allows: 7 becomes 3 if par has
        // three characters. Selection ends and markers go to the end of par instead.
        active_posinpar = std::clamp(active_posinpar, 0, par->CharCount);
    }
    if (inside(block_s_par)) {
        block_s_par = par;
        block_s_posinpar = par->CharCount;
    }
    if (inside(block_e_par)) {
        block_e_par = par;
        block_e_posinpar = par->CharCount;
    }
    for (int32_t i = 0; i < FTextMarkerPos; ++i) {
        TWPDroppedTextMarkers& m = FTextMarkers[size_t(i)];
        if (inside(m.ThePar)) {
            m.ThePar = par;
            m.posinpar = par->CharCount;
            par->prop.insert(paprHasDroppedMarker);
        }
    }
}

// With fromPos 10 and delta 3, a marker at 10 goes to 13 and one at 9 stays. With delta -4,
// characters 6 to 9 are gone: markers at 8 and 10 both land on 6, 12 becomes 8, and 5 stays.
void TWPRTFDataCursor::MoveMarkers(TParagraph* par, int32_t fromPos, int32_t delta) {
    if (!par || delta == 0) return;
    // A negative delta means the characters before fromPos were deleted:
    // markers inside them go to where the deletion started.
    const int64_t lowest = delta < 0 ? std::max<int64_t>(int64_t(fromPos) + delta, 0) : fromPos;
    for (int32_t i = 0; i < FTextMarkerPos; ++i) {
        TWPDroppedTextMarkers& m = FTextMarkers[size_t(i)];
        if (m.ThePar != par || m.posinpar < lowest) continue;
        const int64_t v = m.posinpar >= fromPos ? int64_t(m.posinpar) + delta : lowest;
        m.posinpar = int32_t(std::clamp<int64_t>(v, lowest, INT_MAX));
    }
}

// For text of one paragraph joined to another, with offset as the place where it begins there: a
// marker at 3 with offset 20 ends at 23. The block is set anew because the target may belong to a
// different one.
void TWPRTFDataCursor::MoveMarkersTo(TParagraph* from, TParagraph* to, int32_t offset) {
    if (!from || !to || from == to) return;
    for (int32_t i = 0; i < FTextMarkerPos; ++i) {
        TWPDroppedTextMarkers& m = FTextMarkers[size_t(i)];
        if (m.ThePar != from) continue;
        m.ThePar = to;
        m.RTFDataBlock = to->RTFDataBlock();
        m.posinpar = int32_t(std::clamp<int64_t>(int64_t(m.posinpar) + offset, 0, INT_MAX));
        to->prop.insert(paprHasDroppedMarker);
    }
    from->prop.erase(paprHasDroppedMarker);
}

// A marker exactly at the split goes with the new paragraph. Split at 5, a marker at 4 stays, 5
// becomes 0 and 8 becomes 3.
void TWPRTFDataCursor::MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to) {
    if (!from || !to || from == to) return;
    bool left = false;
    for (int32_t i = 0; i < FTextMarkerPos; ++i) {
        TWPDroppedTextMarkers& m = FTextMarkers[size_t(i)];
        if (m.ThePar != from) continue;
        if (m.posinpar < fromPos) {
            left = true;
            continue;
        }
        m.ThePar = to;
        m.RTFDataBlock = to->RTFDataBlock();
        m.posinpar = std::max<int32_t>(m.posinpar - fromPos, 0);
        to->prop.insert(paprHasDroppedMarker);
    }
    // The flag may go only when no live marker stayed in front of the split.
    if (!left) from->prop.erase(paprHasDroppedMarker);
}

// Only the cursor's own fields are reset and no paragraph is accessed, so their marker flags stay
// as they are. Every id handed out before becomes invalid, because the marker count returns to 0.
void TWPRTFDataCursor::ForgetParagraphs() {
    active_paragraph = nullptr;
    active_posinpar = 0;
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    block_complete_par = nullptr;
    block_reverse = false;
    parblock_count = 0;
    _FMouseSizePar = nullptr;
    FLockedGetCharAttrPar = nullptr;
    Hot_s_par = Hot_e_par = nullptr;
    block_s_lock_par = block_e_lock_par = nullptr;
    FTextMarkerPos = 0;
    FClearedParList.clear();
    NeedRepaintParLin.clear();
}

} // namespace verbora
