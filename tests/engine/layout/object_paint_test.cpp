// Objects placed on a page painted by the engine: contents in their layer,
// the red cross of a missing linked picture, the handles of the selected
// object and where they are kept for hit tests, anchors, the object-paint
// event, and the plain object painter.
#include "paint_fixture.h"

#include "engine/layout/object_paint.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// An object that fills its rectangle in one colour and counts its paints.
class FillObject : public TWPObject {
public:
    // The class name is passed in because the engine treats objects by class: the anchor test
    // passes one of these off as a text box with WPTextBoxClassName, while the default name stands
    // for a plain image.
    FillObject(TWPDocumentLink* doc, QString className = QStringLiteral("TWPObject"))
        : TWPObject(doc), FName(std::move(className)) {}
    QString ClassName() const override { return FName; }
    void Paint(kesto::platform::Canvas* c, const QRect& r, TWPTextObj*,
               TWPTextObjectPaintModes modes) override {
        // Counting here lets a test tell "not painted at all" from "painted in another colour",
        // which the recorded fills alone would not show.
        ++Paints;
        LastModes = modes;
        c->fillRect(r, QColor(0x11, 0x22, 0x33));
    }
    int Paints = 0;
    TWPTextObjectPaintModes LastModes;

private:
    QString FName;
};

// Hands the engine's painting code pointers to its own fields, so that the handle rectangles
// written during a paint can be read back by the test. The link keeps them between paints, so one
// paint can be checked against what the paint before it left behind.
class HitLink : public TestPaintLink {
public:
    using TestPaintLink::TestPaintLink;
    TWPObjectHitRecords ObjectHitRecords() override {
        // The record holds addresses of this link's members, so it must not be used after the link
        // is gone.
        return {&SizerRects, &SizerRectsOnPage, &DesktopImages};
    }
    std::vector<QRect> SizerRects;
    // -1 stands for no page yet. Page numbers start at 0, so 0 could not serve as the empty value.
    int32_t SizerRectsOnPage = -1;
    std::vector<TWPVirtPageImage*> DesktopImages;
};

// Places one object at (100, 200) with a size of 240 x 120 output pixels, so its right edge is at
// 340 and its bottom edge at 320. The expected positions in the tests are worked out from these
// four numbers.
class ObjectPaintFixture : public PaintFixture {
public:
    ObjectPaintFixture() {
        InstallDefaultObjectPainter();
        // As while a page is painted at 600 dpi.
        engine.FCurrentXPixelsPerInch = engine.FCurrentYPixelsPerInch = 600;
        // Width and height are in 1440ths of an inch, so the object is 1 x 0.5 inch. The placed
        // image below has the same 2:1 ratio.
        obj.SetWidth(1440);
        obj.SetHeight(720);
        image.textobj = &obj;
        image.x = 100;
        image.y = 200;
        image.w = 240;
        image.h = 120;
    }
    // Members are destroyed after this body runs, and embedded goes before obj because it is
    // declared later. Clearing the reference first keeps obj from pointing at a destroyed object
    // during its own destruction.
    ~ObjectPaintFixture() { obj.SetObjRef(nullptr); }
    // The fixture owns the new object and obj gets a plain pointer to it. The returned pointer is
    // for reading the counters and lasts as long as the fixture keeps the object.
    FillObject* Embed(QString className = QStringLiteral("TWPObject")) {
        embedded = std::make_unique<FillObject>(&doc, std::move(className));
        obj.SetObjRef(embedded.get());
        return embedded.get();
    }
    // Paints the placed object once through the link and returns a fresh canvas, so the records
    // belong to this paint alone, while hits keeps its state from call to call. Passing &obj as
    // selected asks for the selection marks; underLayer tells which of the two layers is being
    // painted. Without a page the object is painted with no page to store handles for.
    std::unique_ptr<RecordingCanvas> PaintObject(TWPPaintModes modes = {},
                                                 TWPTextObj* selected = nullptr,
                                                 bool underLayer = false,
                                                 TWPVirtPage* page = nullptr) {
        // The canvas has the same 600 dpi as the engine set up in the constructor, so sizes given
        // in screen pixels or inches scale alike in both.
        auto canvas = std::make_unique<RecordingCanvas>(QSize(1200, 1200), 600, 600);
        hits.PaintTextObject(modes, 1.0, 0, 0, page, image, QRect(), canvas.get(), underLayer,
                             selected, TWPPaintExtraParams(), QPoint());
        return canvas;
    }
    // Returns the filled rectangles of exactly this colour in the order they were painted. Black
    // picks out the handles and 0x112233 the object's own contents, so the two never mix.
    std::vector<QRect> Fills(const RecordingCanvas& c, const QColor& color) {
        std::vector<QRect> out;
        for (const auto* r : Records(c, CanvasOp::FillRect))
            if (r->color == color) out.push_back(r->rect);
        return out;
    }

