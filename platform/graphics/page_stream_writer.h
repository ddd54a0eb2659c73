#pragma once
// The page stream of a recorded page: the binary form in which the PDF
// engine library receives a page (format in platform/pdfengine/wppdf.h).
// Every recorded operation has its record, in drawing order; text runs carry
// the font file each character is drawn from and its exact position.
#include "platform/graphics/recording_canvas.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

namespace kesto::platform {

// The page of `canvas` (its device size and resolution); `fallbackFont` is
// the face the library draws with when a named font file cannot be read
// (empty: the font resolver's first fallback face).
QByteArray WritePageStream(const RecordingCanvas& canvas, const QString& fallbackFont = QString());
// The same for records of a page of the given size and resolution.
QByteArray WritePageStream(const std::vector<CanvasRecord>& records, QSize size, int dpiX, int dpiY,
                           const QString& fallbackFont = QString());

// The page-stream record kind of a canvas operation; -1 for an operation
// without one (there is none: a test walks every operation).
int PageStreamKind(CanvasOp op);

class PageStreamBuilder;

// A canvas whose page goes to the PDF engine library once: every call is
// written into the page stream as it comes, the same bytes WritePageStream
// makes of a recording of the same calls, without a record of each call
// kept in between.
class PageStreamCanvas : public Canvas {
public:
    explicit PageStreamCanvas(QSize deviceSize, int dpiX, int dpiY,
                              CanvasOutput output = CanvasOutput::Pdf,
                              const QString& fallbackFont = QString());
    ~PageStreamCanvas() override;
    // The page stream of everything drawn so far; valid until the next
    // call.
    std::string_view stream() const;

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
    void stateSaved() override;
    void stateRestored() override;

private:
    // A page of text has some hundreds of records.
    static constexpr qsizetype kExpectedRecords = 512;
    std::unique_ptr<PageStreamBuilder> FBuilder;
};

} // namespace kesto::platform
