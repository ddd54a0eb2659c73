// The engine's lookup of the dynamic objects on a page and its memory of
// the hovered and pressed one.
#include "editor_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_paint.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine.FindDynamicObject(c.x, c.y, &page), c.expected);
    }
    EXPECT_EQ(other.FindDynamicObject(20, 20, &page), foreign);
    EXPECT_EQ(engine.FindDynamicObject(60, 60, nullptr), nullptr);
}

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
    page.FreeDynamicObject(&engine, false, false); // a only
    EXPECT_EQ(engine._HoverDynamicObject, nullptr);
    EXPECT_EQ(engine._HoverDynamicObjectPressed, b);
    page.FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(engine._HoverDynamicObjectPressed, nullptr);
}

} // namespace
} // namespace verbora
