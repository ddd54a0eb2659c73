// The desktop: the visible part of the arranged pages on their background,
// painted through a double buffer that scrolling within its reach only
// copies from. Every page is painted by PaintRTFPage in its visible band;
// frames, marks and labels come from engine/layout's desktop pieces.
#include "engine/editor/rtf_engine_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/layout/desktop_paint.h"
#include "engine/model/colors_text.h"
#include "engine/model/drawing_utils.h"
#include "engine/model/grid_update.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::MulDiv;

namespace {

// The line flags of a data row's placeholder whose data is still missing;
// the higher bit is the "waiting for data" mark.
constexpr uint32_t kGridRowPlaceholderFlags = 0x1800000;
// This is one of the two bits in kGridRowPlaceholderFlags; the other is 0x800000. Clearing this
// one alone makes a line fail the both-bits test in FillGridRowsDuringPaint, so the line is not
// asked for data again until the bit is set anew.
constexpr uint32_t kGridRowWaitingMark = 0x1000000;
// A desktop repeated without end in the infinite text area still paints a
// bounded number of rounds (pages of height 0 would repeat forever).
constexpr int kMaxInfiniteRounds = 1000;

// The layouts that show the text as one strip on paper colour.
bool IsStripLayout(TWPLayoutMode mode) {
    // For these three modes the whole desktop is filled with the paper colour, pages get no
    // background or header and footer of their own, and PaintPageFrame draws with the style None.
    return mode == wplayNormal || mode == wpWordWrapView || mode == wplayShowManualPageBreaks;
}

bool IsGapLayout(TWPLayoutMode mode) {
    // In these two modes the pages are painted without header and footer, and PaintDesktopPages
    // fills the space left and right of each page with paper colour.
    return mode == wplayPageGap || mode == wplayExtendedPageGap;
}

int32_t RoundHalfEven(long double v) {
    // nearbyint follows the current floating point rounding mode; in the default mode ties go to
    // the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(v));
}

// Runs the end of a desktop paint on every way out.
class PaintEndScope {
public:
    explicit PaintEndScope(std::function<void()> end) : FEnd(std::move(end)) {}
    ~PaintEndScope() { FEnd(); }
    // A copy would run the end twice and so count FStartPaint down twice for one start.
    PaintEndScope(const PaintEndScope&) = delete;
    PaintEndScope& operator=(const PaintEndScope&) = delete;

private:
    std::function<void()> FEnd;
};

} // namespace

// Fills PaintRect by the first case that applies: nothing when the desktop must not be filled,
// paper colour for a strip layout, the plain desk colour when there is no second colour, otherwise
// a gradient between the two.
void TWPRTFEnginePaint::PaintDesktopBackground(Canvas* Outcanvas, const QRect& PaintRect) {
    if (!Outcanvas || ViewOptionsEx2().contains(wpDontFillDesktop)) return;
    if (IsStripLayout(FLayoutMode)) {
        Outcanvas->fillRect(PaintRect, ColorToQColor(FPaperColor));
        return;
    }
    const TColor to = DeskColorTo();
    if (to == clNoColor) {
        Outcanvas->fillRect(PaintRect, ColorToQColor(FDeskColor));
        return;
    }
    // The gradient routine takes plain RGB colours, not system colours.
    auto rgb = [](TColor c) {
        const QColor q = ColorToQColor(c);
        // Red goes into the lowest byte and blue into the third, so red 0x12, green 0x34, blue
        // 0x56 becomes 0x563412.
        return TColor(uint32_t(q.red()) | uint32_t(q.green()) << 8 | uint32_t(q.blue()) << 16);
    };
    GradientFillRect(*Outcanvas, PaintRect, rgb(FDeskColor), FDeskGradientHorizontal, rgb(to));
}

// Translates the desktop modes of one paint, the view options and the layout mode into the modes
// PaintRTFPage takes. It changes no state, so the whole paint and the partial one in
// RepaintStaleBuffer get the same modes from the same input.
TWPPaintModes TWPRTFEnginePaint::PaintDesktopPrepareExView(TWPPaintDesktopModes PaintDesktopModes) {
    TWPPaintModes m;
    const TWPViewOptions view = ViewOptions();
    const TWPViewOptionsEx viewEx = ViewOptionsEx();
    if (PaintDesktopModes.contains(wpDontPaintPageBackground)) m.insert(wppNoPageBackground);
    if (PaintDesktopModes.contains(wpDontPaintImages)) m.insert(wppNoImages);
    if (PaintDesktopModes.contains(wpDrawFocusOptional)) m.insert(wppShowFocusOptional);
    // A label engine would keep its background when it does not clear it;
    // the editing engine is never one.
    if (PaintDesktopModes.contains(wpDontUseDoubleBuffer) &&
        PaintDesktopModes.contains(wpDontPaintPageBackground))
        m.insert(wppPaintAllParBackground);
    if (!view.contains(wpDontGrayHeaderFooterInLayout)) m.insert(wppGrayHeaderFooter);
    if (!view.contains(wpHideSelection)) {
        // The selection is switched on first and taken back if it is to be hidden without focus
        // and the caller did not pass wpDrawFocusOptional, which stands here for having the focus.
        // With wpHideSelection set neither step runs and the selection stays off.
        m.insert(wppShowSelection);
        if (view.contains(wpHideSelectionNonFocussed) &&
            !PaintDesktopModes.contains(wpDrawFocusOptional))
            m.erase(wppShowSelection);
    }
    if (view.contains(wpDrawHeaderFooterLines)) m.insert(wppShowSpecialTextAreas);
    if (view.contains(wpShowGridlines)) m.insert(wppShowGridlines);
    if (HasData() && RTFData()->FormatOptions().contains(wpTableRowIndicator))
        m.insert(wppShowTableRowIndicator);
    if (!view.contains(wpDisableHotStyles)) m.insert(wppShowHotStyles);
    if (view.contains(wpDrawPageMarginLines)) m.insert(wppShowMargins);
    // The layout has the last word on page background and header and footer. The page frame mode
    // is set in the last branch alone, so strip and gap layouts do not ask PaintRTFPage for a
    // frame.
    if (IsStripLayout(FLayoutMode)) {
        m.insert(wppNoPageBackground);
        m.insert(wppNoHeaderFooter);
    } else if (IsGapLayout(FLayoutMode)) {
        m.insert(wppNoHeaderFooter);
    } else {
        if (!view.contains(wpDontPaintPageFrame) || viewEx.contains(wpPaintPageShade))
            m.insert(wppPrintPageFrame);
        if (viewEx.contains(wpDontClearPageBackground)) m.insert(wppNoPageBackground);
        if (FLayoutMode == wplayLayout) m.insert(wppNoHeaderFooter);
    }
    return m;
}

