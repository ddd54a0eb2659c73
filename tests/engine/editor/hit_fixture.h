#pragma once
// A painting engine showing a document the standard formatter laid out with
// the fixed-metric device (every character 10 pixels wide, 20 high, base 16
// at 600 dpi). A page is 1200 x 1200 pixels with margins of 300: 60
// characters a line, 30 lines a page. At 100 % zoom a page is 192 desktop
// pixels square with margins of 48.
#include "editor_fixture.h"

#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "engine/layout/page_formatter.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QString>

namespace verbora::testing {

class LayoutUnit {
public:
    LayoutUnit() { VerboraLayoutStartup(); }
    ~LayoutUnit() { VerboraLayoutShutdown(); }
    LayoutUnit(const LayoutUnit&) = delete;
    LayoutUnit& operator=(const LayoutUnit&) = delete;
};

class HitFixture {
public:
    static constexpr int32_t PageTw = 2880;
    static constexpr int32_t MarginTw = 720;

    HitFixture() {
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
        TTextHeader* h = f.doc.Header();
        h->SetPageWidth(PageTw);
        h->SetPageHeight(PageTw);
        h->SetLeftMargin(MarginTw);
        h->SetRightMargin(MarginTw);
        h->SetTopMargin(MarginTw);
        h->SetBottomMargin(MarginTw);
        h->SetMarginHeader(0);
        h->SetMarginFooter(0);
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
    }
    ~HitFixture() {
        f.doc.RTFProps()->_SpecialRefCanvas = nullptr;
        engine.RemoveRTFData();
    }

    TParagraph* AddPar(const QString& text) { return f.AddPar(text); }

    // Lays the body out and arranges the pages for a layout mode and zoom
    // in a window of 600 x 400 pixels.
    void Format(TWPLayoutMode mode = wplayLayout, int32_t zoom = 100) {
        f.body->Reformat();
        engine.SetLayoutMode(mode);
        engine.SetZooming(zoom);
        engine.SetWindowWidth(600);
        engine.SetWindowHeight(400);
        engine.InitializePaintPages();
        engine.ReorderPaintPages();
        // The few small pages leave the desktop smaller than the window,
        // where every scroll offset would be clipped to 0; the scrolling
        // these tests do needs room beyond the pages.
        engine.FDeskWidth = engine.FDeskHeight = ScrollRoom;
    }
    static constexpr int32_t ScrollRoom = 100000;

    // A paragraph of `words` words of four letters, one blank between.
    static QString Words(int words, QChar letter = u'a') {
        QString s;
        for (int i = 0; i < words; ++i) {
            if (i) s += u' ';
            s += QString(4, letter);
        }
        return s;
    }

    const TWPRTFEnginePaintPages& Page(int k) const { return engine._PaintPages[size_t(k)]; }

    // The hit test at a window point; empty result when no page is there.
    struct Hit {
        int32_t page = -1;
        bool result = false;
        TWPRTFDataBlock* block = nullptr;
        TParagraph* par = nullptr;
        int32_t pos = -1;
        TWPFrameBorder border;
        TWPTextObj* obj = nullptr;
        TWPPaintSizerRects sizer = wpSizerNone;
        TWPPageHoverRects* link = nullptr;
    };
    Hit HitAt(int32_t x, int32_t y, TWPRTFPositionAtXYModes modes = {}) {
        const int32_t page = engine.GetPageAtXY(x, y, false, false);
        if (page < 0) return Hit{};
        return HitOnPage(page, x, y, modes, true);
    }
    // The hit test at a point of a paint page: page pixels, or page twips
    // with `twips`.
    Hit HitOnPage(int32_t page, int32_t x, int32_t y, TWPRTFPositionAtXYModes modes = {},
                  bool twips = false) {
        Hit h;
        h.page = page;
        h.result = engine.GetRTFPositionAtXY(page, x, y, h.block, h.par, h.pos, h.border, h.obj,
                                             h.sizer, h.link, twips, modes);
        return h;
    }

    LayoutUnit layout;
    EditorDocFixture f;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFEnginePaint engine;
};

} // namespace verbora::testing
