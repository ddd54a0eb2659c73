/*
 * Checks the desktop painting functions: the off-screen buffer with its margin, page frames and
 * number labels, the tracker of pages in view, the dragged frame line and the missing-formatter
 * warning. Most tests paint on a RecordingCanvas, pull the records of one kind with Ops and
 * compare pens, rectangles and positions with a table of cases. The buffer tests work on real
 * QImages instead, since device pixels matter there. Each test builds its own canvas and buffers,
 * so the tests do not depend on their order.
 */
#include "engine/layout/desktop_paint.h"

#include "engine/model/colors_text.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::PenStyle;
using kesto::platform::RecordingCanvas;

// Copies the records of one operation in the order they were drawn, so a caller may take index 0
// as the first line or box painted.
std::vector<CanvasRecord> Ops(const RecordingCanvas& c, CanvasOp op) {
    std::vector<CanvasRecord> out;
    for (const CanvasRecord& r : c.records())
        if (r.op == op) out.push_back(r);
    return out;
}

TEST(DesktopPaint, BufferIsTheWindowPlusItsMarginAtTheDeviceRatio) {
    struct Case {
        QSize window;
        qreal ratio;
        QSize pixels;
    };
    // The margin of 32 is added before the ratio is applied: (800 + 32) x 1.5 = 1248 and (600 +
    // 32) x 1.5 = 948. An empty window still gets a buffer of the margin alone.
    const std::vector<Case> cases = {
        {{800, 600}, 1.0, {832, 632}},  {{800, 600}, 2.0, {1664, 1264}},
        {{800, 600}, 1.5, {1248, 948}}, {{0, 0}, 1.0, {32, 32}},
        {{100, 50}, 0.0, {132, 82}}, // no ratio: 1
    };
    for (const Case& c : cases) {
        const QImage b = MakeDesktopBuffer(c.window, c.ratio);
        EXPECT_EQ(b.size(), c.pixels) << c.ratio;
        // The logical size has to come back without the ratio, for example 1664 / 2 = 832 = 800 +
        // 32.
        EXPECT_EQ(DesktopBufferLogicalSize(b), c.window + QSize(32, 32)) << c.ratio;
    }
}

