/*
 * Turns drawing calls into a list of value records that can be printed as text or played back onto
 * another canvas. The protected overrides each append one record with the call's arguments and the
 * pen, brush or smoothing in force; parts that few kinds need go into an optional image or a
 * shared variant block. Both text() and replay() switch on the record's op, so a new kind needs an
 * override and a case in each switch. Order carries meaning: clip, transform, save and restore are
 * records of their own and act on the records after them.
 */
#include "platform/graphics/recording_canvas.h"

namespace kesto::platform {

namespace {
// Position first, then size: a rectangle at 0,0 that is 10 wide and 2 high reads "0,0 10x2".
QString RectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}
// Alpha is written only when the colour is not opaque: grey 127 at alpha 128 reads "#7f7f7f@128",
// at alpha 255 just "#7f7f7f".
QString ColorText(const QColor& c) {
    QString s = c.name(QColor::HexRgb);
    if (c.alpha() != 255) s += QStringLiteral("@%1").arg(c.alpha());
    return s;
}
QString PenText(const Pen& p) {
    // Indexed by the numeric value of the pen style, so the order must follow that enum and a new
    // style needs its name here; an index above 5 would read past the table.
    static const char* const styles[] = {"solid", "dot", "dash", "clear", "dashdot", "dashdotdot"};
    QString s = QStringLiteral("pen %1 w%2 %3")
                    .arg(ColorText(p.color))
                    .arg(p.width)
                    .arg(QLatin1String(styles[int(p.style)]));
    if (p.mode == PenMode::Mask) s += QStringLiteral(" mask");
    return s;
}
// An empty list gives an empty string; the points (1,2) and (3,4) give "1,2 3,4".
QString PointsText(const std::vector<QPoint>& points) {
    QStringList parts;
    for (const QPoint& p : points)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}
// Six significant digits without trailing zeros: 45.0 reads "45" and 0.70710678 reads "0.707107".
// Rounding noise in the last digits of a rotation thus stays out of the dump, but values that
// differ only there also read alike.
QString NumberText(double v) {
    return QString::number(v, 'g', 6);
}
// The colour of a clear brush is left out, so clear brushes of different colours dump the same.
QString BrushText(const Brush& b) {
    return b.style == BrushStyle::Clear ? QStringLiteral("brush clear")
                                        : QStringLiteral("brush %1").arg(ColorText(b.color));
}
// The font as the file its glyphs come from and the pixel height, so that
// a recording shows what is drawn whatever name the document uses.
QString FontText(const Font& f, const QStringList& files) {
    // The letters come in the fixed order b, i, u, s, so bold italic is always "bi". With no flag
    // set, the blank before them is dropped as well.
    QString flags;
    if (f.bold) flags += QLatin1Char('b');
    if (f.italic) flags += QLatin1Char('i');
    if (f.underline) flags += QLatin1Char('u');
    if (f.strikeOut) flags += QLatin1Char('s');
    // Only the first file of the list is named; further files do not show in the dump.
    const QString file = files.isEmpty() ? QStringLiteral("none") : FontFileLabel(files.first());
    QString s = QStringLiteral("font %1 px%2").arg(file).arg(f.height);
    if (!flags.isEmpty()) s += QLatin1Char(' ') + flags;
    s += QLatin1Char(' ') + ColorText(f.color);
    if (f.orientation != 0) s += QStringLiteral(" o%1").arg(f.orientation);
    return s;
}
// Each part is added only when it applies, so a plain run adds nothing to its line. Of the
// alignments only Right and Top are written; any other value leaves no trace.
QString PlacedTextExtras(const PlacedText& t) {
    QString s;
    if (t.align.horizontal == TextAlignH::Right) s += QStringLiteral(" right");
    if (t.align.vertical == TextAlignV::Top) s += QStringLiteral(" top");
    if (t.backgroundMode == BackgroundMode::Opaque)
        s += QStringLiteral(" opaque %1").arg(ColorText(t.background));
    // Tested apart from the opaque mode: a run can carry a rectangle in either mode, and the same
    // background colour is then written for it.
    if (t.run.opaqueRect)
        s +=
            QStringLiteral(" rect %1 %2").arg(RectText(*t.run.opaqueRect), ColorText(t.background));
    if (t.run.rightToLeft) s += QStringLiteral(" rtl");
    if (t.run.outline) s += QStringLiteral(" outline ") + PenText(t.pen);
    // Advances of 7, 7 and 4 read " dx 7,7,4". For a right-to-left run they are left out of the
    // text although the record still holds them, so a test that cares must look at placed().
    if (!t.run.advances.empty() && !t.run.rightToLeft) {
        QStringList dx;
        for (int a : t.run.advances)
            dx << QString::number(a);
        s += QStringLiteral(" dx ") + dx.join(QLatin1Char(','));
    }
    return s;
}
// Text mode writes only the two origins; mappings that differ just in their extents read the same
// there. The other modes write origins and extents.
QString TransformText(const Mapping& m, const QTransform& w) {
    QString s = m.mode == MapMode::Text
                    ? QStringLiteral("map text window %1,%2 viewport %3,%4")
                          .arg(m.windowOrg.x())
                          .arg(m.windowOrg.y())
                          .arg(m.viewportOrg.x())
                          .arg(m.viewportOrg.y())
                    : QStringLiteral("map window %1,%2 %3x%4 viewport %5,%6 %7x%8")
                          .arg(m.windowOrg.x())
                          .arg(m.windowOrg.y())
                          .arg(m.windowExt.width())
                          .arg(m.windowExt.height())
                          .arg(m.viewportOrg.x())
                          .arg(m.viewportOrg.y())
                          .arg(m.viewportExt.width())
                          .arg(m.viewportExt.height());
    // An identity world transform is not mentioned at all. Otherwise the four matrix terms come
    // first and the translation last.
    if (!w.isIdentity())
        s += QStringLiteral(" world %1 %2 %3 %4 %5 %6")
                 .arg(NumberText(w.m11()), NumberText(w.m12()), NumberText(w.m21()),
                      NumberText(w.m22()), NumberText(w.dx()), NumberText(w.dy()));
    return s;
}
} // namespace

