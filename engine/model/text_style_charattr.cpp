// Conversions between attribute sets and character attribute records.
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <algorithm>
#include <vector>

namespace verbora {

bool TWPTextStyle::AGetCharProps(TWPCharAttr& record, bool useInherited, bool overwrite) {
    if (useInherited && !overwrite && ABaseStyle()) {
        // Filling in, the set's own values and those of the nearer styles
        // win over their bases': the chain is resolved first, then only
        // what the record lacks is taken from it. (Bases applied first
        // without overwriting would hand a heading the font of the body
        // style it is based on.)
        TWPCharAttr chain;
        AGetCharProps(chain, true, true);
        bool changed = false;
        for (int c = 1; c <= 16; ++c) {
            if (c == WPAT_CharStyleMask || c == WPAT_CharStyleON || !chain.HasCode(c) ||
                record.HasCode(c))
                continue;
            record.SetCode(c, chain.Value(c));
            changed = true;
        }
        const uint16_t m = uint16_t(chain.Value(WPAT_CharStyleMask)) &
                           uint16_t(~uint16_t(record.Value(WPAT_CharStyleMask)));
        const uint16_t on = uint16_t(chain.Value(WPAT_CharStyleON));
        // As below: bits the chain switches off are not switched off here.
        if (m == 0 || on == 0) return changed;
        record.SetCode(WPAT_CharStyleMask, record.Value(WPAT_CharStyleMask) | m);
        record.SetCode(WPAT_CharStyleON, (m & on) | (record.Value(WPAT_CharStyleON) & ~m));
        return true;
    }
    bool changed = false;
    if (useInherited) {
        // Up the base chain; a loop ends the walk instead of recursing forever.
        std::vector<TWPTextStyle*> chain;
        for (TWPTextStyle* b = ABaseStyle();
             b && b != this && std::find(chain.begin(), chain.end(), b) == chain.end();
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