void TWPRTFEnginePaint::StartPaintNotify(QImage* ThisDoubleBuffer) {
    // The counter lets paints nest: the handler runs on the step from 0 to 1, and an inner start
    // just counts. Each call needs its EndPaintNotify, which PaintDesktop ensures with its
    // PaintEndScope.
    if (FStartPaint++ == 0 && _OnStartPaint) _OnStartPaint(FHostControl, ThisDoubleBuffer);
}

void TWPRTFEnginePaint::EndPaintNotify() {
    // An end without a start is ignored; a negative count would make the next StartPaintNotify
    // miss the 0 it tests for.
    if (FStartPaint <= 0) return;
    if (--FStartPaint == 0 && _OnEndPaint) _OnEndPaint(FHostControl);
}

void TWPRTFEnginePaint::SetDevicePixelRatio(qreal v) {
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // all of them become 1.0.
    if (!(v > 0)) v = 1.0;
    if (v == FDevicePixelRatio) return;
    FDevicePixelRatio = v;
    // The pixels held were drawn for the old ratio. PaintDesktop also compares the ratio of the
    // buffer with this field and makes a new buffer when they differ.
    _DBufferIsValid = false;
}

void TWPRTFEnginePaint::PaintPageFrame(Canvas* Canvas, int32_t index, const QRect& PageRect,
                                       TWPDesktopViewTracker& Tracker) {
    // Tracking comes before the canvas test, so a call with a null canvas still records the page
    // as seen and merely draws nothing.
    Tracker.Track(index, PageRect);
    if (!Canvas) return;
    TWPDesktopPageFrame f;
    f.Page = PageRect;
    // PaintDesktop stores the window width before any page is painted; the frame is laid out
    // against that value.
    f.WindowWidth = FLastScreenWidth;
    if (IsStripLayout(FLayoutMode))
        f.Style = TWPDesktopFrameStyle::None;
    else if (IsGapLayout(FLayoutMode))
        f.Style = TWPDesktopFrameStyle::Gap;
    else if (FLayoutMode == wpThumbNailView)
        f.Style = TWPDesktopFrameStyle::Thumbnails;
    else
        f.Style = TWPDesktopFrameStyle::Pages;
    f.DontPaintPageFrame = ViewOptions().contains(wpDontPaintPageFrame);
    f.PageShade = ViewOptionsEx().contains(wpPaintPageShade);
    f.Hover = index == FHooverPage;
    f.Selected = index == FSelectedPage;
    // The shade highlight also covers pages that IsPageSelected reports, whereas Selected above is
    // set for the one page in FSelectedPage.
    if (f.PageShade) f.ShadeHighlighted = f.Hover || IsPageSelected(index);
    // The comparison with wpWordWrapView relies on the order of the layout enum: modes declared
    // after it can show numbers. Inserting or moving an enum value changes which layouts do.
    const bool numbers =
        (ViewOptions().contains(wpShowPageNRinGap) && FLayoutMode > wpWordWrapView) ||
        (FLayoutMode == wpThumbNailView && ViewOptionsEx().contains(wpAutoThumbnailMode));
    if (numbers) {
        // The index counts from 0 and the shown number from 1. In single page mode the offset is
        // added: index 0 with FLastSetPageNumber 4 shows 5.
        const int32_t number = index + 1 + (FSinglePageMode ? FLastSetPageNumber : 0);
        const QString text = OnGetPageGapText ? OnGetPageGapText(FHostControl, number) : QString();
        f.NumberText = DesktopPageNumberText(number, IsGapLayout(FLayoutMode), text);
    }
    PaintDesktopPageFrame(*Canvas, f);
}

// Gives the visible data rows their data just before they are painted. Area is in desktop pixels,
// as are the rectangles in _PaintPages. PaintDesktop calls this ahead of PaintDesktopPages, so
// that the pages are painted from the layout that includes the new data.
void TWPRTFEnginePaint::FillGridRowsDuringPaint(const QRect& Area) {
    TWPRTFDataBlock* block = DisplayedText();
    if (!block) return;
    for (const TWPRTFEnginePaintPages& p : _PaintPages) {
        // RTFPageNr counts from 1 while GetAPage counts from 0. A page number outside the block's
        // list is skipped here and not looked up.
        if (p.RTFPageNr <= 0 || p.RTFPageNr > block->_PageListCount()) continue;
        // Right and Bottom lie one past the page, but a QRect built from two points includes both
        // corners, hence the minus 1: Left 10 and Right 110 give a width of 100.
        if (!QRect(QPoint(p.Left, p.Top), QPoint(p.Right - 1, p.Bottom - 1)).intersects(Area))
            continue;
        TWPVirtPage* page = block->GetAPage(p.RTFPageNr - 1);
        if (!page) continue;
        bool filled = false;
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            TWPVirtPageImageLineRef* line = page->LineAt(i);
            if (!line || (line->lineflags & kGridRowPlaceholderFlags) != kGridRowPlaceholderFlags)
                continue;
            TParagraph* row = line->Par;
            if (!row || !row->prop.contains(paprGridDataRowNeedData)) continue;
            // The mark is cleared before the update, so a line whose GridUpdate throws is not
            // tried again on each repaint.
            line->lineflags &= ~kGridRowWaitingMark;
            try {
                row->GridUpdate(
                    TWPGridUpdateModes{wpInitDataCells, wpLoadDataCells, wpUpdateDuringPaint});
            } catch (const std::exception&) {
                // A row that cannot get its data stays a placeholder; the
                // rest of the desktop is still painted.
                continue;
            }
            // Reached after a successful update only, so a page whose rows all failed is not
            // formatted again.
            filled = true;
        }
        // The rows are laid out again with their page.
        if (filled) block->Reformat(p.RTFPageNr - 1, p.RTFPageNr - 1);
    }
}

