/*
 * Keeps one process-wide dialog unit, starting at euCm; a set shows in later reads.
 */
#include "engine/model/edit_units.h"

namespace verbora {

namespace {
TWPEditUnit g_defaultDialogUnit = euCm;
} // namespace

TWPEditUnit DefaultDialogUnit() {
    return g_defaultDialogUnit;
}

void SetDefaultDialogUnit(TWPEditUnit unit) {
    g_defaultDialogUnit = unit;
}

} // namespace verbora
