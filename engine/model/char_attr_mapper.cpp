/*
 * Translates an attribute word by reading its record from the source cache, rewriting the font and
 * colour codes that depend on the tables, and asking the target cache for the matching index.
 */
#include "engine/model/char_attr_mapper.h"

#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"

namespace verbora {

uint32_t CharAttrMapper::Map(uint32_t word) {
    if (FFrom == FTo) return word;
    const uint32_t index = word & WPCharAttrIndexBits;
    if (index == 0) return word;
    // Remembers one translation by index alone, so the flags come from the present word. Index 0
    // has already returned, so the initial zeros never match.
    if (index == FLastIndex) return (word & WPCharAttrFlagBits) | FLastResult;
    // Stays 0 when a table is missing or the record is not found; the word then keeps only its
    // flags.
    uint32_t result = 0;
    TWPCharAttr rec;
    if (FFrom && FTo && FFrom->Attributes() && FTo->Attributes() &&
        FFrom->Attributes()->GetCharAttr(index, rec)) {
        if (rec.HasCode(WPAT_CharFont))
            rec.SetCode(WPAT_CharFont,
                        FTo->AddFontName(FFrom->GetFontName(rec.Value(WPAT_CharFont))));
        for (int code : {int(WPAT_CharColor), int(WPAT_CharBGColor)})
            if (rec.HasCode(code))
                rec.SetCode(code, FTo->AddColor(FFrom->GetColor(rec.Value(code))));
        // The underline colour is stored as colour index + 1.
        if (rec.HasCode(WPAT_UnderlineColor) && rec.Value(WPAT_UnderlineColor) > 0)
            rec.SetCode(WPAT_UnderlineColor,
                        FTo->AddColor(FFrom->GetColor(rec.Value(WPAT_UnderlineColor) - 1)) + 1);
        result = uint32_t(FTo->Attributes()->GetIndex(rec)) & WPCharAttrIndexBits;
    }
    FLastIndex = index;
    FLastResult = result;
    return (word & WPCharAttrFlagBits) | result;
}

} // namespace verbora
