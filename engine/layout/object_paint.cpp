// Objects placed on a page (images, text boxes, other embedded objects):
// the engine's painting of one object record, and the plain object
// painter installed at start-up, which lets every object draw itself.
#include "engine/layout/object_paint.h"

#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/layout/paint_link.h"
#include "engine/layout/rotate_scale_bitmap.h"
#include "engine/layout/text_measure.h"
#include "engine/model/border_lines.h"
#include "engine/model/colors_text.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// A TColor holds red in its low byte and blue in its high one, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr TColor kRedCrossColor = 0x0000FF;
constexpr TColor kAnchorSelectedColor = 0xFF0000; // blue
// The side of a handle in screen pixels; PaintTextObject converts it to the resolution of the
// paint.
constexpr int32_t kHandleScreenPixels = 9;
// Objects this tall (twips) or taller are drawn as they are: a smoothed
// copy would cost too much memory.
constexpr int32_t kTallObjectTwips = 10 * 1440;
// Both sides of an unrotated object's contents must stay below this (twips) to be smoothed; a
// rotated object is exempt.
constexpr int32_t kSmoothMaxTwips = 10000;
// The handles, numbered clockwise from the top-left corner as the engine's
// hit test reads them; slot 0 stays unused.
enum : int32_t {
    kHandleTopLeft = 1,
    kHandleTop,
    kHandleTopRight,
    kHandleRight,
    kHandleBottomRight,
    kHandleBottom,
    kHandleBottomLeft,
    kHandleLeft,
    // Comes out as 9, the length the handle list needs so that indexes 1 to 8 are valid.
    kHandleSlots,
};

// Translates the modes of a page paint into those an object is painted with. wpPaintObjInEditor
// comes from desktop painting alone, and DefaultPaintObject smooths nothing without it.
TWPTextObjectPaintModes ObjectModes(TWPPaintModes mode, bool gray, bool label) {
    TWPTextObjectPaintModes m;
    if (mode.contains(wppInPaintDesktop)) m.insert(wpPaintObjInEditor);
    if (gray) m.insert(wpPaintObjInInactiveLayer);
    if (mode.contains(wppOutputToPDF)) m.insert(wpPaintObjDestIsPDF);
    if (mode.contains(wppOutputToPrinter)) m.insert(wpPaintObjDestIsPrinter);
    if (label) m.insert(wpPaintObjInRTFLabel);
    return m;
}

bool IsMetafileObject(const TWPObject* o) {
    const QString ext = o->CurrentExt().toUpper();
    return ext == QLatin1String("EMF") || ext == QLatin1String("WMF");
}

// The paint page a laid-out page is shown on: the record of the page's
// number in its block; the number itself when no record shows it.
int32_t PaintPageOf(TWPPaintEngineLink& link, const TWPVirtPage* page) {
    // Without a page the result is -1, which matches no record index.
    if (!page) return -1;
    TWPRTFEnginePaintPages rec;
    // The records end where PaintPageRecord returns false. They count pages from 1 while RTFPageNr
    // counts from 0, so a page with RTFPageNr 4 is looked up as 5; the first match wins.
    for (int32_t i = 0; link.PaintPageRecord(i, rec); ++i)
        if (rec.RTFPageNr == page->RTFPageNr() + 1) return i;
    return page->RTFPageNr();
}

// The pin and the dotted line that tie a floating object to its anchor.
void PaintObjectAnchor(Canvas& canvas, const QRect& r, QPoint anchor, int32_t unit, bool selected) {
    const QColor color = ColorToQColor(selected ? kAnchorSelectedColor : clBtnShadow);
    canvas.save();
    canvas.setBackgroundMode(kesto::platform::BackgroundMode::Opaque);
    canvas.setBrush(Brush{Qt::white, BrushStyle::Solid});
    canvas.setPen(Pen{color, 0, PenStyle::Dot});
    // Taken as x plus width because QRect::right() is one pixel less.
    const int32_t right = r.x() + r.width();
    // The line runs level from the anchor to one side of the object and from there to its top-left
    // corner. For an object from 100 to 150, an anchor at 200 uses side 150, and one at 120 or at
    // 50 uses side 100.
    const int32_t edge = anchor.x() > right ? right : r.x();
    canvas.line(anchor, QPoint(edge, anchor.y()));
    canvas.line(QPoint(edge, anchor.y()), r.topLeft());
    // The pin is a slanted needle with a filled round head. With unit 1 and the anchor at (100,
    // 200) the needle goes from (99, 201) to (105, 190), and the head lies between (102, 186) and
    // (109, 193).
    canvas.setPen(Pen{color, 2 * unit, PenStyle::Solid});
    canvas.line(QPoint(anchor.x() - unit, anchor.y() + unit),
                QPoint(anchor.x() + 5 * unit, anchor.y() - 10 * unit));
    canvas.setPen(Pen{color, 0, PenStyle::Solid});
    canvas.setBrush(Brush{color, BrushStyle::Solid});
    canvas.ellipse(QRect(QPoint(anchor.x() + 2 * unit, anchor.y() - 14 * unit),
                         QPoint(anchor.x() + 9 * unit, anchor.y() - 7 * unit)));
    canvas.restore();
}

} // namespace

