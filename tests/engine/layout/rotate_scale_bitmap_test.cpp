// Colour blending and bilinear turning and scaling of bitmaps.
#include "engine/layout/rotate_scale_bitmap.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace verbora;

namespace {

TEST(RotateScaleBitmap, BlendColorWeighsEachChannel) {
    struct Case {
        TColor a, b;
        int32_t w;
        TColor expected;
    } const cases[] = {
        {0x000000, 0xFFFFFF, 0, 0x000000},   // weight 0: the first colour
        {0x123456, 0xABCDEF, 255, 0xABCDEF}, // 255: the second
        {0x204060, 0x204060, 100, 0x204060}, // equal channels: the first
        {0x000000, 0xFFFFFF, 128, 0x808080}, // (0 * 127 + 255 * 128 + 128) / 256 = 128
        {0x0000FF, 0xFF0000, 64, 0x4000BE},  // red (255 * 191 + 128) / 256 = 190, blue 64
        {0x102030, 0x302010, 1, 0x102030},   // one step moves no channel
        {0x000010, 0x0000F0, 200, 0x0000BF}, // (16 * 55 + 240 * 200 + 128) / 256 = 191
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColor(c.a, c.b, c.w), c.expected)
            << std::hex << c.a << " " << c.b << " w " << std::dec << c.w;
    }
}

QImage Filled(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

TEST(RotateScaleBitmap, TargetSizeFollowsTheSizeMode) {
    const QImage src = Filled(40, 30, qRgb(255, 0, 0));
    struct Case {
        int32_t mode;
        double scale, angle;
        QSize before, expected;
    } const cases[] = {
        {0, 1.0, 45, {17, 13}, {17, 13}}, // keeps the target's size
        {2, 1.0, 0, {1, 1}, {50, 50}},    // a square of the diagonal (50)
        {2, 2.0, 10, {1, 1}, {100, 100}}, {1, 1.0, 90, {1, 1}, {30, 40}}, // the turned bounding box
        {1, 0.5, 0, {1, 1}, {20, 15}},    {3, 1.0, 180, {1, 1}, {40, 30}},
    };
    for (const Case& c : cases) {
        QImage target(c.before, QImage::Format_RGB32);
        RotateScaleBitmap(src, target, 0xFFFFFF, c.mode, c.scale, c.angle);
        EXPECT_EQ(target.size(), c.expected) << c.mode << " " << c.scale << " " << c.angle;
        EXPECT_EQ(target.format(), QImage::Format_ARGB32);
    }
}

TEST(RotateScaleBitmap, PointsOutsideTheSourceTakeTheBackground) {
    // A red square turned by 45 degrees into a square of its diagonal: the
    // corners of the target lie outside the source, the centre inside.
    const QImage src = Filled(20, 20, qRgb(255, 0, 0));
    QImage target;
    RotateScaleBitmap(src, target, 0x00FF00 /* green */, 2, 1.0, 45);
    ASSERT_EQ(target.size(), QSize(29, 29));
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(28, 28), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(14, 14), qRgb(255, 0, 0));
}

TEST(RotateScaleBitmap, NoColourMeansTheSourcesTransparentColour) {
    // The bottom-left pixel is the transparent colour of a bitmap.
    QImage src = Filled(10, 10, qRgb(255, 0, 0));
    src.setPixel(0, 9, qRgb(0, 0, 255));
    QImage target(30, 30, QImage::Format_ARGB32);
    RotateScaleBitmap(src, target, clNoColor, 0, 1.0, 0);
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(29, 29), qRgb(0, 0, 255));
}

TEST(RotateScaleBitmap, QuarterTurnMovesPixelsClockwise) {
    // A 2 x 1 source (left black, right white) turned by 90 degrees becomes
    // 1 x 2 with black on top.
    QImage src(20, 10, QImage::Format_ARGB32);
    src.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            src.setPixel(x, y, qRgb(0, 0, 0));
    QImage target;
    RotateScaleBitmap(src, target, 0x808080, 1, 1.0, 90);
    ASSERT_EQ(target.size(), QSize(10, 20));
    EXPECT_EQ(target.pixel(5, 3), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(5, 16), qRgb(255, 255, 255));
}

TEST(RotateScaleBitmap, ZeroScaleOrEmptySourceFillsTheTarget) {
    QImage target(8, 6, QImage::Format_ARGB32);
    RotateScaleBitmap(Filled(4, 4, qRgb(1, 2, 3)), target, 0x0000FF, 0, 0.0, 30);
    ASSERT_EQ(target.size(), QSize(8, 6));
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 0, 0));
    QImage none;
    RotateScaleBitmap(QImage(), none, 0x0000FF, 1, 1.0, 30);
    EXPECT_TRUE(none.isNull() || none.size().isEmpty());
}

TEST(RotateScaleBitmap, ScalingBlendsNeighbours) {
    // Black and white columns scaled up: between them the pixels blend.
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgb(0, 0, 0));
    src.setPixel(1, 0, qRgb(255, 255, 255));
    QImage target;
    RotateScaleBitmap(src, target, 0xFFFFFF, 1, 8.0, 0);
    ASSERT_EQ(target.size(), QSize(16, 8));
    int grey = 0;
    for (int x = 0; x < 16; ++x) {
        const int v = qRed(target.pixel(x, 4));
        if (v > 20 && v < 235) ++grey;
    }
    EXPECT_GT(grey, 2);
    // Near the black pixel's centre the blend is dark, near the white one's
    // light; beyond the source's edge the white background.
    EXPECT_LT(qRed(target.pixel(4, 4)), 40);
    EXPECT_GT(qRed(target.pixel(11, 4)), 225);
    EXPECT_EQ(qRed(target.pixel(0, 4)), 255);
}

} // namespace