namespace {
// What a record of another kind answers for a part it does not carry.
template <typename T> const T& Empty() {
    // One static object per type, made on first use. Returning a reference to it is valid for the
    // rest of the program, which lets the accessors return references even when there is nothing
    // to refer to.
    static const T empty{};
    return empty;
}
// A missing block and a block holding another alternative both end at the empty value, because
// get_if answers null on a mismatch instead of throwing. The accessors can therefore be called on
// a record of any kind.
template <typename T, typename Detail> const T& Part(const std::shared_ptr<const Detail>& detail) {
    if (detail)
        if (const T* part = std::get_if<T>(detail.get())) return *part;
    return Empty<T>();
}
} // namespace

// The image lies in the record itself, not in the shared block, so the reference ends with this
// record or when the recorder's list moves it. References into the block last as long as some copy
// of the record holds it.
const QImage& CanvasRecord::image() const {
    return FImage ? *FImage : Empty<QImage>();
}
const std::vector<QPoint>& CanvasRecord::points() const {
    return Part<std::vector<QPoint>>(FDetail);
}
const QByteArray& CanvasRecord::bytes() const {
    return Part<QByteArray>(FDetail);
}
const PlacedText& CanvasRecord::placed() const {
    return Part<PlacedText>(FDetail);
}
const QString& CanvasRecord::string() const {
    return placed().run.text;
}
const Font& CanvasRecord::font() const {
    return placed().font;
}
// An empty optional means "clip removed" on a Clip record but also comes back from every other
// kind; check op to tell them apart.
const std::optional<QRegion>& CanvasRecord::clip() const {
    return Part<std::optional<QRegion>>(FDetail);
}
// A record of another kind answers a default-constructed mapping, and world() below an identity
// transform.
const Mapping& CanvasRecord::mapping() const {
    return Part<Transform>(FDetail).mapping;
}
const QTransform& CanvasRecord::world() const {
    return Part<Transform>(FDetail).world;
}

