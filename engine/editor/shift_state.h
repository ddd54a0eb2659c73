#pragma once
// The mouse buttons as the editor's handlers take them, and the modifier
// and button state (TShiftState of key_codes.h) of a Qt mouse event.
#include "engine/editor/key_codes.h"

#include <Qt>

namespace verbora {

enum TMouseButton : int { mbLeft, mbRight, mbMiddle };

// The modifiers and held buttons of an event.
inline TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = {}) {
    TShiftState s;
    if (mods.testFlag(Qt::ShiftModifier)) s.insert(ssShift);
    if (mods.testFlag(Qt::AltModifier)) s.insert(ssAlt);
    if (mods.testFlag(Qt::ControlModifier)) s.insert(ssCtrl);
    if (buttons.testFlag(Qt::LeftButton)) s.insert(ssLeft);
    if (buttons.testFlag(Qt::RightButton)) s.insert(ssRight);
    if (buttons.testFlag(Qt::MiddleButton)) s.insert(ssMiddle);
    return s;
}

} // namespace verbora
