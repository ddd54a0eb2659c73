// The editor window's view: the window size handed to the engine, the
// scroll bars, focus, the zoom shortcut memory and the update locks that
// bracket bulk changes.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/caret.h"
#include "engine/editor/editor_environment.h"

#include <QFocusEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace verbora {

// ---------------------------------------------------------------------------
// Zoom shortcuts
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SetZoomMode(int32_t ZoomShortcutValue) {
    if (ZoomShortcutValue == 0) {
        // The presets start from column-adjusting zoom on full pages.
        FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
        FSetZoomMode_PageLayout = wplayFullLayout;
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
    if (FInResize || FNowDestroy || !FMemo) return;
    FInResize = true;
    const bool wordWrap = FMemo->FEditBoxModes.contains(wpemLimitTextWidth);
    try {
        if (BeforeResize) BeforeResize(this);
        // Word-wrapped text follows the window: tables keep their share.
        if (wordWrap && FMemo->EditOptionsEx().contains(wpAlwaysColWidthPC) && FMemo->HasData())
            TableMakeCellWidthPC(true);
        // The normal layout keeps the left desktop margin out of the text
        // width (the bar's own width is outside the viewport already).
        int32_t reserved = 0;
        if (FMemo->LayoutMode() == wplayNormal) {
            const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
            reserved = FMemo->XOffset() * R / 1440;
        }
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
        FInResize = false;
        throw;
    }
    FInResize = false;
    if (OnResize) OnResize(this);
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
        FMemo->_UseAutoSizeWidth = true;
        FMemo->ReformatAll(false, false);
        FMemo->InitializePaintPages();
        FMemo->ReorderPaintPages();
        FMemo->_UseAutoSizeWidth = false;
    };
    if (modes.contains(wpemAutoSizeWidth)) {
        reformat();
        const int32_t a = FMemo->XOffset() * R / 720;
        const int32_t xres =
            FMemo->CurrentXPixelsPerInch() > 0 ? FMemo->CurrentXPixelsPerInch() : R;
        W = a + int32_t(std::llround(FMemo->TextWidth(0) * zoom * R / xres));
        H = int32_t(FMemo->PaintPagesHeight() * zoom);
        W = std::max(W, a + 20);
        changed = std::abs(W - FMemo->WindowWidth()) > 2;
        if (OnEditBoxChangeWidth) OnEditBoxChangeWidth(this, W, H, changed);
        W = std::max(W, 10);
        H = std::max(H, 10);
        if (changed || wordWrap) {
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
        FInResize = wasInResize;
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
    if (!FMemo || FNowDestroy || !HandleAllocated() || !isVisible()) return;
    int32_t range = 0, page = 0, position = 0;
    // Long desktops are scaled down to a bar of at most 20000 steps; the
    // factor turns bar positions back into offsets.
    auto scaled = [](long double extent, int32_t window, int32_t offset, float& factor, int32_t& r,
                     int32_t& p, int32_t& pos) {
        factor = extent < 1 ? 1.0f : float(std::min<long double>(1.0L, 20000.0L / extent));
        r = int32_t(std::llround(extent * factor));
        p = int32_t(window * factor);
        pos = int32_t(offset * factor);
    };
    const int32_t R = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    if (horz) {
        if (!FMemo->FEditBoxModes.contains(wpemLimitTextWidth)) {
            long double extent = FMemo->DeskWidth();
            if (FMemo->LayoutMode() <= wplayPageGap)
                extent -= 2.0L * FMemo->XOffset() * R / 1440.0L;
            scaled(extent, FMemo->WindowWidth(), FMemo->LeftOffset(), FScrollHMulti, range, page,
                   position);
        }
    } else {
        scaled(FMemo->DeskHeight(), FMemo->WindowHeight(), FMemo->TopOffset(), FScrollVMulti, range,
               page, position);
        FMemo->_LocatePosition = 65535;
    }
    if (range < page) range = page = 0;
    if (page < 0) page = 0;
    if (OnUpdateExternScrollbar)
        OnUpdateExternScrollbar(this, horz ? ssHorizontal : ssVertical, range, page, position);
    // The bar's maximum is the last position of the page's top (left) edge.
    const bool shows = FScrollBars == ssBoth || FScrollBars == (horz ? ssHorizontal : ssVertical);
    QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
    const QSignalBlocker block(bar);
    if (shows && range > page) {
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
    if (isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
}

void TWPCustomRtfEdit::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    GotFocus();
}

void TWPCustomRtfEdit::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    LostFocus();
}

void TWPCustomRtfEdit::GotFocus() {
    if (!HandleAllocated() || !isEnabled() || !FMemo) return;
    if (TVerboraEnviroment* env = GlobalEditorEnvironment()) {
        // The editor that had the focus before hides its selection now.
        TWPCustomRtfEdit* last = env->LastFocusedEditor;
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
            if (!FMemo->DisplayedText()) {
                FMemo->SetDisplayedText(FMemo->Body());
                if (cur && FMemo->Body()) cur->MoveTo(FMemo->Body()->FirstPar(), 0);
                DelayedReformat();
            }
            if (cur && !cur->RTFData() && FMemo->DisplayedText())
                cur->SetRTFData(FMemo->DisplayedText());
        }
        if (FCaret && !FCaret->active()) {
            FCaret->UpdatePos();
            FCaret->SetVisible(true);
            FCaret->SetActive(true);
        }
    }
    // The linked tools show this editor's values.
    if (Focused()) DoUpdateState(wpAfterGetFocus);
    DoChangeCursorPos();
    Invalidate();
}

void TWPCustomRtfEdit::LostFocus() {
    if (HandleAllocated() && FCaret) FCaret->SetActive(false);
    if (FMemo && FSuspended == 0 && ViewOptions().contains(wpHideSelectionNonFocussed) &&
        IsSelected())
        FMemo->_DBufferIsValid = false;
    Invalidate();
}

// ---------------------------------------------------------------------------
// Update locks and reformatting
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DelayedReformat() {
    if (FLocked > 0 || FLockScreen > 0) return;
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->NeedReformat(true);
    StartUpdate(WPUPD_Reformat, 0);
    StartUpdate(WPUPD_Attributes, 0);
    StartUpdate(WPUPD_Cursor, 0);
    Invalidate();
}

void TWPCustomRtfEdit::BeginUpdate() {
    if (FLocked == 0) {
        FMemo->DisableProtection();
        _RefreshMsglist();
        FBeginEndUpdateFlags.fill(false);
    }
    ++FLocked;
    FMemo->_ScreenIsLocked = true;
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->BeginUpdate();
}

void TWPCustomRtfEdit::EndUpdate() {
    if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->EndUpdate();
    if (FLocked <= 0) return;
    if (--FLocked > 0) return;
    FMemo->EnableProtection();
    FMemo->_ScreenIsLocked = false;
    DelayedReformat();
}

void TWPCustomRtfEdit::ProcessDelayedUpdates() {
    static constexpr int32_t order[] = {WPUPD_Reformat, WPUPD_PageOrder,  WPUPD_Cursor,
                                        WPUPD_Repaint,  WPUPD_Attributes, WPUPD_Selection,
                                        WPUPD_Focus};
    const auto recorded = FBeginEndUpdateFlags;
    FBeginEndUpdateFlags.fill(false);
    FInProcessDelayedUpdates = true;
    try {
        for (int32_t code : order)
            if (recorded[size_t(code)]) DoDelayedUpdate(code, 0);
    } catch (...) {
        FInProcessDelayedUpdates = false;
        _RefreshMsglist();
        throw;
    }
    FInProcessDelayedUpdates = false;
    _RefreshMsglist();
}

bool TWPCustomRtfEdit::ReformatAll(bool InitializeAll, bool RepaintMemo,
                                   TWPAbstractRTFDataBlockFormatter* ReformatProcedure) {
    if (FLocked > 0) return false;
    if (CheckHasBody()) {
        TWPRTFDataCollectionBase* doc = GetRTData();
        doc->NeedReformat(false);
        FMemo->ReformatAll(InitializeAll, false, ReformatProcedure);
        if (RepaintMemo) Repaint();
    }
    if (FMemo->DisplayedText() && !GetRTData()->Verify(FMemo->DisplayedText()))
        FMemo->SetDisplayedText(FMemo->Body());
    StartUpdate(WPUPD_ScrollBarsAfterReformat, 0);
    return true;
}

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
        cur->MoveTo(cur->RTFData()->FirstPar(), 0);
        StartUpdate(WPUPD_Reformat, 0);
        StartUpdate(WPUPD_Repaint, 0);
    }
    StartUpdate(WPUPD_UndoState, 0);
    return cur && cur->active_paragraph;
}

} // namespace verbora