TEST(DesktopPaint, BufferCoversTheWindowOnlyStrictlyInside) {
    const QImage b = MakeDesktopBuffer(QSize(800, 600), 2.0); // 832 x 632 logical
    const QPoint origin(0, 100);
    struct Case {
        QPoint scroll;
        bool covers;
    };
    // What counts is the scroll position minus the buffer's origin, which must lie in 0 to 31 both
    // ways. At (31, 131) both offsets are 31 and the buffer serves. At (32, 100) the window would
    // end at 32 + 800 = 832, exactly on the buffer's edge, and that is already refused. A scroll
    // to 99 lies one pixel before the origin.
    const std::vector<Case> cases = {
        {{0, 100}, true},  {{0, 105}, true}, {{31, 131}, true},  {{32, 100}, false},
        {{0, 132}, false}, {{0, 99}, false}, {{-1, 100}, false}, {{10, 120}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopBufferCovers(b, origin, c.scroll, QSize(800, 600)), c.covers)
            << c.scroll.x() << "," << c.scroll.y();
    // A null image covers nothing, even where the origin and the scroll position agree.
    EXPECT_FALSE(DesktopBufferCovers(QImage(), QPoint(), QPoint(), QSize(10, 10)));
}

TEST(DesktopPaint, CopyTakesTheWindowsPartInDevicePixels) {
    QImage b = MakeDesktopBuffer(QSize(20, 10), 2.0);
    b.fill(Qt::white);
    // A red pixel at desktop (12, 7) when the buffer starts at (5, 3).
    {
        // At ratio 2 one desktop pixel is a block of two by two device pixels. Desktop (12, 7) is
        // (7, 4) in the buffer, so the block starts at device pixel (14, 8).
        QImage& target = b;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                target.setPixelColor((12 - 5) * 2 + dx, (7 - 3) * 2 + dy, Qt::red);
    }
    QImage screen(20, 10, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    {
        // The canvas lives in a block of its own so that painting has ended before the screen's
        // pixels are read below.
        kesto::platform::PainterCanvas canvas(screen, 96, 96);
        // The window shows the desktop from (10, 4) and the buffer starts at (5, 3), so the copy
        // begins at logical (5, 1), which is device pixel (10, 2).
        CopyDesktopBuffer(canvas, b, QPoint(5, 3), QPoint(10, 4), QSize(20, 10));
    }
    // Desktop (12, 7) less the scroll position (10, 4) gives window pixel (2, 3). Its right
    // neighbour must stay white, which shows that the block shrinks to one pixel and does not
    // bleed.
    EXPECT_EQ(screen.pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(3, 3), QColor(Qt::white));
}

TEST(DesktopPaint, PageFramesByStyle) {
    struct Case {
        const char* name;
        TWPDesktopFrameStyle style;
        bool dontFrame;
        bool selected;
        bool hover;
        // Outlined rectangles: pen colour, pen width, rectangle.
        std::vector<std::tuple<QColor, int, QRect>> rects;
        int lines;
    };
    const QRect page(100, 50, 200, 300); // right 300, bottom 350 exclusive
    const QColor blue(0, 0, 255), hover = ColorToQColor(WPPageHoverColor);
    // QRect built from two points includes both corners. The page covers columns 100 to 299, so a
    // frame from 99 to 300 lies one pixel outside it on either side, and the hover frame from 101
    // to 298 one pixel inside. The selected and hover cases switch the black frame off, which
    // leaves their own rectangle as the only one.
    const std::vector<Case> cases = {
        {"a page gets a black frame one pixel outside",
         TWPDesktopFrameStyle::Pages,
         false,
         false,
         false,
         {{Qt::black, 1, QRect(QPoint(99, 49), QPoint(300, 350))}},
         0},
        {"no frame asked for", TWPDesktopFrameStyle::Pages, true, false, false, {}, 0},
        {"the selected page: blue, 2 wide, 2 outside the shadow",
         TWPDesktopFrameStyle::Pages,
         true,
         true,
         false,
         {{blue, 2, QRect(QPoint(97, 47), QPoint(302, 352))}},
         0},
        {"the hover page: one pixel inside",
         TWPDesktopFrameStyle::Pages,
         true,
         false,
         true,
         {{hover, 1, QRect(QPoint(101, 51), QPoint(298, 348))}},
         0},
        {"thumbnails: shadow lines, selection on the shadow",
         TWPDesktopFrameStyle::Thumbnails,
         true,
         true,
         false,
         {{blue, 2, QRect(QPoint(99, 49), QPoint(300, 350))}},
         2},
        {"page gaps: lines across the window",
         TWPDesktopFrameStyle::Gap,
         false,
         false,
         false,
         {},
         2},
        {"strips: nothing", TWPDesktopFrameStyle::None, false, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(QSize(1000, 1000));
        // NumberText keeps its default here, which is why the loop can demand at its end that no
        // text was drawn.
        TWPDesktopPageFrame f;
        f.Page = page;
        f.WindowWidth = 640;
        f.Style = c.style;
        f.DontPaintPageFrame = c.dontFrame;
        f.Selected = c.selected;
        f.Hover = c.hover;
        PaintDesktopPageFrame(canvas, f);
        std::vector<std::tuple<QColor, int, QRect>> rects;
        for (const CanvasRecord& r : Ops(canvas, CanvasOp::Rectangle))
            rects.emplace_back(r.pen.color, r.pen.width, r.rect);
        EXPECT_EQ(rects, c.rects) << c.name;
        const auto lines = Ops(canvas, CanvasOp::Line);
        EXPECT_EQ(int(lines.size()), c.lines) << c.name;
        // The lines run just outside the page, at 49 above its top of 50 and at 350 below its last
        // row 349, and across the whole window width of 640. The size is tested again because a
        // failed EXPECT does not stop the test, and lines[1] would then be read past the end.
        if (c.style == TWPDesktopFrameStyle::Gap && lines.size() == 2) {
            EXPECT_EQ(lines[0].from, QPoint(0, 49)) << c.name;
            EXPECT_EQ(lines[0].to, QPoint(640, 49)) << c.name;
            EXPECT_EQ(lines[1].from, QPoint(0, 350)) << c.name;
        }
        if (c.style == TWPDesktopFrameStyle::Thumbnails) {
            for (const auto& l : lines)
                EXPECT_EQ(l.pen.color, QColor(0x50, 0x50, 0x50)) << c.name;
        }
        EXPECT_TRUE(canvas.dump({CanvasOp::Text}).isEmpty()) << c.name;
    }
}

// Hover is set together with PageShade to show that the shade wins: no rectangle may carry the
// hover colour.
TEST(DesktopPaint, PageShadeDrawsThePageWithItsShadowAndNoHoverFrame) {
    RecordingCanvas canvas(QSize(1000, 1000));
    TWPDesktopPageFrame f;
    f.Page = QRect(100, 50, 200, 300);
    f.PageShade = true;
    f.Hover = true;
    PaintDesktopPageFrame(canvas, f);
    EXPECT_FALSE(Ops(canvas, CanvasOp::Image).empty()); // the shadow tiles
    for (const CanvasRecord& r : Ops(canvas, CanvasOp::Rectangle))
        EXPECT_NE(r.pen.color, ColorToQColor(WPPageHoverColor));
    // A page 5 pixels wide or less gets no shade.
    RecordingCanvas narrow(QSize(100, 100));
    // The same frame with shade and hover still on; only the width changes, to the largest value
    // that gets no shade.
    f.Page = QRect(10, 10, 5, 40);
    PaintDesktopPageFrame(narrow, f);
    EXPECT_TRUE(Ops(narrow, CanvasOp::Image).empty());
}

TEST(DesktopPaint, PageNumberLabels) {
    // A text passed in replaces both the number and the dashes; without one the number is used,
    // with dashes in front when the flag is set.
    EXPECT_EQ(DesktopPageNumberText(3, false, QString()), QStringLiteral("3"));
    EXPECT_EQ(DesktopPageNumberText(3, true, QString()), QStringLiteral("--- 3"));
    EXPECT_EQ(DesktopPageNumberText(3, true, QStringLiteral("III")), QStringLiteral("III"));

    struct Case {
        const char* name;
        TWPDesktopFrameStyle style;
        bool shade;
        bool box;
        bool bold;
    };
    const std::vector<Case> cases = {
        {"under a page in a white box", TWPDesktopFrameStyle::Pages, false, true, false},
        {"under a shaded page without a box", TWPDesktopFrameStyle::Pages, true, false, false},
        {"beside the gap, bold at the right", TWPDesktopFrameStyle::Gap, false, false, true},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(QSize(1000, 1000));
        TWPDesktopPageFrame f;
        f.Page = QRect(100, 50, 200, 300);
        f.WindowWidth = 640;
        f.Style = c.style;
        f.PageShade = c.shade;
        // With the page frame off, the white label box is the one rectangle an unshaded page may
        // draw, so the count below can be exact.
        f.DontPaintPageFrame = true;
        f.NumberText = DesktopPageNumberText(12, c.style == TWPDesktopFrameStyle::Gap, QString());
        PaintDesktopPageFrame(canvas, f);
        const auto texts = Ops(canvas, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        const CanvasRecord& t = texts[0];
        EXPECT_EQ(t.string(), f.NumberText) << c.name;
        EXPECT_EQ(t.font().name, QStringLiteral("Tahoma")) << c.name;
        EXPECT_EQ(t.font().height, 12) << c.name;
        EXPECT_EQ(t.font().bold, c.bold) << c.name;
        EXPECT_EQ(t.font().color, QColor(Qt::black)) << c.name;
        // The text width is taken from the record, so the positions hold whatever the font
        // measures on the machine.
        const int w = t.placed().width;
        const auto boxes = Ops(canvas, CanvasOp::Rectangle);
        if (c.style == TWPDesktopFrameStyle::Gap) {
            // The text ends 7 pixels before the window's right edge and starts 3 below the page's
            // bottom of 350.
            EXPECT_EQ(t.from, QPoint(640 - w - 7, 353)) << c.name;
        } else if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            // The box is 10 wider than the text, which starts 5 pixels in, so 5 remain on the
            // right. QRect's bottom is inclusive: rows 352 to 367 are 2 to 17 below the page's
            // bottom of 350. The centre is 100 + 200 / 2 = 200, with one pixel allowed for odd
            // widths.
            const QRect box = boxes[0].rect;
            EXPECT_EQ(box.width(), w + 10) << c.name;
            EXPECT_EQ(box.top(), 352) << c.name;
            EXPECT_EQ(box.bottom(), 367) << c.name; // to 18 below, exclusive
            EXPECT_LE(std::abs((box.left() + box.width() / 2) - 200), 1) << c.name; // centred
            EXPECT_EQ(boxes[0].brush.color, QColor(Qt::white)) << c.name;
            EXPECT_EQ(t.from.x(), box.left() + 5) << c.name;
        } else {
            for (const CanvasRecord& r : boxes) // the shade draws, no label box
                EXPECT_LT(r.rect.bottom(), 352) << c.name;
            EXPECT_EQ(t.from.y(), 351) << c.name; // one pixel higher than in a box
        }
    }
}

TEST(DesktopPaint, ViewTrackingPicksThePagesInView) {
    struct Case {
        std::vector<QRect> pages;
        int32_t view, first, last;
    };
    // A window 600 high: half 300, a tenth 60, seven eighths 525.
    const std::vector<Case> cases = {
        {{QRect(5, 5, 400, 561), QRect(5, 571, 400, 561)}, 0, 0, 0},
        {{QRect(5, -295, 400, 561), QRect(5, 271, 400, 561)}, 1, 0, 1},
        {{QRect(5, -540, 400, 561), QRect(5, 26, 400, 561)}, 1, 1, 1},
        {{QRect(5, -600, 400, 561)}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        TWPDesktopViewTracker t(600);
        // Pages are tracked from top to bottom, with the index as page number. In the second case
        // page 0 ends at 266, below the tenth at 60, and stays the first, while page 1 starts at
        // 271, above the half at 300, and becomes the view page. In the third, page 0 ends at 21
        // and drops out as first. In the first, page 1 starts at 571, past 525, and is not yet the
        // last.
        for (size_t i = 0; i < c.pages.size(); ++i)
            t.Track(int32_t(i), c.pages[i]);
        EXPECT_EQ(t.ViewPage, c.view);
        EXPECT_EQ(t.ViewPageFirst, c.first);
        EXPECT_EQ(t.ViewPageLast, c.last);
    }
}

TEST(DesktopPaint, FrameLineIsDottedAcrossOrDown) {
    const QRect area(0, 0, 800, 600);
    struct Case {
        TWPFrameLineMode mode;
        std::vector<std::pair<QPoint, QPoint>> lines;
    };
    // The position is a y for the horizontal line and an x for the vertical one. The line spans
    // the full area, ending at 800 or 600 and not one less. Both the none and the disabled mode
    // draw nothing.
    const std::vector<Case> cases = {
        {wpNoFrameLine, {}},
        {wpDisableFrameLine, {}},
        {wpHorzFrameLine, {{QPoint(0, 120), QPoint(800, 120)}}},
        {wpVertFrameLine, {{QPoint(120, 0), QPoint(120, 600)}}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(QSize(800, 600));
        PaintFrameLine(canvas, c.mode, 120, area);
        std::vector<std::pair<QPoint, QPoint>> lines;
        for (const CanvasRecord& r : Ops(canvas, CanvasOp::Line)) {
            lines.emplace_back(r.from, r.to);
            EXPECT_EQ(r.pen.style, PenStyle::Dot);
        }
        EXPECT_EQ(lines, c.lines) << int(c.mode);
    }
}

TEST(DesktopPaint, NoFormatterWarningIsRedOnYellowAtTenTen) {
    RecordingCanvas canvas(QSize(800, 600));
    PaintNoFormatterWarning(canvas);
    const auto texts = Ops(canvas, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(
        texts[0].string(),
        QStringLiteral(" ROZUrarEziz: Please link unit WPRTEFormatA.pas or other formatter! "));
    EXPECT_EQ(texts[0].from, QPoint(10, 10));
    EXPECT_EQ(texts[0].font().color, QColor(Qt::red));
    // The yellow shows behind the letters only in opaque background mode, so the mode is checked
    // along with the colour.
    EXPECT_EQ(texts[0].placed().backgroundMode, kesto::platform::BackgroundMode::Opaque);
    EXPECT_EQ(texts[0].placed().background, QColor(Qt::yellow));
    // Every save of the canvas state must have been matched by a restore.
    EXPECT_EQ(canvas.saveDepth(), 0);
}

} // namespace
} // namespace verbora