// Every enumerator returns from its own case and there is no default, so a compiler that warns
// about unhandled enumerators points here when a kind is added.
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
    // The size after "from" is that of the kept image, already cut to the source part: a 20x20
    // part of a 100x100 image reads "from 20x20".
    case CanvasOp::Image:
        return QStringLiteral("image %1 from %2x%3%4")
            .arg(RectText(rect))
            .arg(image().width())
            .arg(image().height())
            .arg(smooth ? QStringLiteral(" smooth") : QString());
    // Centre and size are kept in `from` and `corner`; `rect` is not set for this kind.
    case CanvasOp::RotatedImage:
        return QStringLiteral("image centre %1,%2 %3x%4 from %5x%6 turned %7%8")
            .arg(from.x())
            .arg(from.y())
            .arg(corner.width())
            .arg(corner.height())
            .arg(image().width())
            .arg(image().height())
            .arg(NumberText(angle))
            .arg(smooth ? QStringLiteral(" smooth") : QString());
    case CanvasOp::Gradient:
        return QStringLiteral("gradient %1 %2 to %3 at %4")
            .arg(RectText(rect), ColorText(color), ColorText(color2), NumberText(angle));
    // Only the number of bytes is written, so comments that differ in content but not in length
    // read alike; compare bytes() for the content.
    case CanvasOp::Comment:
        return QStringLiteral("comment %1 %2 %3 bytes")
            .arg(kind)
            .arg(RectText(rect))
            .arg(bytes().size());
    case CanvasOp::Text:
        // Text and font go into one arg() call on purpose: the two are then replaced in a single
        // pass. With separate calls a recorded text such as "50%4" would have its own "%4"
        // replaced by the font.
        return QStringLiteral("text %1,%2 \"%3\" %4")
                   .arg(from.x())
                   .arg(from.y())
                   .arg(string(), FontText(font(), placed().files)) +
               PlacedTextExtras(placed());
    // The bounding rectangle and the count do not pin down the region's shape. An empty region
    // reads "clip 0,0 0x0 in 0 rects", which is not the same as "clip none".
    case CanvasOp::Clip:
        return clip() ? QStringLiteral("clip %1 in %2 rects")
                            .arg(RectText(clip()->boundingRect()))
                            .arg(clip()->rectCount())
                      : QStringLiteral("clip none");
    case CanvasOp::Save:
        return QStringLiteral("save");
    case CanvasOp::Restore:
        return QStringLiteral("restore");
    case CanvasOp::RoundRect:
        return QStringLiteral("roundrect %1 corner %2x%3 %4 %5")
            .arg(RectText(rect))
            .arg(corner.width())
            .arg(corner.height())
            .arg(PenText(pen), BrushText(brush));
    case CanvasOp::Polyline:
        return QStringLiteral("polyline %1 %2").arg(PointsText(points()), PenText(pen));
    case CanvasOp::Polygon:
        return QStringLiteral("polygon %1 %2 %3")
            .arg(PointsText(points()), PenText(pen), BrushText(brush));
    case CanvasOp::FocusRect:
        return QStringLiteral("focus %1").arg(RectText(rect));
    case CanvasOp::Invert:
        return QStringLiteral("invert %1").arg(RectText(rect));
    case CanvasOp::Transform:
        return TransformText(mapping(), world());
    }
    return QString();
}

namespace {
// Room made once in the constructor. clear() keeps the vector's capacity, so a canvas used for
// another page does not need it again.
constexpr size_t kFirstRecords = 16;
} // namespace

RecordingCanvas::RecordingCanvas(QSize deviceSize, int dpiX, int dpiY, CanvasOutput output)
    : Canvas(deviceSize, dpiX, dpiY) {
    setOutput(output);
    // Each record is made in place, and the list does not grow one
    // doubling at a time through the first calls of a page.
    FRecords.reserve(kFirstRecords);
}

