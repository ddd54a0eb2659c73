#pragma once
// Units of the measurement edits of the engine's dialogs, and the unit in
// which those dialogs first show their lengths.
#include "platform/enum_set.h"

namespace verbora {

enum TWPEditUnit : int {
    euTwips = 0,
    euInch = 1,
    euCm = 2,
    euPt = 3,
    euPercent = 4,
    euMultiple = 5,
    euStandard = 6,
};
using TWPEditUnits = kesto::platform::EnumSet<TWPEditUnit>;

// The shared unit of the dialogs' length edits (centimetres until something
// sets it): read by each measurement edit as its starting unit, written by
// the unit pickers of the dialogs, the language loader and the program.
TWPEditUnit DefaultDialogUnit();
void SetDefaultDialogUnit(TWPEditUnit unit);

} // namespace verbora
