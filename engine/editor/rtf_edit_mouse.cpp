// Mouse input and selection: the Qt mouse events become the class
// library's handler calls (MouseDown, MouseMove, Click, DblClick, MouseUp in
// its order), and those place the cursor, select words, lines, cells, rows
// and columns, select, move and size objects through the frame, drag table
// borders, open links and toggle form check boxes. Times come from the
// program's tick (platform/clock.h), so tests can set them.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/caret.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/flag_scope.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/editor/text_object_classes.h"
#include "engine/layout/object_measure.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/clock.h"
#include "platform/numbers.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace verbora {

using kesto::platform::TickCount;

namespace {

// The waits of the mouse rules, in milliseconds.
constexpr int64_t kPlainClickAfterDblClick =
    700; // a click this soon after a double click is not plain
constexpr int64_t kMarginClickKeepsSelection = 500; // margin presses this soon keep the selection
constexpr int64_t kTouchLongPress = 499;            // a longer touch press selects the word
constexpr int64_t kTouchSecondPress = 300;          // a touch press this soon after the last one
// An unselected object larger than this (pixels) shows the object cursor.
[[maybe_unused]] constexpr int32_t kObjectCursorSize = 35;
// A double click left of this (twips of the page) hits a report group's
// fold marker.
constexpr int32_t kReportGroupMarkerTw = 300;
// The property of a popped-up menu that names the control it belongs to.
constexpr char kPopupComponentProperty[] = "PopupComponent";

// An object that answers a click itself (an in-place check box) is used,
// not selected, by a press: selected, it would be painted inverted and
// the click that follows would pass it by.
bool AnswersClicks(TWPTextObj* obj) {
    TWPObject* o = TWPTextObj::ObjRef(obj);
    return o && o->GetState().contains(wpobjIsInplaceEditor);
}

// Buttons other than right and middle, such as the extra side buttons, are passed on as left.
// Whether a press can become a click is decided separately from Qt's own button value, so a side
// button runs MouseDown as left but is never followed by Click.
TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// An event without a device counts as a mouse event, so the delayed touch handling starts solely
// on a device that reports itself as a touch screen.
bool FromTouch(const QMouseEvent* e) {
    const QInputDevice* d = e->device();
    return d && d->type() == QInputDevice::DeviceType::TouchScreen;
}

// The arrow images of the editor's own cursors, drawn once.
QCursor ArrowCursor(TCursor c) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    {
        // The painter has a block of its own so that it has let go of the pixmap before the cursor
        // is built from it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        QPolygon arrow;
        switch (c) {
        case crWPArrowDown:
            arrow << QPoint(12, 2) << QPoint(20, 2) << QPoint(20, 16) << QPoint(26, 16)
                  << QPoint(16, 28) << QPoint(6, 16) << QPoint(12, 16);
            break;
        case crWPArrowRight:
            arrow << QPoint(2, 12) << QPoint(16, 12) << QPoint(16, 6) << QPoint(28, 16)
                  << QPoint(16, 26) << QPoint(16, 20) << QPoint(2, 20);
            break;
        case crWPArrowTopRight:
            arrow << QPoint(28, 4) << QPoint(28, 18) << QPoint(23, 13) << QPoint(8, 28)
                  << QPoint(4, 24) << QPoint(19, 9) << QPoint(14, 4);
            break;
        default: // the brush
            p.drawRect(12, 2, 8, 14);
            arrow << QPoint(8, 16) << QPoint(24, 16) << QPoint(24, 28) << QPoint(8, 28);
            break;
        }
        p.drawPolygon(arrow);
    }
    // The hot spot is the point of the picture the user aims with: the tip of each arrow, for
    // example (16, 28), the lowest corner of the down arrow, and for the brush the middle of its
    // lower edge, halfway between x 8 and x 24.
    const QPoint hot = c == crWPArrowDown       ? QPoint(16, 28)
                       : c == crWPArrowRight    ? QPoint(28, 16)
                       : c == crWPArrowTopRight ? QPoint(28, 4)
                                                : QPoint(16, 28);
    return QCursor(pm, hot.x(), hot.y());
}

QCursor CursorOf(TCursor c) {
    // The range test needs the four drawn cursors to stay next to each other in the enumeration,
    // from crWPBrush to crWPArrowTopRight. CursorShapeOf answers BitmapCursor for them, and that
    // shape alone carries no picture, so they must be caught here first.
    if (c >= crWPBrush && c <= crWPArrowTopRight) return ArrowCursor(c);
    return QCursor(TWPCustomRtfEdit::CursorShapeOf(c));
}

// The characters of a run of web-link flagged characters around pos.
bool FlaggedRun(TParagraph* par, int32_t pos, int32_t& start, int32_t& end) {
    // The index is tested against the character count and the size of the attribute array, so the
    // searches below may step to -1 or past the end: the run just stops there.
    auto flagged = [par](int32_t i) {
        return i >= 0 && i < par->CharCount && i < int32_t(par->CharAttr.size()) &&
               (par->CharAttr[size_t(i)] & WPCharFlagWebLink) != 0;
    };
    if (!flagged(pos)) return false;
    // The end is exclusive. With flags on characters 3, 4 and 5 and pos 4, start goes down to 3
    // and end goes up to 6, so the length is end - start, here 3.
    start = end = pos;
    while (flagged(start - 1))
        --start;
    while (flagged(end))
        ++end;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// The Qt side
// ---------------------------------------------------------------------------

namespace {
// Exceptions may not pass through Qt's event delivery: a handler's failure
// is reported and the event counts as handled (the guards have restored the
// state already).
template <class F> void Deliver(F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        qWarning("mouse handler failed: %s", ex.what());
    }
}
} // namespace

void TWPCustomRtfEdit::mousePressEvent(QMouseEvent* e) {
    // The buttons are stored before any handler runs because PrimaryButtonDown reads them during
    // the handlers.
    FEventButtons = e->buttons();
    TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    if (FromTouch(e)) shift.insert(ssTouch);
    // Only a left press can become a click.
    FPressCounted = e->button() == Qt::LeftButton;
    const QPoint p = e->position().toPoint();
    Deliver([&] { MouseDown(ButtonOf(e->button()), shift, p.x(), p.y()); });
    e->accept();
}

void TWPCustomRtfEdit::mouseMoveEvent(QMouseEvent* e) {
    FEventButtons = e->buttons();
    TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    if (FromTouch(e)) shift.insert(ssTouch);
    const QPoint p = e->position().toPoint();
    Deliver([&] { MouseMove(shift, p.x(), p.y()); });
    e->accept();
}

void TWPCustomRtfEdit::mouseReleaseEvent(QMouseEvent* e) {
    // On a release Qt no longer lists the button that went up, so with no other button held
    // PrimaryButtonDown is already false when Click runs below. Click relies on that to tell a
    // plain click.
    FEventButtons = e->buttons();
    TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    if (FromTouch(e)) shift.insert(ssTouch);
    const QPoint p = e->position().toPoint();
    // A click needs a counted left press, a left release and a release point inside the viewport.
    // Letting go outside the window still ends the press through MouseUp but reports no click. The
    // flag is read here, before it is cleared for the next press.
    const bool clicked =
        FPressCounted && e->button() == Qt::LeftButton && viewport()->rect().contains(p);
    FPressCounted = false;
    Deliver([&] {
        // Click must come before MouseUp: it uses the object remembered by the press, which
        // MouseUp may clear, and it can set _FAfterTextObjectClick, which makes MouseUp skip its
        // object events.
        if (clicked) Click();
        MouseUp(ButtonOf(e->button()), shift, p.x(), p.y());
    });
    e->accept();
}

void TWPCustomRtfEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    FEventButtons = e->buttons();
    TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    if (FromTouch(e)) shift.insert(ssTouch);
    // With ssDouble in the set MouseDown stops early, before it moves the caret or drops a
    // selection, so what DblClick has just selected stays.
    shift.insert(ssDouble);
    // The release of a double click is no click.
    FPressCounted = false;
    const QPoint p = e->position().toPoint();
    Deliver([&] {
        // DblClick runs first and is meant for the left button; the press is passed on for each
        // button, so an in-line paragraph object can still receive it.
        if (e->button() == Qt::LeftButton) DblClick();
        MouseDown(ButtonOf(e->button()), shift, p.x(), p.y());
    });
    e->accept();
}

