/*
 * Paints the desktop in two stages, an offscreen image and a copy of it to the screen, and
 * supplies the marks drawn round the pages. An image from MakeDesktopBuffer stays usable while
 * DesktopBufferCovers accepts the scroll position; CopyDesktopBuffer then moves the visible part
 * across. Sizes and positions are logical pixels, and the device-pixel ratio stored in the image
 * converts them to its real pixels. The page, line and warning painters keep no state between
 * calls; only the view tracker accumulates results, over one pass through the pages.
 */
#include "engine/layout/desktop_paint.h"

#include "engine/model/colors_text.h"
#include "engine/model/drawing_utils.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::Pen;
using kesto::platform::PenStyle;
using kesto::platform::TextAlign;
using kesto::platform::TextAlignH;
using kesto::platform::TextAlignV;

namespace {

// The alpha byte is zero, but QColor built from a QRgb ignores it, so this paints as opaque black.
constexpr QRgb kBlack = 0x000000;
const QColor kSelectedPageBlue(0, 0, 255);
const QColor kThumbnailShadow(0x50, 0x50, 0x50);

// An outline with a clear inside.
void Outline(Canvas& canvas, const QRect& r, const QColor& color, int width) {
    canvas.setPen(Pen{color, width, PenStyle::Solid});
    canvas.setBrush(Brush{Qt::white, BrushStyle::Clear});
    canvas.rectangle(r);
}

// GDI-style rectangle from its four edges (right and bottom exclusive).
QRect Edges(int l, int t, int r, int b) {
    // QRect built from two points includes both, hence the minus one: edges 0 and 10 give a width
    // of 10.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace

// ---------------------------------------------------------------------
// The buffer

QImage MakeDesktopBuffer(QSize window, qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Negative window sizes count as zero, so the image is never smaller than the margin.
    const QSize logical(std::max(0, window.width()) + WPDesktopBufferMargin,
                        std::max(0, window.height()) + WPDesktopBufferMargin);
    // Rounding up keeps the full logical size after DesktopBufferLogicalSize truncates: 833 at
    // ratio 1.25 needs 1041.25, becomes 1042, and divides back to 833.
    QImage buffer(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is painted
    // over it.
    buffer.fill(Qt::white);
    return buffer;
}

QSize DesktopBufferLogicalSize(const QImage& buffer) {
    if (buffer.isNull()) return QSize(0, 0);
    const qreal ratio = buffer.devicePixelRatio() > 0 ? buffer.devicePixelRatio() : 1.0;
    return QSize(int(buffer.width() / ratio), int(buffer.height() / ratio));
}

bool DesktopBufferCovers(const QImage& buffer, QPoint origin, QPoint scroll, QSize window) {
    const QSize size = DesktopBufferLogicalSize(buffer);
    // With origin 0, a window 800 wide and a buffer 832 wide, scroll 31 passes (831 < 832) and 32
    // fails. Any scroll to the left of or above the origin fails too.
    return scroll.x() >= origin.x() && scroll.y() >= origin.y() &&
           scroll.x() + window.width() < origin.x() + size.width() &&
           scroll.y() + window.height() < origin.y() + size.height();
}

void CopyDesktopBuffer(Canvas& screen, const QImage& buffer, QPoint origin, QPoint scroll,
                       QSize window) {
    if (buffer.isNull() || window.isEmpty()) return;
    const qreal ratio = buffer.devicePixelRatio() > 0 ? buffer.devicePixelRatio() : 1.0;
    // Nothing is clipped to the buffer here, so DesktopBufferCovers should have accepted the same
    // origin, scroll and window first.
    const QPoint from = scroll - origin;
    const QRect source(int(std::lround(from.x() * ratio)), int(std::lround(from.y() * ratio)),
                       int(std::lround(window.width() * ratio)),
                       int(std::lround(window.height() * ratio)));
    screen.drawImage(QRect(QPoint(0, 0), window), buffer, source);
}

// ---------------------------------------------------------------------
// Page frames

QString DesktopPageNumberText(int32_t Number, bool GapLayout, const QString& EventText) {
    // The event's text replaces the whole label, so the gap prefix is not put before it.
    if (!EventText.isEmpty()) return EventText;
    const QString number = QString::number(Number);
    return GapLayout ? QLatin1String(WPPageGapNumberPrefix) + number : number;
}

void PaintDesktopPageFrame(Canvas& canvas, const TWPDesktopPageFrame& frame) {
    QRect r = frame.Page; // grows with the shadow
    // QRect::right() and bottom() name the last pixel inside, so the exclusive edges are computed
    // from the sizes.
    const int l = r.left(), t = r.top(), right = r.left() + r.width(), b = r.top() + r.height();
    const bool pages = frame.Style == TWPDesktopFrameStyle::Pages ||
                       frame.Style == TWPDesktopFrameStyle::Thumbnails;
    const bool thumbs = frame.Style == TWPDesktopFrameStyle::Thumbnails;
    const bool gap = frame.Style == TWPDesktopFrameStyle::Gap;
    int el = l, et = t, er = right, eb = b; // the page with its shadow
    if (pages) {
        if (!frame.DontPaintPageFrame)
            Outline(canvas, Edges(l - 1, t - 1, right + 1, b + 1), kBlack, 1);
        if (r.width() > 5) {
            if (frame.PageShade) {
                // The shade routine draws the page with its paper and its
                // shadow tiles.
                const QImage tiles = WPPageShadeBitmap(frame.ShadeHighlighted);
                PaintPageShade(canvas, Edges(l, t, right, b), false, &tiles,
                               frame.ShadeHighlighted);
            }
            if (thumbs) {
                canvas.setPen(Pen{kThumbnailShadow, 1, PenStyle::Solid});
                canvas.line(QPoint(right + 1, t + 1), QPoint(right + 1, b + 2));
                canvas.line(QPoint(l + 1, b + 1), QPoint(right + 2, b + 1));
            }
            // Takes in the one-pixel outline, so the selection frame below is measured from
            // outside it.
            el -= 1, et -= 1, er += 1, eb += 1;
        }
    } else if (gap) {
        canvas.setPen(Pen{QColor(kBlack), 1, PenStyle::Solid});
        canvas.line(QPoint(0, t - 1), QPoint(frame.WindowWidth, t - 1));
        canvas.line(QPoint(0, b), QPoint(frame.WindowWidth, b));
    }
    if (frame.Selected) {
        // For a page from 100 to 500, the selection spans 97 to 503 in Pages style, 99 to 501 for
        // thumbnails and 98 to 502 in Gap style.
        const int d = thumbs ? 0 : 2;
        Outline(canvas, Edges(el - d, et - d, er + d, eb + d), kSelectedPageBlue, 2);
    }
    // A shaded page gets no hover frame; ShadeHighlighted is what changes its look.
    if (frame.Hover && !frame.PageShade)
        Outline(canvas, Edges(l + 1, t + 1, right - 1, b - 1), ColorToQColor(WPPageHoverColor), 1);

    if (frame.NumberText.isEmpty()) return;
    // Covers the label's settings only; pen and brush changes made for the frame above stay on the
    // canvas.
    canvas.save();
    Font font;
    font.name = QLatin1String(WPPageNumberFontName);
    font.height = WPPageNumberFontHeight;
    font.color = Qt::black;
    font.bold = gap;
    canvas.setFont(font);
    canvas.setTextAlign(TextAlign{TextAlignH::Left, TextAlignV::Top});
    canvas.setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    // Measured after setFont, since the width depends on the label's font.
    const int w = canvas.textWidth(frame.NumberText);
    if (gap) {
        canvas.drawText(frame.WindowWidth - w - 7, b + 3, frame.NumberText);
    } else {
        const int boxW = w + 10;
        // Centres the box under the page: for edges 100 and 500 and text 20 wide, the box is 30
        // wide, starts at 285, and its text starts at 290.
        const int boxL = l + (right - l - boxW) / 2;
        if (frame.PageShade) {
            canvas.drawText(boxL + 5, b + 1, frame.NumberText);
        } else {
            canvas.setPen(Pen{QColor(kBlack), 1, PenStyle::Solid});
            canvas.setBrush(Brush{Qt::white, BrushStyle::Solid});
            canvas.rectangle(Edges(boxL, b + 2, boxL + boxW, b + 18));
            canvas.drawText(boxL + 5, b + 3, frame.NumberText);
        }
    }
    canvas.restore();
}

// Call once per page from top to bottom with non-negative indexes, as a negative value means not
// found yet. The first two results keep their first match, while the last is overwritten. At
// height 800, pages with top and bottom -260 to 60, 70 to 390 and 400 to 720, indexed from 0, give
// ViewPage 2, ViewPageFirst 1 and ViewPageLast 2.
void TWPDesktopViewTracker::Track(int32_t index, const QRect& page) {
    const int32_t bottom = page.top() + page.height();
    if (ViewPage < 0 && bottom > Height / 2) ViewPage = index;
    if (ViewPageFirst < 0 && bottom > Height / 10) ViewPageFirst = index;
    if (page.top() < Height * 7 / 8) ViewPageLast = index;
}

// ---------------------------------------------------------------------
// Frame line and warning

void PaintFrameLine(Canvas& canvas, TWPFrameLineMode mode, int32_t pos, const QRect& area) {
    if (mode != wpHorzFrameLine && mode != wpVertFrameLine) return;
    // Drawn anew over every paint, so it needs no inversion to go away.
    canvas.setPen(Pen{Qt::black, 1, PenStyle::Dot});
    // The position is a y coordinate for the horizontal line and an x coordinate for the vertical
    // one.
    if (mode == wpHorzFrameLine)
        canvas.line(QPoint(area.left(), pos), QPoint(area.left() + area.width(), pos));
    else
        canvas.line(QPoint(pos, area.top()), QPoint(pos, area.top() + area.height()));
}

void PaintNoFormatterWarning(Canvas& canvas) {
    canvas.save();
    Font font;
    font.name = QLatin1String(WPNoFormatterWarningFontName);
    font.height = 13;
    font.color = Qt::red;
    canvas.setFont(font);
    canvas.setBrush(Brush{Qt::yellow, BrushStyle::Solid});
    // Opaque mode lets the yellow brush show behind the text; no rectangle is drawn for it.
    canvas.setBackgroundMode(kesto::platform::BackgroundMode::Opaque);
    canvas.setTextAlign(TextAlign{TextAlignH::Left, TextAlignV::Top});
    canvas.drawText(10, 10, QLatin1String(WPNoFormatterWarning));
    canvas.restore();
}

} // namespace verbora
