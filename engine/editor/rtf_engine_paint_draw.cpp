// Drawing the laid-out document as one continuous strip onto any canvas:
// the editor window's Draw and the printing of text into a rectangle.
#include "engine/editor/rtf_engine_paint.h"

#include "platform/graphics/canvas.h"

#include <algorithm>

namespace verbora {

namespace {

int32_t Scale(int32_t v, int32_t num, int32_t den) {
    return den == 0 ? 0 : int32_t((int64_t(v) * num + (v >= 0 ? den / 2 : -den / 2)) / den);
}

} // namespace

int32_t TWPRTFEnginePaint::Draw(kesto::platform::Canvas* outCanvas, int32_t x, int32_t y, int32_t h,
                                int32_t xres, int32_t yres, int32_t starty, bool HandlePageBreaks) {
    (void)HandlePageBreaks; // hard page breaks are not looked for yet
    if (!outCanvas) return -1;
    TWPRTFEnginePaintPagesModes pageModes{wpNoXMargins, wpNoYMargins, wpDrawFunctionMode};
    if (xres == 0 || yres == 0) {
        if (xres == 0) xres = outCanvas->dpiX();
        if (yres == 0) yres = outCanvas->dpiY();
        pageModes.insert(wpUseProvidedWidthHeight);
    }
    const int32_t screen = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    outCanvas->save();
    outCanvas->intersectClip(QRect(QPoint(x - 1, y - 1), QPoint(32000, y + h)));
    const int32_t start = std::max(0, starty);
    int32_t before = 0; // text height of the pages above, destination pixels
    int32_t drawn = 0;  // of the band
    const int32_t count = PaintPageCount();
    for (int32_t i = 0; i < count; ++i) {
        const TWPRTFEnginePaintPages& p = _PaintPages[size_t(i)];
        const int32_t pageTextScreen =
            p.Modes.contains(wpUseTextHeight) ? p.Height : p.Height - p.MarginTop - p.MarginBottom;
        const int32_t textHeight = Scale(std::max(0, pageTextScreen), yres, screen);
        const int32_t pageStart = before;
        before += textHeight;
        if (before <= start || drawn >= h) continue;
        // The part of the page above the start is shifted out of the band.
        const int32_t above = std::max(0, start - pageStart);
        PaintRTFPage(i, x - Scale(p.MarginLeft, xres, screen),
                     y + drawn - above - Scale(p.MarginTop, yres, screen),
                     Scale(p.Width, xres, screen), Scale(p.Height, yres, screen), outCanvas,
                     TWPPaintModes{}, xres, yres, -1, -1, pageModes, nullptr);
        drawn += textHeight - above;
    }
    _PaintBottomPos = std::min(drawn, h);
    // Where the next call goes on; -1 when the text ended inside the band.
    const int32_t result = before > start + h ? start + h : -1;
    outCanvas->restore();
    return result;
}

} // namespace verbora
