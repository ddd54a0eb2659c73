// The mouse wheel: 120 units of the wheel's angle are one step (finer
// wheels add up until a step is full); a step scrolls the view by a fixed
// distance, or zooms with Ctrl when the editor allows it. Steps closer
// than 10 ms are dropped, and nothing happens while a mouse button is down.
#include "engine/editor/rtf_edit.h"

#include "engine/document/document_collection.h"
#include "platform/clock.h"

#include <QWheelEvent>

#include <cmath>

namespace verbora {

namespace {

// The wheel's angle units of one step.
constexpr int32_t kWheelDelta = 120;
// Steps closer than this are one movement the wheel reported twice.
constexpr int64_t kWheelRepeatMs = 10;
// The scroll distance of one step at 100 % (Shift: twice that).
constexpr int32_t kWheelScroll = 72;

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s.insert(ssShift);
    if (m & Qt::ControlModifier) s.insert(ssCtrl);
    if (m & Qt::AltModifier) s.insert(ssAlt);
    return s;
}

} // namespace

void TWPCustomRtfEdit::wheelEvent(QWheelEvent* e) {
    const QPoint angle = e->angleDelta();
    // Some systems turn a wheel under Shift into a sideways one.
    const int32_t delta = angle.y() != 0 ? angle.y() : angle.x();
    FWheelRemainder += delta;
    const TShiftState shift = ShiftOf(e->modifiers());
    const QPoint pos = e->position().toPoint();
    while (FWheelRemainder >= kWheelDelta || FWheelRemainder <= -kWheelDelta) {
        const bool down = FWheelRemainder < 0;
        FWheelRemainder += down ? kWheelDelta : -kWheelDelta;
        if (down)
            DoMouseWheelDown(shift, pos);
        else
            DoMouseWheelUp(shift, pos);
    }
    e->accept();
}

bool TWPCustomRtfEdit::DoMouseWheelDown(TShiftState Shift, QPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    return WheelStep(true, Shift, handled);
}

bool TWPCustomRtfEdit::DoMouseWheelUp(TShiftState Shift, QPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    return WheelStep(false, Shift, handled);
}

bool TWPCustomRtfEdit::WheelStep(bool down, TShiftState Shift, bool handled) {
    if (!FMemo || FNowDestroy || FMemo->_FMouseDown) return handled;
    const int64_t now = kesto::platform::TickCount();
    if (FHasLastMouseWheel && now - FLastMouseWheel < kWheelRepeatMs) return handled;
    FHasLastMouseWheel = true;
    FLastMouseWheel = now;
    const bool onlyCtrl =
        Shift.contains(ssCtrl) && !Shift.contains(ssShift) && !Shift.contains(ssAlt);
    LockScreen(false, false);
    struct Unlock {
        TWPCustomRtfEdit* e;
        ~Unlock() {
            e->UnLockScreen(false);
            e->UpdateVertScrollBar();
        }
    } unlock{this};
    if (!handled && onlyCtrl && FMemo->EditOptionsEx().contains(wpZoomWithMouseWheel)) {
        const int32_t zoom = Zooming();
        const int32_t step = zoom > 99 ? zoom / 20 : 2;
        if (down) {
            // The automatic zooms would take the zoom straight back.
            const TWPAutoZoom automatic = AutoZoom();
            if (automatic == wpAutoZoomWidth || automatic == wpAutoZoomFullPage)
                SetAutoZoom(wpAutoZoomOff);
            SetZooming(std::max(1, zoom - step));
        } else {
            SetZooming(zoom + step);
        }
        ShowCursor();
        return true;
    }
    if (handled || FMemo->EditOptionsEx().contains(wpNoVertScrolling)) return handled;
    TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr;
    if (doc && doc->_LastReformatWasSpeedReformat) ReformatAll(false, false);
    const long double percent = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() * 100 : 100;
    const int32_t distance = int32_t(
        std::nearbyint((Shift.contains(ssShift) ? 2 : 1) * kWheelScroll / double(percent) * 100.0));
    const int32_t before = FMemo->TopOffset();
    FMemo->SetTopOffset(before + (down ? distance : -distance));
    if (FMemo->TopOffset() != before) {
        Invalidate();
    } else {
        // The view is at its end; descendants may load more text.
        int32_t code = down ? WPMSG_WheelAtEnd : WPMSG_WheelAtStart;
        HandleBroadcastMsg(FMemo.get(), code, nullptr);
    }
    return true;
}

} // namespace verbora
