// Scroll events: the actions of the two scroll bars become the scroll-bar
// codes of the window (line, page, thumb position and track, top, bottom,
// end of scrolling), each applied to the engine's offsets inside a screen
// lock. A preview in single-page mode scrolls page by page instead.
#include "engine/editor/rtf_edit.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"

#include <QScrollBar>

#include <climits>

namespace verbora {

namespace {

// Pixels of one line step.
constexpr int32_t kVertLineStep = 18;
// Line steps are added to the offsets as they are. Only thumb positions are converted, by dividing
// them by FScrollVMulti or FScrollHMulti.
constexpr int32_t kHorzLineStep = 72;

} // namespace

// The flag makes later calls do nothing. A second round of connections would deliver each bar
// action twice and so double every step.
void TWPCustomRtfEdit::ConnectScrollBars() {
    if (FScrollBarsConnected) return;
    FScrollBarsConnected = true;
    for (bool vertical : {true, false}) {
        QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, vertical](int action) { ScrollBarAction(vertical, action); });
        // Releasing the thumb sends its final position first and the end of scrolling second. The
        // end code clears the track mode, so it has to follow the last move.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, vertical, bar] {
            const int32_t pos = bar->sliderPosition();
            if (vertical) {
                WMVScroll(SB_THUMBPOSITION, pos);
                WMVScroll(SB_ENDSCROLL, 0);
            } else {
                WMHScroll(SB_THUMBPOSITION, pos);
                WMHScroll(SB_ENDSCROLL, 0);
            }
        });
    }
}

// Qt emits actionTriggered after moving the slider position but before changing the bar's value.
// With value 100 and a page step of 50 the position already reads 150 here; putting it back to 100
// stops Qt from applying that step on top of the editor's own.
void TWPCustomRtfEdit::ScrollBarAction(bool vertical, int action) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    int32_t code = -1;
    // Read before the slider position is reset below. Only the two thumb codes use it; the step
    // codes work from the current offset or page.
    const int32_t pos = bar->sliderPosition();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        // A move with the thumb held down is tracking, which lasts until the release. A move
        // without it is a finished jump and gets the position code, so no track mode is left
        // switched on.
        code = bar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION;
        break;
    // Other actions leave before the bar or the offsets are touched.
    default:
        return;
    }
    // The bar's own step is dropped: the editor moves the offsets by its
    // codes and sets the bar from them.
    if (action != QAbstractSlider::SliderMove) bar->setSliderPosition(bar->value());
    if (vertical)
        WMVScroll(code, pos);
    else
        WMHScroll(code, pos);
    // While the thumb is being tracked the bar is not refreshed from here, so the drag is not
    // disturbed by a newly computed position.
    if (code != SB_THUMBTRACK) UpdateScrollBar(!vertical);
}

// Reads FMemo without a null check, so callers test it first, as WMVScroll does. Both layout modes
// scroll by page only when single-page mode is on and an edit box is attached.
bool TWPCustomRtfEdit::PreviewScrollsPages() const {
    const TWPLayoutMode layout = FMemo->LayoutMode();
    return _ThisIsWPPreview && FMemo->SinglePageMode() && FAttachedEditBox &&
           (layout == wplayLayout || layout == wplayFullLayout);
}

// Without a displayed text the count is 0, which PreviewPageScroll turns into a last page index of
// 0.
int32_t TWPCustomRtfEdit::PreviewPages() const {
    TWPRTFDataBlock* block = FMemo->DisplayedText();
    return block ? block->_PageListCount() : 0;
}

// Pos has two meanings. When the preview scrolls by pages it is a page index; otherwise it is a
// bar position that ProcessScrollEvent scales to an offset.
void TWPCustomRtfEdit::WMVScroll(int32_t ScrollCode, int32_t Pos) {
    if (!FMemo || FNowDestroy) return;
    if (PreviewScrollsPages()) {
        PreviewPageScroll(ScrollCode, Pos);
        return;
    }
    ProcessScrollEvent(ScrollCode, Pos, true);
}

// Horizontal scrolling moves the offset in the page-wise preview too; there is no page branch
// here.
void TWPCustomRtfEdit::WMHScroll(int32_t ScrollCode, int32_t Pos) {
    if (!FMemo || FNowDestroy) return;
    ProcessScrollEvent(ScrollCode, Pos, false);
}

// Page numbers count from 0. With five pages the last index is 4, so a page down on page 4 gives
// 5, is clamped back to 4 and sets nothing.
void TWPCustomRtfEdit::PreviewPageScroll(int32_t ScrollCode, int32_t Pos) {
    // The lower bound of 0 keeps the clamp below valid when there are no pages, since its upper
    // limit must not be less than its lower one.
    const int32_t last = std::max(0, PreviewPages() - 1);
    int32_t page = std::max(0, FMemo->PageNumber());
    switch (ScrollCode) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        ++page;
        break;
    case SB_LINEUP:
    case SB_PAGEUP:
        --page;
        break;
    case SB_THUMBTRACK:
        // Stays set until SB_ENDSCROLL arrives; the thumb position code alone does not clear it.
        FNowInScrollTrackMode = true;
        page = Pos;
        break;
    case SB_THUMBPOSITION:
        page = Pos;
        break;
    case SB_TOP:
        page = 0;
        break;
    case SB_BOTTOM:
        page = last;
        break;
    // Ending the scroll changes no page. The repaint shows the view without the track mode.
    case SB_ENDSCROLL:
        FNowInScrollTrackMode = false;
        Invalidate();
        break;
    default:
        break;
    }
    page = std::clamp(page, 0, last);
    // The buffer is marked invalid only when the page really changes, because it still holds the
    // picture of the previous page.
    if (ScrollCode != SB_ENDSCROLL && page != FMemo->PageNumber()) {
        FMemo->SetPageNumber(page);
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
    // Runs for every code, even when the page stayed the same, so the bar returns to the page
    // shown after a step beyond either end.
    UpdateVertScrollBar();
}

