#include "platform/graphics/painter_canvas.h"

#include "platform/graphics/font_families.h"
#include "platform/graphics/font_file.h"
#include "platform/graphics/font_resolver.h"

#include <QGlyphRun>
#include <QHash>
#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kesto::platform {

namespace {
int DpiOf(int given, int dotsPerMeter) {
    if (given > 0) return given;
    const int dpi = int(std::lround(dotsPerMeter * 0.0254));
    return dpi > 0 ? dpi : 96;
}

// The Qt font of a file at a pixel size. Kept per size, so that glyphs
// rendered once are reused by the next run; the table is emptied when many
// sizes have piled up (zooming). Never freed: fonts outlive the painters.
QRawFont RawFont(const QString& path, int pixelSize) {
    static auto* const loaded = new QHash<QPair<QString, int>, QRawFont>();
    const QPair<QString, int> key(path, std::max(1, pixelSize));
    const auto it = loaded->constFind(key);
    if (it != loaded->constEnd()) return it.value();
    if (loaded->size() >= 256) loaded->clear();
    QRawFont font(path, key.second, QFont::PreferNoHinting);
    loaded->insert(key, font);
    return font;
}
// The same file at the same size taken from the font database, for paged
// devices: a font made from a file's data has no file name, and the PDF
// engine writes the glyphs of such a font as outlines, page after page,
// instead of embedding the font once. Only when the database gives exactly
// that file (its header table equal) is it used; else the data font.
QRawFont PagedRawFont(const QString& path, int pixelSize) {
    static auto* const loaded = new QHash<QPair<QString, int>, QRawFont>();
    const QPair<QString, int> key(path, std::max(1, pixelSize));
    const auto it = loaded->constFind(key);
    if (it != loaded->constEnd()) return it.value();
    if (loaded->size() >= 256) loaded->clear();
    const QRawFont data = RawFont(path, pixelSize);
    QRawFont raw = data;
    const QString family = RegisteredFontFamily(path);
    if (data.isValid() && !family.isEmpty()) {
        QFont f(family);
        f.setStyleName(data.styleName());
        f.setPixelSize(key.second);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont db = QRawFont::fromFont(f);
        if (db.isValid() && db.fontTable("head") == data.fontTable("head") &&
            db.fontTable("maxp") == data.fontTable("maxp"))
            raw = db;
    }
    loaded->insert(key, raw);
    return raw;
}

// The largest bitmap size (strike) of a colour bitmap font, from its CBLC
// or sbix table; 0 for a font of outlines. Such a font is never drawn as a
// glyph run: Qt renders it from a font loaded from the file into a glyph
// buffer sized for the requested pixel size while copying the strike's
// bitmap, overrunning it below the strike size and drawing nothing above,
// and the PDF writer shows its glyphs not at all.
int ColorStrikeSize(const QRawFont& raw) {
    // Keyed by the file's "head" checksum and dates, not by the family name:
    // Qt's raw font of a fallback face (the box drawn for a character no
    // font has) carries no family, and asking it for one crashes.
    static auto* const known = new QHash<QByteArray, int>();
    if (!raw.isValid()) return 0;
    const QByteArray head = raw.fontTable("head");
    if (head.size() < 36) return 0;
    const QByteArray key = head.mid(8, 4) + head.mid(20, 16);
    const auto it = known->constFind(key);
    if (it != known->constEnd()) return it.value();
    int strike = 0;
    const QByteArray cblc = raw.fontTable("CBLC");
    if (cblc.size() >= 8) {
        const auto* d = reinterpret_cast<const uchar*>(cblc.constData());
        const quint32 count = qFromBigEndian<quint32>(d + 4);
        // Size records of 48 bytes from byte 8, the vertical ppem at 45.
        for (quint32 i = 0; i < count && 8 + qsizetype(i + 1) * 48 <= cblc.size(); ++i)
            strike = std::max(strike, int(d[8 + i * 48 + 45]));
    } else {
        const QByteArray sbix = raw.fontTable("sbix");
        if (sbix.size() >= 8) {
            const auto* d = reinterpret_cast<const uchar*>(sbix.constData());
            const quint32 count = qFromBigEndian<quint32>(d + 4);
            for (quint32 i = 0; i < count && 8 + qsizetype(i + 1) * 4 <= sbix.size(); ++i) {
                const quint32 at = qFromBigEndian<quint32>(d + 8 + i * 4);
                if (qsizetype(at) + 2 <= sbix.size())
                    strike = std::max(strike, int(qFromBigEndian<quint16>(d + at)));
            }
        }
    }
    known->insert(key, strike);
    return strike;
}

// One glyph of a colour bitmap font as a picture at the strike size, and
// its box relative to the pen position at that size; rendered by the font
// database's copy of the font, whose glyphs Qt renders soundly at any size.
// Empty when the database has no such font.
struct ColorGlyph {
    QImage image;
    QRectF box;
};
ColorGlyph ColorGlyphAt(const QRawFont& raw, int strike, quint32 glyph) {
    static auto* const drawn = new QHash<QPair<QString, quint32>, ColorGlyph>();
    const QPair<QString, quint32> key(raw.familyName() + QLatin1Char('\n') + raw.styleName() +
                                          QLatin1Char('\n') + QString::number(strike),
                                      glyph);
    const auto it = drawn->constFind(key);
    if (it != drawn->constEnd()) return it.value();
    if (drawn->size() >= 256) drawn->clear();
    ColorGlyph result;
    QFont f(raw.familyName());
    f.setStyleName(raw.styleName());
    f.setPixelSize(strike);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont db = QRawFont::fromFont(f);
    // The same file, else its glyph numbers mean other glyphs.
    if (db.isValid() && db.fontTable("head") == raw.fontTable("head") &&
        db.fontTable("maxp") == raw.fontTable("maxp")) {
        const QRect box = db.boundingRect(glyph).toAlignedRect();
        if (!box.isEmpty()) {
            QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            QGlyphRun run;
            run.setRawFont(db);
            run.setGlyphIndexes({glyph});
            run.setPositions({QPointF(-box.left(), -box.top())});
            p.drawGlyphRun(QPointF(0, 0), run);
            p.end();
            result = {image, QRectF(box)};
        }
    }
    drawn->insert(key, result);
    return result;
}

// Glyphs of a colour bitmap font, each its strike's picture scaled to the
// font's pixel size at its pen position, where a glyph run would put it.
void DrawColorGlyphs(QPainter& painter, const QRawFont& raw, int strike,
                     const QList<quint32>& glyphs, const QList<QPointF>& positions) {
    const double scale = raw.pixelSize() / strike;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        const ColorGlyph glyph = ColorGlyphAt(raw, strike, glyphs[g]);
        if (glyph.image.isNull()) continue;
        painter.drawImage(
            QRectF(positions[g] + glyph.box.topLeft() * scale, glyph.box.size() * scale),
            glyph.image);
    }
    painter.restore();
}
} // namespace

