// The engine's lookup of the dynamic objects on a page and its memory of
// the hovered and pressed one.
#include "editor_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

// The probe points separate the owner filter from the geometry. A box counts for an engine when
// its Owner is that engine or null; a box of another engine is passed over even where the point
// lies inside it.
TEST(RtfEngineDynamicObjects, FindDynamicObjectHitsObjectsOfThisEngineOrNone) {
    testing::EditingEngineUnit unit;
    TWPRTFEnginePaint engine, other;
    TWPVirtPage page(nullptr);
    auto add = [&](const void* owner, int32_t x, int32_t y, int32_t x1, int32_t y1) {
        auto o = std::make_unique<TWPDynamicObject>();
        o->Owner = owner;
        o->X = x;
        o->Y = y;
        o->X1 = x1;
        o->Y1 = y1;
        return page.AddDynamicObject(std::move(o));
    };
    // This box overlaps ours from 50 to 100 in both directions and is added first, so the probe at
    // (60, 60) shows that an earlier object of another engine does not hide ours.
    TWPDynamicObject* foreign = add(&other, 0, 0, 100, 100);
    TWPDynamicObject* mine = add(&engine, 50, 50, 150, 150);
    TWPDynamicObject* anyones = add(nullptr, 200, 200, 300, 300);
    struct Case {
        const char* what;
        int32_t x, y;
        TWPDynamicObject* expected;
    } cases[] = {
        {"under another engine's only", 20, 20, nullptr},
        {"over both: ours", 60, 60, mine},
        {"left and right edges count", 50, 100, mine},
        {"right edge", 150, 100, mine},
        {"top edge does not", 100, 50, nullptr},
        {"bottom edge does not", 100, 150, nullptr},
        {"an object of no engine", 250, 250, anyones},
        {"nothing", 400, 400, nullptr},
    };
    // Horizontally the bounds are inclusive, vertically exclusive: x = 50 and x = 150 hit our box,
    // y = 50 and y = 150 miss it. The point (100, 50) also lies in the foreign box, which still
    // yields nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine.FindDynamicObject(c.x, c.y, &page), c.expected);
    }
    EXPECT_EQ(other.FindDynamicObject(20, 20, &page), foreign);
    EXPECT_EQ(engine.FindDynamicObject(60, 60, nullptr), nullptr);
}

// The callback given to the constructor runs when the object is freed, and
// DoFreeNotifyDynamicObject then clears the remembered pointer that names this object. Without it
// the engine would keep a dangling pointer.
TEST(RtfEngineDynamicObjects, AFreedObjectIsNeitherHoveredNorPressed) {
    testing::EditingEngineUnit unit;
    TWPRTFEnginePaint engine;
    TWPVirtPage page(nullptr);
    auto notify = [&engine](TWPDynamicObject* s) { engine.DoFreeNotifyDynamicObject(s); };
    TWPDynamicObject* a = page.AddDynamicObject(std::make_unique<TWPDynamicObject>(notify));
    a->Owner = &engine;
    TWPDynamicObject* b = page.AddDynamicObject(std::make_unique<TWPDynamicObject>(notify));
    b->Owner = nullptr;
    engine._HoverDynamicObject = a;
    engine._HoverDynamicObjectPressed = b;
    // Passing the engine limits the call to objects it owns. The Owner of b is null, so b survives
    // here and goes with the later call.
    page.FreeDynamicObject(&engine, false, false); // a only
    EXPECT_EQ(engine._HoverDynamicObject, nullptr);
    EXPECT_EQ(engine._HoverDynamicObjectPressed, b);
    page.FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(engine._HoverDynamicObjectPressed, nullptr);
}

// Markers the page painter places tell their engine when they go: the
// hovered and pressed marker is forgotten when the page frees it, and a
// marker that outlives its engine calls nobody.
TEST(RtfEngineDynamicObjects, PaintedMarkersTellTheirEngineWhenFreed) {
    testing::EditingEngineUnit unit;
    // Declared before the fixture, this guard is destroyed after it, so the layout is still
    // started while the document is torn down, also when an ASSERT returns early.
    struct Layout {
        Layout() { VerboraLayoutStartup(); }
        ~Layout() { VerboraLayoutShutdown(); }
    } layout;
    testing::EditorDocFixture f;
    kesto::platform::FixedMetricMeasureDevice device;
    f.doc.RTFProps()->FXPixelsPerInchCache = 600;
    f.doc.RTFProps()->FYPixelsPerInchCache = 600;
    f.doc.RTFProps()->_SpecialRefCanvas = &device;
    TParagraph* p = f.AddPar(QStringLiteral("Markierung"));
    {
        // The engine gets a block of its own so that it dies while the page and its markers live
        // on in the fixture.
        auto engine = std::make_unique<TWPRTFEnginePaint>();
        engine->SetRTFDataOrProps(&f.doc, nullptr);
        engine->SetDisplayedText(f.body);
        engine->ReformatAll(true, false);
        engine->InitializePaintPages();
        engine->SetViewOptionsEx({wppInteractiveCursor});
        f.cur->active_paragraph = p;
        f.cur->active_posinpar = 2;
        kesto::platform::RecordingCanvas canvas(QSize(2000, 2000), 600, 600);
        engine->PaintRTFPage(0, 0, 0, 0, 0, &canvas, {wppInPaintDesktop}, 600, 600, -1, -1, {},
                             nullptr);
        TWPVirtPage* page = f.body->GetAPage(0);
        ASSERT_EQ(page->DynamicObjectCount(), 1);
        TWPDynamicObject* marker = page->DynamicObject(0);
        // No callback is attached by hand here: the marker must have brought its own from the
        // painter. Both pointers name it, so one free has to clear both.
        engine->_HoverDynamicObject = engine->_HoverDynamicObjectPressed = marker;
        page->FreeDynamicObject(engine.get(), false, true);
        EXPECT_EQ(engine->_HoverDynamicObject, nullptr);
        EXPECT_EQ(engine->_HoverDynamicObjectPressed, nullptr);
        // Placed again, then the engine goes before the page.
        engine->PaintRTFPage(0, 0, 0, 0, 0, &canvas, {wppInPaintDesktop}, 600, 600, -1, -1, {},
                             nullptr);
        ASSERT_EQ(page->DynamicObjectCount(), 1);
        // Detaches the engine from the document before the end of the block destroys it.
        engine->RemoveRTFData();
    }
    // Reaching an empty page without a call into the destroyed engine is the check here.
    f.body->GetAPage(0)->FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(f.body->GetAPage(0)->DynamicObjectCount(), 0);
}

} // namespace
} // namespace verbora