    HitLink hits{engine};
    TWPTextObj obj;
    TWPVirtPageImage image;
    std::unique_ptr<FillObject> embedded;
};

TEST(ObjectPaint, AnObjectIsPaintedOnlyInItsLayer) {
    struct Case {
        // The object is painted when underPage and underLayer agree. The four rows are all
        // combinations, so a paint of both layers shows each object exactly once.
        bool underPage, underLayer, painted;
    } const cases[] = {
        {false, false, true}, {false, true, false}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        FillObject* o = f.Embed();
        if (c.underPage) f.image.Mode.insert(wpImageUnderPage);
        auto canvas = f.PaintObject({}, nullptr, c.underLayer);
        EXPECT_EQ(o->Paints, c.painted ? 1 : 0) << c.underPage << c.underLayer;
        EXPECT_EQ(f.Fills(*canvas, QColor(0x11, 0x22, 0x33)).size(), c.painted ? 1u : 0u);
    }
}

// obj has a source name but no embedded object, which is what makes the linked picture count as
// missing. Embedding an object afterwards, with the source still set, must make the cross go away.
TEST(ObjectPaint, MissingLinkedPictureShowsARedCrossInAFrame) {
    ObjectPaintFixture f;
    f.obj.SetObjType(wpobjImage);
    f.obj.SetSource(QStringLiteral("fehlt.png"));
    auto canvas = f.PaintObject();
    const QColor red(0xFF, 0, 0);
    std::vector<const CanvasRecord*> lines;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
        if (r->pen.color == red) lines.push_back(r);
    ASSERT_EQ(lines.size(), 2u);
    // The diagonals of the inner rectangle: 2 units in from the sides, 1 up
    // from the bottom.
    EXPECT_EQ(lines[0]->from, QPoint(102, 200));
    // 338 is 100 + 240 - 2 and 319 is 200 + 120 - 1.
    EXPECT_EQ(lines[0]->to, QPoint(338, 319));
    int redFrames = 0;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Rectangle))
        if (r->pen.color == red) ++redFrames;
    EXPECT_EQ(redFrames, 1);
    // The contents could not be painted: the object frame is drawn too.
    int frameParts = 0;
    // Counts fills, lines and rectangles in any colour but red, so the test does not depend on
    // which of these operations draws the frame.
    for (const CanvasRecord& r : canvas->records())
        if ((r.op == CanvasOp::FillRect && r.color != red) ||
            (r.op == CanvasOp::Line && r.pen.color != red) ||
            (r.op == CanvasOp::Rectangle && r.pen.color != red))
            ++frameParts;
    EXPECT_GT(frameParts, 0);
    // A linked picture that is present shows no cross.
    f.Embed();
    auto present = f.PaintObject();
    for (const auto* r : PaintFixture::Records(*present, CanvasOp::Line))
        EXPECT_NE(r->pen.color, red);
}

