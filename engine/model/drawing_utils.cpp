/*
 * Paints gradients, tiled bitmaps, page shadows, frames and patterned lines on a Canvas, and
 * decodes hex text into bytes. The stripe and tile painters first work out from the clip box which
 * pieces show and then draw only those, counting from the rectangle's corner so that a partial
 * repaint matches a full one. Rectangles are normalized before use, and pen, brush and clip are
 * put back after a painter changes them. DrawPatternLine is the exception in one respect: it
 * leaves the canvas's current position moved.
 */
#include "engine/model/drawing_utils.h"

#include "engine/model/colors_text.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Pen;
using kesto::platform::PenStyle;
using kesto::platform::RoundHalfEven;

namespace {

TColor FromQRgb(QRgb p) {
    return MakeColorValue(qRed(p), qGreen(p), qBlue(p));
}

// The range check has to come first: the table is indexed by a byte value, and a UTF-16 unit such
// as 0x130 would read past it.
bool IsHexDigit(char16_t c) {
    return c < 256 && WPHexDigits().isDigit[c];
}

// Stripe indexes [first, last) of `n` stripes starting at `origin` that the
// clip box shows; a huge rectangle costs only what is visible.
std::pair<int64_t, int64_t> VisibleRange(int origin, int n, int clipStart, int clipLength) {
    // The sums are 64-bit because clip start plus length can exceed an int. With origin 10, n 100
    // and a clip of 50 plus 20 the result is [40, 60); a clip wholly to one side clamps both ends
    // to the same value, which gives an empty range.
    const int64_t first = std::clamp<int64_t>(int64_t(clipStart) - origin, 0, n);
    const int64_t last = std::clamp<int64_t>(int64_t(clipStart) + clipLength - origin, 0, n);
    return {first, last};
}

// The built-in shadow frame: desk colour outside, a soft shadow falling
// towards the page in the middle tile.
QImage MakeShade(bool selected) {
    // The image is 24 x 24, so PaintPageShade takes it as a single grid of nine 8-pixel tiles.
    constexpr int tile = 8;
    QImage img(3 * tile, 3 * tile, QImage::Format_ARGB32);
    const QColor desk(0xA0, 0xA0, 0xA0);
    const QColor shadow = selected ? QColor(0x30, 0x60, 0xB0) : QColor(0x50, 0x50, 0x50);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Distance outside the page square (the middle tile).
            const int dx = std::max({tile - x, x - (2 * tile - 1), 0});
            // The middle tile covers 8 to 15 and yields 0 there; 5 yields 3 and 16 yields 1.
            const int dy = std::max({tile - y, y - (2 * tile - 1), 0});
            const double d = std::sqrt(double(dx * dx + dy * dy));
            // The weight falls from 0.7 in the page square to 0 at a distance of 8. At distance 3
            // it is 0.4375, which turns red 160 towards 80 into 125. The clamp matters in the
            // corners, where the distance exceeds 8.
            const double a = std::clamp(1.0 - d / tile, 0.0, 1.0) * 0.7;
            img.setPixelColor(x, y,
                              QColor(int(desk.red() + (shadow.red() - desk.red()) * a),
                                     int(desk.green() + (shadow.green() - desk.green()) * a),
                                     int(desk.blue() + (shadow.blue() - desk.blue()) * a)));
        }
    }
    // PaintPageShade reads this pixel as the desk colour, so it must hold no shadow.
    img.setPixelColor(0, 0, desk);
    return img;
}

} // namespace

// Both images are built once, on the first call, and returned as implicitly shared copies, so
// repeated painting does not rebuild them.
QImage WPPageShadeBitmap(bool selected) {
    static const QImage normal = MakeShade(false);
    static const QImage sel = MakeShade(true);
    return selected ? sel : normal;
}

// Returns the number of bytes stored. start counts characters, while count and offset count bytes.
// Decoding stops at the first pair that is not hex: "4A6G" stores 0x4A and returns 1.
int HexToBytes(QStringView text, int start, uint8_t* buf, int bufSize, int count, int offset) {
    // The last test also rejects a bufSize of zero or less, because offset is known not to be
    // negative by then.
    if (!buf || start < 0 || offset < 0 || count <= 0 || offset >= bufSize) return 0;
    const int room = std::min(count, bufSize - offset);
    int written = 0;
    qsizetype i = start;
    while (written < room && i + 1 < text.size()) {
        const char16_t hi = text[i].unicode(), lo = text[i + 1].unicode();
        if (!IsHexDigit(hi) || !IsHexDigit(lo)) break;
        buf[offset + written++] = HexPairValue(hi, lo);
        i += 2;
    }
    return written;
}

