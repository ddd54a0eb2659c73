/*
 * Lists a document's objects, moves its cursor and selection to them, and finds objects by tag or
 * by pair. A place in the text is a paragraph and a character index, and the search helpers walk
 * such places along the paragraph chain. GetObjectList reads what the last Count gathered and
 * GetTextObjectList what the last ObjCount gathered, so each count comes before its getter.
 */
#include "engine/document/object_manager.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <algorithm>

namespace verbora {

// ---------------------------------------------------------------------
// The document's side

TWPObjectEnv* TWPRTFDataCollectionBase::TextObjects() {
    // Built on the first request; later calls get the same manager while FTextObjects holds it.
    if (!FTextObjects) FTextObjects = std::make_unique<TWPObjectEnv>(this);
    return FTextObjects.get();
}

// ---------------------------------------------------------------------
// Life

TWPObjectEnv::TWPObjectEnv(TWPRTFDataCollectionBase* RTFData) : FRTFData(RTFData) {}

TWPObjectEnv::~TWPObjectEnv() = default;

// ---------------------------------------------------------------------
// Lists

int32_t TWPObjectEnv::Count() {
    FObjLst.clear();
    if (!FRTFData) return 0;
    FRTFData->LoopAllObj(nullptr, [this](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*,
                                         TWPTextObj* obj, void*) {
        // Text objects without an embedded object are left out, so an index in this list does not
        // fit the list ObjCount builds.
        if (obj->ObjRef()) FObjLst.push_back(obj->ObjRef());
    });
    return int32_t(FObjLst.size());
}

TWPObject* TWPObjectEnv::GetObjectList(int32_t Index) const {
    return Index >= 0 && Index < int32_t(FObjLst.size()) ? FObjLst[size_t(Index)] : nullptr;
}

int32_t TWPObjectEnv::ObjCount() {
    FTxtObjLst.clear();
    if (!FRTFData) return 0;
    FRTFData->LoopAllObj(nullptr, [this](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*,
                                         TWPTextObj* obj, void*) { FTxtObjLst.push_back(obj); });
    return int32_t(FTxtObjLst.size());
}

TWPTextObj* TWPObjectEnv::GetTextObjectList(int32_t Index) const {
    return Index >= 0 && Index < int32_t(FTxtObjLst.size()) ? FTxtObjLst[size_t(Index)] : nullptr;
}

// ---------------------------------------------------------------------
// Cursor and selection

TWPTextObj* TWPObjectEnv::AtCP() const {
    return FRTFData ? FRTFData->Cursor()->ObjAtCP() : nullptr;
}

TWPTextObj* TWPObjectEnv::SelectedObj() const {
    if (!FRTFData || !FRTFData->Cursor()->RTFEngine()) return nullptr;
    return FRTFData->Cursor()->SelectedObject();
}

void TWPObjectEnv::SetSelectedObj(TWPTextObj* obj) {
    if (!FRTFData) return;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    if (!cursor->RTFEngine()) return;
    TWPTextObj* current = cursor->SelectedObject();
    // The old object is announced as released while the cursor still has it selected, and only
    // when the selection really changes.
    if (obj != current) {
        // Editors let go of the object they held.
        FRTFData->BroadcastToEngines(WPMSG_ObjectReleased, current, nullptr);
        cursor->SetSelectedObject(obj);
    }
    // Sent even when the same object is set again, so receivers may get it without a change.
    FRTFData->BroadcastToEngines(WPMSG_SelectionChanged, obj, nullptr);
}

TWPObject* TWPObjectEnv::Selected() const {
    TWPTextObj* obj = SelectedObj();
    return obj ? obj->ObjRef() : nullptr;
}

void TWPObjectEnv::SetSelected(TWPObject* obj) {
    if (!obj) return;
    ObjCount();
    for (TWPTextObj* t : FTxtObjLst) {
        if (t->ObjRef() != obj) continue;
        // Selecting broadcasts to the engines, and a receiver that called ObjCount would rebuild
        // the list this loop walks, hence the return after the first match.
        SetSelectedObj(t);
        GotoObject(t);
        return;
    }
}

namespace {
// The next (previous) object character after (before) a position in the
// paragraph chain of a block.
bool StepToObjectChar(TParagraph*& par, int32_t& pos, bool forward) {
    TParagraph* p = par;
    // Starting one place further keeps an object at the position itself from being found again:
    // from 4 the search begins at 5 going forward and at 3 going back.
    int32_t i = forward ? pos + 1 : pos - 1;
    while (p) {
        if (p->HasObjects()) {
            if (forward) {
                for (; i < p->CharCount; ++i)
                    if (p->IsCharObject(i) && p->GetObjectRef(i)) {
                        par = p;
                        pos = i;
                        return true;
                    }
            } else {
                for (i = std::min(i, p->CharCount - 1); i >= 0; --i)
                    if (p->IsCharObject(i) && p->GetObjectRef(i)) {
                        par = p;
                        pos = i;
                        return true;
                    }
            }
        }
        p = forward ? p->Next() : p->prev();
        // The neighbour is entered at its near end; an empty one gives index -1 going back, which
        // the inner loop skips. The caller's par and pos change only on a hit.
        i = forward ? 0 : (p ? p->CharCount - 1 : 0);
    }
    return false;
}
} // namespace

bool TWPObjectEnv::GotoNext() {
    if (!FRTFData || !FRTFData->Cursor()->RTFData()) return false;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    TParagraph* par = cursor->active_paragraph;
    int32_t pos = cursor->active_posinpar;
    if (!par) return false;
    if (!StepToObjectChar(par, pos, true)) return false;
    return cursor->MoveTo(par, pos);
}

bool TWPObjectEnv::GotoPrior() {
    if (!FRTFData || !FRTFData->Cursor()->RTFData()) return false;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    TParagraph* par = cursor->active_paragraph;
    int32_t pos = cursor->active_posinpar;
    if (!par) return false;
    // With the cursor right after an object, at 5 for an object at 4, the search finds that object
    // first.
    if (!StepToObjectChar(par, pos, false)) return false;
    return cursor->MoveTo(par, pos);
}

bool TWPObjectEnv::GotoObject(TWPTextObj* obj) {
    if (!FRTFData || !obj || !obj->ParentPar()) return false;
    TParagraph* par = obj->ParentPar();
    const int32_t pos = par->PositionOfObject(obj);
    if (pos < 0) return false;
    return FRTFData->Cursor()->MoveTo(par, pos);
}

bool TWPObjectEnv::GotoObject(TWPObject* obj) {
    if (!FRTFData || !obj) return false;
    TWPRTFDataBlock* block = FRTFData->Cursor()->RTFData();
    if (!block) return false;
    // Only the block the cursor is in is searched, while SetSelected goes by the list ObjCount
    // builds.
    for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
        for (int32_t slot = 1; slot <= par->ObjectSlotCount(); ++slot) {
            TWPTextObj* t = par->ObjectSlot(slot);
            if (t && t->ObjRef() == obj) return GotoObject(t);
        }
    }
    return false;
}

