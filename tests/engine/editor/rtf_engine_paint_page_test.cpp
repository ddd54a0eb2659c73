// The paint engine paints its paint pages through the layout's page
// painter: lock and counter around the paint, its own fields read.
#include "editor_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

// A document of two short lines, formatted and ready to paint. Lengths are 1440 to the inch, so at
// 600 dpi the page is 2880 * 600 / 1440 = 1200 pixels wide and high, and each margin of 720 is 300
// pixels. The order matters: the layout is started first, the text is formatted next, and the
// paint pages are set up last from the formatted result.
struct PaintPageSetup {
    PaintPageSetup() {
        VerboraLayoutStartup();
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
        f.doc.Header()->SetPageWidth(2880);
        f.doc.Header()->SetPageHeight(2880);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                         &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
            (f.doc.Header()->*set)(720);
        f.AddPar(QStringLiteral("Erste Zeile"));
        f.AddPar(QStringLiteral("Zweite Zeile"));
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
        engine.SetPaperColor(0xFFFFFF);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
    }
    // The engine lets go of the document before the layout is shut down, while the document and
    // the device still exist; the members are destroyed only after this body.
    ~PaintPageSetup() {
        engine.RemoveRTFData();
        VerboraLayoutShutdown();
    }
    testing::EditingEngineUnit unit;
    testing::EditorDocFixture f;
    kesto::platform::FixedMetricMeasureDevice device;
    testing::LockProbe engine;
};

TEST(RtfEnginePaintPage, PaintsTheLinesOfItsPaintPage) {
    PaintPageSetup s;
    ASSERT_GE(s.engine.PaintPageCount(), 1);
    RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
    // Formatting in the setup may already have taken the lock, so the test counts from here and
    // expects one more for the whole page.
    const int locks = s.engine.Locks;
    s.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 600, 600, -1, -1, {}, nullptr);
    QStringList texts;
    for (const auto& r : canvas.records())
        if (r.op == CanvasOp::Text) texts << r.placed().run.text;
    EXPECT_EQ(texts.join('|'), QStringLiteral("Erste Zeile|Zweite Zeile"));
    EXPECT_EQ(s.engine.Locks, locks + 1);
    EXPECT_EQ(s.engine.Unlocks, s.engine.Locks);
    EXPECT_EQ(s.engine.FInPaintRTFPage, 0);
    EXPECT_FALSE(testing::EngineLockHeldElsewhere());
    // The page's lines report how far down they were painted.
    EXPECT_GT(s.engine._PaintBottomPos, 300);
}

// Tries the index just before the first page and the one just after the last. Nothing may reach
// the canvas, and the paint counter and the lock must be left as for a normal paint.
TEST(RtfEnginePaintPage, IndexOutsideTheListPaintsNothing) {
    PaintPageSetup s;
    for (int32_t index : {-1, s.engine.PaintPageCount()}) {
        RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
        s.engine.PaintRTFPage(index, 0, 0, 0, 0, &canvas, {}, 600, 600, -1, -1, {}, nullptr);
        EXPECT_TRUE(canvas.records().empty()) << index;
        EXPECT_EQ(s.engine.FInPaintRTFPage, 0);
        EXPECT_EQ(s.engine.Unlocks, s.engine.Locks);
    }
}

TEST(RtfEnginePaintPage, InnerMeasuringDoesNotLockAgain) {
    PaintPageSetup s;
    // A paragraph measured while its page paints (the prepare event asks
    // for it) runs under the page paint's lock.
    TParagraph* p = s.f.body->FirstPar();
    // The flag asks for the prepare event; painting the page calls the handler and clears the
    // flag.
    p->prop.insert(paprNeedPreparePaintEvent);
    // Starts at -1, so the 0 expected at the end shows both that the handler ran and that
    // measuring inside it took no further lock.
    int locksInside = -1;
    s.engine.OnPrepareParForPaint = [&](void*, TWPRTFEngineBasis*, TWPRTFDataBlock* block,
                                        TParagraph* par) {
        const int before = s.engine.Locks;
        s.engine.InitializePar(block, par, 0, par->CharCount);
        locksInside = s.engine.Locks - before;
    };
    RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
    s.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 600, 600, -1, -1, {}, nullptr);
    EXPECT_EQ(locksInside, 0);
    EXPECT_FALSE(p->prop.contains(paprNeedPreparePaintEvent));
}

} // namespace
} // namespace verbora
