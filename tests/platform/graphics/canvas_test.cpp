/*
 * Exercises two implementations of one Canvas interface: a recorder that turns drawing calls into
 * records and text lines, and a painter that draws on an image, a PDF writer or a printer.
 * Recorder tests compare dump() with the expected lines and replay the recording into a second
 * canvas or a painter. Painter tests read single pixels back, or open the file that was written.
 * The canvas usually lives in an inner block, so it is destroyed, and its painting ended, before
 * the result is read.
 */
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include "pdf_tools.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace kesto::platform;

namespace {

// A text run with the given advances and nothing else set.
TextRun TextAt(QPoint origin, const QString& text, std::vector<int> advances = {}) {
    TextRun run;
    run.origin = origin;
    run.text = text;
    // One advance per character is the form used below: five values of 40 for the five letters of
    // "Kesto".
    run.advances = std::move(advances);
    return run;
}

QImage WhiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it is filled before anything is compared with
    // white.
    img.fill(Qt::white);
    return img;
}
QRgb At(const QImage& img, int x, int y) {
    // RGB32 pixels come back with an alpha byte of 0xFF. Masking it off lets checks use plain
    // values such as 0xFF0000u; an expected value built with qRgb() needs the same mask.
    return img.pixel(x, y) & 0xFFFFFF;
}
} // namespace

// Setting a brush or pen and moving the pen leave no line in the dump. Their effect appears in the
// shapes that follow, which carry the colours and styles set at the time of the call.
TEST(RecordingCanvas, RecordsPrimitivesWithTheStateInForce) {
    RecordingCanvas c(QSize(100, 100));
    c.setBrush({QColor(0x7f, 0x7f, 0x7f), BrushStyle::Solid});
    c.fillRect(QRect(0, 0, 10, 2));
    c.setPen({Qt::red, 2, PenStyle::Dot});
    c.moveTo({1, 1});
    // The segment starts at the position set by moveTo and leaves the pen at its end, so the
    // record reads 1,1 to 5,1 and penPos() is 5,1 afterwards.
    c.lineTo({5, 1});
    c.setBrush({Qt::white, BrushStyle::Clear});
    c.fillRect(QRect(0, 0, 5, 5)); // clear brush paints nothing
    // Unlike fillRect, a rectangle with a clear brush is still recorded, because its outline is
    // drawn with the pen.
    c.rectangle(QRect(2, 3, 4, 5));
    c.fillRect(QRect(5, 5, 0, 3), Qt::blue); // empty: nothing
    c.comment(501, QRect(1, 2, 3, 4), QByteArray("abc"));
    EXPECT_EQ(c.dump(), QStringList({
                            "fill 0,0 10x2 #7f7f7f",
                            "line 1,1 5,1 pen #ff0000 w2 dot",
                            "rect 2,3 4x5 pen #ff0000 w2 dot brush clear",
                            "comment 501 1,2 3x4 3 bytes",
                        }));
    EXPECT_EQ(c.penPos(), QPoint(5, 1));
    // The dump gives just the length of the comment's data, so the bytes themselves are checked on
    // the last record.
    EXPECT_EQ(c.records().back().bytes(), QByteArray("abc"));
}