void TWPCustomRtfEdit::contextMenuEvent(QContextMenuEvent* e) {
    bool handled = false;
    // A request from the keyboard has no useful mouse point. The pair (-1, -1) marks it, and
    // DoContextPopup puts the caret's place in its stead.
    const QPoint p = e->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : e->pos();
    Deliver([&] { DoContextPopup(p, handled); });
    // An event left unaccepted goes on to the parent widget, which may then show a menu of its
    // own.
    e->setAccepted(handled);
}

void TWPCustomRtfEdit::MouseLeave() {
    // With no page hovered there is nothing to take back, so leaving the window twice causes one
    // repaint at most.
    if (!FHasPageHover || !FMemo) return;
    FHasPageHover = false;
    FMemo->SetHooverPage(-1);
    Invalidate();
}

// ---------------------------------------------------------------------------
// Small pieces
// ---------------------------------------------------------------------------

Qt::CursorShape TWPCustomRtfEdit::CursorShapeOf(TCursor c) {
    switch (c) {
    case crArrow:
        return Qt::ArrowCursor;
    case crCross:
        return Qt::CrossCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    case crWPBrush:
    case crWPArrowDown:
    case crWPArrowRight:
    case crWPArrowTopRight:
        return Qt::BitmapCursor;
    default: // the editor's own: the I-beam
        return Qt::IBeamCursor;
    }
}

void TWPCustomRtfEdit::SetScreenCursor(TCursor c) {
    const QCursor shape = c == crDefault ? QCursor(Qt::IBeamCursor) : CursorOf(c);
    // The window may still show Qt's own arrow before the first change.
    if (c == FScreenCursor && viewport()->cursor().shape() == shape.shape()) return;
    FScreenCursor = c;
    // The flag says that a special cursor is on show. MouseUp reads it as the sign that a cell,
    // row or column selection may be waiting to be carried out, so setting crDefault also
    // withdraws such a selection.
    FNeedToResetCursor = c != crDefault;
    viewport()->setCursor(shape);
}

void TWPCustomRtfEdit::PushOverrideCursor(TCursor c) {
    // Qt keeps override cursors on a stack for the whole application. The depth counts the
    // editor's own entries, so PopOverrideCursors takes back that many and leaves the cursors
    // pushed by others alone.
    QGuiApplication::setOverrideCursor(CursorOf(c));
    ++FOverrideCursorDepth;
}

void TWPCustomRtfEdit::PopOverrideCursors() {
    while (FOverrideCursorDepth > 0) {
        QGuiApplication::restoreOverrideCursor();
        --FOverrideCursorDepth;
    }
}

bool TWPCustomRtfEdit::PrimaryButtonDown() const {
    // The application's state, and the state the last event carried (events
    // delivered straight to the widget do not change the application's).
    const Qt::MouseButtons held = QGuiApplication::mouseButtons() | FEventButtons;
    // When FVKLeftMouseButton is 2 the buttons are swapped and the right one is the primary
    // button.
    return held.testFlag(FVKLeftMouseButton == 2 ? Qt::RightButton : Qt::LeftButton);
}

bool TWPCustomRtfEdit::Editable() {
    return !Readonly() && FMemo->HasData();
}

int32_t TWPCustomRtfEdit::CalcMousePageAtXY(int32_t WindowX, int32_t WindowY, bool UseMargins) {
    // Turns a window point into a page and a point on that page and keeps both in members.
    // HitAtMouse, the click handlers and the cursor placement read those members instead of taking
    // a point, so this call has to come before them whenever the mouse position may have changed.
    FClientMouseX = WindowX;
    FClientMouseY = WindowY;
    int32_t x = WindowX, y = WindowY;
    TWPMouseMarginArea area = wpInsidePaintPage;
    // GetPageAtXY takes x and y as window coordinates and hands them back changed, as coordinates
    // on the page found. The untouched window point stays in FClientMouseX and FClientMouseY.
    const int32_t page = FMemo->GetPageAtXY(x, y, area, UseMargins);
    FMouseMarginArea = area;
    FMouseX = x;
    FMouseY = y;
    FMousePage = page;
    FMouseNoParFound = false;
    FMousePageWidthTw = FMousePageHeightTw = 0;
    // Off the pages, with a negative page number, the page size stays 0 by 0, so a size from an
    // earlier point is never left over.
    if (page >= 0) FMemo->GetPaintPageWH(page, FMousePageWidthTw, FMousePageHeightTw);
    return page;
}

TWPCustomRtfEdit::MouseHit TWPCustomRtfEdit::HitAtMouse(TWPRTFPositionAtXYModes modes) {
    MouseHit h;
    // Without a page there is nothing to look up and the hit stays as constructed. Callers must
    // test its paragraph and object before they use them.
    if (FMousePage < 0) return h;
    FMemo->GetRTFPositionAtXY(FMousePage, FMouseX, FMouseY, h.block, h.par, h.pos, h.border, h.obj,
                              h.sizer, h.link, true, modes);
    FMouseNoParFound = h.par == nullptr;
    return h;
}

void TWPCustomRtfEdit::DrawFrameLine(TWPFrameLineMode mode, int32_t pos) {
    // The line is an overlay the desktop paint draws; the engine keeps it
    // with the time it appeared.
    const bool same = FMemo->FShowFrameLine == mode && FMemo->FShowFrameLinePos == pos;
    FMemo->FrameLine(mode, pos);
    // The engine is told in each case, but an unchanged line needs no new paint, which keeps a
    // mouse resting on a border from repainting the window again and again. Switching to
    // wpNoFrameLine does repaint, since the old line has to disappear.
    if (same || mode == wpDisableFrameLine) return;
    viewport()->update();
}

void TWPCustomRtfEdit::ReformatAndRepaint() {
    TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr;
    if (doc) {
        // The document is marked first and laid out next, and the paint pages are put in order
        // last because their places depend on the new layout. With no document the window is just
        // repainted.
        doc->NeedReformat(true);
        FMemo->ReformatAll(false, false);
        FMemo->ReorderPaintPages();
    }
    FMemo->_DBufferIsValid = false;
    viewport()->update();
    ChangeApplied();
}

// ---------------------------------------------------------------------------
// Auto-scroll starters
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::StartAutoScroll(int32_t X, int32_t Y) {
    if (FMemo->EditOptionsEx().contains(wpNoAutoScroll)) return false;
    const int32_t w = viewport()->width(), h = viewport()->height();
    int32_t code = 0, speed = 0;
    // The sides are tried in a fixed order and one direction wins: the right edge before bottom
    // and top, and the left edge when X is 1 or less. In the lower right corner the text therefore
    // scrolls to the right.
    if (X > 1) {
        if (X > w - 4) {
            // The speed grows with the distance beyond the edge. In a window 800 wide, X 830 gives
            // 30 / 3 + 1 = 11, while X 797, still inside, gives -1 + 1 = 0, which is raised to 1
            // below.
            speed = (X - w) / 3 + 1;
            code = WPUPD_ScrollRight;
        } else if (Y > 1) {
            if (Y > h - 4) {
                speed = (Y - h) / 3 + 1;
                code = WPUPD_ScrollDown;
            }
        } else {
            speed = std::abs(Y / 3) + 1;
            code = WPUPD_ScrollUp;
        }
    } else if (FMemo->LeftOffset() >= 1) {
        // Scrolling left needs something hidden on that side, hence the test of LeftOffset. X at
        // -20 gives a speed of 6 + 1 = 7.
        speed = std::abs(X / 3) + 1;
        code = WPUPD_ScrollLeft;
    }
    const bool result = code != 0;
    if (result) {
        FAutoScrollSpeed = std::max(1, speed);
        StartUpdate(code, 0);
    }
    // Both flags are written on each call that gets this far, so a point back inside the window
    // also ends a scroll that was running.
    FAutoScrollActive = result;
    FNowInScrollTrackMode = result;
    return result;
}

bool TWPCustomRtfEdit::StartMiddleButtonScroll(int32_t Y) {
    if (FMemo->EditOptionsEx().contains(wpNoVertScrolling)) return false;
    // The distance from the point of the press sets direction and speed. From -10 to 9 nothing
    // scrolls. With the press at 200, Y 245 gives 45 and scrolls down at speed 5, and Y 155 gives
    // -45 and scrolls up at speed 5.
    const int32_t d = Y - FStartMiddleButtonY;
    int32_t code = 0;
    if (d < 10) {
        if (d < -10) {
            FAutoScrollSpeed = std::abs(d / 10) + 1;
            code = WPUPD_ScrollUp;
        }
    } else if (Y > 10) {
        FAutoScrollSpeed = d / 10 + 1;
        code = WPUPD_ScrollDown;
    }
    if (code) StartUpdate(code, 0);
    FAutoScrollActive = code != 0;
    FNowInScrollTrackMode = FAutoScrollActive;
    return FAutoScrollActive;
}

