// The engine's protection rules: what may not be done at a position, which
// rows hold protected text, the paired object open at a position, and the
// order of two positions.
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/ascii_case.h"
#include "platform/wp_exception.h"

#include <algorithm>

namespace verbora {

namespace {

// The names of text fields whose value the engine computes itself; they
// are not protected as custom text objects.
constexpr const char* kComputedFieldNames[] = {"ERROR",     "PAGE",         "NUMPAGES", "NEXTPAGE",
                                               "PRIORPAGE", "SECTIONPAGES", "DATE",     "TIME"};

bool IsComputedFieldName(const QString& name) {
    for (const char* n : kComputedFieldNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool IsBracketOf(const TWPTextObj* obj, TWPTextObjTypes types) {
    return obj && obj->Mode().contains(wpobjUsedPairwise) && types.contains(obj->ObjType());
}

bool HasObjectsOf(const TParagraph* par, TWPTextObjTypes types) {
    if (!par->HasObjects()) return false;
    for (int32_t i = 0; i < par->CharCount; ++i)
        if (IsBracketOf(par->GetObjectRef(i), types)) return true;
    return false;
}

// Style bit `flag` switched on (decided and on) in the record.
bool StyleFlagOn(const TWPCharAttr& ca, uint16_t flag) {
    return (ca.Value(WPCharAttrStyleMaskCode) & flag) && (ca.Value(WPCharAttrStyleOnCode) & flag);
}

} // namespace

// ---------------------------------------------------------------------
// Switching protection off

void TWPRTFEngineBasis::DisableProtection() {
    // A surplus EnableProtection left the counter below zero in the past;
    // never let that swallow a DisableProtection.
    if (_NotingIsProtected < 0) _NotingIsProtected = 0;
    ++_NotingIsProtected;
}

void TWPRTFEngineBasis::EnableProtection() {
    if (_NotingIsProtected <= 0) {
        _NotingIsProtected = 0;
        throw EWPException(WPMsgTooManyEnableProtection);
    }
    --_NotingIsProtected;
}

// ---------------------------------------------------------------------
// Open objects

TWPRTFEngineBasis::ProtectionCheckScope::ProtectionCheckScope(TWPRTFEngineBasis* engine)
    : FEngine(engine) {
    if (FEngine) ++FEngine->FCheckScopeDepth;
}

TWPRTFEngineBasis::ProtectionCheckScope::~ProtectionCheckScope() {
    if (!FEngine) return;
    if (--FEngine->FCheckScopeDepth == 0) FEngine->FOpenCodeCache.clear();
}

TWPTextObj* TWPRTFEngineBasis::OpenCodeAt(TParagraph* Par, int32_t posinpar,
                                          TWPTextObjTypes CheckedCodes) {
    if (!Par) return nullptr;
    if (FCheckScopeDepth > 0) return OpenCodeAtCached(Par, posinpar, CheckedCodes);
    return OpenCodeAtWalk(Par, posinpar, CheckedCodes);
}

TWPTextObj* TWPRTFEngineBasis::OpenCodeAtWalk(TParagraph* Par, int32_t posinpar,
                                              TWPTextObjTypes CheckedCodes) {
    int32_t depth = 0;
    int32_t pos = std::min(posinpar, Par->CharCount) - 1; // the object at the start is skipped
    for (TParagraph* p = Par; p; p = p->prev(), pos = p ? p->CharCount - 1 : 0) {
        if (!p->HasObjects()) continue;
        for (; pos >= 0; --pos) {
            TWPTextObj* obj = p->GetObjectRef(pos);
            if (!IsBracketOf(obj, CheckedCodes)) continue;
            if (obj->IsClosing()) {
                ++depth;
            } else if (obj->IsOpening()) {
                if (depth == 0) return obj;
                --depth;
            }
        }
    }
    return nullptr;
}

// The backward count above finds the last opening not matched before the
// position; a forward walk with a stack finds the same one (closings on an
// empty stack match nothing either way). The stack is built once per
// paragraph and kept until the scope closes.
TWPTextObj* TWPRTFEngineBasis::OpenCodeAtCached(TParagraph* Par, int32_t posinpar,
                                                TWPTextObjTypes CheckedCodes) {
    auto& tables = FOpenCodeCache[CheckedCodes.bits()];
    auto found = tables.find(Par);
    if (found == tables.end()) {
        // Paragraphs back to the nearest one already known, then forward.
        std::vector<TParagraph*> chain;
        for (TParagraph* p = Par; p && !tables.count(p); p = p->prev())
            chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TParagraph* p = *it;
            TParagraph* before = p->prev();
            OpenCodeTable t;
            if (before) t.stackAtEnd = tables[before].stackAtEnd;
            if (HasObjectsOf(p, CheckedCodes)) {
                t.atPos.resize(size_t(p->CharCount) + 1);
                for (int32_t i = 0; i <= p->CharCount; ++i) {
                    t.atPos[size_t(i)] = t.stackAtEnd.empty() ? nullptr : t.stackAtEnd.back();
                    if (i == p->CharCount) break;
                    TWPTextObj* obj = p->GetObjectRef(i);
                    if (!IsBracketOf(obj, CheckedCodes)) continue;
                    if (obj->IsClosing()) {
                        if (!t.stackAtEnd.empty()) t.stackAtEnd.pop_back();
                    } else if (obj->IsOpening()) {
                        t.stackAtEnd.push_back(obj);
                    }
                }
            }
            tables[p] = std::move(t);
        }
        found = tables.find(Par);
    }
    const OpenCodeTable& t = found->second;
    if (t.atPos.empty()) {
        // No bracket here: what is open at the start stays open throughout.
        return t.stackAtEnd.empty() ? nullptr : t.stackAtEnd.back();
    }
    const int32_t pos = std::clamp(posinpar, 0, Par->CharCount);
    return t.atPos[size_t(pos)];
}

// ---------------------------------------------------------------------
// IsProtected

bool TWPRTFEngineBasis::ProtectedByParagraph(TParagraph* Par) {
    if (Par->ParagraphType() == wpIsTable || Par->ParagraphType() == wpIsTableRow)
        return Par->ParProtected();
    for (TParagraph* p = Par; p;) {
        int32_t v = 0;
        if (p->AGet(WPAT_ParProtected, v) && v != 0) return true;
        if (TWPTextStyle* base = p->ABaseStyle())
            if (base->AGet(WPAT_ParProtected, v) && v != 0) return true;
        TParagraph* parent = p->ParentPar();
        const auto t = p->ParagraphType();
        if (!parent || (t != wpIsSTDPar && t != wpIsTableRow)) break;
        const auto pt = parent->ParagraphType();
        if (pt != wpIsSTDPar && pt != wpIsTable && pt != wpIsTableRow) break;
        p = parent;
    }
    return false;
}

TWPProtectedMode TWPRTFEngineBasis::IsProtected(TParagraph* Par, int32_t posinpar,
                                                bool CheckClearSelection) {
    return IsProtectedInner(Par, posinpar, CheckClearSelection, false);
}

TWPProtectedMode TWPRTFEngineBasis::IsProtectedInner(TParagraph* Par, int32_t posinpar,
                                                     bool CheckClearSelection, bool Reentered) {
    TWPProtectedMode result;
    if (_NotingIsProtected >= 1 || !Par) return result;
    const TProtectProp pp = FProtectedProp;

    // 1, 2: the paragraph as a whole.
    if (pp.contains(ppParProtected) && ProtectedByParagraph(Par)) return WPProtectedAll;
    if (Par->ParagraphType() == wpIsHTML_UOL)
        return TWPProtectedMode{wpNoOverwrite, wpNoInsertChar, wpNoDeleteChar};
    if (posinpar < 0) return result;

    // 3: protected or hidden characters.
    if (pp.contains(ppProtected) || pp.contains(ppHidden)) {
        TWPAttrCache* cache = Par->RTFProps() ? Par->RTFProps()->Attributes() : nullptr;
        auto flagsAt = [&](int32_t pos) {
            TWPCharAttr ca;
            if (cache && pos >= 0 && pos < Par->CharCount && size_t(pos) < Par->CharAttr.size())
                cache->GetCharAttr(Par->CharAttr[size_t(pos)], ca);
            return (pp.contains(ppProtected) && StyleFlagOn(ca, WPSTY_PROTECTED)) ||
                   (pp.contains(ppHidden) && StyleFlagOn(ca, WPSTY_HIDDEN));
        };
        if (flagsAt(posinpar)) result |= TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar};
        if (!result.empty()) {
            if (posinpar > 0 && posinpar < Par->CharCount && flagsAt(posinpar - 1))
                result |= TWPProtectedMode{wpNoInsertPar, wpNoInsertChar};
            if (posinpar == 0 && !result.contains(wpNoInsertChar) && !Reentered) {
                TParagraph* before = Par->prev();
                if (before && before->CharCount > 0 &&
                    !IsProtectedInner(before, before->CharCount - 1, CheckClearSelection, true)
                         .empty())
                    result.insert(wpNoInsertChar);
            }
        }
    }

