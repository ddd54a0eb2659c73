// The desktop: its background and the part of a desktop paint that the
// engine can do before pages are painted (remembering the canvas, the size
// and the modes that broadcast 1000 replays, and filling the background).
#include "engine/editor/rtf_engine_paint.h"

#include "engine/model/colors_text.h"
#include "platform/graphics/canvas.h"

namespace verbora {

namespace {

// The layouts that show the text as one strip on paper colour.
bool IsStripLayout(TWPLayoutMode mode) {
    return mode == wplayNormal || mode == wpWordWrapView || mode == wplayShowManualPageBreaks;
}

} // namespace

void TWPRTFEnginePaint::PaintDesktopBackground(kesto::platform::Canvas* Outcanvas,
                                               const QRect& PaintRect) {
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
    // A gradient from the desk colour to the second one, one band per pixel
    // row (or column).
    const QColor from = ColorToQColor(FDeskColor);
    const QColor last = ColorToQColor(to);
    const int steps = FDeskGradientHorizontal ? PaintRect.width() : PaintRect.height();
    for (int i = 0; i < steps; ++i) {
        const double t = steps > 1 ? double(i) / double(steps - 1) : 0.0;
        const QColor c(int(from.red() + (last.red() - from.red()) * t),
                       int(from.green() + (last.green() - from.green()) * t),
                       int(from.blue() + (last.blue() - from.blue()) * t));
        const QRect band = FDeskGradientHorizontal
                               ? QRect(PaintRect.left() + i, PaintRect.top(), 1, PaintRect.height())
                               : QRect(PaintRect.left(), PaintRect.top() + i, PaintRect.width(), 1);
        Outcanvas->fillRect(band, c);
    }
}

void TWPRTFEnginePaint::PaintDesktop(kesto::platform::Canvas* DestCanvas, int32_t ScreenWidth,
                                     int32_t ScreenHeight, TWPPaintDesktopModes PaintDesktopModes) {
    if (!DestCanvas || FPaintState.contains(wpLockPaint) || FIgnoreRepaint) return;
    FHasLastCaret = false;
    if (F_TopOffset != LastTopOffset) LastTopOffset = F_TopOffset;
    TWPPaintDesktopModes remembered = PaintDesktopModes;
    remembered.erase(wpClearDoubleBuffer);
    FLastPaintDesktopModes = remembered;
    const QRect screen(0, 0, ScreenWidth, ScreenHeight);
    if (FWindowWidth <= 0 || FWindowHeight <= 0 || CurrentZooming() <= 0 ||
        ScreenPixelsPerInch <= 0) {
        PaintDesktopBackground(DestCanvas, screen);
        return;
    }
    FLastScreenCanvas = DestCanvas;
    FLastScreenWidth = ScreenWidth;
    FLastScreenHeight = ScreenHeight;
    if (PaintDesktopModes.contains(wpClearDoubleBuffer)) _DBufferIsValid = false;
    if (PaintDesktopModes.contains(wpDontClearBackground)) return;
    if (IsStripLayout(FLayoutMode)) {
        DestCanvas->fillRect(screen, ColorToQColor(FPaperColor));
    } else if (FOnPaintDesktopBackground) {
        FOnPaintDesktopBackground(FHostControl, DestCanvas, screen);
    } else {
        PaintDesktopBackground(DestCanvas, screen);
    }
    // Pages go over this background; painting them is not part of the
    // engine yet.
}

} // namespace verbora