// ---------------------------------------------------------------------------
// MouseDown
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // A press is offered to one taker after another: paragraph object, hovered marker, touch,
    // middle button, text object, table border and at last the text. Each may end it with a
    // return, so a later step can count on the earlier ones having passed. A new step must keep to
    // that order.
    if (FNowDestroy || !FMemo) return;
    MouseHandlerGuard guard(*this);
    // Characters typed before the press are inserted where they were typed.
    FlushInputBuffer();
    // An in-line paragraph object under the point comes first.
    {
        TWPPopupParagraphObjRect r;
        if (TCustomParagraphObj* po = FMemo->GetPopupParagraphObj(X, Y, r)) {
            TWPCustomParagraphObjMouseMessages stage{wmevMouseDown};
            if (Shift.contains(ssShift)) stage.insert(wmevShift);
            if (Shift.contains(ssCtrl)) stage.insert(wmevCtrl);
            stage.insert(Button == mbLeft    ? wmevMouseLButton
                         : Button == mbRight ? wmevMouseRButton
                                             : wmevMouseMButton);
            // The object gets the point relative to its own rectangle. If it takes the press,
            // nothing below happens: no time is recorded, no focus is taken and the caret stays.
            if (po->MouseEvent(this, X - r.X, Y - r.Y, stage)) return;
        }
    }
    FLastSelectedObject = nullptr;
    // DblClick has already done the work of a double click; going on would place the caret and
    // drop the word it selected.
    if (Shift.contains(ssDouble)) return;
    // A hovered marker is taken hold of; the press does nothing else.
    if (FMemo->_HoverDynamicObject && FMemo->HasData()) {
        const int32_t page = CalcMousePageAtXY(X, Y, false);
        if (TWPDynamicObject* marker = DynamicObjectAtXY(X, Y, false, page)) {
            // The marker is looked up again at the point of the press rather than taken from the
            // hover state. Its page is kept with it so that MouseUp can check that the marker is
            // still there.
            FMemo->_HoverDynamicObjectPressed = marker;
            FMemo->_HoverDynamicObjectPressedX = FMouseX;
            FMemo->_HoverDynamicObjectPressedY = FMouseY;
            FMemo->_HoverDynamicObjectPressedPage = page;
            FMemo->_DBufferIsValid = false;
            Invalidate();
            return;
        }
    }
    // The times of this press and of the one before.
    FLastMouseDownTime = FMouseDownTime;
    FMouseDownTime = TickCount();
    if (Shift.contains(ssTouch)) {
        // A finger going down decides nothing yet, since it may become a tap or a long press.
        // MouseUp tells them apart by time and replays a tap as an ordinary press, click and
        // release.
        FTouchDown = true;
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    // Middle button: scrolling by the distance from here.
    if (Button == mbMiddle) {
        if (!FMemo->EditOptionsEx().contains(wpNoVertScrolling) &&
            !FMemo->EditOptionsEx2().contains(wpNoMiddleMouseBtnScroll)) {
            FMiddleButtonScroll = true;
            SetStartMiddleButton(X, Y);
            SetScreenCursor(crSizeNS);
        }
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    // Not re-entered, not locked, with a document.
    if (FInMouseDown || _3rdParty_MouseLock || !FMemo->HasData()) return;
    // While this flag is up, a nested press, Click or DblClick leaves early and MouseUp stops
    // before its object events. Such calls can come from an application handler that runs an event
    // loop of its own, for example to show a dialog.
    FlagScope inDown(FInMouseDown);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    FCurrentWindowMouseX = X;
    FCurrentWindowMouseY = Y;
    FCurrentMouseButton = Button;
    // These flags belong to the press before and have to be cleared here: Click gives up when
    // FLastMouseWasDrag is set, MouseUp skips its object events for _FAfterTextObjectClick, and
    // FDisableSelection stops the text selection at the release.
    FLastMouseWasDrag = false;
    _FAfterTextObjectClick = false;
    FDisableSelection = false;
    CalcMousePageAtXY(X, Y, false);
    TWPRTFPositionAtXYModes modes{wpLocateDisplacedImages};
    if (FMemo->EditOptionsEx2().contains(wpDetectClickOnObjectsOfOtherLayers))
        modes.insert(wpLocateObjectsLinkedInOtherLayers);
    MouseHit hit = HitAtMouse(modes);
    // Click acts on this remembered object and makes no new search for one, so the click belongs
    // to what was pressed even if the mouse has moved a little since.
    cur->_FTextObjectUnderMouse = hit.obj;
    // A press taken by the object's class, or by a form check box, ends before the undo level, the
    // focus and the caret are touched.
    if (TextObjectMouseEvent(Button, Shift, 0, hit.obj, X, Y)) return;
    // A positioned object under the text lets the text be hit.
    if (hit.obj && hit.par && !Shift.contains(ssShift) &&
        hit.obj->Mode().contains(wpobjObjectUnderText) && hit.obj->PositionMode() != wpotChar) {
        // Holding Shift leaves the object as the hit, which is how an object behind text can still
        // be reached. An object with position mode wpotChar is not dropped either.
        hit.obj = nullptr;
        cur->_FTextObjectUnderMouse = nullptr;
    }
    if (FMemo->_sf && cur->HasFieldSelection() && !Shift.contains(ssShift)) cur->HideSelection();
    // The object's own press event; its handler may end the press.
    if (hit.obj && OnTextObjectMouseDown) {
        int32_t ox = 0, oy = 0, ow = 0, oh = 0;
        // The handler gets the point relative to the object where the object's rectangle on this
        // page is known, and the plain window point otherwise.
        const bool known = FMemo->ObjectWindowRect(hit.obj, ox, oy, ow, oh, FMousePage);
        OnTextObjectMouseDown(this, hit.obj, TWPTextObj::ObjRef(hit.obj), Button, Shift,
                              known ? X - ox : X, known ? Y - oy : Y);
        // A handler may set FIgnoreMouse to stop the press. The flag is tested again after
        // OnMouseDown, and the end of MouseUp clears it, so it lasts for one press.
        if (FIgnoreMouse) {
            SetScreenCursor(crDefault);
            return;
        }
    }
    FMouseClickFrameBorder = hit.border;
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    // With this option the word event comes with the press; without it, DoContextPopup raises it
    // when a menu is asked for. A handler that aborts makes DoMouseDownWord return false, and the
    // press ends here.
    if (FMemo->EditOptionsEx2().contains(wpDontTriggerPopupInContextEvent) && !hit.obj && hit.par &&
        !hit.par->GetObjectRef(hit.pos) && !DoMouseDownWord(hit.par, hit.pos, X, Y, Shift, Button))
        return;
    // A press starts a new undo level and takes the focus.
    doc->NewUndolevel();
    if (!hasFocus() && isEnabled()) setFocus(Qt::MouseFocusReason);
    // Taking the focus can run other code, which may have let go of the document, so its presence
    // is asked for again.
    if (!FMemo->HasData()) return;
    // A table border under the mouse starts its drag.
    if (!FIgnoreMouse && !FMouseSizeLine.empty() && Button == mbLeft && Editable() &&
        !FMouseSizeLine.contains(wpLineBottomLeft) &&
        FMouseSizeLine != TWPFrameBorder{wpIsTableOuterLeftBorder} &&
        FMouseSizeLine != TWPFrameBorder{wpLineTop, wpIsTableBorder})
        StartBorderDrag(X, Y);
    if (FIgnoreMouse) return;
    // Below the last page, on an object, or the object's handle.
    const int64_t now = TickCount();
    bool onObject = false;
    TWPRTFEnginePaintPages lastPage;
    if (FMousePage < 0 && FMemo->LayoutMode() < wplayPageGap &&
        FMemo->GetPaintPage(FMemo->PaintPageCount() - 1, lastPage) &&
        Y + FMemo->TopOffset() >= lastPage.Bottom) {
        // Below the last page: the end of the text.
        if (TParagraph* last = cur->LastPar()) {
            // The last paragraph may hold others, as a table holds cells. Going down through the
            // last children reaches the innermost one, and its character count is the place behind
            // its last character.
            TParagraph* inner = last;
            while (inner->LastChild())
                inner = inner->LastChild();
            cur->MoveTo(inner, inner->CharCount);
        }
    } else if (hit.obj) {
        onObject = true;
        // A handle counts on an object that is already selected. The first press on an object
        // selects it, and a later one on a handle starts sizing, which MouseUp completes through
        // ApplyObjectFrame.
        if (hit.obj == cur->SelectedObject() && hit.sizer != wpSizerNone) {
            FTextObjectSizing = true;
            FTextObjectSizingMode = hit.sizer;
            StartObjectFrame(hit.obj, true);
        } else if (hit.obj->IsImage() && !AnswersClicks(hit.obj)) {
            SelectObjectAtPress(hit.obj);
        } else if (!FMemo->_sf || !hit.obj->IsClosing()) {
            cur->MoveTo(hit.obj, true, false);
            // The caret goes to the object in any case. Selecting it as well needs the
            // wpTextObjectSelecting option, and the handler is asked just when the option allows
            // it.
            bool abort = !FMemo->EditOptionsEx2().contains(wpTextObjectSelecting);
            if (!abort && BeforeObjectSelection) BeforeObjectSelection(this, hit.obj, abort);
            if (!abort) {
                cur->SetSelectedObject(hit.obj);
                FLastSelectedObject = hit.obj;
                DoChangeSelection();
                // The time is set ahead of the clock on purpose. Until it has passed, the
                // comparisons of now with FLastSelectionChange in MouseDown and Click fail, so the
                // rest of the same gesture does not drop the selection just made.
                FLastSelectionChange = now + kSelectionLock;
                Invalidate();
            }
        }
        // For an image the release must not finish a text selection; MouseUp reads this flag and
        // then clears it.
        FDisableSelection = hit.obj->IsImage();
    }
    // A left press on text.
    if (Button == mbLeft && !onObject) {
        if (cur->SelectedObject()) {
            cur->SetSelectedObject(nullptr);
            Invalidate();
        }
        if (!FDisableSelection) {
            if (Shift.contains(ssShift)) {
                // An existing selection keeps its anchor; else the caret is it.
                const bool had = !cur->SelectText() && cur->IsSelected(true);
                // The anchor is the end that stays in place. If the block runs from 4 to 10 and
                // block_reverse is set, it was drawn backwards and the anchor is 10; otherwise it
                // is 4.
                TParagraph* anchorPar = cur->block_reverse ? cur->block_e_par : cur->block_s_par;
                const int32_t anchorPos =
                    cur->block_reverse ? cur->block_e_posinpar : cur->block_s_posinpar;
                // The anchor has been read before this call because selecting starts afresh at the
                // caret. Writing it back afterwards makes the selection run from the old anchor to
                // the new point.
                cur->SetSelectText(true);
                if (had && anchorPar) {
                    cur->block_s_par = anchorPar;
                    cur->block_s_posinpar = anchorPos;
                }
                // Marked as a drag so that the Click which follows leaves the extended selection
                // alone.
                FLastMouseWasDrag = true;
            } else {
                const bool margin = hit.border.contains(wpClickLeftMargin) ||
                                    hit.border.contains(wpClickRightMargin);
                // In the margin a recent selection survives the press, so that a double click
                // there can widen it. If the mouse went up in a selection at tick 2000, a margin
                // press at 2300 or 2500 keeps it and one at 2501 drops it. Elsewhere the lock time
                // alone decides.
                bool cancel = now >= FLastSelectionChange &&
                              (!margin || FMouseWasUpInSelection == 0 ||
                               now - FMouseWasUpInSelection > kMarginClickKeepsSelection);
                if ((FMemo->EditOptionsEx().contains(wpRowMultiSelect) ||
                     FMemo->EditOptionsEx().contains(wpCellMultiSelect)) &&
                    Shift.contains(ssCtrl))
                    cancel = false;
                if (cancel) {
                    cur->SetSelectText(false);
                    if (margin) cur->HideSelection();
                }
            }
            if (!FMouseSizeing && !FTableSizing) {
                TWPRTFDataBlock* block = cur->RTFData();
                const bool inBody = block && (block->Kind() == wpIsBody);
                // The flag can be set only while the caret stands in the body. From another kind
                // of block, such as a header, it stays false and the press may lead back to the
                // body.
                const bool dontLeave =
                    inBody && (FMemo->EditOptionsEx().contains(wpDisableEditOfNonBodyDataBlocks) ||
                               FMemo->LayoutMode() == wplayLayout);
                if (FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, dontLeave)) {
                    if (FCaret) FCaret->UpdatePos();
                    AddHistoryChar(0);
                    DoChangeCursorPos();
                }
            }
        }
    }
    // Reached when no step above has ended the press, so presses taken by markers, handlers or
    // form check boxes do not count as a held button here.
    if (Button == mbLeft) FMemo->_FMouseDown = true;
}

