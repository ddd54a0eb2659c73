/*
 * Draws border lines and text object frames onto a recording canvas and compares the recorded
 * fills, lines and rects, as text and in order, with the expected ones; a first table checks the
 * minimum widths without drawing. A border call takes a rectangle, one side of it, a line type and
 * a thickness in twips, so the expected pixels depend on the resolution passed along. Colours go
 * in with red in the low byte: 0x0000FF is recorded as #ff0000.
 */
#include "engine/model/border_lines.h"

#include "platform/graphics/recording_canvas.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;
using kesto::platform::CanvasOp;
using kesto::platform::PenStyle;
using kesto::platform::RecordingCanvas;

TEST(BorderLines, MinWidth) {
    struct Case {
        int type, width, result;
    };
    // The width is lifted to a minimum that depends on the type: type 2 turns 20 into 120 but
    // leaves 200, type 22 turns 100 into 220. Type 1 gives 0 even for a width of 50, and types -1
    // and 30 hand the width back.
    const Case cases[] = {{2, 20, 120}, {2, 200, 200}, {1, 50, 0}, {30, 50, 50}, {0, 5, 5},
                          {-1, 7, 7},   {24, 0, 200},  {7, 3, 4},  {28, 25, 25}, {22, 100, 220}};
    for (const Case& c : cases)
        EXPECT_EQ(BorderLineMinWidth(c.type, c.width), c.result) << c.type << "/" << c.width;
}

TEST(BorderLines, BandsPerType) {
    // At 1440 dpi one pixel is one twip, so the bands show the table directly.
    struct Case {
        int type;
        WPBorderSide side;
        int width;
        QStringList dump;
    };
    const QRect r(100, 200, 300, 50);
    // Bands are measured from the named side inward. Type 2 at width 30 is lifted to 120 and split
    // in thirds, so its 40 pixel bands start at 100 and 180. On the right side the rectangle ends
    // at 400, so the first band of type 4 covers 380 to 400.
    const Case cases[] = {
        {1, WPBorderSide::Left, 40, {}},
        {0, WPBorderSide::Left, 30, {"fill 100,200 30x50 #ff0000", "fill 115,200 1x50 #ff0000"}},
        {2, WPBorderSide::Left, 30, {"fill 100,200 40x50 #ff0000", "fill 180,200 40x50 #ff0000"}},
        {2,
         WPBorderSide::Top,
         10,
         {"fill 100,200 300x16 #ff0000", "fill 100,234 300x16 #ff0000"}}, // cut to 50
        {4, WPBorderSide::Right, 100, {"fill 380,200 20x50 #ff0000", "fill 300,200 20x50 #ff0000"}},
        {3, WPBorderSide::Right, 80, {"fill 360,200 40x50 #a0a0a0", "fill 320,200 40x50 #ff0000"}},
        {3, WPBorderSide::Left, 80, {"fill 100,200 40x50 #ff0000"}},
        {15, WPBorderSide::Left, 100, {"fill 100,200 20x50 #ff0000", "fill 167,200 33x50 #ff0000"}},
        {20, WPBorderSide::Left, 120, {"fill 100,200 60x50 #ff0000", "fill 244,200 36x50 #ff0000"}},
        {9, WPBorderSide::Left, 20, {"fill 100,200 20x50 #ff0000"}},
        {9,
         WPBorderSide::Bottom,
         2000000000,
         {"fill 100,200 300x50 #ff0000"}}, // never beyond the rectangle
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(QSize(1000, 1000), 1440, 1440);
        DrawBorderLine(canvas, false, c.type, c.side, r, {1440, 1440}, c.width, 0x0000FF);
        EXPECT_EQ(canvas.dump(), c.dump) << c.type;
    }
}