TEST(RecordingCanvas, ClipAndSavedStatesNest) {
    RecordingCanvas c(QSize(200, 100));
    EXPECT_EQ(c.clipBox(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(c.restore()); // nothing saved: no change, no crash
    c.save();
    // Pen and clip are both changed after save(), so the single restore() below has to bring back
    // both.
    c.setPen({Qt::green, 3, PenStyle::Solid});
    c.intersectClip(QRect(10, 10, 50, 50));
    EXPECT_EQ(c.clipBox(), QRect(10, 10, 50, 50));
    // The strip spans the full width of the clip, so what remains is again a rectangle: 50 rows
    // from y 10 lose the first 10, leaving 40 rows from y 20.
    c.excludeClip(QRect(10, 10, 50, 10));
    EXPECT_EQ(c.clipBox(), QRect(10, 20, 50, 40));
    EXPECT_EQ(c.saveDepth(), 1);
    EXPECT_TRUE(c.restore());
    EXPECT_EQ(c.clipBox(), QRect(0, 0, 200, 100));
    EXPECT_EQ(c.pen().width, 0);
    // With no clip set, clipBox() reports the whole canvas, so hasClip() is what tells no clip
    // from a clip of the same size.
    EXPECT_FALSE(c.hasClip());
}

TEST(PainterCanvas, FillsLinesAndRectanglesFollowTheDeviceRules) {
    QImage img = WhiteImage(20, 20);
    {
        PainterCanvas c(img, 96, 96);
        c.fillRect(QRect(0, 0, 2, 3), QColor(10, 20, 30));
        c.setPen({Qt::black, 0, PenStyle::Solid});
        c.line({0, 10}, {5, 10}); // end pixel belongs to the next segment
        c.setBrush({Qt::blue, BrushStyle::Solid});
        // The 4x4 rectangle takes x and y 10..13 with its black outline, which leaves blue for
        // 11..12; 14,14 is already outside.
        c.rectangle(QRect(10, 10, 4, 4)); // outline inside, last column included
    }
    EXPECT_EQ(At(img, 1, 2), qRgb(10, 20, 30) & 0xFFFFFF);
    EXPECT_EQ(At(img, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(At(img, 1, 3), 0xFFFFFFu);
    EXPECT_EQ(At(img, 4, 10), 0u);
    EXPECT_EQ(At(img, 5, 10), 0xFFFFFFu);
    EXPECT_EQ(At(img, 10, 10), 0u);
    EXPECT_EQ(At(img, 13, 13), 0u);
    EXPECT_EQ(At(img, 14, 14), 0xFFFFFFu);
    EXPECT_EQ(At(img, 11, 11), 0x0000FFu);
}

TEST(PainterCanvas, ClipLimitsPaintingAndCommentsAreKept) {
    QImage img = WhiteImage(10, 10);
    PainterCanvas c(img, 96, 96);
    // Taking out the left five columns leaves x 5..9 for the black fill, so 4,4 stays white and
    // 5,4 turns black.
    c.excludeClip(QRect(0, 0, 5, 10));
    c.fillRect(QRect(0, 0, 10, 10), Qt::black);
    c.comment(606, QRect(0, 0, 10, 10), "v1");
    // Pixel 0,0 lies in the excluded columns, so the red pixel can be seen there only once the
    // clip is gone.
    c.resetClip();
    c.setPixel({0, 0}, Qt::red);
    // The size check is an ASSERT because the next lines index the first element.
    ASSERT_EQ(c.comments().size(), 1u);
    EXPECT_EQ(c.comments()[0].kind, 606);
    EXPECT_EQ(c.comments()[0].bytes, QByteArray("v1"));
    EXPECT_EQ(At(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(img, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(img, 5, 4), 0u);
}

TEST(RecordingCanvas, ReplayPaintsTheSamePixels) {
    RecordingCanvas rec(QSize(12, 12));
    rec.fillRect(QRect(0, 0, 12, 12), Qt::yellow);
    rec.save();
    rec.intersectClip(QRect(0, 0, 6, 12));
    // The clip cuts this 12x6 fill to 6x6, which is the size the direct drawing below uses without
    // any clip.
    rec.fillRect(QRect(0, 0, 12, 6), Qt::darkGreen);
    rec.restore();
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.fill(Qt::magenta);
    rec.drawImage(QRect(8, 8, 4, 4), tile);

    QImage direct = WhiteImage(12, 12), replayed = WhiteImage(12, 12);
    {
        PainterCanvas d(direct, 96, 96);
        d.fillRect(QRect(0, 0, 12, 12), Qt::yellow);
        d.fillRect(QRect(0, 0, 6, 6), Qt::darkGreen);
        d.drawImage(QRect(8, 8, 4, 4), tile);
        PainterCanvas r(replayed, 96, 96);
        rec.replay(r);
    }
    EXPECT_EQ(direct, replayed);
    // 7,0 lies inside the green fill as recorded but outside its clip, so yellow here shows that
    // the clip was replayed. The tile at 8..11 lies outside that clip too, so magenta at 11,11
    // shows that the restore was replayed.
    EXPECT_EQ(At(replayed, 7, 0), QColor(Qt::yellow).rgb() & 0xFFFFFF);
    EXPECT_EQ(At(replayed, 11, 11), QColor(Qt::magenta).rgb() & 0xFFFFFF);
}

TEST(PainterCanvas, EllipseAndClearPen) {
    QImage img = WhiteImage(20, 20);
    {
        PainterCanvas c(img, 96, 96);
        c.setPen({Qt::black, 0, PenStyle::Clear});
        c.setBrush({Qt::red, BrushStyle::Solid});
        c.ellipse(QRect(0, 0, 20, 20));
        c.line({0, 19}, {19, 19}); // a clear pen draws nothing
        // The line paints nothing but still moves the pen position to its end, so a following
        // lineTo would start from there.
        EXPECT_EQ(c.penPos(), QPoint(19, 19));
    }
    EXPECT_EQ(At(img, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(img, 0, 0), 0xFFFFFFu); // outside the ellipse
    // Row 19 belongs to the rectangle given to ellipse(), yet with a clear pen neither the fill
    // nor the line colours this pixel.
    EXPECT_EQ(At(img, 10, 19), 0xFFFFFFu);
}

TEST(RecordingCanvas, ShapesPensAndTransformsAsLines) {
    // One row of the table: a title for failure messages, a drawing routine and the lines it must
    // record. The lambdas capture nothing, which lets them convert to a plain function pointer;
    // they draw through the Canvas base class.
    struct Case {
        const char* name;
        void (*draw)(Canvas&);
        QStringList dump;
    };
    const Case cases[] = {
        {"dash-dot pens and the mask mode",
         [](Canvas& c) {
             c.setPen({Qt::blue, 0, PenStyle::DashDot});
             c.line({0, 0}, {9, 0});
             c.setPen({Qt::blue, 2, PenStyle::DashDotDot, PenMode::Mask});
             // The mask mode is added to the end of the pen's description; the first pen, in the
             // default mode, has no such word.
             c.line({0, 1}, {9, 1});
         },
         {"line 0,0 9,0 pen #0000ff w0 dashdot", "line 0,1 9,1 pen #0000ff w2 dashdotdot mask"}},
        {"rounded rectangle, corners no larger than the rectangle",
         [](Canvas& c) {
             c.setBrush({Qt::yellow, BrushStyle::Solid});
             // The corner height of 40 is cut to the rectangle's height of 20, so the record says
             // 6x20.
             c.roundRect(QRect(1, 2, 30, 20), 6, 40);
             c.roundRect(QRect(1, 2, 0, 20), 6, 6); // empty: nothing
         },
         {"roundrect 1,2 30x20 corner 6x20 pen #000000 w0 solid brush #ffff00"}},
        {"polyline and polygon; too few points draw nothing",
         [](Canvas& c) {
             c.polyline({{0, 0}, {5, 5}, {10, 0}});
             c.polyline({{0, 0}});
             c.setBrush({Qt::red, BrushStyle::Clear});
             // A clear brush does not suppress a polygon: its outline is recorded with "brush
             // clear". The polyline with a clear pen further down leaves no line at all.
             c.polygon({{0, 0}, {5, 5}, {10, 0}});
             c.polygon({});
             c.setPen({Qt::black, 0, PenStyle::Clear});
             c.polyline({{0, 0}, {5, 5}}); // a clear pen draws no line
         },
         {"polyline 0,0 5,5 10,0 pen #000000 w0 solid",
          "polygon 0,0 5,5 10,0 pen #000000 w0 solid brush clear"}},
        {"focus and 3D frames",
         [](Canvas& c) {
             c.focusRect(QRect(2, 2, 4, 3));
             // The edges are four fills that share out the corners. The left column is full
             // height, the top stops one pixel short of the right side, the right column stops
             // above the bottom row, and the bottom starts at x 1. For 4x3 that gives 1x3, 3x1,
             // 1x2 and 3x1.
             c.frame3D(QRect(0, 0, 4, 3), Qt::white, Qt::gray, 1);
         },
         {"focus 2,2 4x3", "fill 0,0 1x3 #ffffff", "fill 0,0 3x1 #ffffff", "fill 3,0 1x2 #a0a0a4",
          "fill 1,2 3x1 #a0a0a4"}},
        {"inversion on a raster device",
         [](Canvas& c) { c.invertRect(QRect(4, 4, -2, 3)); },
         {"invert 2,4 2x3"}},
        {"window and viewport mapping; extents of 0 are refused",
         [](Canvas& c) {
             // Each accepted change records the whole mapping, so five calls leave four lines: the
             // viewport extent with a 0 adds none, and the extents stay as they were. The origin
             // set in text mode survives the switch of mode, where the extents start at 1x1.
             c.setViewportOrg({10, 20});
             c.setMapMode(MapMode::Anisotropic);
             c.setWindowExt({1440, 1440});
             c.setViewportExt({96, 0});
             c.setViewportExt({96, 96});
         },
         {"map text window 0,0 viewport 10,20", "map window 0,0 1x1 viewport 10,20 1x1",
          "map window 0,0 1440x1440 viewport 10,20 1x1",
          "map window 0,0 1440x1440 viewport 10,20 96x96"}},
        {"the 180 degree turn of upside-down printing, undone by restore",
         [](Canvas& c) {
             c.save();
             // The turn sends x,y to 800-x,1000-y, so the page's 0,0 lands on 800,1000, the far
             // corner of this canvas. The fill is still recorded in its own units as 0,0 10x10;
             // the transform stands in a map line before it.
             c.multiplyWorldTransform(QTransform(-1, 0, 0, -1, 800, 1000));
             c.fillRect(QRect(0, 0, 10, 10), Qt::black);
             // A restore records the clip it brings back, and the mapping as well if that had
             // changed since the save. The empty save and restore below therefore end with the
             // clip line.
             c.restore();
             c.save();
             c.restore(); // nothing changed: no transform line
         },
         {"save", "map text window 0,0 viewport 0,0 world -1 0 0 -1 800 1000",
          "fill 0,0 10x10 #000000", "restore", "clip none", "map text window 0,0 viewport 0,0",
          "save", "restore", "clip none"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingCanvas c(QSize(800, 1000));
        k.draw(c);
        EXPECT_EQ(c.dump(), k.dump);
        // Replaying gives the same recording (a replayed restore records
        // the clip it sets once more).
        RecordingCanvas copy(QSize(800, 1000));
        c.replay(copy);
        auto withoutClips = [](QStringList lines) {
            lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("clip")); });
            return lines;
        };
        EXPECT_EQ(withoutClips(copy.dump()), withoutClips(c.dump()));
    }
}

TEST(RecordingCanvas, PaperLeavesOutInversions) {
    for (CanvasOutput output : {CanvasOutput::Printer, CanvasOutput::Pdf}) {
        RecordingCanvas c(QSize(100, 100), 600, 600, output);
        EXPECT_EQ(c.isPrinter(), output == CanvasOutput::Printer);
        EXPECT_EQ(c.isPdf(), output == CanvasOutput::Pdf);
        // The same call on the default canvas is recorded, as the case table above shows; with
        // either paper output it must leave the recording empty.
        c.invertRect(QRect(0, 0, 10, 10));
        EXPECT_TRUE(c.records().empty());
    }
    RecordingCanvas screen;
    EXPECT_FALSE(screen.isPrinter() || screen.isPdf());
}

// A point goes to the device as (logical - window origin) * viewport extent / window extent +
// viewport origin. Here x 20 gives (20 - 20) * 50 / 100 + 10 = 10. The way back doubles: device
// 60,30 gives (60 - 10) * 2 + 20 = 120 and (30 - 10) * 2 = 40.
TEST(Canvas, MappingTurnsLogicalUnitsIntoDevicePixels) {
    RecordingCanvas c(QSize(200, 200));
    c.setMapMode(MapMode::Anisotropic);
    c.setWindowExt({100, 100});
    c.setViewportExt({50, 50});
    c.setViewportOrg({10, 10});
    c.setWindowOrg({20, 0});
    EXPECT_EQ(c.toDevice(QPoint(20, 0)), QPoint(10, 10));
    EXPECT_EQ(c.toDevice(QRect(20, 0, 100, 40)), QRect(10, 10, 50, 20));
    EXPECT_EQ(c.toLogical(QPoint(60, 30)), QPoint(120, 40));
    // Clip rectangles are logical and kept in device pixels.
    c.intersectClip(QRect(20, 0, 40, 40));
    EXPECT_EQ(c.deviceClip()->boundingRect(), QRect(10, 10, 20, 20));
    EXPECT_EQ(c.clipBox(), QRect(20, 0, 40, 40));
    // Changing the mapping leaves the device clip where it is. Only its logical reading changes:
    // with the default mapping the box equals the device rectangle 10,10 20x20.
    c.setMapping(Mapping());
    EXPECT_EQ(c.clipBox(), QRect(10, 10, 20, 20));
    // A transform that folds the page onto a line is refused.
    c.setWorldTransform(QTransform(0, 0, 0, 0, 5, 5));
    // The matrix above sends every point to 5,5 and has no inverse; the transform in force before
    // the call, the identity, must remain.
    EXPECT_TRUE(c.worldTransform().isIdentity());
}

TEST(PainterCanvas, MappingAndTheUpsideDownTurnMovePixels) {
    QImage img = WhiteImage(100, 100);
    {
        PainterCanvas c(img, 96, 96);
        // The restore below drops both the mapping and the clip, so the turn that follows works on
        // plain device pixels.
        c.save();
        c.setMapMode(MapMode::Anisotropic);
        c.setWindowExt({1000, 1000});
        c.setViewportExt({50, 50});
        c.setViewportOrg({10, 10});
        c.fillRect(QRect(0, 0, 400, 200), Qt::blue);   // device 10,10 20x10
        c.intersectClip(QRect(0, 0, 200, 2000));       // device x 10..19
        c.fillRect(QRect(0, 400, 1000, 200), Qt::red); // device 10,30 10x10 after the clip
        c.restore();
        // The turn of upside-down printing: the page's top left lands at
        // the device's bottom right.
        c.setWorldTransform(QTransform(-1, 0, 0, -1, 100, 100));
        // The turn maps the range 0..5 to 95..100 in both directions, so pixels 95..99 become
        // green and 94 stays white.
        c.fillRect(QRect(0, 0, 5, 5), Qt::green);
    }
    EXPECT_EQ(At(img, 10, 10), 0x0000FFu);
    EXPECT_EQ(At(img, 29, 19), 0x0000FFu);
    EXPECT_EQ(At(img, 30, 19), 0xFFFFFFu);
    EXPECT_EQ(At(img, 29, 20), 0xFFFFFFu);
    EXPECT_EQ(At(img, 9, 10), 0xFFFFFFu);
    EXPECT_EQ(At(img, 19, 30), 0xFF0000u);
    EXPECT_EQ(At(img, 20, 30), 0xFFFFFFu); // clipped
    EXPECT_EQ(At(img, 99, 99), 0x00FF00u);
    EXPECT_EQ(At(img, 95, 95), 0x00FF00u);
    EXPECT_EQ(At(img, 94, 95), 0xFFFFFFu);
    EXPECT_EQ(At(img, 0, 0), 0xFFFFFFu);
}

// A page laid out at 600 dots per inch shown at 96: a rule half a point
// thick (5 units, 0.8 pixels) or a band of a double line is as thin as a
// pixel, and it shows wherever it lies, in the pixel row (column) that
// holds its middle, as on paper; fills a pixel or more thick keep their
// size. Before, such a fill between two pixel centres left no pixel.
TEST(PainterCanvas, FillsThinnerThanAPixelStayVisibleOnTheScreen) {
    // One page unit is 96 / 600 = 0.16 pixels. The rule at 742 covers 118.72 to 119.52 and crosses
    // the centre of row 119. The rule at 722 covers 115.52 to 116.32, between the centres 115.5
    // and 116.5; its middle, 115.92, puts it in row 115. The band at 250 covers 40 to 41.92 and
    // takes two rows.
    struct Case {
        const char* what;
        QRect fill;     // in page units
        QRect expected; // device pixels painted
    };
    const Case cases[] = {
        {"rule across a pixel centre", QRect(0, 742, 600, 5), QRect(0, 119, 96, 1)},
        {"rule between pixel centres", QRect(0, 722, 600, 5), QRect(0, 115, 96, 1)},
        {"rule between centres, upright", QRect(722, 0, 5, 600), QRect(115, 0, 1, 96)},
        {"tiny square", QRect(722, 722, 5, 5), QRect(115, 115, 1, 1)},
        {"band of two pixels", QRect(0, 250, 600, 12), QRect(0, 40, 96, 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The image is larger than the 96 pixels the page maps to, so paint past the page's edge
        // would show in the measured box.
        QImage img = WhiteImage(130, 130);
        {
            PainterCanvas c(img, 96, 96);
            c.setMapMode(MapMode::Anisotropic);
            c.setWindowExt({600, 600});
            c.setViewportExt({96, 96});
            c.fillRect(k.fill, Qt::black);
        }
        // Starts as a null rectangle, which a union ignores, and grows to the bounding box of all
        // pixels that are not white.
        QRect painted;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (At(img, x, y) != 0xFFFFFFu) painted |= QRect(x, y, 1, 1);
        const auto box = [](const QRect& r) {
            // As an array of four numbers, the box is printed readably by the test framework when
            // the comparison fails.
            return std::array<int, 4>{r.x(), r.y(), r.width(), r.height()};
        };
        EXPECT_EQ(box(painted), box(k.expected));
    }
}

// The same page at 96: a black table line of half a point (a pen 4 units
// wide, 0.64 pixels) is a line of black pixels one pixel wide, as paper
// shows it; a wider pen keeps its width. Before, such a line came out mid
// grey (93 of 255), paler the thinner the pen.
TEST(PainterCanvas, LinesThinnerThanAPixelKeepTheirColourOnTheScreen) {
    // The pen is centred on the line: 300 units are 48 pixels, so the thin pen lands in row or
    // column 48. The pen of 12 units is 1.92 pixels wide, covers 47.04 to 48.96 and takes rows 47
    // and 48.
    struct Case {
        const char* what;
        int width;       // in page units
        QPoint from, to; // in page units
        QRect expected;  // device pixels painted, all in the pen's colour
    };
    const Case cases[] = {
        {"across", 4, QPoint(0, 300), QPoint(600, 300), QRect(0, 48, 96, 1)},
        {"down", 4, QPoint(300, 0), QPoint(300, 600), QRect(48, 0, 1, 96)},
        {"two pixels wide", 12, QPoint(0, 300), QPoint(600, 300), QRect(0, 47, 96, 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QImage img = WhiteImage(130, 130);
        {
            PainterCanvas c(img, 96, 96);
            c.setMapMode(MapMode::Anisotropic);
            c.setWindowExt({600, 600});
            c.setViewportExt({96, 96});
            c.setPen({QColor(0, 0, 0x80), k.width, PenStyle::Solid});
            c.line(k.from, k.to);
        }
        QRect painted;
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (At(img, x, y) != 0xFFFFFFu) {
                    painted |= QRect(x, y, 1, 1);
                    colours.insert(At(img, x, y));
                }
        const auto box = [](const QRect& r) {
            return std::array<int, 4>{r.x(), r.y(), r.width(), r.height()};
        };
        EXPECT_EQ(box(painted), box(k.expected));
        // Exactly one colour is allowed: a pixel blended with the white ground at the line's edge
        // would add a second one to the set.
        EXPECT_EQ(colours, std::set<QRgb>{0x000080u});
    }
}

TEST(PainterCanvas, InversionIsADifferenceWithWhite) {
    QImage img = WhiteImage(20, 10);
    {
        PainterCanvas c(img, 96, 96);
        c.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 0));
        // Each channel becomes 255 minus its value. This rectangle covers x 5..14, so the red up
        // to x 9 turns cyan and the white from x 10 turns black.
        c.invertRect(QRect(5, 0, 10, 5));
        c.invertRect(QRect(5, 2, 2, 2));  // twice: back as it was
        c.invertRect(QRect(18, 0, 0, 5)); // empty: nothing
    }
    EXPECT_EQ(At(img, 4, 0), 0xFF0000u);
    EXPECT_EQ(At(img, 5, 0), 0x00FFFFu);
    EXPECT_EQ(At(img, 12, 0), 0x000000u);
    EXPECT_EQ(At(img, 15, 0), 0xFFFFFFu);
    EXPECT_EQ(At(img, 5, 2), 0xFF0000u);
    EXPECT_EQ(At(img, 7, 2), 0x00FFFFu);
    EXPECT_EQ(At(img, 5, 5), 0xFF0000u);
}

TEST(PainterCanvas, PenStylesModesAndNewShapes) {
    QImage img = WhiteImage(60, 60);
    {
        PainterCanvas c(img, 96, 96);
        c.fillRect(QRect(0, 0, 60, 4), QColor(0, 255, 255));
        c.setPen({QColor(255, 255, 0), 0, PenStyle::Solid, PenMode::Mask});
        // Mask keeps the bits that pen and ground share: 00FFFF and FFFF00 leave 00FF00. The
        // second half of the row is drawn in the default mode and simply becomes yellow.
        c.line({0, 1}, {30, 1}); // mask: cyan and yellow share green
        c.setPen({QColor(255, 255, 0), 0, PenStyle::Solid});
        c.line({30, 1}, {60, 1});
        for (PenStyle s : {PenStyle::DashDot, PenStyle::DashDotDot}) {
            c.setPen({Qt::black, 0, s});
            c.line({0, s == PenStyle::DashDot ? 6 : 8}, {60, s == PenStyle::DashDot ? 6 : 8});
        }
        c.setPen({Qt::black, 0, PenStyle::Solid});
        c.setBrush({Qt::red, BrushStyle::Solid});
        // The slanted edge runs along x + y = 50, so 14,24 with a sum of 38 is inside and 28,38
        // with 66 is outside.
        c.polygon({{10, 20}, {30, 20}, {10, 40}});
        // The red brush is still set but not used. No closing segment is drawn either: one from
        // 50,30 back to 40,20 would pass through 45,25, which must stay white.
        c.polyline({{40, 20}, {50, 20}, {50, 30}});
        c.setBrush({Qt::blue, BrushStyle::Solid});
        c.roundRect(QRect(35, 40, 20, 16), 10, 10);
        c.focusRect(QRect(0, 50, 6, 6));
        // Two nested rings, one per pixel of width: the outer at 20..27 and the inner at 21..26
        // across, each split between the two colours in the same way. The area from 22,52 to 25,55
        // is left alone.
        c.frame3D(QRect(20, 50, 8, 8), Qt::red, Qt::darkGray, 2);
    }
    EXPECT_EQ(At(img, 5, 1), 0x00FF00u);
    EXPECT_EQ(At(img, 40, 1), 0xFFFF00u);
    // The patterns leave gaps, dash-dot-dot more of them.
    auto inkOn = [&img](int y) {
        // Counts the black pixels of a row. The bounds are loose, since what matters is that each
        // pattern has both ink and gaps and that the two differ.
        int ink = 0;
        for (int x = 0; x < 60; ++x)
            ink += At(img, x, y) == 0 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkOn(6), 20);
    EXPECT_LT(inkOn(6), 55);
    EXPECT_GT(inkOn(8), 15);
    EXPECT_NE(inkOn(6), inkOn(8));
    EXPECT_EQ(At(img, 14, 24), 0xFF0000u); // inside the triangle
    EXPECT_EQ(At(img, 28, 38), 0xFFFFFFu); // outside its slanted edge
    EXPECT_EQ(At(img, 45, 20), 0u);
    EXPECT_EQ(At(img, 50, 25), 0u);
    EXPECT_EQ(At(img, 45, 25), 0xFFFFFFu); // a polyline is not filled
    EXPECT_EQ(At(img, 45, 48), 0x0000FFu);
    EXPECT_EQ(At(img, 35, 40), 0xFFFFFFu); // the rounded corner
    EXPECT_EQ(At(img, 45, 40), 0u);        // the outline on the top edge
    // Focus frame: every other pixel of the edge, inside untouched.
    EXPECT_EQ(At(img, 0, 50), 0u);
    EXPECT_EQ(At(img, 1, 50), 0xFFFFFFu);
    EXPECT_EQ(At(img, 2, 50), 0u);
    EXPECT_EQ(At(img, 3, 53), 0xFFFFFFu);
    // 3D frame two pixels wide.
    const QRgb gray = QColor(Qt::darkGray).rgb() & 0xFFFFFF;
    EXPECT_EQ(At(img, 21, 51), 0xFF0000u);
    EXPECT_EQ(At(img, 20, 57), 0xFF0000u); // the left column takes the corner
    EXPECT_EQ(At(img, 27, 50), gray);      // the right column takes this one
    EXPECT_EQ(At(img, 27, 57), gray);
    EXPECT_EQ(At(img, 26, 56), gray);
    EXPECT_EQ(At(img, 22, 52), 0xFFFFFFu); // inside
}

TEST(PainterCanvas, PdfWriterPagesOfTheSizeAsked) {
    const QString path = QDir::temp().filePath(QStringLiteral("kesto_canvas_test.pdf"));
    // Removes what an earlier run may have left, so that the checks below cannot pass on an old
    // file.
    QFile::remove(path);
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the device size is that of the whole sheet: 210 / 25.4 * 300 is about
        // 2480 dots and 297 / 25.4 * 300 about 3508.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, so it is destroyed first, while the device it paints on still
        // exists. The file is read once both are gone.
        PainterCanvas c(writer, CanvasOutput::Pdf);
        EXPECT_TRUE(c.isPdf());
        EXPECT_EQ(c.dpiX(), 300);
        // A4 at 300 dpi: 210 mm x 297 mm.
        EXPECT_NEAR(c.deviceSize().width(), 2480, 1);
        EXPECT_NEAR(c.deviceSize().height(), 3508, 1);
        c.fillRect(QRect(100, 100, 500, 500), Qt::red);
        c.invertRect(QRect(0, 0, 100, 100)); // nothing on paper
        Font f;
        f.name = QStringLiteral("Arial");
        f.height = 50;
        c.setFont(f);
        c.drawTextRun(TextAt(QPoint(100, 800), QStringLiteral("Kesto"), {40, 40, 40, 40, 40}));
        EXPECT_TRUE(c.newPage());
        c.fillRect(QRect(0, 0, 10, 10), Qt::blue);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Pages are counted in the raw bytes. Each pattern includes the character after "/Type /Page",
    // because the page tree's "/Type /Pages" would otherwise be counted too.
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 1000);
    // Two pages, both A4 (595 x 842 points).
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "),
              2);
    // Only the start of the number is compared, so 595 and 595 with decimals both match; the
    // height is accepted as 841 with decimals or as 842.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595"));
    EXPECT_TRUE(pdf.contains(" 841.") || pdf.contains(" 842"));
    QImage img = WhiteImage(4, 4);
    PainterCanvas raster(img);
    EXPECT_FALSE(raster.newPage()); // an image has one page
    // Closed before it is removed, because Windows refuses to delete a file that is still open
    // this way.
    file.close();
    QFile::remove(path);
}

TEST(PainterCanvas, PrinterPagesAtThePrinterResolution) {
    const QString path = QDir::temp().filePath(QStringLiteral("kesto_canvas_printer_test.pdf"));
    QFile::remove(path);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A5));
        // Makes the printer's width and height cover the whole sheet and not just its printable
        // area, which the comparison with the paper width relies on.
        printer.setFullPage(true);
        // The output kind passed here decides what the canvas reports: it is a printer and not a
        // PDF, although the printer writes a PDF file.
        PainterCanvas c(printer, CanvasOutput::Printer);
        EXPECT_TRUE(c.isPrinter());
        EXPECT_FALSE(c.isPdf());
        EXPECT_EQ(c.dpiX(), printer.resolution());
        EXPECT_EQ(c.deviceSize(), QSize(printer.width(), printer.height()));
        // A5 is 420 points wide.
        EXPECT_NEAR(c.deviceSize().width(), 420.0 / 72 * printer.resolution(), 1);
        c.setPen({Qt::black, 5, PenStyle::DashDot});
        c.line({0, 0}, {500, 500});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 500);
    file.close();
    QFile::remove(path);
}

// The thinnest pen on paper is a pixel of the screen (1/96 inch), as the
// screen and the exported PDF draw a table's thin borders; one printer dot
// (1/1200 inch) was hardly seen.
TEST(PainterCanvas, TheThinnestPenOnPaperIsAPixelOfTheScreen) {
    for (const CanvasOutput output : {CanvasOutput::Printer, CanvasOutput::Pdf}) {
        // Width 0 and width 1 must give the same line. At 1200 dots per inch a screen pixel is
        // 12.5 dots, so both are below the minimum.
        for (const int width : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "output " << int(output) << ", pen " << width);
            const QString path = QDir::temp().filePath(QStringLiteral("kesto_thin_pen_test.pdf"));
            QFile::remove(path);
            {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
                printer.setResolution(1200);
                printer.setPageSize(QPageSize(QPageSize::A5));
                printer.setFullPage(true);
                PainterCanvas c(printer, output);
                c.setPen({Qt::black, width, PenStyle::Solid});
                // A line across at 1 inch from the top.
                c.line({600, 1200}, {3000, 1200});
            }
            // At 384 dpi a pixel of the screen is 4 dots high.
            const QString stem = path + QStringLiteral("-page");
            // With -singlefile the tool adds no page number to the name, so the picture is found
            // at the stem plus ".png".
            const kesto::test::TToolRun r = kesto::test::RunTool(
                QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("384"), QStringLiteral("-singlefile"),
                 QStringLiteral("-png"), path, stem});
            ASSERT_EQ(r.ExitCode, 0) << r.Output.toStdString();
            const QImage page(stem + QStringLiteral(".png"));
            ASSERT_FALSE(page.isNull());
            int dark = 0;
            // At 384 dpi the line lies near row 384 and runs from column 192 to 960, so column 400
            // crosses it. The expected 4 dark rows may vary by one, depending on how the edges
            // fall on the pixel grid.
            for (int y = 370; y < 400; ++y)
                dark += qGray(page.pixel(400, y)) < 128 ? 1 : 0;
            EXPECT_GE(dark, 3);
            EXPECT_LE(dark, 5);
            QFile::remove(path);
            QFile::remove(stem + QStringLiteral(".png"));
        }
    }
}

TEST(PainterCanvas, GradientsSmoothedAndTurnedImages) {
    // Gradient from left to right: red to blue.
    QImage img = WhiteImage(100, 20);
    {
        PainterCanvas c(img);
        // The checks sit near the ends, not on them: at x 97 about 2.5 percent of the red is left,
        // some 6 of 255, well below the limit of 30.
        c.gradientFill(QRect(0, 0, 100, 20), Qt::red, Qt::blue, 0);
    }
    EXPECT_GT(qRed(img.pixel(2, 10)), 200);
    EXPECT_GT(qBlue(img.pixel(97, 10)), 200);
    EXPECT_LT(qRed(img.pixel(97, 10)), 30);
    // At 90 degrees the colour changes from top to bottom instead.
    QImage v = WhiteImage(20, 100);
    {
        PainterCanvas c(v);
        c.gradientFill(QRect(0, 0, 20, 100), Qt::red, Qt::blue, 90);
    }
    EXPECT_GT(qRed(v.pixel(10, 2)), 200);
    EXPECT_GT(qBlue(v.pixel(10, 97)), 200);
    // Two pixels of one row must match exactly, as the colour now depends on y alone.
    EXPECT_EQ(v.pixel(2, 50), v.pixel(17, 50));

    // A two-pixel checkerboard stretched four times: nearest neighbour keeps
    // pure colours, smoothing mixes them at the borders.
    QImage checker(2, 1, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(0, 0, 0));
    checker.setPixel(1, 0, qRgb(255, 255, 255));
    for (bool smooth : {false, true}) {
        QImage out = WhiteImage(8, 4);
        {
            PainterCanvas c(out);
            c.setSmoothImages(smooth);
            c.drawImage(QRect(0, 0, 8, 4), checker);
        }
        // Each source pixel becomes 4 wide, so x 3 is the last column of the black half, right
        // beside the white one, where smoothing shows.
        const int mid = qRed(out.pixel(3, 2));
        if (smooth)
            EXPECT_TRUE(mid > 0 && mid < 255) << mid;
        else
            EXPECT_EQ(mid, 0);
    }
    // A quarter turn: a wide red image stands upright about the centre.
    QImage wide(40, 10, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QImage turned = WhiteImage(60, 60);
    {
        PainterCanvas c(turned);
        // The size is that of the image before the turn. Turned, it covers x 25..34 and y 10..49,
        // so 30,14 and 30,45 are red. The white pixels at 14,30 and 45,30 would be red if it still
        // lay flat.
        c.drawRotatedImage(QPoint(30, 30), QSize(40, 10), wide, 90);
    }
    EXPECT_EQ(At(turned, 30, 14), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(At(turned, 30, 45), qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(At(turned, 14, 30), 0xFFFFFFu);
    EXPECT_EQ(At(turned, 45, 30), 0xFFFFFFu);
}

TEST(RecordingCanvas, GradientsAndImagesRecordAndReplay) {
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(Qt::green);
    RecordingCanvas rec(QSize(100, 100));
    rec.gradientFill(QRect(1, 2, 30, 40), QColor(176, 176, 176, 100), QColor(160, 160, 160, 30),
                     60);
    rec.setSmoothImages(true);
    rec.drawImage(QRect(0, 0, 8, 4), pic);
    rec.drawRotatedImage(QPoint(50, 50), QSize(20, 10), pic, 45);
    rec.save();
    // Switched off after the save, so that a true value after the restore can only come from the
    // saved state.
    rec.setSmoothImages(false);
    EXPECT_TRUE(rec.restore());
    EXPECT_TRUE(rec.smoothImages());                            // part of the saved state
    rec.gradientFill(QRect(5, 5, 0, 10), Qt::red, Qt::blue, 0); // empty: nothing
    // The filter leaves out the save and restore lines. Three entries remain, since the empty
    // gradient recorded nothing.
    const QStringList dump =
        rec.dump({CanvasOp::Gradient, CanvasOp::Image, CanvasOp::RotatedImage});
    ASSERT_EQ(dump.size(), 3);
    // The number after @ is the colour's alpha, 100 and 30 here, followed by the angle.
    EXPECT_EQ(dump[0], QStringLiteral("gradient 1,2 30x40 #b0b0b0@100 to #a0a0a0@30 at 60"));
    EXPECT_EQ(dump[1], QStringLiteral("image 0,0 8x4 from 4x2 smooth"));
    EXPECT_EQ(dump[2], QStringLiteral("image centre 50,50 20x10 from 4x2 turned 45 smooth"));
    RecordingCanvas copy(QSize(100, 100));
    rec.replay(copy);
    // The image lines end in "smooth", so the replay has to pass on the smoothing setting as well
    // as the shapes.
    EXPECT_EQ(copy.dump({CanvasOp::Gradient, CanvasOp::Image, CanvasOp::RotatedImage}), dump);
}
