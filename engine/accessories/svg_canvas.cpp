// The SVG renderer's canvas: shapes filled and outlined with antialiasing
// on a QPainter, or collected into a clip path.
#include "engine/accessories/svg_render_p.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_resolver.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>

#include <cmath>

namespace verbora {

namespace {

// Turns shapes, text and images into QPainter calls or, while a clip is being collected, into
// outlines added to CurrPath. The line, rectangle, ellipse, polygon and path methods build a
// QPainterPath and hand it to PaintShape, which asks FillBrush and StrokePen what to paint with;
// text and images test CurrPath themselves. The world transform of Graphics is shared state:
// MultiplyMatrix changes it, and collected outlines are mapped through it. BeginClipPath and
// EndClipPath must be paired, and the clip takes effect at the outermost end.
QString TextFamily(const QString& family, bool bold, bool italic) {
    auto& resolver = kesto::platform::FontResolver::Instance();
    if (!family.isEmpty() && resolver.hasOwnFile(family, bold, italic)) return family;
    const int dash = int(family.indexOf(u'-'));
    // A name such as "Foo-Bold" is tried as "Foo". Requiring dash > 0 keeps a name that starts
    // with a dash from being cut down to nothing.
    if (dash > 0 && resolver.hasOwnFile(family.left(dash), bold, italic)) return family.left(dash);
    return QStringLiteral("Arial");
}

} // namespace

// An empty optional tells the caller to paint nothing. A FillName that finds no node falls back to
// the plain FillColor.
std::optional<QBrush> TWPSvgGPCanvas::FillBrush(const TWPSvgStack& stack) const {
    if (stack.FillOpacity <= 0 || stack.FillColor == kSvgNoColor) return std::nullopt;
    const TWPSvgXMLNode* grad = nullptr;
    if (!stack.FillName.isEmpty() && stack.FStackParams->FResourceXML)
        grad = stack.FStackParams->FResourceXML->NodeById(stack.FillName);
    if (!grad) return QBrush(stack.ToQColor(stack.FillColor, stack.FillOpacity));
    // RenderElement stores the box of a circle, ellipse, line or rect here before it draws, so
    // gradient ends missing from the document follow that shape.
    const QRectF& b = stack.BoundsRect;
    const double x1 = stack.ReadSVGValue(grad, QStringLiteral("x1"), wpreadX, b.left());
    const double y1 = stack.ReadSVGValue(grad, QStringLiteral("y1"), wpreadY, b.top());
    const double x2 = stack.ReadSVGValue(grad, QStringLiteral("x2"), wpreadX, b.right());
    const double y2 = stack.ReadSVGValue(grad, QStringLiteral("y2"), wpreadY, b.bottom());
    QLinearGradient g(x1, y1, x2, y2);
    QGradientStops stops;
    for (int i = 0; i < grad->Count(); ++i) {
        const auto* stop = dynamic_cast<const TWPSvgXMLNode*>(grad->GetSubElement(i));
        if (!stop || !stop->NameEqual("stop")) continue;
        QString colorText = stop->GetParamValue(QStringLiteral("stop-color"));
        if (colorText.isEmpty() && stop->Style()) {
            // ParamsLoaded has turned each "name: value" of the style into "name=value", which is
            // why the prefix ends in an equals sign; mid(11) drops exactly that prefix.
            for (const QString& e : *stop->Style())
                if (e.startsWith(QLatin1String("stop-color="))) colorText = e.mid(11);
        }
        const double opacity = std::clamp(
            stack.ReadSVGValue(stop, QStringLiteral("stop-opacity"), wpreadPC, 1), 0.0, 1.0);
        double offset = stack.ReadSVGValue(stop, QStringLiteral("offset"), wpreadPC, 0);
        // A percentage comes as it is written; Qt wants the fraction.
        if (offset > 1) offset /= 100;
        // An offset written as 150 has become 1.5 by now and ends at 1.
        offset = std::clamp(offset, 0.0, 1.0);
        // Offsets may not run backwards: stops at 0.6 and then 0.3 both end up at 0.6, which gives
        // a hard edge there.
        if (!stops.isEmpty() && offset < stops.last().first) offset = stops.last().first;
        stops.append({offset, stack.ToQColor(SvgStrToColor(colorText, 0),
                                             float(stack.FillOpacity * opacity))});
    }
    // A gradient without stop children still has to show something, so it runs from green to blue.
    if (stops.isEmpty()) stops = {{0, QColor(0, 255, 0)}, {1, QColor(0, 0, 255)}};
    g.setStops(stops);
    QBrush brush(g);
    QString transform;
    if (grad->GetParam(QStringLiteral("gradientTransform"), transform)) {
        bool changed = false;
        const QTransform t = SvgParseTransform(transform, nullptr, changed);
        if (changed) brush.setTransform(t);
    }
    return brush;
}

std::optional<QPen> TWPSvgGPCanvas::StrokePen(const TWPSvgStack& stack) const {
    // The width test matters because Qt draws a pen of width 0 as a one-pixel line rather than as
    // nothing.
    if (stack.StrokeOpacity <= 0 || stack.StrokeColor == kSvgNoColor || stack.StrokeWidth <= 0)
        return std::nullopt;
    QPen pen(stack.ToQColor(stack.StrokeColor, stack.StrokeOpacity));
    pen.setWidthF(stack.StrokeWidth);
    return pen;
}

// The fill flag counts only when painting. While a clip is collected, every shape is added, open
// lines included, and colours are not looked at.
void TWPSvgGPCanvas::PaintShape(const QPainterPath& shape, const TWPSvgStack& stack, bool fill) {
    if (CurrPath) {
        // Mapping to device coordinates lets shapes drawn under different transforms share one
        // clip outline.
        CurrPath->addPath(Graphics->worldTransform().map(shape));
        return;
    }
    if (fill) {
        if (const auto brush = FillBrush(stack)) Graphics->fillPath(shape, *brush);
    }
    // The outline comes after the fill so that its inner half stays visible.
    if (const auto pen = StrokePen(stack)) Graphics->strokePath(shape, *pen);
}

void TWPSvgGPCanvas::DrawLine(double x1, double y1, double x2, double y2,
                              const TWPSvgStack& stack) {
    QPainterPath p;
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
    PaintShape(p, stack, false);
}

void TWPSvgGPCanvas::DrawRect(double x, double y, double w, double h, const TWPSvgStack& stack) {
    QPainterPath p;
    p.addRect(QRectF(x, y, w, h));
    PaintShape(p, stack, true);
}

void TWPSvgGPCanvas::DrawEllipse(double cx, double cy, double rx, double ry,
                                 const TWPSvgStack& stack) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    PaintShape(p, stack, true);
}

