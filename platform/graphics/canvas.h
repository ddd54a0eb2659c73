#pragma once
// The drawing surface the painting code talks to. The base class keeps the
// device state (pen, brush, current point, clip, saved states) so that every
// backend sees the same state rules; backends only put primitives on their
// device. Coordinates are device pixels; rectangles follow the GDI rule that
// right and bottom are exclusive.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kesto::platform {

enum class PenStyle { Solid, Dot, Dash, Clear };
enum class BrushStyle { Solid, Clear };

struct Pen {
    QColor color = Qt::black;
    int width = 0; // 0 is a one-pixel (cosmetic) line
    PenStyle style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    QColor color = Qt::white;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const Brush&) const = default;
};

// The font text is drawn and measured with. The height is the character
// (em) height in device pixels, so measuring does not depend on a point
// size to pixel conversion of the device.
struct Font {
    QString name;
    int height = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    bool operator==(const Font&) const = default;
};

class Canvas {
public:
    Canvas(QSize deviceSize, int dpiX, int dpiY);
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QSize deviceSize() const { return FDeviceSize; }
    int dpiX() const { return FDpiX; }
    int dpiY() const { return FDpiY; }

    const Pen& pen() const { return FState.pen; }
    void setPen(const Pen& pen) { FState.pen = pen; }
    const Brush& brush() const { return FState.brush; }
    void setBrush(const Brush& brush) { FState.brush = brush; }
    QPoint penPos() const { return FState.pos; }
    const Font& font() const { return FState.font; }
    void setFont(const Font& font) { FState.font = font; }

    // The advance width of the text in the current font, in device pixels
    // (0 for an empty text or a font height of 0 and below).
    int textWidth(const QString& text) const;
    // The text in the current font and colour; (x, y) is the start of its
    // baseline. Nothing is drawn for an empty text or a height of 0 and below.
    void drawText(int x, int y, const QString& text);

    // Device state: pen, brush, current point and clip.
    void save();
    // Restores the last saved state; false (and nothing changes) when none is saved.
    bool restore();
    int saveDepth() const { return int(FSaved.size()); }

    // The bounding box of the visible area (the device rectangle without clip).
    QRect clipBox() const;
    bool hasClip() const { return FState.clip.has_value(); }
    void intersectClip(const QRect& r);
    void excludeClip(const QRect& r);
    void resetClip();
    // Sets the clip to exactly this region (none: the whole device).
    void setClip(const std::optional<QRegion>& clip);

    // Filled with the brush colour, no outline (nothing with a clear brush).
    void fillRect(const QRect& r);
    void fillRect(const QRect& r, const QColor& color);
    // Outline with the pen, inside filled with the brush.
    void rectangle(const QRect& r);
    void moveTo(QPoint p) { FState.pos = p; }
    // A line from the current point with the pen; the end point is not drawn.
    void lineTo(QPoint p);
    void line(QPoint from, QPoint to);
    void setPixel(QPoint p, const QColor& color);
    void ellipse(const QRect& r);
    // The image stretched into the target; source is the image part used
    // (the whole image when empty).
    void drawImage(const QRect& target, const QImage& image, const QRect& source = QRect());
    // The side channel for records a later consumer (the PDF export) reads
    // back: a kind, a rectangle and the record's bytes.
    void comment(int kind, const QRect& r, const QByteArray& bytes);

protected:
    struct State {
        Pen pen;
        Brush brush;
        QPoint pos;
        Font font;
        std::optional<QRegion> clip; // none: the whole device
    };
    const State& state() const { return FState; }

    // Primitives of the backend, called with the state in force.
    virtual void doFillRect(const QRect& r, const QColor& color) = 0;
    virtual void doRectangle(const QRect& r, const Pen& pen, const Brush& brush) = 0;
    virtual void doLine(QPoint from, QPoint to, const Pen& pen) = 0;
    virtual void doPixel(QPoint p, const QColor& color) = 0;
    virtual void doEllipse(const QRect& r, const Pen& pen, const Brush& brush) = 0;
    virtual void doImage(const QRect& target, const QImage& image, const QRect& source) = 0;
    virtual void doComment(int kind, const QRect& r, const QByteArray& bytes) = 0;
    virtual void doText(QPoint baseline, const QString& text, const Font& font) = 0;
    // Measuring; the default measures with the Qt font of `font`.
    virtual int doTextWidth(const QString& text, const Font& font) const;
    // Told whenever the clip or the saved-state stack changes.
    virtual void clipChanged(const std::optional<QRegion>& clip) {}
    virtual void stateSaved() {}
    virtual void stateRestored() {}

private:
    QSize FDeviceSize;
    int FDpiX;
    int FDpiY;
    State FState;
    std::vector<State> FSaved;
};

// The Qt font of a canvas font (pixel sized; no hinting so that widths do
// not change with the screen). Its families are those of the files
// FontResolver picks for the name, first the name's own, then the fallbacks.
QFont ToQFont(const Font& font);
// The Qt families of the files FontResolver picks for a font name, in order;
// each file is registered with the font database once.
QStringList ResolvedFamilies(const QString& name, bool bold, bool italic);

} // namespace kesto::platform