// Compares the handle centres as a list, so the drawing order counts too: the four corners, then
// top, bottom and right, and the left handle last. Ratio resizing gives the corners, height
// resizing the top and bottom, width resizing the right and left. With no option set there are no
// handles.
TEST(ObjectPaint, HandlesOfTheSelectedObjectByResizingOptions) {
    // 9 screen pixels at 600 dpi are 56 output pixels; the right and
    // bottom handles move in by 1/60 inch (10 pixels).
    const int s = 56, in = 10;
    struct Case {
        TWPEditOptionsSet options;
        std::vector<QPoint> centres;
    } const cases[] = {
        {{wpObjectResizingWidth, wpObjectResizingHeight, wpObjectResizingKeepRatio},
         {{100, 200},
          {340 - in, 200},
          {100, 320 - in},
          {340 - in, 320 - in},
          {220, 200},
          {220, 320 - in},
          {340 - in, 260}}},
        {{wpObjectResizingKeepRatio},
         {{100, 200}, {340 - in, 200}, {100, 320 - in}, {340 - in, 320 - in}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        f.Embed();
        f.engine.SetEditOptions(c.options);
        auto canvas = f.PaintObject({}, &f.obj);
        std::vector<QPoint> centres;
        for (const QRect& h : f.Fills(*canvas, Qt::black)) {
            EXPECT_EQ(h.size(), QSize(s, s));
            // Half the size is added by hand because QRect::center() of an even-sized rectangle
            // falls one pixel short: for 72 to 127 it gives 99, not 100.
            centres.push_back(h.topLeft() + QPoint(s / 2, s / 2));
        }
        // The object is wider than three handles: the left handle shows
        // with the width option as well.
        std::vector<QPoint> expected = c.centres;
        if (c.options.contains(wpObjectResizingWidth)) expected.push_back({100, 260});
        EXPECT_EQ(centres, expected) << c.options.contains(wpObjectResizingWidth);
    }
}

// An object without a frame of its own gets two focus rectangles and a rectangle in the highlight
// colour. One with a frame gets no focus rectangles.
TEST(ObjectPaint, ObjectSelectingMarksTheOutline) {
    struct Case {
        bool framed;
        size_t focus;
    } const cases[] = {{false, 2}, {true, 0}};
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        f.Embed();
        if (c.framed) f.obj.SetFrame({wpframe1pt});
        f.engine.SetEditOptions({wpObjectSelecting});
        f.image.SetOffset(0);
        auto canvas = f.PaintObject({}, &f.obj);
        const auto focus = PaintFixture::Records(*canvas, CanvasOp::FocusRect);
        ASSERT_EQ(focus.size(), c.focus) << c.framed;
        if (!c.framed) {
            // The outer rectangle is the object's rectangle grown by one pixel on each side: 100 -
            // 1 = 99 and 240 + 2 = 242. The inner one is the object's rectangle itself.
            EXPECT_EQ(focus[0]->rect, QRect(99, 199, 242, 122));
            EXPECT_EQ(focus[1]->rect, QRect(100, 200, 240, 120));
            int marked = 0;
            for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Rectangle))
                if (r->pen.color == QColor(0, 0, 0xFF) && r->pen.width == 10) ++marked;
            EXPECT_EQ(marked, 1); // the fixture's highlight colour, 1/60 inch wide
        }
        // Printing shows no selection.
        auto printed = f.PaintObject({wppOutputToPrinter}, &f.obj);
        EXPECT_TRUE(PaintFixture::Records(*printed, CanvasOp::FocusRect).empty());
    }
}

TEST(ObjectPaint, NarrowObjectGetsNoLeftHandle) {
    ObjectPaintFixture f;
    f.Embed();
    // Three handles need 3 * 56 = 168 pixels. The usual width of 240 is above that and 150 is
    // below, so of the two width handles the right one is left.
    f.image.w = 150; // less than three handles of 56
    f.engine.SetEditOptions({wpObjectResizingWidth});
    auto canvas = f.PaintObject({}, &f.obj);
    EXPECT_EQ(f.Fills(*canvas, Qt::black).size(), 1u);
}

