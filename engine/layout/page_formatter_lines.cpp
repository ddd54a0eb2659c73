#include "engine/layout/page_formatter_lines.h"

#include "engine/document/document_collection.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/numbers.h"

#include <algorithm>
#include <vector>

namespace verbora {

int32_t WPHyphenWidth(TParagraph* par, int32_t pos, int32_t xres) {
    // 1/100 pt to pixels, halved.
    return kesto::platform::MulDiv(par->FontSizeAtPosition(pos), xres, 2 * 7200);
}

int32_t WPHandlerHyphenation(TWPRTFDataCollectionBase* doc, TParagraph* par, int32_t wordStart,
                             int32_t wordEnd, int32_t startWidth, int32_t lineWidth, int32_t xres,
                             const std::function<int32_t(int32_t)>& charWidth) {
    if (!doc || !doc->OnHyphenate || wordEnd - wordStart < 2) return -1;
    std::vector<int32_t> points;
    int32_t count = 0;
    doc->OnHyphenate(doc, par, wordStart, wordEnd - wordStart, points, count);
    // Trust neither the count nor the positions of the handler.
    count = std::min<int32_t>(count, int32_t(points.size()));
    int32_t best = -1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t p = points[size_t(k)];
        if (p < 1 || p >= wordEnd - wordStart) continue;
        const int32_t breakAt = wordStart + p;
        if (breakAt <= best) continue;
        int32_t w = startWidth;
        for (int32_t i = wordStart; i < breakAt; ++i)
            w += charWidth(i);
        if (w + WPHyphenWidth(par, breakAt - 1, xres) <= lineWidth) best = breakAt;
    }
    return best;
}

void WPFitObjectSize(int32_t& w, int32_t& h, int32_t maxW, int32_t maxH) {
    if (w <= 0 || h <= 0) return;
    maxW = std::max(maxW, 1);
    maxH = std::max(maxH, 1);
    if (w <= maxW && h <= maxH) return;
    // The smaller of the two scales, in 64 bits: sizes may be large.
    const int64_t byW = int64_t(h) * maxW / w;
    if (byW <= maxH) {
        h = int32_t(byW);
        w = maxW;
    } else {
        w = int32_t(int64_t(w) * maxH / h);
        h = maxH;
    }
    h = std::max(h, 3);
    w = std::max(w, 1);
}

void WPFitInlineObjects(TParagraph* par, int32_t usable, int32_t maxH, int32_t screenPixel,
                        const TWPObjectFitPage& page) {
    // Every paragraph's first line asks; most hold no object.
    if (!par->HasObjects()) return;
    const size_t count = std::min(size_t(std::max(par->CharCount, 0)), par->CharPos.size());
    for (size_t i = 0; i < count; ++i) {
        if (!par->IsCharObject(int32_t(i))) continue;
        TWPTextObj* obj = par->GetObjectRef(int32_t(i));
        if (!obj) continue;
        TWPCharPos& c = par->CharPos[i];
        const TWPTextObjModes mode = obj->Mode();
        if (mode.contains(wpobjRelativeToPage) || mode.contains(wpobjRelativeToParagraph)) {
            c.Width = c.Height = c.BASE = 0;
            continue;
        }
        // An image in the text stands on the base line as a letter does:
        // all of its height lies above it and lifts the line's base, so the
        // words beside it keep their baseline at its foot. A centred one
        // stands half above it.
        if (obj->ObjType() == wpobjImage)
            c.BASE = mode.contains(wpobjPositionAtCenter) ? uint16_t(c.Height / 2) : c.Height;
        if (c.Width < usable - screenPixel && c.Height < maxH - screenPixel) continue;
        if (obj->ObjType() == wpobjHorizontalLine) {
            c.Width = uint16_t(std::clamp(usable - 2 * screenPixel, 0, 0xFFFF));
            continue;
        }
        int32_t w = c.Width, h = c.Height;
        if (page.width > 0 && w >= page.width - page.yres / 5 && w <= page.width &&
            h >= page.height && h < page.height + page.yres && page.height - screenPixel <= maxH) {
            // A scanned page: only as high as the page. (Where margins
            // leave less room it is scaled as any other object: a line
            // higher than its page would start page after page.)
            c.Height = uint16_t(std::clamp(page.height - screenPixel, 0, 0xFFFF));
            c.BASE = uint16_t(std::min<int32_t>(c.BASE, c.Height));
            continue;
        }
        int32_t fitW = usable - screenPixel;
        if (page.width > 0 && page.headerFooter &&
            (page.fullWidthInHeaderFooter || h > page.height / 2))
            fitW = page.width;
        WPFitObjectSize(w, h, fitW, maxH - screenPixel);
        c.Width = uint16_t(std::clamp(w, 0, 0xFFFF));
        c.Height = uint16_t(std::clamp(h, 0, 0xFFFF));
        if (obj->ObjType() == wpobjImage)
            c.BASE = mode.contains(wpobjPositionAtCenter) ? uint16_t(c.Height / 2) : c.Height;
        else
            c.BASE = uint16_t(std::min<int32_t>(c.BASE, c.Height));
    }
}

} // namespace verbora
