#pragma once
// TWPDrawFrameVar: the frame an editor shows while an object is moved or
// sized: the frame, the work object and whether it is shown. Without a
// canvas it draws nothing itself; the window paints it as an overlay.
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
    // True shows the frame when it is not shown; false takes it away.
    void SetActive(bool value);
    TWPTextObj* WorkObj() const { return FWorkObj; }
    void SetWorkObj(TWPTextObj* value) { FWorkObj = value; }
    TWPCustomRtfEdit* AParent() const { return FParent; }

    // The frame moved by a distance, or sized by one of the handles of the
    // selected object (TWPPaintSizerRects, 1 top-left clockwise to 8 left);
    // never narrower or lower than one pixel.
    void Move(int32_t dx, int32_t dy);
    void Size(int32_t handle, int32_t dx, int32_t dy);
    void Start(kesto::platform::Canvas* canvas, TWPTextObj* obj, int32_t x, int32_t y, int32_t w,
               int32_t h);
    // Shows or hides the frame (drawing twice takes it away again); nothing
    // when it is neither shown nor active.
    void Draw();
    // Draws the frame onto another canvas without changing whether it is
    // shown; false when it is neither shown nor active.
    bool DrawOnCanvas(kesto::platform::Canvas* canvas) const;

private:
    TWPCustomRtfEdit* FParent;
    kesto::platform::Canvas* FCanvas = nullptr;
    TWPTextObj* FWorkObj = nullptr;
    int32_t FX = 0, FY = 0, FW = 0, FH = 0;
    bool FVisible = false;
    bool FActive = false;
};

} // namespace verbora