// Replaces the stream's hex text by its bytes. At a bad pair it returns false but keeps the bytes
// decoded before it. An odd last digit is dropped and does not count as a failure: three digits
// give one byte and true. Data shorter than one pair stays as it is.
bool HexDecodeStream(QBuffer& stream) {
    QByteArray& data = stream.buffer();
    if (data.size() < 2) {
        if (stream.isOpen()) stream.seek(0);
        return true;
    }
    // One pass over the raw bytes into a buffer of the final size: the
    // pictures of a document come through here, some of them many MB.
    const qsizetype pairs = data.size() / 2;
    const WPHexTables& t = WPHexDigits();
    QByteArray out(pairs, Qt::Uninitialized);
    // The const view keeps QByteArray from detaching, which would copy the whole buffer if it is
    // shared.
    const uint8_t* in = reinterpret_cast<const uint8_t*>(std::as_const(data).constData());
    char* to = out.data();
    qsizetype n = 0;
    for (; n < pairs; ++n) {
        const uint8_t hi = in[2 * n], lo = in[2 * n + 1];
        if (!t.isDigit[hi] || !t.isDigit[lo]) break;
        to[n] = char(t.highNibble[hi] | t.value[lo]);
    }
    const bool complete = n == pairs;
    out.truncate(n);
    const bool wasOpen = stream.isOpen();
    // Read before close(), which resets the mode to NotOpen.
    const QIODevice::OpenMode mode = stream.openMode();
    // QBuffer refuses setData while it is open, so the stream is closed first and reopened in its
    // old mode below. A stream that came in closed ends up open for reading and writing.
    if (wasOpen) stream.close();
    stream.setData(out);
    stream.open(wasOpen ? mode : QIODevice::ReadWrite);
    stream.seek(0);
    return complete;
}

void GradientFillRect(Canvas& canvas, const QRect& rect, TColor color1, bool horizontal,
                      TColor color2) {
    const QRect r = rect.normalized();
    if (r.isEmpty()) return;
    const TColor c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
    const int n = std::max(1, horizontal ? r.width() : r.height());
    const QRect clip = canvas.clipBox();
    const auto [first, last] = horizontal ? VisibleRange(r.left(), n, clip.left(), clip.width())
                                          : VisibleRange(r.top(), n, clip.top(), clip.height());
    for (int64_t k = first; k < last; ++k) {
        // Counting from 1 makes the last stripe exactly color2, while the first is already one
        // step away from color1. Four stripes from 0 to 100 give 25, 50, 75 and 100.
        const int64_t i = k + 1;
        auto channel = [&](int a, int b) { return int(a + int64_t(b - a) * i / n); };
        const QColor c(channel(ColorRed(c1), ColorRed(c2)), channel(ColorGreen(c1), ColorGreen(c2)),
                       channel(ColorBlue(c1), ColorBlue(c2)));
        const QRect stripe = horizontal ? QRect(r.left() + int(k), r.top(), 1, r.height())
                                        : QRect(r.left(), r.top() + int(k), r.width(), 1);
        canvas.fillRect(stripe, c);
    }
}

