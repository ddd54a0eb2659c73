// Hit testing and screen geometry: window points to paint pages, document
// pages and text positions, and positions back to desktop points and screen
// rectangles. Window pixels are desktop pixels minus the scroll offsets;
// desktop pixels are page pixels scaled to the screen resolution and zoom.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "engine/model/text_style.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// In the default rounding mode of the C library halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4. The value must fit into 32 bits after rounding.
int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

bool IsHeaderOrFooter(const TWPRTFDataBlock* b) {
    return b && (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter);
}

// A loaded body counts as a body here, so that margins cut from the top of its pages are treated
// alike in the functions below.
bool IsBodyKind(const TWPRTFDataBlock* b) {
    return b && (b->Kind() == wpIsBody || b->Kind() == wpIsLoadedBody);
}

// The page of a block a frame shows: listed pages, else (page 0 of a block
// without a list) the block's standard page.
TWPVirtPage* PageOfBlock(TWPRTFDataBlock* block, int32_t nr) {
    if (!block) return nullptr;
    if (TWPVirtPage* p = block->GetAPage(nr)) return p;
    // A block of kind wpIsBody gets no standard page: while its page list is empty the answer is
    // null, and callers have to test for it.
    if (nr == 0 && block->_PageListCount() == 0 && block->Kind() != wpIsBody)
        return block->StandardPage();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Points to pages

int32_t TWPRTFEngineEdit::GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins) {
    // X and Y come in as window pixels. The scroll offsets turn them into desktop pixels, in which
    // the paint pages keep their edges.
    const int32_t y = Y + TopOffset();
    const int32_t x = X + LeftOffset();
    const int32_t n = PaintPageCount();
    // Set on each call, whether or not a page is hit: true when the point lies above the text area
    // of the first paint page.
    FFoundXYPageStart = n > 0 && y < _PaintPages[0].Top + _PaintPages[0].MarginTop;
    // In layouts below wplayPageGap, or on request, the height alone decides, so a point beside a
    // page still belongs to it.
    const bool ignoreX = UseMargins || FLayoutMode < wplayPageGap;
    int32_t result = -1;
    for (int32_t i = 0; i < n; ++i) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(i)];
        // Top and Left belong to the page, Bottom and Right do not, so two pages that touch never
        // both claim a point.
        if (p.Top <= y && y < p.Bottom && (ignoreX || (p.Left <= x && x < p.Right))) {
            result = i;
            break;
        }
    }
    // A point off the pages is given to a neighbour in three steps: the first page when it lies
    // above it, else a page at the same height whatever its x, else the first page that starts
    // further down. With pages at 0 to 100 and 110 to 210, y 105 gives page 1, while y 300 stays
    // at -1.
    if (result < 0 && FindNextPage && n > 0) {
        if (y < _PaintPages[0].Top) {
            result = 0;
        } else {
            for (int32_t i = n - 1; i >= 0 && result < 0; --i)
                if (_PaintPages[size_t(i)].Top <= y && y < _PaintPages[size_t(i)].Bottom)
                    result = i;
            for (int32_t i = 0; i < n && result < 0; ++i)
                if (_PaintPages[size_t(i)].Top > y) result = i;
        }
    }
    // On a hit X and Y are replaced by twips from the page's top left corner, with zoom taken out:
    // at 96 pixels per inch and zoom 2, a point 192 pixels right of Left gives 192 / 2 / 96 * 1440
    // = 1440, one inch. Without a hit they keep their window values.
    if (result >= 0) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(result)];
        const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
        const long double R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
        X = RoundHalfEven((x - p.Left) / z / R * 1440);
        Y = RoundHalfEven((y - p.Top) / z / R * 1440);
    }
    return result;
}

// The margin area is found from the twips that the other overload leaves in X and Y, so on success
// the caller gets those twips too. A displayed block that the document does not verify gives -1
// before the paint pages are read.
int32_t TWPRTFEngineEdit::GetPageAtXY(int32_t& X, int32_t& Y, TWPMouseMarginArea& marginarea,
                                      bool UseMargins) {
    marginarea = wpInsidePaintPage;
    TWPRTFDataBlock* shown = DisplayedText();
    if (!shown || !HasData() || !RTFData()->Verify(shown)) return -1;
    const int32_t result = GetPageAtXY(X, Y, false, UseMargins);
    if (result < 0) return result;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(result)];
    const int32_t R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    auto tw = [R](int32_t px) { return MulDiv(px, 1440, R); };
    // The margins of the paint page are screen pixels and serve only until the document page is
    // known; its own margins, already in twips, then replace them.
    int32_t top = tw(p.MarginTop), bottom = tw(p.MarginBottom);
    int32_t left = tw(p.MarginLeft), right = tw(p.MarginRight);
    int32_t height = p.HeightTw, width = p.WidthTw;
    const TWPVirtPage* page = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
    if (page) {
        top = page->PageMarginTop();
        bottom = page->PageMarginBottom();
        left = page->PageMarginLeft();
        right = page->PageMarginRight();
    }
    // The order settles the corners: above the top margin line the answer is wpTopMargin even when
    // X lies in the left margin as well. A point exactly on a margin line counts as inside. The
    // space after the text is tested last, so it is reported only between the margins.
    if (Y < top)
        marginarea = wpTopMargin;
    else if (Y > height - bottom)
        marginarea = wpBottomMargin;
    else if (X < left)
        marginarea = wpLeftMargin;
    else if (X > width - right)
        marginarea = wpRightMargin;
    else if (page && page->YPixelsPerInch() > 0 &&
             MulDiv(page->LastPrintedYPos(), 1440, page->YPixelsPerInch()) < Y)
        marginarea = wpAfterTextBody;
    return result;
}

