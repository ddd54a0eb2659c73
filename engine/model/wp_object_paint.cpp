// Embedded objects: painting into a rectangle, through the engine-wide
// painter, and as the background of a paragraph or cell.
#include "engine/model/page_lines.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

// A background of tiny tiles over a large area would draw millions of
// images; beyond this many tiles the rest of the area stays empty.
constexpr int64_t kMaxBackgroundTiles = int64_t(1) << 20;

// The largest multiple of step that is not beyond v (step > 0).
int64_t FloorToMultiple(int64_t v, int64_t step) {
    // Division in C++ rounds toward zero, so a negative v needs the correction. For v = -5 and
    // step = 10, q is 0, 0 lies beyond -5, and the result becomes -10.
    int64_t q = v / step;
    if (q * step > v) --q;
    return q * step;
}

// An inch has 1440 twips: 720 twips at 96 pixels per inch give 48. The product is formed in 64
// bits so that it cannot overflow, and the fraction is dropped.
int32_t TwipsToPixels(int32_t twips, int32_t res) {
    return int32_t(int64_t(twips) * res / 1440);
}

// Clears the engine reference when painting ends, also by an exception.
class PaintingMemoGuard {
public:
    explicit PaintingMemoGuard(TWPRTFEngineBasis*& slot) : FSlot(slot) {}
    ~PaintingMemoGuard() { FSlot = nullptr; }

private:
    TWPRTFEngineBasis*& FSlot;
};

} // namespace

void TWPObject::Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                      TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode) {
    (void)ParentTxtObj, (void)PaintMode;
    const QImage* g = Graphic();
    if (toCanvas && g) toCanvas->drawImage(BoundCanvas, *g);
}

void TWPObject::PaintEx(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo) {
    // The resolutions stay set after the call, while the engine reference holds only as long as
    // the painting runs.
    FCanvasXRes = xres;
    FCanvasYRes = yres;
    FPaintingMemo = Memo;
    PaintingMemoGuard guard(FPaintingMemo);
    // With no painter registered nothing is drawn.
    if (const TWPObjectPaintProc& proc = WPObjectPaintProc())
        proc(this, toCanvas, BoundCanvas, ParentTxtObj, PaintMode, xres, yres, Memo);
}

void TWPObject::PaintAsBackground(kesto::platform::Canvas* toCanvas, QRect BoundCanvas,
                                  int32_t offx, int32_t offy, TParagraph* ParentPar,
                                  TWPBackgroundImageModeSet BackgroundImageMode,
                                  TWPTextObjectPaintModes PaintMode, int32_t xres, int32_t yres,
                                  const TWPVirtPageLines* RTFpage, int32_t LineNr, bool IsCell) {
    (void)offx, (void)offy;
    FCanvasXRes = xres;
    FCanvasYRes = yres;
    const TWPBackgroundImageModeSet& mode = BackgroundImageMode;
    // A background belongs either to the cell rectangle or to the paragraph, and a call of the
    // other kind draws nothing.
    if (!toCanvas || IsCell != mode.contains(wpbkPaintCellRect)) return;

    if (mode.contains(wpbkFillAllLines) && LineNr > 0 && RTFpage) {
        const TWPVirtPageImageLineRef* line = RTFpage->LineAt(LineNr);
        if (line && line->LineNr != 0) return; // drawn with the paragraph's first line
        int64_t bottom = int64_t(BoundCanvas.top()) + BoundCanvas.height();
        // Stretches the rectangle down over the following lines of the same paragraph. The lowest
        // edge wins, so a short line after a tall one does not shrink it.
        for (int32_t i = LineNr + 1; i < RTFpage->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* next = RTFpage->LineAt(i);
            if (!next || next->Par != ParentPar) break;
            bottom = std::max<int64_t>(bottom, int64_t(next->Y) + next->h + next->extrah);
        }
        // The cap keeps the height within the range of int.
        BoundCanvas.setHeight(int(std::min<int64_t>(bottom - BoundCanvas.top(), INT32_MAX / 2)));
    }

    toCanvas->save();
    // Tiles start before the left and top edges and unscaled images may be larger than the area,
    // so the clip holds them inside.
    toCanvas->intersectClip(BoundCanvas);
    try {
        const int64_t left = BoundCanvas.left(), top = BoundCanvas.top();
        const int64_t rw = BoundCanvas.width(), rh = BoundCanvas.height();
        if (mode.contains(wpbkStretchW) && mode.contains(wpbkStretchH)) {
            Paint(toCanvas, BoundCanvas, nullptr, PaintMode);
        } else if (mode.contains(wpbkTile)) {
            const int64_t tw = mode.contains(wpbkStretchW) ? rw : TwipsToPixels(WidthTW(), xres);
            const int64_t th = mode.contains(wpbkStretchH) ? rh : TwipsToPixels(HeightTW(), yres);
            // A zero size would divide by zero in FloorToMultiple and leave the loops without
            // progress.
            if (tw > 0 && th > 0) {
                int64_t painted = 0;
                // The grid is tied to multiples of the tile size on the canvas, not to the
                // rectangle: with left = 130 and tiles 50 wide the first starts at 100.
                // Neighbouring areas therefore continue one pattern.
                for (int64_t y = FloorToMultiple(top, th);
                     y < top + rh && painted < kMaxBackgroundTiles; y += th)
                    for (int64_t x = FloorToMultiple(left, tw); x < left + rw; x += tw) {
                        // The count is now past the limit, so the condition of the outer loop ends
                        // the remaining rows too.
                        if (++painted > kMaxBackgroundTiles) break;
                        Paint(toCanvas, QRect(int(x), int(y), int(tw), int(th)), nullptr,
                              PaintMode);
                    }
            }
        } else {
            int64_t w = TwipsToPixels(WidthTW(), xres);
            int64_t h = TwipsToPixels(HeightTW(), yres);
            if (mode.contains(wpbkScaleAspectRatio) && w > 0 && h > 0) {
                // The smaller ratio fits the whole image inside, enlarging it if need be. An image
                // of 200 x 100 in 300 x 300 gets f = 1.5 and becomes 300 x 150.
                const double f = std::min(double(rw) / double(w), double(rh) / double(h));
                w = int64_t(std::nearbyint(w * f));
                h = int64_t(std::nearbyint(h * f));
            }
            // Comes after the scaling, so a stretched side fills the area whatever the aspect
            // ratio gave.
            if (mode.contains(wpbkStretchW)) w = rw;
            if (mode.contains(wpbkStretchH)) h = rh;
            int64_t x = left, y = top;
            // With rw = 300 and w = 100, centring moves the image by 100 and right alignment by
            // 200. For an image wider than the area the shift is negative and the clip cuts the
            // overhang.
            if (mode.contains(wpbkHCenter))
                x = left + (rw - w) / 2;
            else if (mode.contains(wpbkRight))
                x = left + rw - w;
            if (mode.contains(wpbkVCenter))
                y = top + (rh - h) / 2;
            else if (mode.contains(wpbkBottom))
                y = top + rh - h;
            Paint(toCanvas, QRect(int(x), int(y), int(w), int(h)), nullptr, PaintMode);
        }
    } catch (...) {
        // The canvas state must be balanced before the exception goes on to the caller.
        toCanvas->restore();
        throw;
    }
    toCanvas->restore();
}

} // namespace verbora