// Area is the part to paint in desktop pixels; Origin is the desktop point that falls on the
// canvas's (0, 0). With Straight set, frames and background wait until all pages are painted, and
// the background then fills what the pages left. Otherwise the caller has filled the background
// already and each frame follows its page. FViewPage, FViewPageFirst and FViewPageLast are
// overwritten with the pages met.
void TWPRTFEnginePaint::PaintDesktopPages(Canvas* Canvas, QPoint Origin, const QRect& Area,
                                          bool Straight, const TWPPaintModes& Modes) {
    const int32_t n = PaintPageCount();
    TWPDesktopViewTracker tracker(FLastScreenHeight);
    const bool frames =
        !ViewOptions().contains(wpDontPaintPageFrame) || ViewOptionsEx().contains(wpPaintPageShade);
    const bool infinite = ViewOptions().contains(wpInfiniteTextArea);
    const long double zoom = CurrentZooming();
    TWPRTFDataBlock* block = DisplayedText();
    TWPPaintModes pageModes = Modes;
    pageModes.insert(wppShowSymbolsOptional);
    pageModes.insert(wppInPaintDesktop);
    const QColor paper = ColorToQColor(FPaperColor);
    const int32_t stripRight = FLastScreenWidth + WPDesktopBufferMargin;
    std::vector<std::pair<int32_t, QRect>> painted; // window rectangles, for painting straight

    int32_t shift = 0;
    // The test for n keeps front() and back() below from being called on an empty page list.
    // Without the infinite text area the loop ends after one round.
    for (int round = 0; n > 0 && round < kMaxInfiniteRounds; ++round) {
        for (int32_t i = 0; i < n; ++i) {
            const TWPRTFEnginePaintPages p = _PaintPages[size_t(i)];
            const QRect desk(QPoint(p.Left, p.Top + shift),
                             QPoint(p.Right - 1, p.Bottom - 1 + shift));
            if (!desk.intersects(Area)) continue;
            // From here on there are two systems: desk is used to decide what is visible, win to
            // draw on the canvas.
            const QRect win = desk.translated(-Origin);
            if (IsGapLayout(FLayoutMode)) {
                // The paper colour goes on to both edges beside the page. The widths are held at 0
                // or more because a page may start left of the canvas or reach past stripRight.
                // With right at 650 and stripRight at 900 the second rectangle is 250 wide.
                Canvas->fillRect(QRect(0, win.top(), std::max(0, win.left()), win.height()), paper);
                const int right = win.left() + win.width();
                Canvas->fillRect(
                    QRect(right, win.top(), std::max(0, stripRight - right), win.height()), paper);
            }
            // A page number with no page behind it does not stop the paint: page stays null, and
            // the engine's current resolution is used for the calculations below.
            TWPVirtPage* page = block && p.RTFPageNr > 0 && p.RTFPageNr <= block->_PageListCount()
                                    ? block->GetAPage(p.RTFPageNr - 1)
                                    : nullptr;
            const int32_t yres = page && page->YPixelsPerInch() > 0 ? page->YPixelsPerInch()
                                                                    : CurrentYPixelsPerInch();
            const int32_t screen = std::max(1, ScreenPixelsPerInch);
            // A pair of -1 goes to PaintRTFPage when no band is worked out, which is the case with
            // _NoClipping or a zoom that is not positive.
            int32_t clipY = -1, clipH = -1;
            if (!_NoClipping && zoom > 0) {
                // The band of the page in view, in the page's own pixels,
                // with room above and below for what reaches out of its line.
                const int32_t origin = desk.top() + p.RTFYOff;
                auto toPage = [&](int32_t v) {
                    // Undoes the zoom, then goes from screen to page resolution. With zoom 1.5,
                    // yres 600 and a 96 dpi screen, 300 screen pixels are 300 / 1.5 * 600 / 96 =
                    // 1250 page pixels.
                    return RoundHalfEven((long double)v / zoom * yres / screen);
                };
                // The visible top is the lower of the two upper edges, the visible bottom the
                // higher of the two lower edges. Both are taken relative to where the page's own
                // content starts, which includes RTFYOff.
                const int32_t top = toPage(std::max(Area.top(), desk.top()) - origin);
                const int32_t bottom = toPage(
                    std::min(Area.top() + Area.height(), desk.top() + desk.height()) - origin);
                // Half an inch is added above and one inch plus a pixel below. With yres 600, top
                // 1250 and bottom 2500, clipY is 950 and clipH is 2500 + 600 + 1 - 950 = 2151, so
                // the band ends at 3101. clipH is a height and not an end position, which is why
                // clipY is subtracted.
                clipY = top - yres / 2;
                clipH = bottom + yres + 1 - clipY;
            }
            int32_t pw = win.width();
            if (FEditBoxModes.contains(wpemLimitTextWidth)) {
                // A page width close to the window edge snaps to it. With a window of 1000 and no
                // scrolling, snap is 994: a width of 985 is 9 away and becomes 994, while 980 is
                // 14 away and stays.
                const int32_t snap = FLastScreenWidth + F_LeftOffset - 6;
                if (std::abs(pw - snap) <= 10) pw = snap;
            }
            // There are 1440 twips to the inch, so 15840 twips at 96 pixels per inch give 1056.
            // The field is set anew for each page before that page is painted.
            thisPageMaxHeight = MulDiv(p.HeightTw, yres, 1440);
            PaintRTFPage(i, win.left(), win.top(), pw, win.height(), Canvas, pageModes,
                         ScreenPixelsPerInch, ScreenPixelsPerInch, clipY, clipH, p.Modes, nullptr);
            // The window rectangle is kept for the second pass, and the page is tracked now, since
            // that pass uses a tracker whose result is dropped.
            if (Straight) {
                painted.emplace_back(i, win);
                tracker.Track(i, win);
            } else if (!_IgnorePaintPageRect && (frames || i == FHooverPage)) {
                PaintPageFrame(Canvas, i, win, tracker);
            } else {
                tracker.Track(i, win);
            }
        }
        if (!infinite) break;
        // The text area goes on: the first page again, 2 pixels below the
        // last one.
        const int32_t period = _PaintPages.back().Bottom + 2 - _PaintPages.front().Top;
        if (period <= 0) break;
        shift += period;
        // Once the first page of the next round would start below the area, nothing of that round
        // can be in view.
        if (_PaintPages.front().Top + shift >= Area.top() + Area.height()) break;
    }
    FViewPage = tracker.ViewPage;
    FViewPageFirst = tracker.ViewPageFirst;
    FViewPageLast = tracker.ViewPageLast;

    if (!Straight || !frames) return;
    // Straight onto the screen the background is what the pages leave.
    const bool strip = IsStripLayout(FLayoutMode);
    // Each frame is drawn and its page then cut out of the clip, so the fill at the end touches
    // the rest alone and the finished pages are not painted over. The fill has to stay last for
    // this to work. The clip remains on the canvas afterwards and is reset by PaintEndScope in
    // PaintDesktop.
    for (const auto& [index, r] : painted) {
        TWPDesktopViewTracker ignore(FLastScreenHeight);
        PaintPageFrame(Canvas, index, r, ignore);
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(index)];
        // A page without its side margins keeps the strip to its right.
        const QRect keep =
            p.Modes.contains(wpNoXMargins)
                ? QRect(QPoint(r.left() - 1, r.top() - 1),
                        QPoint(FLastScreenWidth + WPDesktopBufferMargin, r.bottom() + 1))
                : r.adjusted(-1, -1, 1, 1);
        Canvas->excludeClip(keep);
    }
    if (!_PageHintRect.isEmpty()) Canvas->excludeClip(_PageHintRect);
    Canvas->fillRect(Area.translated(-Origin), ColorToQColor(strip ? FPaperColor : FDeskColor));
}

