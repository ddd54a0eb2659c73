#include "engine/editor/draw_frame_var.h"

#include "platform/graphics/canvas.h"

namespace verbora {

namespace {

void DrawFrameRects(kesto::platform::Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    const kesto::platform::Pen oldPen = canvas->pen();
    const kesto::platform::Brush oldBrush = canvas->brush();
    canvas->setPen({Qt::white, 1, kesto::platform::PenStyle::Dot});
    canvas->setBrush({Qt::white, kesto::platform::BrushStyle::Clear});
    canvas->rectangle(QRect(x, y, w, h));
    canvas->rectangle(QRect(x - 1, y - 1, w + 2, h + 2));
    canvas->setPen(oldPen);
    canvas->setBrush(oldBrush);
}

} // namespace

void TWPDrawFrameVar::SetActive(bool value) {
    if (value) {
        FActive = true;
        if (!FVisible) Draw();
    } else {
        if (FVisible) Draw();
        FActive = false;
    }
}

void TWPDrawFrameVar::Start(kesto::platform::Canvas* canvas, TWPTextObj* obj, int32_t x, int32_t y,
                            int32_t w, int32_t h) {
    if (FVisible && canvas == FCanvas) Draw();
    FCanvas = canvas;
    FWorkObj = obj;
    FX = x;
    FY = y;
    FW = w;
    FH = h;
    FActive = true;
    FVisible = false;
    Draw();
}

void TWPDrawFrameVar::Draw() {
    if (!FVisible && !FActive) return;
    if (FCanvas) DrawFrameRects(FCanvas, FX, FY, FW, FH);
    FVisible = !FVisible;
}

bool TWPDrawFrameVar::DrawOnCanvas(kesto::platform::Canvas* canvas) const {
    if (!FVisible && !FActive) return false;
    if (canvas) DrawFrameRects(canvas, FX, FY, FW, FH);
    return true;
}

} // namespace verbora