// Unlike GetPageAtXY this returns pixels of the document page, not twips, and RTFPageNr counts
// from 0 while the paint pages count from 1. When null is returned, the reference arguments are
// unchanged.
TWPVirtPage* TWPRTFEngineEdit::GetRTFPageAtXY(int32_t& X, int32_t& Y, int32_t& PaintPage,
                                              int32_t& RTFPageNr, bool IgnoreX) {
    TWPRTFDataBlock* shown = DisplayedText();
    if (!shown) return nullptr;
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    const int32_t R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    const int32_t xres = CurrentXPixelsPerInch() > 0 ? CurrentXPixelsPerInch() : 600;
    const int32_t yres = CurrentYPixelsPerInch() > 0 ? CurrentYPixelsPerInch() : 600;
    const int32_t dx = X + LeftOffset(), dy = Y + TopOffset();
    const int32_t ygap = FLayoutMode >= wplayPageGap && FLayoutMode <= wplayExtendedPageGap
                             ? MulDiv(FYPageGapBetween, R, 1440)
                             : MulDiv(FYBetween, R, 1440);
    // The first pass wants a point on the page itself. The second, run only with IgnoreX, drops
    // the test of x and lets a page reach up over the gap before it: with Top 500 and a gap of 20,
    // y 485 belongs to that page.
    for (int pass = 0; pass < (IgnoreX ? 2 : 1); ++pass) {
        for (int32_t k = 0; k < PaintPageCount(); ++k) {
            const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
            const TWPVirtPage* dp = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
            // Each paint page starts again from the desktop point, because the margins added below
            // belong to that one page.
            int32_t x = dx, y = dy;
            if (dp && p.Modes.contains(wpNoXMargins))
                x += RoundHalfEven(dp->marginleft() * (long double)R / xres / z);
            if (dp && p.Modes.contains(wpNoYMargins) && IsBodyKind(shown))
                y += RoundHalfEven(dp->margintop() * (long double)R / yres / z);
            const int32_t top = pass == 0 ? p.Top : p.Top - ygap;
            if (y < top || y >= p.Bottom) continue;
            if (pass == 0 && (x < p.Left || x >= p.Right)) continue;
            // A paint page without a document page ends the search; the remaining pages are not
            // tried.
            if (p.RTFPageNr <= 0 || p.RTFPageNr > shown->_PageListCount()) return nullptr;
            TWPVirtPage* page = shown->GetAPage(p.RTFPageNr - 1);
            PaintPage = k;
            RTFPageNr = p.RTFPageNr - 1;
            // At 96 pixels per inch, zoom 1 and a page of 600 pixels per inch, a point 96 pixels
            // right of Left becomes 600.
            X = RoundHalfEven((x - p.Left) / z / R * page->XPixelsPerInch());
            Y = RoundHalfEven((y - p.Top) / z / R * page->YPixelsPerInch());
            return page;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The hit test

bool TWPRTFEngineEdit::GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                          TWPRTFDataBlock*& aRTFData, TParagraph*& par,
                                          int32_t& pos_in_par, TWPFrameBorder& FrameBorder,
                                          TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement,
                                          TWPPageHoverRects*& PageHoverLink, bool XYAsTwips,
                                          TWPRTFPositionAtXYModes Modes) {
    // 1. Everything reset.
    aRTFData = nullptr;
    // The return value speaks of text only. On false, TextObject, SizerElement or PageHoverLink
    // may still name what was hit, so a caller has to look at them too.
    par = nullptr;
    pos_in_par = 0;
    FrameBorder = {};
    TextObject = nullptr;
    SizerElement = wpSizerNone;
    PageHoverLink = nullptr;
    // These two are members that outlive the call, so they are reset before the first return;
    // otherwise the answer for an earlier point would remain.
    FXAtLineEnd = false;
    _FindLineXYBelowText = false;
    if (!HasData()) return false;
    TWPRTFDataCursor* cur = Cursor();
    TWPRTFDataBlock* shown = DisplayedText();
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    // From here on a non-null block means text in a frame on the page, such as a header, and never
    // the displayed text itself.
    if (block == shown) block = nullptr;
    const int32_t R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    const int32_t xres = CurrentXPixelsPerInch() > 0 ? CurrentXPixelsPerInch() : 600;
    // About four and a half screen pixels, in layout pixels: at 600 and 96 pixels per inch 9
    // becomes 56, and half of that is 28.
    const int32_t tolerance = MulDiv(9, xres, R) / 2;

    // 2. Points off the pages: the images painted on the desktop, compared
    // in layout pixels (both directions at the horizontal resolution, as
    // their sizes are kept).
    if (PaintPageNr < 0 && Modes.contains(wpLocateDisplacedImages)) {
        const int32_t px = MulDiv(X, xres, R), py = MulDiv(Y, xres, R);
        for (const TWPVirtPageImage* img : FDesktopImages) {
            if (!img) continue;
            const int32_t ix = MulDiv(img->screenx, xres, R), iy = MulDiv(img->screeny, xres, R);
            if (px >= ix && px < ix + img->w && py >= iy && py < iy + img->h) {
                // The first listed image under the point wins. The function returns false even
                // then, so TextObject alone tells of the hit.
                TextObject = img->textobj;
                break;
            }
        }
        return false;
    }
    // 3. Only a listed paint page that shows an existing document page.
    if (PaintPageNr < 0 || PaintPageNr >= PaintPageCount() || !shown) return false;
    const TWPRTFEnginePaintPages& pp = _PaintPages[size_t(PaintPageNr)];
    if (pp.RTFPageNr <= 0 || pp.RTFPageNr > shown->_PageListCount()) return false;
    TWPVirtPage* page = shown->GetAPage(pp.RTFPageNr - 1);
    if (!page) return false;
    // Twips can be converted only now, since the resolution belongs to the page just found; the
    // steps below expect pixels of that page.
    if (XYAsTwips) {
        X = MulDiv(X, page->XPixelsPerInch(), 1440);
        Y = MulDiv(Y, page->YPixelsPerInch(), 1440);
    }

    // 4. The block of the cursor, or the block under the point when it has
    // priority.
    TWPVirtPage* blockPage = nullptr;
    // The place of the block's frame on the page. X - X2 and Y - Y2 are the point as the block's
    // own page sees it.
    int32_t X2 = 0, Y2 = 0;
    if (block || Modes.contains(wpRTFData_HasPriority)) {
        // Normally the block of the cursor stays in charge wherever the point is. With priority
        // the framed block under the point takes over, whatever its kind; during a cursor move
        // this happens only between headers and footers.
        if (FInMoveCursor || Modes.contains(wpRTFData_HasPriority)) {
            // The search gets copies, because X and Y are still needed as page coordinates further
            // down.
            int32_t fx = X, fy = Y;
            if (TWPVirtPageRTFDataFrame* f = page->FindRTFDataXYRecursive(fx, fy)) {
                if (!f->RTFData) return false;
                if (Modes.contains(wpRTFData_HasPriority) ||
                    (IsHeaderOrFooter(block) && IsHeaderOrFooter(f->RTFData)))
                    block = f->RTFData;
            }
        }
        if (block == shown) block = nullptr;
        if (block) {
            int32_t ox = 0, oy = 0;
            if (TWPVirtPageRTFDataFrame* bf = page->FindRTFData(block, ox, oy)) {
                X2 = ox;
                Y2 = oy;
                blockPage = PageOfBlock(block, bf->SelectedPage);
            }
            // A block that has no page on this document page is dropped, and the steps below then
            // test the displayed text.
            if (!blockPage) block = nullptr;
        }
    }

    // 5. The margins the paint page cut away are added back.
    if (!Modes.contains(wpCoordProcessedBy_GetRTFPageAtXY) && !blockPage) {
        // GetRTFPageAtXY has already added the margins to points it processed; doing it again
        // would shift them twice. At 96 and 600 pixels per inch a left margin of 96 screen pixels
        // adds 600.
        if (pp.Modes.contains(wpNoXMargins))
            X += RoundHalfEven(pp.MarginLeft * (long double)xres / R);
        if (pp.Modes.contains(wpNoYMargins) && IsBodyKind(shown)) {
            const int32_t yres = CurrentYPixelsPerInch() > 0 ? CurrentYPixelsPerInch() : 600;
            Y += RoundHalfEven(pp.MarginTop * (long double)yres / R);
        }
    }

    // 6. The handles of the selected object.
    TWPTextObj* selected = cur ? cur->SelectedObject() : nullptr;
    // Handles are tested before images and text, which lie beneath them, and only on the paint
    // page for which the rectangles were kept.
    if (selected && FSizerRectsOnPage == PaintPageNr) {
        // The enumerator serves as the index into FSizerRects, so the order from wpSizerTopLeft to
        // wpSizerLeft must match the order in which the rectangles are stored.
        for (int32_t h = wpSizerTopLeft; h <= wpSizerLeft && h < int32_t(FSizerRects.size()); ++h) {
            const QRect& r = FSizerRects[size_t(h)];
            if (r.isNull()) continue;
            // Each handle is enlarged by the tolerance. On a small object the enlarged handles can
            // overlap, and the lowest enumerator then wins.
            if (!r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(X, Y)) continue;
            TextObject = selected;
            SizerElement = TWPPaintSizerRects(h);
            switch (SizerElement) {
            case wpSizerTopLeft:
                FrameBorder = {wpLineLeft};
                break;
            case wpSizerTop:
            case wpSizerBottom:
                FrameBorder = {wpLineMiddleH};
                break;
            case wpSizerTopRight:
                FrameBorder = {wpLineRight};
                break;
            case wpSizerRight:
            case wpSizerLeft:
                FrameBorder = {wpLineMiddleV};
                break;
            case wpSizerBottomRight:
                FrameBorder = {wpLineRight, wpLineBottom};
                break;
            case wpSizerBottomLeft:
                FrameBorder = {wpLineLeft, wpLineBottom};
                break;
            default:
                break;
            }
            return false;
        }
    }

    // 7. Images and links over the text.
    TWPVirtPageImage* image = nullptr;
    TWPPageHoverRects* link = nullptr;
    if (blockPage) {
        // The page of the framed block is asked first, with the point relative to it. If it has
        // neither an image nor a link there, the displayed page is asked too, but only its link is
        // kept.
        blockPage->FindImageOrLink(this, X - X2, Y - Y2, image, link, tsTRUE, false);
        if (!image && !link) {
            page->FindImageOrLink(this, X, Y, image, link, tsTRUE, false);
            image = nullptr; // an image of the displayed block is not the cursor block's
        }
    } else {
        page->FindImageOrLink(this, X, Y, image, link, tsTRUE,
                              Modes.contains(wpLocateObjectsLinkedInOtherLayers));
    }
    // A link or image does not end the test: the text position is still looked for, so a caller
    // can receive both.
    if (link) PageHoverLink = link;
    if (image) TextObject = image->textobj;

    // 8. Table borders.
    {
        TWPVirtPage* bp = blockPage ? blockPage : page;
        const int32_t bx = blockPage ? X - X2 : X, by = blockPage ? Y - Y2 : Y;
        int32_t lineNr = bp->FindTableBorderXY(bx, by, FrameBorder, true, EditOptions(),
                                               double(CurrentZooming()));
        // With this option the bottom left corner also counts as the bottom border, which leads to
        // the last row below instead of the table's start.
        if (EditOptionsEx().contains(wpIgnoreSingleCellSelection) &&
            FrameBorder.contains(wpLineBottomLeft))
            FrameBorder.insert(wpLineBottom);
        // When clicks must not enter a header or footer, the hit is moved to the displayed page:
        // its first line for a header, its last for a footer. For a footer on a page without lines
        // this gives -1, and no line is read.
        if (!image && block &&
            ((block->Kind() == wpIsHeader && EditOptionsEx2().contains(wpDontEnterHeaderOnClick)) ||
             (block->Kind() == wpIsFooter &&
              EditOptionsEx2().contains(wpDontEnterFooterOnClick)))) {
            bp = page;
            lineNr = block->Kind() == wpIsHeader ? 0 : page->LineCount() - 1;
        }
        const TWPVirtPageImageLineRef* bl = lineNr >= 0 ? bp->LineAt(lineNr) : nullptr;
        if (bl && bl->Par) {
            // With the locking option a protected table is not returned from here. FrameBorder
            // keeps what was found, and the test goes on to the text lines.
            bool isProtected = false;
            if (EditOptionsEx().contains(wpLockResizeOfProptectedTables))
                isProtected = !IsProtected(bl->Par, 0, false).empty();
            if (!isProtected) {
                par = bl->Par;
                // A hit on the bottom border stands for the end of the table: its last child and
                // the end of that paragraph. The other borders give position 0.
                if (FrameBorder.contains(wpLineBottom) && par->ChildPar()) par = par->LastChild();
                pos_in_par = FrameBorder.contains(wpLineBottom) ? par->CharCount : 0;
                aRTFData = bp->RTFData();
                // The line index refers to the page that was searched, which can be the framed
                // block's, while the page number is that of the paint page.
                _LastXYLineNr = lineNr;
                _LastXYLinePageNr = PaintPageNr;
                return true;
            }
        }
        // The later steps add their own flags to the same set, so border flags without a line must
        // not remain in it.
        if (lineNr < 0) FrameBorder = {};
    }

    // 9. The line: strict first, then lenient (x ignored, a little above or
    // below counts).
    TWPVirtPage* lp = blockPage ? blockPage : page;
    int32_t lx = blockPage ? X - X2 : X, ly = blockPage ? Y - Y2 : Y;
    bool lenient = false;
    // With a framed block the order is: strict in the block, strict on the page, lenient on the
    // page, lenient in the block. Exact hits in either text thus come before a guess. The index in
    // `line` is valid for lp alone, which is why lp, lx and ly change together.
    int32_t line = lp->FindLineXY(lx, ly, false);
    if (line < 0 && blockPage) {
        line = page->FindLineXY(X, Y, false);
        if (line < 0) {
            line = page->FindLineXY(X, Y, true);
            lenient = line >= 0;
        }
        if (line >= 0) {
            lp = page;
            lx = X;
            ly = Y;
        } else {
            line = blockPage->FindLineXY(lx, ly, true);
            lenient = line >= 0;
        }
    } else if (line < 0) {
        line = page->FindLineXY(X, Y, true);
        lenient = line >= 0;
    }
    // A lenient hit first counts as the line's end; step 11 takes that back when the point is near
    // the start of the line.
    if (lenient) FXAtLineEnd = true;
    if (line < 0) {
        if (!TextObject)
            if (TWPVirtPageImage* under = lp->ImageUnderText()) TextObject = under->textobj;
        // Without a hit lp is still the block's page if there is one, so the flag describes that
        // page and not the displayed one.
        _FindLineXYBelowText = lp->FindLineXYBelowText();
    }

    // 10. A frame of the cursor's block under the point.
    if (line < 0 && cur) {
        int32_t fx = X, fy = Y;
        TWPVirtPageRTFDataFrame* f = page->FindRTFDataXYRecursive(fx, fy);
        // Only the frame of the cursor's own block is accepted, and only with a strict hit. fx and
        // fy go to its page as the search left them, so they replace lx and ly together with lp.
        if (f && f->RTFData && f->RTFData == cur->RTFData() && f->RTFData != shown) {
            if (TWPVirtPage* sub = PageOfBlock(f->RTFData, f->SelectedPage)) {
                const int32_t l = sub->FindLineXY(fx, fy, false);
                if (l >= 0) {
                    line = l;
                    lp = sub;
                    lx = fx;
                    ly = fy;
                    lenient = false;
                    FXAtLineEnd = false;
                }
            }
        }
    }

    // 11. The position on the line.
    if (line >= 0) {
        const TWPVirtPageImageLineRef& L = *lp->LineAt(line);
        if (L.Par) {
            par = L.Par;
            aRTFData = lp->RTFData();
            if (par->ParagraphType() != wpIsSTDPar) FrameBorder.insert(wpNoStandardPar);
            // Less than 10 layout pixels from the start of the line, or left of it, the caret
            // belongs to the beginning.
            if (lx - L.x < 10) FXAtLineEnd = false;
            // The count must not exceed the stored characters, as it bounds the reads of CharItem
            // below. Cutting it changes the text, so the change is announced in both ways.
            if (par->CharCount > int32_t(par->CharItem.size())) {
                par->CharCount = int32_t(par->CharItem.size());
                TParagraph::TextChanged();
                NoteTextChangeOf(par);
            }
            const int32_t lin = L.LineNr;
            // A line number that the paragraph no longer has gives the end of the paragraph
            // instead of reading past its lines.
            if (lin >= par->LineCount()) {
                pos_in_par = par->CharCount;
            } else {
                int32_t pos = par->LineOffset(lin);
                // A line that begins with a line feed has nothing to measure, so the position
                // stays at its start.
                if (pos >= 0 && pos < par->CharCount && par->CharItem[size_t(pos)] != kLineFeed) {
                    bool found = false;
                    // The distance from where the text starts, without the line's own indent. If
                    // no character is found for a positive distance, the point lies beyond the
                    // text, and step 12 may then look for an image there.
                    const int32_t relx = lx - L.x - L.txoff;
                    pos = par->LinePosFromX(lin, relx, found);
                    if (!found && relx > 0) {
                        FrameBorder.insert(wpLineSmallerThanX);
                        FXAtLineEnd = true;
                    }
                    // A position just after a line feed would put the caret on the next line. When
                    // the point is right of the feed, it goes back in front of it: in "ab" plus a
                    // line feed, 3 becomes 2.
                    if (pos > par->LineOffset(lin) && pos <= par->CharCount &&
                        par->CharItem[size_t(pos - 1)] == kLineFeed) {
                        int32_t w = 0;
                        const int32_t lfx =
                            par->LineXFromPos(lin, pos - 1 - par->Lines[size_t(lin)].CharStart, w);
                        if (lfx < relx) --pos;
                    }
                }
                pos_in_par = pos;
            }
            if (lenient) {
                if (lx > L.x) {
                    FrameBorder.insert(wpClickRightMargin);
                    const int32_t p = pos_in_par;
                    // Reads outside the paragraph give 0, which is neither a space nor a line
                    // feed, so the tests below need no bounds of their own.
                    auto ch = [par](int32_t i) {
                        return i >= 0 && i < par->CharCount ? par->CharItem[size_t(i)]
                                                            : char16_t(0);
                    };
                    // Beside a line the caret should stay on it, not at the start of the next. In
                    // "ab cd" broken after the space, position 3 becomes 2. A run of several
                    // spaces is left alone.
                    if (p > 0 && ch(p - 1) == kLineFeed)
                        --pos_in_par;
                    else if (p > 0 && ch(p - 1) == kSpace && ch(p) != kSpace && ch(p - 2) != kSpace)
                        --pos_in_par;
                    if (cur) cur->_ShowCAtLineEnd = true;
                } else {
                    FrameBorder.insert(wpClickLeftMargin);
                }
            }
            // An object found earlier, as an image or by other means, keeps precedence over the
            // one at the text position.
            if (!TextObject) TextObject = par->GetObjectRef(pos_in_par);
        }
    }

    // 12. Images behind the text, beyond a line's end or where no line is.
    if (!image && (FrameBorder.contains(wpLineSmallerThanX) || !par)) {
        // An image behind the text wins over the mere end of a line. Clearing par makes the
        // function return false, so the caller sees an object and no text; aRTFData and pos_in_par
        // keep what the line gave them.
        if (TWPVirtPageImage* under = lp->FindImageXY(lx, ly, tsFALSE)) {
            TextObject = under->textobj;
            par = nullptr;
        }
    }

    // 13.
    if (pos_in_par < 0) throw EWPException(QString::fromLatin1(WPMsgPosInParNegative));
    return par != nullptr;
}

// The point goes from window pixels to twips in GetPageAtXY and from there to pixels of the
// document page. The line search is lenient, so a point beside a line still finds it. Lines of the
// displayed page are searched, not framed blocks.
bool TWPRTFEngineEdit::GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar,
                                  bool XNotImportant, bool FindNextPage) {
    (void)XNotImportant;
    par = nullptr;
    posinpar = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    const int32_t k = GetPageAtXY(X, Y, FindNextPage, false);
    if (k < 0 || !shown) return false;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
    if (p.RTFPageNr <= 0 || p.RTFPageNr > shown->_PageListCount()) return false;
    TWPVirtPage* page = shown->GetAPage(p.RTFPageNr - 1);
    int32_t x = MulDiv(X, page->XPixelsPerInch(), 1440);
    int32_t y = MulDiv(Y, page->YPixelsPerInch(), 1440);
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    if (p.Modes.contains(wpNoXMargins)) x += RoundHalfEven(page->marginleft() / z);
    if (p.Modes.contains(wpNoYMargins) && IsBodyKind(shown))
        y += RoundHalfEven(page->margintop() / z);
    const int32_t line = page->FindLineXY(x, y, true);
    const TWPVirtPageImageLineRef* L = line >= 0 ? page->LineAt(line) : nullptr;
    if (!L || !L->Par) return false;
    par = L->Par;
    bool found = false;
    // For a line the paragraph no longer has, the end of the paragraph is returned.
    posinpar = L->LineNr < par->LineCount()
                   ? par->LinePosFromX(L->LineNr, x - L->x - L->txoff, found)
                   : par->CharCount;
    return true;
}

// ---------------------------------------------------------------------------
// Positions to pages and points

int32_t TWPRTFEngineEdit::GetPageWithPar(TParagraph* par, int32_t pos_in_par) {
    TWPRTFDataBlock* rtfdata = nullptr;
    int32_t rtfpagenr = -1;
    return GetPageWithParEx(par, pos_in_par, rtfdata, rtfpagenr);
}

int32_t TWPRTFEngineEdit::GetPageWithPar(TParagraph* par, int32_t pos_in_par,
                                         TWPRTFDataBlock*& rtfdata) {
    int32_t rtfpagenr = -1;
    return GetPageWithParEx(par, pos_in_par, rtfdata, rtfpagenr);
}

// Returns the index of the paint page, while rtfpagenr is the page of the displayed block counted
// from 0. On success the members FRTFDataXOff, FRTFDataYOff and FRTFDataLayerPageNr belong to the
// answer: callers read them afterwards, and the next call overwrites them. After -1 they can be
// left from an earlier position.
int32_t TWPRTFEngineEdit::GetPageWithParEx(TParagraph* par, int32_t pos_in_par,
                                           TWPRTFDataBlock*& rtfdata, int32_t& rtfpagenr) {
    rtfdata = nullptr;
    rtfpagenr = -1;
    TWPRTFDataBlock* shown = DisplayedText();
    TWPRTFDataBlock* block = BlockOf(par);
    const int32_t n = PaintPageCount();
    if (!par || !block || !shown || n == 0) return -1;
    if (block != shown) {
        const int32_t lin = par->LineOfPos(pos_in_par, false);
        // The page within the framed block on which the line stands, at least 0 even if the line
        // has no page yet.
        const int32_t layerPage =
            std::max(0, lin >= 0 && lin < par->LineCount() ? par->Lines[size_t(lin)].PageNum
                                                           : par->LinePageNr(lin));
        // A header appears on many pages, so the search starts at the page last used for the body
        // and wraps around: with 5 pages and start 3 the order is 3, 4, 0, 1, 2.
        const int32_t start = std::clamp(FLastBodyPaintPage, 0, n - 1);
        // The first pass wants a frame that shows the very page of the line. The second accepts
        // whichever page frames the block, and FRTFDataLayerPageNr then names the page that frame
        // shows, which need not hold the line.
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t step = 0; step < n; ++step) {
                const int32_t k = (start + step) % n;
                const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
                TWPVirtPage* page = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
                if (!page) continue;
                int32_t ox = 0, oy = 0;
                TWPVirtPageRTFDataFrame* f = page->FindRTFData(block, ox, oy);
                if (!f || (pass == 0 && f->SelectedPage != layerPage)) continue;
                FRTFDataXOff = ox;
                FRTFDataYOff = oy;
                FRTFDataLayerPageNr = f->SelectedPage;
                rtfdata = block;
                rtfpagenr = p.RTFPageNr - 1;
                return k;
            }
        }
        return -1;
    }
    // A paragraph without lines of its own (a table or row) is shown where
    // the paragraphs before it are.
    while (par->LineCount() == 0 && par->prev() && par->prev()->LineCount() == 0)
        par = par->prev();
    // The paragraph before the tables and rows has lines, and its end is the nearest place that is
    // really laid out.
    if (par->LineCount() == 0 && par->prev()) {
        par = par->prev();
        pos_in_par = par->CharCount;
    }
    // The line's own page: a paragraph may run over a page break.
    const int32_t lin = par->LineOfPos(pos_in_par, false);
    const int32_t docPage =
        lin >= 0 && lin < par->LineCount() ? par->Lines[size_t(lin)].PageNum : par->LinePageNr(lin);
    if (docPage < 0) return -1;
    FRTFDataXOff = FRTFDataYOff = 0;
    FRTFDataLayerPageNr = docPage;
    // The list usually starts at the first page and holds document pages
    // only: the guess is then right at once.
    if (docPage < n && _PaintPages[size_t(docPage)].RTFPageNr == docPage + 1) {
        rtfdata = shown;
        rtfpagenr = docPage;
        return docPage;
    }
    for (int32_t k = 0; k < n; ++k)
        if (_PaintPages[size_t(k)].RTFPageNr == docPage + 1) {
            rtfdata = shown;
            rtfpagenr = docPage;
            return k;
        }
    // With a single page on display the wanted one may be missing from the list. The engines of
    // the document are then notified with the paragraph, but this call still answers -1.
    if (FSwitchPathFocusIfNeeded && FDisplayOnlyOnePage && RTFData())
        RTFData()->BroadcastToEngines(1017, par);
    return -1;
}