void TileBitmap(Canvas& canvas, const QRect& rect, const QImage& bitmap, double scale) {
    if (bitmap.isNull()) return;
    const QRect r = rect.normalized();
    if (r.isEmpty()) return;
    int w = bitmap.width(), h = bitmap.height();
    // A scale within one percent of 1 keeps the bitmap's own size, so 1.005 draws unscaled tiles.
    const bool scaled = std::abs(scale - 1.0) >= 0.01;
    if (scaled) {
        // The clamp keeps a huge scale inside an int and turns a negative one into 0, which the
        // next check rejects along with tiles that round to nothing. That check also protects the
        // divisions below.
        w = int(std::clamp<int64_t>(RoundHalfEven(bitmap.width() * scale), 0, INT32_MAX));
        h = int(std::clamp<int64_t>(RoundHalfEven(bitmap.height() * scale), 0, INT32_MAX));
    }
    if (w <= 0 || h <= 0) return;
    // Tiles keep their places from the rectangle's corner; only the ones the
    // clip box shows are drawn.
    const QRect clip = canvas.clipBox().intersected(r);
    if (clip.isEmpty()) return;
    // The clip was cut to the rectangle, so the differences are never negative and the division
    // rounds down. QRect's right() is inclusive, hence the <= in the loops. With left 10, tiles 30
    // wide and a clip from 50 to 99, columns 1 and 2 are drawn, at 40 and 70.
    const int64_t col0 = (int64_t(clip.left()) - r.left()) / w,
                  col1 = (int64_t(clip.right()) - r.left()) / w;
    const int64_t row0 = (int64_t(clip.top()) - r.top()) / h,
                  row1 = (int64_t(clip.bottom()) - r.top()) / h;
    // Tiles are drawn whole, so those at the right and bottom can run past the rectangle; a caller
    // that minds sets a clip, as PaintShade does.
    for (int64_t row = row0; row <= row1; ++row)
        for (int64_t col = col0; col <= col1; ++col)
            canvas.drawImage(QRect(int(r.left() + col * w), int(r.top() + row * h), w, h), bitmap);
}

// Returns the desk colour, or clNoColor when the bitmap is too small to split into three by three
// tiles.
TColor PaintPageShade(Canvas& canvas, const QRect& rect, bool fillBackground, const QImage* graphic,
                      bool selected) {
    QImage bitmap;
    bool useRightGrid = false;
    if (graphic && !graphic->isNull()) {
        bitmap = *graphic;
        useRightGrid = selected;
    } else {
        bitmap = WPPageShadeBitmap(selected); // the selected look is its own bitmap
    }
    if (bitmap.width() < 3 || bitmap.height() < 3) return clNoColor;
    // A wide bitmap holds two grids side by side, the right one for the selected look. At height
    // 24 the limit is a width of 47; a width of 48 gives a second grid starting at 24 with 8-pixel
    // tiles.
    const bool twoGrids = bitmap.width() >= 2 * bitmap.height() - 1;
    const int gridWidth = twoGrids ? bitmap.width() / 2 : bitmap.width();
    const int tw = gridWidth / 3, th = bitmap.height() / 3;
    const int gx = (twoGrids && useRightGrid) ? gridWidth : 0;
    const TColor desk = FromQRgb(bitmap.pixel(0, 0));
    // A tile size of 0 is possible even after the size check: 5 x 3 counts as two grids of width
    // 2, and 2 / 3 is 0. The runs below divide by these sizes.
    if (tw <= 0 || th <= 0) return desk;

    if (fillBackground) canvas.fillRect(canvas.clipBox(), ColorToQColor(desk));

    const QRect r = rect.normalized();
    canvas.save();
    // The frame tiles straddle the page border by half a tile; excluding the page keeps their
    // inner halves off it.
    canvas.excludeClip(r);
    if (tw / 2 <= r.width() && th / 2 <= r.height()) {
        const int left = r.left() - tw / 2, top = r.top() - th / 2;
        // Uses left plus width because QRect's right() is one less. A page at 100, 200 wide, with
        // 8-pixel tiles puts the left column at 96 and the right one at 296.
        const int right = r.left() + r.width() - tw / 2, bottom = r.top() + r.height() - th / 2;
        auto src = [&](int col, int row) { return QRect(gx + col * tw, row * th, tw, th); };
        const QImage edgeL = bitmap.copy(src(0, 1)), edgeR = bitmap.copy(src(2, 1));
        const QImage edgeT = bitmap.copy(src(1, 0)), edgeB = bitmap.copy(src(1, 2));
        // Each edge is flipped along the direction it repeats in, so neighbouring tiles meet with
        // the same pixel row or column.
        const QImage edges[4][2] = {
            {edgeL, edgeL.mirrored(false, true)},
            {edgeR, edgeR.mirrored(false, true)},
            {edgeT, edgeT.mirrored(true, false)},
            {edgeB, edgeB.mirrored(true, false)},
        };
        // Edges between the corners, alternately as they are and mirrored
        // so that the repetition does not show; only the visible part.
        const QRect clip = canvas.clipBox();
        auto runVertical = [&](int x, const QImage(&img)[2]) {
            const int from = top + th, to = bottom;
            // The index counts from the corner and not from the clip box; otherwise a partial
            // repaint could swap the plain and mirrored tiles. With from 104, th 8 and a clip top
            // of 150 it starts at 5, at y 144.
            const int64_t k0 = std::max<int64_t>(0, (int64_t(clip.top()) - from) / th);
            for (int64_t k = k0;
                 from + k * th < std::min<int64_t>(to, int64_t(clip.top()) + clip.height()); ++k) {
                const int y = int(from + k * th);
                // The last tile is cut in both source and target, so it is cropped and not
                // squeezed.
                const int hgt = std::min(th, to - y);
                canvas.drawImage(QRect(x, y, tw, hgt), img[k % 2], QRect(0, 0, tw, hgt));
            }
        };
        auto runHorizontal = [&](int y, const QImage(&img)[2]) {
            const int from = left + tw, to = right;
            const int64_t k0 = std::max<int64_t>(0, (int64_t(clip.left()) - from) / tw);
            for (int64_t k = k0;
                 from + k * tw < std::min<int64_t>(to, int64_t(clip.left()) + clip.width()); ++k) {
                const int x = int(from + k * tw);
                const int wid = std::min(tw, to - x);
                canvas.drawImage(QRect(x, y, wid, th), img[k % 2], QRect(0, 0, wid, th));
            }
        };
        runVertical(left, edges[0]);
        runVertical(right, edges[1]);
        runHorizontal(top, edges[2]);
        runHorizontal(bottom, edges[3]);
        canvas.drawImage(QRect(left, top, tw, th), bitmap, src(0, 0));
        canvas.drawImage(QRect(right, top, tw, th), bitmap, src(2, 0));
        canvas.drawImage(QRect(left, bottom, tw, th), bitmap, src(0, 2));
        canvas.drawImage(QRect(right, bottom, tw, th), bitmap, src(2, 2));
    }
    // Lifts the page exclusion, which would otherwise hide the outline drawn next.
    canvas.restore();

    // The outline follows the caller's pen: a Clear pen means none is drawn.
    if (canvas.pen().style != PenStyle::Clear) {
        const Pen savedPen = canvas.pen();
        const Brush savedBrush = canvas.brush();
        Pen thin = savedPen;
        thin.width = 0;
        canvas.setPen(thin);
        canvas.setBrush(Brush{savedBrush.color, BrushStyle::Clear});
        canvas.rectangle(r);
        canvas.setPen(savedPen);
        canvas.setBrush(savedBrush);
    }
    return desk;
}