bool TWPCustomRtfEdit::SelectObjectAtPress(TWPTextObj* obj) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPObject* wo = TWPTextObj::ObjRef(obj);
    // An object whose AllowFrame is true can be selected even when the editor's wpObjectSelecting
    // option is off.
    if (!EditOptions().contains(wpObjectSelecting) && !(wo && wo->AllowFrame())) return false;
    bool abort = false;
    if (BeforeObjectSelection) BeforeObjectSelection(this, obj, abort);
    // The handler is asked before anything has changed, so a refusal leaves the caret and the
    // earlier selection as they were.
    if (abort) return false;
    if (wo) wo->Select(false);
    cur->MoveTo(obj, true, false);
    cur->SetSelectedObject(obj);
    // Click passes by the object that its own press has selected: selecting a picture does not
    // also raise its click event. MouseDown clears this at the next press.
    FLastSelectedObject = obj;
    if (AfterObjectSelection) AfterObjectSelection(this, obj);
    FLastSelectionChange = TickCount() + kSelectionLock;
    FMemo->_DBufferIsValid = false;
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------
// MouseUp
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FNowDestroy || !FMemo) return;
    // Whatever happens below, also when it fails: the press is over. (Runs
    // after the guard has given back what a failure left.)
    struct End {
        TWPCustomRtfEdit& E;
        // May pass on what the brush raises, but never while unwinding.
        ~End() noexcept(false) {
            E.FMemo->_FMouseDown = false;
            E.FIgnoreMouse = false;
            if (E.FMemo->FShowFrameLine != wpNoFrameLine) E.DrawFrameLine(wpNoFrameLine, 0);
            TWPRTFDataCursor* cur = E.FMemo->HasData() ? E.FMemo->Cursor() : nullptr;
            // The object under the mouse is forgotten unless it is the selected one, so that a
            // later click does not act on an object from an earlier press.
            if (cur && cur->_FTextObjectUnderMouse != cur->SelectedObject())
                cur->_FTextObjectUnderMouse = nullptr;
            const bool selected = cur && cur->IsSelected(true);
            // This time feeds the margin rule in MouseDown; 0 stands for a release without a
            // selection, after which a margin press keeps nothing back.
            E.FMouseWasUpInSelection = selected ? TickCount() : 0;
            E.PopOverrideCursors();
            // A selection made with the brush takes its formatting.
            if (selected && !BrushMode().empty() && std::uncaught_exceptions() == 0) E.BrushApply();
        }
    } end{*this};
    MouseHandlerGuard guard(*this);
    {
        TWPPopupParagraphObjRect r;
        if (TCustomParagraphObj* po = FMemo->GetPopupParagraphObj(X, Y, r)) {
            TWPCustomParagraphObjMouseMessages stage{wmevMouseUp};
            if (po->MouseEvent(this, X - r.X, Y - r.Y, stage)) return;
        }
    }
    if (Shift.contains(ssDouble)) return;
    // Touch.
    if (Shift.contains(ssTouch) || FTouchDown) {
        // Must be cleared before the tap is replayed: the inner MouseUp would otherwise take this
        // touch branch again and never reach the ordinary release.
        FTouchDown = false;
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        const int64_t now = TickCount();
        // With a press at 1000, a release at 1500 selects the word since 500 exceeds 499, while
        // one at 1499 is still a tap. The test for 0 keeps the very first press from being taken
        // for the second of a pair.
        if (now - FMouseDownTime > kTouchLongPress ||
            (FLastMouseDownTime != 0 && FMouseDownTime - FLastMouseDownTime < kTouchSecondPress)) {
            SelectWordAtXY(X, Y, true);
        } else {
            TShiftState plain = Shift;
            // Without ssTouch the replayed calls follow the mouse path, which places the caret and
            // handles objects.
            plain.erase(ssTouch);
            // The replayed press records its own time, so the gap between two taps is measured
            // from the first release. A tap from 1000 to 1100 leaves 1100 as the last press; a
            // finger down at 1350 is 250 later, under 300, and its release selects the word.
            MouseDown(Button, plain, X, Y);
            if (Button == mbLeft) Click();
            MouseUp(Button, plain, X, Y);
        }
        return;
    }
    // A held marker of the page: the header-row symbols act, the others are
    // let go.
    if (TWPDynamicObject* marker = FMemo->_HoverDynamicObjectPressed) {
        // The pages may have been laid out again while the button was held. The marker is used
        // only if it is still found on its page; otherwise the hover pointer is dropped along with
        // it.
        if (!DynamicObjectOnPage(marker, FMemo->_HoverDynamicObjectPressedPage)) marker = nullptr;
        FMemo->_HoverDynamicObjectPressed = nullptr;
        if (!marker) FMemo->_HoverDynamicObject = nullptr;
        if (marker && !HandleHeaderRowClick(marker)) {
            FMemo->_DBufferIsValid = false;
            Invalidate();
        }
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    // Middle button.
    if (Button == mbMiddle || FMiddleButtonScroll) {
        // Releasing a different button also ends middle button scrolling, because the flag is
        // tested as well as the button.
        FMiddleButtonScroll = false;
        FAutoScrollActive = false;
        FNowInScrollTrackMode = false;
        SetScreenCursor(crDefault);
        return;
    }
    FAutoScrollActive = false;
    FNowInScrollTrackMode = false;
    if (!FMemo->HasData()) {
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        FMemo->_FMouseDown = false;
        return;
    }
    TWPRTFDataCursor* cur = FMemo->Cursor();
    CalcMousePageAtXY(X, Y, false);
    const MouseHit hit = HitAtMouse();
    // The flag is copied and cleared before the next return, so it cannot carry over to a later
    // press on text.
    const bool disableSelection = FDisableSelection;
    FDisableSelection = false;
    if (FInMouseDown) return;
    bool handled = false;
    if (!_FAfterTextObjectClick) {
        if (hit.link && FMemo->EditOptionsEx().contains(wpTriggerOpenDialogForSectionProps)) {
            if (FNeedToResetCursor || FFrameVar->active()) SetScreenCursor(crDefault);
            // Opening the section dialog belongs to the view's page hover
            // links; nothing opens it yet.
        }
        if (hit.obj && OnClickHotText && FClickableCodes.contains(hit.obj->ObjType()))
            OnClickHotText(this, hit.obj);
        // An object class that handles the release keeps OnTextObjectMouseUp from being raised and
        // ends the release, so neither OnMouseUp nor any selection step follows.
        if (TextObjectMouseEvent(Button, Shift, 2, hit.obj, X, Y)) handled = true;
        if (!handled && hit.obj && OnTextObjectMouseUp)
            OnTextObjectMouseUp(this, hit.obj, TWPTextObj::ObjRef(hit.obj), Button, Shift, X, Y);
    }
    if (handled) {
        FMemo->_FMouseDown = false;
        return;
    }
    // Pending cell, row or column selections and the object frame.
    if (FNeedToResetCursor || FFrameVar->active()) {
        // For the cell, row and column marks MouseDown starts no border drag; the selection waits
        // in FMouseSizeLine and FMouseSelectCell until the button goes up. The sets are compared
        // as a whole, so a border with further flags is not taken for one of them. Ctrl adds to an
        // existing selection where the selecting call supports it.
        if (FMouseSizeLine == TWPFrameBorder{wpLineBottomLeft} && FMouseSelectCell) {
            cur->SelectCell(FMouseSelectCell, Shift.contains(ssCtrl), false);
            FLastSelectionChange = TickCount() + kSelectionLock;
        } else if (FMouseSizeLine == TWPFrameBorder{wpIsTableOuterLeftBorder} && FMouseSelectCell) {
            cur->SelectRow(FMouseSelectCell, Shift.contains(ssCtrl), false);
            FLastSelectionChange = TickCount() + kSelectionLock;
        } else if (FMouseSizeLine == TWPFrameBorder{wpLineTop, wpIsTableBorder} &&
                   FMouseSelectCell) {
            cur->MoveTo(FMouseSelectCell, 0);
            cur->SelectThisColumn(Shift.contains(ssCtrl), FMouseSelectCell);
            FLastSelectionChange = TickCount() + kSelectionLock;
        }
        if (FFrameVar->active()) ApplyObjectFrame();
    }
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    FMemo->_FMouseDown = false;
    // A border drag ends.
    if (FMouseSizeing || FTableSizing) {
        // A finished border drag returns at once, so the text release below does not change the
        // selection.
        FinishBorderDrag(Shift, X, Y);
        return;
    }
    // A left release on text.
    if (Button == mbLeft && !disableSelection &&
        !FMemo->EditOptionsEx().contains(wpDisableSelection)) {
        // The caret has already been moved to the pressed cell, so its paragraph tells which cell
        // is meant. It is null outside tables, and then Ctrl has no special effect here.
        TParagraph* cell =
            cur->active_paragraph && cur->active_paragraph->prop.contains(paprIsTable)
                ? cur->active_paragraph
                : nullptr;
        // When both multi-select options are on, the cell rule comes first and rows are not
        // selected this way.
        if (cell && Shift.contains(ssCtrl) && FMemo->EditOptionsEx().contains(wpCellMultiSelect)) {
            cur->SelectCell(cell, true, true);
        } else if (cell && Shift.contains(ssCtrl) &&
                   FMemo->EditOptionsEx().contains(wpRowMultiSelect)) {
            cur->SelectRow(cell, true, true);
        } else if (Shift.contains(ssShift)) {
            cur->SelectToHere(cur->active_paragraph, cur->active_posinpar);
        }
        // The press is over: further moves of the caret do not select.
        cur->SetSelectText(false);
        StartUpdate(WPUPD_Selection, 0);
    }
}

