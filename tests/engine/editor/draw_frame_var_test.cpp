/*
 * Checks the arithmetic and the drawing of TWPDrawFrameVar, a rectangle that is resized by
 * numbered grips, moved, and shown or hidden by toggling. Start gives it a rectangle and shows it;
 * Size and Move then change that rectangle and add the same deltas to two accumulators owned by
 * the caller. Draw flips the visible state, while DrawOnCanvas paints the frame without changing
 * that state. The last test toggles the frame inside an editor and compares grabbed pixels.
 */
#include "engine/editor/draw_frame_var.h"

#include "rtf_edit_fixture.h"

#include "platform/graphics/recording_canvas.h"

#include <QDir>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Grips run clockwise from 1 at the top left, so odd numbers are corners and even ones sides. At a
// corner the delta of smaller magnitude leads and the other side follows from the ratio. For (10,
// 2) at grip 1 the height becomes 50 - 2 = 48, the width 48 * 2 = 96, and the origin moves to
// (204, 102), so the corner at (300, 150) stays.
TEST(DrawFrameVarTest, SizeAtEveryGrip) {
    struct Case {
        const char* name;
        QRect start;
        int32_t grip, dw, dh;
        QRect want;
    };
    const Case cases[] = {
        // Corner grips keep the aspect ratio and the opposite corner.
        {"top-left by (10, 2): height leads", {200, 100, 100, 50}, 1, 10, 2, {204, 102, 96, 48}},
        {"top-left by (2, 10): width leads", {200, 100, 100, 50}, 1, 2, 10, {202, 101, 98, 49}},
        {"top-right by (10, -4)", {200, 100, 100, 50}, 3, 10, -4, {200, 96, 108, 54}},
        {"bottom-right by (3, -20): half rounds to even",
         {200, 100, 100, 50},
         5,
         3,
         -20,
         {200, 100, 103, 52}},
        {"bottom-right by (-20, 3)", {200, 100, 100, 50}, 5, -20, 3, {200, 100, 106, 53}},
        {"bottom-left by (-6, 2)", {200, 100, 100, 50}, 7, -6, 2, {196, 100, 104, 52}},
        // Side grips add directly; the edge opposite stays.
        {"top by (7, 5)", {200, 100, 100, 50}, 2, 7, 5, {200, 105, 100, 45}},
        {"right by (7, 9)", {200, 100, 100, 50}, 4, 7, 9, {200, 100, 107, 50}},
        {"bottom by (9, 6)", {200, 100, 100, 50}, 6, 9, 6, {200, 100, 100, 56}},
        {"left by (-8, 5)", {200, 100, 100, 50}, 8, -8, 5, {192, 100, 108, 50}},
        // Below 5 pixels the ratio is 1.
        {"narrow frame: ratio 1", {10, 10, 4, 50}, 5, 10, 0, {10, 10, 50, 50}},
        // Never below one pixel.
        {"right far left", {200, 100, 100, 50}, 4, -200, 0, {200, 100, 1, 50}},
        {"top far down", {200, 100, 100, 50}, 2, 0, 80, {200, 149, 100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPDrawFrameVar frame(nullptr);
        frame.Start(nullptr, nullptr, c.start.x(), c.start.y(), c.start.width(), c.start.height());
        // Starting values other than 0 show that Size adds to the accumulators; from 0 a plain
        // assignment would pass too. The far-left row ends at 5 - 200 = -195 although the width
        // only drops from 100 to 1.
        int32_t accW = 5, accH = 7;
        frame.Size(c.dw, c.dh, c.grip, accW, accH);
        EXPECT_EQ(QRect(frame.X(), frame.Y(), frame.W(), frame.H()), c.want);
        // The caller's accumulators get the raw change.
        EXPECT_EQ(accW, 5 + c.dw);
        EXPECT_EQ(accH, 7 + c.dh);
        EXPECT_TRUE(frame.Visible()); // drawn again at the new size
    }
    // No change: nothing, not even a redraw.
    TWPDrawFrameVar frame(nullptr);
    frame.Start(nullptr, nullptr, 0, 0, 100, 50);
    int32_t accW = 0, accH = 0;
    frame.Size(0, 0, 1, accW, accH);
    EXPECT_EQ(QRect(frame.X(), frame.Y(), frame.W(), frame.H()), QRect(0, 0, 100, 50));
    EXPECT_EQ(accW, 0);
}

TEST(DrawFrameVarTest, MoveAddsToTheFrameAndTheCallersAccumulators) {
    TWPDrawFrameVar frame(nullptr);
    frame.Start(nullptr, nullptr, 10, 20, 30, 40);
    int32_t ax = 100, ay = 200;
    frame.Move(-4, 6, ax, ay);
    EXPECT_EQ(QRect(frame.X(), frame.Y(), frame.W(), frame.H()), QRect(6, 26, 30, 40));
    EXPECT_EQ(ax, 96);
    EXPECT_EQ(ay, 206);
    EXPECT_TRUE(frame.Visible());
    frame.Move(0, 0, ax, ay);
    EXPECT_EQ(ax, 96);
}

TEST(DrawFrameVarTest, DrawingTogglesAndDrawOnCanvasDrawsBothRectangles) {
    TWPDrawFrameVar frame(nullptr);
    kesto::platform::RecordingCanvas canvas;
    // Neither shown nor active: nothing.
    EXPECT_FALSE(frame.DrawOnCanvas(&canvas));
    // Before Start, Draw must not flip the state, or the toggling would be out of step from then
    // on.
    frame.Draw();
    EXPECT_FALSE(frame.Visible());
    EXPECT_TRUE(canvas.records().empty());

    frame.Start(&canvas, nullptr, 10, 20, 30, 40);
    EXPECT_TRUE(frame.active());
    EXPECT_TRUE(frame.Visible());
    frame.Draw();
    EXPECT_FALSE(frame.Visible());
    frame.Draw();
    EXPECT_TRUE(frame.Visible());

    // This pen differs in style and width from the frame's dotted one, so a pen that is not put
    // back shows up in the comparison below.
    const kesto::platform::Pen pen{Qt::red, 3, kesto::platform::PenStyle::Solid};
    canvas.setPen(pen);
    // Empties the record after Start and the two toggles, so the two entries counted next belong
    // to DrawOnCanvas alone.
    canvas.clear();
    EXPECT_TRUE(frame.DrawOnCanvas(&canvas));
    EXPECT_TRUE(frame.Visible()); // not toggled
    const auto& r = canvas.records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].op, CanvasOp::Rectangle);
    EXPECT_EQ(r[0].rect, QRect(10, 20, 30, 40));
    EXPECT_EQ(r[1].rect, QRect(9, 19, 32, 42)); // one pixel larger all round
    for (const auto& rec : r) {
        EXPECT_EQ(rec.pen.style, kesto::platform::PenStyle::Dot);
        EXPECT_EQ(rec.pen.width, 1);
        EXPECT_EQ(rec.brush.style, kesto::platform::BrushStyle::Clear);
    }
    EXPECT_EQ(canvas.pen(), pen); // restored

    // Deactivated: taken away, and not drawn any more.
    frame.SetActive(false);
    EXPECT_FALSE(frame.Visible());
    canvas.clear();
    EXPECT_FALSE(frame.DrawOnCanvas(&canvas));
    EXPECT_TRUE(canvas.records().empty());
    frame.SetActive(true);
    EXPECT_TRUE(frame.Visible());
}

