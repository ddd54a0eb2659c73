#include "platform/graphics/painter_canvas.h"

#include "platform/graphics/font_resolver.h"

#include <cmath>

namespace kesto::platform {

namespace {
int DpiOf(int given, int dotsPerMeter) {
    if (given > 0) return given;
    const int dpi = int(std::lround(dotsPerMeter * 0.0254));
    return dpi > 0 ? dpi : 96;
}
} // namespace

PainterCanvas::PainterCanvas(QImage& image, int dpiX, int dpiY)
    : Canvas(image.size(), DpiOf(dpiX, image.dotsPerMeterX()), DpiOf(dpiY, image.dotsPerMeterY())),
      FPainter(std::make_unique<QPainter>(&image)) {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::~PainterCanvas() {
    if (FPainter) FPainter->end();
}

void PainterCanvas::applyPen(const Pen& pen) {
    if (pen.style == PenStyle::Clear) {
        FPainter->setPen(Qt::NoPen);
        return;
    }
    QPen p(pen.color);
    p.setWidth(pen.width);
    p.setCosmetic(pen.width <= 1);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (pen.style == PenStyle::Dot) p.setStyle(Qt::DotLine);
    if (pen.style == PenStyle::Dash) p.setStyle(Qt::DashLine);
    FPainter->setPen(p);
}

void PainterCanvas::doFillRect(const QRect& r, const QColor& color) {
    FPainter->fillRect(r, color);
}

void PainterCanvas::doRectangle(const QRect& r, const Pen& pen, const Brush& brush) {
    if (brush.style == BrushStyle::Solid) FPainter->fillRect(r, brush.color);
    if (pen.style == PenStyle::Clear) return;
    applyPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    // The outline lies inside the rectangle, on its last pixel row and column.
    FPainter->drawRect(r.adjusted(0, 0, -1, -1));
}

void PainterCanvas::doLine(QPoint from, QPoint to, const Pen& pen) {
    applyPen(pen);
    // A flat cap leaves out the end point, which belongs to the next
    // segment, as on the devices the documents were laid out for.
    FPainter->drawLine(from, to);
}

void PainterCanvas::doPixel(QPoint p, const QColor& color) {
    FPainter->fillRect(QRect(p, QSize(1, 1)), color);
}

void PainterCanvas::doEllipse(const QRect& r, const Pen& pen, const Brush& brush) {
    applyPen(pen);
    FPainter->setBrush(brush.style == BrushStyle::Solid ? QBrush(brush.color)
                                                        : QBrush(Qt::NoBrush));
    FPainter->drawEllipse(r.adjusted(0, 0, -1, -1));
}

void PainterCanvas::doImage(const QRect& target, const QImage& image, const QRect& source) {
    FPainter->drawImage(target, image, source);
}

void PainterCanvas::doComment(int kind, const QRect& r, const QByteArray& bytes) {
    FComments.push_back({kind, r, bytes});
}

void PainterCanvas::doText(QPoint baseline, const QString& text, const Font& font) {
    FPainter->setFont(ToQFont(font));
    FPainter->setPen(QPen(font.color));
    // QPainter places a text by the left end of its baseline. Symbol-font
    // codes are drawn as the characters they stand for.
    FPainter->drawText(baseline, FontResolver::mapSymbolText(font.name, text));
}

void PainterCanvas::clipChanged(const std::optional<QRegion>& clip) {
    if (clip)
        FPainter->setClipRegion(*clip);
    else
        FPainter->setClipping(false);
}

} // namespace kesto::platform
