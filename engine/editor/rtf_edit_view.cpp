// The editor window's view: the window size handed to the engine, the
// scroll bars, focus, the zoom shortcut memory and the update locks that
// bracket bulk changes.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/caret.h"
#include "engine/editor/editor_environment.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace verbora {

// ---------------------------------------------------------------------------
// Zoom, zoom shortcuts and view switches
// ---------------------------------------------------------------------------

namespace {
// The merge field whose pair encloses a position, or nullptr.
TWPTextObj* EditFieldAround(TParagraph* par, int32_t pos) {
    // The scan runs backwards from the character before pos, and the nearest merge field mark
    // decides: an opening mark means pos lies inside the pair, a closing one means the last field
    // has already ended. It stays within this paragraph, so a field opened in an earlier paragraph
    // is not found.
    for (int32_t i = std::min(pos, par->CharCount) - 1; i >= 0; --i) {
        TWPTextObj* obj = par->GetObjectRef(i);
        if (!obj || obj->ObjType() != wpobjMergeField) continue;
        return obj->IsOpening() ? obj : nullptr;
    }
    return nullptr;
}

// The zoom steps: finer below 100 %, coarser above 200 %.
int32_t ZoomStep(int32_t zoom) {
    // The bounds belong to the middle band: 99 gives 10, both 100 and 200 give 20, and 201 gives
    // 50.
    return zoom < 100 ? 10 : zoom <= 200 ? 20 : 50;
}
} // namespace

// Takes the number before a percent sign, or the whole text when there is none, so "150 %" is cut
// to "150 " and trimmed to 150. Text that is no whole number, zero and negative values leave the
// zoom as it is.
void TWPCustomRtfEdit::SetZoom(const QString& ZoomValue) {
    const qsizetype percent = ZoomValue.indexOf(QLatin1Char('%'));
    bool ok = false;
    const int32_t value = (percent < 0 ? ZoomValue : ZoomValue.left(percent)).trimmed().toInt(&ok);
    if (ok && value > 0) SetZooming(value);
}

bool TWPCustomRtfEdit::WordWrap() const {
    return FMemo->FEditBoxModes.contains(wpemLimitTextWidth);
}

// The wrap state has no field of its own: it is the wpemLimitTextWidth flag in the engine's box
// modes, which Resize, UpdateEditBox and SetScrollBarSize read as well. Setting the current value
// again causes no reformat and no OnChangeViewMode.
void TWPCustomRtfEdit::SetWordWrap(bool value) {
    if (value == WordWrap()) return;
    if (value) {
        FMemo->FEditBoxModes.insert(wpemLimitTextWidth);
        ReformatAll(false, false);
        // Layout modes ordered after wplayExtendedPageGap are not kept with word wrap. A caller
        // that wants such a layout with wrapped text has to set it after this call.
        if (FMemo->LayoutMode() > wplayExtendedPageGap) SetLayoutMode(wplayNormal);
    } else {
        FMemo->FEditBoxModes.erase(wpemLimitTextWidth);
        ReformatAll(false, false);
    }
    if (OnChangeViewMode) OnChangeViewMode(this);
}

int32_t TWPCustomRtfEdit::Columns() const {
    return FMemo->PageColumns();
}

void TWPCustomRtfEdit::SetColumns(int32_t value) {
    FMemo->SetPageColumns(value);
}

int32_t TWPCustomRtfEdit::Rows() const {
    return FMemo->PageRows();
}

void TWPCustomRtfEdit::SetRows(int32_t value) {
    FMemo->SetPageRows(value);
}