    TWPTextObj* objHere = posinpar < Par->CharCount ? Par->GetObjectRef(posinpar) : nullptr;
    bool decided = false;

    // 4: merge fields and edit fields.
    const bool editFields = pp.contains(ppAllExceptForEditFields);
    const bool noNewPars = pp.contains(ppNoNewParagraphsInEditFields);
    if (editFields || noNewPars) {
        TWPTextObj* field = OpenCodeAt(Par, posinpar, TWPTextObjTypes{wpobjMergeField});
        if (editFields) {
            if (!field || !field->Mode().contains(wpobjWithinEditable) ||
                field->Mode().contains(wpobjWithinProtected)) {
                result |= WPProtectedAll;
                decided = true;
            } else if (objHere && objHere->ObjType() == wpobjMergeField &&
                       objHere->Mode().contains(wpobjWithinEditable) && objHere->IsClosing()) {
                result |= TWPProtectedMode{wpNoOverwrite, wpNoDeletePar, wpNoDeleteChar};
                decided = true;
            }
        }
        if (noNewPars && field) result |= TWPProtectedMode{wpNoInsertPar, wpNoDeletePar};
    } else if (pp.contains(ppIsMergedText)) {
        if (TWPTextObj* field = OpenCodeAt(Par, posinpar, TWPTextObjTypes{wpobjMergeField})) {
            result |= WPProtectedAll;
            if (objHere && objHere == field->EndTag() && !pp.contains(ppIsInsertpoint))
                result.erase(wpNoDeleteChar);
            decided = true;
        }
    }

