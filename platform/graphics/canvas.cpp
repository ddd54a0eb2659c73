#include "platform/graphics/canvas.h"

#include "platform/graphics/font_resolver.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace kesto::platform {

Canvas::Canvas(QSize deviceSize, int dpiX, int dpiY)
    : FDeviceSize(deviceSize), FDpiX(dpiX > 0 ? dpiX : 96), FDpiY(dpiY > 0 ? dpiY : 96) {}

Canvas::~Canvas() = default;

void Canvas::save() {
    FSaved.push_back(FState);
    stateSaved();
}

bool Canvas::restore() {
    if (FSaved.empty()) return false;
    FState = std::move(FSaved.back());
    FSaved.pop_back();
    stateRestored();
    clipChanged(FState.clip);
    return true;
}

QRect Canvas::clipBox() const {
    const QRect device(QPoint(0, 0), FDeviceSize);
    if (!FState.clip) return device;
    return FState.clip->boundingRect();
}

void Canvas::intersectClip(const QRect& r) {
    const QRegion current = FState.clip ? *FState.clip : QRegion(QRect(QPoint(0, 0), FDeviceSize));
    FState.clip = current.intersected(r.normalized());
    clipChanged(FState.clip);
}

void Canvas::excludeClip(const QRect& r) {
    const QRegion current = FState.clip ? *FState.clip : QRegion(QRect(QPoint(0, 0), FDeviceSize));
    FState.clip = current.subtracted(r.normalized());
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

void Canvas::drawImage(const QRect& target, const QImage& image, const QRect& source) {
    if (image.isNull() || target.isEmpty()) return;
    const QRect whole = image.rect();
    const QRect src = source.isEmpty() ? whole : source.intersected(whole);
    if (src.isEmpty()) return;
    doImage(target, image, src);
}

void Canvas::comment(int kind, const QRect& r, const QByteArray& bytes) {
    doComment(kind, r, bytes);
}

} // namespace kesto::platform

namespace kesto::platform {

namespace {

// The family Qt knows a font file by, the file being registered with the
// font database the first time it is asked for; empty when it fails to load.
QString RegisteredFamily(const QString& path) {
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
    f.setPixelSize(std::max(1, font.height));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

int Canvas::doTextWidth(const QString& text, const Font& font) const {
    return QFontMetrics(ToQFont(font))
        .horizontalAdvance(FontResolver::mapSymbolText(font.name, text));
}

int Canvas::textWidth(const QString& text) const {
    if (text.isEmpty() || FState.font.height <= 0) return 0;
    return doTextWidth(text, FState.font);
}

void Canvas::drawText(int x, int y, const QString& text) {
    if (text.isEmpty() || FState.font.height <= 0) return;
    doText(QPoint(x, y), text, FState.font);
}

} // namespace kesto::platform