// Line i belongs to record i, so an index into the dump can be used with records().
QStringList RecordingCanvas::dump() const {
    QStringList lines;
    for (const CanvasRecord& r : FRecords)
        lines << r.text();
    return lines;
}

// Lines keep the order of the records, not of `ops`. A kind listed twice gives its lines twice,
// and an empty list gives none.
QStringList RecordingCanvas::dump(std::initializer_list<CanvasOp> ops) const {
    QStringList lines;
    for (const CanvasRecord& r : FRecords)
        for (CanvasOp op : ops)
            if (r.op == op) lines << r.text();
    return lines;
}

// The target must not be this canvas: its overrides would append to the list being walked. State
// set on the target for a record is not put back, so it ends up with the pen, brush, font and
// smoothing of the last records that set them.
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
            // Smoothing is state of the canvas, not an argument of the call, so it is set for each
            // image; otherwise one would inherit the setting of the image before it.
            target.setSmoothImages(r.smooth);
            // No source rectangle is needed, since the record holds just the part that was drawn.
            target.drawImage(r.rect, r.image());
            break;
        case CanvasOp::RotatedImage:
            target.setSmoothImages(r.smooth);
            target.drawRotatedImage(r.from, r.corner, r.image(), r.angle);
            break;
        case CanvasOp::Gradient:
            target.gradientFill(r.rect, r.color, r.color2, r.angle);
            break;
        case CanvasOp::Comment:
            target.comment(r.kind, r.rect, r.bytes());
            break;
        case CanvasOp::Text: {
            const PlacedText& t = r.placed();
            target.setFont(t.font);
            target.setTextAlign(t.align);
            target.setBackgroundMode(t.backgroundMode);
            // The recorded background colour is handed over as a solid brush, before the run is
            // drawn. The run carries its own origin, so `from` plays no part here.
            target.setBrush({t.background, BrushStyle::Solid});
            target.setPen(t.pen);
            target.drawTextRun(t.run);
            break;
        }
        case CanvasOp::RoundRect:
            target.setPen(r.pen);
            target.setBrush(r.brush);
            target.roundRect(r.rect, r.corner.width(), r.corner.height());
            break;
        case CanvasOp::Polyline:
            target.setPen(r.pen);
            target.polyline(r.points());
            break;
        case CanvasOp::Polygon:
            target.setPen(r.pen);
            target.setBrush(r.brush);
            target.polygon(r.points());
            break;
        case CanvasOp::FocusRect:
            target.focusRect(r.rect);
            break;
        case CanvasOp::Invert:
            target.invertRect(r.rect);
            break;
        case CanvasOp::Transform:
            // One record holds both halves of the transform, so both are set even when only one of
            // them changed during recording.
            target.setMapping(r.mapping());
            target.setWorldTransform(r.world());
            break;
        case CanvasOp::Clip:
            // An empty optional is passed on too: it is the recorded removal of a clip.
            target.setClip(r.clip());
            break;
        // Replayed as plain calls, so the pairs match only if the list holds both ends. Calling
        // clear() between a save and its restore leaves a restore without its save.
        case CanvasOp::Save:
            target.save();
            break;
        case CanvasOp::Restore:
            target.restore();
            break;
        }
    }
}

// As in the overrides below, the record is made in place and filled through a reference that is
// good only until the next emplace_back, which may move the list. Members not set here keep their
// defaults.
void RecordingCanvas::doFillRect(const QRect& r, const QColor& color) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::FillRect;
    rec.rect = r;
    rec.color = color;
}

void RecordingCanvas::doRectangle(const QRect& r, const Pen& pen, const Brush& brush) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Rectangle;
    rec.rect = r;
    rec.pen = pen;
    rec.brush = brush;
}

void RecordingCanvas::doLine(QPoint from, QPoint to, const Pen& pen) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Line;
    rec.from = from;
    rec.to = to;
    rec.pen = pen;
}

void RecordingCanvas::doPixel(QPoint p, const QColor& color) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Pixel;
    rec.from = p;
    rec.color = color;
}