// ---------------------------------------------------------------------------
// Click and double click
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::Click() {
    if (FNowDestroy || !FMemo) return;
    MouseHandlerGuard guard(*this);
    if (FLastMouseWasDrag || FInMouseDown || _3rdParty_MouseLock) return;
    if (FMemo->_HoverDynamicObject || FMemo->_HoverDynamicObjectPressed) return;
    const int64_t now = TickCount();
    // After a double click at 5000, a click at 5700 is not plain, as 700 must be exceeded. It also
    // renews the time below, so the next click must come after 6400. A quick series of clicks thus
    // never drops the selection it is building.
    const bool plain = !PrimaryButtonDown() && now - FDblClickTime > kPlainClickAfterDblClick;
    if (!plain) FDblClickTime = now;
    if (FMemo->LayoutMode() == wpThumbNailView) DoClickPage();
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    const bool ctrlUp = !QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    const bool multi = FMemo->EditOptionsEx().contains(wpRowMultiSelect) ||
                       FMemo->EditOptionsEx().contains(wpCellMultiSelect);
    TWPTextObj* under = cur ? cur->_FTextObjectUnderMouse.get() : nullptr;
    // A plain click removes a text selection, but not over an object, in a margin, with whole
    // cells or rows selected, or with Ctrl held while multi-select is on: in those cases the click
    // has another meaning.
    if (plain && cur && cur->IsSelected(true) && !under && cur->parblock_count == 0 &&
        !FMouseClickFrameBorder.contains(wpClickLeftMargin) &&
        !FMouseClickFrameBorder.contains(wpClickRightMargin) && (!multi || ctrlUp)) {
        cur->HideSelection();
        Invalidate();
    }
    // The object that was just moved or just selected gets no click event. A hyperlink in
    // one-click mode is also left out, because ClickAtPosition reports it further down; with
    // wpObjectSelecting on it is treated as an ordinary object.
    if (under && under != FLastMovedObject && under != FLastSelectedObject &&
        !(under->ObjType() == wpobjHyperlink && FOneClickHyperlink &&
          !EditOptions().contains(wpObjectSelecting))) {
        bool ignore = false;
        if (OnTextObjectClick) OnTextObjectClick(this, under, TWPTextObj::ObjRef(under), ignore);
        if (ignore) {
            // Tells the MouseUp that follows to leave out its object events, since the handler has
            // taken the click.
            _FAfterTextObjectClick = true;
            FMemo->_FMouseDown = false;
            return;
        }
        if (TWPObject* wo = TWPTextObj::ObjRef(under))
            wo->HandleClickEvent(FMouseX, FMouseY, under);
    }
    FLastMovedObject = nullptr;
    if (cur) {
        // This second test also reaches a selection the first one spared, such as one clicked over
        // an object or in the margin, once the lock time has passed and no object is selected.
        if (plain && now >= FLastSelectionChange && !PrimaryButtonDown() &&
            !cur->SelectedObject() && cur->parblock_count == 0 && cur->IsSelected(true) &&
            (!multi || ctrlUp))
            cur->HideSelection();
        DoClickPage();
        if (FMemo->_HasSelectionPaint) StartUpdate(WPUPD_Repaint, 0);
        ClickAtPosition(FMousePage, FMouseX, FMouseY);
    }
    if (!FMemo->EditOptionsEx().contains(wpDisableSelection)) StartUpdate(WPUPD_Selection, 0);
}

