/*
 * Takes a test from a document to the recorded drawing of one of its pages. Layout() formats the
 * text and writes one record per page into the link, Paint() runs a new painter over that link,
 * and Records() and Texts() read the canvas back. Layout() has to come before Paint(), since the
 * painter gets its pages from those records. The link's public fields are the test's switches and
 * may be changed between two paints without a new layout.
 */
#pragma once
// A page painter over a document laid out by the standard formatter with
// the fixed-metric device (10 pixels a character, base 16 at 600 dpi; page
// 1200 x 1200 pixels, margins 300). The painter reaches the measuring
// engine through a paint link of the test's own that keeps the paint-page
// records; pages are painted onto a recording canvas of the page's size.
#include "formatter_fixture.h"

#include "engine/layout/page_paint.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/numbers.h"

#include <functional>
#include <memory>
#include <vector>

namespace verbora::testing {

// The link borrows the engine and must not outlive it. Settings are split between the two: the
// paint counter, the resolution and the standard text colour are the engine's, the others are
// fields of the link.
class TestPaintLink : public TWPPaintEngineLink {
public:
    explicit TestPaintLink(TestMeasuringEngine& e) : E(e) {}
    TWPMeasureEngineLink& PaintMeasureLink() override { return E; }
    TWPPaintFields PaintFields() override {
        TWPPaintFields f(E.FInPaintRTFPage, PaintInGray, Stretch, E.FCurrentXPixelsPerInch,
                         E.FCurrentYPixelsPerInch);
        f.LayoutMode = LayoutMode;
        f.FStdTextColor = E.FStdTextColor;
        f.FPaperColor = PaperColor;
        f.FHighLightColor = HighLightColor;
        f.FHighLightTextColor = HighLightTextColor;
        f.FGridLinesH = GridH;
        f.FGridLinesV = GridV;
        f._USEWPSAVEDC = OwnSaveDC;
        f._HoverDynamicObject = HoverObject;
        f._HoverDynamicObjectPressed = PressedObject;
        f._FilterPar = FilterPar;
        f.FHideTableBorders = HideTableBorders;
        f._GroupBordersByStyle = GroupByStyle;
        f.ColorGridLines = GridColor;
        f.thisPageMaxHeight = PageMaxHeight;
        return f;
    }
    bool PaintPageRecord(int32_t index, TWPRTFEnginePaintPages& rec) override {
        // The negative index is refused before the conversion to size_t, which would turn it into
        // a huge number. On false, rec is left as it was.
        if (index < 0 || index >= int32_t(Pages.size())) return false;
        rec = Pages[size_t(index)];
        return true;
    }

    bool ObjectClassPaintBefore(TWPTextObj* obj, kesto::platform::Canvas*, const QRect& r, int32_t,
                                int32_t, int32_t, bool& dontFill) override {
        // Without a handler the answer is false and dontFill keeps the caller's value.
        return ClassBefore ? ClassBefore(obj, r, dontFill) : false;
    }
    void ObjectClassPaintAfter(TWPTextObj* obj, kesto::platform::Canvas*, const QRect& r, int32_t,
                               int32_t, int32_t) override {
        if (ClassAfter) ClassAfter(obj, r);
    }

    void AddPopupRect(TWPPopupParagraphObjRect& r) override { Popups.push_back(r); }

    TestMeasuringEngine& E;
    // The in-place popups the lines asked for.
    std::vector<TWPPopupParagraphObjRect> Popups;
    // The text-object class of the test: unset, objects have none.
    std::function<bool(TWPTextObj*, const QRect&, bool&)> ClassBefore;
    std::function<void(TWPTextObj*, const QRect&)> ClassAfter;
    std::vector<TWPRTFEnginePaintPages> Pages;
    bool PaintInGray = false;
    double Stretch = 1.0;
    int32_t LayoutMode = 6;
    TColor PaperColor = 0xFFFFFF;
    TColor HighLightColor = 0xFF0000;
    TColor HighLightTextColor = clNoColor;
    float GridH = 0, GridV = 0;
    bool OwnSaveDC = false;
    const TWPDynamicObject* HoverObject = nullptr;
    const TWPDynamicObject* PressedObject = nullptr;
    // Line borders.
    const TParagraph* FilterPar = nullptr;
    TWPHideTableBordersMode HideTableBorders = wpDontHide;
    bool GroupByStyle = false;
    TColor GridColor = 0;
    int32_t PageMaxHeight = 0;
    // Dynamic objects: what the engine was told.
    void DoFreeNotifyDynamicObject(TWPDynamicObject* Sender) override {
        Freed.push_back(Sender);
        // The link must not go on handing out a pointer to an object that is being freed, so both
        // states are dropped if they name it. The pointers kept in Freed are for comparing only,
        // not for access.
        if (HoverObject == Sender) HoverObject = nullptr;
        if (PressedObject == Sender) PressedObject = nullptr;
    }
    void SetPressedDynamicObject(TWPDynamicObject* obj) override {
        // Hover and pressed state are set together, so passing null clears both.
        HoverObject = PressedObject = obj;
    }
    std::vector<const TWPDynamicObject*> Freed;
};

class PaintFixture : public FormatFixture {
public:
    // The base class has already made the engine and the body by now. The engine is told to show
    // this body, the same text whose pages Layout() records.
    PaintFixture() { engine.SetDisplayedText(body); }

