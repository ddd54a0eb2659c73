/*
 * Checks and completes drawing calls against the shared state in FState, then hands what is left
 * to the backend's do... primitives. Shapes, images and text reach the backend in logical units;
 * the base class maps coordinates itself just for the clip, so a backend has to follow
 * deviceTransform(), whose changes transformChanged() announces. Hooks run after FState has been
 * updated, so they can read the new state. Text takes a longer path: the font name is resolved to
 * files, a per-thread device measures the characters, and drawTextRun sends the run on with its
 * advances, metrics and alignment shift worked out.
 */
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_families.h"

#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/font_resolver.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <mutex>

namespace kesto::platform {

// A resolution of 0 or less becomes 96, so dpiX() and dpiY() can be divided by.
Canvas::Canvas(QSize deviceSize, int dpiX, int dpiY)
    : FDeviceSize(deviceSize), FDpiX(dpiX > 0 ? dpiX : 96), FDpiY(dpiY > 0 ? dpiY : 96) {}

Canvas::~Canvas() = default;

// Text mode ignores the extents. The other mode needs a window extent without zeros, which
// setMapping keeps up for the canvas state. With window origin 10 and extent 200 on viewport
// origin 5 and extent 100, the scale is 0.5 and the shift 5 - 10 * 0.5 = 0, so logical 10 lands on
// pixel 5, the viewport origin.
QTransform Mapping::transform() const {
    if (mode == MapMode::Text)
        return QTransform::fromTranslate(viewportOrg.x() - windowOrg.x(),
                                         viewportOrg.y() - windowOrg.y());
    const double sx = double(viewportExt.width()) / windowExt.width();
    const double sy = double(viewportExt.height()) / windowExt.height();
    return QTransform(sx, 0, 0, sy, viewportOrg.x() - windowOrg.x() * sx,
                      viewportOrg.y() - windowOrg.y() * sy);
}

// One zero side rejects the whole extent pair, not just that side. The comparison comes after this
// repair, so a call that changes nothing in the end does not reach transformChanged().
void Canvas::setMapping(const Mapping& mapping) {
    Mapping m = mapping;
    // A device refuses extents of 0; so does the canvas.
    if (m.windowExt.width() == 0 || m.windowExt.height() == 0)
        m.windowExt = FState.mapping.windowExt;
    if (m.viewportExt.width() == 0 || m.viewportExt.height() == 0)
        m.viewportExt = FState.mapping.viewportExt;
    if (m == FState.mapping) return;
    FState.mapping = m;
    transformChanged();
}

// Like the four setters below, this edits a copy and goes through setMapping, which applies the
// extent rule and notifies the backend. Writing to FState.mapping directly would skip both.
void Canvas::setMapMode(MapMode mode) {
    Mapping m = FState.mapping;
    m.mode = mode;
    setMapping(m);
}

void Canvas::setWindowOrg(QPoint org) {
    Mapping m = FState.mapping;
    m.windowOrg = org;
    setMapping(m);
}

void Canvas::setWindowExt(QSize ext) {
    Mapping m = FState.mapping;
    m.windowExt = ext;
    setMapping(m);
}

void Canvas::setViewportOrg(QPoint org) {
    Mapping m = FState.mapping;
    m.viewportOrg = org;
    setMapping(m);
}

void Canvas::setViewportExt(QSize ext) {
    Mapping m = FState.mapping;
    m.viewportExt = ext;
    setMapping(m);
}

// toLogical and clipBox depend on the inverse of this transform. A refused one is dropped silently
// and the current one stays.
void Canvas::setWorldTransform(const QTransform& world) {
    // A transform that cannot be inverted would fold the page onto a line.
    if (!world.isInvertible() || world == FState.world) return;
    FState.world = world;
    transformChanged();
}

void Canvas::multiplyWorldTransform(const QTransform& t) {
    setWorldTransform(FState.world * t);
}

// The far corner is left + width, not right(), because QRect's right() is one less. Under a scale
// of 2, a rectangle at 10 with width 5 maps its edges 10 and 15 to 20 and 30, giving pixels 20 to
// 29. The min and max keep the result upright when a negative extent mirrors the axes.
QRect Canvas::toDevice(const QRect& r) const {
    const QRect n = r.normalized();
    const QTransform t = deviceTransform();
    // The corners on the grid lines, so that exclusive edges stay exclusive.
    const QPoint a = t.map(n.topLeft());
    const QPoint b = t.map(QPoint(n.left() + n.width(), n.top() + n.height()));
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

QPoint Canvas::toLogical(QPoint p) const {
    return deviceTransform().inverted().map(p);
}

void Canvas::save() {
    FSaved.push_back(FState);
    stateSaved();
}

// The transforms have to be compared before the saved state is moved out. The backend hears of the
// restore first, then of the clip, even an unchanged one, and of the transform just when it
// differs.
bool Canvas::restore() {
    if (FSaved.empty()) return false;
    const bool sameTransform =
        FState.mapping == FSaved.back().mapping && FState.world == FSaved.back().world;
    FState = std::move(FSaved.back());
    FSaved.pop_back();
    stateRestored();
    clipChanged(FState.clip);
    if (!sameTransform) transformChanged();
    return true;
}

// The reverse of toDevice, with the same treatment of exclusive edges: a device of 100 by 50
// pixels without clip gives 50 by 25 logical units under a scale of 2.
QRect Canvas::clipBox() const {
    const QRect device =
        FState.clip ? FState.clip->boundingRect() : QRect(QPoint(0, 0), FDeviceSize);
    const QTransform t = deviceTransform();
    if (t.isIdentity()) return device;
    const QTransform back = t.inverted();
    const QPoint a = back.map(device.topLeft());
    const QPoint b =
        back.map(QPoint(device.left() + device.width(), device.top() + device.height()));
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// Having no clip means the whole device, so that rectangle is the start. The result is a set clip
// even when it is empty: an empty region hides everything, while a missing one hides nothing.
void Canvas::intersectClip(const QRect& r) {
    const QRegion current = FState.clip ? *FState.clip : QRegion(QRect(QPoint(0, 0), FDeviceSize));
    FState.clip = current.intersected(toDevice(r));
    clipChanged(FState.clip);
}

void Canvas::excludeClip(const QRect& r) {
    const QRegion current = FState.clip ? *FState.clip : QRegion(QRect(QPoint(0, 0), FDeviceSize));
    FState.clip = current.subtracted(toDevice(r));
    clipChanged(FState.clip);
}

void Canvas::resetClip() {
    FState.clip.reset();
    clipChanged(FState.clip);
}

void Canvas::setClip(const std::optional<QRegion>& clip) {
    FState.clip = clip;
    clipChanged(FState.clip);
}

// A clear brush stops this overload alone; the one with a colour fills whatever the brush style
// is.
void Canvas::fillRect(const QRect& r) {
    if (FState.brush.style == BrushStyle::Clear) return;
    fillRect(r, FState.brush.color);
}

void Canvas::fillRect(const QRect& r, const QColor& color) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    doFillRect(n, color);
}

void Canvas::rectangle(const QRect& r) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    doRectangle(n, FState.pen, FState.brush);
}

// The current point moves even when a clear pen or a zero length draws nothing, so that the next
// lineTo starts in the right place.
void Canvas::lineTo(QPoint p) {
    if (p != FState.pos && FState.pen.style != PenStyle::Clear) doLine(FState.pos, p, FState.pen);
    FState.pos = p;
}

void Canvas::line(QPoint from, QPoint to) {
    moveTo(from);
    lineTo(to);
}

void Canvas::setPixel(QPoint p, const QColor& color) {
    doPixel(p, color);
}

void Canvas::ellipse(const QRect& r) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    doEllipse(n, FState.pen, FState.brush);
}

