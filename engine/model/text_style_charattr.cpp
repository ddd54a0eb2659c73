// Conversions between attribute sets and character attribute records.
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <algorithm>
#include <vector>

namespace verbora {

bool TWPTextStyle::AGetCharProps(TWPCharAttr& record, bool useInherited, bool overwrite) {
    bool changed = false;
    if (useInherited) {
        // Up the base chain; a loop ends the walk instead of recursing forever.
        std::vector<TWPTextStyle*> chain;
        for (TWPTextStyle* b = ABaseStyle(); b && b != this &&
                                             std::find(chain.begin(), chain.end(), b) == chain.end();
             b = b->ABaseStyle())
            chain.push_back(b);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            changed |= (*it)->AGetCharProps(record, false, overwrite);
    }
    uint32_t m = 0;
    int32_t s = -1;
    for (uint32_t w : FParAttrVal) {
        const int c = WPAttrCode(w);
        if (c < 1 || c > 16) continue;
        const int32_t v = WPAttrValue(w);
        if (c == WPAT_CharStyleMask) {
            m = uint32_t(v);
        } else if (c == WPAT_CharStyleON) {
            s = v;
        } else if (overwrite || !record.HasCode(c)) {
            record.SetCode(c, v);
            changed = true;
        }
    }
    if (!overwrite) m &= ~uint32_t(record.Value(WPAT_CharStyleMask));
    // A code 7 of 0 does not switch bits off here.
    if (m == 0 || s <= 0) return changed;
    const uint16_t mask = uint16_t(m);
    record.SetCode(WPAT_CharStyleMask, record.Value(WPAT_CharStyleMask) | mask);
    record.SetCode(WPAT_CharStyleON,
                   (mask & uint16_t(s)) | (record.Value(WPAT_CharStyleON) & ~mask));
    return true;
}

bool TWPTextStyle::AGetStyleCharAttr(TWPCharAttr& record, bool useInherited, bool clear) {
    if (clear) record.Clear();
    bool changed = false;
    if (useInherited) {
        std::vector<TWPTextStyle*> chain;
        TWPTextStyle* current = this;
        while (current) {
            TWPTextStyle* base = current->ABaseStyle();
            if (!base) break;
            if (std::find(chain.begin(), chain.end(), base) != chain.end() || base == this) {
                current->FStyle = 0; // breaks the loop for good
                break;
            }
            chain.push_back(base);
            current = base;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            changed |= (*it)->AGetStyleCharAttr(record, false, false);
    }
    changed |= AGetCharProps(record, false, true);
    return changed;
}

uint32_t TWPTextStyle::GetCharAttrEquivalent() {
    if (!FRTFProps) return 0;
    TWPCharAttr record;
    AGetCharProps(record, false, true);
    return uint32_t(FRTFProps->Attributes()->GetIndex(record));
}

void TWPTextStyle::SetCharAttrEquivalent(uint32_t charAttr) {
    ADelAllFromTo(1, 16);
    if ((charAttr & WPCharAttrIndexBits) == 0 || !FRTFProps) return;
    TWPCharAttr record;
    if (!FRTFProps->Attributes()->GetCharAttr(charAttr, record)) return;
    for (int c = 1; c <= 16; ++c)
        if (record.HasCode(c)) ASet(uint8_t(c), record.Value(c));
}

void TWPTextStyle::Assign(TWPAbstractCharAttrInterface* source) {
    if (!source) return;
    ASetWPSS(source->AGetWPSS(false, true), false, true, false);
}

} // namespace verbora
