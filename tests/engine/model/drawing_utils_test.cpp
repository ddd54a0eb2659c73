/*
 * Checks the drawing helpers by comparing what they do with exact expected results. Most tests
 * paint on a RecordingCanvas, whose dump lists the operations in order as text, so position, size,
 * colour and order all count. The page shade is also painted through a PainterCanvas onto a real
 * image and probed pixel by pixel. Colours passed as plain integers hold red in the low byte, so
 * 0x0000FF appears as #ff0000 in a dump. A canvas used for several calls is cleared in between,
 * because records accumulate.
 */
#include "engine/model/drawing_utils.h"

#include "engine/model/colors_text.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"
#include "qt_printers.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace verbora;
using kesto::platform::CanvasOp;
using kesto::platform::PainterCanvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;
using kesto::platform::RecordingCanvas;

TEST(DrawingUtils, HexToBytes) {
    uint8_t buf[8] = {};
    // Reading starts at character 2 and writing at buf[1], so buf[0] stays 0. The pairs 0a, FF and
    // 10 are stored, then zz ends the run and the 12 behind it is never reached. The result counts
    // the bytes written, not the end index.
    EXPECT_EQ(HexToBytes(u"xx0aFF10zz12", 2, buf, 8, 8, 1), 3);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0x0A);
    EXPECT_EQ(buf[2], 0xFF);
    EXPECT_EQ(buf[3], 0x10);
    EXPECT_EQ(HexToBytes(u"0102030405", 0, buf, 8, 2, 0), 2);  // count limits
    // With a buffer size of 3 and a start index of 1 only two bytes fit, although ten were asked
    // for.
    EXPECT_EQ(HexToBytes(u"0102030405", 0, buf, 3, 10, 1), 2); // buffer limits
    EXPECT_EQ(HexToBytes(u"010", 0, buf, 8, 8, 0), 1);         // half a pair is not read
    EXPECT_EQ(HexToBytes(u"01", -1, buf, 8, 8, 0), 0);
    EXPECT_EQ(HexToBytes(u"01", 0, nullptr, 8, 8, 0), 0);
    // A start index equal to the buffer size leaves no room, so nothing is written.
    EXPECT_EQ(HexToBytes(u"01", 0, buf, 8, 8, 8), 0);
}

TEST(DrawingUtils, HexDecodeStream) {
    QBuffer ok;
    ok.setData("48656c6C6f");
    ok.open(QIODevice::ReadWrite);
    // The position is moved into the middle on purpose: the whole content is decoded, not just the
    // rest, and the stream is left rewound so that readAll sees the result.
    ok.seek(4);
    EXPECT_TRUE(HexDecodeStream(ok));
    EXPECT_EQ(ok.pos(), 0);
    EXPECT_EQ(ok.readAll(), QByteArray("Hello"));

    QBuffer bad;
    bad.setData("4142zz43");
    // Decoding stops at zz and reports failure, but the bytes decoded before it replace the
    // content, and the valid 43 after it is dropped.
    EXPECT_FALSE(HexDecodeStream(bad));
    EXPECT_EQ(bad.data(), QByteArray("AB"));

    QBuffer tiny;
    tiny.setData("4");
    // A single character cannot form a pair, which counts as success with the content left as it
    // was.
    EXPECT_TRUE(HexDecodeStream(tiny));
    EXPECT_EQ(tiny.data(), QByteArray("4"));
}

TEST(DrawingUtils, GradientStripes) {
    // The colours depend on the stripe's place in the rectangle, not on the canvas, so the same
    // two stripes must come out at every top. 98 puts the last one on the bottom row of the
    // canvas.
    for (int top : {0, 37, 98}) {
        RecordingCanvas c(QSize(100, 100));
        GradientFillRect(c, QRect(3, top, 4, 2), 0x000000, false, 0xFFFFFF);
        EXPECT_EQ(c.dump(), QStringList({QStringLiteral("fill 3,%1 4x1 #7f7f7f").arg(top),
                                         QStringLiteral("fill 3,%1 4x1 #ffffff").arg(top + 1)}));
    }
    RecordingCanvas h(QSize(100, 100));
    // Stripe i of n takes the mix (i + 1) / n, so the end colour is reached exactly and the pure
    // start colour is not painted. With three columns, red goes 255 * 2/3 = 170 (aa), 255 * 1/3 =
    // 85 (55), then 0.
    GradientFillRect(h, QRect(0, 0, 3, 5), 0x0000FF, true, 0x000000);
    EXPECT_EQ(h.dump(), QStringList({"fill 0,0 1x5 #aa0000", "fill 1,0 1x5 #550000",
                                     "fill 2,0 1x5 #000000"}));
    // A huge rectangle paints only the visible stripes.
    RecordingCanvas big(QSize(50, 20));
    GradientFillRect(big, QRect(0, -1000000000, 10, 2000000000), 0, false, 0xFFFFFF);
    EXPECT_EQ(big.records().size(), 20u);
}