// The target is not normalized here, so a negative size draws nothing. A source reaching past the
// image is cut without shrinking the target: columns 5 to 14 of an image 10 wide leave 5 to 9,
// stretched over the full target.
void Canvas::drawImage(const QRect& target, const QImage& image, const QRect& source) {
    if (image.isNull() || target.isEmpty()) return;
    const QRect whole = image.rect();
    const QRect src = source.isEmpty() ? whole : source.intersected(whole);
    if (src.isEmpty()) return;
    doImage(target, image, src);
}

void Canvas::drawRotatedImage(QPoint centre, QSize size, const QImage& image, double angle) {
    if (image.isNull() || size.isEmpty()) return;
    doRotatedImage(centre, size, image, angle);
}

void Canvas::gradientFill(const QRect& r, const QColor& from, const QColor& to, double angle) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    doGradient(n, from, to, angle);
}

void Canvas::comment(int kind, const QRect& r, const QByteArray& bytes) {
    doComment(kind, r, bytes);
}

// The sign of the ellipse size is dropped and the size is limited to the rectangle: 40 on a width
// of 30 becomes 30.
void Canvas::roundRect(const QRect& r, int ellipseWidth, int ellipseHeight) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    const QSize corner(std::clamp(std::abs(ellipseWidth), 0, n.width()),
                       std::clamp(std::abs(ellipseHeight), 0, n.height()));
    doRoundRect(n, corner, FState.pen, FState.brush);
}