void PaintShade(Canvas& canvas, const QRect& rect, int depth, bool reverse, TColor color, bool tile,
                const QImage* graphic, bool mirror, bool horizontal) {
    const QRect r = rect.normalized();
    if (r.isEmpty()) return;
    if (graphic && !graphic->isNull()) {
        if (tile) {
            // Aligned to multiples of the bitmap's size from the canvas origin,
            // so neighbouring areas continue the same pattern.
            const int w = graphic->width(), h = graphic->height();
            // Rounds down for negative values too: with step 32, 75 becomes 64 and -5 becomes -32,
            // where integer division would give 0.
            auto floorTo = [](int v, int step) { return int(std::floor(double(v) / step) * step); };
            const QRect grid(QPoint(floorTo(r.left(), w), floorTo(r.top(), h)), r.bottomRight());
            canvas.save();
            // The grid starts at or before the area's corner, so without this clip the tiles would
            // paint outside it.
            canvas.intersectClip(r);
            TileBitmap(canvas, grid, *graphic, 1.0);
            canvas.restore();
        } else {
            canvas.drawImage(r, *graphic);
        }
        return;
    }
    (void)color; // the colour is the fill under metafiles, which are drawn as bitmaps here
    const int n = std::max(1, horizontal ? r.width() : r.height());
    const QRect clip = canvas.clipBox();
    const auto [first, last] = horizontal ? VisibleRange(r.left(), n, clip.left(), clip.width())
                                          : VisibleRange(r.top(), n, clip.top(), clip.height());
    for (int64_t k = first; k < last; ++k) {
        int64_t pos = reverse ? n - 1 - k : k;
        int64_t count = n;
        if (mirror) {
            // The ramp runs to the middle and back: five stripes give positions 0, 1, 2, 1, 0 over
            // a count of 2. It is symmetric, so reverse makes no difference here. The lower bound
            // of 1 avoids dividing by zero for a single stripe.
            pos = std::min<int64_t>(k, n - 1 - k);
            count = std::max<int64_t>(1, n / 2);
        }
        // Grey starts at 192 and darkens by up to depth. With four stripes and depth 64 the values
        // are 192, 176, 160 and 144; a depth above 192 is held at black.
        const int grey =
            std::max<int64_t>(0, 192 - RoundHalfEven(double(pos) / double(count) * depth));
        const QRect band = horizontal ? QRect(r.left() + int(k), r.top(), 1, r.height())
                                      : QRect(r.left(), r.top() + int(k), r.width(), 1);
        canvas.fillRect(band, QColor(grey, grey, grey));
    }
}

