// The editor's window points: what lies under a point of the window, the
// cursor moved to one, touch gestures, and the dynamic objects (drag
// markers) a finger or the mouse can take hold of.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/caret.h"
#include "engine/model/paragraph.h"

#include <QGestureEvent>
#include <QPanGesture>
#include <QPinchGesture>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {
// The result divides pixel coordinates in DynamicObjectAtXY, so an unset resolution (zero or
// negative) falls back to 96 and the divisor stays above zero.
int32_t ScreenRes(const TWPRTFEnginePaint& memo) {
    return memo.ScreenPixelsPerInch > 0 ? memo.ScreenPixelsPerInch : 96;
}
} // namespace

// ---------------------------------------------------------------------------
// Mouse state and the frame line
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::IgnoreMouse() {
    // Both flags are set together, so clicks and moves are ignored alike. The remembered object
    // under the mouse goes too, because no move would come along to refresh it while moves are
    // ignored.
    FIgnoreMouse = true;
    FIgnoreMouseMove = true;
    if (FMemo->HasData())
        if (TWPRTFDataCursor* cur = FMemo->Cursor()) cur->_FTextObjectUnderMouse = nullptr;
}

// ScreenPos is a global screen coordinate for the horizontal and vertical modes, and just the one
// axis the line needs is mapped to the viewport. With the viewport's top at 150 on the screen, a
// horizontal line at 400 is drawn at 250. In other modes the number is passed on unchanged.
void TWPCustomRtfEdit::FrameLine(TWPFrameLineMode Mode, int32_t ScreenPos) {
    int32_t pos = ScreenPos;
    if (Mode == wpHorzFrameLine)
        pos = viewport()->mapFromGlobal(QPoint(0, ScreenPos)).y();
    else if (Mode == wpVertFrameLine)
        pos = viewport()->mapFromGlobal(QPoint(ScreenPos, 0)).x();
    DrawFrameLine(Mode, pos);
}

// Returns false without opening anything unless the option is on, the rectangle is a section link
// and its id still finds a section. Otherwise the result is the dialog's own.
bool TWPCustomRtfEdit::ClickPageHoverRect(TWPPageHoverRects* HoverRect) {
    if (!HoverRect || !FMemo->EditOptionsEx().contains(wpTriggerOpenDialogForSectionProps))
        return false;
    if (HoverRect->fdestmode != wpSectionLink || !FMemo->HasData()) return false;
    // The section marker's rectangle carries the section's id.
    TWPRTFSectionProps* section = GetRTData()->GetSectionProps(HoverRect->FTag);
    if (!section) return false;
    TWPRTFSectionProps* before = _CurrentSection;
    // The dialog gets no section argument, so the clicked one is made current for as long as it
    // runs. The former value must come back on both ways out, by return and by exception, or later
    // code would go on working with the clicked section.
    _CurrentSection = section;
    bool result = false;
    try {
        result = OpenDialog(wpdiaSectionPageSetup);
    } catch (...) {
        _CurrentSection = before;
        throw;
    }
    _CurrentSection = before;
    return result;
}

// ---------------------------------------------------------------------------
// Window points
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::CPMoveTo(int32_t X, int32_t Y, bool DontLeaveDataBlock) {
    // Both calls work on the same local pair: MoveCursor must get x and y as GetPageAtXY leaves
    // them, together with the page it returned, not the raw X and Y. A negative page means there
    // is none at the point, and the cursor stays where it was.
    int32_t x = X, y = Y;
    const int32_t page = FMemo->GetPageAtXY(x, y, false, false);
    if (page < 0) return false;
    if (!FMemo->MoveCursor(page, x, y, DontLeaveDataBlock)) return false;
    // Reached after a successful move alone, so a click that hits nothing neither touches the
    // caret nor calls AddHistoryChar.
    if (FCaret) FCaret->UpdatePos();
    AddHistoryChar(0);
    return true;
}

bool TWPCustomRtfEdit::GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y,
                                         int32_t& W, int32_t& H, bool CharOffset) {
    return FMemo->GetTextScreenRect(par, posinpar, X, Y, W, H, CharOffset, -1, -1, false);
}

