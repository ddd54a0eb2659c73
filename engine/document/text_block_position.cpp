#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/style_sheet.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>
#include <vector>

namespace verbora {

namespace {
TParagraph* TopLevelOf(TParagraph* p) {
    while (p->ParentPar())
        p = p->ParentPar();
    return p;
}
// The ancestor of p (or p) whose parent is `top`; nullptr when p is top.
TParagraph* SecondLevelOf(TParagraph* p, const TParagraph* top) {
    if (p == top) return nullptr;
    while (p->ParentPar() && p->ParentPar() != top)
        p = p->ParentPar();
    return p;
}
// The 1-based number of `top` among its siblings, counted from a sibling
// whose number is known, outwards in both directions: a walk that visits
// paragraphs a few apart (a replacement in every other paragraph, each
// recorded for undo) costs the distance, not the way from the first one.
int32_t NumberFromAnchor(TParagraph* anchor, int32_t anchorNr, const TParagraph* top) {
    TParagraph* f = anchor;
    TParagraph* b = anchor;
    for (int32_t d = 1; f || b; ++d) {
        if (f && (f = f->NextPar()) == top) return anchorNr + d;
        if (b && (b = b->PrevPar()) == top) return anchorNr - d;
    }
    return top->SiblingNr() + 1;
}
} // namespace

void TWPRTFDataBlock::InvalidatePositionCaches() {
    old_FPar = old_sPar = old_NumberedPar = nullptr;
    old_FirstLevelNr = old_SecondLevelNr = old_ChildNr = 0;
    FLastGetPositionPar = nullptr;
    FLastGetPositionPos = 0;
}

bool TWPRTFDataBlock::CacheValid() {
    if (!old_parposcache) return false;
    if (old_Generation == TParagraph::TreeGeneration()) return true;
    // Paragraphs placed after the cached one (a paste, a table being
    // built) leave its index path as it was.
    if (!old_NumberedPar || !TParagraph::OnlyPlacedAfter(old_NumberedPar, old_Generation))
        return false;
    old_Generation = TParagraph::TreeGeneration();
    return true;
}

// The last paragraph GetPosition or SetPosition found, with the absolute
// position of its start, holds while no paragraph changed its CharCount and
// the tree either stayed or only grew after that paragraph. A cursor that
// visits the paragraphs in turn then walks a few paragraphs per call
// instead of the whole block.
bool TWPRTFDataBlock::PositionAnchorValid() {
    if (!FLastGetPositionPar || FLastGetPositionTextGen != TParagraph::TextGeneration())
        return false;
    if (FLastGetPositionTreeGen == TParagraph::TreeGeneration()) return true;
    if (!TParagraph::OnlyPlacedAfter(FLastGetPositionPar, FLastGetPositionTreeGen)) return false;
    FLastGetPositionTreeGen = TParagraph::TreeGeneration();
    return true;
}

void TWPRTFDataBlock::RememberPositionAnchor(TParagraph* par, int64_t start) {
    if (start > INT32_MAX) {
        FLastGetPositionPar = nullptr;
        return;
    }
    FLastGetPositionPar = par;
    FLastGetPositionPos = int32_t(start);
    FLastGetPositionTreeGen = TParagraph::TreeGeneration();
    FLastGetPositionTextGen = TParagraph::TextGeneration();
}

int32_t TWPRTFDataBlock::GetPosition(const TParagraph* Par, int32_t posinpar) {
    if (!Par || !FFirstPar) return Par ? -1 : 0;
    TParagraph* fwd = FFirstPar;
    int64_t fwdPos = 0;
    if (PositionAnchorValid()) {
        fwd = FLastGetPositionPar;
        fwdPos = FLastGetPositionPos;
    }
    // Outward from the anchor in both directions, so that the cost follows
    // the distance to Par whichever side it lies on.
    TParagraph* back = fwd;
    int64_t backPos = fwdPos;
    while (fwd || back) {
        if (fwd) {
            if (fwd == Par) {
                RememberPositionAnchor(fwd, fwdPos);
                return int32_t(std::min<int64_t>(fwdPos + posinpar, INT32_MAX));
            }
            fwdPos += int64_t(fwd->CharCount) + 1;
            fwd = fwd->Next();
        }
        if (back) {
            back = back->prev();
            if (back) {
                backPos -= int64_t(back->CharCount) + 1;
                if (back == Par) {
                    RememberPositionAnchor(back, backPos);
                    return int32_t(std::min<int64_t>(backPos + posinpar, INT32_MAX));
                }
            }
        }
    }
    return -1;
}

TParagraph* TWPRTFDataBlock::SetPosition(int32_t pos, int32_t& posinpar) {
    posinpar = 0;
    if (!FFirstPar) return nullptr;
    if (pos <= 0) return FFirstPar;
    if (pos == INT_MAX) {
        TParagraph* last = FFirstPar;
        while (last->NextPar())
            last = last->NextPar();
        if (last->HasChildren()) last = last->LastInnerChild();
        posinpar = last->CharCount;
        return last;
    }
    int64_t before = 0;
    TParagraph* p = FFirstPar;
    if (PositionAnchorValid()) {
        p = FLastGetPositionPar;
        before = FLastGetPositionPos;
        // Every paragraph before the anchor ends before its start; a
        // target there is found by stepping back until a start is at or
        // before it, and that paragraph holds it.
        while (p && before > pos) {
            p = p->prev();
            if (p) before -= int64_t(p->CharCount) + 1;
        }
        if (!p || before < 0) {
            p = FFirstPar;
            before = 0;
        }
    }
    for (;;) {
        const int64_t end = before + p->CharCount;
        TParagraph* next = p->Next();
        if (end >= pos || !next) {
            posinpar = int32_t(std::min<int64_t>(pos - before, p->CharCount));
            RememberPositionAnchor(p, before);
            return p;
        }
        before = end + 1;
        p = next;
    }
}

void TWPRTFDataBlock::GetParagraphNr(TParagraph* Par, int32_t& FirstLevelNr, int32_t& SecondLevelNr,
                                     int32_t& ChildNr) {
    FirstLevelNr = SecondLevelNr = ChildNr = 0;
    if (!Par) return;
    const bool cached = CacheValid();
    TParagraph* top = TopLevelOf(Par);
    if (cached && old_FPar == top)
        FirstLevelNr = old_FirstLevelNr;
    else if (cached && old_FPar && top->PrevPar() == old_FPar)
        FirstLevelNr = old_FirstLevelNr + 1;
    else if (cached && old_FPar)
        FirstLevelNr = NumberFromAnchor(old_FPar, old_FirstLevelNr, top);
    else
        FirstLevelNr = top->SiblingNr() + 1;
    TParagraph* second = SecondLevelOf(Par, top);
    if (second) {
        if (cached && old_FPar == top && old_sPar == second)
            SecondLevelNr = old_SecondLevelNr;
        else if (cached && old_FPar == top && old_sPar && second->PrevPar() == old_sPar)
            SecondLevelNr = old_SecondLevelNr + 1;
        else
            SecondLevelNr = second->SiblingNr() + 1;
        if (Par != second) {
            if (cached && old_sPar == second && old_NumberedPar && old_NumberedPar->Next() == Par) {
                ChildNr = old_ChildNr + 1;
            } else {
                int32_t n = 0;
                for (TParagraph* p = second->Next(); p && p->HasParent(second); p = p->Next()) {
                    ++n;
                    if (p == Par) break;
                }
                ChildNr = n;
            }
        }
    }
    old_Generation = TParagraph::TreeGeneration();
    old_FPar = top;
    old_FirstLevelNr = FirstLevelNr;
    old_sPar = second;
    old_SecondLevelNr = SecondLevelNr;
    old_NumberedPar = Par;
    old_ChildNr = ChildNr;
}

TParagraph* TWPRTFDataBlock::ParagraphFind(int32_t FirstLevelNr, int32_t SecondLevelNr,
                                           int32_t ChildNr) {
    if (FirstLevelNr < 1 || SecondLevelNr < 0 || ChildNr < 0) return nullptr;
    const bool cached = CacheValid();
    TParagraph* top = nullptr;
    if (cached && old_FPar && old_FirstLevelNr == FirstLevelNr) {
        top = old_FPar;
    } else if (cached && old_FPar && old_FirstLevelNr + 1 == FirstLevelNr) {
        top = old_FPar->NextPar();
    } else {
        top = FFirstPar;
        for (int32_t i = 1; top && i < FirstLevelNr; ++i)
            top = top->NextPar();
    }
    if (!top) return nullptr;
    TParagraph* second = nullptr;
    if (SecondLevelNr > 0) {
        const int32_t d = SecondLevelNr - old_SecondLevelNr;
        if (cached && ChildNr == 0 && old_FPar == top && old_sPar && d >= -1 && d <= 1) {
            second = d < 0 ? old_sPar->PrevPar() : d > 0 ? old_sPar->NextPar() : old_sPar;
        } else {
            second = top->ChildPar();
            for (int32_t i = 1; second && i < SecondLevelNr; ++i)
                second = second->NextPar();
        }
        if (!second) return nullptr;
    }
    TParagraph* result = second ? second : top;
    if (second && ChildNr > 0) {
        result = nullptr;
        int32_t n = 0;
        for (TParagraph* p = second->Next(); p && p->HasParent(second); p = p->Next())
            if (++n == ChildNr) {
                result = p;
                break;
            }
        if (!result) return nullptr;
    }
    old_Generation = TParagraph::TreeGeneration();
    old_FPar = top;
    old_FirstLevelNr = FirstLevelNr;
    old_sPar = second;
    old_SecondLevelNr = second ? SecondLevelNr : 0;
    old_NumberedPar = result;
    old_ChildNr = ChildNr;
    return result;
}

TWPRTFDataBlock::TWPRemovalMemo TWPRTFDataBlock::PositionCacheBeforeRemoval(TParagraph* Par) {
    TWPRemovalMemo memo;
    if (!Par || !CacheValid() || old_NumberedPar != Par || !old_FPar) return memo;
    memo.Valid = true;
    memo.Prev = Par->PrevPar();
    memo.Top = old_FPar;
    memo.Second = old_sPar;
    memo.FirstLevelNr = old_FirstLevelNr;
    memo.SecondLevelNr = old_sPar ? old_SecondLevelNr : 0;
    memo.ChildNr = old_ChildNr;
    return memo;
}

void TWPRTFDataBlock::PositionCacheAfterRemoval(const TWPRemovalMemo& memo) {
    if (!memo.Valid) return;
    // Only the removed paragraph (with its children) left: the paragraphs
    // before it on its own level and every ancestor keep their numbers.
    TParagraph* top = nullptr;
    int32_t first = 0;
    TParagraph* second = nullptr;
    int32_t secondNr = 0;
    if (memo.SecondLevelNr == 0) {
        // A top-level paragraph: its previous sibling is one number lower.
        if (!memo.Prev || memo.Prev->ParentPar() || memo.FirstLevelNr < 2) return;
        top = memo.Prev;
        first = memo.FirstLevelNr - 1;
    } else {
        if (!memo.Top || memo.Top->ParentPar()) return;
        top = memo.Top;
        first = memo.FirstLevelNr;
        if (memo.ChildNr == 0) {
            // A child of the top-level paragraph.
            if (memo.Prev && memo.Prev->ParentPar() == top && memo.SecondLevelNr >= 2) {
                second = memo.Prev;
                secondNr = memo.SecondLevelNr - 1;
            }
        } else if (memo.Second && memo.Second->ParentPar() == top) {
            // Deeper: the second-level ancestor stays, its inner count not.
            second = memo.Second;
            secondNr = memo.SecondLevelNr;
        }
    }
    InvalidatePositionCaches();
    old_Generation = TParagraph::TreeGeneration();
    old_FPar = top;
    old_FirstLevelNr = first;
    old_sPar = second;
    old_SecondLevelNr = secondNr;
    old_NumberedPar = second ? second : top;
    old_ChildNr = 0;
}

// ---------------------------------------------------------------------
// Numbering

namespace {
bool IsSymbolMode(int32_t mode) {
    return (mode >= 7 && mode <= 19) || mode == 24;
}
} // namespace

void TWPRTFDataBlock::RenumberText(TParagraph* startpar) {
    TParagraph* p = startpar ? TopLevelOf(startpar) : FFirstPar;
    if (!p) return;
    const TWPFormatOptionsEx ex =
        FDataCollection ? FDataCollection->FormatOptionsEx() : TWPFormatOptionsEx();
    std::array<int32_t, 10> outline{};
    std::array<const void*, 10> outlineStyle{};
    int32_t currentLevel = 0;
    int32_t simple = 0;
    // A style is known by its element, or by its attribute set when the
    // paragraph styles number directly.
    const void* lastStyle = nullptr;
    const void* lastSimpleStyle = nullptr;
    int32_t lastMode = 0;
    int32_t lastGroup = 0;
    // The count each simple list style reached: a list goes on where it
    // stopped when another list came between.
    std::vector<std::pair<const void*, int32_t>> counts;
    auto countOf = [&counts](const void* key) {
        for (const auto& [style, count] : counts)
            if (style == key) return count;
        return 0;
    };
    for (; p; p = p->Next()) {
        if (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow) continue;
        int32_t level = 0;
        bool skip = false;
        TWPRTFStyleElement* element = nullptr;
        TWPTextStyle* numStyle = p->GetNumberStyleEx(level, skip, element);
        if (skip) numStyle = nullptr;
        const int32_t mode = numStyle ? numStyle->AGetDef(WPAT_NumberMode, 0) : 0;
        if (!numStyle || mode == 0) {
            p->SetNumber(0);
            p->SetNumGroup(0);
            if (!numStyle && currentLevel == 0 && ex.contains(wpfAutoRestartSimpleNumbering)) {
                simple = 0;
                lastSimpleStyle = nullptr;
                counts.clear();
            }
            continue;
        }
        const int32_t group = element ? element->Group() : 0;
        const void* key = element ? static_cast<const void*>(element) : numStyle;
        int32_t start = 0;
        const bool hasStart = p->AGet(WPAT_NumberStart, start);
        if (level >= 1 && level <= 9) {
            if (outlineStyle[size_t(level)] != key) outline[size_t(level)] = 0;
            if (currentLevel == 0 || level < currentLevel)
                for (int32_t l = level + 1; l <= 9; ++l)
                    outline[size_t(l)] = 0;
            int32_t& counter = outline[size_t(level)];
            int32_t startAt = 0;
            if (hasStart)
                counter = start;
            else if (counter == 0 && numStyle->AGet(WPAT_Number_STARTAT, startAt) && startAt > 0)
                counter = startAt;
            else
                ++counter;
            p->SetNumber(counter);
            currentLevel = level;
            outlineStyle[size_t(level)] = key;
            lastStyle = key;
            lastGroup = group;
            continue;
        }
        if (key == lastStyle) {
            if (mode != lastMode) {
                if (!IsSymbolMode(mode) && !IsSymbolMode(lastMode)) simple = 0;
                lastMode = mode;
                lastGroup = group;
            }
        } else if (!(ex.contains(wpfSimpleNumberingPriorityOverOutlines) &&
                     key == lastSimpleStyle)) {
            if (!IsSymbolMode(mode) && !IsSymbolMode(lastMode))
                simple = key != lastSimpleStyle ? countOf(key) : 0;
            lastMode = mode;
            lastStyle = key;
            lastSimpleStyle = key;
            lastGroup = group;
        }
        if (IsSymbolMode(mode)) {
            p->SetNumber(1);
            continue;
        }
        if (hasStart)
            simple = start;
        else
            ++simple;
        p->SetNumber(simple);
        p->SetNumGroup(lastGroup);
        auto known = std::find_if(counts.begin(), counts.end(),
                                  [key](const auto& entry) { return entry.first == key; });
        if (known != counts.end())
            known->second = simple;
        else
            counts.emplace_back(key, simple);
    }
}

} // namespace verbora
