// Drawing the laid-out document as one continuous strip onto any canvas:
// the editor window's Draw and the printing of text into a rectangle. The
// strip is the text of the pages without their margins, one page below the
// other; positions in it are engine (page) pixels from the text start.
#include "engine/editor/rtf_engine_paint.h"

#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/layout/page_paint.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <optional>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The page's first text paragraph begins with a hard page break.
bool StartsWithHardBreak(TWPVirtPage* page) {
    const int32_t first = page->FindFirstTextLine();
    const TWPVirtPageImageLineRef* line = first >= 0 ? page->LineAt(first) : nullptr;
    return line && line->Par && line->LineNr == 0 && line->Par->prop.contains(paprNewPage);
}

} // namespace

int32_t TWPRTFEnginePaint::Draw(kesto::platform::Canvas* outCanvas, int32_t x, int32_t y, int32_t h,
                                int32_t xres, int32_t yres, int32_t starty, bool HandlePageBreaks) {
    if (!outCanvas) return -1;
    TWPRTFEnginePaintPagesModes pageModes{wpNoXMargins, wpNoYMargins, wpDrawFunctionMode};
    if (xres <= 0 || yres <= 0) {
        if (xres <= 0) xres = std::max(1, outCanvas->dpiX());
        if (yres <= 0) yres = std::max(1, outCanvas->dpiY());
        pageModes.insert(wpUseProvidedWidthHeight);
    }
    // The device state goes back on every path, also when a page paint
    // throws.
    struct Restore {
        kesto::platform::Canvas* canvas;
        std::optional<SavedDCState> own;
        int depth;
        ~Restore() {
            while (canvas->saveDepth() > depth)
                canvas->restore();
            if (own) RestoreDCState(*canvas, *own);
        }
    } restore{outCanvas, std::nullopt, outCanvas->saveDepth()};
    if (_USEWPSAVEDC)
        restore.own = SaveDCState(*outCanvas);
    else
        outCanvas->save();
    if (!_DisableClippingInDrawFunction)
        outCanvas->intersectClip(QRect(QPoint(x - 1, y - 1), QPoint(32000, y + h)));

    const int32_t start = std::max(0, starty);
    TWPRTFDataBlock* block = DisplayedText();
    int32_t pageStart = 0; // strip position of the page's text top
    int32_t used = 0;      // destination pixels of the band filled
    int32_t drawn = 0;     // engine pixels drawn
    int32_t result = -1;
    bool painted = false;
    const int32_t count = block ? PaintPageCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const TWPRTFEnginePaintPages& rec = _PaintPages[size_t(i)];
        TWPVirtPage* page = rec.RTFPageNr > 0 ? block->GetAPage(rec.RTFPageNr - 1) : nullptr;
        if (!page) continue;
        const int32_t pxres = std::max(1, page->XPixelsPerInch());
        const int32_t pyres = std::max(1, page->YPixelsPerInch());
        const int32_t top = page->margintop();
        const int32_t textHeight = std::max(0, rec.Modes.contains(wpUseTextHeight)
                                                   ? page->LastPrintedYPos() - top
                                                   : page->Height() - top - page->marginbottom());
        if (pageStart + textHeight <= start) {
            pageStart += textHeight;
            continue;
        }
        // A sheet of its own begins here: the caller starts the next one
        // at this page.
        if (painted && HandlePageBreaks && StartsWithHardBreak(page)) {
            result = pageStart;
            break;
        }
        const int32_t room = h - used; // destination pixels
        if (room <= 0) {
            result = std::max(start, pageStart);
            break;
        }
        const int32_t above = std::max(0, start - pageStart);
        const int32_t rest = textHeight - above;
        const int32_t roomPx = MulDiv(room, pyres, yres);
        const bool fits = rest <= roomPx;
        // The lines of the band only; a page that fits whole needs no clip.
        const int32_t clipY = fits && above == 0 ? -1 : top + above;
        const int32_t clipH = fits && above == 0 ? -1 : std::min(rest, roomPx);
        // What the page paints in its margins (headers, footers) stays out
        // of the neighbouring pages' part of the strip.
        const bool clip = !_DisableClippingInDrawFunction;
        if (clip) {
            outCanvas->save();
            outCanvas->intersectClip(
                QRect(QPoint(x - 1, y + used),
                      QPoint(32000, y + used + MulDiv(std::min(rest, roomPx), yres, pyres))));
        }
        PaintRTFPage(i, x - MulDiv(page->marginleft(), xres, pxres),
                     y + used - MulDiv(top + above, yres, pyres),
                     MulDiv(page->Width(), xres, pxres), MulDiv(page->Height(), yres, pyres),
                     outCanvas, TWPPaintModes{}, xres, yres, clipY, clipH, pageModes, nullptr);
        if (clip) outCanvas->restore();
        painted = true;
        if (fits) {
            used += MulDiv(rest, yres, pyres);
            drawn += rest;
            pageStart += textHeight;
            continue;
        }
        // The band is full: the next call goes on below the last whole line,
        // or with the next page when no line was cut.
        const int32_t from = pageStart + above;
        int32_t next = FPaintAll ? pageStart + textHeight : pageStart + (_PaintBottomPos - top);
        // Nothing of this page fitted: it begins the next band.
        if (next < from) next = from;
        // A line higher than the whole band would stop the caller for good:
        // it goes on below the band instead.
        if (next <= start) next = start + roomPx;
        drawn += next - from;
        result = next;
        break;
    }
    _PaintBottomPos = drawn;
    return result;
}

} // namespace verbora