// Handle rectangles are kept for one page at a time, together with that page's number. The test
// paints the same object three times through one link and looks at what each paint leaves in the
// records.
TEST(ObjectPaint, HandlesAreStoredForThePagePaintedLast) {
    ObjectPaintFixture f;
    f.AddPar(QStringLiteral("Seite"));
    // The layout must run before GetAPage(0), as the paragraph has to be laid out for there to be
    // a page.
    f.Layout();
    f.Embed();
    f.engine.SetEditOptions({wpObjectResizingKeepRatio});
    TWPVirtPage* page = f.body->GetAPage(0);
    ASSERT_NE(page, nullptr);
    f.PaintObject({}, &f.obj, false, page);
    EXPECT_EQ(f.hits.SizerRectsOnPage, 0);
    // Slot 0 stays empty. Slot 1 is the top left handle and slot 5 the bottom right one; slots of
    // handles that are not shown, such as slot 2 here, hold null rectangles.
    ASSERT_EQ(f.hits.SizerRects.size(), 9u);
    EXPECT_TRUE(f.hits.SizerRects[0].isNull());
    // Handles are stored as whole rectangles, so the corner is the centre less half of 56: 100 -
    // 28 and 200 - 28.
    EXPECT_EQ(f.hits.SizerRects[1], QRect(100 - 28, 200 - 28, 56, 56));
    EXPECT_EQ(f.hits.SizerRects[5], QRect(340 - 10 - 28, 320 - 10 - 28, 56, 56));
    // Another page's paint replaces the handles; an object whose handles
    // the paint event makes inactive leaves them alone.
    f.hits.SizerRectsOnPage = 5;
    // Moving the object makes new handles differ from the stored ones, so the last checks can tell
    // a real replacement from rectangles left over.
    f.image.x = 500;
    f.hits.FOnTextObjectPaint = [](void*, TWPTextObj*, kesto::platform::Canvas*, int32_t, int32_t,
                                   int32_t, int32_t, int32_t, int32_t, int32_t, TWPVirtPage*,
                                   TWPTextObjectPaintModes, const TWPPaintExtraParams&,
                                   TWPTextObjectPaintResult& todo) {
        // The flag is added to the result set and the rest of it is left as it came, so the object
        // is still painted as usual.
        todo.insert(wpobjSizerRectsAreInactive);
    };
    f.PaintObject({}, &f.obj, false, page);
    // A 0 here would mean that the inactive handles had overwritten the record of the other page.
    EXPECT_EQ(f.hits.SizerRectsOnPage, 5);
    f.hits.FOnTextObjectPaint = nullptr;
    f.PaintObject({}, &f.obj, false, page);
    EXPECT_EQ(f.hits.SizerRectsOnPage, 0);
    EXPECT_EQ(f.hits.SizerRects[1], QRect(500 - 28, 200 - 28, 56, 56));
    EXPECT_TRUE(f.hits.SizerRects[2].isNull());
}