// ---------------------------------------------------------------------
// Finding

namespace {
// One position on (back), crossing paragraph ends in the chain; false at
// the start or end of the text.
bool StepChar(TParagraph*& par, int32_t& pos, bool forward) {
    if (!par) return false;
    if (forward) {
        // The place after the last character counts as a position, so a paragraph of 3 characters
        // has places 0 to 3, and the next step lands on 0 of the following one.
        if (pos < par->CharCount) {
            ++pos;
            return true;
        }
        TParagraph* n = par->Next();
        if (!n) return false;
        par = n;
        pos = 0;
        return true;
    }
    if (pos > 0) {
        --pos;
        return true;
    }
    TParagraph* p = par->prev();
    if (!p) return false;
    par = p;
    pos = p->CharCount;
    return true;
}

TWPTextObj* ObjectCharAt(TParagraph* par, int32_t i) {
    if (i < 0 || i >= par->CharCount || !par->IsCharObject(i)) return nullptr;
    return par->GetObjectRef(i);
}
} // namespace

// Finds the pair around a place or, given EndPar, the pair around the range from start to end.
// Feeding the results back in finds the next pair outwards: for an opening object at 2 and its
// closing one at 8, the next call looks back from 1 and forward from 9. The reference arguments
// are written only on success.
TWPTextObj* TWPObjectEnv::LocateNext(TWPTextObjTypes MatchTypes, TParagraph*& StartPar,
                                     TParagraph*& EndPar, int32_t& StartPosInPar,
                                     int32_t& EndPosInPar) {
    if (!StartPar) return nullptr;
    TParagraph* bpar = StartPar;
    int32_t bpos = StartPosInPar;
    TParagraph* fpar = StartPar;
    int32_t fpos = StartPosInPar;
    if (EndPar) {
        fpar = EndPar;
        fpos = EndPosInPar;
        if (!StepChar(fpar, fpos, true) || !StepChar(bpar, bpos, false)) return nullptr;
    }

    // Backward: the first opening object of a wanted type is the candidate;
    // any closing object on the way means the position is not enclosed.
    TWPTextObj* candidate = nullptr;
    TParagraph* cpar = nullptr;
    int32_t cpos = 0;
    for (TParagraph* p = bpar; p && !cpar; p = p->prev()) {
        if (p->HasObjects()) {
            // The start may be CharCount, one past the last character, so it is cut back; an
            // object exactly at the search start counts.
            const int32_t from = p == bpar ? std::min(bpos, p->CharCount - 1) : p->CharCount - 1;
            bool stop = false;
            for (int32_t i = from; i >= 0 && !stop; --i) {
                TWPTextObj* obj = ObjectCharAt(p, i);
                if (!obj) continue;
                // Opening objects of other types are passed over, but a closing object of whatever
                // type ends the search.
                if (obj->IsOpening() && TypeInSet(MatchTypes, obj->ObjType())) {
                    candidate = obj;
                    cpar = p;
                    cpos = i;
                    stop = true;
                } else if (obj->IsClosing()) {
                    return nullptr;
                }
            }
            if (stop) break;
        }
    }
    if (!candidate) return nullptr;

    // Forward: the closing object with the candidate's tag, else the end.
    TParagraph* epar = fpar;
    // If no closing object matches, the end runs on to the close of the last paragraph and the
    // candidate is still returned.
    int32_t epos = fpos;
    bool found = false;
    for (TParagraph* p = fpar; p && !found; p = p->Next()) {
        epar = p;
        epos = p->CharCount;
        if (!p->HasObjects()) continue;
        for (int32_t i = p == fpar ? std::max(fpos, 0) : 0; i < p->CharCount; ++i) {
            TWPTextObj* obj = ObjectCharAt(p, i);
            // Comparing tags lets closing objects of inner pairs with other tags go by.
            if (obj && obj->IsClosing() && TypeInSet(MatchTypes, obj->ObjType()) &&
                obj->Tag() == candidate->Tag()) {
                epos = i;
                found = true;
                break;
            }
        }
    }
    StartPar = cpar;
    StartPosInPar = cpos;
    EndPar = epar;
    EndPosInPar = epos;
    return candidate;
}