// Draws one handle and notes its place for the hit test. The index must be one of the handle
// constants, because only kHandleSlots entries are sure to exist.
void TWPPaintEngineLink::PaintSizerHandle(Canvas* canvas, int32_t index, const QRect& handle,
                                          int32_t paintPage, bool inactive, int32_t xoff,
                                          int32_t yoff) {
    canvas->fillRect(handle, Qt::black);
    // An inactive handle is still visible but never recorded, so it cannot be found as a handle
    // through the records.
    if (inactive) return;
    const TWPObjectHitRecords hits = ObjectHitRecords();
    if (!hits.SizerRects || !hits.SizerRectsOnPage) return;
    // The list describes the handles of one paint page. The first handle of another page empties
    // all slots, so rectangles of the earlier page do not linger.
    if (*hits.SizerRectsOnPage != paintPage) {
        hits.SizerRects->assign(size_t(kHandleSlots), QRect());
        *hits.SizerRectsOnPage = paintPage;
    }
    // On the same page the list is only lengthened, which keeps the handles already noted.
    if (int32_t(hits.SizerRects->size()) < kHandleSlots) hits.SizerRects->resize(kHandleSlots);
    // Hit tests work in page pixels.
    (*hits.SizerRects)[size_t(index)] = handle.translated(-xoff, -yoff);
}