void TWPCustomRtfEdit::ClickAtPosition(int32_t PageNo, int32_t X, int32_t Y) {
    bool ignore = false;
    DoClick(PageNo, X, Y, ignore);
    if (ignore) return;
    bool handled = false;
    if (FOneClickHyperlink && HyperLinkEvent && FMemo->HasData()) {
        // The hit comes from the mouse members and not from the X and Y given here, so the caller
        // has to pass the point that the last CalcMousePageAtXY stored.
        const MouseHit hit = HitAtMouse();
        handled = ReportLinkAt(hit.par, hit.pos, hit.obj);
    }
    // A reported link leaves the focus alone, because its handler may have moved on to another
    // window.
    if (!handled && !hasFocus() && isEnabled()) setFocus(Qt::MouseFocusReason);
}

bool TWPCustomRtfEdit::ReportLinkAt(TParagraph* par, int32_t pos, TWPTextObj* obj) {
    // A hyperlink object at the point or around the position.
    TWPTextObj* link = obj && obj->ObjType() == wpobjHyperlink ? obj : nullptr;
    if (!link && par) {
        // Walks back to the opening tag around pos. With tags at 2 and 7, pos 5 finds 2, and pos 9
        // meets the closing tag at 7 and stops, being behind the link. Pos 7 itself still belongs
        // to it. In an empty paragraph the loop starts at -1 and does not run.
        for (int32_t i = std::min(pos, par->CharCount - 1); i >= 0 && !link; --i) {
            TWPTextObj* o = par->GetObjectRef(i);
            if (!o || o->ObjType() != wpobjHyperlink) continue;
            if (o->IsClosing() && i != pos) break;
            if (o->IsOpening()) link = o;
        }
    }
    if (link) {
        // The opening tag carries the source passed to the event, so a hit on the closing tag is
        // led back to it.
        if (link->IsClosing() && link->StartTag()) link = link->StartTag();
        DoHyperlinkClick(link);
        return true;
    }
    if (par && (OnTestForLinkEvent || FMemo->ViewOptionsEx().contains(wpUnderlineWebLinks))) {
        QString text;
        if (!GetWebLinkAt(par, pos, text).isEmpty()) {
            // The address is kept in a member before the event, so code called by the handler can
            // read it there.
            FHyperlinkURL = text;
            if (HyperLinkEvent) HyperLinkEvent(this, text, text, 0);
            return true;
        }
    }
    return false;
}

void TWPCustomRtfEdit::DoClick(int32_t PageNo, int32_t X, int32_t Y, bool& Ignore) {
    if (OnClick) OnClick(this, PageNo, X, Y, Ignore);
}

void TWPCustomRtfEdit::DoClickPage() {
    if (OnClickPage) OnClickPage(this, FMousePage);
}

void TWPCustomRtfEdit::DoHyperlinkClick(TWPTextObj* obj) {
    if (!HyperLinkEvent || !obj) return;
    // The object can be reached through this member while the event runs. The guard below clears
    // it afterwards, also when the handler throws.
    FHyperlinkObj = obj;
    struct Clear {
        TWPTextObj*& slot;
        ~Clear() { slot = nullptr; }
    } clear{FHyperlinkObj};
    // The link's text is what lies between its tags.
    QString text;
    TParagraph* par = obj->ParentPar();
    TWPTextObj* close = obj->EndTag();
    if (par) {
        // The text starts one place behind the opening tag. With tags at 2 and 7, characters 3 to
        // 6 are collected. If the closing tag is missing or in another paragraph, the text runs to
        // the end of this one. Places that hold objects are skipped.
        const int32_t s = par->PositionOfObject(obj) + 1;
        const int32_t e =
            close && close->ParentPar() == par ? par->PositionOfObject(close) : par->CharCount;
        for (int32_t i = s; i < e; ++i)
            if (!par->GetObjectRef(i)) text += QChar(par->CharItem[size_t(i)]);
    }
    HyperLinkEvent(this, text, obj->Source(), 0);
}