int32_t TWPRTFEngineEdit::GetPageWithSelectionStart() {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur) return -1;
    int32_t pos = 0;
    // Without a selection the cursor stands for both ends, so this function and
    // GetPageWithSelectionEnd then give the same page.
    TParagraph* par = cur->IsSelected() ? cur->GetBlockStart(pos) : cur->active_paragraph;
    if (!cur->IsSelected()) pos = cur->active_posinpar;
    return GetPageWithPar(par, pos);
}

int32_t TWPRTFEngineEdit::GetPageWithSelectionEnd() {
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (!cur) return -1;
    int32_t pos = 0;
    TParagraph* par = cur->IsSelected() ? cur->GetBlockEnd(pos) : cur->active_paragraph;
    if (!cur->IsSelected()) pos = cur->active_posinpar;
    return GetPageWithPar(par, pos);
}

// The page is a document page of the displayed block counted from 0, not a paint page.
bool TWPRTFEngineEdit::GetFirstParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar) {
    par = nullptr;
    posinpar = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    TWPVirtPage* vp = shown ? shown->GetAPage(page) : nullptr;
    if (!vp) return false;
    TParagraph* p = nullptr;
    int32_t lin = 0;
    if (vp->FindFirstTextLine(p, lin) < 0 || !p) return false;
    par = p;
    // The start of the line, not of the paragraph: a paragraph that continues from the page before
    // gives a position in its middle.
    posinpar = p->LineOffset(lin);
    return true;
}

