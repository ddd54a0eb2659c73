/*
 * Turns the SPAN objects embedded in paragraph text into plain character attributes.
 * ApplySPANStyles walks the block once in document order and keeps a stack of merged properties:
 * an opening object pushes a level, a closing one pops it. Each character's attribute index is
 * then rewritten from the top of that stack, with or without its own attributes. SpanProperties
 * supplies what one object adds, and on request a second pass deletes the objects.
 */
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <vector>

namespace verbora {

namespace {
// The character properties a SPAN object carries: those of the style it
// names.
TWPCharAttr SpanProperties(TWPRTFProps* props, const TWPTextObj* obj) {
    TWPCharAttr rec;
    if (!props || !obj || !props->ParStyles() || obj->StyleName().isEmpty()) return rec;
    if (TWPTextStyle* style = props->ParStyles()->FindTextStyle(obj->StyleName()))
        style->AGetCharProps(rec, true, true);
    return rec;
}
} // namespace

// The result is true only when and_remove is set and a SPAN object was met, so a run that merely
// rewrites attributes returns false.
bool TWPRTFDataBlock::ApplySPANStyles(bool and_remove, bool ignore_charattr) {
    TWPRTFProps* props = FRTFProps;
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;
    if (!cache) return false;
    // Level 0 is empty; nesting from a file may be as deep as the file
    // says, so the stack grows with it instead of stopping at a fixed depth.
    std::vector<TWPCharAttr> stack(1);
    // The stack is not reset per paragraph, so a span left open in one paragraph goes on in the
    // next.
    bool metSpan = false;
    for (TParagraph* par = FFirstPar; par; par = par->Next()) {
        uint32_t previous = UINT32_MAX;
        bool rebuild = true;
        uint32_t working = 0;
        for (int32_t i = 0; i < par->CharCount && i < int32_t(par->CharAttr.size()); ++i) {
            TWPTextObj* obj = par->GetObjectRef(i);
            if (obj && obj->ObjType() == wpobjSPANStyle) {
                metSpan = true;
                rebuild = true;
                if (obj->IsClosing()) {
                    // The bottom level is never popped, so a surplus closing object changes
                    // nothing and stack.back() stays valid.
                    if (stack.size() > 1) stack.pop_back();
                } else if (obj->IsOpening()) {
                    TWPCharAttr level = stack.size() > 1 ? stack.back() : TWPCharAttr();
                    TWPCharAttr merged;
                    cache->MergeCharAttr(level, SpanProperties(props, obj), merged);
                    stack.push_back(merged);
                }
                if (and_remove) par->CharAttr[size_t(i)] |= WPCharFlagDelete;
            }
            uint32_t& word = par->CharAttr[size_t(i)];
            const uint32_t own = word & 0x00FFFFFFu;
            // The merge runs only when the original index or the span level changes: for indices
            // 5, 5, 7 it runs at the first and third character. The comparison uses the index from
            // before the rewrite, hence own and not working.
            if (own != previous || rebuild) {
                TWPCharAttr rec;
                if (ignore_charattr) {
                    rec = stack.back();
                } else {
                    TWPCharAttr mine;
                    cache->GetCharAttr(own, mine);
                    cache->MergeCharAttr(mine, stack.back(), rec);
                }
                working = uint32_t(cache->GetIndex(rec)) & 0x00FFFFFFu;
                previous = own;
                rebuild = false;
            }
            // The top byte holds flags and must survive, including a delete mark set just above.
            word = (word & 0xFF000000u) | working;
        }
    }
    if (!and_remove || !metSpan) return false;
    // Deleting waits until the walk is over and runs from the end of each paragraph, so the
    // indices still to be visited do not shift.
    for (TParagraph* par = FFirstPar; par; par = par->Next())
        for (int32_t i = par->CharCount - 1; i >= 0; --i)
            if (i < int32_t(par->CharAttr.size()) && (par->CharAttr[size_t(i)] & WPCharFlagDelete))
                par->DeleteChar(i);
    return true;
}

} // namespace verbora
