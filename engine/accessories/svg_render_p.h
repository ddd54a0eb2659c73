#pragma once
// Internals of the SVG renderer: the graphic state per element, path
// commands, and the painter canvas that draws or collects shapes.
#include "engine/accessories/svg_render.h"
#include "platform/enum_set.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <optional>
#include <vector>

namespace verbora {

constexpr uint32_t kSvgNoColor = 0x1FFFFFFF;

enum TWPFontStyleItem : int {
    wpTextUnderline = 0,
    wpTextStrikeout,
    wpTextOverline,
    wpTextItalic,
    wpTextBold
};
using TWPFontStyle = kesto::platform::EnumSet<TWPFontStyleItem>;

enum TWPReadSVGValue : int { wpreadStandard = 0, wpreadX, wpreadY, wpreadPC };

// Shared by every stack of one rendering.
struct TWPSvgStackParams {
    TWPSVGXMLTree* FResourceXML = nullptr;
    QStringList FParamOverwrite;
    bool DarkMode = false;
    QRectF BoundsRect;
    uint32_t DarkModeColor = 0xE0E0E0;
    bool Stretch = false;
    bool Center = false;
};

// The graphic state of one element.
class TWPSvgStack {
public:
    // A root stack.
    TWPSvgStack(TWPSVGXMLTree* tree, const QRectF& bounds);
    // A child of `base`, sharing its parameters.
    explicit TWPSvgStack(const TWPSvgStack& base, int);

    TWPSvgStackParams* FStackParams = nullptr;
    std::unique_ptr<TWPSvgStackParams> FOwnedStackParams;
    QRectF BoundsRect{0, 0, 800, 600};
    uint32_t FillColor = 0;
    QString FillName;
    uint32_t StrokeColor = kSvgNoColor;
    QString StrokeName;
    float StrokeWidth = 1;
    float FillOpacity = 1;
    float StrokeOpacity = 1;
    QString FontFamily = QStringLiteral("Arial");
    float FontSize = 11;
    uint32_t CurrentColor = 0;
    TWPFontStyle FontStyle;
    QTransform Matrix;
    bool MatrixDirty = false;
    float off_x = 0, off_y = 0;

    // Lengths: the attribute, else the style entry of that name.
    double ReadSVGValue(const TWPSvgXMLNode* node, const QString& name, TWPReadSVGValue mode,
                        double def) const;
    // Attributes, style declarations and overrides of the node.
    void ApplyAttributes(const TWPSvgXMLNode* node);
    void ApplyValue(const QString& name, const QString& value);
    // Composes a transform list onto Matrix.
    void ApplyTransform(const QString& list);
    // The colour with opacity as Qt colour (dark mode applied).
    QColor ToQColor(uint32_t color, float opacity) const;
};

// One number of an attribute value; false for unreadable and non-finite
// numbers.
bool SvgReadNumber(QStringView text, int& pos, double& value);
// A transform list as a matrix (the matrix is changed only by functions
// read); `changed` tells whether one was.
QTransform SvgParseTransform(const QString& list, const TWPSvgStack* stack, bool& changed);

enum TWPSvgPathCommandType : int {
    wpPathNOP = 0,
    wpPathMoveTo,
    wpPathLineTo,
    wpPathCubicBezierCurve,
    wpPathQuadraticCurve,
    wpPathEllipticalArcCurve,
    wpPathClosePath
};

struct TWPSvgPathObject {
    TWPSvgPathCommandType FCommandType = wpPathNOP;
    char16_t FCommandChar = 0;
    bool FCombine = false;
    QPointF pt[4];
    float rX = 0, rY = 0, angle = 0;
    int large_arc_flag = 0, sweep_flag = 0;
    float X = 0, Y = 0;
};
using TWPSvgPathChain = std::vector<TWPSvgPathObject>;

TWPSvgPathChain SvgParsePath(const QString& d);
// The chain as a path in user units (the even-odd rule set).
QPainterPath SvgBuildPath(const TWPSvgPathChain& chain);

// Painting on a QPainter over the target image, or collecting shapes into
// a clip path (in device coordinates) while a clip path is being made.
class TWPSvgGPCanvas {
public:
    explicit TWPSvgGPCanvas(QPainter* painter) : Graphics(painter) {}

    QPainter* Graphics;
    std::optional<QPainterPath> CurrPath;
    int PathDepth = 0;

    // Fills and strokes a shape, or adds it to the collected path.
    void PaintShape(const QPainterPath& shape, const TWPSvgStack& stack, bool fill);
    void DrawLine(double x1, double y1, double x2, double y2, const TWPSvgStack& stack);
    void DrawRect(double x, double y, double w, double h, const TWPSvgStack& stack);
    void DrawEllipse(double cx, double cy, double rx, double ry, const TWPSvgStack& stack);
    void DrawPoly(const std::vector<QPointF>& points, bool closed, const TWPSvgStack& stack);
    void DrawPath(const QString& d, const TWPSvgStack& stack);
    // Returns the x after the text.
    double DrawText(double x, double y, const QString& text, const TWPSvgStack& stack);
    void DrawImage(double x, double y, double w, double h, const QByteArray& data,
                   const char* format, const TWPSvgStack& stack);
    void MultiplyMatrix(const QTransform& m);

    void BeginClipPath();
    void EndClipPath();

private:
    std::optional<QBrush> FillBrush(const TWPSvgStack& stack) const;
    std::optional<QPen> StrokePen(const TWPSvgStack& stack) const;
};

} // namespace verbora