// X and Y serve as input and output: they start as the window point and come back as
// GetRTFPageAtXY leaves them. Callers should use them only when the result is true; RTFPageNr is
// preset to -1 for the other case.
bool TWPCustomRtfEdit::ScreenToRTFPage(int32_t ScreenX, int32_t ScreenY, int32_t& X, int32_t& Y,
                                       int32_t& RTFPageNr, bool IgnoreX) {
    X = ScreenX;
    Y = ScreenY;
    int32_t paintPage = -1;
    RTFPageNr = -1;
    return FMemo->GetRTFPageAtXY(X, Y, paintPage, RTFPageNr, IgnoreX) != nullptr;
}

// The short form for callers that need the text position alone. It still runs the full lookup, so
// it also overwrites aGetLineFromXYPaintPage.
bool TWPCustomRtfEdit::GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par,
                                     int32_t& posinpar) {
    int32_t rtfPageNr = -1;
    TWPVirtPage* rtfPage = nullptr;
    TWPRTFDataBlock* block = nullptr;
    TWPFrameBorder border;
    TWPTextObj* obj = nullptr;
    TWPPaintSizerRects sizer = wpSizerNone;
    return GetLineFromXY(ScreenX, ScreenY, par, posinpar, rtfPageNr, rtfPage, block, border, obj,
                         sizer);
}

bool TWPCustomRtfEdit::GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par,
                                     int32_t& posinpar, int32_t& RTFPageNr, TWPVirtPage*& RTFPage,
                                     TWPRTFDataBlock*& ARTFData, TWPFrameBorder& FrameBorder,
                                     TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement) {
    // Every output gets a neutral value before the lookup, so a caller that ignores a false result
    // finds null pointers and -1 instead of leftovers from an earlier call.
    par = nullptr;
    posinpar = 0;
    RTFPageNr = -1;
    RTFPage = nullptr;
    ARTFData = nullptr;
    FrameBorder = TWPFrameBorder();
    TextObject = nullptr;
    SizerElement = wpSizerNone;
    int32_t x = ScreenX, y = ScreenY, paintPage = -1;
    RTFPage = FMemo->GetRTFPageAtXY(x, y, paintPage, RTFPageNr, true);
    if (!RTFPage) {
        // This member keeps the paint page of the latest lookup for use after the call. A miss
        // must reset it, or it would still name the page of an older point.
        aGetLineFromXYPaintPage = -1;
        RTFPageNr = -1;
        return false;
    }
    aGetLineFromXYPaintPage = paintPage;
    TWPPageHoverRects* link = nullptr;
    // x and y have already been through GetRTFPageAtXY, and the flag says so; without it the
    // position lookup would take them for untreated window coordinates.
    return FMemo->GetRTFPositionAtXY(paintPage, x, y, ARTFData, par, posinpar, FrameBorder,
                                     TextObject, SizerElement, link, false,
                                     {wpCoordProcessedBy_GetRTFPageAtXY});
}

bool TWPCustomRtfEdit::GetPageXYfromXY(int32_t ScreenX, int32_t ScreenY, int32_t& PageNr,
                                       int32_t& PageXTW, int32_t& PageYTW, TParagraph*& par) {
    // PageNr is not filled in: which page number a caller would want (the
    // document page or the paint page) is open, so it stays -1.
    PageNr = -1;
    par = nullptr;
    PageXTW = PageYTW = 0;
    int32_t x = ScreenX, y = ScreenY, paintPage = -1, rtfPageNr = -1;
    TWPVirtPage* page = FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, false);
    if (!page) return false;
    const int32_t xres = FMemo->CurrentXPixelsPerInch(), yres = FMemo->CurrentYPixelsPerInch();
    // Pixels become twips, 1440 to the inch: at 96 pixels per inch, x = 48 gives 720. The product
    // is formed in 64 bits because it would overflow 32 bits from about 1.49 million pixels on. A
    // resolution of zero yields 0 instead of a division by zero.
    PageXTW = xres > 0 ? int32_t(int64_t(x) * 1440 / xres) : 0;
    PageYTW = yres > 0 ? int32_t(int64_t(y) * 1440 / yres) : 0;
    // The first paragraph that starts on the page: one continued from the
    // page before does not count.
    TParagraph* first = nullptr;
    int32_t lin = 0;
    if (page->FindFirstTextLine(first, lin) >= 0 && first) {
        if (lin == 0) {
            par = first;
        } else {
            // Empty paragraphs that have children are passed over as mere containers. The first
            // one left decides alone: if it is not on this page, par stays null, since paragraphs
            // after it would lie further on still.
            for (TParagraph* p = first->Next(); p; p = p->Next())
                if (p->CharCount > 0 || !p->ChildPar()) {
                    if (page->FindPar(p) >= 0) par = p;
                    break;
                }
        }
    }
    // False can also mean that the page was found but no paragraph starts on it. PageXTW and
    // PageYTW are filled in even then.
    return par != nullptr;
}