bool TWPRTFEngineEdit::GetLastParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar) {
    par = nullptr;
    posinpar = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    TWPVirtPage* vp = shown ? shown->GetAPage(page) : nullptr;
    if (!vp) return false;
    const int32_t i = vp->FindLastTextLine();
    const TWPVirtPageImageLineRef* L = i >= 0 ? vp->LineAt(i) : nullptr;
    if (!L || !L->Par) return false;
    par = L->Par;
    if (L->LineNr < par->LineCount()) {
        const TLine& tl = par->Lines[size_t(L->LineNr)];
        // The end of the last line, kept within the text: a line from 40 with length 25 in a
        // paragraph of 60 characters gives 60.
        posinpar = std::min(par->CharCount, tl.CharStart + tl.CharPLen);
    } else {
        posinpar = par->CharCount;
    }
    return true;
}

// Gives the page's corner in desktop pixels, without taking off the scroll offsets. The first
// paint page that shows the document page wins.
bool TWPRTFEngineEdit::GetXYOfRTFPage(TWPRTFDataBlock* aRTFData, int32_t RTFPageNr, int32_t& x,
                                      int32_t& y) {
    x = y = 0;
    if (!aRTFData || aRTFData != DisplayedText()) return false;
    for (const TWPRTFEnginePaintPages& p : _PaintPages)
        if (p.RTFPageNr == RTFPageNr + 1) {
            x = p.Left;
            y = p.Top;
            return true;
        }
    return false;
}