// Changes one offset between LockScreen and UnLockScreen, then repaints. Each path out after the
// lock, including an exception, has to release it exactly once.
void TWPCustomRtfEdit::ProcessScrollEvent(int32_t ScrollCode, int32_t Pos, bool vertical) {
    if (!FMemo || FNowDestroy) return;
    LockScreen(false, false);
    bool handled = true;
    try {
        if (vertical) {
            // A speed reformat left pages unbalanced: the view must scroll
            // over the real layout.
            TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr;
            // The reformat comes before TopOffset is read, so the step starts from the offset that
            // holds in the finished layout.
            if (doc && doc->_LastReformatWasSpeedReformat) ReformatAll(false, false);
            const int32_t top = FMemo->TopOffset();
            // The bar runs in scaled units: with a factor of 0.5, thumb position 300 means offset
            // 600. A factor of zero or less is replaced by 1, which also avoids a division by
            // zero.
            const float factor = FScrollVMulti > 0 ? FScrollVMulti : 1.0f;
            switch (ScrollCode) {
            // The new offset is not limited here. From a top of 10 a line up passes -8 to
            // SetTopOffset.
            case SB_LINEUP:
                FMemo->SetTopOffset(top - kVertLineStep);
                break;
            case SB_LINEDOWN:
                FMemo->SetTopOffset(top + kVertLineStep);
                break;
            case SB_PAGEUP:
                FMemo->SetTopOffset(top - FMemo->WindowHeight());
                break;
            case SB_PAGEDOWN:
                FMemo->SetTopOffset(top + FMemo->WindowHeight());
                break;
            case SB_THUMBPOSITION:
                FMemo->SetTopOffset(int32_t(Pos / factor));
                // The bar is brought in line once the thumb has settled; the tracking case below
                // leaves it alone.
                UpdateVertScrollBar();
                break;
            case SB_THUMBTRACK:
                // The page hint shows where the thumb is.
                FNowInScrollTrackMode = true;
                FMemo->SetTopOffset(int32_t(Pos / factor));
                break;
            case SB_TOP:
                FMemo->SetTopOffset(0);
                break;
            case SB_BOTTOM:
                // INT_MAX asks for the furthest offset, so the document height need not be worked
                // out here.
                FMemo->SetTopOffset(INT_MAX);
                break;
            case SB_ENDSCROLL:
                // The hint rectangle and the track mode are dropped together, then the view is
                // repainted without the hint.
                FMemo->_PageHintRect = QRect();
                FNowInScrollTrackMode = false;
                Invalidate();
                break;
            default:
                break;
            }
        } else {
            const int32_t left = FMemo->LeftOffset();
            // Same rule as for the vertical factor: a value that is not positive counts as 1.
            const float factor = FScrollHMulti > 0 ? FScrollHMulti : 1.0f;
            switch (ScrollCode) {
            case SB_LINEUP:
                FMemo->SetLeftOffset(left - kHorzLineStep);
                break;
            case SB_LINEDOWN:
                FMemo->SetLeftOffset(left + kHorzLineStep);
                break;
            case SB_PAGEUP:
                FMemo->SetLeftOffset(left - FMemo->WindowWidth());
                break;
            case SB_PAGEDOWN:
                FMemo->SetLeftOffset(left + FMemo->WindowWidth());
                break;
            case SB_THUMBPOSITION:
                FMemo->SetLeftOffset(int32_t(Pos / factor));
                UpdateHorzScrollBar();
                break;
            case SB_THUMBTRACK:
                FMemo->SetLeftOffset(int32_t(Pos / factor));
                break;
            case SB_TOP:
                FMemo->SetLeftOffset(0);
                break;
            case SB_BOTTOM:
                FMemo->SetLeftOffset(INT_MAX);
                break;
            // SB_ENDSCROLL lands here, as the horizontal direction keeps no track state. Nothing
            // moved, so the repaint at the end is skipped.
            default:
                handled = false;
                break;
            }
        }
    } catch (...) {
        // Releases the lock before passing the exception on; otherwise the screen would stay
        // locked.
        UnLockScreen(false);
        throw;
    }
    // Unlocking puts the remembered left offset back; the step's offsets
    // are what the user asked for and stay.
    const int32_t newLeft = FMemo->LeftOffset();
    UnLockScreen(false);
    FMemo->SetLeftOffset(newLeft);
    if (vertical || handled) RepaintAfterScroll();
}

// A transparent editor and the thumbnail view discard the buffer and queue a paint. The other case
// keeps the buffer flag as it is and paints before returning, so several quick steps are not
// merged into one paint.
void TWPCustomRtfEdit::RepaintAfterScroll() {
    if (FMemo->_Transparent || FMemo->LayoutMode() == wpThumbNailView) {
        FMemo->_DBufferIsValid = false;
        Invalidate();
        return;
    }
    // The rest paints at once, as the bar moves.
    if (isVisible()) viewport()->repaint();
}

} // namespace verbora