void FrameRectangle(Canvas& canvas, int x, int y, int w, int h, int width, TColor color) {
    const Pen savedPen = canvas.pen();
    const Brush savedBrush = canvas.brush();
    canvas.setPen(Pen{ColorToQColor(color), width, PenStyle::Solid});
    // Only the style changes to Clear, so the interior stays unpainted.
    canvas.setBrush(Brush{savedBrush.color, BrushStyle::Clear});
    canvas.rectangle(QRect(x, y, w, h));
    canvas.setPen(savedPen);
    canvas.setBrush(savedBrush);
}

void DrawPatternLine(Canvas& canvas, int pixelsPerInch, QPoint from, int pattern, int divisor,
                     QPoint to) {
    // At 96 pixels per inch a divisor of 16 gives steps of 6 pixels, and 72 gives 1.33, raised to
    // 2. A divisor of zero or less also gives 2.
    const double step = std::max(2.0, divisor > 0 ? double(pixelsPerInch) / divisor : 2.0);
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double length = std::hypot(dx, dy);
    // Equal end points leave no direction to walk, and the step below divides by this length.
    if (length <= 0) return;
    const bool horizontalLine = dy == 0, verticalLine = dx == 0;
    // One step along the line, whatever its direction.
    const double sx = step * dx / length, sy = step * dy / length;
    // Patterned lines are underlines and rules: a page width is far below
    // this many steps, and it bounds a length taken from a damaged file.
    constexpr int64_t kMaxSteps = 1 << 16;
    const int64_t count = std::min<int64_t>(RoundHalfEven(length / step), kMaxSteps);
    // Measured in steps, not pixels; larger divisors make shorter steps and so get more of them
    // between dashes.
    const int gap = divisor < 17 ? 1 : (divisor <= 32 ? 2 : 3);
    double x = from.x(), y = from.y();
    auto advance = [&](int64_t steps) {
        x += sx * steps;
        y += sy * steps;
        // Stops the last dash of a straight line at its end point; slanted lines are not held back
        // this way.
        if (horizontalLine) x = dx > 0 ? std::min(x, double(to.x())) : std::max(x, double(to.x()));
        if (verticalLine) y = dy > 0 ? std::min(y, double(to.y())) : std::max(y, double(to.y()));
    };
    const QColor color = canvas.pen().color;
    // `i` counts the steps walked, `round` the marks drawn (dash-dot
    // alternates by mark, whatever the gaps).
    int64_t round = 0;
    // A dash uses 1 + gap steps and a dot one. For a horizontal line from 0 to 20 with step 6 and
    // gap 1, count is 3: dashes run from 0 to 6 and 12 to 18, then i reaches 4 and the loop ends.
    for (int64_t i = 0; i <= count; ++round) {
        const QPoint p(int(RoundHalfEven(x)), int(RoundHalfEven(y)));
        canvas.moveTo(p);
        // Pattern 1 is all dots, pattern 2 makes each second mark a dot, and other values give
        // dashes only.
        const bool dot = pattern == 1 || (pattern == 2 && round % 2 == 1);
        if (dot) {
            canvas.setPixel(p, color);
            advance(1);
            i += 1;
        } else {
            advance(1);
            canvas.lineTo(QPoint(int(RoundHalfEven(x)), int(RoundHalfEven(y))));
            advance(gap);
            i += 1 + gap;
        }
    }
}

} // namespace verbora
