// The drag markers of a selection and of the cursor on the recording
// canvas, the painter hook that replaces their drawing, and what the engine
// is told when a marker goes. The markers are kept in
// /tmp/dynamic_markers.png for a look.
#include "paint_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/virt_page.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

namespace {

std::vector<TWPDynamicObject*> Markers(TWPVirtPage* page) {
    std::vector<TWPDynamicObject*> out;
    for (int32_t i = 0; i < page->DynamicObjectCount(); ++i)
        out.push_back(page->DynamicObject(i));
    return out;
}

void Select(TWPRTFDataCursor* c, TParagraph* par, int32_t from, int32_t to) {
    c->active_paragraph = par;
    c->active_posinpar = to;
    c->block_s_par = c->block_e_par = par;
    c->block_s_posinpar = from;
    c->block_e_posinpar = to;
    c->block_reverse = false;
}

} // namespace

// A selection within one line shows its start and end markers, below the
// line, in FF9900 and 20 x 20 screen pixels at the page's 600 dpi; a
// selected single image shows the cursor's marker instead, and only with
// the cursor marker switched on.
TEST(DynamicObjectsPaint, SelectionAndCursorMarkers) {
    struct Case {
        const char* what;
        bool image;
        TWPViewOptionsEx options;
        std::vector<TWPDynmicObjectType> types;
    } const cases[] = {
        {"selection in one line",
         false,
         {wppInteractiveSelectionMarker},
         {wpObjSelStart, wpObjSelEnd}},
        {"selection, both marker kinds on",
         false,
         {wppInteractiveSelectionMarker, wppInteractiveCursor},
         {wpObjSelStart, wpObjSelEnd}},
        {"selected image",
         true,
         {wppInteractiveSelectionMarker, wppInteractiveCursor},
         {wpObjCPPos}},
        {"selected image without the cursor marker", true, {wppInteractiveSelectionMarker}, {}},
        {"no markers asked for", false, {}, {}},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("abcdefgh"));
        if (c.image) p->InsertNewObject(2, wpobjImage, false, false, 0);
        f.Layout();
        Select(f.doc.Cursor(), p, 2, c.image ? 3 : 6);
        f.engine.SetViewOptionsEx(c.options);
        auto canvas = f.Paint({wppInPaintDesktop});
        TWPVirtPage* page = f.body->GetAPage(0);
        const auto markers = Markers(page);
        ASSERT_EQ(markers.size(), c.types.size()) << c.what;
        const TWPVirtPageImageLineRef* line = f.Line(0, 0);
        for (size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i]->ObjType, c.types[i]) << c.what;
            EXPECT_EQ(markers[i]->Color, TColor(0xFF9900)) << c.what;
            EXPECT_EQ(markers[i]->relY, 125) << c.what; // 20 * 600 / 96
            EXPECT_EQ(markers[i]->X1 - markers[i]->X, 124) << c.what;
            // From the line top to one marker height below the line.
            EXPECT_EQ(markers[i]->Y, line->Y) << c.what;
            EXPECT_EQ(markers[i]->Y1, line->Y + line->h + 125) << c.what;
        }
        // One ball under the line per marker, all in the marker colour.
        const auto balls = PaintFixture::Records(*canvas, CanvasOp::Ellipse);
        ASSERT_EQ(balls.size(), c.types.size()) << c.what;
        for (const auto* b : balls) {
            EXPECT_EQ(b->brush.color, QColor(0x00, 0x99, 0xFF)) << c.what;
            EXPECT_GE(b->rect.top(), line->Y + line->h) << c.what;
        }
        if (c.types.size() == 2) {
            // Side by side at the selection's ends.
            EXPECT_EQ((markers[1]->X + markers[1]->X1) / 2 - (markers[0]->X + markers[0]->X1) / 2,
                      4 * 10)
                << c.what;
        }
    }
}

