#pragma once
// The frame drawn round a text object (codes 1, 2, 4, 8 in the object's
// text form; a crossed-out frame is not written there).
#include "platform/enum_set.h"

namespace verbora {

enum TWPTextObjFrame : int {
    wpframeFine = 0,
    wpframe1pt = 1,
    wpframe2pt = 2,
    wpframeShadow = 3,
    wpframeCrossedOut = 4
};
using TWPTextObjFrames = kesto::platform::EnumSet<TWPTextObjFrame>;

} // namespace verbora
