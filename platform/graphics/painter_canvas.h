#pragma once
// Canvas backend that paints with QPainter on an image (screen buffers,
// thumbnails, tests that look at pixels). Comment records have no place in
// an image; they are kept in order so that a caller can collect them.
#include "platform/graphics/canvas.h"

#include <QPainter>

#include <memory>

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
    ~PainterCanvas() override;

    const std::vector<CanvasComment>& comments() const { return FComments; }

protected:
    void doFillRect(const QRect& r, const QColor& color) override;
    void doRectangle(const QRect& r, const Pen& pen, const Brush& brush) override;
    void doLine(QPoint from, QPoint to, const Pen& pen) override;
    void doPixel(QPoint p, const QColor& color) override;
    void doEllipse(const QRect& r, const Pen& pen, const Brush& brush) override;
    void doImage(const QRect& target, const QImage& image, const QRect& source) override;
    void doComment(int kind, const QRect& r, const QByteArray& bytes) override;
    void doText(QPoint baseline, const QString& text, const Font& font) override;
    void clipChanged(const std::optional<QRegion>& clip) override;

private:
    void applyPen(const Pen& pen);
    std::unique_ptr<QPainter> FPainter;
    std::vector<CanvasComment> FComments;
};

} // namespace kesto::platform
