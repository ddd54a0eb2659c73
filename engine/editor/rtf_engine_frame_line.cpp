// The guide line shown while a table column or row border is dragged. The
// desktop paint draws it over the pages; the engine keeps where and when it
// appeared, so that a click that only wobbles the mouse is not taken for a
// resize.
#include "engine/editor/rtf_engine_paint.h"

#include "platform/clock.h"

namespace verbora {

namespace {

// A line that moves within this time of appearing has not been moved by
// the user.
constexpr int64_t kFrameLineSettleMs = 100;

} // namespace

void TWPRTFEnginePaint::FrameLine(TWPFrameLineMode Mode, int32_t Pos) {
    if (Mode == wpDisableFrameLine || Mode == wpNoFrameLine) {
        FStartFrameLineTime = 0;
        FStartFrameLinePos = 0;
    }
    if (Mode == FShowFrameLine && Pos == FShowFrameLinePos) return;
    const bool shown = FShowFrameLine == wpHorzFrameLine || FShowFrameLine == wpVertFrameLine;
    if (!shown && (Mode == wpHorzFrameLine || Mode == wpVertFrameLine)) {
        FStartFrameLineTime = kesto::platform::TickCount() + kFrameLineSettleMs;
        FStartFrameLinePos = Pos;
    }
    FShowFrameLine = Mode;
    FShowFrameLinePos = Pos;
    // Disabling only hides the line: the next paint leaves it out.
    if (Mode == wpDisableFrameLine) return;
    _DBufferIsValid = false;
    if (FLastScreenCanvas)
        PaintDesktop(FLastScreenCanvas, FLastScreenWidth, FLastScreenHeight,
                     FLastPaintDesktopModes);
}

bool TWPRTFEnginePaint::FrameLineWasMoved() const {
    return FStartFrameLineTime != 0 && FShowFrameLinePos != FStartFrameLinePos &&
           kesto::platform::TickCount() > FStartFrameLineTime;
}

} // namespace verbora