TEST(BorderLines, ThinLinesArePenLines) {
    RecordingCanvas canvas(QSize(1000, 1000), 96, 96);
    const QRect r(10, 10, 100, 20);
    DrawBorderLine(canvas, true, 0, WPBorderSide::Bottom, r, {96, 96}, 15, 0);
    DrawBorderLine(canvas, false, 5, WPBorderSide::Right, r, {960, 960}, 15, 0xFF0000);
    DrawBorderLine(canvas, false, 7, WPBorderSide::Top, r, {96, 96}, 200, 0);
    // A bottom line lies on the last row inside the rectangle (10 + 20 - 1 = 29), while its end
    // runs to the exclusive edge, 110. At 960 dpi 15 twips make 15 * 960 / 1440 = 10 pixels, hence
    // w10 for the dotted line.
    EXPECT_EQ(canvas.dump(), QStringList({"line 10,29 110,29 pen #000000 w0 solid",
                                          "line 109,10 109,30 pen #0000ff w10 dot",
                                          "line 10,10 110,10 pen #000000 w0 solid"}));
    // The dotted pen of the second call must not stay on the canvas.
    EXPECT_EQ(canvas.pen().style, PenStyle::Solid);
}

TEST(BorderLines, DashedSidesFollowTheirPattern) {
    RecordingCanvas canvas(QSize(1000, 1000), 1440, 1440);
    // Type 6 is wider than 15 twips: bands 4 pixels thick (the short side), gap 2, dash 3, ...
    DrawBorderLine(canvas, false, 6, WPBorderSide::Top, QRect(0, 0, 40, 4), {1440, 1440}, 30, 0);
    // Gap 2 and dash 3 times a thickness of 4 make 8 and 12 pixels, a period of 20: dashes start
    // at 8 and 28, and the next would start at 48, past the side's 40 pixels.
    EXPECT_EQ(canvas.dump(), QStringList({"fill 8,0 12x4 #000000", "fill 28,0 12x4 #000000"}));
    // Given a whole cell, the dashes keep to a strip of the line's thickness at that side.
    canvas.clear();
    DrawBorderLine(canvas, false, 5, WPBorderSide::Bottom, QRect(0, 0, 100, 50), {1440, 1440}, 20,
                   0);
    EXPECT_EQ(canvas.dump(), QStringList({"fill 20,30 20x20 #000000", "fill 60,30 20x20 #000000"}));
    // A side far longer than the visible area only costs what is visible.
    RecordingCanvas big(QSize(100, 100), 1440, 1440);
    DrawBorderLine(big, false, 5, WPBorderSide::Left, QRect(0, -2000000000, 2, 2100000000),
                   {1440, 1440}, 30, 0);
    // At 2 pixels per dash and gap about 25 dashes fall into the 100 visible pixels, against over
    // 500 million for the whole side. The lower bound catches clipping that drops visible dashes.
    EXPECT_LT(big.records().size(), 60u);
    EXPECT_GT(big.records().size(), 10u);
}

TEST(BorderLines, TextObjectFrames) {
    struct Case {
        TWPTextObjFrames frames;
        bool inside;
        QStringList dump;
    };
    // At 72 dpi a point is one pixel, so the 1pt and 2pt frames together give a pen of width 3.
    // The shadow strips must be recorded before the frame, which is then drawn over them.
    const Case cases[] = {
        {{wpframeFine}, false, {"rect 10,10 20x10 pen #ff0000 w0 solid brush clear"}},
        {{wpframeFine}, true, {"rect 9,9 22x12 pen #ff0000 w0 solid brush clear"}},
        {{wpframe1pt, wpframe2pt}, false, {"rect 9,9 22x12 pen #ff0000 w3 solid brush clear"}},
        {{wpframe2pt, wpframeShadow},
         false,
         {"fill 30,12 2x10 #a0a0a0", "fill 12,20 20x2 #a0a0a0",
          "rect 9,9 22x12 pen #ff0000 w2 solid brush clear"}},
        {{wpframeCrossedOut},
         false,
         {"line 10,10 30,20 pen #ff0000 w1 solid", "line 10,20 30,10 pen #ff0000 w1 solid"}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.setPen({Qt::green, 3, PenStyle::Solid});
        PaintTextObjFrame(canvas, {10, 10}, {20, 10}, c.inside, 0x0000FF, 72, c.frames);
        EXPECT_EQ(canvas.dump(), c.dump) << c.frames.bits();
        // The pen width ends at 0 even when no frame was drawn, while the caller's green is kept.
        EXPECT_EQ(canvas.pen().width, 0);
        EXPECT_EQ(canvas.pen().color, QColor(Qt::green));
    }
}