// With a canvas the base class draws the images there. With null the new frames go into the
// engine's own buffer, and the window is then brought up to date from it. False means that nothing
// was drawn.
bool TWPRTFEnginePaint::RefreshAniImages(Canvas* toCanvas, int32_t x, int32_t Y) {
    if (toCanvas) return TWPRTFEngineBasis::RefreshAniImages(toCanvas, x, Y);
    // The shared buffer may hold another editor's desktop: only an own
    // buffer that holds this desktop takes the frames.
    if (!ViewOptions().contains(wpUseOwnDoubleBuffer) || dbuffer.isNull() || !_DBufferIsValid)
        return false;
    bool drawn = false;
    {
        // The inner block ends the painter on dbuffer before PaintDesktop below uses the same
        // image.
        kesto::platform::PainterCanvas buffer(dbuffer, ScreenPixelsPerInch, ScreenPixelsPerInch);
        drawn = TWPRTFEngineBasis::RefreshAniImages(&buffer, x, Y);
    }
    if (drawn && FLastScreenCanvas) {
        TWPPaintDesktopModes modes = FLastPaintDesktopModes;
        // Without this mode the buffer stays valid, so PaintDesktop can copy the new frames from
        // it and need not paint all pages again.
        modes.erase(wpClearDoubleBuffer);
        PaintDesktop(FLastScreenCanvas, FLastScreenWidth, FLastScreenHeight, modes);
    }
    return drawn;
}