void Canvas::polyline(const std::vector<QPoint>& points) {
    if (points.size() < 2 || FState.pen.style == PenStyle::Clear) return;
    doPolyline(points, FState.pen);
}

// Unlike polyline, this goes on with a clear pen, since the brush may still fill the figure.
void Canvas::polygon(const std::vector<QPoint>& points) {
    if (points.size() < 2) return;
    doPolygon(points, FState.pen, FState.brush);
}

void Canvas::focusRect(const QRect& r) {
    const QRect n = r.normalized();
    if (n.isEmpty()) return;
    doFocusRect(n);
}

// Each pass draws a one-pixel ring and shrinks the rectangle by one on every side, stopping early
// when nothing is left: 4 by 3 becomes 2 by 1 and then ends, however large the width is.
void Canvas::frame3D(const QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    QRect n = r.normalized();
    for (int i = 0; i < width && n.width() > 0 && n.height() > 0; ++i) {
        // The left column and top row in the first colour, the right column
        // and bottom row in the second; the corners they share go to the
        // colour whose edge comes first round the frame.
        fillRect(QRect(n.left(), n.top(), 1, n.height()), topLeft);
        fillRect(QRect(n.left(), n.top(), n.width() - 1, 1), topLeft);
        fillRect(QRect(n.right(), n.top(), 1, n.height() - 1), bottomRight);
        fillRect(QRect(n.left() + 1, n.bottom(), n.width() - 1, 1), bottomRight);
        n.adjust(1, 1, -1, -1);
    }
}

void Canvas::invertRect(const QRect& r) {
    const QRect n = r.normalized();
    if (n.isEmpty() || FOutput != CanvasOutput::Raster) return;
    doInvert(n);
}

} // namespace kesto::platform

