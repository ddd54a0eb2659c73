#pragma once
// TWPDrawFrameVar: the dotted frame an editor shows while an object is
// moved or sized: the frame in window pixels, the work object and whether
// the frame is shown. Drawing toggles the frame, so drawing twice takes it
// away again; the window paints a shown frame over everything in its paint
// event (an overlay instead of inverted pixels).
#include "engine/model/guarded_text_obj.h"

#include <cstdint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPTextObj;
class TWPCustomRtfEdit;

class TWPDrawFrameVar {
public:
    explicit TWPDrawFrameVar(TWPCustomRtfEdit* AParent) : FParent(AParent) {}

    int32_t X() const { return FX; }
    int32_t Y() const { return FY; }
    int32_t W() const { return FW; }
    int32_t H() const { return FH; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    bool active() const { return FActive; }
    // True shows the frame when it is not shown; false takes a shown frame
    // away.
    void SetActive(bool value);
    TWPTextObj* WorkObj() const { return FWorkObj; }
    void SetWorkObj(TWPTextObj* value) { FWorkObj = value; }
    TWPCustomRtfEdit* AParent() const { return FParent; }
    kesto::platform::Canvas* Canvas() const { return FCanvas; }
    int32_t FObjectOffsetX = 0;
    int32_t FObjectOffsetY = 0;

    // Shows the frame of an object (a shown frame on the same canvas goes
    // first).
    void Start(kesto::platform::Canvas* canvas, TWPTextObj* obj, int32_t x, int32_t y, int32_t w,
               int32_t h);
    // Moves the frame; the caller's position accumulators get the move.
    void Move(int32_t dx, int32_t dy, int32_t& AccX, int32_t& AccY);
    // Sizes the frame at one of the grips of the selected object (1
    // top-left clockwise to 8 left): corner grips keep the aspect ratio,
    // the edge opposite the grip stays; never narrower or lower than one
    // pixel. The caller's size accumulators get the raw dw and dh.
    void Size(int32_t dw, int32_t dh, int32_t grip, int32_t& AccW, int32_t& AccH);
    // Toggles the frame; nothing when it is neither shown nor active.
    void Draw();
    // Draws the frame onto a canvas without changing whether it is shown;
    // false when it is neither shown nor active.
    bool DrawOnCanvas(kesto::platform::Canvas* canvas) const;

private:
    TWPCustomRtfEdit* FParent;
    kesto::platform::Canvas* FCanvas = nullptr;
    GuardedTextObj FWorkObj; // forgotten when the object is freed
    int32_t FX = 0, FY = 0, FW = 0, FH = 0;
    bool FVisible = false;
    bool FActive = false;
};

} // namespace verbora
