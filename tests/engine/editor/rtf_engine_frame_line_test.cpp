// The guide line of a column or row being resized: when it counts as
// moved (an injected clock stands for the tick count), hiding it without a
// repaint, and its drawing over the desktop on the last screen canvas.
#include "paint_pages_fixture.h"

#include "platform/clock.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::ManualClock;
using kesto::platform::PenStyle;
using kesto::platform::RecordingCanvas;

TEST(RtfEngineFrameLine, StartTimeAndMoves) {
    ManualClock clock(1000);
    TWPRTFEnginePaint engine;
    engine.FrameLine(wpVertFrameLine, 200);
    EXPECT_EQ(engine.FShowFrameLine, wpVertFrameLine);
    EXPECT_EQ(engine.FShowFrameLinePos, 200);
    EXPECT_EQ(engine.FStartFrameLineTime, 1100);
    EXPECT_EQ(engine.FStartFrameLinePos, 200);
    // The same line again changes nothing, also not its start.
    clock.Advance(500);
    engine.FrameLine(wpVertFrameLine, 200);
    EXPECT_EQ(engine.FStartFrameLineTime, 1100);

    struct Step {
        int64_t at;
        TWPFrameLineMode mode;
        int32_t pos;
        bool moved;
    };
    // A new line, moved within 100 ms of appearing: not moved; later away
    // from its start: moved; back at its start: not moved.
    const Step steps[] = {
        {2000, wpNoFrameLine, 0, false},    {3000, wpHorzFrameLine, 50, false},
        {3050, wpHorzFrameLine, 58, false}, {3100, wpHorzFrameLine, 60, false},
        {3101, wpHorzFrameLine, 61, true},  {3300, wpHorzFrameLine, 50, false},
        {3400, wpHorzFrameLine, 40, true},
    };
    for (const Step& s : steps) {
        clock.Set(s.at);
        engine.FrameLine(s.mode, s.pos);
        EXPECT_EQ(engine.FrameLineWasMoved(), s.moved) << s.at;
    }
    // Switching the line off forgets its start.
    engine.FrameLine(wpNoFrameLine, 0);
    EXPECT_EQ(engine.FStartFrameLineTime, 0);
    EXPECT_FALSE(engine.FrameLineWasMoved());
}

// Disabling hides the line without a repaint: the double buffer stays
// valid; any other change asks for one.
TEST(RtfEngineFrameLine, DisablingDoesNotRepaint) {
    ManualClock clock(10);
    TWPRTFEnginePaint engine;
    engine._DBufferIsValid = true;
    engine.FrameLine(wpVertFrameLine, 120);
    EXPECT_FALSE(engine._DBufferIsValid);
    engine._DBufferIsValid = true;
    clock.Advance(1000);
    engine.FrameLine(wpVertFrameLine, 130);
    EXPECT_FALSE(engine._DBufferIsValid);
    EXPECT_TRUE(engine.FrameLineWasMoved());
    engine._DBufferIsValid = true;
    engine.FrameLine(wpDisableFrameLine, 130);
    EXPECT_EQ(engine.FShowFrameLine, wpDisableFrameLine);
    EXPECT_TRUE(engine._DBufferIsValid);
    EXPECT_FALSE(engine.FrameLineWasMoved());
    engine.FrameLine(wpNoFrameLine, 0);
    EXPECT_FALSE(engine._DBufferIsValid);
}

// The line is drawn as the desktop's overlay: setting it repaints the
// desktop on the last screen canvas, with a dotted line across it; the
// disabled line is not drawn.
TEST(RtfEngineFrameLine, DrawnOverTheDesktop) {
    testing::A4Pages<> s;
    s.Arrange();
    s.f.doc.NoReformatterFound = false;
    RecordingCanvas screen(QSize(800, 600));
    s.engine.PaintDesktop(&screen, 800, 600, {});
    ASSERT_EQ(s.engine.FLastScreenCanvas, &screen);
    screen.clear();
    s.engine.FrameLine(wpHorzFrameLine, 240);
    ASSERT_FALSE(screen.records().empty());
    const auto& last = screen.records().back();
    EXPECT_EQ(last.op, CanvasOp::Line);
    EXPECT_EQ(last.pen.style, PenStyle::Dot);
    EXPECT_EQ(last.from, QPoint(0, 240));
    EXPECT_EQ(last.to, QPoint(800, 240));
    screen.clear();
    s.engine.FrameLine(wpDisableFrameLine, 240);
    EXPECT_TRUE(screen.records().empty());
    s.engine.PaintDesktop(&screen, 800, 600, {});
    for (const auto& r : screen.records())
        EXPECT_FALSE(r.op == CanvasOp::Line && r.from == QPoint(0, 240));
    s.engine.FLastScreenCanvas = nullptr;
}

} // namespace
} // namespace verbora
