#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace kesto::platform;

namespace {
QImage WhiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
QRgb At(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}
} // namespace

TEST(RecordingCanvas, RecordsPrimitivesWithTheStateInForce) {
    RecordingCanvas c(QSize(100, 100));
    c.setBrush({QColor(0x7f, 0x7f, 0x7f), BrushStyle::Solid});
    c.fillRect(QRect(0, 0, 10, 2));
    c.setPen({Qt::red, 2, PenStyle::Dot});
    c.moveTo({1, 1});
    c.lineTo({5, 1});
    c.setBrush({Qt::white, BrushStyle::Clear});
    c.fillRect(QRect(0, 0, 5, 5)); // clear brush paints nothing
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
    EXPECT_EQ(c.records().back().bytes, QByteArray("abc"));
}

TEST(RecordingCanvas, ClipAndSavedStatesNest) {
    RecordingCanvas c(QSize(200, 100));
    EXPECT_EQ(c.clipBox(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(c.restore()); // nothing saved: no change, no crash
    c.save();
    c.setPen({Qt::green, 3, PenStyle::Solid});
    c.intersectClip(QRect(10, 10, 50, 50));
    EXPECT_EQ(c.clipBox(), QRect(10, 10, 50, 50));
    c.excludeClip(QRect(10, 10, 50, 10));
    EXPECT_EQ(c.clipBox(), QRect(10, 20, 50, 40));
    EXPECT_EQ(c.saveDepth(), 1);
    EXPECT_TRUE(c.restore());
    EXPECT_EQ(c.clipBox(), QRect(0, 0, 200, 100));
    EXPECT_EQ(c.pen().width, 0);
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
    c.excludeClip(QRect(0, 0, 5, 10));
    c.fillRect(QRect(0, 0, 10, 10), Qt::black);
    c.comment(606, QRect(0, 0, 10, 10), "v1");
    c.resetClip();
    c.setPixel({0, 0}, Qt::red);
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
        EXPECT_EQ(c.penPos(), QPoint(19, 19));
    }
    EXPECT_EQ(At(img, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(img, 0, 0), 0xFFFFFFu); // outside the ellipse
    EXPECT_EQ(At(img, 10, 19), 0xFFFFFFu);
}
