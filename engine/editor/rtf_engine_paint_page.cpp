// Painting one page: the engine hands its fields and the request to the
// page painter of the layout layer.
#include "engine/editor/rtf_engine_paint.h"

#include "engine/layout/page_paint.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/page_lines.h"

namespace verbora {

// Collects the engine's painting settings for the page painter. The layout mode crosses over as a
// plain number, so the painter depends on the numeric values of that enumeration.
TWPPaintFields TWPRTFEnginePaint::PaintFields() {
    TWPPaintFields f(FInPaintRTFPage, fbPaintInGray, FCurrentStretchValue, FCurrentXPixelsPerInch,
                     FCurrentYPixelsPerInch);
    f.LayoutMode = int32_t(FLayoutMode);
    f.FGridLinesH = FGridLinesH;
    f.FGridLinesV = FGridLinesV;
    f.ColorGridLines = FGridLineColor;
    f._DontUseDoubleBuffer = _DontUseDoubleBuffer;
    f._USEWPSAVEDC = _USEWPSAVEDC;
    f.FPaperColor = FPaperColor;
    f.FStdTextColor = FStdTextColor;
    f.FHighLightColor = FHighLightColor;
    f.FHighLightTextColor = FHighLightTextColor;
    f.FHighLightCellShading = FHighLightCellShading;
    f._PrintTableCaptionID = _PrintTableCaptionID;
    f._EditBox = _EditBox;
    f._HoverDynamicObject = _HoverDynamicObject;
    f._HoverDynamicObjectPressed = _HoverDynamicObjectPressed;
    f._FilterPar = _FilterPar;
    f.FHideTableBorders = FHideTableBorders;
    f._GroupBordersByStyle = _GroupBordersByStyle;
    f.thisPageMaxHeight = thisPageMaxHeight;
    return f;
}

// ClipY and ClipH are in page pixels, not destination pixels. Draw passes -1 for both when the
// page fits whole; with a top margin of 100, 250 pixels already above the band and room for 600 of
// the remaining 750, it passes 350 and 600. After a page that did not fit, Draw may read
// _PaintBottomPos, so that field must describe this page by then.
void TWPRTFEnginePaint::PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw,
                                     int32_t ph, kesto::platform::Canvas* DestCanvas,
                                     const TWPPaintModes& PaintMode, int32_t DestXRes,
                                     int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                                     TWPRTFEnginePaintPagesModes PaintPageMode,
                                     TWPVirtPage* rtfpage) {
    TWPPagePaintRequest r;
    r.PaintPageNr = PaintPageNr;
    r.x = x;
    r.y = y;
    r.pw = pw;
    r.ph = ph;
    r.DestCanvas = DestCanvas;
    r.PaintMode = PaintMode;
    r.DestXRes = DestXRes;
    r.DestYRes = DestYRes;
    r.ClipY = ClipY;
    r.ClipH = ClipH;
    r.PaintPageMode = PaintPageMode;
    r.rtfpage = rtfpage;
    {
        // Lives until the closing brace, so it still exists while both safe points run and is
        // destroyed after them, also when painting throws. In that case the safe points are
        // skipped.
        TWPCharPosWork work;
        TWPPagePainter(*this).PaintRTFPage(r);
        // The page is painted: positions of paragraphs and line records of
        // pages painted long ago may be packed.
        WPCharPosSafePoint();
        // Has to stay behind the painting, since packing line records is meant for the time when
        // the painter is done with them.
        WPPageLinesSafePoint();
    }
}

} // namespace verbora
