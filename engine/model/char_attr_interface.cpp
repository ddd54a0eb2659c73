#include "engine/model/char_attr_interface.h"

namespace verbora {

void TWPAbstractCharAttrInterface::ApplyStyles(TWPCharAttr& ca, int32_t mask, int32_t on) {
    mask &= 0xFFFF;
    on &= mask;
    const int32_t oldMask =
        ca.HasCode(WPCharAttrStyleMaskCode) ? ca.Value(WPCharAttrStyleMaskCode) : 0;
    const int32_t oldOn = ca.HasCode(WPCharAttrStyleOnCode) ? ca.Value(WPCharAttrStyleOnCode) : 0;
    const int32_t newMask = oldMask | mask;
    const int32_t newOn = ((oldOn & ~mask) | on) & newMask;
    if (newMask)
        ca.SetCode(WPCharAttrStyleMaskCode, newMask);
    else
        ca.RemoveCode(WPCharAttrStyleMaskCode);
    if (newOn)
        ca.SetCode(WPCharAttrStyleOnCode, newOn);
    else
        ca.RemoveCode(WPCharAttrStyleOnCode);
}

void TWPAbstractCharAttrInterface::ApplyValue(TWPCharAttr& ca, int Index, int32_t Value) {
    if (Index < 1 || Index > WPCharAttrCodeCount) return;
    if (Value < 0)
        ca.RemoveCode(Index);
    else
        ca.SetCode(Index, Value);
}

} // namespace verbora