namespace {

// A text position on its page: paint page, document (or layer) page and
// the point in that page's pixels.
struct PagePoint {
    int32_t k = -1;
    TWPVirtPage* vp = nullptr;
    int32_t x = 0, y = 0;
    bool other = false; // a block framed on the page, not the displayed one
};

// Shared by the two functions below, which differ only in the units they return. `out` is written
// at the end, after each check has passed. For a framed block the offsets of the frame are not
// included; they stay in the members of the engine that GetPageWithParEx set.
bool LocatePosition(TWPRTFEngineEdit& e, TParagraph* par, int32_t pos_in_par,
                    TWPGetXYPositionAtRTFModes Mode, PagePoint& out) {
    if (e.CurrentXPixelsPerInch() <= 0 || e.CurrentYPixelsPerInch() <= 0 || !par) return false;
    TWPRTFDataBlock* shown = e.DisplayedText();
    TWPRTFDataBlock* rtfdata = nullptr;
    int32_t rtfpage = -1;
    int32_t k = e.GetPageWithParEx(par, pos_in_par, rtfdata, rtfpage);
    if (k < 0 || par->LineCount() == 0) return false;
    const bool other = rtfdata != shown;
    const int32_t lin = par->LineOfPos(std::clamp(pos_in_par, 0, par->CharCount), false);
    auto pageOf = [&](int32_t paintPage) -> TWPVirtPage* {
        // A framed block has one page here, the one GetPageWithParEx just noted, whatever paint
        // page is passed.
        if (other) return PageOfBlock(rtfdata, e.FRTFDataLayerPageNr);
        const TWPRTFEnginePaintPages& p = e._PaintPages[size_t(paintPage)];
        return p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
    };
    TWPVirtPage* vp = pageOf(k);
    int32_t lineIdx = vp ? vp->LineNrFromParLin(par, lin) : -1;
    if (lineIdx < 0 && !other) {
        // The lines of the paragraph and those of the pages can disagree about a page break. The
        // following paint page is tried first, then the one before.
        for (int32_t alt : {k + 1, k - 1}) {
            if (alt < 0 || alt >= e.PaintPageCount()) continue;
            TWPVirtPage* ap = pageOf(alt);
            const int32_t li = ap ? ap->LineNrFromParLin(par, lin) : -1;
            if (li >= 0) {
                k = alt;
                vp = ap;
                lineIdx = li;
                break;
            }
        }
    }
    // The page and the line record must name the paragraph; a stale layout
    // gives no point.
    if (!vp || lineIdx < 0) return false;
    const TWPVirtPageImageLineRef& L = *vp->LineAt(lineIdx);
    if (L.Par != par) return false;
    int32_t w = 0;
    // LineXFromPos counts from the start of the line, and w receives the width that
    // wpRightPosition adds to reach the right side of the character.
    const int32_t cx = par->LineXFromPos(lin, pos_in_par - par->Lines[size_t(lin)].CharStart, w);
    out.x = L.x + L.txoff + cx;
    if (Mode.contains(wpRightPosition)) out.x += w;
    out.y = L.Y;
    // If both flags are set the base line wins; with neither, y is the top of the line.
    if (Mode.contains(wpUseBaseline))
        out.y += L.tybase;
    else if (Mode.contains(wpUseBottomLine))
        out.y += L.h;
    out.k = k;
    out.vp = vp;
    out.other = other;
    return true;
}

} // namespace

