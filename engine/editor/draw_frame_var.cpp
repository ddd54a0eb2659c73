/*
 * Moves and sizes a dotted frame by toggling it: a shown frame is taken away, its rectangle is
 * changed, and the frame is toggled back. Draw itself paints nothing; it flips FVisible and asks
 * the parent's viewport for an update, while DrawOnCanvas does the painting. Toggling has an
 * effect only while the frame is shown or active, so Start and SetActive set FActive before they
 * show it.
 */
#include "engine/editor/draw_frame_var.h"

#include "engine/editor/rtf_edit.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace verbora {

namespace {

// Corner grips keep the aspect ratio; below this size it is taken as 1.
constexpr int32_t kMinRatioSize = 5;

int32_t RoundToInt(double v) {
    return int32_t(std::nearbyint(v));
}

// The frame was drawn inverted in white: over the page's white that shows
// black, which is what the overlay paints.
void DrawFrameRects(kesto::platform::Canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    const kesto::platform::Pen oldPen = canvas->pen();
    const kesto::platform::Brush oldBrush = canvas->brush();
    canvas->setPen({Qt::black, 1, kesto::platform::PenStyle::Dot});
    canvas->setBrush({Qt::white, kesto::platform::BrushStyle::Clear});
    canvas->rectangle(QRect(x, y, w, h));
    // The second rectangle lies one pixel outside the first on each side: for 100 x 50 at (10, 10)
    // it is 102 x 52 at (9, 9).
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
    FObjectOffsetX = FObjectOffsetY = 0;
    // Cleared first because Draw toggles: left true from a frame on another canvas, it would make
    // Draw hide the new frame.
    FVisible = false;
    Draw();
}

void TWPDrawFrameVar::Move(int32_t dx, int32_t dy, int32_t& AccX, int32_t& AccY) {
    if (dx == 0 && dy == 0) return;
    if (FVisible) Draw();
    FX += dx;
    FY += dy;
    AccX += dx;
    AccY += dy;
    Draw();
}

void TWPDrawFrameVar::Size(int32_t dw, int32_t dh, int32_t grip, int32_t& AccW, int32_t& AccH) {
    if (dw == 0 && dh == 0) return;
    if (FVisible) Draw();
    // Dragging a left or top grip outwards is a negative move that makes
    // the frame larger.
    int32_t cw = dw, ch = dh;
    switch (grip) {
    case 1:
        cw = -dw;
        ch = -dh;
        break;
    case 2:
        ch = -dh;
        cw = 0;
        break;
    case 3:
        ch = -dh;
        break;
    case 4:
        ch = 0;
        break;
    case 6:
        cw = 0;
        break;
    case 7:
        cw = -dw;
        break;
    case 8:
        ch = 0;
        cw = -dw;
        break;
    default:
        break;
    }
    int32_t w = FW, h = FH;
    const bool corner = grip == 1 || grip == 3 || grip == 5 || grip == 7;
    if (corner) {
        const double ratio = FW < kMinRatioSize || FH < kMinRatioSize ? 1.0 : double(FH) / FW;
        // The side with the smaller drag leads and the other follows from the ratio. A 200 x 100
        // frame has ratio 0.5: at grip 5, dw 10 and dh 30 give 210 x 105, while dw 30 and dh 10
        // give 220 x 110.
        if (std::abs(cw) < std::abs(ch)) {
            w = FW + cw;
            h = RoundToInt(ratio * w);
        } else {
            h = FH + ch;
            w = RoundToInt(h / ratio);
        }
    } else {
        w = FW + cw;
        h = FH + ch;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Uses the width already held to at least 1, so the right edge stays put: growing from 100 to
    // 110 at x 50 moves x to 40, and the edge remains at 150.
    if (grip == 1 || grip == 7 || grip == 8) FX += FW - w;
    if (grip == 1 || grip == 2 || grip == 3) FY += FH - h;
    FW = w;
    FH = h;
    AccW += dw;
    AccH += dh;
    Draw();
}

void TWPDrawFrameVar::Draw() {
    if (!FVisible && !FActive) return;
    FVisible = !FVisible;
    // The window paints the shown frame over its picture.
    if (FParent && !FParent->NowDestroying()) FParent->viewport()->update();
}

bool TWPDrawFrameVar::DrawOnCanvas(kesto::platform::Canvas* canvas) const {
    if (!FVisible && !FActive) return false;
    if (canvas) DrawFrameRects(canvas, FX, FY, FW, FH);
    return true;
}

} // namespace verbora
