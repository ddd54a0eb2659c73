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
#include <QTransform>

#include <optional>
#include <vector>

namespace kesto::platform {

enum class PenStyle { Solid, Dot, Dash, Clear, DashDot, DashDotDot };
// Copy puts the pen colour on the device; Mask keeps only the bits the pen
// colour and the device share (a light line over a coloured background
// takes on the background's tint).
enum class PenMode { Copy, Mask };
enum class BrushStyle { Solid, Clear };

struct Pen {
    QColor color = Qt::black;
    int width = 0; // 0 is a one-pixel (cosmetic) line
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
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
    // The direction of the baseline in tenths of a degree, counter-clockwise.
    int orientation = 0;
    bool operator==(const Font&) const = default;
};

// Where the point a text is written at lies on the text: at the left or
// right end, on the baseline or at the top of the character cell.
enum class TextAlignH { Left, Right };
enum class TextAlignV { Baseline, Top };
struct TextAlign {
    TextAlignH horizontal = TextAlignH::Left;
    TextAlignV vertical = TextAlignV::Baseline;
    bool operator==(const TextAlign&) const = default;
};

// Opaque text fills its character cells with the brush colour before the
// glyphs; transparent text leaves the background.
enum class BackgroundMode { Transparent, Opaque };

// The device a canvas paints on. Painting code leaves out what has no
// place on paper (inversions, screen-only marks) and draws differently for
// PDF output.
enum class CanvasOutput { Raster, Printer, Pdf };

// Text mapping: logical units are device pixels moved by the window and
// viewport origins. Anisotropic: the window extent in logical units maps
// onto the viewport extent in device pixels.
enum class MapMode { Text, Anisotropic };
struct Mapping {
    MapMode mode = MapMode::Text;
    QPoint windowOrg;
    QSize windowExt{1, 1};
    QPoint viewportOrg;
    QSize viewportExt{1, 1};
    bool operator==(const Mapping&) const = default;
    // Logical units to device pixels (without the world transform).
    QTransform transform() const;
};

// A run of text written at given positions: character i starts where the
// advances of the characters before it end. Advances are logical
// units, one per UTF-16 code unit (the second unit of a surrogate pair
// takes 0); missing ones are the font's own.
struct TextRun {
    QPoint origin;
    QString text;
    std::vector<int> advances;
    // Filled with the brush colour before the text, whatever the background
    // mode is.
    std::optional<QRect> opaqueRect;
    // Right-to-left text is reordered and shaped as one run, its left end
    // at the origin; the advances do not apply.
    bool rightToLeft = false;
    // The outlines of the glyphs stroked with the pen instead of the filled
    // glyphs.
    bool outline = false;
};

// A run as the backends get it: the state in force and the placement
// worked out.
struct PlacedText {
    TextRun run;
    Font font;
    TextAlign align;
    BackgroundMode backgroundMode = BackgroundMode::Transparent;
    QColor background; // the brush colour
    Pen pen;           // outline text
    // One per code unit: the given advances, missing ones filled in.
    std::vector<int> advances;
    int width = 0; // the sum of the advances
    int ascent = 0;
    int descent = 0;
    // The baseline start relative to the origin along the (turned) baseline,
    // from the alignment.
    QPoint shift;
    // The font files of the font, first its own; empty when none loads.
    QStringList files;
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
    const TextAlign& textAlign() const { return FState.align; }
    void setTextAlign(const TextAlign& align) { FState.align = align; }
    BackgroundMode backgroundMode() const { return FState.backgroundMode; }
    void setBackgroundMode(BackgroundMode mode) { FState.backgroundMode = mode; }

    CanvasOutput output() const { return FOutput; }
    bool isPrinter() const { return FOutput == CanvasOutput::Printer; }
    bool isPdf() const { return FOutput == CanvasOutput::Pdf; }

    // The advance width of the text in the current font (0 for an empty text
    // or a font height of 0 and below): the advances of the font files the
    // resolver picks, character by character through the same fallback as
    // measuring, without kerning.
    int textWidth(const QString& text) const;
    // The advances textWidth adds up, one per code unit.
    std::vector<int> textAdvances(const QString& text) const;
    // The text in the current font and colour at the point the alignment
    // places it (by default the start of its baseline), with the font's own
    // advances. Nothing is drawn for an empty text or a height of 0 and below.
    void drawText(int x, int y, const QString& text);
    // The run in the current font, alignment and background mode. Left-to-
    // right runs are one glyph per character from the resolved font files;
    // symbol-font codes are drawn as the characters they stand for.
    void drawTextRun(const TextRun& run);

    // Mapping of logical units to device pixels. Extents of 0 are refused
    // (the old one stays), as a device does.
    const Mapping& mapping() const { return FState.mapping; }
    void setMapping(const Mapping& mapping);
    void setMapMode(MapMode mode);
    void setWindowOrg(QPoint org);
    void setWindowExt(QSize ext);
    void setViewportOrg(QPoint org);
    void setViewportExt(QSize ext);
    // The world transform applied before the mapping (page space).
    const QTransform& worldTransform() const { return FState.world; }
    void setWorldTransform(const QTransform& world);
    // Multiplies the transform in after the current one (the current one
    // applies first).
    void multiplyWorldTransform(const QTransform& t);
    // Logical units to device pixels, world transform and mapping together.
    QTransform deviceTransform() const { return FState.world * FState.mapping.transform(); }
    QPoint toDevice(QPoint p) const { return deviceTransform().map(p); }
    QRect toDevice(const QRect& r) const;
    QPoint toLogical(QPoint p) const;