// Settles the buffer and the scroll position, then takes the cheapest way that gives a right
// picture: copy the buffer, repair its stale part and copy it, or paint everything. The buffer
// counts as valid for the desktop region starting at (dbuffer_xoff, dbuffer_yoff); whatever
// changes the content must clear _DBufferIsValid or add to _DBufferStale, or old pixels are shown.
void TWPRTFEnginePaint::PaintDesktop(Canvas* DestCanvas, int32_t ScreenWidth, int32_t ScreenHeight,
                                     TWPPaintDesktopModes PaintDesktopModes) {
    // These exits come before StartPaintNotify, so a locked paint raises neither the start nor the
    // end event.
    if (!DestCanvas || FPaintState.contains(wpLockPaint) || FIgnoreRepaint) return;
    FHasLastCaret = false;
    if (F_TopOffset != LastTopOffset) {
        // Stored before the handler runs, so that a handler that paints again does not get the
        // same change reported a second time.
        LastTopOffset = F_TopOffset;
        if (FOnChangedTopOffset) FOnChangedTopOffset(FHostControl);
    }
    TWPPaintDesktopModes remembered = PaintDesktopModes;
    remembered.erase(wpClearDoubleBuffer);
    FLastPaintDesktopModes = remembered;

    // The buffer: the engine's own in thumbnail view or when asked for,
    // else the one all editors share.
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    QImage* buffer = &dbuffer;
    if (FLayoutMode == wpThumbNailView || ViewOptions().contains(wpUseOwnDoubleBuffer) || !env) {
        // An engine that held the shared buffer and now uses its own gives the shared one back.
        // The valid flag described the shared pixels and must not carry over to dbuffer.
        if (env && env->_global_doublebuffer_reference == this) {
            env->ReleaseSharedDoubleBuffer(this);
            _DBufferIsValid = false;
        }
    } else {
        bool takenOver = false;
        buffer = &env->SharedDoubleBuffer(this, takenOver);
        // The pixels are then those of another editor, so this desktop has to be painted anew.
        if (takenOver) _DBufferIsValid = false;
    }

    const QSize screen(std::max(0, ScreenWidth), std::max(0, ScreenHeight));
    const QRect screenRect(QPoint(0, 0), screen);
    // Nothing can be laid out or scaled with such values, so the window just gets its background.
    // This happens before the start event and the end scope, which keeps the two paired.
    if (FWindowWidth <= 0 || FWindowHeight <= 0 || !(CurrentZooming() > 0) ||
        ScreenPixelsPerInch <= 0 || screen.isEmpty()) {
        PaintDesktopBackground(DestCanvas, screenRect);
        return;
    }

    StartPaintNotify(buffer);
    FDisableSwitchPathFocus = true;
    // Built right after the start so that every return and exception below runs it. The clip is
    // reset first, or the frame line would be cut by areas that a straight paint excluded; the
    // warning comes last and lies on top. As it is declared before bufferCanvas, it runs after
    // that canvas is gone.
    PaintEndScope end([&] {
        DestCanvas->resetClip();
        PaintFrameLine(*DestCanvas, FShowFrameLine, FShowFrameLinePos, screenRect);
        EndPaintNotify();
        FDisableSwitchPathFocus = false;
        if (HasData() && RTFData()->NoReformatterFound) PaintNoFormatterWarning(*DestCanvas);
    });
    // PaintPageFrame, PaintDesktopPages and DesktopLines read these sizes, so they have to be set
    // before any page is painted.
    FLastScreenCanvas = DestCanvas;
    FLastScreenWidth = ScreenWidth;
    FLastScreenHeight = ScreenHeight;
    if (PaintDesktopModes.contains(wpClearDoubleBuffer)) _DBufferIsValid = false;

    // PaintDesktopModes is a by-value copy and FLastPaintDesktopModes was stored earlier, so this
    // addition is not remembered for the next repaint.
    if (_DontUseDoubleBuffer) PaintDesktopModes.insert(wpDontUseDoubleBuffer);
    const bool buffered = !_ScreenIsLocked && !PaintDesktopModes.contains(wpDontUseDoubleBuffer);
    if (buffered) {
        // Window plus the margin, never more: a window that shrank gets a
        // smaller buffer, and the zoom has no say in it.
        const QSize have = DesktopBufferLogicalSize(*buffer);
        const QSize want = screen + QSize(WPDesktopBufferMargin, WPDesktopBufferMargin);
        if (buffer->isNull() || have.width() < screen.width() || have.height() < screen.height() ||
            have.width() > want.width() || have.height() > want.height() ||
            buffer->devicePixelRatio() != FDevicePixelRatio) {
            // A new buffer holds no desktop yet; clearing the flag leads to the full paint below.
            _DBufferIsValid = false;
            *buffer = MakeDesktopBuffer(screen, FDevicePixelRatio);
        }
    }

    if (F_TopOffset < 0) F_TopOffset = 0;
    if (F_LeftOffset < 0) F_LeftOffset = 0;
    // The pages repeat, so a scroll position past the desk is brought back into it: 2500 with a
    // desk of 1000 becomes 500. The test for a positive height also protects the remainder from a
    // division by zero.
    if (ViewOptions().contains(wpInfiniteTextArea) && FDeskHeight > 0 && F_TopOffset > FDeskHeight)
        F_TopOffset %= FDeskHeight;
    const QPoint scroll(F_LeftOffset, F_TopOffset);
    // This is where the present buffer content begins on the desktop. It is a copy taken before a
    // full paint moves dbuffer_xoff and dbuffer_yoff.
    const QPoint origin(dbuffer_xoff, dbuffer_yoff);

    // While the screen is locked the buffer is shown as it stands, from its top left corner and
    // regardless of the scroll position. No page is painted; the part of the window that the
    // buffer does not cover gets the background, and the clip for that is undone by restore.
    if (_ScreenIsLocked) {
        CopyDesktopBuffer(*DestCanvas, *buffer, QPoint(0, 0), QPoint(0, 0), screen);
        const QSize have = DesktopBufferLogicalSize(*buffer);
        DestCanvas->save();
        DestCanvas->excludeClip(QRect(QPoint(0, 0), have));
        PaintDesktopBackground(DestCanvas, screenRect);
        DestCanvas->restore();
        return;
    }
    // The order of the tests matters: RepaintStaleBuffer runs only for a valid buffer that covers
    // the window. If it returns false the code falls through to the full paint.
    if (buffered && _DBufferIsValid && DesktopBufferCovers(*buffer, origin, scroll, screen) &&
        (_DBufferStale.isEmpty() || RepaintStaleBuffer(*buffer, PaintDesktopModes))) {
        _DBufferStale = QRect();
        CopyDesktopBuffer(*DestCanvas, *buffer, origin, scroll, screen);
        return;
    }
    _DBufferStale = QRect(); // everything is painted now

    // Paint: into the buffer from the scroll position, or straight.
    std::unique_ptr<kesto::platform::PainterCanvas> bufferCanvas;
    Canvas* target = DestCanvas;
    QRect area = screenRect; // target pixels
    if (buffered) {
        // The buffer's new content starts at the scroll position, so later scrolling to the right
        // and down can be served from its margin.
        dbuffer_xoff = scroll.x();
        dbuffer_yoff = scroll.y();
        bufferCanvas = std::make_unique<kesto::platform::PainterCanvas>(
            *buffer, ScreenPixelsPerInch, ScreenPixelsPerInch);
        target = bufferCanvas.get();
        const QSize size = DesktopBufferLogicalSize(*buffer);
        // The area begins one row above the buffer. A page whose last row is directly above the
        // scroll position therefore still counts as met.
        area = QRect(0, -1, size.width(), size.height() + 1);
    }
    const bool strip = IsStripLayout(FLayoutMode);
    if (PaintDesktopModes.contains(wpDontClearBackground)) {
        target->setBrush(Brush{Qt::white, BrushStyle::Clear});
    } else if (strip) {
        target->fillRect(area, ColorToQColor(FPaperColor));
    } else if (buffered) {
        // The handler replaces the built-in background. The flag keeps a paint started from within
        // the handler from calling it again, and it is cleared before an exception goes on. A
        // straight paint of pages fills nothing here, because PaintDesktopPages does so at its
        // end.
        if (FOnPaintDesktopBackground && !_DontPaintRecursive) {
            _DontPaintRecursive = true;
            try {
                FOnPaintDesktopBackground(FHostControl, target, area);
            } catch (...) {
                _DontPaintRecursive = false;
                throw;
            }
            _DontPaintRecursive = false;
        } else {
            PaintDesktopBackground(target, area);
        }
    }
    // From here to the page paint, the records of the previous paint are dropped. The pages fill
    // them again, so clearing must come before PaintDesktopPages.
    ClearDrawRects(false);
    const TWPPaintModes modes = PaintDesktopPrepareExView(PaintDesktopModes);
    if (!buffered && PaintDesktopModes.contains(wpDontPaintPageBackground) &&
        !_PageHintRect.isEmpty())
        target->excludeClip(_PageHintRect);
    FDesktopImages.clear();
    FSizerRectsOnPage = -1;
    FViewPage = FViewPageFirst = FViewPageLast = -1;
    FPopupRect.assign(10, TWPPopupParagraphObjRect{});
    FPopupRectCount = 0;

    // Target pixels become desktop pixels: the target's (0, 0) is the scroll position.
    const QRect desktopArea = area.translated(scroll);
    FillGridRowsDuringPaint(desktopArea);
    // When the background must not be cleared, the second pass of a straight paint would fill it
    // after all, so the pages are then painted with their frames at once.
    const bool straight = !buffered && !PaintDesktopModes.contains(wpDontClearBackground);
    PaintDesktopPages(target, scroll, desktopArea, straight, modes);

    if (buffered) {
        // The popup controls on page level go into the buffer with the page.
        _PaintStageOnDblBuffer = true;
        try {
            PaintPopupControls(target, screenRect, true);
        } catch (...) {
            _PaintStageOnDblBuffer = false;
            throw;
        }
        _PaintStageOnDblBuffer = false;
        if (_AfterPrepareDoubleBuffer) _AfterPrepareDoubleBuffer(FHostControl, target);
        // The painter on the buffer has to end before the image is copied from. The valid flag
        // follows once all drawing into the buffer is done.
        bufferCanvas.reset();
        _DBufferIsValid = true;
        // Origin and scroll are the same here, since the buffer has just been painted from the
        // scroll position.
        CopyDesktopBuffer(*DestCanvas, *buffer, scroll, scroll, screen);
        // Controls that are not on page level are drawn on the window after the copy, which would
        // otherwise cover them; they do not become part of the buffer.
        PaintPopupControls(DestCanvas, screenRect, false);
    } else {
        // Without a buffer both groups go directly to the window, in the same order: page level
        // first, the others above them.
        PaintPopupControls(DestCanvas, screenRect, true);
        PaintPopupControls(DestCanvas, screenRect, false);
    }
}

