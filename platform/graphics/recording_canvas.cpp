#include "platform/graphics/recording_canvas.h"

namespace kesto::platform {

namespace {
QString RectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}
QString ColorText(const QColor& c) {
    QString s = c.name(QColor::HexRgb);
    if (c.alpha() != 255) s += QStringLiteral("@%1").arg(c.alpha());
    return s;
}
QString PenText(const Pen& p) {
    static const char* const styles[] = {"solid", "dot", "dash", "clear"};
    return QStringLiteral("pen %1 w%2 %3")
        .arg(ColorText(p.color))
        .arg(p.width)
        .arg(QLatin1String(styles[int(p.style)]));
}
QString BrushText(const Brush& b) {
    return b.style == BrushStyle::Clear ? QStringLiteral("brush clear")
                                        : QStringLiteral("brush %1").arg(ColorText(b.color));
}
QString FontText(const Font& f) {
    QString flags;
    if (f.bold) flags += QLatin1Char('b');
    if (f.italic) flags += QLatin1Char('i');
    if (f.underline) flags += QLatin1Char('u');
    if (f.strikeOut) flags += QLatin1Char('s');
    QString s = QStringLiteral("font %1 h%2").arg(f.name).arg(f.height);
    if (!flags.isEmpty()) s += QLatin1Char(' ') + flags;
    return s + QLatin1Char(' ') + ColorText(f.color);
}
} // namespace

QString CanvasRecord::text() const {
    switch (op) {
    case CanvasOp::FillRect:
        return QStringLiteral("fill %1 %2").arg(RectText(rect), ColorText(color));
    case CanvasOp::Rectangle:
        return QStringLiteral("rect %1 %2 %3").arg(RectText(rect), PenText(pen), BrushText(brush));
    case CanvasOp::Line:
        return QStringLiteral("line %1,%2 %3,%4 %5")
            .arg(from.x())
            .arg(from.y())
            .arg(to.x())
            .arg(to.y())
            .arg(PenText(pen));
    case CanvasOp::Pixel:
        return QStringLiteral("pixel %1,%2 %3").arg(from.x()).arg(from.y()).arg(ColorText(color));
    case CanvasOp::Ellipse:
        return QStringLiteral("ellipse %1 %2 %3")
            .arg(RectText(rect), PenText(pen), BrushText(brush));
    case CanvasOp::Image:
        return QStringLiteral("image %1 from %2x%3")
            .arg(RectText(rect))
            .arg(image.width())
            .arg(image.height());
    case CanvasOp::Comment:
        return QStringLiteral("comment %1 %2 %3 bytes")
            .arg(kind)
            .arg(RectText(rect))
            .arg(bytes.size());
    case CanvasOp::Text:
        return QStringLiteral("text %1,%2 \"%3\" %4")
            .arg(from.x())
            .arg(from.y())
            .arg(string, FontText(font));
    case CanvasOp::Clip:
        return clip ? QStringLiteral("clip %1 in %2 rects")
                          .arg(RectText(clip->boundingRect()))
                          .arg(clip->rectCount())
                    : QStringLiteral("clip none");
    case CanvasOp::Save:
        return QStringLiteral("save");
    case CanvasOp::Restore:
        return QStringLiteral("restore");
    }
    return QString();
}

RecordingCanvas::RecordingCanvas(QSize deviceSize, int dpiX, int dpiY)
    : Canvas(deviceSize, dpiX, dpiY) {}

QStringList RecordingCanvas::dump() const {
    QStringList lines;
    for (const CanvasRecord& r : FRecords)
        lines << r.text();
    return lines;
}

QStringList RecordingCanvas::dump(std::initializer_list<CanvasOp> ops) const {
    QStringList lines;
    for (const CanvasRecord& r : FRecords)
        for (CanvasOp op : ops)
            if (r.op == op) lines << r.text();
    return lines;
}

void RecordingCanvas::replay(Canvas& target) const {
    for (const CanvasRecord& r : FRecords) {
        switch (r.op) {
        case CanvasOp::FillRect:
            target.fillRect(r.rect, r.color);
            break;
        case CanvasOp::Rectangle:
            target.setPen(r.pen);
            target.setBrush(r.brush);
            target.rectangle(r.rect);
            break;
        case CanvasOp::Line:
            target.setPen(r.pen);
            target.line(r.from, r.to);
            break;
        case CanvasOp::Pixel:
            target.setPixel(r.from, r.color);
            break;
        case CanvasOp::Ellipse:
            target.setPen(r.pen);
            target.setBrush(r.brush);
            target.ellipse(r.rect);
            break;
        case CanvasOp::Image:
            target.drawImage(r.rect, r.image);
            break;
        case CanvasOp::Comment:
            target.comment(r.kind, r.rect, r.bytes);
            break;
        case CanvasOp::Text:
            target.setFont(r.font);
            target.drawText(r.from.x(), r.from.y(), r.string);
            break;
        case CanvasOp::Clip:
            target.setClip(r.clip);
            break;
        case CanvasOp::Save:
            target.save();
            break;
        case CanvasOp::Restore:
            target.restore();
            break;
        }
    }
}

void RecordingCanvas::doFillRect(const QRect& r, const QColor& color) {
    CanvasRecord rec;
    rec.op = CanvasOp::FillRect;
    rec.rect = r;
    rec.color = color;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doRectangle(const QRect& r, const Pen& pen, const Brush& brush) {
    CanvasRecord rec;
    rec.op = CanvasOp::Rectangle;
    rec.rect = r;
    rec.pen = pen;
    rec.brush = brush;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doLine(QPoint from, QPoint to, const Pen& pen) {
    CanvasRecord rec;
    rec.op = CanvasOp::Line;
    rec.from = from;
    rec.to = to;
    rec.pen = pen;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doPixel(QPoint p, const QColor& color) {
    CanvasRecord rec;
    rec.op = CanvasOp::Pixel;
    rec.from = p;
    rec.color = color;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doEllipse(const QRect& r, const Pen& pen, const Brush& brush) {
    CanvasRecord rec;
    rec.op = CanvasOp::Ellipse;
    rec.rect = r;
    rec.pen = pen;
    rec.brush = brush;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doImage(const QRect& target, const QImage& image, const QRect& source) {
    CanvasRecord rec;
    rec.op = CanvasOp::Image;
    rec.rect = target;
    rec.image = source == image.rect() ? image : image.copy(source);
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doComment(int kind, const QRect& r, const QByteArray& bytes) {
    CanvasRecord rec;
    rec.op = CanvasOp::Comment;
    rec.kind = kind;
    rec.rect = r;
    rec.bytes = bytes;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::doText(QPoint baseline, const QString& text, const Font& font) {
    CanvasRecord rec;
    rec.op = CanvasOp::Text;
    rec.from = baseline;
    rec.string = text;
    rec.font = font;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::clipChanged(const std::optional<QRegion>& clip) {
    CanvasRecord rec;
    rec.op = CanvasOp::Clip;
    rec.clip = clip;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::stateSaved() {
    CanvasRecord rec;
    rec.op = CanvasOp::Save;
    FRecords.push_back(std::move(rec));
}

void RecordingCanvas::stateRestored() {
    CanvasRecord rec;
    rec.op = CanvasOp::Restore;
    FRecords.push_back(std::move(rec));
}

} // namespace kesto::platform
