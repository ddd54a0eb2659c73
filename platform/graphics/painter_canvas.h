#pragma once
// Canvas backend that paints with QPainter: on an image (screen buffers,
// thumbnails, tests that look at pixels), on a printer or on a PDF writer.
// Comment records have no place in the painted output; they are kept in
// order so that a caller can collect them.
#include "platform/graphics/canvas.h"

#include <QPainter>

#include <memory>

class QPagedPaintDevice;

namespace kesto::platform {

struct CanvasComment {
    int kind = 0;
    QRect rect;
    QByteArray bytes;
};

class PainterCanvas : public Canvas {
public:
    // Paints on `image`, which must outlive the canvas. The resolution is
    // the image's dots per metre unless given.
    explicit PainterCanvas(QImage& image, int dpiX = 0, int dpiY = 0);
    // Paints on a printer (`output` Printer) or a PDF writer (Pdf), which
    // must outlive the canvas, at the device's resolution; the device size
    // is its printable area.
    PainterCanvas(QPagedPaintDevice& device, CanvasOutput output);
    ~PainterCanvas() override;

    const std::vector<CanvasComment>& comments() const { return FComments; }
    // Starts the next page of a printer or PDF writer; false on an image or
    // when the device refuses.
    bool newPage();

protected:
    void doFillRect(const QRect& r, const QColor& color) override;
    void doRectangle(const QRect& r, const Pen& pen, const Brush& brush) override;
    void doLine(QPoint from, QPoint to, const Pen& pen) override;
    void doPixel(QPoint p, const QColor& color) override;
    void doEllipse(const QRect& r, const Pen& pen, const Brush& brush) override;
    void doImage(const QRect& target, const QImage& image, const QRect& source) override;
    void doComment(int kind, const QRect& r, const QByteArray& bytes) override;
    void doText(PlacedText text) override;
    void doRoundRect(const QRect& r, QSize corner, const Pen& pen, const Brush& brush) override;
    void doPolyline(const std::vector<QPoint>& points, const Pen& pen) override;
    void doPolygon(const std::vector<QPoint>& points, const Pen& pen, const Brush& brush) override;
    void doFocusRect(const QRect& r) override;
    void doInvert(const QRect& r) override;
    void doRotatedImage(QPoint centre, QSize size, const QImage& image, double angle) override;
    void doGradient(const QRect& r, const QColor& from, const QColor& to, double angle) override;
    void clipChanged(const std::optional<QRegion>& clip) override;
    void transformChanged() override;

private:
    void applyPen(const Pen& pen);
    // Sets the composition the pen mode asks for; the mask mode only exists
    // on raster devices (on white paper it is the pen colour anyway).
    void applyPenMode(const Pen& pen);
    void resetPenMode();
    void drawGlyphs(const PlacedText& text);
    void drawShapedRightToLeft(const PlacedText& text);

    QPagedPaintDevice* FPaged = nullptr;
    std::unique_ptr<QPainter> FPainter;
    std::vector<CanvasComment> FComments;
};

} // namespace kesto::platform