TEST(DrawingUtils, TileBitmap) {
    QImage tile(4, 3, QImage::Format_RGB32);
    tile.fill(Qt::red);
    RecordingCanvas c(QSize(100, 100));
    // A scale of 1.005 makes the tile 4.02 wide, which rounds to 4, so no resampled size appears.
    // Columns start at 10, 14 and 18 and rows at 10 and 13, each start lying inside the rectangle;
    // the last tiles reach past its edges at 19 and 15.
    TileBitmap(c, QRect(10, 10, 9, 5), tile, 1.005);
    EXPECT_EQ(c.dump(), QStringList({"image 10,10 4x3 from 4x3", "image 14,10 4x3 from 4x3",
                                     "image 18,10 4x3 from 4x3", "image 10,13 4x3 from 4x3",
                                     "image 14,13 4x3 from 4x3", "image 18,13 4x3 from 4x3"}));
    c.clear();
    // 4 x 3 scaled by 2.5 is 10 x 7.5, rounded to 10 x 8, so one tile covers the rectangle.
    TileBitmap(c, QRect(0, 0, 10, 6), tile, 2.5);
    EXPECT_EQ(c.dump(), QStringList({"image 0,0 10x8 from 4x3"}));
    c.clear();
    // A zero scale gives a tile without size, and nothing is painted instead of looping without
    // advancing.
    TileBitmap(c, QRect(0, 0, 10, 6), tile, 0.0);
    EXPECT_TRUE(c.records().empty());
}

TEST(DrawingUtils, ShadeBands) {
    RecordingCanvas c(QSize(100, 100));
    // The strength of 100 is spread over four bands, 25 a band: 192 (c0), 167 (a7), 142 (8e), 117
    // (75).
    PaintShade(c, QRect(0, 0, 4, 2), 100, false, 0, false, nullptr, false, true);
    EXPECT_EQ(c.dump(), QStringList({"fill 0,0 1x2 #c0c0c0", "fill 1,0 1x2 #a7a7a7",
                                     "fill 2,0 1x2 #8e8e8e", "fill 3,0 1x2 #757575"}));
    c.clear();
    // With the last flag off the same bands run the other way, dark to light, here as rows.
    PaintShade(c, QRect(0, 0, 2, 4), 100, true, 0, false, nullptr, false, false);
    EXPECT_EQ(c.dump(), QStringList({"fill 0,0 2x1 #757575", "fill 0,1 2x1 #8e8e8e",
                                     "fill 0,2 2x1 #a7a7a7", "fill 0,3 2x1 #c0c0c0"}));
    c.clear();
    // The mirrored form splits the width into two halves of two bands, so a step is 300 / 2 = 150
    // and 192 falls to 42 (2a) in the middle.
    PaintShade(c, QRect(0, 0, 4, 1), 300, false, 0, false, nullptr, true, true);
    EXPECT_EQ(c.dump(), QStringList({"fill 0,0 1x1 #c0c0c0", "fill 1,0 1x1 #2a2a2a",
                                     "fill 2,0 1x1 #2a2a2a", "fill 3,0 1x1 #c0c0c0"}));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    c.clear();
    PaintShade(c, QRect(10, 10, 20, 5), 0, false, 0, false, &img, false, false);
    EXPECT_EQ(c.dump(), QStringList({"image 10,10 20x5 from 8x8"}));
    c.clear();
    // Tiles are aligned to multiples of the image size from the canvas origin, not to the
    // rectangle. The span 10 to 20 therefore needs the tiles at 8 and 16. The dump is limited to
    // image records because only their placement matters here.
    PaintShade(c, QRect(10, 10, 10, 5), 0, false, 0, true, &img, false, false);
    EXPECT_EQ(c.dump({CanvasOp::Image}),
              QStringList({"image 8,8 8x8 from 8x8", "image 16,8 8x8 from 8x8"}));
}

TEST(DrawingUtils, FrameRectangleRestoresPenAndBrush) {
    RecordingCanvas c;
    c.setPen({Qt::green, 5, PenStyle::Dash});
    FrameRectangle(c, 1, 2, 30, 40, 2, 0x0000FF);
    EXPECT_EQ(c.dump(), QStringList({"rect 1,2 30x40 pen #ff0000 w2 solid brush clear"}));
    EXPECT_EQ(c.pen(), (Pen{Qt::green, 5, PenStyle::Dash}));
    EXPECT_EQ(c.brush().style, kesto::platform::BrushStyle::Solid);
}