// Returns desktop pixels, or window pixels when wpCalcScrolling is set. On failure the paint page
// is -1 and the point is 0, 0.
bool TWPRTFEngineEdit::GetXYPositionAtRTF(TWPRTFDataBlock* aRTFData, TParagraph* par,
                                          int32_t pos_in_par, int32_t& PaintPageNr, int32_t& X,
                                          int32_t& Y, TWPGetXYPositionAtRTFModes Mode) {
    (void)aRTFData;
    PaintPageNr = -1;
    X = Y = 0;
    PagePoint pt;
    if (!LocatePosition(*this, par, pos_in_par, Mode, pt)) return false;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(pt.k)];
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    const long double R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    // The frame offset is brought to screen pixels before it is added, so that zoom then applies
    // to offset and position alike.
    const long double offx =
        pt.other ? MulDiv(FRTFDataXOff, int32_t(R), CurrentXPixelsPerInch()) : 0;
    const long double offy =
        pt.other ? MulDiv(FRTFDataYOff, int32_t(R), CurrentYPixelsPerInch()) : 0;
    // Zoom scales the distance within the page but not the page's corner: 600 page pixels at 600
    // per inch are 96 screen pixels, or 144 at zoom 1.5, and Left is added after that.
    X = RoundHalfEven((offx + pt.x / (long double)pt.vp->XPixelsPerInch() * R) * z) + p.Left +
        p.RTFXOff;
    Y = RoundHalfEven((offy + pt.y / (long double)pt.vp->YPixelsPerInch() * R) * z) + p.Top +
        p.RTFYOff;
    if (Mode.contains(wpCalcScrolling)) {
        X -= LeftOffset();
        Y -= TopOffset();
    }
    PaintPageNr = pt.k;
    return true;
}

bool TWPRTFEngineEdit::GetXYPositionAtRTFTW(TWPRTFDataBlock* aRTFData, TParagraph* par,
                                            int32_t pos_in_par, int32_t& PaintPageNr, int32_t& X,
                                            int32_t& Y, TWPGetXYPositionAtRTFModes Mode,
                                            bool IncludeMargins) {
    (void)aRTFData;
    PaintPageNr = -1;
    X = Y = 0;
    PagePoint pt;
    if (!LocatePosition(*this, par, pos_in_par, Mode, pt)) return false;
    const int32_t xres = pt.vp->XPixelsPerInch(), yres = pt.vp->YPixelsPerInch();
    // Here the frame offset is added as it stands, in layout pixels, before the sum is turned into
    // twips.
    int32_t x = pt.x + (pt.other ? FRTFDataXOff : 0);
    const int32_t y = pt.y + (pt.other ? FRTFDataYOff : 0);
    // A paragraph of one character has its end right of that character.
    if (par->CharCount == 1 && pos_in_par == 1 && par->XFromPosInPar(1) == 0 &&
        !par->CharPos.empty())
        x += par->CharPos[0].Width;
    X = MulDiv(x, 1440, xres);
    Y = MulDiv(y, 1440, yres);
    // Without margins the point is counted from the corner of the text area, so a position inside
    // a margin, as in a header, can be negative. The margins are those of the displayed page, also
    // for a framed block.
    if (!IncludeMargins) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(pt.k)];
        TWPRTFDataBlock* shown = DisplayedText();
        const TWPVirtPage* page =
            p.RTFPageNr > 0 && shown ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
        if (page) {
            X -= page->PageMarginLeft();
            Y -= page->PageMarginTop();
        }
    }
    PaintPageNr = pt.k;
    return true;
}

