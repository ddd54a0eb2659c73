#pragma once
// Canvas backend that records every call. Tests assert on the recorded
// calls or on their text dump; a recorded page can be replayed onto any
// other canvas.
#include "platform/graphics/canvas.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kesto::platform {

enum class CanvasOp {
    FillRect,
    Rectangle,
    Line,
    Pixel,
    Ellipse,
    Image,
    Comment,
    Text,
    Clip,
    Save,
    Restore,
    RoundRect,
    Polyline,
    Polygon,
    FocusRect,
    Invert,
    Transform,
    RotatedImage, // image drawn at `corner` size centred on `from`, turned by `angle`
    Gradient      // rect from `color` to `color2` at `angle`
};

// One recorded call. The members every kind shares are kept in the record;
// what only a few kinds carry (a text run with its font and state, the
// points of a figure, comment bytes, a clip, a transform) lies in one shared
// block, so that a rectangle, line or image record stays small and cheap to
// make. Records are values: copies share the block, which never changes.
struct CanvasRecord {
    CanvasOp op = CanvasOp::FillRect;
    bool smooth = false; // image, rotated image: smoothed resampling
    int kind = 0;        // comment
    double angle = 0;    // rotated image, gradient (degrees)
    QRect rect;          // fill, rectangle, ellipse, round rectangle, image target, comment,
                         // focus rectangle, inversion
    QPoint from, to;     // line; pixel and text origin in `from`; rotated image centre
    QSize corner;        // round rectangle; rotated image size
    QColor color;        // fill, pixel, gradient start
    QColor color2;       // gradient end
    // The defaults spelt as numbers: Qt's named colours are made out of line,
    // and a record is made for every call.
    Pen pen{QColor(0, 0, 0)};
    Brush brush{QColor(255, 255, 255)};

    // The image drawn (the part drawn); null for other kinds.
    const QImage& image() const;
    const std::vector<QPoint>& points() const; // polyline, polygon
    const QByteArray& bytes() const;           // comment
    // Text: the run and the state it was written with, its text and font.
    const PlacedText& placed() const;
    const QString& string() const;
    const Font& font() const;
    const std::optional<QRegion>& clip() const; // clip
    const Mapping& mapping() const;             // transform
    const QTransform& world() const;            // transform

    // One line such as "fill 0,0 10x2 #7f7f7f" or
    // "text 10,20 "1." font liberation2/LiberationSans-Bold.ttf px13 bi #000000":
    // the font as the file it is drawn from and its pixel height.
    QString text() const;

private:
    friend class RecordingCanvas;
    struct Transform {
        Mapping mapping;
        QTransform world;
    };
    using Detail = std::variant<PlacedText, std::vector<QPoint>, QByteArray, std::optional<QRegion>,
                                Transform>;
    template <typename T, typename... Args>
    static std::shared_ptr<const Detail> MakeDetail(Args&&... args) {
        return std::make_shared<const Detail>(std::in_place_type<T>, std::forward<Args>(args)...);
    }
    std::optional<QImage> FImage;
    std::shared_ptr<const Detail> FDetail;
};

class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(QSize deviceSize = QSize(1000, 1000), int dpiX = 96, int dpiY = 96,
                             CanvasOutput output = CanvasOutput::Raster);

    const std::vector<CanvasRecord>& records() const { return FRecords; }
    // The text of every record, optionally only of the given kinds.
    QStringList dump() const;
    QStringList dump(std::initializer_list<CanvasOp> ops) const;
    void clear() { FRecords.clear(); }
    // Draws the recorded calls onto another canvas, in order.
    void replay(Canvas& target) const;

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
    std::vector<CanvasRecord> FRecords;
};

} // namespace kesto::platform
