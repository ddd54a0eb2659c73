// The engine's answers about pair objects and the order of positions, used
// by caret movement and selection.
#include "engine/document/engine_basis.h"

#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

namespace {
bool HoldsCheckedObject(const TParagraph* p, TWPTextObjTypes CheckedCodes) {
    for (int32_t slot = 1; slot <= p->ObjectSlotCount(); ++slot)
        if (const TWPTextObj* o = p->ObjectSlot(slot); o && CheckedCodes.contains(o->ObjType()))
            return true;
    return false;
}
} // namespace

TWPTextObj* TWPRTFEngineBasis::OpenCodeAt(TParagraph* Par, int32_t posinpar,
                                          TWPTextObjTypes CheckedCodes) {
    int32_t depth = 0;
    bool first = true;
    for (TParagraph* p = Par; p; p = p->prev()) {
        int32_t from = first ? std::clamp(posinpar, 0, p->CharCount) : p->CharCount;
        // The object exactly at the start position does not enclose it.
        if (first) --from;
        first = false;
        if (!p->HasObjects() || !HoldsCheckedObject(p, CheckedCodes)) continue;
        for (int32_t i = std::min(from, p->CharCount - 1); i >= 0; --i) {
            TWPTextObj* o = p->GetObjectRef(i);
            if (!o || !CheckedCodes.contains(o->ObjType())) continue;
            if (o->IsClosing()) {
                ++depth;
            } else if (o->IsOpening()) {
                if (depth == 0) return o;
                --depth;
            }
        }
    }
    return nullptr;
}

TThreeState TWPRTFEngineBasis::ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                               int32_t pos2) {
    if (!par1 || !par2 || par1->BlockLink() != par2->BlockLink()) return tsIgnore;
    if (par1 == par2) return pos1 > pos2 ? tsFALSE : tsTRUE;
    for (TParagraph* p = par1->Next(); p; p = p->Next())
        if (p == par2) return pos2 >= 0 ? tsTRUE : tsFALSE;
    return tsFALSE;
}

} // namespace verbora