    // Device state: pen, brush, current point, font, text alignment,
    // background mode, mapping, world transform and clip.
    void save();
    // Restores the last saved state; false (and nothing changes) when none is saved.
    bool restore();
    int saveDepth() const { return int(FSaved.size()); }

    // The bounding box of the visible area (the device rectangle without
    // clip) in logical units.
    QRect clipBox() const;
    bool hasClip() const { return FState.clip.has_value(); }
    // Rectangles in logical units; the clip itself is kept in device pixels
    // and stays when the mapping changes.
    void intersectClip(const QRect& r);
    void excludeClip(const QRect& r);
    void resetClip();
    // Sets the clip to exactly this region in device pixels (none: the
    // whole device).
    void setClip(const std::optional<QRegion>& clip);
    const std::optional<QRegion>& deviceClip() const { return FState.clip; }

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
    // A rectangle with corners rounded by ellipses of the given size.
    void roundRect(const QRect& r, int ellipseWidth, int ellipseHeight);
    // Lines through the points with the pen (the last point not drawn); the
    // current point does not move.
    void polyline(const std::vector<QPoint>& points);
    // The closed figure filled with the brush and outlined with the pen.
    void polygon(const std::vector<QPoint>& points);
    // The frame that marks the focus: every other pixel of the edge inverted
    // on raster devices, a dotted one-pixel outline on paper.
    void focusRect(const QRect& r);
    // A raised or sunken frame `width` pixels wide inside the rectangle: top
    // and left edges in one colour, bottom and right in the other.
    void frame3D(const QRect& r, const QColor& topLeft, const QColor& bottomRight, int width);
    // Inverts the colours inside the rectangle (a difference with white) on
    // raster devices; paper has nothing to invert, so printers and PDF
    // output leave it out.
    void invertRect(const QRect& r);
    // The image stretched into the target; source is the image part used
    // (the whole image when empty).
    void drawImage(const QRect& target, const QImage& image, const QRect& source = QRect());
    // How images are resampled: smoothed (bilinear) or nearest neighbour,
    // the default. Part of the saved state.
    bool smoothImages() const { return FState.smoothImages; }
    void setSmoothImages(bool smooth) { FState.smoothImages = smooth; }
    // The image drawn at `size`, centred on `centre` and turned by `angle`
    // degrees clockwise about it; resampled as smoothImages says.
    void drawRotatedImage(QPoint centre, QSize size, const QImage& image, double angle);
    // A linear gradient over the rectangle from `from` to `to`, both with
    // their alpha; `angle` in degrees turns its direction clockwise from
    // left-to-right (90: top to bottom).
    void gradientFill(const QRect& r, const QColor& from, const QColor& to, double angle);
    // The side channel for records a later consumer (the PDF export) reads
    // back: a kind, a rectangle and the record's bytes.
    void comment(int kind, const QRect& r, const QByteArray& bytes);

protected:
    struct State {
        Pen pen;
        Brush brush;
        QPoint pos;
        Font font;
        TextAlign align;
        BackgroundMode backgroundMode = BackgroundMode::Transparent;
        Mapping mapping;
        QTransform world;
        std::optional<QRegion> clip; // none: the whole device
        bool smoothImages = false;
    };
    const State& state() const { return FState; }
    void setOutput(CanvasOutput output) { FOutput = output; }
    // A paged device whose next page has another paper size.
    void setDeviceSize(QSize size) { FDeviceSize = size; }

    // Primitives of the backend, called with the state in force.
    virtual void doFillRect(const QRect& r, const QColor& color) = 0;
    virtual void doRectangle(const QRect& r, const Pen& pen, const Brush& brush) = 0;
    virtual void doLine(QPoint from, QPoint to, const Pen& pen) = 0;
    virtual void doPixel(QPoint p, const QColor& color) = 0;
    virtual void doEllipse(const QRect& r, const Pen& pen, const Brush& brush) = 0;
    virtual void doImage(const QRect& target, const QImage& image, const QRect& source) = 0;
    virtual void doComment(int kind, const QRect& r, const QByteArray& bytes) = 0;
    // Given the run to keep: a recording takes it as it is.
    virtual void doText(PlacedText text) = 0;
    virtual void doRoundRect(const QRect& r, QSize corner, const Pen& pen, const Brush& brush) = 0;
    virtual void doPolyline(const std::vector<QPoint>& points, const Pen& pen) = 0;
    virtual void doPolygon(const std::vector<QPoint>& points, const Pen& pen,
                           const Brush& brush) = 0;
    virtual void doFocusRect(const QRect& r) = 0;
    virtual void doInvert(const QRect& r) = 0;
    virtual void doRotatedImage(QPoint centre, QSize size, const QImage& image, double angle) = 0;
    virtual void doGradient(const QRect& r, const QColor& from, const QColor& to, double angle) = 0;
    // Told whenever the clip, the transform or the saved-state stack changes.
    virtual void clipChanged(const std::optional<QRegion>& clip) {}
    virtual void transformChanged() {}
    virtual void stateSaved() {}
    virtual void stateRestored() {}

private:
    QSize FDeviceSize;
    int FDpiX;
    int FDpiY;
    CanvasOutput FOutput = CanvasOutput::Raster;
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
// The name of a font file as the recordings show it: relative to the
// resolver's font folder when it lies below it.
QString FontFileLabel(const QString& path);

} // namespace kesto::platform