TEST(DrawingUtils, PatternLines) {
    RecordingCanvas dots;
    // The step is 96 / 24 = 4 pixels, and the end point 12 gets a dot as well.
    DrawPatternLine(dots, 96, {0, 5}, 1, 24, {12, 5}); // step 4
    EXPECT_EQ(dots.dump(), QStringList({"pixel 0,5 #000000", "pixel 4,5 #000000",
                                        "pixel 8,5 #000000", "pixel 12,5 #000000"}));
    RecordingCanvas dashes;
    // A dash is one step long and two steps of gap follow, so dashes start every 12 pixels. The
    // next would start at 24, beyond the end at 20.
    DrawPatternLine(dashes, 96, {0, 0}, 0, 24, {0, 20}); // vertical, gap 2 steps
    EXPECT_EQ(dashes.dump(), QStringList({"line 0,0 0,4 pen #000000 w0 solid",
                                          "line 0,12 0,16 pen #000000 w0 solid"}));
    RecordingCanvas mixed;
    // From 20 the dash ends at 18, the gap of 6 leads to the dot at 12, and the next dash starts
    // one step on at 10. The pattern repeats every 10 pixels.
    DrawPatternLine(mixed, 96, {20, 0}, 2, 48, {0, 0}); // leftwards, step 2, gap 3 steps
    EXPECT_EQ(mixed.dump(),
              QStringList({"line 20,0 18,0 pen #000000 w0 solid", "pixel 12,0 #000000",
                           "line 10,0 8,0 pen #000000 w0 solid", "pixel 2,0 #000000"}));
    RecordingCanvas huge;
    // At a step of 2 this length would need about a billion dots; the limit keeps the number of
    // records bounded.
    DrawPatternLine(huge, 96, {0, 0}, 1, 48, {2000000000, 0});
    EXPECT_LE(huge.records().size(), 70000u);
    RecordingCanvas none;
    DrawPatternLine(none, 96, {3, 3}, 1, 0, {3, 3});
    EXPECT_TRUE(none.records().empty());
}

TEST(DrawingUtils, PageShadeFrameAroundThePage) {
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    TColor desk;
    {
        // The canvas lives only in this block, so painting has ended before the image is read.
        PainterCanvas c(img, 96, 96);
        c.setPen({Qt::black, 0, PenStyle::Solid});
        desk = PaintPageShade(c, QRect(50, 50, 100, 100), true, nullptr, false);
    }
    EXPECT_EQ(desk, 0xA0A0A0);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0xA0, 0xA0, 0xA0)); // desk filled
    EXPECT_EQ(img.pixelColor(100, 100),
              QColor(0xA0, 0xA0, 0xA0)); // the page was excluded from the frame, not the fill
    EXPECT_EQ(img.pixelColor(50, 100), QColor(Qt::black)); // the outline
    EXPECT_EQ(img.pixelColor(149, 100), QColor(Qt::black));
    EXPECT_NE(img.pixelColor(152, 100), QColor(0xA0, 0xA0, 0xA0)); // shadow beside the page
    EXPECT_EQ(img.pixelColor(165, 100), QColor(0xA0, 0xA0, 0xA0));

    // The recorded frame: the page excluded, corners and alternating edges.
    RecordingCanvas rec(QSize(300, 300));
    // Each grid is 24 x 24 and its cells 8 x 8. The pieces straddle the page edge by 4, which puts
    // the first corner at 40 - 4 = 36. Between the corners 44 to 56 remains, filled by one whole
    // piece and one of 4.
    QImage two(48, 24, QImage::Format_RGB32); // two 3 x 3 grids side by side
    two.fill(Qt::gray);
    rec.setPen({Qt::black, 0, PenStyle::Clear});
    PaintPageShade(rec, QRect(40, 40, 20, 20), false, &two, true);
    const QStringList d = rec.dump();
    // front and back are undefined on an empty list, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.front(), "save");
    EXPECT_EQ(d.back(), "clip none");
    EXPECT_TRUE(d.contains("image 36,36 8x8 from 8x8"));  // top-left corner
    EXPECT_TRUE(d.contains("image 56,56 8x8 from 8x8"));  // bottom-right corner
    EXPECT_TRUE(d.contains("image 36,44 8x8 from 8x8"));  // left edge
    EXPECT_TRUE(d.contains("image 36,52 8x4 from 8x4"));  // last piece cut to the corner
    EXPECT_EQ(rec.dump({CanvasOp::Rectangle}).size(), 0); // a clear pen draws no outline
}
