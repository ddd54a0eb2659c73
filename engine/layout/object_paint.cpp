// Objects placed on a page (images, text boxes, other embedded objects):
// the engine's painting of one object record, and the plain object
// painter installed at start-up, which lets every object draw itself.
#include "engine/layout/object_paint.h"

#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/layout/paint_link.h"
#include "engine/model/border_lines.h"
#include "engine/model/colors_text.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr TColor RedCrossColor = 0x0000FF;

TWPTextObjectPaintModes ObjectModes(TWPPaintModes mode, bool gray) {
    TWPTextObjectPaintModes m;
    if (mode.contains(wppInPaintDesktop)) m.insert(wpPaintObjInEditor);
    if (gray) m.insert(wpPaintObjInInactiveLayer);
    if (mode.contains(wppOutputToPDF)) m.insert(wpPaintObjDestIsPDF);
    if (mode.contains(wppOutputToPrinter)) m.insert(wpPaintObjDestIsPrinter);
    return m;
}

} // namespace

void TWPPaintEngineLink::PaintTextObject(TWPPaintModes PaintMode, double ScaleUnit, int32_t xoff,
                                         int32_t yoff, TWPVirtPage* page,
                                         TWPVirtPageImage& image, const QRect& clip,
                                         Canvas* canvas, bool underLayer, TWPTextObj* selected,
                                         const TWPPaintExtraParams& attr, QPoint pagePos) {
    (void)clip, (void)selected, (void)attr;
    TWPTextObj* obj = image.textobj;
    if (!canvas || !obj || image.Mode.contains(wpImageUnderPage) != underLayer) return;
    const QRect r(image.x + xoff, image.y + yoff, image.w, image.h);
    if (page) obj->SetParentRTFPage(page->RTFPageNr());
    obj->BeforeDisplay(canvas, r);
    TWPPaintFields f = PaintFields();
    const int32_t unit = std::max(1, int32_t(std::lround(ScaleUnit)));
    TWPObject* embedded = obj->ObjRef();
    bool contents = false;
    if (!image.Mode.contains(wpOnlyPositionFrame) && embedded) {
        TWPRTFEngineBasis* engine = PaintMeasureLink().MeasuringEngine();
        if (PaintMode.contains(wppInPaintDesktop) && engine && page) {
            // Where the object shows on the screen, for hit tests.
            const double zoom = double(engine->CurrentZooming());
            const int32_t screen = engine->ScreenPixelsPerInch > 0 ? engine->ScreenPixelsPerInch
                                                                   : 96;
            const int32_t xr = std::max(1, page->XPixelsPerInch());
            const int32_t yr = std::max(1, page->YPixelsPerInch());
            image.screenx = pagePos.x() + int32_t(std::lround(image.x * screen * zoom / xr));
            image.screeny = pagePos.y() + int32_t(std::lround(image.y * screen * zoom / yr));
        }
        embedded->PaintEx(canvas, r, obj, ObjectModes(PaintMode, f.fbPaintInGray),
                          f.FCurrentXPixelsPerInch, f.FCurrentYPixelsPerInch, engine);
        contents = true;
    }
    // A linked picture whose file is missing: a red cross in a frame.
    if (!embedded && !obj->Source().isEmpty()) {
        const QRect inner = r.adjusted(2 * unit, 0, -2 * unit, -unit);
        canvas->setPen(Pen{ColorToQColor(RedCrossColor), unit, PenStyle::Solid});
        canvas->line(inner.topLeft(), inner.bottomRight());
        canvas->line(inner.topRight(), inner.bottomLeft());
        canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        canvas->rectangle(inner.adjusted(-unit, -unit, unit, unit));
    }
    // The selected object: a frame in the highlight colour and the
    // handles of the sizes it may be changed in.
    if (selected == obj && contents && !PaintMode.contains(wppOutputToPrinter) &&
        !PaintMode.contains(wppOutputToPDF)) {
        TWPRTFEngineBasis* engine = PaintMeasureLink().MeasuringEngine();
        const TWPEditOptionsSet eo = engine ? engine->EditOptions() : TWPEditOptionsSet();
        const int32_t screen =
            engine && engine->ScreenPixelsPerInch > 0 ? engine->ScreenPixelsPerInch : 96;
        double zoom = engine ? double(engine->CurrentZooming()) : 1.0;
        if (zoom <= 0) zoom = 1.0;
        int32_t s = std::max(3, 9 * std::max(1, f.FCurrentXPixelsPerInch) / screen);
        if (zoom < 1.0) s = int32_t(s / zoom);
        const int32_t in = std::max(1, f.FCurrentXPixelsPerInch / 60);
        if (obj->Frame().empty()) {
            canvas->setPen(Pen{ColorToQColor(f.FHighLightColor), in, PenStyle::Solid});
            canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
            canvas->rectangle(r);
        }
        const bool sizing = !obj->Mode().contains(wpobjSizingDisabled);
        std::vector<QPoint> handles;
        const int32_t left = r.left(), top = r.top(), right = r.right() - in, bottom = r.bottom() - in;
        const int32_t midX = r.left() + r.width() / 2, midY = r.top() + r.height() / 2;
        if (eo.contains(wpObjectResizingKeepRatio) &&
            (sizing || obj->Mode().contains(wpobjSizingAspectRatio)))
            handles.insert(handles.end(), {{left, top}, {right, top}, {right, bottom},
                                           {left, bottom}});
        if (sizing && eo.contains(wpObjectResizingHeight))
            handles.insert(handles.end(), {{midX, top}, {midX, bottom}});
        if (sizing && eo.contains(wpObjectResizingWidth)) {
            handles.push_back({right, midY});
            if (r.width() > 3 * s) handles.push_back({left, midY});
        }
        for (const QPoint& h : handles)
            canvas->fillRect(QRect(h.x() - s / 2, h.y() - s / 2, s, s), Qt::black);
    }
    if (!obj->Frame().empty() || !contents) {
        TWPTextObjFrames frames = obj->Frame();
        if (frames.empty()) frames.insert(wpframe1pt);
        PaintTextObjFrame(*canvas, r.topLeft(), r.size(), true, 0, f.FCurrentXPixelsPerInch,
                          frames);
    }
}

void DefaultPaintObject(TWPObject* obj, Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo) {
    (void)xres, (void)yres, (void)Memo;
    // Drawn as the object draws itself, stretched into its rectangle.
    if (obj && toCanvas) obj->Paint(toCanvas, BoundCanvas, ParentTxtObj, PaintMode);
}

void InstallDefaultObjectPainter() {
    WPObjectPaintProc() = DefaultPaintObject;
}

void RemoveDefaultObjectPainter() {
    TWPObjectPaintProc& proc = WPObjectPaintProc();
    if (proc && proc.target<decltype(&DefaultPaintObject)>() &&
        *proc.target<decltype(&DefaultPaintObject)>() == &DefaultPaintObject)
        proc = nullptr;
}

} // namespace verbora
