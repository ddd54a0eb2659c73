#include "engine/editor/draw_frame_var.h"

#include "platform/graphics/canvas.h"

#include <algorithm>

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

void TWPDrawFrameVar::Move(int32_t dx, int32_t dy) {
    FX += dx;
    FY += dy;
}

void TWPDrawFrameVar::Size(int32_t handle, int32_t dx, int32_t dy) {
    // Handles 1..8 clockwise from the top-left corner.
    const bool left = handle == 1 || handle == 7 || handle == 8;
    const bool right = handle == 3 || handle == 4 || handle == 5;
    const bool top = handle == 1 || handle == 2 || handle == 3;
    const bool bottom = handle == 5 || handle == 6 || handle == 7;
    if (left) {
        const int32_t d = std::min(dx, FW - 1);
        FX += d;
        FW -= d;
    }
    if (right) FW = std::max(1, FW + dx);
    if (top) {
        const int32_t d = std::min(dy, FH - 1);
        FY += d;
        FH -= d;
    }
    if (bottom) FH = std::max(1, FH + dy);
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
