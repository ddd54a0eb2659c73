// How the editor window gets its pixels: the paint event hands the visible
// desktop to the engine, which calls back at the start and end of the paint
// and once its buffer is complete; the window draws on top what is not part
// of the document (the page hint while the scroll bar is dragged, the
// marker of middle-button scrolling, the caret). The same file paints the
// document onto other canvases.
#include "engine/editor/rtf_edit.h"

#include "engine/document/font_facade.h"
#include "engine/editor/caret.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/wp_exception.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace verbora {

namespace {

constexpr char kMsgCanvasNil[] = "Canvas may not be nil!";
constexpr char kPageHintFontName[] = "Tahoma";

// The page-hint format with its two numbers put in. Only "%d" (twice at
// most) and "%%" are understood: the format can be set by anyone, so it is
// never handed to a printf-style routine.
QString ApplyPageHintFormat(const QString& format, int32_t pageNr, int32_t pageCount) {
    // A single pass from left to right, so what has been put in is not scanned again. "Page %d of
    // %d" with 3 and 12 gives "Page 3 of 12", while "%%d" gives the plain text "%d" and uses up no
    // number. A third "%d", another sequence such as "%s" or a "%" at the very end is copied as it
    // stands.
    QString out;
    int used = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar n = format[i + 1];
            if (n == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (n == QLatin1Char('d') && used < 2) {
                out += QString::number(used == 0 ? pageNr : pageCount);
                ++used;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The height GDI reports for a line of text in the canvas font: ascent
// plus descent.
int TextHeight(const kesto::platform::Canvas& canvas) {
    // The canvas font's height is taken as a pixel size. It is raised to 1 at least because QFont
    // does not accept a pixel size of zero or less.
    QFont f(canvas.font().name);
    f.setPixelSize(std::max(1, canvas.font().height));
    const QFontMetrics m(f);
    return m.ascent() + m.descent();
}

// Points to device pixels of the canvas, rounded as MulDiv does.
int PointsToPixels(int points, int dpi) {
    // A point is 1/72 inch; the 36 added before the truncating division rounds to the nearest
    // pixel. 11 points at 96 dpi are 1056 + 36 = 1092, divided by 72 gives 15 (exactly 14.67).
    // This rounding holds for sizes of zero and up.
    return (points * dpi + 36) / 72;
}

} // namespace

// ---------------------------------------------------------------------------
// The paint event
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::viewportEvent(QEvent* e) {
    // The paint is done here and reported as handled, so the base class does not see the event.
    // Leave is passed on after MouseLeave has run, since the scroll area has work of its own to do
    // with it.
    if (e->type() == QEvent::Paint) {
        PaintEvent();
        return true;
    }
    if (e->type() == QEvent::Leave) MouseLeave();
    return QAbstractScrollArea::viewportEvent(e);
}

// Builds the whole picture in an image and copies it to the viewport in one go, so no half-painted
// state reaches the screen. The order is the stacking order: the engine's desktop with what Paint
// adds, the caret, the remembered caret mark, the frame of a running drag.
void TWPCustomRtfEdit::PaintEvent() {
    QWidget* vp = viewport();
    if (vp->width() <= 0 || vp->height() <= 0) return;
    QImage image(vp->size(), QImage::Format_ARGB32_Premultiplied);
    // Without a background of the engine the window's base colour shows.
    image.fill(palette().color(QPalette::Base));
    {
        // The canvas ends with this block, so it has let go of the image before the image is drawn
        // to the window below.
        kesto::platform::PainterCanvas canvas(image, logicalDpiX(), logicalDpiY());
        // A paint forgets the inverted caret it paints over; here every
        // paint starts afresh, so the mark is put back on top.
        const bool hadMark = FMemo && FMemo->FHasLastCaret;
        // Rectangle and mode are copied before Paint together with the flag: afterwards the
        // engine's own fields can no longer be relied on.
        const QRect markRect = FMemo ? FMemo->FLastCaretRect : QRect();
        const TWPPaintCursorMode markMode = FMemo ? FMemo->FHasLastCaretMode : wpDontDrawCaret;
        Paint(&canvas);
        if (FCaret && !FNowDestroy) FCaret->Paint(&canvas);
        if (hadMark && FMemo && !FNowDestroy) {
            // All three fields have to be back before the call, because PaintCursorMark takes the
            // mark from the engine and returns at once while FHasLastCaret is false.
            FMemo->FHasLastCaret = true;
            FMemo->FLastCaretRect = markRect;
            FMemo->FHasLastCaretMode = markMode;
            PaintCursorMark(&canvas);
        }
        // The frame of an object being moved or sized lies over everything.
        if (FFrameVar && FFrameVar->Visible()) FFrameVar->DrawOnCanvas(&canvas);
    }
    if (FMemo) FMemo->FLastScreenCanvas = nullptr; // the canvas is gone
    QPainter p(vp);
    p.drawImage(0, 0, image);
}

void TWPCustomRtfEdit::PaintCursorMark(kesto::platform::Canvas* canvas) {
    // The inverted caret the engine remembers (the mark where a drop would
    // go, say) lives in no buffer: every paint puts it on top again.
    if (!canvas || !FMemo || FNowDestroy || !FMemo->FHasLastCaret) return;
    const QRect r = FMemo->FLastCaretRect;
    switch (FMemo->FHasLastCaretMode) {
    case wpInvertedRect:
    case wpInvertedLine:
        canvas->invertRect(r);
        break;
    case wpDottedLine:
        // One pixel in every three rows along the left edge: a height of 10 gives dots at the rows
        // 0, 3, 6 and 9. A height of zero draws nothing.
        for (int32_t i = 0; i < r.height(); i += 3)
            canvas->invertRect(QRect(r.left(), r.top() + i, 1, 1));
        break;
    default:
        break;
    }
}

// One pass over the visible desktop. The paint event is fired from one of two places: from
// DoPaintBuffered, if the engine calls it during PaintDesktop, or else from DoPaint afterwards.
// FDidTriggerPaintEvent, cleared here and set in DoPaintBuffered, keeps the event from being fired
// a second time.
void TWPCustomRtfEdit::Paint(kesto::platform::Canvas* canvas) {
    if (!FMemo || FMemo->_DontPaintRecursive) return;
    FDidTriggerPaintEvent = false;
    if (FNeedUpdateControlsPosition && !FNowInScrollTrackMode)
        FNeedUpdateControlsPosition = false; // no embedded controls to move
    if (FNowDestroy) return;
    // The rectangle of an earlier hint is no longer valid from here on; PaintPageHint stores a new
    // one if it draws the hint in this paint.
    FMemo->_PageHintRect.setRight(0);
    TWPPaintDesktopModes modes;
    if (Focused() && !_ThisIsWPPreview) modes.insert(wpDrawFocusOptional);
    // The picture goes on the canvas before the engine paints. Both modes are needed with it:
    // clearing the background or copying a full buffer over the canvas would cover the picture
    // again.
    if (!_BackGroundImgRef.isNull()) {
        canvas->drawImage(QRect(0, 0, width(), height()), _BackGroundImgRef);
        modes.insert(wpDontUseDoubleBuffer);
        modes.insert(wpDontClearBackground);
    }
    if (FMemo->_Transparent) {
        modes.insert(wpDontUseDoubleBuffer);
        modes.insert(wpDontClearBackground);
    }
    // FPaintCanvas is what the event handlers and the helpers draw on while the paint runs. The
    // old value is kept rather than assumed to be null, so that a paint inside another one hands
    // the outer canvas back.
    kesto::platform::Canvas* previous = FPaintCanvas;
    FPaintCanvas = canvas;
    // Holds a reference to the member, so its destructor puts the old canvas back on every way
    // out, an exception from an event handler included. Without it FPaintCanvas would go on
    // pointing to a canvas that is gone.
    struct Restore {
        kesto::platform::Canvas*& slot;
        kesto::platform::Canvas* value;
        ~Restore() { slot = value; }
    } restore{FPaintCanvas, previous};
    FMemo->PaintDesktop(canvas, viewport()->width(), viewport()->height(), modes);
    // Reached with the flag still false when the engine has not called DoPaintBuffered. A
    // transparent editor does not fire the event from here.
    if (!FMemo->_Transparent && !FDidTriggerPaintEvent) DoPaint();
    if (FMiddleButtonScroll && FAutoScrollActive) PaintMiddleButtonMarker(canvas);
}

void TWPCustomRtfEdit::PaintMiddleButtonMarker(kesto::platform::Canvas* canvas) {
    using namespace kesto::platform;
    // Pen and brush are set afresh because the engine and the paint event have used this canvas
    // before.
    canvas->setPen({Qt::black, 0, PenStyle::Solid});
    canvas->setBrush({Qt::black, BrushStyle::Solid});
    const int x = FStartMiddleButtonX, y = FStartMiddleButtonY;
    // QRect counts its bottom right point as inside, hence the "- 1": with x = 100 the dot covers
    // the columns 96 to 103, eight pixels.
    canvas->ellipse(QRect(QPoint(x - 4, y - 4), QPoint(x + 4 - 1, y + 4 - 1)));
    // The arrows show where scrolling can lead: left and right if the desktop is wider than the
    // viewport, up and down (below) if it is higher. A desktop that fits both ways leaves just the
    // dot.
    if (FMemo->DeskWidth() > viewport()->width()) {
        canvas->polyline({{x - 7, y - 4}, {x - 13, y}, {x - 7, y + 4}});
        canvas->polyline({{x + 7, y - 4}, {x + 12, y}, {x + 6, y + 5}});
    }
    if (FMemo->DeskHeight() > viewport()->height()) {
        canvas->polyline({{x - 5, y - 7}, {x - 1, y - 13}, {x + 4, y - 6}});
        canvas->polyline({{x - 5, y + 7}, {x - 1, y + 13}, {x + 4, y + 6}});
    }
}

// The unbuffered way to the paint event. Paint calls it while FPaintCanvas is the window's canvas,
// so the handler draws straight on that.
void TWPCustomRtfEdit::DoPaint() {
    if (OnPaint) OnPaint(this);
}

// Draws the page hint and fires the paint event on the engine's finished buffer, by pointing
// FPaintCanvas at the buffer for the length of the call. If there is no buffer to draw on,
// FPaintCanvas stays as it was and the event is fired all the same.
void TWPCustomRtfEdit::DoPaintBuffered() {
    FDidTriggerPaintEvent = true;
    // What the window draws on top goes on the canvas the engine paints its
    // buffer with; without one, on a canvas of our own on the buffer.
    std::unique_ptr<kesto::platform::PainterCanvas> own;
    kesto::platform::Canvas* previous = FPaintCanvas;
    kesto::platform::Canvas* buffer = FBufferCanvas;
    // Qt lets one painter at a time work on an image, so a canvas of our own is made only if
    // nobody is painting on the buffer.
    if (!buffer && FCurrentDoubleBuffer && !FCurrentDoubleBuffer->isNull() &&
        !FCurrentDoubleBuffer->paintingActive()) {
        own = std::make_unique<kesto::platform::PainterCanvas>(*FCurrentDoubleBuffer, logicalDpiX(),
                                                               logicalDpiY());
        buffer = own.get();
    }
    if (buffer) FPaintCanvas = buffer;
    // Declared after "own" and therefore destroyed before it: FPaintCanvas has its old value back
    // by the time our own canvas goes away.
    struct Restore {
        kesto::platform::Canvas*& slot;
        kesto::platform::Canvas* value;
        ~Restore() { slot = value; }
    } restore{FPaintCanvas, previous};
    if (FNowInScrollTrackMode) PaintPageHint();
    if (OnPaint) {
        if (buffer) {
            using namespace kesto::platform;
            // The handler starts from a known state: white brush, black pen and the editor's font.
            // PaintPageHint may just have left a yellow brush, a red pen and its own font on the
            // same canvas.
            buffer->setBrush({Qt::white, BrushStyle::Solid});
            buffer->setPen({Qt::black, 0, PenStyle::Solid});
            kesto::platform::Font f;
            if (FFont && !FFont->Name().isEmpty()) f.name = FFont->Name();
            // The size may be a fraction and is rounded to whole points first: 10.5 becomes 11,
            // which is 15 pixels at 96 dpi. Without a name or a size above zero the canvas font
            // keeps its defaults.
            if (FFont && FFont->Size() > 0)
                f.height = PointsToPixels(int(FFont->Size() + 0.5f), buffer->dpiY());
            buffer->setFont(f);
        }
        OnPaint(this);
    }
}

// Switches the caret off for the time of the engine's painting and remembers the buffer for
// DoPaintBuffered. The buffer is borrowed, not owned, and the pointer is valid until DoEndPaint,
// so the two calls have to come in pairs.
void TWPCustomRtfEdit::DoStartPaint(QImage* buffer) {
    if (HandleAllocated() && Focused() && FCaret) FCaret->SetActive(false);
    FCurrentDoubleBuffer = buffer;
}

void TWPCustomRtfEdit::DoEndPaint() {
    if (HandleAllocated() && Focused() && FCaret) {
        // The position is brought up to date before the caret is switched on, so that it does not
        // show for a moment at its old place. If the focus went away during the paint, the caret
        // stays off.
        FCaret->UpdatePos();
        if (!CaretDisabled()) FCaret->SetActive(true);
    }
    FCurrentDoubleBuffer = nullptr;
}

// ---------------------------------------------------------------------------
// The page hint
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::PaintPageHint() {
    // Needs FPaintCanvas to be set, which DoPaintBuffered sees to. An empty format, like the view
    // option, switches the hint off.
    kesto::platform::Canvas* canvas = FPaintCanvas;
    if (!canvas || !FMemo) return;
    if (FMemo->ViewOptions().contains(wpDontDisplayScrollPageHint)) return;
    const QString& format = WPPageHintFormat();
    if (format.isEmpty()) return;
    // A clip region left over from painting the document could cut the hint off.
    canvas->resetClip();
    // A preview shows the pages of the editor it is attached to, so the total is taken from there.
    const int32_t count =
        _ThisIsWPPreview && FAttachedEditBox ? FAttachedEditBox->PageCount() : PageCount();
    using namespace kesto::platform;
    kesto::platform::Font f;
    f.name = QString::fromLatin1(kPageHintFontName);
    f.height = PointsToPixels(9, canvas->dpiY());
    f.color = Qt::black;
    canvas->setFont(f);
    canvas->setPen({QColor(255, 0, 0), 0, PenStyle::Solid});
    canvas->setBrush({QColor(255, 255, 0), BrushStyle::Solid});
    // Below two pages the hint is skipped by default. The flag is tested after the event, so a
    // handler is called for a one-page document too.
    bool ignore = count < 2;
    const int32_t pageNr =
        FMemo->SinglePageMode() ? FMemo->_LastSetPageNumber() + 1 : Pagenumber() + 1;
    QString text = ApplyPageHintFormat(format, pageNr, count);
    if (OnPaintPageHint)
        OnPaintPageHint(this, canvas, QPoint(viewport()->width(), 0), pageNr, count, text, ignore);
    if (ignore) return;
    // Measured after the event, with the text that will really be drawn. With a text 100 pixels
    // wide in a window of 800, w is 140, left 610 and right 750; the text starts at 610 + 20 =
    // 630, in the middle of the box.
    const int tw = canvas->textWidth(text);
    const int w = tw + 40;
    const int h = verbora::TextHeight(*canvas) + 4;
    const int W = width();
    const int left = W - 50 - w, right = W - 50;
    FMemo->_PageHintRect = QRect(QPoint(left, 10), QPoint(right, h + 10));
    canvas->rectangle(QRect(left, 10, right - left, h));
    // The canvas is shared with the paint event that follows, so the alignment is put back after
    // the text.
    const TextAlign oldAlign = canvas->textAlign();
    canvas->setTextAlign({TextAlignH::Left, TextAlignV::Top});
    canvas->drawText(left + (w - tw) / 2, 12, text);
    canvas->setTextAlign(oldAlign);
}

// ---------------------------------------------------------------------------
// Background
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoPaintDesktopBackground(kesto::platform::Canvas* canvas, const QRect& R) {
    // A handler takes the place of the default background altogether. The themed colour is used
    // only while page shading is off; otherwise the engine paints. The "after" event comes in all
    // three cases and can draw on top.
    if (OnPaintDesktopBackground) {
        OnPaintDesktopBackground(this, canvas, R);
    } else if (FMemo->ViewOptionsEx().contains(wpPaintThemedBackground) &&
               !FMemo->ViewOptionsEx().contains(wpPaintPageShade)) {
        // The style's tool-bar look: its button colour.
        canvas->fillRect(R, palette().color(QPalette::Button));
    } else {
        FMemo->PaintDesktopBackground(canvas, R);
    }
    if (AfterPaintDesktopBackground) AfterPaintDesktopBackground(this, canvas, R);
}

// ---------------------------------------------------------------------------
// Invalidation
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::Invalidate() {
    if (FNowDestroy) return;
    // Behind a transparent editor the parent shows through, so the parent has to redraw the area
    // under it as well. Both updates are merely posted. The engine's buffer is not marked as
    // outdated here: a caller that changed what is shown clears _DBufferIsValid first, as Repaint
    // does.
    if (FMemo && FMemo->_Transparent && parentWidget()) parentWidget()->update(geometry());
    viewport()->update();
}

void TWPCustomRtfEdit::InvalidateDesktopRect(const QRect& desktop) {
    if (FNowDestroy || !FMemo) return;
    if (FMemo->_Transparent) {
        Invalidate();
        return;
    }
    // From desktop to window coordinates by taking off the scroll offsets: a top of 1200 with
    // TopOffset 1000 is row 200 of the viewport. What lies outside the viewport is cut away, and
    // nothing is posted if nothing is left.
    const QRect window =
        desktop.translated(-FMemo->LeftOffset(), -FMemo->TopOffset()) & viewport()->rect();
    if (!window.isEmpty()) viewport()->update(window);
}

void TWPCustomRtfEdit::Repaint() {
    if (FNowDestroy || !FMemo) return;
    // Has to come before the paint, which could otherwise reuse the old buffer. A non-transparent
    // editor is then painted at once by repaint(); a transparent one waits for the posted update,
    // together with its parent.
    FMemo->_DBufferIsValid = false;
    Invalidate();
    if (!FMemo->_Transparent && HandleAllocated()) viewport()->repaint();
}

void TWPCustomRtfEdit::Refresh(bool SpellCheck) {
    if (FNowDestroy || !FMemo) return;
    // A lock holds back the layout alone; the scroll bars and the painting below still follow.
    if (FLocked <= 0) {
        // The whole document is laid out here: a reformat asked for before
        // is done with it, and the posted update must not lay it out again
        // (what that update does beyond the layout is done here instead).
        TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr;
        // Read before NeedReformat(false) takes the request back, because UpdateEditBox after the
        // layout depends on it.
        const bool asked = doc && doc->RTFEngineParams.NeedReformat && doc->FLocked <= 0;
        if (asked) doc->NeedReformat(false);
        FMemo->ReformatAll(false, SpellCheck);
        FMemo->ReorderPaintPages();
        if (asked) UpdateEditBox();
    }
    if (!HandleAllocated()) return;
    // After the layout, because the extent of the desktop decides what the scroll bars have to
    // cover.
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    if (FLockScreen <= 0) {
        FMemo->_DBufferIsValid = false;
        viewport()->repaint();
    }
}

QImage TWPCustomRtfEdit::GrabViewport() {
    // QWidget::grab() has the viewport paint itself into a pixmap, so this runs a full PaintEvent
    // with all its events.
    return viewport()->grab().toImage();
}

void TWPCustomRtfEdit::PaintTo(kesto::platform::Canvas* canvas, int32_t X, int32_t Y) {
    if (!canvas || !FMemo) return;
    // At least one pixel each way: a QImage of zero width or height is a null image that cannot be
    // painted on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Base));
    TWPPaintDesktopModes modes{wpDontUseDoubleBuffer, wpDrawFocusOptional};
    {
        if (HandleAllocated()) {
            // What the window shows now, under the engine's painting.
            QPainter p(&image);
            p.drawImage(viewport()->pos(), GrabViewport());
        }
        kesto::platform::PainterCanvas c(image, logicalDpiX(), logicalDpiY());
        const int w = HandleAllocated() ? viewport()->width() : width();
        const int h = HandleAllocated() ? viewport()->height() : height();
        FMemo->PaintDesktop(&c, w, h, modes);
    }
    // The canvas the engine painted on ended with the block above, so the engine must not keep a
    // pointer to it.
    FMemo->FLastScreenCanvas = nullptr;
    canvas->drawImage(QRect(X, Y, image.width(), image.height()), image);
}

// ---------------------------------------------------------------------------
// Painting elsewhere
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DrawResolution(const kesto::platform::Canvas& canvas, int32_t zoom,
                                      int32_t& xres, int32_t& yres) {
    // Zoom 0 stands for 100. The resolution is dpi times zoom times the scale of the canvas
    // mapping: 96 dpi at zoom 50 gives 48, and 96 again if the mapping turns 1000 window units
    // into 2000 viewport units. A window extent of zero leaves the scale at 1, which avoids a
    // division by zero.
    if (zoom == 0) zoom = 100;
    const kesto::platform::Mapping& m = canvas.mapping();
    double sx = 1.0, sy = 1.0;
    if (m.mode == kesto::platform::MapMode::Anisotropic && m.windowExt.width() != 0 &&
        m.windowExt.height() != 0) {
        sx = double(m.viewportExt.width()) / double(m.windowExt.width());
        sy = double(m.viewportExt.height()) / double(m.windowExt.height());
    }
    xres = int32_t(std::lround(double(zoom) * canvas.dpiX() / 100.0 * sx));
    yres = int32_t(std::lround(double(zoom) * canvas.dpiY() / 100.0 * sy));
}

int32_t TWPCustomRtfEdit::Draw(kesto::platform::Canvas* outCanvas, const QRect& R, int32_t zoom,
                               int32_t starty, bool HandlePageBreaks) {
    if (!outCanvas || !FMemo) return -1;
    // Only the left, top and height of the rectangle are passed on; its width limits nothing.
    // Without a canvas or an engine the answer is -1.
    int32_t xres = 0, yres = 0;
    DrawResolution(*outCanvas, zoom, xres, yres);
    return Draw(outCanvas, R.left(), R.top(), R.height(), xres, yres, starty, HandlePageBreaks);
}

int32_t TWPCustomRtfEdit::Draw(kesto::platform::Canvas* outCanvas, int32_t X, int32_t Y, int32_t H,
                               int32_t xres, int32_t yres, int32_t starty, bool HandlePageBreaks) {
    if (!outCanvas || !FMemo) return -1;
    return FMemo->Draw(outCanvas, X, Y, H, xres, yres, starty, HandlePageBreaks);
}

int32_t TWPCustomRtfEdit::PrintBottomPos() const {
    const int32_t res = FMemo->CurrentYPixelsPerInch();
    if (res <= 0) return 0;
    // Pixels to 1/1440 inch: 480 pixels at 96 per inch are 7200. The product is made in 64 bits
    // because it leaves the 32-bit range from about 1.49 million pixels on.
    return int32_t((int64_t(FMemo->_PaintBottomPos) * 1440) / res);
}

TWPPaintModes TWPCustomRtfEdit::PrintPageModes(TPrintPageModes Mode) {
    // Two of the flags work the other way round: leaving out ppmIgnoreSelection shows the
    // selection, and leaving out ppmUseEvents suppresses the watermarks. An empty Mode therefore
    // gives wppShowSelection and wppNoWatermarks.
    TWPPaintModes modes;
    if (Mode.contains(ppmPaintTransparent)) modes.insert(wppWhiteIsTransparent);
    if (!Mode.contains(ppmIgnoreSelection)) modes.insert(wppShowSelection);
    if (Mode.contains(ppmDrawSmallAsBlock)) modes.insert(wppTextAsBlocks);
    if (Mode.contains(ppmPrintFrame)) modes.insert(wppShowMargins);
    if (Mode.contains(ppmForPDFOutput)) modes.insert(wppOutputToPDF);
    if (!Mode.contains(ppmUseEvents)) modes.insert(wppNoWatermarks);
    return modes;
}

bool TWPCustomRtfEdit::PrintPageOnCanvas(kesto::platform::Canvas* toCanvas, const QRect& R,
                                         int32_t Pagenumber, TPrintPageModes Mode,
                                         int32_t przooming) {
    // Page numbers count from zero. The page is checked before the canvas, so a null canvas throws
    // only for a page that exists; PaintPageOnCanvas checks the other way round and throws for a
    // null canvas in any case.
    if (!FMemo || Pagenumber < 0 || Pagenumber >= FMemo->PaintPageCount()) return false;
    if (!toCanvas) throw EWPException(QString::fromLatin1(kMsgCanvasNil));
    const int32_t pw = Mode.contains(ppmStretchWidth) ? R.width() : 0;
    const int32_t ph = Mode.contains(ppmStretchHeight) ? R.height() : 0;
    const int32_t screen = FMemo->ScreenPixelsPerInch > 0 ? FMemo->ScreenPixelsPerInch : 96;
    // The zoom is a percentage of the screen resolution, with 0 meaning 100. At 96 pixels per inch
    // a zoom of 150 gives 144 and one of 33 gives 31, the fraction being cut off.
    const int32_t res =
        przooming == 0 || przooming == 100 ? screen : int32_t(int64_t(screen) * przooming / 100);
    FMemo->PaintRTFPage(Pagenumber, R.left(), R.top(), pw, ph, toCanvas, PrintPageModes(Mode), res,
                        res, -1, -1, TWPRTFEnginePaintPagesModes{wpUseProvidedWidthHeight},
                        nullptr);
    return true;
}

bool TWPCustomRtfEdit::PaintPageOnCanvas(int32_t PaintPageNr, int32_t X, int32_t Y, int32_t pw,
                                         int32_t ph, kesto::platform::Canvas* DestCanvas,
                                         const TWPPaintModes& PaintMode, int32_t DestXRes,
                                         int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                                         TWPRTFEnginePaintPagesModes PaintPageMode) {
    if (!DestCanvas) throw EWPException(QString::fromLatin1(kMsgCanvasNil));
    if (!FMemo || PaintPageNr < 0 || PaintPageNr >= FMemo->PaintPageCount()) return false;
    FMemo->PaintRTFPage(PaintPageNr, X, Y, pw, ph, DestCanvas, PaintMode, DestXRes, DestYRes, ClipY,
                        ClipH, PaintPageMode, nullptr);
    return true;
}

bool TWPCustomRtfEdit::RefreshAniImages() {
    // Paint and DoPaintBuffered set FPaintCanvas just for as long as they run, so a call outside a
    // paint finds no canvas and answers false.
    if (!FMemo || !FPaintCanvas) return false;
    return FMemo->RefreshAniImages(FPaintCanvas, 0, 0);
}

} // namespace verbora