// Repairs the part of the buffer in _DBufferStale. True means that the buffer can be copied from
// again; false asks the caller for a full paint. The caller clears _DBufferStale in both cases.
bool TWPRTFEnginePaint::RepaintStaleBuffer(QImage& buffer, const TWPPaintDesktopModes& modes) {
    // A paint collects the objects, images and pop-ups it meets for the
    // hit tests and draws pop-ups over the buffer: a part alone would
    // leave those lists half. Only a plain desktop is painted in part.
    if (DrawRectCount() > 0 || FPopupRectCount > 0 || !FDesktopImages.empty() ||
        !FSizerRects.empty() || _AfterPrepareDoubleBuffer ||
        modes.contains(wpDontClearBackground) || ViewOptions().contains(wpInfiniteTextArea))
        return false;
    const QPoint origin(dbuffer_xoff, dbuffer_yoff);
    const QSize size = DesktopBufferLogicalSize(buffer);
    const QRect stale = _DBufferStale & QRect(origin, size);
    // What is stale lies outside the buffer, so none of the pixels held are wrong.
    if (stale.isEmpty()) return true;
    // Painted as the whole buffer would be, on a sheet of the buffer's
    // size clipped to the stale part; only that part is copied over, so
    // nothing drawn beyond it (a painter that resets the clip) reaches the
    // buffer.
    QImage sheet(buffer.size(), buffer.format());
    // With the same ratio the sheet takes the same logical coordinates as the buffer; it must be
    // set before the painter starts.
    sheet.setDevicePixelRatio(buffer.devicePixelRatio());
    const QRect local = stale.translated(-origin);
    const QRect area(0, -1, size.width(), size.height() + 1);
    {
        // The enclosing block ends this painter before the sheet is read by drawImage.
        kesto::platform::PainterCanvas canvas(sheet, ScreenPixelsPerInch, ScreenPixelsPerInch);
        canvas.intersectClip(local);
        if (IsStripLayout(FLayoutMode)) {
            canvas.fillRect(area, ColorToQColor(FPaperColor));
        } else if (FOnPaintDesktopBackground && !_DontPaintRecursive) {
            _DontPaintRecursive = true;
            try {
                FOnPaintDesktopBackground(FHostControl, &canvas, area);
            } catch (...) {
                _DontPaintRecursive = false;
                throw;
            }
            _DontPaintRecursive = false;
        } else {
            PaintDesktopBackground(&canvas, area);
        }
        // The pages in view are those of the last whole paint.
        const int32_t view = FViewPage, first = FViewPageFirst, last = FViewPageLast;
        // Passing false for Straight draws the frames along with the pages; the background is
        // already on the sheet.
        PaintDesktopPages(&canvas, origin, stale, false, PaintDesktopPrepareExView(modes));
        FViewPage = view;
        FViewPageFirst = first;
        FViewPageLast = last;
        // The pass may have met an object after all: its records are
        // those of a part, so everything is painted.
        if (DrawRectCount() > 0 || FPopupRectCount > 0 || !FDesktopImages.empty() ||
            !FSizerRects.empty()) {
            // The half-filled lists are emptied before the full paint is asked for. Nothing has
            // been copied to the buffer at this point.
            ClearDrawRects(false);
            FDesktopImages.clear();
            FSizerRects.clear();
            FPopupRect.assign(10, TWPPopupParagraphObjRect{});
            FPopupRectCount = 0;
            return false;
        }
    }
    const qreal ratio = buffer.devicePixelRatio() > 0 ? buffer.devicePixelRatio() : 1.0;
    // The source rectangle is in device pixels: at ratio 2 a local left of 10 and a width of 40
    // become 20 and 80. With a fractional ratio the start is rounded down and the size up.
    const QRect pixels(int(std::floor(local.left() * ratio)), int(std::floor(local.top() * ratio)),
                       int(std::ceil(local.width() * ratio)),
                       int(std::ceil(local.height() * ratio)));
    QPainter p(&buffer);
    // Source mode replaces the old pixels together with their alpha; the default mode would blend
    // the sheet over them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The source in the sheet's device pixels; the sheet's ratio scales it
    // back to the logical part.
    p.drawImage(local.topLeft(), sheet, pixels);
    return true;
}