// An open polyline is outlined but not filled, because closed is also passed on as the fill flag.
void TWPSvgGPCanvas::DrawPoly(const std::vector<QPointF>& points, bool closed,
                              const TWPSvgStack& stack) {
    if (points.empty()) return;
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    if (closed) p.closeSubpath();
    PaintShape(p, stack, closed);
}

void TWPSvgGPCanvas::DrawPath(const QString& d, const TWPSvgStack& stack) {
    const TWPSvgPathChain chain = SvgParsePath(d);
    if (chain.empty()) return;
    PaintShape(SvgBuildPath(chain), stack, true);
}

// Returns the x where the next run of text starts, which DrawTextElement feeds into its next call.
// The advance is returned even when there is no brush, so invisible text still takes up its room.
double TWPSvgGPCanvas::DrawText(double x, double y, const QString& text, const TWPSvgStack& stack) {
    const bool bold = stack.FontStyle.contains(wpTextBold);
    const bool italic = stack.FontStyle.contains(wpTextItalic);
    QFont font;
    font.setFamilies(kesto::platform::ResolvedFamilies(TextFamily(stack.FontFamily, bold, italic),
                                                       bold, italic));
    // QFont needs a pixel size above zero, so 0.3 rounds to 0 and is raised to 1; the upper cap
    // keeps the conversion to int in range.
    font.setPixelSize(std::max(1, int(std::lround(std::min(stack.FontSize, 10000.0f)))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(stack.FontStyle.contains(wpTextUnderline));
    font.setStrikeOut(stack.FontStyle.contains(wpTextStrikeout));
    font.setOverline(stack.FontStyle.contains(wpTextOverline));
    font.setHintingPreference(QFont::PreferNoHinting);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (CurrPath) {
        QPainterPath p;
        p.addText(QPointF(x, y), font, text);
        CurrPath->addPath(Graphics->worldTransform().map(p));
        return x + width;
    }
    if (const auto brush = FillBrush(stack)) {
        Graphics->setFont(font);
        // QPainter draws text with the pen, not the brush, so the fill brush, gradient or plain,
        // is wrapped in a pen.
        Graphics->setPen(QPen(*brush, 1));
        Graphics->drawText(QPointF(x, y), text);
    }
    return x + width;
}

void TWPSvgGPCanvas::DrawImage(double x, double y, double w, double h, const QByteArray& data,
                               const char* format, const TWPSvgStack& stack) {
    (void)stack;
    // In a clip the whole rectangle of the image counts, and the data is not decoded.
    if (CurrPath) {
        QPainterPath p;
        p.addRect(QRectF(x, y, w, h));
        CurrPath->addPath(Graphics->worldTransform().map(p));
        return;
    }
    const QImage image = QImage::fromData(data, format);
    if (image.isNull() || w <= 0 || h <= 0) return;
    Graphics->drawImage(QRectF(x, y, w, h), image);
}

void TWPSvgGPCanvas::MultiplyMatrix(const QTransform& m) {
    // Qt applies the left factor first, so m works inside the current transform. With a world
    // shift of 10 and m scaling by 2, x = 3 becomes 6 and then 16.
    Graphics->setWorldTransform(m * Graphics->worldTransform());
}

void TWPSvgGPCanvas::BeginClipPath() {
    ++PathDepth;
    // A clip begun inside another one adds to the same outline; only the outermost call starts a
    // fresh path.
    if (PathDepth == 1) {
        CurrPath = QPainterPath();
        CurrPath->setFillRule(Qt::OddEvenFill);
    }
}

void TWPSvgGPCanvas::EndClipPath() {
    if (PathDepth <= 0) return;
    if (--PathDepth > 0) return;
    const QPainterPath clip = *CurrPath;
    CurrPath.reset();
    const QTransform world = Graphics->worldTransform();
    // The collected outline is already in device coordinates, so the world transform must be
    // identity while it is set, or it would be applied twice. It is put back afterwards for the
    // drawing that follows.
    Graphics->setWorldTransform(QTransform());
    // Intersecting keeps the clip of an enclosing element in force; replacing it would let the
    // inner element draw outside that.
    Graphics->setClipPath(clip, Graphics->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    Graphics->setWorldTransform(world);
}

} // namespace verbora