void TWPPaintEngineLink::PaintTextObject(TWPPaintModes PaintMode, double ScaleUnit, int32_t xoff,
                                         int32_t yoff, TWPVirtPage* page, TWPVirtPageImage& image,
                                         const QRect& clip, Canvas* canvas, bool underLayer,
                                         TWPTextObj* selected, const TWPPaintExtraParams& attr,
                                         QPoint pagePos) {
    (void)clip;
    TWPTextObj* obj = image.textobj;
    // An object is painted only in the pass for its own layer, so a page with objects under and
    // over the text needs one call with underLayer true and one with it false.
    if (!canvas || !obj || image.Mode.contains(wpImageUnderPage) != underLayer) return;
    const QRect r(image.x + xoff, image.y + yoff, image.w, image.h);
    TWPRTFEngineBasis* engine = PaintMeasureLink().MeasuringEngine();
    const bool desktop = PaintMode.contains(wppInPaintDesktop);
    // Zoom counts only on the desktop; the guard below turns zero or negative values into 1
    // because the handle size is divided by it.
    double zoom = desktop && engine ? double(engine->CurrentZooming()) : 1.0;
    if (zoom <= 0) zoom = 1.0;
    // The page number is set first so that the object already has it when BeforeDisplay runs.
    if (page) obj->SetParentRTFPage(page->RTFPageNr());
    obj->BeforeDisplay(canvas, r);

    TWPPaintFields f = PaintFields();
    // The thickness unit never drops below one pixel: a ScaleUnit of 0.3 rounds to 0 and becomes
    // 1, while 2.6 becomes 3.
    const int32_t unit = std::max(1, int32_t(std::lround(ScaleUnit)));
    const TWPTextObjectPaintModes modes = ObjectModes(PaintMode, f.fbPaintInGray, f._IsRTFLabel);
    TWPObject* embedded = obj->ObjRef();

    // Starts with contents and frame. The cross is added only for an image that names a source but
    // has no embedded object.
    TWPTextObjectPaintResult todo{wpObjPaintContents, wpObjPaintFrame};
    if (selected == obj) todo.insert(wpobjPaintSelection);
    if (!embedded && !obj->Source().isEmpty() && obj->ObjType() == wpobjImage)
        todo.insert(wpobjPaintRedCross);
    // The handler can change what is painted. wpobjSizerRectsAreInactive, tested further down, is
    // not set in this method, so it can come only from here.
    if (FOnTextObjectPaint) {
        void* sender = f._EditBox ? f._EditBox : static_cast<void*>(engine);
        FOnTextObjectPaint(sender, obj, canvas, f.FCurrentXPixelsPerInch, f.FCurrentYPixelsPerInch,
                           r.x(), r.y(), r.width(), r.height(), r.height(), page, modes, attr,
                           todo);
    }

    // Without an engine the option sets are empty. Every handle and outline below asks for an edit
    // option, so nothing of the selection is drawn then.
    const TWPViewOptions vo = engine ? engine->ViewOptions() : TWPViewOptions();
    const TWPViewOptionsEx vx = engine ? engine->ViewOptionsEx() : TWPViewOptionsEx();
    const TWPEditOptionsSet eo = engine ? engine->EditOptions() : TWPEditOptionsSet();

    // Stays false when there is no embedded object, the handler dropped the contents, or the
    // record shows only a position frame. The frame step then draws a substitute.
    bool contents = false;
    if (todo.contains(wpObjPaintContents) && !image.Mode.contains(wpOnlyPositionFrame) &&
        embedded) {
        // The anchor of an object placed relative to its paragraph or page.
        const bool isTextBox = embedded->ClassName() == QLatin1String(WPTextBoxClassName);
        const bool wantsAnchor = (selected == obj && eo.contains(wpObjectSelecting)) ||
                                 (isTextBox ? vx.contains(wpAlwaysDrawTextboxAnchors)
                                            : vx.contains(wpAlwaysDrawImageAnchors));
        // An anchor is drawn only on the page it lies on, since AnchorX and AnchorY are positions
        // on that page. A record without an anchor page counts as being on this one.
        if (obj->PositionMode() != wpotChar && PaintMode.contains(wppShowSymbolsOptional) &&
            !vo.contains(wpDontDrawObjectAnchors) && wantsAnchor &&
            !obj->Mode().contains(wpobjLockedPos) &&
            (!image.AnchorPage || image.AnchorPage == page))
            PaintObjectAnchor(*canvas, r, QPoint(image.AnchorX + xoff, image.AnchorY + yoff), unit,
                              selected == obj);
        if (PaintMode.contains(wppPaintAllParBackground) && IsMetafileObject(embedded))
            FillRectFlush(*canvas, r);
        if (desktop && engine && page) {
            // Where the object shows on the screen, for hit tests.
            const int32_t screen =
                engine->ScreenPixelsPerInch > 0 ? engine->ScreenPixelsPerInch : 96;
            const int32_t xr = std::max(1, page->XPixelsPerInch());
            const int32_t yr = std::max(1, page->YPixelsPerInch());
            // Page pixels become screen pixels: x 300 on a 600 dpi page, with a 96 dpi screen and
            // zoom 1.5, gives 300 * 96 * 1.5 / 600 = 72, added to the page's own position.
            image.screenx = pagePos.x() + int32_t(std::lround(image.x * screen * zoom / xr));
            image.screeny = pagePos.y() + int32_t(std::lround(image.y * screen * zoom / yr));
            // The list holds plain pointers to the image records, so a record must not go away
            // while it is listed. The search keeps a repaint from adding it twice.
            if (std::vector<TWPVirtPageImage*>* list = ObjectHitRecords().DesktopImages)
                if (std::find(list->begin(), list->end(), &image) == list->end())
                    list->push_back(&image);
        }
        {
            // The lock lasts to the end of this block and so covers both the attribute setup and
            // the object's painting.
            TWPMeasureLock lock(&PaintMeasureLink(), f.FInPaintRTFPage);
            if (TParagraph* par = obj->ParentPar()) {
                TWPPaintExtraParams extra;
                // Gives the canvas the character attributes at the object's place in its
                // paragraph, so an object that draws text starts from them.
                TWPTextMeasure(PaintMeasureLink())
                    .SetCanvasAttr(par, obj->ParentPosInPar(), canvas, false, !desktop, extra,
                                   nullptr, false, false, 0);
            }
            embedded->PaintEx(canvas, r, obj, modes, f.FCurrentXPixelsPerInch,
                              f.FCurrentYPixelsPerInch, engine);
        }
        contents = true;
    }

    // A linked picture whose file is missing: a red cross in a frame.
    if (todo.contains(wpobjPaintRedCross)) {
        // With unit 1, a rectangle at (10, 10) of 100 by 50 gives corners (12, 10) and (108, 59);
        // the box around the cross is one unit larger on each side.
        const QRect inner(QPoint(r.x() + 2 * unit, r.y()),
                          QPoint(r.x() + r.width() - 2 * unit, r.y() + r.height() - unit));
        canvas->setPen(Pen{ColorToQColor(kRedCrossColor), unit, PenStyle::Solid});
        canvas->line(inner.topLeft(), inner.bottomRight());
        canvas->line(inner.topRight(), inner.bottomLeft());
        canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        canvas->rectangle(inner.adjusted(-unit, -unit, unit, unit));
    }

    // The frame: the object's own frame kinds, or a plain one where the
    // contents could not be painted.
    if (todo.contains(wpObjPaintFrame) && (!obj->Frame().empty() || !contents)) {
        // An empty frame set gets this far only when no contents were painted; wpframe1pt then
        // marks the object's place.
        TWPTextObjFrames frames = obj->Frame();
        if (frames.empty()) frames.insert(wpframe1pt);
        PaintTextObjFrame(*canvas, r.topLeft(), r.size(), true, GetObjFrameColor(obj, 0),
                          f.FCurrentXPixelsPerInch, frames);
    }

    // The selected object: the handles of the sizes it may be changed in,
    // and with object selection a marked outline.
    if (todo.contains(wpobjPaintSelection) && selected == obj &&
        !PaintMode.contains(wppOutputToPrinter) && !PaintMode.contains(wppOutputToPDF)) {
        const int32_t screen =
            engine && engine->ScreenPixelsPerInch > 0 ? engine->ScreenPixelsPerInch : 96;
        // At 600 dpi on a 96 dpi screen this gives 9 * 600 / 96, about 56 pixels.
        int32_t s =
            std::max(1, kesto::platform::MulDiv(kHandleScreenPixels,
                                                std::max(1, f.FCurrentXPixelsPerInch), screen));
        // Zooming out would shrink the handles on the screen, so they grow to match: 56 at zoom
        // 0.5 becomes 112. Zooming in leaves the size alone.
        if (zoom < 1.0) s = int32_t(s / zoom);
        // A sixtieth of an inch, 10 pixels at 600 dpi. It pulls the right and bottom handles
        // inward and is also the width of the outline.
        const int32_t in = std::max(1, f.FCurrentXPixelsPerInch / 60);
        const bool sizing = !obj->Mode().contains(wpobjSizingDisabled);
        const int32_t left = r.x(), top = r.y();
        const int32_t right = r.x() + r.width() - in, bottom = r.y() + r.height() - in;
        const int32_t midX = r.x() + r.width() / 2, midY = r.y() + r.height() / 2;
        std::vector<std::pair<int32_t, QPoint>> handles;
        // The corners keep the ratio, so an object with sizing disabled still gets them if it
        // allows aspect-ratio sizing. The side handles below need full sizing.
        if (eo.contains(wpObjectResizingKeepRatio) &&
            (sizing || obj->Mode().contains(wpobjSizingAspectRatio)))
            handles.insert(handles.end(), {{kHandleTopLeft, {left, top}},
                                           {kHandleTopRight, {right, top}},
                                           {kHandleBottomLeft, {left, bottom}},
                                           {kHandleBottomRight, {right, bottom}}});
        if (sizing && eo.contains(wpObjectResizingHeight))
            handles.insert(handles.end(),
                           {{kHandleTop, {midX, top}}, {kHandleBottom, {midX, bottom}}});
        if (sizing && eo.contains(wpObjectResizingWidth)) {
            handles.push_back({kHandleRight, {right, midY}});
            // A narrow object keeps only the right handle: with handles of 9 pixels the left one
            // needs a width of at least 28.
            if (r.width() > 3 * s) handles.push_back({kHandleLeft, {left, midY}});
        }
        const int32_t paintPage = PaintPageOf(*this, page);
        const bool inactive = todo.contains(wpobjSizerRectsAreInactive);
        // Each handle is centred on its point: size 9 at x 100 covers 96 to 104.
        for (const auto& [index, at] : handles)
            PaintSizerHandle(canvas, index, QRect(at.x() - s / 2, at.y() - s / 2, s, s), paintPage,
                             inactive, xoff, yoff);
        // An object with a frame of its own gets no outline, only handles.
        if (eo.contains(wpObjectSelecting) && obj->Frame().empty()) {
            const QRect shifted = r.translated(image.Offset(), image.Offset());
            canvas->focusRect(shifted.adjusted(-1, -1, 1, 1));
            canvas->focusRect(shifted);
            canvas->setPen(Pen{ColorToQColor(f.FHighLightColor), in, PenStyle::Solid});
            canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
            canvas->rectangle(r);
        }
    }
    // The canvas font style is left as it was before the object.
    kesto::platform::Font font = canvas->font();
    // Setting the paragraph attributes may have switched these styles on. Only the four flags are
    // cleared; the other font settings stay as they are.
    font.bold = font.italic = font.underline = font.strikeOut = false;
    canvas->setFont(font);
}