bool TWPCustomRtfEdit::GetObjectFromXY(int32_t ScreenX, int32_t ScreenY, TWPTextObj*& TextObject) {
    TextObject = nullptr;
    int32_t x = ScreenX, y = ScreenY, paintPage = -1, rtfPageNr = -1;
    if (!FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, false)) return false;
    TWPRTFDataBlock* block = nullptr;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TWPFrameBorder border;
    TWPPaintSizerRects sizer = wpSizerNone;
    TWPPageHoverRects* link = nullptr;
    // The position lookup's own result is ignored, because the point may miss the text and still
    // hit an object. TextObject alone decides the return value.
    FMemo->GetRTFPositionAtXY(paintPage, x, y, block, par, pos, border, TextObject, sizer, link,
                              false, {wpCoordProcessedBy_GetRTFPageAtXY});
    return TextObject != nullptr;
}

// ---------------------------------------------------------------------------
// Dynamic objects
// ---------------------------------------------------------------------------

TWPDynamicObject* TWPCustomRtfEdit::DynamicObjectAtXY(int32_t X, int32_t Y, bool Touch,
                                                      int32_t PaintPageNr) {
    // Besides looking up the object this updates the hover state, so calling it is not free of
    // effects. With a negative PaintPageNr nothing can be hit, and an existing hover is cleared.
    TWPDynamicObject* hit = nullptr;
    TWPRTFEnginePaintPages rec;
    TWPVirtPage* rtfpage = nullptr;
    if (PaintPageNr >= 0 && FMemo->GetPaintPage(PaintPageNr, rec, rtfpage) && rtfpage) {
        const int32_t R = ScreenRes(*FMemo);
        const int32_t xres = FMemo->CurrentXPixelsPerInch(), yres = FMemo->CurrentYPixelsPerInch();
        // The window point is made relative to the page by adding the scroll offset and taking off
        // the page's left edge, then converted from screen to current resolution. With R = 96,
        // xres = 192, X = 110, offset 0 and Left = 10, x becomes 200.
        const int64_t x = int64_t(X + FMemo->LeftOffset() - rec.Left) * xres / R;
        const int64_t y = int64_t(Y + FMemo->TopOffset() - rec.Top) * yres / R;
        // A finger covers more than the pointer's tip.
        const int64_t tolerance = Touch ? int64_t(60) * yres / R : 0;
        const long double z = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
        // The search stops at the first match, so where hot areas overlap the lower index wins.
        // Objects of another owner and those not in use are skipped.
        for (int32_t i = 0; i < rtfpage->DynamicObjectCount() && !hit; ++i) {
            TWPDynamicObject* o = rtfpage->DynamicObject(i);
            if (!o || o->Owner != FMemo.get() || !o->Used) continue;
            const auto scaled = [z](int32_t v) { return int64_t(std::llround(v * z)); };
            // HotR is stored unzoomed and is scaled here, edges included. With equal resolutions a
            // touch has a tolerance of 60, so at zoom 1 an area from 100 to 120 accepts 40 to 180.
            if (x >= scaled(o->HotR.left) - tolerance && x <= scaled(o->HotR.right) + tolerance &&
                y >= scaled(o->HotR.top) - tolerance && y <= scaled(o->HotR.bottom) + tolerance)
                hit = o;
        }
    }
    // Repainting is requested on a change of object only, so moving about within one marker costs
    // nothing. The buffer must be marked invalid first, or the old picture would be shown again.
    if (hit != FMemo->_HoverDynamicObject) {
        FMemo->_HoverDynamicObject = hit;
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
    return hit;
}

bool TWPCustomRtfEdit::DynamicObjectAction(TWPDynamicObject* Obj, TParagraph* par,
                                           int32_t posinpar) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!Obj || !par || !cur) return false;
    switch (Obj->ObjType) {
    case wpObjCPPos:
        // The cursor marker is dragged: a caret, no selection.
        cur->HideSelection();
        cur->MoveTo(par, posinpar, false, false);
        break;
    case wpObjSelStart: {
        // The selection keeps its end and starts at the marker.
        int32_t epos = 0;
        // The end is fetched before HideSelection, while there is still a selection to ask.
        // Without one, the cursor's position serves as the end, so dragging the marker selects
        // from there.
        TParagraph* endPar = cur->GetBlockEnd(epos);
        if (!endPar) {
            endPar = cur->active_paragraph;
            epos = cur->active_posinpar;
        }
        cur->HideSelection();
        cur->SelectFromHere(par, posinpar);
        cur->SelectToHere(endPar, epos);
        break;
    }
    case wpObjSelEnd:
        // With nothing selected yet, the cursor's position becomes the fixed start, and the
        // marker's position the end.
        if (!cur->IsSelected()) cur->SelectFromHere(cur->active_paragraph, cur->active_posinpar);
        cur->SelectToHere(par, posinpar);
        break;
    default:
        return false;
    }
    FMemo->_DBufferIsValid = false;
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------
// Touch gestures
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoGesture(const TWPGestureEventInfo& EventInfo, bool& Handled) {
    const QPoint at = EventInfo.Location;
    switch (EventInfo.GestureID) {
    case wpgiZoom: {
        Handled = true;
        // The first event just records where the fingers are. Without that, the next one would
        // measure its change against the distance left by an earlier pinch.
        if (EventInfo.Flags.contains(wpgfBegin)) {
            FLastDistance = EventInfo.Distance;
            FLastPanPoint = at;
            break;
        }
        if (EventInfo.Flags.contains(wpgfEnd)) break;
        // Half the change of the distance between the fingers, never
        // below 10 %.
        const int64_t d = int64_t(EventInfo.Distance) - FLastDistance;
        const int32_t oldZoom = Zooming();
        if (d > 1) {
            SetZooming(int32_t(
                std::min<int64_t>(int64_t(std::nearbyint(oldZoom + d / 2.0)), WPMaxZooming)));
        } else if (d < 1) {
            SetZooming(int32_t(std::max<int64_t>(int64_t(std::nearbyint(oldZoom + d / 2.0)), 10)));
        }
        FLastDistance = EventInfo.Distance;
        // Read back after setting, so that the offsets below follow the zoom really in force,
        // whatever limits applied to it.
        const int32_t newZoom = Zooming();
        if (FMemo->HasData()) FMemo->ReorderPaintPages();
        if (oldZoom > 0 && newZoom != oldZoom) {
            // Both offsets grow with the zoom, which keeps the same part of the document at the
            // window's edge: from 100 to 110, a top offset of 400 becomes 440.
            const double f = double(newZoom) / oldZoom;
            FMemo->SetLeftOffset(int32_t(std::nearbyint(FMemo->LeftOffset() * f)));
            FMemo->SetTopOffset(int32_t(std::nearbyint(FMemo->TopOffset() * f)));
        }
        break;
    }
    case wpgiPan: {
        Handled = true;
        if (EventInfo.Flags.contains(wpgfBegin)) {
            FLastPanPoint = at;
            const int32_t page = CalcMousePageAtXY(at.x(), at.y(), false);
            if (TWPDynamicObject* o = DynamicObjectAtXY(at.x(), at.y(), true, page)) {
                // The finger took hold of a marker: it is dragged, not the
                // view.
                FMemo->_HoverDynamicObjectPressed = o;
                FMemo->_HoverDynamicObjectPressedX = FMouseX;
                FMemo->_HoverDynamicObjectPressedY = FMouseY;
                FMemo->_HoverDynamicObjectPressedPage = page;
                Repaint();
            }
            break;
        }
        if (EventInfo.Flags.contains(wpgfEnd)) {
            // Lifting the finger ends the drag and also clears the hover, since a finger that is
            // gone points at nothing.
            if (FMemo->_HoverDynamicObjectPressed || FMemo->_HoverDynamicObject) {
                FMemo->_HoverDynamicObjectPressed = nullptr;
                FMemo->_HoverDynamicObject = nullptr;
                Repaint();
            }
            break;
        }
        // While a marker is held the view does not scroll. A point without a text position is
        // skipped, and the marker stays held for the next event.
        if (TWPDynamicObject* o = FMemo->_HoverDynamicObjectPressed) {
            TParagraph* par = nullptr;
            int32_t pos = 0;
            if (GetLineFromXY(at.x(), at.y(), par, pos)) DynamicObjectAction(o, par, pos);
            break;
        }
        const TWPEditOptionsEx options = FMemo->EditOptionsEx();
        const int32_t dy = at.y() - FLastPanPoint.y();
        if (std::abs(dy) >= 2 && !options.contains(wpNoVertScrolling)) {
            // The content follows the finger: moving it down by 10 pixels lowers the top offset by
            // 10.
            FMemo->SetTopOffset(FMemo->TopOffset() - dy);
            FLastPanPoint = at;
            UpdateVertScrollBar();
        }
        const int32_t dx = at.x() - FLastPanPoint.x();
        if (std::abs(dx) >= 2 && !options.contains(wpNoHorzScrolling)) {
            FMemo->SetLeftOffset(FMemo->LeftOffset() - dx);
            FLastPanPoint = at;
            UpdateHorzScrollBar();
        }
        break;
    }
    case wpgiTwoFingerTap:
        Handled = true;
        // Set before the word is selected, so that it already holds while SelectWordAtXY runs.
        FMemo->_SelectionBy2FingerTab = true;
        SelectWordAtXY(at.x(), at.y(), false);
        break;
    default:
        break;
    }
}

