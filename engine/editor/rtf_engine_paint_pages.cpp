// The paint-page list: one record per page shown (document pages, extra
// pages and padding pages), built from the displayed block's formatted
// pages and then placed on the desktop for the layout mode and zoom.
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// Clears a re-entry flag on every way out.
class FlagScope {
public:
    // Sets the flag at once and always resets it to false, not to its earlier value. A caller must
    // therefore test the flag before making the scope, as both users here do; a nested scope would
    // clear the outer one's flag too early.
    explicit FlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~FlagScope() { FFlag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& FFlag;
};

// Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

// Whether an extra-page definition applies at document page index i
// (N pages, paint index k).
bool ExternPageRefMatches(const TWPRTFExternPageRef& d, int32_t i, int32_t k, int32_t N) {
    // An extra page is a record of its own, put in before document page i is placed. So wpLastPage
    // matches at i == N, after the last page: with three pages that is i = 3. A definition that
    // has both objects is judged by this branch alone.
    if (d.ExternPageRef) {
        switch (d.mode) {
        case wpFirstPage:
            return i == 0;
        case wpLastPage:
            return i == N;
        case wpAsPageX:
            return k == d.PageNrX;
        case wpBeforeRTFPageX:
            return i == d.PageNrX;
        case wpAfterRTFPageX:
            return i == d.PageNrX - 1;
        default:
            return false;
        }
    }
    // A watermark lies on an existing page, so its last page is N - 1, which is index 2 of three
    // pages.
    if (d.WatermarkRef) {
        switch (d.mode) {
        case wpFirstPage:
            return i == 0;
        case wpLastPage:
            return i == N - 1;
        case wpAsPageX:
            return i == d.PageNrX;
        case wpBeforeRTFPageX:
            return i == d.PageNrX - 1;
        case wpAfterRTFPageX:
            return i == d.PageNrX + 1;
        case wpAllRTFPages:
            return true;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

// Rebuilds the list and returns the number of records, or 0 when called again from inside itself.
// In the loop i is the next document page, k the next paint index and j the column in the row.
// Inserted pages advance k and j but not i, so document pages keep their numbers.
int32_t TWPRTFEnginePaint::InitializePaintPages() {
    if (FInInitializePages) return 0;
    FlagScope guard(FInInitializePages);
    TWPRTFDataCollectionBase* doc = HasData() ? RTFData() : nullptr;
    TWPRTFDataBlock* block = DisplayedText();
    // The displayed block may no longer belong to the document, so it is dropped before its pages
    // are read.
    if (block && (!doc || !doc->Verify(block))) {
        SetDisplayedText(nullptr);
        block = nullptr;
    }
    FPaintPagesHeight = FTextHeight = FTextWidth = 0;
    ClearPaintPages();
    // A definition applies once per build, so the marks of the last build have to go.
    for (const auto& d : FExternPageRefs)
        d->used = false;
    const int32_t N = block ? block->_PageListCount() : 0;
    const int32_t R = ScreenPixelsPerInch;
    // A twip is 1/1440 inch: 720 twips at 96 pixels per inch give 48 pixels.
    auto px = [R](int32_t twips) { return MulDiv(twips, R, 1440); };

    int32_t i = 0;
    // A page number past the end is pulled back and stored: 9 in a document of five pages becomes
    // 4. With no pages the stored value is -1, and i still starts at 0.
    if (FSinglePageMode) {
        int32_t v = FLastSetPageNumber;
        if (v >= N) FLastSetPageNumber = v = N - 1;
        i = std::max(0, v);
    } else if (FDisplayOnlyOnePage) {
        // FDisplayOnlyPage counts from one, so 3 starts at index 2. A number past the end starts
        // at N, where no document page is fetched.
        i = FDisplayOnlyPage > N ? N : FDisplayOnlyPage - 1;
    }
    int32_t j = 1, k = 0, running = 0;
    // A record a page: a long document's list is made at its size, not
    // grown by doublings to the next power of two. (Never shrunk: a shorter
    // list keeps the room, as the records were kept before.)
    _PaintPages.reserve(size_t(std::max(0, N - i)));
    TTextHeader* header = doc ? doc->Header() : nullptr;
    for (;;) {
        // The header's size and margins serve for positions that have no formatted page, such as
        // padding; a document page replaces them below.
        int32_t pw = header ? header->PageWidth() : 0, ph = header ? header->PageHeight() : 0;
        int32_t ml = header ? header->LeftMargin() : 0, mt = header ? header->TopMargin() : 0;
        int32_t mr = header ? header->RightMargin() : 0, mb = header ? header->BottomMargin() : 0;
        if (i >= 0 && i < N) {
            const TWPVirtPage* page = block->GetAPage(i);
            pw = page->PageWidth();
            ph = page->PageHeight();
            ml = page->PageMarginLeft();
            mt = page->PageMarginTop();
            mr = page->PageMarginRight();
            mb = page->PageMarginBottom();
        }
        TWPRTFExternPageRef* def = nullptr;
        // The first match of a mode that applies once ends the search. A wpAllRTFPages match is
        // only held while the search goes on, so a later match takes its place, and it is never
        // marked used.
        for (const auto& d : FExternPageRefs) {
            if (d->used || !ExternPageRefMatches(*d, i, k, N)) continue;
            def = d.get();
            if (d->mode != wpAllRTFPages) {
                d->used = true;
                break;
            }
        }
        QObject* extern_ = def ? def->ExternPageRef : nullptr;
        QObject* watermark = def ? def->WatermarkRef : nullptr;
        // Width and side margins are taken together, as are height and the other two margins
        // below. A size of 0 keeps the page's own values for that direction.
        if (def && def->PageWidth > 0) {
            pw = def->PageWidth;
            ml = def->MarginLeft;
            mr = def->MarginRight;
        }
        if (def && def->PageHeight > 0) {
            ph = def->PageHeight;
            mt = def->MarginTop;
            mb = def->MarginBottom;
        }
        TColor color = FPaperColor;
        // The handler runs before the tests that end the loop, so it is also called for a position
        // that then gets no record.
        if (OnInitPage)
            OnInitPage(FHostControl, this, k, i, extern_, watermark, color, pw, ph, ml, mt, mr, mb);
        // The limit is compared with i, so inserted extra pages do not count towards it.
        if (PageMaxCount > 0 && i >= PageMaxCount) {
            PageOverflow = true;
            break;
        }
        // Past the last page, the loop goes on only for an extra page, to reach PageMinCount or to
        // fill a multiple of PageMultiplicator. Five pages with a multiplicator of 4 get padding
        // at i = 5, 6 and 7, and the loop ends at 8.
        if (i >= N && !extern_ && (PageMinCount <= 0 || i >= PageMinCount) &&
            (PageMultiplicator <= 1 || i % PageMultiplicator == 0))
            break;

        TWPRTFEnginePaintPages r;
        r.Color = color;
        r.ExternPageRef = extern_;
        r.WatermarkRef = watermark;
        // Objects of a definition stay the definition's.
        r.DontFreeExternPageRef = def && extern_ && extern_ == def->ExternPageRef;
        r.DontFreeWatermarkRef = def && watermark && watermark == def->WatermarkRef;
        // From here i is the page number counted from one, as RTFPageNr wants it. Padding pages
        // also advance i, but fail the test against N and keep the record's initial text values.
        if (!extern_) {
            ++i;
            if (i <= N) {
                const TWPVirtPage* page = block->GetAPage(i - 1);
                const int32_t xres = std::max(1, page->XPixelsPerInch());
                const int32_t yres = std::max(1, page->YPixelsPerInch());
                r.RTFPageNr = i;
                // The page is measured at its own resolution and the record is in screen pixels:
                // 600 at 300 per inch becomes 192 at 96.
                r.RTFTextHeight = MulDiv(page->LastPrintedYPos(), R, yres);
                r.LastPrintedYPos = r.RTFTextHeight - px(mt);
                // The totals stay in the page's resolution, unlike the record: heights below the
                // top margin are added up, and the widest page gives the width.
                FTextHeight += page->LastPrintedYPos() - MulDiv(mt, yres, 1440);
                FTextWidth = std::max(FTextWidth, page->LastPrintedXPos() - MulDiv(ml, xres, 1440));
            }
        }
        r.Width = px(pw);
        r.Height = px(ph);
        r.MarginLeft = px(ml);
        r.MarginTop = px(mt);
        r.MarginRight = px(mr);
        r.MarginBottom = px(mb);
        // The size in twips is kept beside the pixels, free of their rounding.
        r.WidthTw = pw;
        r.HeightTw = ph;
        r.Left = 0;
        // A provisional place, pages stacked without gaps or zoom; ReorderPaintPages() overwrites
        // all four edges.
        r.Top = running;
        r.Right = r.Width;
        r.Bottom = running + r.Height;
        running += r.Height;
        FPaintPagesHeight +=
            FLayoutMode > wplayShowManualPageBreaks ? r.Height : r.RTFTextHeight - r.MarginTop;
        _PaintPages.push_back(r);
        ++k;
        ++j;
        // Single-page mode stops after one row: with FPageColumns = 2, j reaches 3 after the
        // second record.
        if (FDisplayOnlyOnePage || (FSinglePageMode && j > FPageColumns)) break;
        if (j > FPageColumns) j = 1;
    }
    return k;
}

// Places the records in three steps: measure them unzoomed, choose the zoom and the pages per row,
// then set each rectangle. Returns the desktop height, which is the present one when there is no
// block or the call comes from inside itself.
int32_t TWPRTFEngineEdit::ReorderPaintPages() {
    TWPRTFDataBlock* block = DisplayedText();
    if (FInReorderPaintPages || !block) return FDeskHeight;
    FlagScope guard(FInReorderPaintPages);
    FDeskWidth = FDeskHeight = 0;
    const int32_t R = WPScreenResolution();
    auto px = [R](int32_t twips) { return MulDiv(twips, R, 1440); };
    const TWPLayoutMode mode = FLayoutMode;
    // The comparisons of modes here and below depend on the order of the TWPLayoutMode values.
    const bool strip = mode <= wplayShowManualPageBreaks;
    const bool gapLayout = mode == wplayPageGap || mode == wplayExtendedPageGap;
    int32_t xoff = px(FXOffset);
    const int32_t yoff = mode <= wpWordWrapView ? px(_NormalYOffset) : px(FYOffset);
    int32_t ygap = gapLayout ? px(FYPageGapBetween) : px(FYBetween);
    const int32_t xgap = px(FXBetween);
    const int32_t thumbW = px(FThumbWidth), thumbH = px(FThumbHeight);
    if (mode >= wplayShowManualPageBreaks &&
        (ViewOptions().contains(wpShowPageNRinGap) ||
         (mode == wpThumbNailView && ViewOptionsEx().contains(wpAutoThumbnailMode)))) {
        if (gapLayout)
            ygap = std::max(ygap, 19);
        else if (ygap < 32)
            ygap = 22;
    }

    const bool isBody = block->Kind() == wpIsBody;
    int32_t maxW = 0, maxH = 0;
    FPaintPagesHeight = 0;
    for (TWPRTFEnginePaintPages& p : _PaintPages) {
        p.Modes = {};
        int32_t w = 0, h = 0;
        if (strip) {
            w = p.Width - p.MarginLeft - p.MarginRight;
            if (isBody) {
                // A body page without a usable text height falls back to the page height less
                // twice the top margin.
                h = p.RTFTextHeight >= 0 ? p.RTFTextHeight - p.MarginTop
                                         : p.Height - 2 * p.MarginTop;
                p.Modes.insert(wpNoXMargins);
                p.Modes.insert(wpNoYMargins);
            } else {
                h = p.RTFTextHeight;
            }
            p.Modes.insert(wpUseTextHeight);
        } else if (gapLayout) {
            w = mode == wplayPageGap ? p.Width - p.MarginLeft - p.MarginRight : p.Width;
            if (mode == wplayPageGap) p.Modes.insert(wpNoXMargins);
            if (isBody) p.Modes.insert(wpNoYMargins);
            p.Modes.insert(wpUseTextHeight);
        } else if (mode == wplayShrunkenLayout) {
            w = p.Width;
            h = p.Height - 2 * p.MarginTop;
            p.Modes.insert(wpNoYMargins);
        } else {
            w = p.Width;
            h = p.Height;
        }
        maxW = std::max(maxW, w);
        maxH = std::max(maxH, h);
        FPaintPagesHeight += h;
    }

    // A window size not yet known takes that of the largest page, so the quotients below have
    // something to work with.
    if (FWindowWidth == 0) FWindowWidth = maxW;
    if (FWindowHeight == 0) FWindowHeight = maxH;
    FPageColumns = std::max(1, FPageColumns);
    FPageRows = std::max(1, FPageRows);
    // In this mode the placing loop decides by width where a row ends, so no fixed grid is used.
    if (FAutoZoom == wpAutoZoomAsManyAsPossibleInRow) FPageColumns = FPageRows = 1;
    if (FAutoZoom == wpAutoZoomAdjustColumnCount) {
        // A page that shrinks to nothing at this zoom, with no gap, would
        // divide by zero: one column then.
        const int32_t column = MulDiv(maxW, FZooming, 100) + xgap;
        if (mode >= wplayShrunkenLayout && mode <= wplayFullLayout && maxW > 0 && column > 0)
            FPageColumns = std::max(1, (FWindowWidth - xoff) / column);
        else
            FPageColumns = 1;
    }

    // What follows settles z, the zoom factor, and u, the number of pages in a row.
    const long double WW = FWindowWidth, WH = FWindowHeight;
    long double z = 1;
    int32_t u = 1;
    bool firstRight = false;
    // A quotient whose divisor is not positive does not limit the zoom.
    auto fit = [](long double num, long double den) { return den > 0 ? num / den : HUGE_VALL; };
    if (mode == wpDualPageView) {
        u = 2;
        if (maxW > 0 && maxH > 0) {
            // Two pages and the gap between them fill the window: (1640 - 2 * 10 - 20) / (2 * 800)
            // gives 1. Full-page zoom lets the height limit it further.
            z = (WW - 2 * xoff - xgap) / (2.0L * maxW);
            if (FAutoZoom == wpAutoZoomFullPage) z = std::min(z, fit(WH - 2 * yoff, maxH));
        }
        firstRight = !DualPageViewAlternate();
    } else if (mode == wpThumbNailView) {
        // t is how many thumbnails fit side by side: a window of 1000 with 190 wide thumbnails and
        // a gap of 10 takes 5. If not even one fits, a single page is shrunk to the window
        // instead.
        const long double t = thumbW + xgap > 0 ? (WW - xoff) / (thumbW + xgap) : 0;
        if (t >= 1) {
            u = int32_t(t);
            z = maxW == 0 ? 100 : (long double)thumbW / maxW;
        } else {
            u = 1;
            z = std::min(fit(WW - xoff, maxW + xgap), fit(WH - yoff, maxH + ygap));
        }
    } else if (mode == wplayFullLayout && FAutoZoom == wpAutoZoomFullPage) {
        u = FPageColumns;
        if (maxW > 0)
            z = std::min((WW - 2 * xoff) / maxW, fit(WH - 2 * yoff, (long double)FPageRows * maxH));
    } else {
        u = mode == wplayFullLayout ? FPageColumns : 1;
        if (maxW == 0)
            z = 1;
        else if (FAutoZoom == wpAutoZoomWidth)
            z = (WW - 3 * xoff) / ((long double)(maxW + xgap) * u);
        else if (FAutoZoom == wpAutoZoomFullPage)
            z = std::min((WW - 3 * xoff) / ((long double)(maxW + xgap) * u),
                         fit(WH - yoff, (long double)(maxH + ygap) * u));
        else
            z = FZooming < 1 ? 1 : FZooming / 100.0L;
    }
    // Written as a negation so that NaN is caught as well; a window smaller than its offsets also
    // ends here.
    if (!(z > 0) || z == HUGE_VALL) z = 0.001L;
    // The new zoom is stored before the handler is called, so the handler reads the new value.
    // Changes of up to 0.001 are stored without a call.
    if (std::fabs(CurrentZooming() - z) > 0.001L && OnChangeZooming) {
        SetCurrentZooming(z);
        OnChangeZooming(this);
    }
    SetCurrentZooming(z);

    const bool center = ViewOptions().contains(wpCenterPaintPages);
    // Half of the free width goes to the left: a window of 1000 with one page of 800 at zoom 0.5
    // starts at (1000 - 400) / 2 = 300.
    if (center && maxW > 0 && WW > z * u * (maxW + xgap))
        xoff = RoundHalfEven((WW - z * ((long double)u * maxW + (u - 1) * xgap)) / 2);

    int32_t x = xoff, y = yoff, c = 0, h = 0, a = 0;
    const bool tiles =
        FAutoZoom == wpAutoZoomAsManyAsPossibleInRow || FAutoZoom == wpAutoZoomHorizontalTiles;
    // The first page takes the right place of the first pair, so counting starts as if the left
    // one were filled.
    if (mode == wpDualPageView && firstRight) {
        c = 1;
        x += RoundHalfEven(maxW * z) + xgap;
    }
    const bool bodyLike = isBody || block->Kind() == wpIsLoadedBody;
    for (TWPRTFEnginePaintPages& p : _PaintPages) {
        p.LastPrintedYPos = RoundHalfEven(z * (p.RTFTextHeight - p.MarginTop));
        int32_t width = p.Width;
        p.RTFXOff = 0;
        if (p.Modes.contains(wpNoXMargins)) {
            // The page's content is shifted left by its margin, so that the text begins at the
            // record's edge: a margin of 96 at zoom 0.5 gives -48.
            p.RTFXOff = -RoundHalfEven(z * p.MarginLeft);
            width = p.Width - p.MarginLeft;
        }
        int32_t height = p.Height;
        if (p.Modes.contains(wpUseTextHeight))
            height = isBody ? p.RTFTextHeight - p.MarginTop : p.RTFTextHeight;
        else if (p.Modes.contains(wpNoYMargins))
            height = p.Height - p.MarginTop - p.MarginBottom;
        p.RTFYOff =
            bodyLike && p.Modes.contains(wpNoYMargins) ? -RoundHalfEven(z * p.MarginTop) : 0;
        int32_t E = int32_t(z * width), F = int32_t(z * height);
        if (mode == wpThumbNailView) {
            E = std::min(E, thumbW);
            F = std::min(F, thumbH);
        }
        // The row ends when this page would pass the window's edge; the next row starts below the
        // tallest page so far, which a holds.
        if (FAutoZoom == wpAutoZoomAsManyAsPossibleInRow && x + E > WW) {
            c = 1;
            x = xoff;
            y += a + ygap;
            a = 0;
        }
        a = std::max(a, F);
        p.Left = x;
        p.Right = x + E;
        p.Top = y;
        p.Bottom = y + F;
        // When centred, no offset is added on the right, as xoff is then half of the free width
        // and would widen the desktop.
        FDeskWidth = std::max(FDeskWidth, center ? p.Right : p.Right + xoff);
        if (p.Bottom > FDeskHeight) FDeskHeight = p.Bottom + yoff;
        if (mode <= wpWordWrapView) {
            y += F;
            FDeskHeight += 20;
        } else if (mode == wplayShowManualPageBreaks) {
            y += F + 1;
            FDeskHeight += 20;
        } else if (gapLayout) {
            y += F + ygap;
        } else {
            h = std::max(h, F);
            ++c;
            // Tiles advance by their own width. The grid below advances by the widest page, so
            // that columns line up even when page sizes differ, and each row is as high as its
            // tallest page.
            if (tiles) {
                x += E + xgap;
            } else if (c < u) {
                x += RoundHalfEven(maxW * z) + xgap;
            } else {
                x = xoff;
                y += h + ygap;
                h = 0;
                c = 0;
            }
        }
    }
    FDeskHeight += ygap;
    // The buffered picture shows the old places, so it is marked invalid before listeners are
    // told. The scrollbar event is held back while the document locks its focus values.
    _DBufferIsValid = false;
    BroadcastEvent(WPMSG_PaintPagesReordered);
    if (!(HasData() && RTFData()->_LockFocusValues)) BroadcastEvent(WPMSG_ScrollbarsNeedUpdate);
    return FDeskHeight;
}

} // namespace verbora

namespace verbora {

int32_t TWPRTFEnginePaint::TextWidth(int32_t Resolution) {
    // A Resolution of 0 returns the stored width unconverted. Otherwise 600 at a current
    // resolution of 300, asked for at 96, gives 192.
    if (Resolution == 0) return FTextWidth;
    return MulDiv(FTextWidth, Resolution, CurrentXPixelsPerInch());
}

int32_t TWPRTFEnginePaint::TextHeight(int32_t Resolution) {
    if (Resolution == 0) return FTextHeight;
    return MulDiv(FTextHeight, Resolution, CurrentXPixelsPerInch());
}

} // namespace verbora
