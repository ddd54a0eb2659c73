#pragma once
// The vocabulary of the group operations of attribute sets: the nine border
// lines with their attribute codes and flag bits, the expanded border record,
// the packed tab-stop word, and one queued attribute change.
#include "engine/model/wp_types.h"

#include <cstdint>

namespace verbora {

// --- border lines -----------------------------------------------------------

enum TWPBrdLine : int {
    brdLeft = 0,
    brdTop,
    brdRight,
    brdBottom,
    brdInsideV,
    brdInsideH,
    brdDiagLB,
    brdDiagRB,
    brdBar,
};
constexpr int WPBrdLineCount = 9;

// Entries 9 and 10 of the code tables are unused (0); entry 11 is the code
// that gives one value to all lines at once.
constexpr int WPBrdAllLinesEntry = 11;
extern const uint8_t WPBrdLineTypeCodes[12];
extern const uint8_t WPBrdLineColorCodes[12];
extern const uint8_t WPBrdLineWidthCodes[12];
// The bit of each line in code 90 (BorderFlags).
extern const int32_t WPBrdLineFlags[WPBrdLineCount];

enum TOneBorderType : int {
    BlLeft = 0,
    BlTop,
    BlRight,
    BLBottom,
    BlInsideV,
    BlInsideH,
    BlDiagLB,
    BlDiagRB,
    BLBar,
    BlEnabled,
    BlFinish,
    BLBox,
};
using TBorderType = EnumSet<TOneBorderType>;

// The element of LineType that belongs to a line (same order).
constexpr TOneBorderType WPBrdLineElement(TWPBrdLine line) {
    return TOneBorderType(int(line));
}

// The expanded view of a set's borders, used by the formatter and the border
// dialog. Colours are colour-table indexes as stored in the set.
struct TBorder {
    TBorderType LineType;
    int32_t BorderType[WPBrdLineCount] = {};
    int32_t BorderColor[WPBrdLineCount] = {};
    int32_t BorderWidth[WPBrdLineCount] = {};
    bool UseAllBorder = false;
    int32_t AllBorderType = 0;
    int32_t AllBorderColor = 0;
    int32_t AllBorderWidth = 0;
    bool ComesFromStyle = false;
};

// --- tab stops --------------------------------------------------------------

enum TTabKind : int { tkLeft = 0, tkRight = 1, tkCenter = 2, tkDecimal = 3, tkBarTab = 4 };
enum TTabFill : int {
    tkNoFill = 0,
    tkDots,
    tkMDots,
    tkHyphen,
    tkUnderline,
    tkTHyphen,
    tkEqualSig,
    tkArrow,
};

// One tab stop is a 32-bit word: bits 0..2 the kind, 3..5 the fill, 6..13
// the fill colour index, 14..31 the position in twips plus 14,400.
constexpr int32_t WPTabPosOffset = 14400;
constexpr int32_t WPTabMinPos = -WPTabPosOffset;
constexpr int32_t WPTabMaxPos = int32_t(0x3FFFF) - WPTabPosOffset; // 247,743
constexpr uint32_t WPTabFlagMask = 0x3FFF;                         // kind, fill, colour
// What TabstopGetNext and TabstopGetPrev answer instead of an index when the
// stop found is a default stop.
constexpr int WPTabDefaultStopResult = 10000;
// The right tab that TabstopAddRightMost places.
constexpr int32_t WPTabRightMostPos = 61439;

// Positions outside the storable range are clamped into it: shifted as they
// are they would wrap around and come back as some other position.
constexpr int32_t WPTabClampPos(int64_t pos) {
    return pos < WPTabMinPos ? WPTabMinPos : (pos > WPTabMaxPos ? WPTabMaxPos : int32_t(pos));
}
constexpr uint32_t WPTabFlags(int kind, int fill, int fillColor) {
    return (uint32_t(kind) & 7u) | ((uint32_t(fill) & 7u) << 3) |
           ((uint32_t(fillColor) & 0xFFu) << 6);
}
constexpr uint32_t WPTabWord(int64_t pos, uint32_t flags) {
    return (uint32_t(WPTabClampPos(pos) + WPTabPosOffset) << 14) | (flags & WPTabFlagMask);
}
constexpr int32_t WPTabPos(uint32_t word) {
    return int32_t(word >> 14) - WPTabPosOffset;
}
constexpr TTabKind WPTabKind(uint32_t word) {
    return TTabKind(word & 7u);
}
constexpr TTabFill WPTabFill(uint32_t word) {
    return TTabFill((word >> 3) & 7u);
}
constexpr int32_t WPTabFillColor(uint32_t word) {
    return int32_t((word >> 6) & 0xFFu);
}
// Bar tabs, and every kind with bit 2 set, are no stops for the text.
constexpr bool WPTabIsBar(uint32_t word) {
    return (word & 4u) != 0;
}

// --- queued changes ---------------------------------------------------------

// The operation of a queued change (text_style.h declares it opaque, so that
// attribute sets can name it without this header).
enum TWPTextStyleApplyRecOp : uint8_t {
    wpStyleAClear = 0,
    wpStyleASetBaseStyle,
    wpStyleASet,
    wpStyleADel,
    wpStyleAAdd,
    wpStyleASub,
    wpStyleAInc,
    wpCharAClear,
    wpCharASet,
    wpCharAAdd,
    wpCharASub,
    wpCharADel,
    wpCharAMask,
    wpCharAIncrement,
    wpTabClear,
    wpTabSet,
    wpTabMove,
    wpTabDel,
    wpSetStyle,
    wpAddCAFS,
    wpDelCAFS,
    wpSetNumberIndent,
    wpIncIndent,
    wpAutoIndent,
    wpClearParAttr,
    wpClearCharAttr,
    wpClearParAttrOverride,
    wpClearCharAttrOverride,
    wpParSetWPCSS,
};

// One queued change of an attribute set; the meaning of the values depends
// on Op (see TWPTextStyle::ApplyChanges).
struct TWPTextStyleApplyRec {
    int32_t AValue = 0;
    uint32_t BValue = 0;
    int32_t CValue = 0;
    TWPTextStyleApplyRecOp Op{};
};

} // namespace verbora