// The object's image is looked for on up to three pages: that of its position in the displayed
// text, then the paint page named by the caller, then whatever page the position search gives. The
// rectangle is in window pixels and stays 0 when none has the image.
bool TWPRTFEngineEdit::ObjectWindowRect(TWPTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W,
                                        int32_t& H, int32_t CurrentPaintPageNr) {
    X = Y = W = H = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    TParagraph* par = TextObject ? TextObject->ParentPar() : nullptr;
    if (!par || !shown) return false;
    TWPRTFDataBlock* block = BlockOf(par);
    // If the paragraph does not give a position for the object, its start serves to find the page.
    const int32_t pos = std::max(0, par->PositionOfObject(TextObject));
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    const long double R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    const bool floating = TextObject->Mode().contains(wpobjRelativeToParagraph) ||
                          TextObject->Mode().contains(wpobjRelativeToPage);
    // The results are written only when the page holds the image, so a failed try leaves nothing
    // behind for the next one.
    auto fromPage = [&](int32_t k, TWPVirtPage* vp, int32_t offx, int32_t offy) {
        TWPVirtPageImage* img = vp ? vp->FindImage(TextObject) : nullptr;
        if (!img) return false;
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
        const int32_t x = img->x + (floating ? offx : 0);
        const int32_t y = img->y + (floating ? offy : 0);
        X = RoundHalfEven(x / (long double)vp->XPixelsPerInch() * R * z) + p.Left + p.RTFXOff -
            LeftOffset();
        Y = RoundHalfEven(y / (long double)vp->YPixelsPerInch() * R * z) + p.Top + p.RTFYOff -
            TopOffset();
        W = RoundHalfEven(img->w / (long double)vp->XPixelsPerInch() * R * z);
        H = RoundHalfEven(img->h / (long double)vp->YPixelsPerInch() * R * z);
        return true;
    };
    TWPRTFDataCursor* cur = HasData() ? Cursor() : nullptr;
    if (block == shown || (cur && cur->RTFData() == shown)) {
        TWPRTFDataBlock* data = nullptr;
        int32_t rtfpage = -1;
        const int32_t k = GetPageWithParEx(par, pos, data, rtfpage);
        if (k >= 0 && data == shown && fromPage(k, shown->GetAPage(rtfpage), 0, 0)) return true;
    }
    // A header or footer is framed on many pages. The page the caller is working on is preferred
    // here, since the position search below may settle on another one.
    if (block != shown && CurrentPaintPageNr >= 0 && CurrentPaintPageNr < PaintPageCount()) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(CurrentPaintPageNr)];
        TWPVirtPage* page = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
        int32_t ox = 0, oy = 0;
        if (page && page->FindRTFData(block, ox, oy) &&
            fromPage(CurrentPaintPageNr, PageOfBlock(block, 0), ox, oy))
            return true;
    }
    TWPRTFDataBlock* data = nullptr;
    int32_t rtfpage = -1;
    const int32_t k = GetPageWithParEx(par, pos, data, rtfpage);
    if (k < 0) return false;
    if (data == shown) return fromPage(k, shown->GetAPage(rtfpage), 0, 0);
    // The layer page and both offsets are those the search just above stored; another position
    // search in between would replace them.
    return fromPage(k, PageOfBlock(data, FRTFDataLayerPageNr), FRTFDataXOff, FRTFDataYOff);
}

bool TWPRTFEngineEdit::RTFDataOffset(int32_t RTFPageNr, TWPRTFDataBlock* DataBlock, QPoint& Off,
                                     bool Move) {
    TWPRTFDataBlock* shown = DisplayedText();
    TWPVirtPage* page = shown ? shown->GetAPage(RTFPageNr) : nullptr;
    TWPVirtPageRTFDataFrame* f = page && DataBlock ? page->FindRTFData(DataBlock) : nullptr;
    if (!f) {
        // A failed read gives 0, 0, whereas a failed move leaves the caller's point as it was.
        if (!Move) Off = QPoint(0, 0);
        return false;
    }
    if (Move) {
        // Written straight into the frame of this one page; the same block framed on other pages
        // keeps its place.
        f->x = Off.x();
        f->Y = Off.y();
    } else {
        Off = QPoint(f->x, f->Y);
    }
    return true;
}

TWPRTFDataBlock* TWPRTFEngineEdit::GetRTFBlockOnPaintPage(TWPPagePropertyKind Kind,
                                                          int32_t PaintPageNr) {
    TWPRTFDataBlock* shown = DisplayedText();
    if (!shown || PaintPageNr < 0 || PaintPageNr >= PaintPageCount()) return nullptr;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(PaintPageNr)];
    TWPVirtPage* page = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
    if (!page) return nullptr;
    // The body has no frame to look up, so its block is taken from the paragraph with which the
    // page starts.
    if (Kind == wpIsBody) return BlockOf(page->StartPar());
    TWPVirtPageRTFDataFrame* f = page->FindRTFData(Kind);
    return f ? f->RTFData : nullptr;
}

// Rectangles are compared in window coordinates, enlarged by one pixel on each side; the first
// visible one wins. ObjRect is written only on a hit.
TCustomParagraphObj* TWPRTFEngineEdit::GetPopupParagraphObj(int32_t X, int32_t Y,
                                                            TWPPopupParagraphObjRect& ObjRect) {
    // The count and the size of the container are separate values, and the smaller one keeps the
    // index within both.
    const int32_t n = std::min<int32_t>(FPopupRectCount, int32_t(FPopupRect.size()));
    for (int32_t i = 0; i < n; ++i) {
        const TWPPopupParagraphObjRect& r = FPopupRect[size_t(i)];
        if (r.Visible && r.scRect.adjusted(-1, -1, 1, 1).contains(X, Y)) {
            ObjRect = r;
            return r.ParagraphObj;
        }
    }
    return nullptr;
}

TWPPopupParagraphObjRect* TWPRTFEngineEdit::GetPopupParagraphObjRect(int32_t index) {
    const int32_t n = std::min<int32_t>(FPopupRectCount, int32_t(FPopupRect.size()));
    // The index counts from 1: with three rectangles 1 to 3 are valid, and 1 gives the first
    // element. The pointer leads into FPopupRect itself, so a write through it changes the stored
    // entry.
    return index >= 1 && index <= n ? &FPopupRect[size_t(index - 1)] : nullptr;
}

// X and Y are pixels of the document page. An image on the page itself comes before those in
// framed blocks, which are then tried in the order of the frames.
bool TWPRTFEngineEdit::GetImageAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                    TWPTextObj*& TextObject, int32_t& img_x, int32_t& img_y,
                                    int32_t& img_w, int32_t& img_h) {
    TextObject = nullptr;
    img_x = img_y = img_w = img_h = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    if (!shown || PaintPageNr < 0 || PaintPageNr >= PaintPageCount()) return false;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(PaintPageNr)];
    TWPVirtPage* page = p.RTFPageNr > 0 ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
    if (!page) return false;
    auto take = [&](TWPVirtPageImage* img, int32_t offx, int32_t offy) {
        TextObject = img->textobj;
        const bool floating =
            img->textobj && (img->textobj->Mode().contains(wpobjRelativeToParagraph) ||
                             img->textobj->Mode().contains(wpobjRelativeToPage));
        img_x = img->x + (floating ? offx : 0);
        img_y = img->y + (floating ? offy : 0);
        img_w = img->w;
        img_h = img->h;
        return true;
    };
    if (TWPVirtPageImage* img = page->FindImageXY(X, Y, tsIgnore)) return take(img, 0, 0);
    for (int32_t i = 0; i < page->RTFDataFrameCount(); ++i) {
        int32_t offx = 0, offy = 0;
        TWPVirtPage* sub = page->ElementPage(i, offx, offy);
        // An element without a page of its own, or one that answers with the page already
        // searched, has nothing new to offer.
        if (!sub || sub == page) continue;
        if (TWPVirtPageImage* img = sub->FindImageXY(X - offx, Y - offy, tsIgnore))
            return take(img, offx, offy);
    }
    return false;
}

bool TWPRTFEngineEdit::GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y,
                                         int32_t& w, int32_t& h, bool CharOffset, int32_t linenr,
                                         int32_t pagenr, bool FavourizeEnd) {
    (void)par, (void)posinpar, (void)CharOffset, (void)linenr, (void)pagenr, (void)FavourizeEnd;
    // The editing engine itself knows no screen rectangle and answers false; the painting engine's
    // version follows below.
    x = y = w = h = 0;
    return false;
}