TEST(DrawFrameVarTest, DrawingTwiceLeavesTheWindowAsBefore) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    ASSERT_TRUE(edit->CheckHasBody());
    Pump();
    TWPDrawFrameVar* frame = edit->FrameVar();
    const QImage before = edit->GrabViewport();
    frame->Start(nullptr, nullptr, 40, 30, 120, 60);
    Pump();
    const QImage framed = edit->GrabViewport();
    framed.save(QDir::tempPath() + QStringLiteral("/draw_frame_var_framed.png"));
    EXPECT_NE(framed, before);
    // The frame's dotted line lies on its rectangle and one pixel outside.
    int dark = 0;
    // Walks the top edge at y = 30 from x = 40 to 159. A dotted line has gaps, so more than 20
    // dark pixels out of 120 are enough.
    for (int x = 40; x < 160; ++x)
        dark += framed.pixelColor(x, 30).lightness() < 100;
    EXPECT_GT(dark, 20);
    // Two toggles cancel out from either state: shown, hidden, shown here, and hidden, shown,
    // hidden at the end.
    frame->Draw();
    frame->Draw();
    Pump();
    EXPECT_EQ(edit->GrabViewport(), framed);
    frame->Draw(); // once more: taken away
    Pump();
    EXPECT_EQ(edit->GrabViewport(), before);
    frame->Draw();
    frame->Draw();
    Pump();
    EXPECT_EQ(edit->GrabViewport(), before);
}

} // namespace
} // namespace verbora
