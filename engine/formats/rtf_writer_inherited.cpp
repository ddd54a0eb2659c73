#include "engine/formats/rtf_writer_inherited.h"

#include "engine/model/attr_codes.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"

namespace verbora {

namespace {

// The codes whose inheritance has rules of its own before the parent is
// asked (a paragraph's name and command are never inherited, shading type
// not beside shading values): always asked of the paragraph itself.
bool PlainInheritance(uint8_t code) {
    return code != WPAT_ShadingType && code != WPAT_PAR_NAME && code != WPAT_PAR_COMMAND;
}

} // namespace

// Whether `parent`, which others inherit from, inherits a value at all.
bool TWPInheritedValues::Found(TParagraph* parent, uint8_t code) {
    Known* known = FLast == parent ? FLastKnown : &FKnown[parent];
    FLast = parent;
    FLastKnown = known;
    if (known->asked[code]) return known->found[code];
    int32_t value = 0;
    const bool found = Ask(parent, code, value);
    // Elements of the map stay where they are while others are added.
    known->asked[code] = true;
    known->found[code] = found;
    return found;
}

bool TWPInheritedValues::Ask(TParagraph* par, uint8_t code, int32_t& value) {
    // Its own value or its style's.
    if (par->TWPTextStyle::AGetInherited(code, value)) return true;
    TParagraph* parent = par->ParentPar();
    const TWPBlockLink* block = par->BlockLink();
    // Nothing above to inherit, whether it is asked for or not, and no
    // block style to fall back to.
    if (parent && parent != par && PlainInheritance(code) &&
        !(block && block->BlockStyleNr() > 0) && !Found(parent, code))
        return false;
    // Else the paragraph itself is asked: its walk stops at the paragraph
    // that holds the value.
    return par->AGetInherited(code, value);
}

bool TWPInheritedValues::Get(TParagraph* par, uint8_t code, int32_t& value) {
    if (!par) return false;
    // A paragraph at the top inherits nothing from above.
    if (!par->ParentPar()) return par->AGetInherited(code, value);
    return Ask(par, code, value);
}

} // namespace verbora
