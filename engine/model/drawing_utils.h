#pragma once
// Shared drawing helpers of the painter: gradients, tiled and shaded
// backgrounds, the page shadow frame, framed rectangles, dotted and dashed
// lines, and hexadecimal picture data.
#include "engine/model/wp_types.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringView>

#include <cstdint>

class QBuffer;

namespace kesto::platform {
class Canvas;
}

namespace verbora {

using kesto::platform::Canvas;

// Decodes hexadecimal digit pairs of `text` from `start` (0-based) into
// `buf` from `offset`, at most `count` bytes, stopping at the first pair
// that is not hexadecimal; returns the number of bytes written.
int HexToBytes(QStringView text, int start, uint8_t* buf, int bufSize, int count, int offset);
// Replaces the hexadecimal text held in a buffer by its bytes and rewinds
// it; false when a pair could not be decoded (what was decoded is kept).
bool HexDecodeStream(QBuffer& stream);

// One-pixel stripes (columns when horizontal, rows otherwise) from color1 to color2.
void GradientFillRect(Canvas& canvas, const QRect& rect, TColor color1, bool horizontal,
                      TColor color2);

// Copies of `bitmap` from the top-left corner until the right and bottom
// edges are reached; scaled unless `scale` is within 0.01 of 1.
void TileBitmap(Canvas& canvas, const QRect& rect, const QImage& bitmap, double scale);

// The shadow frame round a page rectangle; returns the desk colour (the
// frame bitmap's top-left pixel). Without a graphic the built-in frames are
// used.
TColor PaintPageShade(Canvas& canvas, const QRect& rect, bool fillBackground, const QImage* graphic,
                      bool selected);

// A background: the graphic tiled (aligned to the canvas origin) or
// stretched, or without one grey bands ramping by `depth`.
void PaintShade(Canvas& canvas, const QRect& rect, int depth, bool reverse, TColor color, bool tile,
                const QImage* graphic, bool mirror, bool horizontal);

// The outline of (x, y, x + w, y + h) in a solid pen; the canvas pen and
// brush are restored afterwards.
void FrameRectangle(Canvas& canvas, int x, int y, int w, int h, int width, TColor color);

// Dotted (pattern 1), dashed (0) or dash-dotted (2) line in the canvas pen.
void DrawPatternLine(Canvas& canvas, int pixelsPerInch, QPoint from, int pattern, int divisor,
                     QPoint to);

// The built-in page frames (a 3 x 3 grid of tiles each).
QImage WPPageShadeBitmap(bool selected);

} // namespace verbora