// A pin needs two things at once: the paint mode that shows optional symbols, and the view option
// that fits the object's class. The text box option does nothing for an image, and neither
// condition is enough alone.
TEST(ObjectPaint, FloatingTextBoxShowsItsAnchorWhenAsked) {
    struct Case {
        const char* what;
        QString cls;
        TWPViewOptionsEx view;
        TWPPaintModes modes;
        bool pin;
    } const cases[] = {
        {"text box, option",
         QString::fromLatin1(WPTextBoxClassName),
         {wpAlwaysDrawTextboxAnchors},
         {wppShowSymbolsOptional},
         true},
        {"text box, no symbols",
         QString::fromLatin1(WPTextBoxClassName),
         {wpAlwaysDrawTextboxAnchors},
         {},
         false},
        {"text box, no option",
         QString::fromLatin1(WPTextBoxClassName),
         {},
         {wppShowSymbolsOptional},
         false},
        {"image, text box option",
         QStringLiteral("TWPObject"),
         {wpAlwaysDrawTextboxAnchors},
         {wppShowSymbolsOptional},
         false},
        {"image, image option",
         QStringLiteral("TWPObject"),
         {wpAlwaysDrawImageAnchors},
         {wppShowSymbolsOptional},
         true},
    };
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        f.Embed(c.cls);
        f.obj.SetPositionMode(wpotPar);
        f.engine.SetViewOptionsEx(c.view);
        // The anchor lies to the left of the object, whose left edge is at 100, so the pin and its
        // line stay apart from the object's own drawing.
        f.image.AnchorX = 40;
        f.image.AnchorY = 260;
        auto canvas = f.PaintObject(c.modes);
        const auto ellipses = PaintFixture::Records(*canvas, CanvasOp::Ellipse);
        ASSERT_EQ(ellipses.size(), c.pin ? 1u : 0u) << c.what;
        // Without a pin there is no ellipse, so the checks on ellipses[0] below must be skipped.
        if (!c.pin) continue;
        // The pin's head from (anchor x + 2, y - 14) to (x + 9, y - 7) in
        // scale units, in the button-shadow colour while unselected.
        EXPECT_EQ(ellipses[0]->rect.topLeft(), QPoint(42, 246)) << c.what;
        EXPECT_EQ(ellipses[0]->brush.color, QColor(0xA0, 0xA0, 0xA0)) << c.what;
        int dotted = 0;
        // The dotted lines join the pin to the object. They are told from other lines by the pen
        // style, not by colour.
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
            if (r->pen.style == kesto::platform::PenStyle::Dot) ++dotted;
        EXPECT_EQ(dotted, 2) << c.what;
    }
}

TEST(ObjectPaint, AnAnchorOnAnotherPageIsNotDrawn) {
    // The anchor's position belongs to its own page: on a page that does
    // not hold it, a line to it would point at nothing.
    TWPVirtPage here(nullptr), other(nullptr);
    struct Case {
        // A null anchor page means that no page is recorded for the anchor, and the pin is then
        // drawn on whichever page is being painted.
        TWPVirtPage* anchorPage;
        bool pin;
    } const cases[] = {{nullptr, true}, {&here, true}, {&other, false}};
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        f.Embed();
        f.obj.SetPositionMode(wpotPage);
        f.engine.SetViewOptionsEx({wpAlwaysDrawImageAnchors});
        f.image.AnchorX = 40;
        f.image.AnchorY = 260;
        f.image.AnchorPage = c.anchorPage;
        auto canvas = f.PaintObject({wppShowSymbolsOptional}, nullptr, false, &here);
        EXPECT_EQ(PaintFixture::Records(*canvas, CanvasOp::Ellipse).size(), c.pin ? 1u : 0u)
            << (c.anchorPage == &other);
        // The missing pin must not take the object with it: the contents are painted in all three
        // cases.
        EXPECT_EQ(f.embedded->Paints, 1);
    }
}

// An object that answers for a metafile.
class MetafileObject : public FillObject {
public:
    using FillObject::FillObject;
    // The extension is what marks the object as a metafile. The rows below use "EMF" and "wmf", so
    // upper and lower case are both accepted.
    QString CurrentExt() const override { return Ext; }
    QString Ext = QStringLiteral("EMF");
};

// Needs both a metafile extension and the mode that paints all backgrounds. A filled case records
// two fills, the background first and the contents second; the other order would hide the
// contents.
TEST(ObjectPaint, AllBackgroundsFillAMetafileObjectFirst) {
    struct Case {
        const char* ext;
        TWPPaintModes modes;
        bool filled;
    } const cases[] = {
        {"EMF", {wppPaintAllParBackground}, true},
        {"wmf", {wppPaintAllParBackground}, true},
        {"PNG", {wppPaintAllParBackground}, false},
        {"EMF", {}, false},
    };
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        auto meta = std::make_unique<MetafileObject>(&f.doc);
        meta->Ext = QString::fromLatin1(c.ext);
        f.obj.SetObjRef(meta.get());
        auto canvas = f.PaintObject(c.modes);
        const auto fills = PaintFixture::Records(*canvas, CanvasOp::FillRect);
        ASSERT_EQ(fills.size(), c.filled ? 2u : 1u) << c.ext;
        // The background goes under the object's own painting.
        EXPECT_EQ(fills.back()->color, QColor(0x11, 0x22, 0x33)) << c.ext;
        if (c.filled) {
            EXPECT_EQ(fills.front()->rect, QRect(100, 200, 240, 120)) << c.ext;
        }
        // meta is declared after f and so is destroyed first. The fixture's destructor would clear
        // the reference too late, when the object is already gone.
        f.obj.SetObjRef(nullptr);
    }
}