void TWPCustomRtfEdit::DblClick() {
    if (FNowDestroy || !FMemo) return;
    MouseHandlerGuard guard(*this);
    // The time is taken before the returns below, so a click soon after is not plain even when
    // this double click does nothing.
    FDblClickTime = TickCount();
    if (FLastMouseWasDrag || FInMouseDown || _3rdParty_MouseLock) return;
    if (FMemo->_HoverDynamicObject || FMemo->_HoverDynamicObjectPressed) return;
    if (!FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // No new position is calculated here. The hit uses the point stored by the last press or move,
    // as the Qt double click event carries its own point to MouseDown alone.
    const MouseHit hit = HitAtMouse();
    if (!PrimaryButtonDown() && !FMemo->EditOptionsEx().contains(wpDisableSelection) &&
        cur->IsSelected(true) && hit.par && !hit.obj && !cur->IsTextSelected(hit.par, hit.pos))
        cur->HideSelection();
    if (FMemo->LayoutMode() == wpThumbNailView) DoClickPage();
    TWPTextObj* under = hit.obj ? hit.obj : cur->_FTextObjectUnderMouse.get();
    if (under && under != FLastMovedObject) {
        bool ignore = false;
        if (OnTextObjectDblClick)
            OnTextObjectDblClick(this, under, TWPTextObj::ObjRef(under), ignore);
        if (ignore) {
            // The release that still follows this double click then skips its object events.
            _FAfterTextObjectClick = true;
            return;
        }
    }
    DoDblClick(FMousePage, FMouseX, FMouseY, 0);
    if (!FMemo->EditOptionsEx().contains(wpDisableSelection)) StartUpdate(WPUPD_Selection, 0);
}

bool TWPCustomRtfEdit::HeaderFooterOnDblClick(bool top) {
    TWPRTFDataBlock* shown = FMemo->DisplayedText();
    const TWPPagePropertyKind kind = top ? wpIsHeader : wpIsFooter;
    const bool option = FMemo->EditOptionsEx().contains(wpDblClickCreateHeaderFooter);
    // The return value tells DoDblClick whether the double click is used up. It is true even when
    // no block was made, so a double click in the top margin does not go on to select text.
    if (TWPRTFDataBlock* existing = FMemo->GetRTFBlockOnPaintPage(kind, FMousePage)) {
        if (TParagraph* first = existing->FirstPar()) FMemo->Cursor()->MoveTo(first, 0);
        return true;
    }
    // The footer is offered only when the option asks for it; the header is
    // always asked, with the range telling whether it would be made.
    if (!top && !option) return false;
    // The handler can change the range either way: choose one although the option is off, or set
    // wpraIgnored to prevent the block. Without a handler the option alone decides.
    TWPPagePropertyRange range = option ? wpraOnAllPages : wpraIgnored;
    if (OnClickCreateHeaderFooter) OnClickCreateHeaderFooter(this, kind, range);
    if (range == wpraIgnored || !shown) return true;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (TWPRTFDataBlock* made = doc->Get(kind, range, QString())) {
        doc->NeedReformat(true);
        ReformatAndRepaint();
        // The caret moves after the new layout, so that the new block already has a place on the
        // page.
        if (TParagraph* first = made->FirstPar()) FMemo->Cursor()->MoveTo(first, 0);
    }
    return true;
}

void TWPCustomRtfEdit::DoDblClick(int32_t PageNo, int32_t X, int32_t Y, uint8_t Flags) {
    // The flags are bits: 1 leaves out the OnDblClick event, 2 leaves out links, 4 allows
    // selecting although the press was a drag, and 8 leaves out the space behind the word.
    if (!(Flags & 1)) {
        bool ignore = false;
        if (OnDblClick) OnDblClick(this, PageNo, X, Y, ignore);
        if (ignore) return;
    }
    if (FMemo->EditOptionsEx().contains(wpDisableSelection) || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    MouseHit hit;
    if (PageNo >= 0)
        FMemo->GetRTFPositionAtXY(PageNo, X, Y, hit.block, hit.par, hit.pos, hit.border, hit.obj,
                                  hit.sizer, hit.link, true, {});
    // The empty margins of a page make headers and footers.
    if (!hit.par && PageNo >= 0) {
        // The margin area is the one stored by the last CalcMousePageAtXY, so that call must have
        // been made for the same point.
        if (FMouseMarginArea == wpTopMargin && HeaderFooterOnDblClick(true)) return;
        if (FMouseMarginArea == wpBottomMargin && HeaderFooterOnDblClick(false)) return;
    }
    // Links.
    if (!(Flags & 2) && HyperLinkEvent && hit.par && ReportLinkAt(hit.par, hit.pos, hit.obj))
        return;
    // A report group folds in or out by a double click on its marker at
    // the left, when a report engine paints the bands.
    if (hit.par && hit.par->ParagraphType() == wpIsReportGroup && X < kReportGroupMarkerTw &&
        FMemo->RTFData()->PaintBandHandled()) {
        if (hit.par->prop.contains(paprIsCollapsed))
            hit.par->prop.erase(paprIsCollapsed);
        else
            hit.par->prop.insert(paprIsCollapsed);
        ReformatAll(false, false);
        Invalidate();
        return;
    }
    // Selections by double click, unless the press was a drag.
    if (FLastMouseWasDrag && !(Flags & 4)) return;
    if (!hit.par) return;
    const bool margin =
        hit.border.contains(wpClickLeftMargin) || hit.border.contains(wpClickRightMargin);
    if (margin && FMemo->EditOptionsEx2().contains(wpSelectPageOnDblClick)) {
        // The lock is set only after success; a page without text leaves the selection times as
        // they were.
        if (SelectPageOfPaintPage(PageNo)) FLastSelectionChange = TickCount() + kSelectionLock;
        return;
    }
    if (margin) {
        TParagraph* cell = hit.par->prop.contains(paprIsTable) ? hit.par : nullptr;
        if (cell) {
            // In a cell the first double click in the margin selects the cell, and one made while
            // something is selected widens that to the row.
            if (cur->IsSelected(true))
                cur->SelectRow(cell, false, false);
            else
                cur->SelectCell(cell, false, false);
        } else {
            int32_t ss = 0, ee = 0;
            TParagraph* sp = cur->IsSelected(true) ? cur->GetBlockStart(ss) : nullptr;
            TParagraph* ep = sp ? cur->GetBlockEnd(ee) : nullptr;
            // A selection covering exactly this paragraph grows to the paragraph as a whole; any
            // other gives the line. In a paragraph of 40 characters, 0 to 40 leads to
            // SelectParagraph, while 0 to 25 leads to SelectLine.
            if (sp && sp == hit.par && ep == hit.par && ss == 0 && ee == hit.par->CharCount) {
                cur->SelectParagraph(hit.par);
            } else {
                cur->MoveTo(hit.par, hit.pos);
                cur->SelectLine();
            }
        }
        FLastSelectionChange = TickCount() + kSelectionLock;
        return;
    }
    // A merge field becomes the selected object.
    if (!FMemo->EditOptionsEx2().contains(wpDisableDoubleclickSelectsMarker)) {
        TWPTextObj* field = hit.obj && hit.obj->ObjType() == wpobjMergeField ? hit.obj : nullptr;
        if (field) {
            // Either tag of the field may be hit, but the opening one stands for the whole field.
            if (field->IsClosing() && field->StartTag()) field = field->StartTag();
            cur->MoveTo(field, true, false);
            cur->SetSelectedObject(field);
            FLastSelectedObject = field;
            return;
        }
    }
    int32_t ss = 0, ee = 0;
    TParagraph* sp = cur->IsSelected(true) ? cur->GetBlockStart(ss) : nullptr;
    TParagraph* ep = sp ? cur->GetBlockEnd(ee) : nullptr;
    // Applies when the selection begins and ends in the caret's paragraph. A word becomes the
    // line, and the line, known by LastSelectMode, becomes the paragraph.
    if (sp && sp == cur->active_paragraph && ep == sp) {
        // A second double click on a selection widens it.
        if (cur->LastSelectMode() == wpSelectLine)
            cur->SelectParagraph(sp);
        else
            cur->SelectLine();
        return;
    }
    TParagraph* par = cur->active_paragraph ? cur->active_paragraph : hit.par;
    int32_t pos = cur->active_paragraph ? cur->active_posinpar : hit.pos;
    if (PageNo >= 0) {
        par = hit.par;
        pos = hit.pos;
    }
    // The word is selected in the cursor's block: the caret goes there first
    // (a touch selects without a press that placed it).
    if (par != cur->active_paragraph || pos != cur->active_posinpar) {
        // Selecting is switched off first; otherwise moving the caret would stretch the selection
        // to the new place.
        cur->SetSelectText(false);
        cur->MoveTo(par, pos);
    }
    if (!cur->SelectWord(par, pos, false)) return;
    if (!(Flags & 8)) {
        int32_t e = 0;
        TParagraph* end = cur->GetBlockEnd(e);
        // One space behind the word is taken along. A word on places 4 to 8 has its end at 9; with
        // a space there the selection ends at 10. A word before a full stop or at the end of the
        // paragraph stays as it is.
        if (end && e < end->CharCount && end->CharItem[size_t(e)] == u' ')
            cur->SelectToHere(end, e + 1);
    }
}

bool TWPCustomRtfEdit::SelectPageOfPaintPage(int32_t PageNo) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFEnginePaintPages rec;
    if (!cur || !FMemo->GetPaintPage(PageNo, rec) || rec.RTFPageNr <= 0) return false;
    // RTFPageNr counts from 1 and the page lookup from 0. For page number 3 the start is looked up
    // on page 2 and the end is where page 3 begins.
    const int32_t page = rec.RTFPageNr - 1;
    TParagraph* startPar = nullptr;
    int32_t startPos = 0;
    if (!FMemo->GetFirstParOnPage(page, startPar, startPos) || !startPar) return false;
    // To where the next page begins, or to the end of the text on the last.
    TParagraph* endPar = nullptr;
    int32_t endPos = 0;
    if (!FMemo->GetFirstParOnPage(page + 1, endPar, endPos) || !endPar) {
        endPar = cur->LastPar();
        endPos = endPar ? endPar->CharCount : 0;
    }
    if (!endPar) return false;
    // The old selection is given up only now, when both ends are known, so each failure above
    // leaves it standing.
    cur->HideSelection();
    cur->MoveTo(startPar, startPos);
    cur->SelectFromHere(startPar, startPos);
    return cur->SelectToHere(endPar, endPos);
}

bool TWPCustomRtfEdit::SelectWordAtXY(int32_t X, int32_t Y, bool Extend) {
    const int32_t page = CalcMousePageAtXY(X, Y, false);
    if (page < 0) return false;
    // The value 5 is 1 + 4: no double click event, and selecting even after a drag. The value 13
    // adds 8, which leaves out the space behind the word. Bit 2 is not set, so a link at the point
    // is still reported instead of selected.
    DoDblClick(page, FMouseX, FMouseY, Extend ? 5 : 13);
    return true;
}

// ---------------------------------------------------------------------------
// Links and words
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::GetWebLinkAt(TParagraph* par, int32_t posinpar, QString& text) {
    text.clear();
    // The text is handed back twice, as the result and through the parameter, and an empty string
    // means no link. A position at the very end of the paragraph has no character and so no link.
    if (!par || posinpar < 0 || posinpar >= par->CharCount) return text;
    int32_t s = 0, e = 0;
    // With this option the flags on the characters are the sole source and the event is not asked.
    // Without it, the stretch between two link delimiters is offered to the handler.
    if (FMemo->ViewOptionsEx().contains(wpUnderlineWebLinks)) {
        if (FlaggedRun(par, posinpar, s, e)) text = par->GetSubText(s, e - s, true);
        return text;
    }
    if (!OnTestForLinkEvent) return text;
    auto delimiter = [par](int32_t i) { return par->IsLinkDelimiter(i); };
    if (delimiter(posinpar)) return text;
    s = e = posinpar;
    while (s > 0 && !delimiter(s - 1))
        --s;
    while (e < par->CharCount && !delimiter(e))
        ++e;
    // The handler may shift the start and the length, for example to leave out a bracket, so it
    // gets copies and its answer is checked afterwards.
    int32_t start = s, len = e - s;
    bool isLink = false;
    OnTestForLinkEvent(this, par, start, len, isLink);
    // A range outside the paragraph is refused. In a paragraph of 12 characters, start 5 with
    // length 10 would end at 15 and gives no link.
    if (isLink && start >= 0 && len > 0 && start + len <= par->CharCount)
        text = par->GetSubText(start, len, true);
    return text;
}

bool TWPCustomRtfEdit::DoMouseDownWord(TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                                       TShiftState Shift, TMouseButton Button) {
    // True means the caller may go on. That is also the answer when no handler is set or no word
    // lies at the point; false comes solely from a handler that aborts.
    if (!OnMouseDownWord && !_3RDParty_OnMouseDownWord) return true;
    if (!par || posinpar < 0 || posinpar >= par->CharCount) return true;
    // An object inside the text ends a word just as a delimiter does, so the text given to the
    // handlers holds no object places.
    auto delimiter = [par](int32_t i) {
        return par->IsWordDelimiter(i) || par->GetObjectRef(i) != nullptr;
    };
    if (delimiter(posinpar)) return true;
    // The end is exclusive: in "the cat" position 5 gives s 4 and e 7, a length of 3.
    int32_t s = posinpar, e = posinpar;
    while (s > 0 && !delimiter(s - 1))
        --s;
    while (e < par->CharCount && !delimiter(e))
        ++e;
    const int32_t len = e - s;
    const QString original = par->GetSubText(s, len, true);
    QString text = original;
    // The handlers see the word's spell marks in its attribute word, as
    // the painter does.
    const uint32_t originalAttr = par->GetCharAttr(s) | par->SpellMarks.At(s);
    uint32_t attr = originalAttr;
    bool abort = false;
    TWPRTFDataBlock* block = par->RTFDataBlock();
    // The handlers get the word's place twice: s within its paragraph and cp within the whole
    // block. Without a block both are the same.
    const int32_t cp = block ? block->GetPosition(par, s) : s;
    if (_3RDParty_OnMouseDownWord)
        _3RDParty_OnMouseDownWord(this, Button, Shift, X, Y, par, s, cp, len, text, attr, abort);
    // Both handlers work on the same text and attribute, so the second sees what the first has
    // changed. An abort by the first skips the second.
    if (!abort && OnMouseDownWord)
        OnMouseDownWord(this, Button, Shift, X, Y, par, s, cp, len, text, attr, abort);
    bool changed = false;
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // Changes are applied even when a handler aborted; abort decides solely whether the caller
    // goes on.
    if (text != original) {
        TWPRTFDataCollectionBase* doc = FMemo->RTFData();
        if (doc && EditOptions().contains(wpActivateUndo))
            doc->UndoBufferSaveTo(par, wpuReplaceParText, wputReplace);
        // The undo copy above must be taken before this. The new text gets the attribute of the
        // word's first character throughout. If the selection ended at the end of the word, its
        // end follows: with "cat" at 4 to 7 replaced by "horse", it moves from 7 to 9.
        par->DeleteChars(s, len);
        par->Insert(s, text, originalAttr);
        if (cur && cur->block_e_par == par && cur->block_e_posinpar == e)
            cur->block_e_posinpar = s + int32_t(text.size());
        changed = true;
    }
    if (attr != originalAttr) {
        const int32_t n = int32_t(text.size());
        // If the lower 24 bits are unchanged, the handler altered flags alone. Then just the top
        // byte is replaced and each character keeps its own lower bits, so mixed formatting inside
        // the word survives. Otherwise the whole attribute is written to each character.
        const bool flagsOnly = (attr & 0x00FFFFFFu) == (originalAttr & 0x00FFFFFFu);
        const uint32_t word = attr & ~WPCharFlagSpellMarks;
        if (word != (originalAttr & ~WPCharFlagSpellMarks))
            for (int32_t i = s; i < s + n && i < par->CharCount; ++i) {
                uint32_t& a = par->CharAttr[size_t(i)];
                a = flagsOnly ? (a & 0x00FFFFFFu) | (word & 0xFF000000u) : word;
            }
        // Spell marks are stored apart from the character attributes, which is why they were
        // masked out of word above. The range uses the new length and is cut at the end of the
        // paragraph.
        par->SpellMarks.Change(s, std::min(s + n, par->CharCount), WPCharFlagSpellMarks,
                               attr & WPCharFlagSpellMarks);
        changed = true;
    }
    if (changed) {
        par->prop.insert(paprMustInit);
        // While the editor is locked no reformat is requested here; the paragraph still carries
        // paprMustInit.
        if (FLocked == 0) {
            if (TWPRTFDataCollectionBase* doc = FMemo->RTFData()) doc->NeedReformat(true);
            StartUpdate(WPUPD_Reformat, 0);
            StartUpdate(WPUPD_Attributes, 0);
        }
        Invalidate();
    }
    return !abort;
}

void TWPCustomRtfEdit::DoContextPopup(QPoint MousePos, bool& Handled) {
    Handled = false;
    if (MousePos == QPoint(-1, -1) && FCaret) MousePos = QPoint(FCaret->X(), FCaret->Y());
    // With this option the word event has already come with the press in MouseDown, so it is not
    // raised a second time for the menu.
    if (!FMemo->EditOptionsEx2().contains(wpDontTriggerPopupInContextEvent) && FMemo->HasData()) {
        FCurrentWindowMouseX = MousePos.x();
        FCurrentWindowMouseY = MousePos.y();
        FLastMouseWasDrag = false;
        CalcMousePageAtXY(MousePos.x(), MousePos.y(), false);
        const MouseHit hit = HitAtMouse();
        if (hit.obj && hit.obj->IsImage() && FGraphicPopupMenu) {
            // Pictures have a menu of their own.
            FGraphicPopupMenu->popup(viewport()->mapToGlobal(MousePos));
            Handled = true;
            return;
        }
        // An aborting handler has dealt with the request itself, for example with suggestions for
        // the word, so its abort counts as handled and no other menu opens.
        if (!hit.obj && hit.par && !hit.par->GetObjectRef(hit.pos))
            Handled = !DoMouseDownWord(hit.par, hit.pos, MousePos.x(), MousePos.y(), {}, mbRight);
        if (Handled) return;
    }
    // Nothing took the request: the control's own menu, when it pops up by
    // itself.
    if (FPopupMenu && FPopupMenuAutoPopup) {
        // Set at each opening, so that a menu shared by several editors names the one it was
        // opened from.
        FPopupMenu->setProperty(kPopupComponentProperty, QVariant::fromValue<QObject*>(this));
        // popup returns at once while the menu is still open, so Handled means that a menu was
        // shown and not that an entry was chosen.
        FPopupMenu->popup(viewport()->mapToGlobal(MousePos));
        Handled = true;
    }
}

// ---------------------------------------------------------------------------
// Text objects
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::TextObjectMouseEvent(TMouseButton Button, TShiftState Shift, int32_t Kind,
                                            TWPTextObj* obj, int32_t X, int32_t Y) {
    if (!obj) return false;
    bool handled = false;
    if (TWPTextObjectClasses* classes = FMemo->WPTextObjectClasses())
        if (TWPTextObjectClass* c = classes->Find(this, FMemo.get(), obj)) {
            // Kind 0 is a press and 1 a move; any other value, such as the 2 sent by MouseUp, is a
            // release.
            const TWPTextObjectClassMouseEvent& ev = Kind == 0   ? c->OnObjectClassMouseDown
                                                     : Kind == 1 ? c->OnObjectClassMouseMove
                                                                 : c->OnObjectClassMouseUp;
            if (ev) ev(this, FMemo.get(), handled, int32_t(Button), Shift.bits(), X, Y, obj, c);
        }
    // The class handler comes first and can keep a check box from toggling by reporting the press
    // as handled. Toggling belongs to the left press, so the release does not switch the box back.
    if (!handled && Kind == 0 && Button == mbLeft &&
        FMemo->ViewOptionsEx().contains(wpInteractiveFORMTextObjects) && obj->IsFORMCHECKBOX()) {
        // The check box toggles where it stands; the cursor stays.
        SetFormCheckboxState(obj, !GetFormCheckboxState(obj, true));
        FMemo->_DBufferIsValid = false;
        Invalidate();
        handled = true;
    }
    return handled;
}

} // namespace verbora