    // Lays the document out and makes one paint-page record per page.
    void Layout(TColor pageColor = 0xFFFFFF) {
        Format();
        // The old records are dropped, so a second Layout() replaces the pages instead of adding
        // to them.
        link.Pages.clear();
        for (int32_t i = 0; i < body->_PageListCount(); ++i) {
            const TWPVirtPage* pg = body->GetAPage(i);
            TWPRTFEnginePaintPages r;
            // Twips become pixels at 96 dpi, not at the 600 dpi of the device: a page of 2880
            // twips gives 2880 * 96 / 1440 = 192. The fields ending in Tw keep the twips.
            auto px = [](int32_t tw) { return kesto::platform::MulDiv(tw, 96, 1440); };
            // Page numbers in the record count from 1, while the index used to ask for a page
            // counts from 0.
            r.RTFPageNr = i + 1;
            r.Color = pageColor;
            r.WidthTw = pg->PageWidth();
            r.HeightTw = pg->PageHeight();
            r.Width = px(pg->PageWidth());
            r.Height = px(pg->PageHeight());
            r.MarginLeft = px(pg->PageMarginLeft());
            r.MarginTop = px(pg->PageMarginTop());
            r.MarginRight = px(pg->PageMarginRight());
            r.MarginBottom = px(pg->PageMarginBottom());
            r.RTFTextHeight = -1;
            link.Pages.push_back(r);
        }
    }

    // The canvas is only borrowed and has to live until the paint is over. Fields not set here
    // keep their defaults, and a test may change the request before painting.
    TWPPagePaintRequest Request(kesto::platform::Canvas* canvas, TWPPaintModes modes = {}) const {
        TWPPagePaintRequest r;
        r.DestCanvas = canvas;
        r.PaintMode = modes;
        r.DestXRes = 600;
        r.DestYRes = 600;
        return r;
    }

    // Paints page `page` at 600 dpi onto a new recording canvas.
    std::unique_ptr<kesto::platform::RecordingCanvas>
    Paint(TWPPaintModes modes = {}, int32_t clipY = -1, int32_t clipH = -1, int32_t page = 0,
          kesto::platform::CanvasOutput output = kesto::platform::CanvasOutput::Raster) {
        auto canvas =
            std::make_unique<kesto::platform::RecordingCanvas>(QSize(1200, 1200), 600, 600, output);
        TWPPagePaintRequest r = Request(canvas.get(), modes);
        r.PaintPageNr = page;
        r.ClipY = clipY;
        r.ClipH = clipH;
        // If the painter throws, the canvas is destroyed with this call, so a test that expects an
        // exception has to bring its own.
        TWPPagePainter(link).PaintRTFPage(r);
        return canvas;
    }

    // The result points into the canvas's own records, in recording order. The canvas must
    // therefore be kept in a variable while the pointers are used; a temporary from Paint() would
    // leave them dangling.
    static std::vector<const kesto::platform::CanvasRecord*>
    Records(const kesto::platform::RecordingCanvas& c, kesto::platform::CanvasOp op) {
        std::vector<const kesto::platform::CanvasRecord*> out;
        for (const kesto::platform::CanvasRecord& r : c.records())
            if (r.op == op) out.push_back(&r);
        return out;
    }
    // The texts written, joined by "|".
    static QString Texts(const kesto::platform::RecordingCanvas& c) {
        QStringList out;
        for (const auto* r : Records(c, kesto::platform::CanvasOp::Text))
            out << r->placed().run.text;
        return out.join('|');
    }

    // The engine belongs to the base class, which is built before this member and destroyed after
    // it, so the reference inside the link holds for the link's whole life.
    TestPaintLink link{engine};
};

} // namespace verbora::testing