void RecordingCanvas::doEllipse(const QRect& r, const Pen& pen, const Brush& brush) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Ellipse;
    rec.rect = r;
    rec.pen = pen;
    rec.brush = brush;
}

void RecordingCanvas::doImage(const QRect& target, const QImage& image, const QRect& source) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Image;
    rec.rect = target;
    // A whole image is kept as a QImage that shares its pixels, and a later write through the
    // caller's QImage detaches from it. A part is copied out, so a 20x20 piece does not keep a
    // large image alive; where it came from is not recorded.
    rec.FImage.emplace(source == image.rect() ? image : image.copy(source));
    // Read now, because the setting may change before the record is dumped or replayed.
    rec.smooth = smoothImages();
}

void RecordingCanvas::doComment(int kind, const QRect& r, const QByteArray& bytes) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Comment;
    rec.kind = kind;
    rec.rect = r;
    rec.FDetail = CanvasRecord::MakeDetail<QByteArray>(bytes);
}

void RecordingCanvas::doText(PlacedText text) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Text;
    // Taken before `text` is moved into the block on the next line. This copy serves the dump,
    // while replay uses the origin inside the run.
    rec.from = text.run.origin;
    rec.FDetail = CanvasRecord::MakeDetail<PlacedText>(std::move(text));
}

void RecordingCanvas::doRoundRect(const QRect& r, QSize corner, const Pen& pen,
                                  const Brush& brush) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::RoundRect;
    rec.rect = r;
    rec.corner = corner;
    rec.pen = pen;
    rec.brush = brush;
}

void RecordingCanvas::doPolyline(const std::vector<QPoint>& points, const Pen& pen) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Polyline;
    // The points are copied, so the caller may reuse its vector after the call.
    rec.FDetail = CanvasRecord::MakeDetail<std::vector<QPoint>>(points);
    rec.pen = pen;
}

// The points are stored as given; no closing point is added.
void RecordingCanvas::doPolygon(const std::vector<QPoint>& points, const Pen& pen,
                                const Brush& brush) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Polygon;
    rec.FDetail = CanvasRecord::MakeDetail<std::vector<QPoint>>(points);
    rec.pen = pen;
    rec.brush = brush;
}

void RecordingCanvas::doFocusRect(const QRect& r) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::FocusRect;
    rec.rect = r;
}

// `from` and `corner` are reused for centre and size. The image is kept whole, as this call has no
// source part.
void RecordingCanvas::doRotatedImage(QPoint centre, QSize size, const QImage& image, double angle) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::RotatedImage;
    rec.from = centre;
    rec.corner = size;
    rec.FImage.emplace(image);
    rec.angle = angle;
    rec.smooth = smoothImages();
}

void RecordingCanvas::doGradient(const QRect& r, const QColor& from, const QColor& to,
                                 double angle) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Gradient;
    rec.rect = r;
    rec.color = from;
    rec.color2 = to;
    rec.angle = angle;
}

void RecordingCanvas::doInvert(const QRect& r) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Invert;
    rec.rect = r;
}

// The call brings no arguments, so the new state is read back from the canvas; mapping and world
// transform must already be in place when it comes.
void RecordingCanvas::transformChanged() {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Transform;
    // Built first: clang has no parenthesised aggregate initialisation yet.
    rec.FDetail = CanvasRecord::MakeDetail<CanvasRecord::Transform>(
        CanvasRecord::Transform{mapping(), worldTransform()});
}

void RecordingCanvas::clipChanged(const std::optional<QRegion>& clip) {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Clip;
    // A removed clip gets a block as well, holding an empty optional, so the record tells it from
    // an empty region.
    rec.FDetail = CanvasRecord::MakeDetail<std::optional<QRegion>>(clip);
}

// Carries no state: on replay, what a later restore brings back is what the target itself kept.
void RecordingCanvas::stateSaved() {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Save;
}

void RecordingCanvas::stateRestored() {
    CanvasRecord& rec = FRecords.emplace_back();
    rec.op = CanvasOp::Restore;
}

} // namespace kesto::platform
