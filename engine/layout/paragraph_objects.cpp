#include "engine/layout/paragraph_objects.h"

#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wrap_distance.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The gap between the text and an object standing in the page margin:
// 0.2 cm in twips.
constexpr int32_t kMarginObjectGapTw = 113;

// The horizontal offset (twips from the line start `lineX`) of an object
// that is centred in the level, right-aligned in it or stands in the wider
// page margin; other objects keep theirs.
void RewriteRelX(const TWPParObjectsContext& ctx, TWPTextObj* obj, int32_t xres) {
    const TWPTextObjModes mode = obj->Mode();
    auto tw = [xres](int32_t px) { return MulDiv(px, 1440, xres); };
    const int32_t w = obj->Width();
    if (mode.contains(wpobjPositionAtCenter)) {
        obj->SetRelX((2 * tw(ctx.areaX) + tw(ctx.areaW) - w) / 2);
    } else if (mode.contains(wpobjPositionAtRight)) {
        // The room it keeps free on its right lies inside the level, as
        // the room on the left of a picture at the left does.
        const int32_t room = std::max(0, WPWrapDistanceTwips(obj, TWPWrapSide::Right));
        obj->SetRelX(tw(ctx.areaX) + tw(ctx.areaW) - w - room);
    } else if (mode.contains(wpobjPositionInMargin)) {
        const TWPVirtPagePrintRect* r = ctx.page->GetFreeRect(0);
        if (!r) return;
        const int32_t leftMargin = r->x;
        const int32_t rightMargin = ctx.page->Width() - r->x - r->w;
        // The position on the page, then from the line start, where the
        // image record is placed from.
        const int32_t onPage = rightMargin < leftMargin ? tw(r->x) - w - kMarginObjectGapTw
                                                        : tw(r->x + r->w) + kMarginObjectGapTw;
        obj->SetRelX(onPage - tw(ctx.lineX));
    }
}

} // namespace

TWPParObjectsPlacement PlaceParagraphObjects(const TWPParObjectsContext& ctx) {
    TWPParObjectsPlacement out;
    TParagraph* par = ctx.par;
    TWPVirtPage* page = ctx.page;
    if (!par || !page) return out;
    const int32_t xr = std::max(1, page->XPixelsPerInch());
    const int32_t yr = std::max(1, page->YPixelsPerInch());
    auto pxX = [xr](int32_t tw) { return MulDiv(tw, xr, 1440); };
    auto pxY = [yr](int32_t tw) { return MulDiv(tw, yr, 1440); };
    const int32_t n = std::min<int32_t>(par->CharCount, int32_t(par->CharItem.size()));
    bool firstChar = true, inFirstWord = true;
    // Every paragraph's first line asks: one without objects is done once
    // its first word is measured.
    const bool hasObjects = par->HasObjects();
    for (int32_t i = 0; i < n && (hasObjects || inFirstWord); ++i) {
        const TWPCharPos* cp = size_t(i) < par->CharPos.size() ? &par->CharPos[size_t(i)] : nullptr;
        if (!par->IsCharObject(i)) {
            if (firstChar) out.firstCharHeight = cp ? cp->Height : 0;
            firstChar = false;
            if (par->CharItem[size_t(i)] <= 32) inFirstWord = false;
            if (inFirstWord && cp) out.firstWordWidth += cp->Width;
            continue;
        }
        TWPTextObj* obj = par->GetObjectRef(i);
        if (!obj || obj->IsClosing()) continue;
        const TWPTextObjModes mode = obj->Mode();
        const bool toPage = mode.contains(wpobjRelativeToPage);
        if (!toPage && !mode.contains(wpobjRelativeToParagraph)) continue;
        out.positioned = true;
        int32_t nr = -1;
        if (toPage) {
            page->AddImage(nr, obj, pxX(obj->RelX()), pxY(obj->RelY()), pxX(obj->Width()),
                           pxY(obj->Height()), TWPVirtPageImageMode());
            if (TWPVirtPageImage* img = page->GetImageRef(nr)) {
                img->AnchorX = ctx.lineX;
                img->AnchorY = ctx.y;
                img->Mode = page->TXTObjImageMode(obj, *img);
            }
            continue;
        }
        // Where the layout puts the object changes none of the paragraph's
        // characters: the paragraph is not left awaiting measuring, which
        // would keep a header's or footer's line from being painted.
        const bool awaitingMeasure = par->prop.contains(paprMustInit);
        RewriteRelX(ctx, obj, xr);
        if (!awaitingMeasure) par->prop.erase(paprMustInit);
        const bool wholeLine = obj->Wrap() == wpwrUseWholeLine;
        const int32_t bottom = pxY(obj->RelY() + obj->Height());
        if (wholeLine && ctx.mayMove && ctx.yoff > 0 && bottom + ctx.yoff > ctx.maxh) {
            out.needsNextRect = true;
            return out;
        }
        page->AddImage(nr, obj, ctx.lineX, ctx.y, ctx.lineX);
        // A whole-line object that starts within the height its character
        // stores pushes the text below itself.
        if (wholeLine && cp && pxY(obj->RelY()) < cp->Height) out.moveDown += bottom;
    }
    return out;
}

bool WPParagraphObjectBelowLimit(TParagraph* par, int32_t y, int32_t bottomLimit, int32_t yres) {
    if (!par) return false;
    yres = std::max(1, yres);
    const int32_t n = std::min<int32_t>(par->CharCount, int32_t(par->CharItem.size()));
    for (int32_t i = 0; i < n; ++i) {
        if (!par->IsCharObject(i)) continue;
        const TWPTextObj* obj = par->GetObjectRef(i);
        if (!obj || obj->IsClosing() || !obj->Mode().contains(wpobjRelativeToParagraph)) continue;
        if (y + MulDiv(obj->RelY() + obj->Height(), yres, 1440) > bottomLimit) return true;
    }
    return false;
}

} // namespace verbora