// Positive codes are zoom percentages, zero and negative codes are commands. Codes 0 and -1 to -4
// change no view, they only store the two FSetZoomMode presets. Codes -12, -13, -14 and -17 later
// read the stored layout, and the percentages read the stored auto zoom.
void TWPCustomRtfEdit::SetZoomMode(int32_t ZoomShortcutValue) {
    auto flatView = [this] {
        SetWordWrap(false);
        SetColumns(1);
    };
    auto zoomStep = [this](bool in) {
        // Column-adjusting zoom stays on while stepping; another auto zoom is switched off before
        // the new value is set.
        if (AutoZoom() != wpAutoZoomAdjustColumnCount) SetAutoZoom(wpAutoZoomOff);
        const int32_t zoom = Zooming(), step = ZoomStep(zoom);
        // Steps land on multiples of the step size: from 100 the step is 20 and 20 * (121 / 20)
        // gives 120, from 95 it is 10 and gives 100. Stepping out from 110 gives 20 * (90 / 20) =
        // 80. At 999 the inward formula would reach 1050, so from there on the limit of 1000 is
        // set directly.
        if (in)
            SetZooming(zoom <= 998 ? step * ((step + zoom + 1) / step) : 1000);
        else
            SetZooming(zoom >= 11 ? step * ((zoom - step) / step) : 10);
    };
    // The flat zoom presets at 100 % into a given layout.
    auto flatAt100 = [&](TWPLayoutMode layout) {
        flatView();
        SetAutoZoom(wpAutoZoomOff);
        SetZooming(100);
        SetLayoutMode(layout);
    };
    auto flatAuto = [&](TWPAutoZoom zoom, TWPLayoutMode layout) {
        flatView();
        SetAutoZoom(zoom);
        SetLayoutMode(layout);
    };
    switch (ZoomShortcutValue) {
    case 0:
        // The presets start from column-adjusting zoom on full pages.
        FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
        FSetZoomMode_PageLayout = wplayFullLayout;
        break;
    case -27:
        // Unlike code 0, this also switches the running auto zoom at once; the layout is still
        // only remembered.
        FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
        FSetZoomMode_PageLayout = wplayFullLayout;
        SetAutoZoom(wpAutoZoomAdjustColumnCount);
        break;
    case -26:
        zoomStep(false);
        break;
    case -25:
        zoomStep(true);
        break;
    case -24:
        flatAuto(wpAutoZoomFullPage, wpDualPageView);
        break;
    case -23:
    case -20:
        flatAuto(wpAutoZoomWidth, wpDualPageView);
        break;
    case -22:
        flatAuto(wpAutoZoomFullPage, wplayFullLayout);
        break;
    case -21:
        flatAuto(wpAutoZoomWidth, wplayFullLayout);
        break;
    case -19:
        flatAuto(wpAutoZoomOff, wpThumbNailView);
        break;
    case -18:
    case -17:
        SetColumns(1);
        SetZooming(100);
        SetAutoZoom(wpAutoZoomOff);
        // Turning the wrap on may itself drop the layout to wplayNormal, so the wanted layout has
        // to follow it.
        SetWordWrap(true);
        SetLayoutMode(ZoomShortcutValue == -18 ? wplayShowManualPageBreaks
                                               : FSetZoomMode_PageLayout);
        break;
    case -16:
        // An active full page zoom is kept here and anything else becomes width zoom. Code -15 is
        // the mirror image: it keeps width zoom and otherwise selects full page.
        flatView();
        if (AutoZoom() != wpAutoZoomFullPage) SetAutoZoom(wpAutoZoomWidth);
        SetLayoutMode(wpDualPageView);
        break;
    case -15:
        flatView();
        if (AutoZoom() != wpAutoZoomWidth) SetAutoZoom(wpAutoZoomFullPage);
        SetLayoutMode(wpDualPageView);
        break;
    case -14:
        flatAuto(wpAutoZoomFullPage, FSetZoomMode_PageLayout);
        break;
    case -13:
        flatAuto(wpAutoZoomWidth, FSetZoomMode_PageLayout);
        break;
    case -12:
        flatAt100(FSetZoomMode_PageLayout);
        break;
    case -11:
        flatAt100(wplayExtendedPageGap);
        break;
    case -10:
        flatAt100(wplayShowManualPageBreaks);
        break;
    case -4:
        FSetZoomMode_PageLayout = wplayShrunkenLayout;
        break;
    case -3:
        FSetZoomMode_PageLayout = wplayFullLayout;
        break;
    case -2:
        FSetZoomMode_AutoZoom = wpAutoZoomOff;
        break;
    case -1:
        FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
        break;
    default:
        // Negative codes without a case of their own, such as -5, end here without effect.
        if (ZoomShortcutValue < 1) break;
        {
            // Small zooms of whole pages show as many columns as fit.
            const TWPLayoutMode layout = LayoutMode();
            // For example, 40 on an unwrapped wplayFullLayout keeps adjusting columns while that
            // preset is stored; 60, or 40 with word wrap, turns auto zoom off.
            const bool columns = !WordWrap() && ZoomShortcutValue <= 50 &&
                                 (layout == wplayShrunkenLayout || layout == wplayLayout ||
                                  layout == wplayFullLayout) &&
                                 FSetZoomMode_AutoZoom == wpAutoZoomAdjustColumnCount;
            SetAutoZoom(columns ? wpAutoZoomAdjustColumnCount : wpAutoZoomOff);
            SetZooming(ZoomShortcutValue);
            // The dual page and thumbnail views are left for full pages. The test uses the layout
            // read before the zoom was changed.
            if (layout == wpDualPageView || layout == wpThumbNailView)
                SetLayoutMode(wplayFullLayout);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// The wrap of a selected picture
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SetImageMode(TWPSetImageMode Mode) {
    // Without data, a cursor or a selected object there is nothing to change, and the dialog is
    // not opened either.
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TWPTextObj* obj = cur ? cur->SelectedObject() : nullptr;
    if (!obj) return;
    bool reformat = false;
    auto wrapAndPosition = [obj](TTextObjWrap wrap, TTextObjType position) {
        obj->SetWrap(wrap);
        obj->SetPositionMode(position);
    };
    switch (Mode) {
    case wpImgShowDialog:
        OpenDialog(wpdiaImageProperties);
        break;
    case wpImgAsCharacter:
        obj->SetPositionMode(wpotChar);
        break;
    case wpImgAutoWrapLeftOrRightPar:
        wrapAndPosition(wpwrAutomatic, wpotPar);
        break;
    case wpImgAutoWrapLeftAndRightPar:
        wrapAndPosition(wpwrBoth, wpotPar);
        break;
    case wpImgNoWrapPage:
        wrapAndPosition(wpwrNone, wpotPage);
        break;
    case wpImgAutoWrapLeftAndRightPage:
        wrapAndPosition(wpwrBoth, wpotPage);
        break;
    case wpImgToggleUnderText: {
        TWPTextObjModes m = obj->Mode();
        if (m.contains(wpobjObjectUnderText))
            m.erase(wpobjObjectUnderText);
        else
            m.insert(wpobjObjectUnderText);
        obj->SetMode(m);
        reformat = true;
        break;
    }
    case wpImgWrapLeft:
    case wpImgWrapRight:
    case wpImgWrapBoth:
    case wpImgWrapNone: {
        // Text cannot flow round a character.
        if (obj->PositionMode() == wpotChar) obj->SetPositionMode(wpotPar);
        // The table is indexed by the distance from wpImgWrapLeft, so the four wrap modes must
        // stay consecutive in the enumeration and in this order: left, right, both, none.
        static constexpr TTextObjWrap wraps[] = {wpwrLeft, wpwrRight, wpwrBoth, wpwrNone};
        obj->SetWrap(wraps[Mode - wpImgWrapLeft]);
        reformat = true;
        break;
    }
    case wpImgAnchorPar:
    case wpImgAnchorPage: {
        const TTextObjType position = Mode == wpImgAnchorPar ? wpotPar : wpotPage;
        // The old position must be compared before it is overwritten; choosing the anchor the
        // object already has then costs no reformat.
        reformat = obj->PositionMode() != position;
        obj->SetPositionMode(position);
        break;
    }
    }
    if (reformat) ReformatAll(false, true);
}

bool TWPCustomRtfEdit::OpenDialog(TWPCustomRtfEditDialog DialogType, int32_t Param) {
    (void)Param;
    // The answer is the handler's: it stays false when the editor is hidden or no OnOpenDialog is
    // assigned.
    bool handled = false;
    if (isVisible() && OnOpenDialog) OnOpenDialog(this, DialogType, handled);
    return handled;
}

// ---------------------------------------------------------------------------
// The screen lock
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::LockScreen(bool allowpaint, bool lock_cursorpos) {
    // Only the outermost lock records the view. A nested call just raises the count, so its
    // lock_cursorpos has no effect and the state saved first is the one that comes back.
    if (FLockScreen == 0) {
        const int32_t scrollPos = verticalScrollBar()->value();
        if (scrollPos >= 0) FLockScreenScrollPos = scrollPos;
        FLockScreenTopOffset = FMemo->TopOffset();
        FLockScreenLeftOffset = FMemo->LeftOffset();
        FLockScreenZoom = FMemo->CurrentZooming();
        // -1 marks that no cursor was saved. UnLockScreen then leaves cursor and selection where
        // they are.
        FLockScreenCPPos = -1;
        FLockScreenSelStart = FLockScreenSelLength = 0;
        TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
        if (lock_cursorpos && cur && cur->active_paragraph) {
            FLockScreenCPPos = cur->position();
            FLockScreenSelStart = cur->SelStart();
            FLockScreenSelLength = cur->SelLength();
        }
    }
    ++FLockScreen;
    // A nested call may still forbid painting, even when the outer lock allowed it. The ban then
    // lasts until the outermost unlock, which is the one that removes wpLockPaint.
    if (!allowpaint) {
        TWPRTFEnginePaintState state = FMemo->PaintState();
        state.insert(wpLockPaint);
        FMemo->SetPaintState(state);
    }
}

void TWPCustomRtfEdit::UnLockScreen(bool RestoreScrollPosition) {
    // An unlock without its lock would let the next lock paint and restore
    // a view saved long ago: the count stays at zero.
    if (FLockScreen <= 0) return;
    // Inner unlocks end here, so only the RestoreScrollPosition of the last unlock counts.
    if (--FLockScreen > 0) return;
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (cur && cur->RTFData() && FLockScreenCPPos >= 0) {
        cur->set_position(FLockScreenCPPos);
        if (FLockScreenSelLength > 0) cur->SetSelPosLen(FLockScreenSelStart, FLockScreenSelLength);
    }
    if (RestoreScrollPosition) {
        // At an unchanged zoom the saved pixel offset still points to the same text. After a zoom
        // change the saved bar position is turned into an offset with the current factor instead:
        // position 500 at a factor of 0.5 gives offset 1000.
        if (std::fabs(double(FMemo->CurrentZooming() - FLockScreenZoom)) < 0.001)
            FMemo->SetTopOffset(FLockScreenTopOffset);
        else if (FScrollVMulti > 0)
            FMemo->SetTopOffset(int32_t(FLockScreenScrollPos / FScrollVMulti));
    }
    FMemo->SetLeftOffset(FLockScreenLeftOffset);
    TWPRTFEnginePaintState state = FMemo->PaintState();
    state.erase(wpLockPaint);
    FMemo->SetPaintState(state);
    FNeedUpdateControlsPosition = true;
}

void TWPCustomRtfEdit::_BeforeChangeTopLeftOffset(int32_t offset_top, int32_t offset_left) {
    (void)offset_top, (void)offset_left;
    // Embedded controls sit on the viewport at places of the old view:
    // they hide until the next paint places them again. Check boxes are
    // drawn in the text and stay.
    for (QObject* child : viewport()->children()) {
        // The child list may also hold objects that are no widgets, for which the cast gives
        // nullptr.
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || qobject_cast<QCheckBox*>(w)) continue;
        w->hide();
        w->move(0, -1000);
    }
}

// ---------------------------------------------------------------------------
// Window size and scroll bars
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (HandleAllocated()) Resize();
}

void TWPCustomRtfEdit::Resize() {
    // UpdateEditBox may change the window's geometry and so bring a resize event back here;
    // FInResize stops that second run. The test stands before the lock is taken, so an early
    // return leaves the lock count balanced.
    if (FInResize || FNowDestroy || !FMemo) return;
    FInResize = true;
    const bool wordWrap = FMemo->FEditBoxModes.contains(wpemLimitTextWidth);
    try {
        if (BeforeResize) BeforeResize(this);
        // Painting stops while the sizes are inconsistent. The cursor is not saved, but the scroll
        // offsets and the zoom are, and the unlock below uses them.
        LockScreen(false, false);
        // Word-wrapped text follows the window: tables keep their share.
        if (wordWrap && FMemo->EditOptionsEx().contains(wpAlwaysColWidthPC) && FMemo->HasData())
            TableMakeCellWidthPC(true);
        // The normal layout keeps the left desktop margin out of the text
        // width (the bar's own width is outside the viewport already).
        int32_t reserved = 0;
        if (FMemo->LayoutMode() == wplayNormal) {
            // A resolution not yet known counts as 96 pixels per inch. XOffset is in 1/1440 inch,
            // so an offset of 720 reserves 720 * 96 / 1440 = 48 pixels.
            const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
            reserved = FMemo->XOffset() * R / 1440;
        }
        // A viewport narrower than the margin gives a width of zero, not a negative one.
        const int32_t w = std::max(0, viewport()->width() - reserved), h = viewport()->height();
        const bool sizeChanged = w != FMemo->WindowWidth() || h != FMemo->WindowHeight();
        FMemo->SetWindowWidth(w);
        FMemo->SetWindowHeight(h);
        // The same size again needs no new arrangement.
        if (sizeChanged && FMemo->HasData()) FMemo->ReorderPaintPages();
        // A window grown beyond the desktop cannot keep a scroll offset
        // the scroll bars no longer reach: the offsets are clipped anew.
        FMemo->SetTopOffset(FMemo->TopOffset());
        FMemo->SetLeftOffset(FMemo->LeftOffset());
        UpdateEditBox();
    } catch (...) {
        // An exception must not leave the editor locked or FInResize set, or every later Resize
        // would return at once. The top offset is not restored on this path.
        UnLockScreen(false);
        FInResize = false;
        throw;
    }
    // The flag is cleared before OnResize runs, so a handler that changes the size again gets a
    // complete Resize of its own.
    FInResize = false;
    // The lock has to be released before the reformat is requested below, because DelayedReformat
    // returns without doing anything while a screen lock is held.
    UnLockScreen(true);
    if (OnResize) OnResize(this);
    UpdateRulerValues();
    const TWPAutoZoom zoom = FMemo->AutoZoom();
    if (wordWrap && zoom != wpAutoZoomWidth && zoom != wpAutoZoomFullPage) {
        // The lines break at the new width: a reformat, which sizes the
        // bars when it is done.
        DelayedReformat();
    } else {
        UpdateVertScrollBar();
        UpdateHorzScrollBar();
    }
    FNeedUpdateControlsPosition = true;
}

// Fits the box to its text in up to two passes. Width comes first, since the line breaks it causes
// determine the height measured afterwards. Only the normal and the manual page break layouts can
// size themselves, and only with one of the auto size flags set.
void TWPCustomRtfEdit::UpdateEditBox() {
    if (!FMemo || FNowDestroy) return;
    const TWPEditBoxModes modes = FMemo->FEditBoxModes;
    const TWPLayoutMode layout = FMemo->LayoutMode();
    if (layout != wplayNormal && layout != wplayShowManualPageBreaks) return;
    if (!modes.contains(wpemAutoSizeWidth) && !modes.contains(wpemAutoSizeHeight)) return;
    const long double zoom = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
    const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    const bool wordWrap = modes.contains(wpemLimitTextWidth);
    int32_t W = width(), H = height();
    bool changed = false;
    auto reformat = [this] {
        // The flag tells the engine to lay out for automatic width and is set for this one run
        // only; ordinary reformats must not see it.
        FMemo->_UseAutoSizeWidth = true;
        FMemo->ReformatAll(false, false);
        FMemo->InitializePaintPages();
        FMemo->ReorderPaintPages();
        FMemo->_UseAutoSizeWidth = false;
    };
    if (modes.contains(wpemAutoSizeWidth)) {
        reformat();
        // Dividing by 720 instead of 1440 counts the margin twice, for the left and the right
        // side: an XOffset of 720 at 96 pixels per inch gives 96 pixels.
        const int32_t a = FMemo->XOffset() * R / 720;
        const int32_t xres =
            FMemo->CurrentXPixelsPerInch() > 0 ? FMemo->CurrentXPixelsPerInch() : R;
        // The text width is in units of the engine's own resolution and is converted to screen
        // pixels: 3000 units at 600 per inch, with zoom 1 and a 96 pixel screen, become 480 pixels
        // plus the margins.
        W = a + int32_t(std::llround(FMemo->TextWidth(0) * zoom * R / xres));
        H = int32_t(FMemo->PaintPagesHeight() * zoom);
        W = std::max(W, a + 20);
        // Differences of up to two pixels count as unchanged, so rounding alone does not resize
        // the box.
        changed = std::abs(W - FMemo->WindowWidth()) > 2;
        if (OnEditBoxChangeWidth) OnEditBoxChangeWidth(this, W, H, changed);
        W = std::max(W, 10);
        H = std::max(H, 10);
        if (changed || wordWrap) {
            // The second layout uses the measured width without the margins. With word wrap it
            // runs even when the width has not changed.
            FMemo->SetWindowWidth(W - a);
            FMemo->SetWindowHeight(H);
            reformat();
        }
    }
    if (modes.contains(wpemAutoSizeHeight)) {
        H = int32_t(FMemo->PaintPagesHeight() * zoom);
        // The frame and a horizontal bar take their share of the height.
        if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
            H += height() - viewport()->height();
        bool heightChanged = std::abs(H - height()) > 2;
        if (OnEditBoxChangeHeight) OnEditBoxChangeHeight(this, W, H, heightChanged);
        W = std::max(W, 10);
        H = std::max(H, 10);
        changed = changed || heightChanged;
    }
    if (changed) {
        // The resize this causes must not measure the box a second time:
        // the new window size is taken over here.
        const bool wasInResize = FInResize;
        FInResize = true;
        setGeometry(x(), y(), W, H);
        // The former value is put back rather than false: when called from Resize the flag is
        // already set and must stay set until Resize is done.
        FInResize = wasInResize;
        // The resize event was ignored while the flag was set, so the engine has to be told the
        // new height here.
        FMemo->SetWindowHeight(viewport()->height());
        if (FMemo->HasData()) FMemo->ReorderPaintPages();
    }
}

void TWPCustomRtfEdit::UpdateHorzScrollBar() {
    UpdateScrollBar(true);
}

void TWPCustomRtfEdit::UpdateVertScrollBar() {
    UpdateScrollBar(false);
}

void TWPCustomRtfEdit::UpdateScrollBar(bool horz) {
    SetScrollBarSize(horz);
}

void TWPCustomRtfEdit::SetScrollBarSize(bool horz) {
    // Bars are left alone until the editor has a window and is visible, so a call before that has
    // no effect.
    if (!FMemo || FNowDestroy || !HandleAllocated() || !isVisible()) return;
    int32_t range = 0, page = 0, position = 0;
    // Long desktops are scaled down to a bar of at most 20000 steps; the
    // factor turns bar positions back into offsets.
    auto scaled = [](long double extent, int32_t window, int32_t offset, float& factor, int32_t& r,
                     int32_t& p, int32_t& pos) {
        // A desktop of 40000 pixels gets the factor 0.5: the range is 20000, a window of 800
        // becomes a page of 400 and offset 1000 becomes position 500. Desktops up to 20000 pixels
        // keep the factor 1, and so does an empty one, which avoids a division by zero.
        factor = extent < 1 ? 1.0f : float(std::min<long double>(1.0L, 20000.0L / extent));
        r = int32_t(std::llround(extent * factor));
        p = int32_t(window * factor);
        pos = int32_t(offset * factor);
    };
    const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    if (horz) {
        // Wrapped text fits the window's width, so range, page and position stay zero and the bar
        // gets nothing to scroll.
        if (!FMemo->FEditBoxModes.contains(wpemLimitTextWidth)) {
            long double extent = FMemo->DeskWidth();
            // These layouts do not show the side margins, so both are taken off the desktop's
            // width.
            if (FMemo->LayoutMode() <= wplayPageGap)
                extent -= 2.0L * FMemo->XOffset() * R / 1440.0L;
            scaled(extent, FMemo->WindowWidth(), FMemo->LeftOffset(), FScrollHMulti, range, page,
                   position);
        }
    } else if (PreviewScrollsPages()) {
        // A preview showing one page at a time scrolls by pages.
        range = std::max(0, PreviewPages() - 1);
        // Position and range count pages from zero: five pages give a range of 4.
        page = std::max(1, FMemo->PageColumns());
        position = std::max(0, FMemo->PageNumber());
        FMemo->_LocatePosition = 65535;
    } else {
        scaled(FMemo->DeskHeight(), FMemo->WindowHeight(), FMemo->TopOffset(), FScrollVMulti, range,
               page, position);
        FMemo->_LocatePosition = 65535;
    }
    // Content shorter than the window needs no scrolling, and external bars are told so with
    // zeros.
    if (range < page) range = page = 0;
    if (page < 0) page = 0;
    // External bars are informed even when the built-in ones are switched off. They receive the
    // full range, not the reduced maximum set below.
    if (OnUpdateExternScrollbar)
        OnUpdateExternScrollbar(this, horz ? ssHorizontal : ssVertical, range, page, position);
    // The bar's maximum is the last position of the page's top (left) edge.
    const bool shows = FScrollBars == ssBoth || FScrollBars == (horz ? ssHorizontal : ssVertical);
    QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
    // A changed bar value would make the scroll area call scrollContentsBy, which would write the
    // rounded position back as the offset: 1001 at a factor of 0.5 is position 500 and would
    // return as 1000.
    const QSignalBlocker block(bar);
    if (shows && !horz && PreviewScrollsPages() && range > 0) {
        // Page numbers: the last page is a position of its own.
        bar->setRange(0, range);
        bar->setPageStep(1);
        bar->setSingleStep(1);
        bar->setValue(std::clamp(position, 0, range));
    } else if (shows && range > page) {
        // With a range of 20000 and a page of 400 the last position is 19600, and one arrow click
        // moves 20 steps.
        bar->setRange(0, range - page);
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(std::max(1, page / 20));
        bar->setValue(std::clamp(position, 0, range - page));
    } else {
        bar->setRange(0, 0);
        bar->setPageStep(std::max(1, page));
        bar->setValue(0);
    }
}

void TWPCustomRtfEdit::scrollContentsBy(int dx, int dy) {
    (void)dx, (void)dy;
    if (!FMemo || FNowDestroy) return;
    // Bar positions are desktop pixels scaled by the bar's factor.
    if (FScrollHMulti > 0)
        FMemo->SetLeftOffset(int32_t(horizontalScrollBar()->value() / FScrollHMulti));
    if (FScrollVMulti > 0)
        FMemo->SetTopOffset(int32_t(verticalScrollBar()->value() / FScrollVMulti));
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::Focused() const {
    return hasFocus();
}

void TWPCustomRtfEdit::SetFocus() {
    // An editor that only shows text never takes the focus.
    if (!FMemo || FMemo->EditOptionsEx().contains(wpDisableGetFocus)) return;
    // The state is read before setFocus changes it, so OnSetFocus is not raised for an editor that
    // already had the focus.
    const bool wasFocused = hasFocus();
    if (isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
    if (!wasFocused && OnSetFocus) OnSetFocus(this);
}

void TWPCustomRtfEdit::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    GotFocus();
    // Descendants learn of the focus through the broadcast; this class
    // does not answer it.
    if (FMemo && !FNowDestroy) {
        int32_t code = WPMSG_GotFocus;
        HandleBroadcastMsg(FMemo.get(), code, nullptr);
    }
    if (OnEnter) OnEnter(this);
    // The time is taken last, so it does not include what the OnEnter handler needed.
    FLastEnterTick = kesto::platform::TickCount();
}

void TWPCustomRtfEdit::focusOutEvent(QFocusEvent* e) {
    // The order is the reverse of focusInEvent: descendants hear of the loss first, while the
    // caret and an edit field are still as they were.
    if (FMemo && !FNowDestroy) {
        int32_t code = WPMSG_LostFocus;
        HandleBroadcastMsg(FMemo.get(), code, nullptr);
    }
    LostFocus();
    QAbstractScrollArea::focusOutEvent(e);
}

void TWPCustomRtfEdit::GotFocus() {
    if (!HandleAllocated() || !isEnabled() || !FMemo) return;
    if (TVerboraEnviroment* env = GlobalEditorEnvironment()) {
        // The editor that had the focus before hides its selection now.
        TWPCustomRtfEdit* last = env->LastFocusedEditor;
        // The previous editor is read through the environment's pointer, so that pointer must not
        // outlive its editor. An editor being destroyed or suspended is not redrawn.
        if (last && last != this && !last->FNowDestroy && last->FSuspended == 0 &&
            last->ViewOptions().contains(wpHideSelectionNonFocussedAndInactive) &&
            last->IsSelected()) {
            last->FMemo->_DBufferIsValid = false;
            last->Invalidate();
        }
        env->LastFocusedEditor = this;
    }
    if (FSuspended == 0 && ViewOptions().contains(wpHideSelectionNonFocussed) && IsSelected()) {
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
    // Thumbnails in automatic mode are for choosing pages, so they show no caret even when it is
    // enabled.
    const bool noCaret = CaretDisabled() || (FMemo->LayoutMode() == wpThumbNailView &&
                                             ViewOptionsEx().contains(wpAutoThumbnailMode));
    if (noCaret) {
        if (FCaret) {
            FCaret->SetActive(false);
            FCaret->SetVisible(false);
        }
    } else {
        if (FMemo->HasData()) {
            // The cursor must stand in a text to be typed into.
            TWPRTFDataCursor* cur = FMemo->Cursor();
            // With no text on display the body takes its place, the cursor goes to its start and a
            // reformat is requested.
            if (!FMemo->DisplayedText()) {
                FMemo->SetDisplayedText(FMemo->Body());
                if (cur && FMemo->Body()) cur->MoveTo(FMemo->Body()->FirstPar(), 0);
                DelayedReformat();
            }
            if (cur && !cur->RTFData() && FMemo->DisplayedText())
                cur->SetRTFData(FMemo->DisplayedText());
        }
        if (FCaret && !FCaret->active()) {
            // The position is updated first, so the caret does not appear at its old place.
            FCaret->UpdatePos();
            FCaret->SetVisible(true);
            FCaret->SetActive(true);
        }
    }
    // Passing false updates the linked tools only if the widget really holds the focus at this
    // point.
    SetFocusValues(false);
    DoChangeCursorPos();
    Invalidate();
}

void TWPCustomRtfEdit::SetFocusValues(bool Always) {
    // The linked tools show this editor's values.
    if (Always || Focused()) DoUpdateState(wpAfterGetFocus);
}

void TWPCustomRtfEdit::LostFocus() {
    // In form completion the field being typed into is left.
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (cur && cur->active_paragraph && FMemo->ProtectedProp().contains(ppAllExceptForEditFields)) {
        if (TWPTextObj* field = EditFieldAround(cur->active_paragraph, cur->active_posinpar)) {
            // The handler's abort answer is not read: the focus has already gone and leaving the
            // field cannot be stopped.
            bool abort = false;
            DoEditFieldFocus(field->Name(), false, field, abort);
        }
    }
    // GotFocus tests this active state, so clearing it is what lets the caret come back with the
    // next focus.
    if (HandleAllocated() && FCaret) FCaret->SetActive(false);
    if (FMemo && FSuspended == 0 && ViewOptions().contains(wpHideSelectionNonFocussed) &&
        IsSelected())
        FMemo->_DBufferIsValid = false;
    Invalidate();
}

// ---------------------------------------------------------------------------
// Update locks and reformatting
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DelayedReformat(bool repaintAll) {
    // Nothing is noted while a lock is held. The last EndUpdate calls this again by itself, but
    // UnLockScreen does not, so code using a screen lock must ask after releasing it, as Resize
    // does.
    if (FLocked > 0 || FLockScreen > 0) return;
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->NeedReformat(true);
    // A reformat asked for before by others repaints everything, as it did.
    const bool pending = PendingUpdate(WPUPD_Reformat);
    // FReformatRepaintsLines stays true only while every request still pending was satisfied with
    // changed lines. A first request without repaintAll sets it, one with repaintAll clears it,
    // and later small requests cannot set it again until the reformat has run. The pending state
    // must therefore be read before StartUpdate below.
    if (repaintAll || (pending && !FReformatRepaintsLines)) {
        FReformatRepaintsLines = false;
        Invalidate();
    } else {
        FReformatRepaintsLines = true;
    }
    StartUpdate(WPUPD_Reformat, 0);
    StartUpdate(WPUPD_Attributes, 0);
    StartUpdate(WPUPD_Cursor, 0);
}

void TWPCustomRtfEdit::BeginUpdate() {
    // Only the outermost call lifts the protection and clears the update flags; the closing
    // EndUpdate requests reformat, attributes and cursor anew.
    if (FLocked == 0) {
        FMemo->DisableProtection();
        _RefreshMsglist();
        FBeginEndUpdateFlags.fill(false);
    }
    ++FLocked;
    FMemo->_ScreenIsLocked = true;
    // The document is locked once per call, nested calls included, and EndUpdate releases it once
    // per call, so both must be strictly paired.
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->BeginUpdate();
}

void TWPCustomRtfEdit::EndUpdate() {
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->EndUpdate();
    if (FLocked <= 0) return;
    if (--FLocked > 0) return;
    // The count is already zero here, which DelayedReformat requires; protection and screen are
    // restored before it so that the reformat meets the normal state.
    FMemo->EnableProtection();
    FMemo->_ScreenIsLocked = false;
    DelayedReformat();
}

void TWPCustomRtfEdit::ProcessDelayedUpdates() {
    // The order matters: the layout has to be current before pages are arranged, the cursor is
    // placed and anything is painted.
    static constexpr int32_t order[] = {WPUPD_Reformat, WPUPD_PageOrder,  WPUPD_Cursor,
                                        WPUPD_Repaint,  WPUPD_Attributes, WPUPD_Selection,
                                        WPUPD_Focus};
    // Working on a copy with the flags cleared keeps the two rounds apart: a flag set by one of
    // the updates below is not wiped and remains for the next round.
    const auto recorded = FBeginEndUpdateFlags;
    FBeginEndUpdateFlags.fill(false);
    FInProcessDelayedUpdates = true;
    try {
        for (int32_t code : order)
            if (recorded[size_t(code)]) DoDelayedUpdate(code, 0);
    } catch (...) {
        // The marker must not stay set after a failure. The codes of this round that had not yet
        // run are dropped with the local copy.
        FInProcessDelayedUpdates = false;
        _RefreshMsglist();
        throw;
    }
    FInProcessDelayedUpdates = false;
    _RefreshMsglist();
}

bool TWPCustomRtfEdit::ReformatAll(bool InitializeAll, bool RepaintMemo,
                                   TWPAbstractRTFDataBlockFormatter* ReformatProcedure) {
    // Only an update lock prevents this; unlike DelayedReformat it also runs under a screen lock,
    // which Resize needs when it fits tables or the box. False therefore means the call was
    // refused, not that there was no text.
    if (FLocked > 0) return false;
    if (CheckHasBody()) {
        TWPRTFDataCollectionBase* doc = GetRTData();
        doc->NeedReformat(false);
        FMemo->ReformatAll(InitializeAll, false, ReformatProcedure);
        if (RepaintMemo) Repaint();
    }
    // The text on display may no longer belong to the document, for instance after it was removed;
    // the body is shown instead.
    if (FMemo->DisplayedText() && !GetRTData()->Verify(FMemo->DisplayedText()))
        FMemo->SetDisplayedText(FMemo->Body());
    StartUpdate(WPUPD_ScrollBarsAfterReformat, 0);
    return true;
}

// More than a test: it also supplies what is lacking, in the order body, displayed text, cursor
// text and cursor paragraph, because each step builds on the one before. The result is true only
// if the cursor ends up in a paragraph.
bool TWPCustomRtfEdit::CheckHasBody() {
    if (!FMemo || FNowDestroy) return false;
    // Asking for the body makes the document when there is none yet.
    if (!FMemo->Body()) return false;
    if (!FMemo->DisplayedText()) {
        FMemo->SetDisplayedText(FMemo->Body());
        FNeedInitRTFData = true;
    }
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (cur && !cur->RTFData() && FMemo->DisplayedText()) cur->SetRTFData(FMemo->DisplayedText());
    if (cur && cur->RTFData() && !cur->active_paragraph) {
        // A cursor that had no paragraph starts at the beginning of its text, and layout and
        // picture are requested anew.
        cur->MoveTo(cur->RTFData()->FirstPar(), 0);
        StartUpdate(WPUPD_Reformat, 0);
        StartUpdate(WPUPD_Repaint, 0);
    }
    StartUpdate(WPUPD_UndoState, 0);
    return cur && cur->active_paragraph;
}

} // namespace verbora
