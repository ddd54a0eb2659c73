#pragma once
// The key codes the editor's key handlers work with: the virtual-key
// numbers documents, shortcuts and handlers were written against; a Qt key
// event is translated into them once, at the window's edge. The modifier
// set is TShiftState (shift_state.h).
#include "engine/editor/shift_state.h"

#include <Qt>

#include <cstdint>

namespace verbora {

// Virtual-key codes.
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12; // Alt
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21; // page up
inline constexpr uint16_t VK_NEXT = 0x22;  // page down
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_SUBTRACT = 0x6D; // minus of the numeric pad
inline constexpr uint16_t VK_F1 = 0x70;       // F1 to F24 follow in order
inline constexpr uint16_t VK_F6 = 0x75;
inline constexpr uint16_t VK_OEM_MINUS = 0xBD;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41).

// The virtual key of a Qt key (0 for keys the editor does not know).
uint16_t WPVirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace verbora
