// An object at a character position of a line, painted in place of the
// character: inline pictures are placed on the page's image list (they are
// drawn with the page's objects), text objects and fields write the text
// measuring gave them, horizontal lines are drawn across the line.
#include "engine/layout/page_paint.h"

#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr int32_t HorizontalLineBar = 10;

} // namespace

void TWPPagePainter::PaintLineObject(int32_t pos, TWPTextObj* obj) {
    FlushRun();
    if (!obj) return;
    const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
    const int32_t width = Advance(pos);
    const int32_t height = cp.Height;
    const TWPTextObjModes mode = obj->Mode();
    const bool positioned =
        mode.contains(wpobjRelativeToParagraph) || mode.contains(wpobjRelativeToPage);
    if (positioned) return; // placed on the page by the layout

    // Pictures in the text are painted with the page's objects, after the
    // text, from the page's image list. The layout places them there; one
    // it did not place goes there at its place in this line.
    if (obj->ObjRef() && obj->ObjType() != wpobjTextObject) {
        if (!FLinePage || !(FPass & 2) || FLinePage->FindImage(obj)) return;
        const int32_t px = xpos - FXOff - FLineDX;
        const int32_t py = std::max(L.Y, FBaseY - height) - FYOff - FLineDY;
        {
            int32_t nr = -1;
            TWPVirtPageImageMode m;
            m.insert(wpImagePositionedAsChar);
            FLinePage->AddImage(nr, obj, px, py, width, height, m);
        }
        return;
    }

    if (obj->ObjType() == wpobjHorizontalLine) {
        if (!(FPass & 2)) return;
        const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
        const int32_t indent = MulDiv(obj->RelX(), xres, 1440);
        const int32_t x1 = xpos + indent;
        const int32_t x2 = obj->Width() > 0 ? xpos + MulDiv(obj->Width(), xres, 1440)
                                            : L.x + L.w - indent;
        const int32_t thick = std::max(1, MulDiv(obj->Height(), F.FCurrentYPixelsPerInch, 1440));
        const QColor color = FCanvas->brush().style == BrushStyle::Clear
                                 ? FCanvas->font().color
                                 : FCanvas->brush().color;
        const int32_t y = FBaseY - height / 2;
        if (thick > HorizontalLineBar)
            FCanvas->fillRect(QRect(x1, FBaseY - height, std::max(0, x2 - x1), height), color);
        else {
            FCanvas->setPen(Pen{color, thick, PenStyle::Solid});
            FCanvas->line(QPoint(x1, y), QPoint(x2, y));
        }
        return;
    }

    // Fields and text objects show the text measuring gives them.
    if (!FBasis || width <= 0) return;
    int32_t w = 0, h = 0;
    TWPTextObj* paintObject = obj;
    bool lockWidth = false;
    const QString text = FBasis->MeasureObject(
        TWPMeasureObjectMode{wpMeasureInPaint}, FPar, pos, FLinePage ? FLinePage->RTFPageNr() : 0,
        L.x, L.x + L.w, L.Y, L.Y + L.h, FLinePage, w, h, paintObject, FCanvas,
        FLinePage ? FLinePage->SectionID() : 0, lockWidth);
    if (text.isEmpty() || P.IsHidden) return;
    const QRect box(xpos, L.Y, width, L.h);
    const bool selected = FSelStart >= 0 && pos >= FSelStart && pos < FSelEnd;
    if ((FPass & 1) && (selected || FMode.contains(wppPaintAllParBackground)))
        FCanvas->fillRect(box, ColorToQColor(selected ? F.FHighLightColor : FParColor));
    if (!(FPass & 2) || FMode.contains(wppNoTextAtAll)) return;
    int32_t y = FBaseY;
    if (P.SuperScript) y -= std::abs(P.CurrFontHeight) / 2;
    if (P.SubScript) y += std::abs(P.CurrFontHeight) / 3;
    FCanvas->save();
    FCanvas->intersectClip(box);
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    FCanvas->drawText(xpos, y, text);
    FCanvas->restore();
}

} // namespace verbora