// With the painter hook installed, the hook draws every marker and the
// painter draws none itself.
TEST(DynamicObjectsPaint, PainterHookReplacesTheDrawing) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("abcdefgh"));
    f.Layout();
    Select(f.doc.Cursor(), p, 1, 5);
    f.engine.SetViewOptionsEx({wppInteractiveSelectionMarker});
    std::vector<TWPDynmicObjectType> seen;
    WPDynamicObjectPaintProc() = [&](kesto::platform::Canvas*, int32_t, int32_t,
                                     TWPDynamicObject* o) { seen.push_back(o->ObjType); };
    auto canvas = f.Paint({wppInPaintDesktop});
    WPDynamicObjectPaintProc() = nullptr;
    EXPECT_EQ(seen, (std::vector<TWPDynmicObjectType>{wpObjSelStart, wpObjSelEnd}));
    EXPECT_TRUE(PaintFixture::Records(*canvas, CanvasOp::Ellipse).empty());
    // Without the hook the painter draws them again.
    EXPECT_EQ(PaintFixture::Records(*f.Paint({wppInPaintDesktop}), CanvasOp::Ellipse).size(), 2u);
}

// A marker the paint no longer places is freed after the paint, and the
// engine is told, so that its hover and pressed references go too; a
// marker being dragged follows the cursor to its new paragraph as the
// pressed object.
TEST(DynamicObjectsPaint, FreedMarkersAndTheDraggedMarker) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("abcdefgh"));
    TParagraph* q = f.AddPar(QStringLiteral("zweite"));
    f.Layout();
    TWPRTFDataCursor* c = f.doc.Cursor();
    c->active_paragraph = p;
    c->active_posinpar = 3;
    f.engine.SetViewOptionsEx({wppInteractiveCursor});
    f.Paint({wppInPaintDesktop});
    TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_EQ(page->DynamicObjectCount(), 1);
    TWPDynamicObject* first = page->DynamicObject(0);
    f.link.HoverObject = first;
    // The cursor goes to the next paragraph without a drag: the old marker
    // is freed and forgotten.
    c->active_paragraph = q;
    c->active_posinpar = 1;
    f.Paint({wppInPaintDesktop});
    ASSERT_EQ(page->DynamicObjectCount(), 1);
    EXPECT_EQ(f.link.Freed, std::vector<const TWPDynamicObject*>{first});
    EXPECT_EQ(f.link.HoverObject, nullptr);
    // Now the marker is pressed and the cursor moves back: the new marker
    // is the pressed and hovered one.
    TWPDynamicObject* second = page->DynamicObject(0);
    f.link.PressedObject = second;
    c->active_paragraph = p;
    c->active_posinpar = 0;
    auto canvas = f.Paint({wppInPaintDesktop});
    ASSERT_EQ(page->DynamicObjectCount(), 1);
    TWPDynamicObject* third = page->DynamicObject(0);
    EXPECT_NE(third, second);
    EXPECT_EQ(third->Par, p);
    EXPECT_EQ(f.link.PressedObject, third);
    EXPECT_EQ(f.link.HoverObject, third);
    // Drawn as the pressed marker: inverted and lighter.
    const auto balls = PaintFixture::Records(*canvas, CanvasOp::Ellipse);
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_NE(balls[0]->brush.color, QColor(0x00, 0x99, 0xFF));
    // A page freed with its markers tells the engine about each.
    f.link.Freed.clear();
    page->FreeDynamicObject(nullptr, false, true);
    EXPECT_EQ(f.link.Freed, std::vector<const TWPDynamicObject*>{third});
    EXPECT_EQ(f.link.PressedObject, nullptr);
}

// A picture of the markers to look at.
TEST(DynamicObjectsPaint, PictureForALook) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("Markierter Text in einer Zeile"));
    f.Layout();
    Select(f.doc.Cursor(), p, 3, 15);
    f.engine.SetViewOptionsEx({wppInteractiveSelectionMarker});
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(image, 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppInPaintDesktop, wppShowSelection});
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    image.save(QStringLiteral("/tmp/dynamic_markers.png"));
    const TWPDynamicObject* m = f.body->GetAPage(0)->DynamicObject(0);
    ASSERT_NE(m, nullptr);
    // The ball's centre is orange.
    EXPECT_EQ(image.pixelColor((m->X + m->X1) / 2, m->Y1 - m->relY / 2), QColor(0x00, 0x99, 0xFF));
}