namespace {

// The band of the desktop (the page's width) that shows a line of a page.
QRect LineBand(const TWPDesktopLines::Page& page, const TWPVirtPageImageLineRef& line,
               long double zoom, int32_t screenPPI) {
    // Goes from page pixels to screen pixels, the reverse of toPage in PaintDesktopPages. Zoom 1
    // on a 96 dpi screen with YRes 192 gives 0.5.
    const long double scale = zoom * screenPPI / std::max(1, page.YRes);
    const int32_t origin = page.Desk.top() + page.RTFYOff;
    const int32_t height = line.h + line.extrah;
    // Room above and below for what reaches out of the line (accents,
    // underlines, a caret drawn at its edge).
    const int32_t room = int32_t(std::ceil(height * scale / 2)) + 2;
    // With scale 0.5, Y 1250 and height 100, room is 25 + 2 = 27; top is origin + 625 - 27 =
    // origin + 598 and bottom is origin + 675 + 27 = origin + 702. Rounding goes outward at both
    // ends, and the result is then held within the page.
    const int32_t top = origin + int32_t(std::floor(line.Y * scale)) - room;
    const int32_t bottom = origin + int32_t(std::ceil((line.Y + height) * scale)) + room;
    return QRect(QPoint(page.Desk.left(), std::max(page.Desk.top(), top)),
                 QPoint(page.Desk.right(), std::min(page.Desk.bottom(), bottom)));
}

bool SameLine(const TWPVirtPageImageLineRef& a, const TWPVirtPageImageLineRef& b) {
    // Compares place, size and flags but no text. A change that leaves all of these equal is not
    // noticed here; MarkParagraphStale is the way to mark such a paragraph. A field that affects
    // how a line looks has to be added to this list.
    return a.Par == b.Par && a.lineflags == b.lineflags && a.txoff == b.txoff && a.x == b.x &&
           a.Y == b.Y && a.w == b.w && a.h == b.h && a.LineNr == b.LineNr &&
           a.table_col == b.table_col && a.extrah == b.extrah && a.tybase == b.tybase &&
           a.NextLineNr == b.NextLineNr;
}

} // namespace

// Takes a snapshot of the lines on and near the screen. One is taken before a change and handed to
// KeepBufferOver, which takes a second one and compares. The line records are copied, so the first
// snapshot keeps the old positions when the pages are formatted again.
TWPDesktopLines TWPRTFEnginePaint::DesktopLines() const {
    TWPDesktopLines d;
    d.BufferValid = _DBufferIsValid;
    d.PageCount = int32_t(_PaintPages.size());
    d.DeskWidth = FDeskWidth;
    d.DeskHeight = FDeskHeight;
    d.Zoom = CurrentZooming();
    TWPRTFDataBlock* block = DisplayedText();
    // Without a text the sizes and the page count are filled in and the list of pages stays empty.
    if (!block) return d;
    // The reach of the buffer: the window and its margin around the scroll
    // position.
    const QRect reach(QPoint(F_LeftOffset, F_TopOffset) -
                          QPoint(FLastScreenWidth, FLastScreenHeight),
                      QSize(3 * FLastScreenWidth + WPDesktopBufferMargin,
                            3 * FLastScreenHeight + WPDesktopBufferMargin));
    for (size_t i = 0; i < _PaintPages.size(); ++i) {
        const TWPRTFEnginePaintPages& p = _PaintPages[i];
        const QRect desk(QPoint(p.Left, p.Top), QPoint(p.Right - 1, p.Bottom - 1));
        if (!desk.intersects(reach)) continue;
        TWPDesktopLines::Page page;
        page.Index = int32_t(i);
        page.RTFPageNr = p.RTFPageNr;
        page.RTFXOff = p.RTFXOff;
        page.RTFYOff = p.RTFYOff;
        page.Desk = desk;
        TWPVirtPage* v = p.RTFPageNr > 0 && p.RTFPageNr <= block->_PageListCount()
                             ? block->GetAPage(p.RTFPageNr - 1)
                             : nullptr;
        // The resolution the painter takes for a page without its own
        // (asking for it only reads what the engine has).
        page.YRes = v && v->YPixelsPerInch() > 0
                        ? v->YPixelsPerInch()
                        : const_cast<TWPRTFEnginePaint*>(this)->CurrentYPixelsPerInch();
        if (v)
            for (int32_t k = 0; k < v->LineCount(); ++k)
                if (const TWPVirtPageImageLineRef* line = v->LineAt(k)) page.Lines.push_back(*line);
        d.Pages.push_back(std::move(page));
    }
    return d;
}

