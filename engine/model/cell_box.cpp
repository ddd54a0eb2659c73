/*
 * Strips a paragraph of its padding, background and border attributes by ranges of codes, so the
 * order of those codes matters.
 */
#include "engine/model/cell_box.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

namespace verbora {

void DropCellBox(TParagraph* par) {
    if (!par) return;
    par->ADelAllFromTo(WPAT_PaddingLeft, WPAT_PaddingBottom);
    par->ADel(WPAT_PaddingAll);
    par->ADelAllFromTo(WPAT_BGColor, WPAT_BGBitMapMode);
    par->ADelAllFromTo(WPAT_BorderTypeL, WPAT_BorderFlags);
}

} // namespace verbora