TEST(ObjectPaint, GridLinesAreMaskedAndTheFillUsesTheBrush) {
    RecordingCanvas canvas(QSize(400, 400), 96, 96);
    // A pen that differs from the expected one in colour, width and style shows that DrawGridLine
    // sets all of these itself and takes nothing over from the canvas.
    canvas.setPen(kesto::platform::Pen{Qt::green, 3, kesto::platform::PenStyle::Dot});
    DrawGridLine(canvas, QPoint(5, 6), QPoint(50, 6), 0x00C0C0C0);
    const auto lines = PaintFixture::Records(canvas, CanvasOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->pen,
              (kesto::platform::Pen{QColor(0xC0, 0xC0, 0xC0), 0, kesto::platform::PenStyle::Solid,
                                    kesto::platform::PenMode::Mask}));
    // Left in mask mode, the pen would make every later line on this canvas blend with what lies
    // under it.
    EXPECT_EQ(canvas.pen().mode, kesto::platform::PenMode::Copy);
    // A system colour goes through the palette like every other colour.
    DrawGridLine(canvas, QPoint(5, 6), QPoint(5, 60), clBtnFace);
    EXPECT_EQ(PaintFixture::Records(canvas, CanvasOp::Line).back()->pen.color,
              ColorToQColor(clBtnFace));

    canvas.setBrush(kesto::platform::Brush{Qt::yellow, kesto::platform::BrushStyle::Solid});
    // No colour is passed, so the fill has to come from the brush set on the canvas just before.
    FillRectFlush(canvas, QRect(1, 2, 30, 40));
    const auto fills = PaintFixture::Records(canvas, CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->rect, QRect(1, 2, 30, 40));
    EXPECT_EQ(fills[0]->color, QColor(Qt::yellow));
}

// The handler receives the set of things to be painted and may change it in place. Taking out the
// contents and adding the cross must show in the same paint, even though the picture is not
// missing.
TEST(ObjectPaint, PaintEventChangesWhatIsPainted) {
    ObjectPaintFixture f;
    FillObject* o = f.Embed();
    int calls = 0;
    f.hits.FOnTextObjectPaint = [&](void*, TWPTextObj* pobj, kesto::platform::Canvas*, int32_t,
                                    int32_t, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t,
                                    TWPVirtPage*, TWPTextObjectPaintModes,
                                    const TWPPaintExtraParams&, TWPTextObjectPaintResult& todo) {
        ++calls;
        EXPECT_EQ(pobj, &f.obj);
        // The event gets the rectangle in output pixels, the same one the contents would be
        // painted into.
        EXPECT_EQ(QRect(X, Y, W, H), QRect(100, 200, 240, 120));
        todo.erase(wpObjPaintContents);
        todo.insert(wpobjPaintRedCross);
    };
    auto canvas = f.PaintObject();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(o->Paints, 0);
    int red = 0;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Line))
        if (r->pen.color == QColor(0xFF, 0, 0)) ++red;
    EXPECT_EQ(red, 2);
}