// Paints an object straight into its rectangle, or, for screen painting with automatic
// optimisation, in device pixels where it can be smoothed and turned. Whatever the device part
// leaves undone is painted directly at the end.
void DefaultPaintObject(TWPObject* obj, Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo) {
    (void)xres, (void)yres;
    if (!obj || !toCanvas) return;
    // Normalized because a mapping that flips an axis would give a negative width or height, which
    // would count as empty.
    const QRect dev = toCanvas->toDevice(BoundCanvas).normalized();
    if (dev.isEmpty() || PaintMode.contains(wpPaintObjInRTFLabel) ||
        !obj->PaintOptions().contains(wpPaintObj_AutoScreenOptimation) ||
        !PaintMode.contains(wpPaintObjInEditor) || obj->HeightTW() >= kTallObjectTwips) {
        obj->Paint(toCanvas, BoundCanvas, ParentTxtObj, PaintMode);
        return;
    }
    const int32_t dw = dev.width(), dh = dev.height();
    const QRect whole(0, 0, dw, dh);
    toCanvas->save();
    // Device pixels with the origin at the rectangle's corner.
    toCanvas->setWorldTransform(QTransform());
    kesto::platform::Mapping m;
    m.viewportOrg = dev.topLeft();
    toCanvas->setMapping(m);
    const int32_t rotation = obj->Rotation();
    bool done = false;
    // The smoothed copy further down has a white ground, which would cover what lies behind a
    // transparent object, so an unrotated one is painted directly.
    if (obj->Transparent() && rotation == 0) {
        obj->Paint(toCanvas, whole, ParentTxtObj, PaintMode);
        done = true;
    }
    if (!done) {
        int32_t cwTw = 0, chTw = 0;
        obj->GetContentsWH(cwTw, chTw, true);
        const int32_t dpiX = std::max(1, toCanvas->dpiX()), dpiY = std::max(1, toCanvas->dpiY());
        // Twips to device pixels, 1440 to the inch: 2880 twips at 96 dpi are 192 pixels.
        const int32_t cw = kesto::platform::MulDiv(cwTw, dpiX, 1440);
        const int32_t ch = kesto::platform::MulDiv(chTw, dpiY, 1440);
        double scale = 1.0;
        // The larger ratio wins: contents of 192 by 100 in a rectangle of 384 by 150 give max(2.0,
        // 1.5) = 2.0. Contents without a size keep 1.0 and are painted directly.
        if (cw > 0 && ch > 0) scale = std::max(double(dw) / cw, double(dh) / ch);
        double zoom = Memo ? double(Memo->CurrentZooming()) : 1.0;
        const bool animated = obj->IsAnimated();
        const bool noSmoothing =
            Memo && Memo->ViewOptionsEx().contains(wpDisableAutomaticImageAntialiasing);
        // Rotation always asks for the smoothed way. Otherwise the object must allow it, and
        // either the zoom differs from 1 or both sides differ from the device size; a mismatch in
        // one direction is not enough.
        const bool wantSmooth =
            rotation != 0 || (obj->PaintOptions().contains(wpPaintObj_AutoAntialias) &&
                              (std::fabs(zoom - 1.0) > 1e-6 || (cw != dw && ch != dh)));
        if (animated) {
            // An engine with its own double buffer refreshes the frames of
            // animated objects from its draw rectangles; an object belongs
            // to one engine at a time.
            if (Memo && Memo->ViewOptions().contains(wpUseOwnDoubleBuffer)) {
                // The old host must let go of the object before the new rectangle is added, or two
                // engines would refresh it.
                if (TWPObjectDrawHost* before = obj->UsedInMemo()) before->RemoveDrawRect(obj);
                auto rect = std::make_unique<TWPDrawRect>();
                // The caller's coordinates are stored, not the device rectangle, because the
                // device mapping ends with the restore below.
                rect->r = BoundCanvas;
                rect->Canvas = toCanvas;
                Memo->AddDrawRect(std::move(rect), obj);
            }
            obj->Paint(toCanvas, whole, ParentTxtObj, PaintMode);
            done = true;
        } else if (!noSmoothing && wantSmooth && cwTw > 1440 && chTw > 1440 &&
                   ((cwTw < kSmoothMaxTwips && chTw < kSmoothMaxTwips) || rotation != 0) &&
                   cw > 0 && ch > 0) {
            // The object unrotated at its contents size, then turned and
            // scaled with bilinear sampling.
            QImage plain(cw, ch, QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so what the object does not cover must be filled
            // first.
            plain.fill(Qt::white);
            {
                // The inner block ends this canvas before the image is read.
                kesto::platform::PainterCanvas pc(plain, dpiX, dpiY);
                obj->Paint(&pc, QRect(0, 0, cw, ch), ParentTxtObj, PaintMode);
            }
            // A scale within one percent of 1, such as 1.006, is taken as 1 to avoid a needless
            // resampling.
            if (std::fabs(scale - 1.0) < 0.01) scale = 1.0;
            QImage turned;
            RotateScaleBitmap(plain, turned, 0xFFFFFF, 1, scale, rotation);
            const int32_t tw = turned.width(), th = turned.height();
            if (tw > 0 && th > 0) {
                // A quarter turn swaps the sides. A turned image of 100 by 200 in a rectangle of
                // 200 by 100 is fitted by 0.5 to 50 by 100 and placed at x 75.
                if (rotation == 90 || rotation == 270) {
                    // Fitted with its aspect ratio kept, centred.
                    const double fit = std::min(double(dw) / tw, double(dh) / th);
                    const int32_t fw = int32_t(std::lround(tw * fit));
                    const int32_t fh = int32_t(std::lround(th * fit));
                    toCanvas->drawImage(QRect((dw - fw) / 2, (dh - fh) / 2, fw, fh), turned);
                } else if (std::abs(tw - dw) <= 1 && std::abs(th - dh) <= 1) {
                    // A difference of one pixel comes from rounding; drawing at the image's own
                    // size avoids blurring it by a stretch.
                    toCanvas->drawImage(QRect(0, 0, tw, th), turned);
                } else {
                    toCanvas->drawImage(whole, turned);
                }
            }
            done = true;
        } else if (scale == 1.0) {
            obj->Paint(toCanvas, whole, ParentTxtObj, PaintMode);
            done = true;
        }
    }
    toCanvas->restore();
    // Reached by scaled objects that were not smoothed. It must follow the restore, since
    // BoundCanvas is in the caller's coordinates.
    if (!done) obj->Paint(toCanvas, BoundCanvas, ParentTxtObj, PaintMode);
}

void FillRectFlush(Canvas& canvas, const QRect& r) {
    canvas.fillRect(r);
}

void DrawGridLine(Canvas& canvas, QPoint from, QPoint to, TColor color) {
    canvas.setPen(Pen{ColorToQColor(color), 0, PenStyle::Solid, kesto::platform::PenMode::Mask});
    canvas.line(from, to);
    // Only the mode goes back to Copy, so later lines are not mixed with the ground; the grid
    // colour and width stay in the pen.
    Pen pen = canvas.pen();
    pen.mode = kesto::platform::PenMode::Copy;
    canvas.setPen(pen);
}

void InstallDefaultObjectPainter() {
    // The painter sits in one shared slot, so this replaces whichever painter was there.
    WPObjectPaintProc() = DefaultPaintObject;
}

void RemoveDefaultObjectPainter() {
    TWPObjectPaintProc& proc = WPObjectPaintProc();
    // The slot is cleared only while it still holds this painter; one installed later stays. The
    // first test is needed because target() returns null for another callable type, the second
    // because a different function may have the same type.
    if (proc && proc.target<decltype(&DefaultPaintObject)>() &&
        *proc.target<decltype(&DefaultPaintObject)>() == &DefaultPaintObject)
        proc = nullptr;
}

} // namespace verbora