PainterCanvas::PainterCanvas(QImage& image, int dpiX, int dpiY)
    : Canvas(image.size(), DpiOf(dpiX, image.dotsPerMeterX()), DpiOf(dpiY, image.dotsPerMeterY())),
      FPainter(std::make_unique<QPainter>(&image)) {
    FPainter->setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::PainterCanvas(QPagedPaintDevice& device, CanvasOutput output)
    : Canvas(QSize(device.width(), device.height()), device.logicalDpiX(), device.logicalDpiY()),
      FPaged(&device), FPainter(std::make_unique<QPainter>(&device)) {
    setOutput(output == CanvasOutput::Raster ? CanvasOutput::Printer : output);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::~PainterCanvas() {
    if (FPainter) FPainter->end();
}

bool PainterCanvas::newPage() {
    if (!FPaged || !FPaged->newPage()) return false;
    // The page may have another paper size or orientation.
    setDeviceSize(QSize(FPaged->width(), FPaged->height()));
    return true;
}

void PainterCanvas::applyPen(const Pen& pen) {
    if (pen.style == PenStyle::Clear) {
        FPainter->setPen(Qt::NoPen);
        return;
    }
    QPen p(pen.color);
    p.setWidth(pen.width);
    p.setCosmetic(pen.width <= 1);
    // The thinnest pen is one pixel. On paper that is a pixel of the screen,
    // as the screen and the exported PDF draw it: one printer dot (1/600
    // inch or less) is hardly seen, and a table's 0.5 pt borders came out as such.
    if (pen.width <= 1 && output() != CanvasOutput::Raster) {
        const QTransform t = FPainter->combinedTransform();
        const double scale = std::sqrt(std::fabs(t.determinant()));
        p.setCosmetic(false);
        p.setWidthF(std::max(1.0, dpiX() / 96.0) / (scale > 1e-9 ? scale : 1.0));
    }
    // A solid line thinner than a pixel of the screen (a half-point table
    // line at 100 %) would come out paler, the thinner the paler; on paper
    // it has its colour. It is drawn one pixel wide in its colour.
    if (output() == CanvasOutput::Raster && pen.width > 1 && pen.style == PenStyle::Solid) {
        const QTransform t = FPainter->transform();
        if (t.type() <= QTransform::TxScale &&
            pen.width * std::min(std::abs(t.m11()), std::abs(t.m22())) < 1) {
            p.setWidth(1);
            p.setCosmetic(true);
        }
    }
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    switch (pen.style) {
    case PenStyle::Dot:
        p.setStyle(Qt::DotLine);
        break;
    case PenStyle::Dash:
        p.setStyle(Qt::DashLine);
        break;
    case PenStyle::DashDot:
        p.setStyle(Qt::DashDotLine);
        break;
    case PenStyle::DashDotDot:
        p.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    FPainter->setPen(p);
}

void PainterCanvas::applyPenMode(const Pen& pen) {
    if (pen.mode == PenMode::Mask && output() == CanvasOutput::Raster)
        FPainter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
}

void PainterCanvas::resetPenMode() {
    if (FPainter->compositionMode() != QPainter::CompositionMode_SourceOver)
        FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PainterCanvas::doFillRect(const QRect& r, const QColor& color) {
    // On the screen a page of fine units is shown smaller: a fill thinner
    // than a pixel (a half-point rule, a band of a double line at 100 %)
    // would cover no pixel centre where it falls between two and vanish,
    // while paper shows it. It takes the pixel row (column) that holds its
    // middle, the one it covers where it meets a centre.
    const QTransform t = FPainter->transform();
    if (output() == CanvasOutput::Raster && t.type() <= QTransform::TxScale) {
        const QRectF d = t.mapRect(QRectF(r));
        if (d.width() < 1 || d.height() < 1) {
            QRectF e = d;
            if (d.width() < 1) e = QRectF(std::floor(d.center().x()), e.top(), 1, e.height());
            if (d.height() < 1) e = QRectF(e.left(), std::floor(d.center().y()), e.width(), 1);
            FPainter->resetTransform();
            FPainter->fillRect(e, color);
            FPainter->setTransform(t);
            return;
        }
    }
    FPainter->fillRect(r, color);
}

void PainterCanvas::doRectangle(const QRect& r, const Pen& pen, const Brush& brush) {
    if (brush.style == BrushStyle::Solid) FPainter->fillRect(r, brush.color);
    if (pen.style == PenStyle::Clear) return;
    applyPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    applyPenMode(pen);
    // The outline lies inside the rectangle, on its last pixel row and column.
    FPainter->drawRect(r.adjusted(0, 0, -1, -1));
    resetPenMode();
}

void PainterCanvas::doLine(QPoint from, QPoint to, const Pen& pen) {
    applyPen(pen);
    applyPenMode(pen);
    // A flat cap leaves out the end point, which belongs to the next
    // segment, as on the devices the documents were laid out for.
    FPainter->drawLine(from, to);
    resetPenMode();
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

void PainterCanvas::doRoundRect(const QRect& r, QSize corner, const Pen& pen, const Brush& brush) {
    const QRectF box = QRectF(r).adjusted(0, 0, -1, -1);
    const qreal rx = corner.width() / 2.0, ry = corner.height() / 2.0;
    if (brush.style == BrushStyle::Solid) {
        FPainter->setPen(Qt::NoPen);
        FPainter->setBrush(brush.color);
        FPainter->drawRoundedRect(QRectF(r), rx, ry, Qt::AbsoluteSize);
    }
    if (pen.style == PenStyle::Clear) return;
    applyPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    applyPenMode(pen);
    FPainter->drawRoundedRect(box, rx, ry, Qt::AbsoluteSize);
    resetPenMode();
}

void PainterCanvas::doPolyline(const std::vector<QPoint>& points, const Pen& pen) {
    applyPen(pen);
    applyPenMode(pen);
    FPainter->drawPolyline(points.data(), int(points.size()));
    resetPenMode();
}

void PainterCanvas::doPolygon(const std::vector<QPoint>& points, const Pen& pen,
                              const Brush& brush) {
    if (brush.style == BrushStyle::Solid) {
        FPainter->setPen(Qt::NoPen);
        FPainter->setBrush(brush.color);
        FPainter->drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
    }
    if (pen.style == PenStyle::Clear) return;
    applyPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    applyPenMode(pen);
    FPainter->drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
    resetPenMode();
}

void PainterCanvas::doFocusRect(const QRect& r) {
    if (output() != CanvasOutput::Raster) {
        QPen p(Qt::black);
        p.setWidth(0);
        p.setStyle(Qt::DotLine);
        FPainter->setPen(p);
        FPainter->setBrush(Qt::NoBrush);
        FPainter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    // Every other pixel of the edge inverted, so that the frame shows on
    // any background and a second call takes it away again.
    FPainter->setCompositionMode(QPainter::CompositionMode_Difference);
    auto dot = [this](int x, int y) {
        if (((x + y) & 1) == 0) FPainter->fillRect(QRect(x, y, 1, 1), Qt::white);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        if (r.bottom() != r.top()) dot(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        dot(r.left(), y);
        if (r.right() != r.left()) dot(r.right(), y);
    }
    resetPenMode();
}

void PainterCanvas::doInvert(const QRect& r) {
    FPainter->setCompositionMode(QPainter::CompositionMode_Difference);
    FPainter->fillRect(r, Qt::white);
    resetPenMode();
}

void PainterCanvas::doImage(const QRect& target, const QImage& image, const QRect& source) {
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, smoothImages());
    FPainter->drawImage(target, image, source);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void PainterCanvas::doRotatedImage(QPoint centre, QSize size, const QImage& image, double angle) {
    FPainter->save();
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, smoothImages());
    FPainter->translate(centre);
    FPainter->rotate(angle);
    FPainter->drawImage(
        QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height()), image);
    FPainter->restore();
}

void PainterCanvas::doGradient(const QRect& r, const QColor& from, const QColor& to, double angle) {
    const double a = qDegreesToRadians(angle);
    const double dx = std::cos(a), dy = std::sin(a);
    // The gradient line runs through the centre and reaches the corners.
    const double half = std::abs(r.width() / 2.0 * dx) + std::abs(r.height() / 2.0 * dy);
    const QPointF c = QRectF(r).center();
    QLinearGradient g(c - QPointF(dx * half, dy * half), c + QPointF(dx * half, dy * half));
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    FPainter->fillRect(r, QBrush(g));
}

void PainterCanvas::doComment(int kind, const QRect& r, const QByteArray& bytes) {
    FComments.push_back({kind, r, bytes});
}

void PainterCanvas::drawGlyphs(const PlacedText& t) {
    // One glyph per character from the first file of the chain that has it,
    // as measuring takes its advance; a character no file has shows the
    // first file's missing-glyph box.
    const QString& text = t.run.text;
    const bool symbol = FontResolver::isSymbolFont(t.font.name);
    std::vector<std::shared_ptr<FontFile>> files;
    for (const QString& path : t.files)
        if (auto f = FontFile::Load(path)) files.push_back(std::move(f));
    std::vector<QList<quint32>> glyphs(files.size());
    std::vector<QList<QPointF>> positions(files.size());
    int64_t x = t.shift.x();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int64_t start = x;
        x += t.advances[size_t(i)];
        const char16_t c = text[i].unicode();
        char32_t ch = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ch = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            x += t.advances[size_t(i + 1)];
            ++i;
        }
        if (symbol) ch = FontResolver::symbolToUnicode(t.font.name, ch);
        if (files.empty()) break;
        size_t file = 0;
        uint32_t glyph = 0;
        bool found = false;
        for (size_t k = 0; k < files.size() && !found; ++k) {
            uint32_t g = 0;
            if (files[k]->glyph(ch, g)) {
                file = k;
                glyph = g;
                found = true;
            }
        }
        glyphs[file].append(glyph);
        positions[file].append(QPointF(double(start), t.shift.y()));
    }
    for (size_t k = 0; k < files.size(); ++k) {
        if (glyphs[k].isEmpty()) continue;
        const QRawFont raw = FPaged ? PagedRawFont(files[k]->path(), t.font.height)
                                    : RawFont(files[k]->path(), t.font.height);
        if (!raw.isValid()) continue;
        if (t.run.outline) {
            QPainterPath path;
            for (qsizetype g = 0; g < glyphs[k].size(); ++g)
                path.addPath(raw.pathForGlyph(glyphs[k][g]).translated(positions[k][g]));
            applyPen(t.pen);
            FPainter->strokePath(path, FPainter->pen());
            continue;
        }
        if (const int strike = ColorStrikeSize(raw)) {
            RegisteredFontFamily(files[k]->path());
            DrawColorGlyphs(*FPainter, raw, strike, glyphs[k], positions[k]);
            continue;
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs[k]);
        run.setPositions(positions[k]);
        FPainter->setPen(QPen(t.font.color));
        FPainter->drawGlyphRun(QPointF(0, 0), run);
    }
    // Underline and strike-out once across the run, from the first file's
    // metrics.
    if ((t.font.underline || t.font.strikeOut) && !files.empty() && !t.run.outline) {
        const QRawFont raw = RawFont(files.front()->path(), t.font.height);
        const int thickness = std::max(1, int(std::lround(raw.lineThickness())));
        if (t.font.underline)
            FPainter->fillRect(QRect(t.shift.x(),
                                     t.shift.y() + int(std::lround(raw.underlinePosition())),
                                     t.width, thickness),
                               t.font.color);
        if (t.font.strikeOut)
            FPainter->fillRect(QRect(t.shift.x(), t.shift.y() - int(std::lround(raw.xHeight() / 2)),
                                     t.width, thickness),
                               t.font.color);
    }
}

void PainterCanvas::drawShapedRightToLeft(const PlacedText& t) {
    // Reordered and shaped by Qt from the families of the files the
    // resolver picks; the run's left end at the origin.
    QTextLayout layout(FontResolver::mapSymbolText(t.font.name, t.run.text), ToQFont(t.font));
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setNumColumns(int(t.run.text.size()));
    layout.endLayout();
    if (!line.isValid()) return;
    const QPointF at(t.shift.x() - line.naturalTextRect().left(), t.shift.y() - line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (t.run.outline) {
            QPainterPath path;
            const QList<quint32> ids = run.glyphIndexes();
            const QList<QPointF> pos = run.positions();
            for (qsizetype g = 0; g < ids.size(); ++g)
                path.addPath(run.rawFont().pathForGlyph(ids[g]).translated(pos[g] + at));
            applyPen(t.pen);
            FPainter->strokePath(path, FPainter->pen());
        } else if (const int strike = ColorStrikeSize(run.rawFont())) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p += at;
            DrawColorGlyphs(*FPainter, run.rawFont(), strike, run.glyphIndexes(), positions);
        } else {
            FPainter->setPen(QPen(t.font.color));
            FPainter->drawGlyphRun(at, run);
        }
    }
}

void PainterCanvas::doText(PlacedText t) {
    if (t.run.opaqueRect) FPainter->fillRect(t.run.opaqueRect->normalized(), t.background);
    FPainter->save();
    FPainter->translate(t.run.origin);
    if (t.font.orientation != 0) FPainter->rotate(-t.font.orientation / 10.0);
    if (t.backgroundMode == BackgroundMode::Opaque)
        FPainter->fillRect(
            QRect(t.shift.x(), t.shift.y() - t.ascent, t.width, t.ascent + t.descent),
            t.background);
    if (t.run.rightToLeft || t.files.isEmpty()) {
        if (t.run.rightToLeft) {
            drawShapedRightToLeft(t);
        } else {
            // No font file at all: whatever Qt has, so that text still shows.
            FPainter->setFont(ToQFont(t.font));
            FPainter->setPen(QPen(t.font.color));
            FPainter->drawText(t.shift, t.run.text);
        }
    } else {
        drawGlyphs(t);
    }
    FPainter->restore();
}

void PainterCanvas::clipChanged(const std::optional<QRegion>& clip) {
    if (!clip) {
        FPainter->setClipping(false);
        return;
    }
    // The clip is kept in device pixels.
    const QTransform t = FPainter->transform();
    FPainter->resetTransform();
    FPainter->setClipRegion(*clip);
    FPainter->setTransform(t);
}

void PainterCanvas::transformChanged() {
    FPainter->setTransform(deviceTransform());
}

} // namespace kesto::platform
