// The engine's side of the dynamic objects of a page: which one lies under
// a point, and forgetting hover and press when one is freed.
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_paint.h"

namespace verbora {

TWPDynamicObject* TWPRTFEnginePaint::FindDynamicObject(int32_t x, int32_t y, TWPVirtPage* rtfpage) {
    if (!rtfpage) return nullptr;
    for (int32_t i = 0; i < rtfpage->DynamicObjectCount(); ++i) {
        TWPDynamicObject* o = rtfpage->DynamicObject(i);
        // Objects of another engine showing the same page are not ours.
        if (!o || (o->Owner && o->Owner != this)) continue;
        if (o->X <= x && x <= o->X1 && o->Y < y && y < o->Y1) return o;
    }
    return nullptr;
}

void TWPRTFEnginePaint::DoFreeNotifyDynamicObject(TWPDynamicObject* Sender) {
    if (!Sender) return;
    if (_HoverDynamicObject == Sender) _HoverDynamicObject = nullptr;
    if (_HoverDynamicObjectPressed == Sender) _HoverDynamicObjectPressed = nullptr;
}

void TWPRTFEnginePaint::SetPressedDynamicObject(TWPDynamicObject* obj) {
    _HoverDynamicObject = obj;
    _HoverDynamicObjectPressed = obj;
}

} // namespace verbora