// Each destination given in the engine's paint modes reaches the object as its own flag. The
// comparison is exact, so a flag too many fails as well, and the empty row shows that none is set
// by default.
TEST(ObjectPaint, ObjectModesFollowThePaintModes) {
    struct Case {
        TWPPaintModes modes;
        TWPTextObjectPaintModes expected;
    } const cases[] = {
        {{wppInPaintDesktop}, {wpPaintObjInEditor}},
        {{wppOutputToPDF}, {wpPaintObjDestIsPDF}},
        {{wppOutputToPrinter}, {wpPaintObjDestIsPrinter}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ObjectPaintFixture f;
        FillObject* o = f.Embed();
        f.PaintObject(c.modes);
        EXPECT_EQ(o->LastModes, c.expected);
    }
}

TEST(ObjectPaint, DefaultPainterLetsTheObjectPaintItselfOutsideTheEditor) {
    ObjectPaintFixture f;
    FillObject* o = f.Embed();
    // The rotation is there to be passed over: outside the editor the object gets the rectangle
    // unturned, as the 200 x 100 fill shows.
    o->SetRotation(90);
    RecordingCanvas canvas(QSize(800, 800), 96, 96);
    DefaultPaintObject(o, &canvas, QRect(10, 20, 200, 100), &f.obj, {}, 96, 96, nullptr);
    const auto fills = PaintFixture::Records(canvas, CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->rect, QRect(10, 20, 200, 100));
}

// A picture of 3 x 1.5 inches (both sides over an inch, as smoothing
// needs), left half black, right half white.
class HalfBlackObject : public FillObject {
public:
    using FillObject::FillObject;
    using TWPObject::SetPaintOptions;
    // In 1440ths of an inch: 4320 / 1440 = 3 and 2160 / 1440 = 1.5. The ratio of 2:1 turns into
    // 1:2 after a quarter turn.
    void GetContentsWH(int32_t& w, int32_t& h, bool) override {
        w = 4320;
        h = 2160;
    }
    void Paint(kesto::platform::Canvas* c, const QRect& r, TWPTextObj*,
               TWPTextObjectPaintModes) override {
        ++Paints;
        // White covers the whole rectangle first and black then goes over the left half, so the
        // two halves can be told apart once the picture is turned.
        c->fillRect(r, Qt::white);
        c->fillRect(QRect(r.x(), r.y(), r.width() / 2, r.height()), Qt::black);
    }
};

// In the editor, with the screen optimisation on, the painter draws one image of the turned
// picture instead of letting the object fill the canvas directly. The picture keeps its ratio and
// is centred in whatever rectangle it is given.
TEST(ObjectPaint, DefaultPainterSmoothsAndFitsAQuarterTurn) {
    ObjectPaintFixture f;
    auto pic = std::make_unique<HalfBlackObject>(&f.doc);
    pic->SetPaintOptions({wpPaintObj_AutoScreenOptimation});
    pic->SetRotation(90);
    struct Case {
        QRect rect;
        QRect expected; // the turned picture (1 x 2) fitted and centred
    } const cases[] = {
        {{10, 20, 200, 100}, {10 + 75, 20, 50, 100}},
        {{0, 0, 96, 192}, {0, 0, 96, 192}},
        {{0, 0, 300, 300}, {75, 0, 150, 300}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas(QSize(800, 800), 96, 96);
        DefaultPaintObject(pic.get(), &canvas, c.rect, &f.obj, {wpPaintObjInEditor}, 96, 96,
                           nullptr);
        const auto images = PaintFixture::Records(canvas, CanvasOp::Image);
        ASSERT_EQ(images.size(), 1u) << c.rect.width();
        // In device pixels with the origin at the rectangle's corner.
        EXPECT_EQ(images[0]->rect.translated(c.rect.topLeft()), c.expected) << c.rect.width();
        // Turned clockwise: the black half is now on top.
        const QImage& img = images[0]->image();
        ASSERT_FALSE(img.isNull());
        // The tolerance allows for the image's sides being whole pixels.
        EXPECT_NEAR(double(img.height()) / img.width(), 2.0, 0.05);
        // The samples are taken at one fifth and four fifths of the height, well away from the
        // middle, where smoothing may mix black and white.
        EXPECT_EQ(qRed(img.pixel(img.width() / 2, img.height() / 5)), 0);
        EXPECT_EQ(qRed(img.pixel(img.width() / 2, img.height() * 4 / 5)), 255);
        // Each state saved on the canvas must have been restored, or the shifted origin would
        // carry over into later drawing.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    // Without the screen optimisation the object paints itself as it is.
    pic->SetPaintOptions({});
    RecordingCanvas plain(QSize(800, 800), 96, 96);
    DefaultPaintObject(pic.get(), &plain, QRect(10, 20, 200, 100), &f.obj, {wpPaintObjInEditor}, 96,
                       96, nullptr);
    EXPECT_TRUE(PaintFixture::Records(plain, CanvasOp::Image).empty());
}

// An animated picture of 2 x 1 inches.
class AnimatedObject : public FillObject {
public:
    using FillObject::FillObject;
    using TWPObject::SetPaintOptions;
    bool IsAnimated() const override { return true; }
    void GetContentsWH(int32_t& w, int32_t& h, bool) override {
        // 2880 by 1440 is 192 x 96 pixels at 96 dpi, the size of the rectangle used below, so the
        // picture is shown unscaled.
        w = 2880;
        h = 1440;
    }
};

// An engine and an animated object refer to each other: the engine keeps a draw rectangle and the
// object remembers the engine in UsedInMemo. The steps build on one another, so their order
// matters; both sides are checked after each change so that neither is left with an outdated link.
TEST(ObjectPaint, AnimatedObjectsBecomeDrawRectsOfAnEngineWithItsOwnBuffer) {
    ObjectPaintFixture f;
    TestMeasuringEngine second;
    AnimatedObject ani(&f.doc);
    ani.SetPaintOptions({wpPaintObj_AutoScreenOptimation});
    // Returns the number of fills, which is 1 if the object has painted itself once. Each call has
    // its own canvas, while the engine and the object keep their state between calls.
    auto paint = [&](TWPRTFEngineBasis* memo) {
        RecordingCanvas canvas(QSize(800, 800), 96, 96);
        DefaultPaintObject(&ani, &canvas, QRect(10, 20, 192, 96), &f.obj, {wpPaintObjInEditor}, 96,
                           96, memo);
        return PaintFixture::Records(canvas, CanvasOp::FillRect).size();
    };
    // Without its own double buffer an engine keeps no rectangles.
    EXPECT_EQ(paint(&f.engine), 1u);
    EXPECT_EQ(f.engine.DrawRectCount(), 0);
    EXPECT_EQ(ani.UsedInMemo(), nullptr);

    f.engine.SetViewOptions({wpUseOwnDoubleBuffer});
    second.SetViewOptions({wpUseOwnDoubleBuffer});
    EXPECT_EQ(paint(&f.engine), 1u);
    EXPECT_EQ(f.engine.DrawRectCount(), 1);
    EXPECT_EQ(ani.UsedInMemo(), &f.engine);
    // Painted by another engine, the object moves over to it.
    EXPECT_EQ(paint(&second), 1u);
    // The first engine must let go of its rectangle, or it would go on refreshing an object that
    // is now shown by the other.
    EXPECT_EQ(f.engine.DrawRectCount(), 0);
    EXPECT_EQ(second.DrawRectCount(), 1);
    EXPECT_EQ(ani.UsedInMemo(), &second);
    // Painted again by the same engine, it keeps one rectangle.
    paint(&second);
    EXPECT_EQ(second.DrawRectCount(), 1);
    // Refreshing the frames reaches the object.
    RecordingCanvas refresh(QSize(800, 800), 96, 96);
    EXPECT_TRUE(second.RefreshAniImages(&refresh, 0, 0));
    second.RemoveDrawRect(&ani);
    // Removing the rectangle clears the object's reference to the engine as well.
    EXPECT_EQ(ani.UsedInMemo(), nullptr);
}

} // namespace