void TWPCustomRtfEdit::DoGetGestureOptions(TWPInteractiveGestures& Gestures,
                                           TWPInteractiveGestureOptions& Options) {
    (void)Options;
    const TWPEditOptionsEx options = FMemo->EditOptionsEx();
    // Panning is given up only when both directions are barred; with one still allowed the gesture
    // is needed for it.
    if (options.contains(wpNoHorzScrolling) && options.contains(wpNoVertScrolling))
        Gestures.erase(igPan);
}

bool TWPCustomRtfEdit::GestureEvent(QGestureEvent* e) {
    bool handled = false;
    // Qt reports gesture points in global coordinates. Adding the mapped global zero turns them
    // into viewport ones: with the viewport at (200, 150), origin is (-200, -150).
    const QPoint origin = viewport()->mapFromGlobal(QPoint(0, 0));
    if (auto* pinch = static_cast<QPinchGesture*>(e->gesture(Qt::PinchGesture))) {
        // A pinch tells the scale, not the distance: a start distance of 100
        // pixels gives the distance the fingers have now.
        TWPGestureEventInfo info;
        info.GestureID = wpgiZoom;
        info.Location = pinch->centerPoint().toPoint() + origin;
        // The scale counts from the start of the pinch, so a factor of 1.2 becomes 120. The clamp
        // keeps the distance between 0 and 10000, well within the integer's range.
        info.Distance =
            int32_t(std::lround(100.0 * std::clamp(pinch->totalScaleFactor(), 0.0, 100.0)));
        if (pinch->state() == Qt::GestureStarted) info.Flags.insert(wpgfBegin);
        if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
            info.Flags.insert(wpgfEnd);
        DoGesture(info, handled);
        if (handled) e->accept(pinch);
    }
    if (auto* pan = static_cast<QPanGesture*>(e->gesture(Qt::PanGesture))) {
        TWPGestureEventInfo info;
        info.GestureID = wpgiPan;
        // The hot spot stays where the pan began and the offset is the total way since then, so
        // their sum is the finger's present place.
        info.Location = (pan->hotSpot() + pan->offset()).toPoint() + origin;
        if (pan->state() == Qt::GestureStarted) info.Flags.insert(wpgfBegin);
        // A canceled pan counts as ended, otherwise a held marker would never be let go.
        if (pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled)
            info.Flags.insert(wpgfEnd);
        DoGesture(info, handled);
        if (handled) e->accept(pan);
    }
    return handled;
}

} // namespace verbora