namespace kesto::platform {

namespace {

// The family Qt knows a font file by, the file being registered with the
// font database the first time it is asked for; empty when it fails to load.
QString RegisteredFamily(const QString& path) {
    // The lock is held across the registration too, so two threads cannot register the same file
    // twice. A failure is stored as an empty name and is not tried again.
    static std::mutex mutex;
    static QHash<QString, QString> families;
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = families.constFind(path);
    if (it != families.constEnd()) return it.value();
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    const QString family = names.isEmpty() ? QString() : names.first();
    families.insert(path, family);
    return family;
}

} // namespace

QString RegisteredFontFamily(const QString& path) {
    return RegisteredFamily(path);
}

// The order of the chain is kept because it decides which file is asked first for a character.
// Files that fail to load are left out, and files sharing a family name it once.
QStringList ResolvedFamilies(const QString& name, bool bold, bool italic) {
    QStringList families;
    for (const QString& path : FontResolver::Instance().chain(name, bold, italic)) {
        const QString family = RegisteredFamily(path);
        if (!family.isEmpty() && !families.contains(family)) families.append(family);
    }
    return families;
}

QFont ToQFont(const Font& font) {
    // The files the resolver picks, never a family fontconfig would guess
    // for the name; the chain's further files stand in for characters the
    // first one lacks, as they do in measuring.
    const QStringList families = ResolvedFamilies(font.name, font.bold, font.italic);
    QFont f;
    if (families.isEmpty())
        f.setFamily(font.name);
    else
        f.setFamilies(families);
    // Qt accepts only pixel sizes above 0, so a height of 0 or less becomes 1.
    f.setPixelSize(std::max(1, font.height));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// With the root /fonts, /fonts/a/b.ttf becomes a/b.ttf; a file elsewhere would start with ".." and
// keeps its full path.
QString FontFileLabel(const QString& path) {
    const QString root = FontResolver::Instance().fontRoot();
    const QString relative = QDir(root).relativeFilePath(path);
    return relative.startsWith(QLatin1String("..")) ? path : relative;
}

namespace {

// The device text is measured on for painting: the reference device's
// font files and fallback, with the em height given directly. One per
// thread, as the device caches what it selected.
FontFileMeasureDevice& TextDevice(const Font& font) {
    // The reference returned belongs to the calling thread, and the next call on that thread
    // selects another font on the same device. Finish measuring one font before asking for the
    // next.
    thread_local FontFileMeasureDevice device;
    // Kept from run to run: the runs of a page name a few fonts, and a new
    // name is taken only when it is another string.
    thread_local MeasureFont m;
    // m.name holds its own share of the string data, so a write elsewhere detaches first and
    // shared data means the same text.
    if (!m.name.isSharedWith(font.name)) m.name = font.name;
    // The height goes in negated, 13 as -13. INT_MIN has no positive counterpart, and negating it
    // would overflow.
    m.height = font.height == INT_MIN ? INT_MAX : -font.height;
    m.bold = font.bold;
    m.italic = font.italic;
    device.selectFont(m);
    return device;
}

// Given advances win, and the device fills in the rest: {7} for "AB" yields 7 and the font's own
// advance of B. A surrogate pair is measured at its first unit, and its second stays 0 unless an
// advance was given for it. A character the device has no advance for takes 0.
std::vector<int> Advances(FontFileMeasureDevice& device, const QString& text,
                          const std::vector<int>* given) {
    // The painter gives every advance of a run.
    if (given && given->size() >= size_t(text.size()))
        return std::vector<int>(given->begin(), given->begin() + text.size());
    std::vector<int> advances(size_t(text.size()), 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text[i + 1].unicode());
        if (given && size_t(i) < given->size()) {
            advances[size_t(i)] = (*given)[size_t(i)];
        } else if (!(i > 0 && QChar::isLowSurrogate(c) &&
                     QChar::isHighSurrogate(text[i - 1].unicode()))) {
            const char32_t ch = pair ? QChar::surrogateToUcs4(c, text[i + 1].unicode()) : c;
            advances[size_t(i)] = device.advance(ch).value_or(0);
        }
    }
    return advances;
}

} // namespace

// Without a usable height the result still has one entry per code unit, all 0.
std::vector<int> Canvas::textAdvances(const QString& text) const {
    if (text.isEmpty() || FState.font.height <= 0) return std::vector<int>(size_t(text.size()), 0);
    return Advances(TextDevice(FState.font), text, nullptr);
}

int Canvas::textWidth(const QString& text) const {
    // Added up in 64 bits, as many large advances could overflow an int; the sum is then limited
    // to its range.
    int64_t width = 0;
    for (int a : textAdvances(text))
        width += a;
    return int(std::clamp<int64_t>(width, INT_MIN, INT_MAX));
}

void Canvas::drawText(int x, int y, const QString& text) {
    TextRun run;
    run.origin = QPoint(x, y);
    run.text = text;
    drawTextRun(run);
}

void Canvas::drawTextRun(const TextRun& run) {
    if (run.text.isEmpty() || FState.font.height <= 0) return;
    // The files, advances and metrics below all come from this one selection, so no other font may
    // be selected on this thread before the last of them is read.
    FontFileMeasureDevice& device = TextDevice(FState.font);
    PlacedText p;
    p.run = run;
    p.font = FState.font;
    p.align = FState.align;
    p.backgroundMode = FState.backgroundMode;
    p.background = FState.brush.color;
    p.pen = FState.pen;
    p.files = device.selectedFiles();
    // For right-to-left text these are the font's own advances, kept as a fallback when shaping
    // gives no result.
    p.advances = Advances(device, run.text, run.rightToLeft ? nullptr : &run.advances);
    if (run.rightToLeft) {
        // A shaped run is as wide as its shaped clusters.
        if (const auto placed = device.placeRightToLeft(run.text)) p.advances = placed->widths;
    } else {
        device.placeAccents(run.text, p.advances);
    }
    // Added up after shaping may have replaced the advances, because right alignment shifts the
    // run by this width.
    int64_t width = 0;
    for (int a : p.advances)
        width += a;
    p.width = int(std::clamp<int64_t>(width, INT_MIN, INT_MAX));
    if (const auto m = device.metrics()) {
        p.ascent = m->ascent;
        p.descent = m->descent;
    } else {
        p.ascent = FState.font.height;
        p.descent = FState.font.height / 5;
    }
    // Needs the final width and ascent. A right-aligned run 120 wide starts at -120, and top
    // alignment moves the baseline down by the ascent.
    p.shift = QPoint(FState.align.horizontal == TextAlignH::Right ? -p.width : 0,
                     FState.align.vertical == TextAlignV::Top ? p.ascent : 0);
    doText(std::move(p));
}

} // namespace kesto::platform