TWPTextObj* TWPObjectEnv::LocateInner(TParagraph* Par, int32_t posinpar, TWPTextObjTypes MatchTypes,
                                      TParagraph*& StartPar, TParagraph*& EndPar,
                                      int32_t& StartPosInPar, int32_t& EndPosInPar) {
    StartPar = Par;
    StartPosInPar = std::max(posinpar, 0);
    // A null EndPar makes LocateNext search around the single place instead of widening a range.
    // On failure it stays null, and the start is cleared to match.
    EndPar = nullptr;
    EndPosInPar = 0;
    TWPTextObj* result = LocateNext(MatchTypes, StartPar, EndPar, StartPosInPar, EndPosInPar);
    if (!result) {
        StartPar = nullptr;
        StartPosInPar = 0;
    }
    return result;
}

// Moves from one object of a pair to its partner. A tagged object needs a partner with the same
// tag; an untagged one is matched by nesting depth: with opening objects at 1 and 3 and closing
// ones at 5 and 7, the search from 1 rises to depth 2 at 3, drops to 1 at 5 and ends at 7.
bool TWPObjectEnv::FindSibling(TParagraph*& Par, int32_t& posinpar) {
    if (!Par) return false;
    TWPTextObj* start = ObjectCharAt(Par, posinpar);
    if (!start) return false;
    bool forward;
    if (start->IsOpening())
        forward = true;
    else if (start->IsClosing())
        forward = false;
    else
        return false;
    int32_t depth = 1;
    TParagraph* p = Par;
    int32_t pos = posinpar;
    while (StepChar(p, pos, forward)) {
        // The caller's place follows each step, so after a failed walk it stands where the walk
        // ended, not where it began; keep a copy to return to.
        Par = p;
        posinpar = pos;
        TWPTextObj* obj = ObjectCharAt(p, pos);
        if (!obj || obj->ObjType() != start->ObjType()) continue;
        const bool ownRole = forward ? obj->IsOpening() : obj->IsClosing();
        const bool partnerRole = forward ? obj->IsClosing() : obj->IsOpening();
        if (ownRole) {
            ++depth;
        } else if (partnerRole) {
            if ((start->Tag() != 0 && obj->Tag() == start->Tag()) ||
                (start->Tag() == 0 && depth == 1))
                return true;
            --depth;
        }
    }
    return false;
}

// Looks in the cursor's block first, so with the same tag in several blocks that one wins; the
// others are searched only with LocateInAlltexts.
TWPTextObj* TWPObjectEnv::TextObjectGet(int32_t Tag, bool LocateInAlltexts) {
    if (!FRTFData) return nullptr;
    auto search = [Tag](TWPRTFDataBlock* block) -> TWPTextObj* {
        for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
            for (int32_t slot = 1; slot <= par->ObjectSlotCount(); ++slot) {
                TWPTextObj* t = par->ObjectSlot(slot);
                if (!t || t->Tag() != Tag) continue;
                // Only an object a character still refers to counts.
                if (par->PositionOfObject(t) >= 0) return t;
                break;
            }
        }
        return nullptr;
    };
    TWPRTFDataBlock* current = FRTFData->Cursor()->RTFData();
    if (current)
        if (TWPTextObj* t = search(current)) return t;
    if (!LocateInAlltexts) return nullptr;
    for (int i = 0; i < FRTFData->Count(); ++i) {
        TWPRTFDataBlock* block = FRTFData->Items(i);
        if (block == current) continue;
        if (TWPTextObj* t = search(block)) return t;
    }
    return nullptr;
}

} // namespace verbora