    // 5: protected spans.
    if (!decided && pp.contains(ppProtectionTextObjects)) {
        const TWPTextObjTypes spans{wpobjCustom,         wpobjHyperlink, wpobjBookmark,
                                    wpobjTextProtection, wpobjSPANStyle, wpobjCode};
        TWPTextObj* open = OpenCodeAt(Par, posinpar, spans);
        if (open && open->Mode().contains(wpobjWithinProtected)) {
            result |= WPProtectedAll;
            decided = true;
        }
    }

    // 6: the object at the position.
    if (!decided && objHere) {
        const TWPProtectedMode noChange{wpNoOverwrite, wpNoDeleteChar};
        const TWPTextObjType t = objHere->ObjType();
        if (objHere->OnCheckProtection) {
            if (objHere->OnCheckProtection(this, objHere)) result |= noChange;
        } else if ((pp.contains(ppProtectionTextObjects) &&
                    objHere->Mode().contains(wpobjWithinProtected)) ||
                   (pp.contains(ppIsInsertpoint) && t == wpobjMergeField) ||
                   (pp.contains(ppIsBookmark) && t == wpobjBookmark) ||
                   (pp.contains(ppIsHyperlink) && t == wpobjHyperlink)) {
            result |= noChange;
        } else if (pp.contains(ppIsTextObjectCustom) && t == wpobjTextObject &&
                   !IsComputedFieldName(objHere->Name())) {
            result |= noChange;
        } else if ((pp.contains(ppIsTextObject) && t == wpobjTextObject) ||
                   (pp.contains(ppIsImageObject) && t == wpobjImage)) {
            result |= noChange;
        }
    }

    // 7: characters the layout gave no width.
    if (pp.contains(ppIsInvisible) && posinpar < Par->CharCount &&
        Par->CharPos.size() >= size_t(Par->CharCount) &&
        Par->CharPos[size_t(posinpar)].Width == 0 && Par->CharItem[size_t(posinpar)] != 10)
        result |= TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar};

    // 8: typing at the very end stays possible.
    if (pp.contains(ppAllowEditAtTextEnd) && !result.empty() && !Par->Next() &&
        posinpar >= Par->CharCount) {
        result.erase(wpNoInsertPar);
        result.erase(wpNoInsertChar);
    }

    // 9: no typing right before protected text.
    if (pp.contains(ppNoEditBeforeProtection) && posinpar == 0 && result.contains(wpNoOverwrite))
        result.insert(wpNoInsertChar);

    // 10: the last word.
    if ((pp.contains(ppCheckAllText) || !result.empty()) && FOnCheckProtection)
        FOnCheckProtection(this, Par, posinpar, result, CheckClearSelection);
    return result;
}

bool TWPRTFEngineBasis::IsProtectedRow(TParagraph* rowpar, bool CheckSelectedOnly) {
    if (!rowpar || _NotingIsProtected > 0) return false;
    ProtectionCheckScope scope(this);
    auto hits = [&](TParagraph* p) {
        if (IsProtected(p, 0, true).contains(wpNoDeletePar)) return true;
        for (int32_t i = 0; i <= p->CharCount; ++i)
            if (IsProtected(p, i, true).contains(wpNoDeleteChar)) return true;
        return false;
    };
    for (TParagraph* cell = rowpar->ChildPar(); cell; cell = cell->NextPar()) {
        if (CheckSelectedOnly && !cell->prop.contains(paprCellIsSelected)) continue;
        if (hits(cell)) return true;
        for (TParagraph* c = cell->ChildPar(); c; c = c->NextPar())
            if (hits(c)) return true;
    }
    return false;
}

TThreeState TWPRTFEngineBasis::ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                               int32_t pos2) const {
    if (!par1 || !par2 || par1->BlockLink() != par2->BlockLink()) return tsIgnore;
    if (par1 == par2) return pos1 > pos2 ? tsFALSE : tsTRUE;
    for (TParagraph* p = par1->Next(); p; p = p->Next())
        if (p == par2) return pos2 >= 0 ? tsTRUE : tsFALSE;
    return tsFALSE;
}

} // namespace verbora
