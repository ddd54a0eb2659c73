#pragma once
// The modifier and button state handed to the editor's input handlers, and
// the mouse buttons, as the editor's handlers take them. Built from a Qt
// event by ShiftStateOf.
#include "platform/enum_set.h"

#include <Qt>

namespace verbora {

enum TShiftStateItem : int {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble,
    ssTouch,
    ssPen,
};
using TShiftState = kesto::platform::EnumSet<TShiftStateItem>;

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
