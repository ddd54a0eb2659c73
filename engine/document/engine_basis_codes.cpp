// The engine's answers about pair objects and the order of positions, used
// by caret movement and selection.
#include "engine/document/engine_basis.h"

#include "engine/model/attr_cache.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/wp_exception.h"

#include <algorithm>

namespace verbora {

namespace {
// Slots are numbered from 1 and may be empty. The test covers the whole paragraph, so a hit does
// not tell on which side of a position the object stands.
bool HoldsCheckedObject(const TParagraph* p, TWPTextObjTypes CheckedCodes) {
    for (int32_t slot = 1; slot <= p->ObjectSlotCount(); ++slot)
        if (const TWPTextObj* o = p->ObjectSlot(slot); o && CheckedCodes.contains(o->ObjType()))
            return true;
    return false;
}
} // namespace

// Walks backwards to the nearest opening object whose closing one was not passed on the way, or
// returns nullptr. With A( B( )B before the position, the closing B raises depth to 1, the opening
// B lowers it to 0, and the opening A is returned. The checked types share one counter.
TWPTextObj* TWPRTFEngineBasis::OpenCodeAt(TParagraph* Par, int32_t posinpar,
                                          TWPTextObjTypes CheckedCodes) {
    int32_t depth = 0;
    bool first = true;
    for (TParagraph* p = Par; p; p = p->prev()) {
        // Position 0 gives from = -1, so the inner loop does nothing and the search moves on to
        // the paragraph before, which is read from its end.
        int32_t from = first ? std::clamp(posinpar, 0, p->CharCount) : p->CharCount;
        // The object exactly at the start position does not enclose it.
        if (first) --from;
        first = false;
        // Skipping is harmless to the pairing: without a checked object the paragraph cannot
        // change depth, which carries over between paragraphs.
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

// Equal positions in one paragraph count as listed before. Missing paragraphs or different blocks
// have no order and give tsIgnore.
TThreeState TWPRTFEngineBasis::ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                               int32_t pos2) const {
    if (!par1 || !par2 || par1->BlockLink() != par2->BlockLink()) return tsIgnore;
    if (par1 == par2) return pos1 > pos2 ? tsFALSE : tsTRUE;
    // The walk only goes forward from par1, so not meeting par2 means that it comes earlier.
    for (TParagraph* p = par1->Next(); p; p = p->Next())
        if (p == par2) return pos2 >= 0 ? tsTRUE : tsFALSE;
    return tsFALSE;
}

// Takes back one level of a nested switch-off. From 2, the first call leaves 1 and IsProtected
// still reports nothing; the second brings protection back.
void TWPRTFEngineBasis::EnableProtection() {
    // An extra call must not leave protection switched off for good.
    if (_NotingIsProtected <= 0) {
        _NotingIsProtected = 0;
        throw EWPException(QString::fromLatin1(WPMsgTooManyEnableProtection));
    }
    --_NotingIsProtected;
}

namespace {
// The paragraph or one of the standard and row paragraphs around it carries
// the protection attribute.
bool ParagraphProtected(TParagraph* par) {
    if (par->IsTable()) return par->AGetDef(WPAT_ParProtected, 0) != 0;
    for (TParagraph* p = par; p; p = p->ParentPar()) {
        if (p->AGetDefInherited(WPAT_ParProtected, 0) != 0) return true;
        TParagraph* parent = p->ParentPar();
        const bool goesUp =
            (p->ParagraphType() == wpIsSTDPar || p->ParagraphType() == wpIsTableRow) && parent &&
            (parent->ParagraphType() == wpIsSTDPar || parent->IsTable());
        if (!goesUp) break;
    }
    return false;
}

// The style flag is on in the character's record.
bool StyleOn(TParagraph* par, int32_t pos, uint16_t flag) {
    // CharAttr can be shorter than CharCount, so both limits are checked before indexing.
    if (pos < 0 || pos >= par->CharCount || size_t(pos) >= par->CharAttr.size()) return false;
    TWPRTFProps* props = par->RTFProps();
    if (!props || !props->Attributes()) return false;
    TWPCharAttr rec;
    props->Attributes()->GetCharAttr(par->CharAttr[size_t(pos)], rec);
    // The flag counts only if the mask holds it as well as the ON value.
    return (rec.Value(WPAT_CharStyleMask) & flag) && (rec.Value(WPAT_CharStyleON) & flag);
}
} // namespace

// An empty result forbids nothing. Paragraph protection is tested before the position, so it also
// holds for a negative posinpar.
TWPProtectedMode TWPRTFEngineBasis::IsProtected(TParagraph* Par, int32_t posinpar,
                                                bool CheckClearSelection) {
    (void)CheckClearSelection;
    TWPProtectedMode result;
    if (!Par || _NotingIsProtected >= 1) return result;
    if (FProtectedProp.contains(ppParProtected) && ParagraphProtected(Par)) return WPProtectedAll;
    if (Par->ParagraphType() == wpIsHTML_UOL)
        return TWPProtectedMode{wpNoOverwrite, wpNoInsertChar, wpNoDeleteChar};
    if (posinpar < 0) return result;
    uint16_t flags = 0;
    if (FProtectedProp.contains(ppProtected)) flags |= WPSTY_PROTECTED;
    if (FProtectedProp.contains(ppHidden)) flags |= WPSTY_HIDDEN;
    if (flags == 0) return result;
    auto hit = [&](TParagraph* p, int32_t i) {
        return ((flags & WPSTY_PROTECTED) && StyleOn(p, i, WPSTY_PROTECTED)) ||
               ((flags & WPSTY_HIDDEN) && StyleOn(p, i, WPSTY_HIDDEN));
    };
    if (!hit(Par, posinpar)) return result;
    result = TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar};
    // Nothing may be typed between two protected characters.
    if (posinpar > 0 && posinpar < Par->CharCount && hit(Par, posinpar - 1)) {
        result.insert(wpNoInsertPar);
        result.insert(wpNoInsertChar);
    } else if (posinpar == 0) {
        // At the paragraph start, the last character of the paragraph before serves as left
        // neighbour. Only typing is refused then, not a new paragraph.
        TParagraph* before = Par->prev();
        if (before && before->CharCount > 0 &&
            ((FProtectedProp.contains(ppParProtected) && ParagraphProtected(before)) ||
             hit(before, before->CharCount - 1)))
            result.insert(wpNoInsertChar);
    }
    return result;
}

} // namespace verbora