// Decides after a new layout how much of the old buffer still holds. No value means that all of it
// must be painted again; an empty rectangle means that no line moved; anything else is the desktop
// area to repair, already marked as stale.
std::optional<QRect> TWPRTFEnginePaint::KeepBufferOver(const TWPDesktopLines& before) {
    if (!before.BufferValid || ScreenPixelsPerInch <= 0) return std::nullopt;
    const TWPDesktopLines now = DesktopLines();
    // A change in page count, desk size, zoom or number of pages in reach shifts or rescales the
    // picture as a whole, so comparing single lines would be of no use.
    if (now.PageCount != before.PageCount || now.DeskWidth != before.DeskWidth ||
        now.DeskHeight != before.DeskHeight || now.Zoom != before.Zoom ||
        now.Pages.size() != before.Pages.size())
        return std::nullopt;
    QRect stale;
    for (size_t i = 0; i < now.Pages.size(); ++i) {
        const TWPDesktopLines::Page& a = before.Pages[i];
        const TWPDesktopLines::Page& b = now.Pages[i];
        if (a.Index != b.Index || a.Desk != b.Desk || a.RTFPageNr != b.RTFPageNr ||
            a.RTFXOff != b.RTFXOff || a.RTFYOff != b.RTFYOff || a.YRes != b.YRes)
            return std::nullopt;
        // With a different number of lines the pairs by index no longer belong together, so the
        // whole page is taken as stale.
        if (a.Lines.size() != b.Lines.size()) {
            stale |= b.Desk;
            continue;
        }
        // Both the old and the new band are added: the old one to wipe the line where it stood,
        // the new one to draw it where it is now.
        for (size_t k = 0; k < a.Lines.size(); ++k)
            if (!SameLine(a.Lines[k], b.Lines[k]))
                stale |= LineBand(a, a.Lines[k], now.Zoom, ScreenPixelsPerInch) |
                         LineBand(b, b.Lines[k], now.Zoom, ScreenPixelsPerInch);
    }
    // Valid is set again because the buffer was valid when the snapshot was taken, which is
    // checked at the top, and the differences found since are in stale.
    _DBufferIsValid = true;
    InvalidateDesktopRect(stale);
    return stale;
}

QRect TWPRTFEnginePaint::ParagraphDesktopRect(TParagraph* par) const {
    const long double zoom = CurrentZooming();
    if (!par || !(zoom > 0) || ScreenPixelsPerInch <= 0) return {};
    QRect band;
    // The loop binds to a member of the returned snapshot, which keeps the whole temporary alive
    // until the loop ends. A paragraph may have lines on several pages; the result is the one
    // rectangle around all their bands, and it is empty when no line is within reach.
    for (const TWPDesktopLines::Page& page : DesktopLines().Pages)
        for (const TWPVirtPageImageLineRef& line : page.Lines)
            if (line.Par == par) band |= LineBand(page, line, zoom, ScreenPixelsPerInch);
    return band;
}

QRect TWPRTFEnginePaint::MarkParagraphStale(TParagraph* par) {
    // Only a paragraph of the text's top level has lines of its own on
    // the pages; a cell is painted with its row.
    if (!par || par->ParentPar()) return {};
    // The band comes from the lines as they are laid out at the time of the call, so it does not
    // include a place the paragraph had before an earlier layout.
    const QRect band = ParagraphDesktopRect(par);
    InvalidateDesktopRect(band);
    return band;
}

void TWPRTFEnginePaint::AddPopupRect(TWPPopupParagraphObjRect& r) {
    if (FPopupRectCount < 0) FPopupRectCount = 0;
    // Grows by 20 as soon as fewer than 5 entries are free: with size 10, a count of 5 leaves it
    // alone and a count of 6 makes it 30. There is thus a free slot for the entry stored below.
    if (int32_t(FPopupRect.size()) - FPopupRectCount < 5)
        FPopupRect.resize(FPopupRect.size() + 20, TWPPopupParagraphObjRect{});
    // The index counts from 1, one more than the slot used. It is written to the caller's record
    // as well, and the list keeps a copy.
    r.Index = FPopupRectCount + 1;
    FPopupRect[size_t(FPopupRectCount++)] = r;
}

void TWPRTFEnginePaint::PaintPopupControls(Canvas* canvas, const QRect& window, bool onPageLevel) {
    if (!canvas) return;
    // The list is longer than the number of entries in use, so the count sets the limit; the size
    // guards against a count beyond the list.
    const int32_t n = std::min<int32_t>(FPopupRectCount, int32_t(FPopupRect.size()));
    for (int32_t i = 0; i < n; ++i) {
        TWPPopupParagraphObjRect& r = FPopupRect[size_t(i)];
        // Each call handles one of the two levels, so a full paint calls this twice. Entries that
        // are hidden, do not ask for painting, have no object or lie outside the window are passed
        // over.
        if (!r.Visible || !r.CallPaint || !r.ParagraphObj || r.OnPageLevel != onPageLevel ||
            !r.scRect.intersects(window))
            continue;
        // Every control gets its own saved state, so a clip or brush it sets does not reach the
        // next one. The restore before the rethrow keeps saves and restores balanced on a canvas
        // that the caller goes on using.
        canvas->save();
        try {
            r.ParagraphObj->Paint(this, canvas, r);
        } catch (...) {
            canvas->restore();
            throw;
        }
        canvas->restore();
    }
}

} // namespace verbora