// ---------------------------------------------------------------------------
// Screen rectangle of a position (painting engine)

bool TWPRTFEnginePaint::GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y,
                                          int32_t& w, int32_t& h, bool CharOffset, int32_t linenr,
                                          int32_t pagenr, bool FavourizeEnd) {
    x = y = w = h = 0;
    // Tells afterwards on which paint page the rectangle lies, despite its name. It stays -1
    // unless the function returns true.
    FThisRTFPage = -1;
    if (!par) return false;
    const bool isRow = par->ParagraphType() == wpIsTableRow;
    // A row is measured through its first child, as the paragraph in which the lines are looked
    // up.
    if (isRow && par->ChildPar()) par = par->ChildPar();
    if (posinpar < 0) posinpar = 0;
    TWPRTFDataBlock* shown = DisplayedText();
    TWPRTFDataBlock* rtfdata = nullptr;
    int32_t rtfpage = -1;
    int32_t k = pagenr;
    // A valid page from the caller saves the search. For a framed block the offsets and the layer
    // page are then the ones stored by the last position search, so that must have been made for
    // the same block.
    if (k < 0 || k >= PaintPageCount())
        k = GetPageWithParEx(par, posinpar, rtfdata, rtfpage);
    else
        rtfdata = BlockOf(par);
    if (k < 0) return false;
    const bool other = rtfdata && rtfdata != shown;
    {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
        // A rectangle of 1 by 16 at the page corner is the default. It remains in the results when
        // the function later returns false, so they are not 0 in that case.
        x = p.Left - LeftOffset();
        y = p.Top - TopOffset();
        w = 1;
        h = 16;
    }
    const int32_t lin =
        linenr >= 0 ? linenr : par->LineOfPos(std::min(posinpar, par->CharCount), FavourizeEnd);
    auto pageOf = [&](int32_t paintPage) -> TWPVirtPage* {
        if (other) return PageOfBlock(rtfdata, FRTFDataLayerPageNr);
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(paintPage)];
        return p.RTFPageNr > 0 && shown ? shown->GetAPage(p.RTFPageNr - 1) : nullptr;
    };
    TWPVirtPage* vp = nullptr;
    int32_t lineIdx = -1;
    // The line is looked for on the chosen page and then on the ones before it, back to the first.
    // A framed block is tried once, since its page does not depend on kk.
    for (int32_t kk = k; kk >= 0; --kk) {
        vp = pageOf(kk);
        lineIdx = vp && par->LineCount() > 0 ? vp->LineNrFromParLin(par, lin) : -1;
        if (lineIdx >= 0) {
            k = kk;
            break;
        }
        if (other) break;
    }
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(k)];
    const long double z = CurrentZooming() > 0 ? CurrentZooming() : 1.0L;
    const long double R = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    // The fallback keeps the divisions below valid when no page was found or it has no resolution.
    const int32_t xres = vp && vp->XPixelsPerInch() > 0 ? vp->XPixelsPerInch() : 600;
    const int32_t yres = vp && vp->YPixelsPerInch() > 0 ? vp->YPixelsPerInch() : 600;
    const long double offx = other ? MulDiv(FRTFDataXOff, int32_t(R), xres) : 0;
    const long double offy = other ? MulDiv(FRTFDataYOff, int32_t(R), yres) : 0;
    auto winX = [&](int32_t v) {
        return RoundHalfEven((offx + v / (long double)xres * R) * z) + p.Left + p.RTFXOff -
               LeftOffset();
    };
    auto winY = [&](int32_t v) {
        return RoundHalfEven((offy + v / (long double)yres * R) * z) + p.Top + p.RTFYOff -
               TopOffset();
    };
    // Lengths are scaled without the page corner, the frame offset and scrolling, which shift
    // positions only.
    auto lenX = [&](int32_t v) { return RoundHalfEven(v / (long double)xres * R * z); };
    auto lenY = [&](int32_t v) { return RoundHalfEven(v / (long double)yres * R * z); };
    if (lineIdx < 0) {
        if (other && vp) {
            // No line: the rectangle ends at the block frame's corner.
            const int32_t fw = vp->Width(), fh = vp->Height();
            x = winX(fw) - w;
            y = winY(fh) - h;
            FThisRTFPage = k;
            return true;
        }
        return false;
    }
    const TWPVirtPageImageLineRef& L = *vp->LineAt(lineIdx);
    if (L.h == 0) return false;
    int32_t lx = L.x + L.txoff, ly = L.Y, lw = 0, lh = L.h;
    if (CharOffset && lin < par->LineCount()) {
        const TLine& tl = par->Lines[size_t(lin)];
        const int32_t align = par->AGetDefInherited(WPAT_Alignment, paralLeft);
        // Measured characters can be fewer than the text, for instance before it is laid out
        // again, so CharPos is read only below this bound.
        const int32_t measured = std::min<int32_t>(par->CharCount, int32_t(par->CharPos.size()));
        // An empty line that is centred or right aligned has no character to give the place, so
        // the caret goes to the middle or the right edge of the line's box in the branches below.
        if (tl.CharPLen > 0 || (align != paralCenter && align != paralRight)) {
            int32_t cw = 0;
            lx += par->LineXFromPos(lin, posinpar - tl.CharStart, cw);
            // On a character the rectangle is that character's box. Behind the last one the width
            // stays 0, which later becomes a caret of one pixel.
            if (posinpar < measured) {
                lh = par->CharPos[size_t(posinpar)].Height;
                lw = par->CharPos[size_t(posinpar)].Width;
            } else {
                // The height comes from the last character with a width, so the caret matches the
                // text before it; failing that, from the default height of the paragraph and then
                // from the line.
                int32_t last = measured - 1;
                while (last >= 0 && par->CharPos[size_t(last)].Width == 0)
                    --last;
                if (last >= 0)
                    lh = par->CharPos[size_t(last)].Height;
                else if (par->_DefaultHeight > 0)
                    lh = par->_DefaultHeight;
                else
                    lh = tl.Height > 0 ? tl.Height : L.h;
            }
        } else if (align == paralCenter) {
            lx = L.x + L.w / 2;
        } else {
            lx = L.x + L.w;
        }
        if (lh <= 0) lh = L.h;
        // The caret ends on the base line.
        if (!isRow && L.tybase > lh) ly += L.tybase - lh;
    } else {
        // Without CharOffset the rectangle covers the whole line, with the wider of the page's and
        // the paragraph's measure.
        lx = L.x;
        lw = std::max<int32_t>(L.w, lin < par->LineCount() ? par->Lines[size_t(lin)].RectWidth : 0);
    }
    x = winX(lx);
    y = winY(ly);
    // At least one pixel each way, so that a small zoom cannot round the caret away.
    w = lw > 0 ? std::max(1, lenX(lw)) : 1;
    h = std::max(1, lenY(lh));
    const int32_t right = p.Right - LeftOffset();
    // The rectangle must not reach beyond the right edge of the page: with the edge at 500, x 490
    // and width 30 leave 10. Further right the width becomes 0.
    if (x + w > right) w = std::max(0, right - x);
    FThisRTFPage = k;
    return true;
}

} // namespace verbora
