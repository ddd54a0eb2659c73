// Objects and fields inside lines on the recording canvas: code objects
// as tags, merge-field names, paint texts spread over their width or drawn
// as lines, page numbers that grow, objects with their own paint event and
// pictures that move with their line.
#include "paint_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// "a", the object, "b": the object measured `width` pixels wide.
class ObjectLine : public PaintFixture {
public:
    TWPTextObj* Add(TWPTextObjType type, const QString& name, int32_t width,
                    TWPTextObjModes modes = {}) {
        par = AddPar(QStringLiteral("ab"), Attr(QStringLiteral("Arial")));
        par->InsertQuickly(1, QString(QChar(WPObjCharSingle)), par->CharAttr[0]);
        auto* obj = new TWPTextObj();
        obj->SetObjType(type);
        obj->SetName(name);
        obj->SetMode(modes);
        par->SetObjectRef(1, obj);
        engine.ObjectWidth = width;
        return obj;
    }
    int32_t ObjectX() const {
        const TWPVirtPageImageLineRef* l = Line(0, 0);
        return l->x + l->txoff + par->CharPos[0].xoff + par->CharPos[1].xoff;
    }
    TParagraph* par = nullptr;
};

const CanvasRecord* TextRecord(const RecordingCanvas& c, const QString& text) {
    for (const auto* r : PaintFixture::Records(c, CanvasOp::Text))
        if (r->placed().run.text == text) return r;
    return nullptr;
}

} // namespace

TEST(LineObjectPaint, SpreadAdvances) {
    struct Case {
        std::vector<int32_t> widths;
        int32_t total;
        std::vector<int32_t> expect;
    } const cases[] = {
        {{10, 10, 10}, 35, {12, 12, 11}},
        {{10, 10, 10}, 30, {10, 10, 10}},
        {{10, 10, 10}, 28, {9, 9, 10}},
        {{10, 20}, 10, {0, 10}},
        {{}, 10, {}},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> got = SpreadAdvances(c.widths, c.total);
        EXPECT_EQ(got, c.expect) << c.total;
        int64_t sum = 0;
        for (int32_t w : got)
            sum += w;
        if (!c.widths.empty()) {
            EXPECT_EQ(sum, c.total);
        }
    }
}

TEST(LineObjectPaint, APaintTextIsSpreadOverTheObjectWidth) {
    ObjectLine f;
    f.Add(wpobjTextObject, QStringLiteral("DATE"), 400);
    f.engine.ObjectText = QStringLiteral("12.03.");
    f.Layout();
    ASSERT_EQ(f.par->CharPos[2].xoff, 400);
    auto c = f.Paint();
    const CanvasRecord* r = TextRecord(*c, QStringLiteral("12.03."));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->placed().run.origin.x(), f.ObjectX());
    int sum = 0;
    for (int a : r->placed().run.advances)
        sum += a;
    EXPECT_EQ(sum, 400);
    // The difference shared evenly: no two advances of equal measured
    // characters differ by more than one pixel.
    EXPECT_LE(std::abs(r->placed().run.advances[0] - r->placed().run.advances[1]), 1);

    // A text longer than 9999 characters is written as it is.
    f.engine.ObjectText = QString(10000, u'x');
    auto big = f.Paint();
    const CanvasRecord* b = TextRecord(*big, f.engine.ObjectText);
    ASSERT_NE(b, nullptr);
    int total = 0;
    for (int a : b->placed().advances)
        total += a;
    EXPECT_GT(total, 400);
}

TEST(LineObjectPaint, LinesAsWideAsNAndM) {
    for (char16_t code : {char16_t(0x07DD), char16_t(0x07DE)}) {
        ObjectLine f;
        f.Add(wpobjTextObject, QStringLiteral("SYMBOL"), 400);
        f.engine.ObjectText = QString(QChar(code));
        f.Layout();
        auto c = f.Paint();
        const CanvasRecord* after = TextRecord(*c, QStringLiteral("b"));
        ASSERT_NE(after, nullptr);
        RecordingCanvas probe(QSize(10, 10), 600, 600);
        probe.setFont(after->placed().font);
        const int expect =
            probe.textWidth(code == 0x07DD ? QStringLiteral("n") : QStringLiteral("m"));
        const auto lines = PaintFixture::Records(*c, CanvasOp::Line);
        ASSERT_EQ(lines.size(), 1u) << int(code);
        EXPECT_EQ(lines[0]->from.x(), f.ObjectX());
        EXPECT_EQ(lines[0]->to.x() - lines[0]->from.x(), expect) << int(code);
        EXPECT_EQ(lines[0]->from.y(), lines[0]->to.y());
        EXPECT_LT(lines[0]->from.y(), after->placed().run.origin.y());
        EXPECT_EQ(TextRecord(*c, QString(QChar(code))), nullptr);
    }
}

TEST(LineObjectPaint, APageNumberTakesItsWiderWidth) {
    ObjectLine f;
    RecordingCanvas probe(QSize(10, 10), 600, 600);
    f.Add(wpobjTextObject, QStringLiteral("PAGE"), 50);
    f.engine.ObjectText = QStringLiteral("10");
    f.Layout();
    ASSERT_EQ(f.par->CharPos[1].Width, 50);
    auto c = f.Paint();
    const CanvasRecord* number = TextRecord(*c, QStringLiteral("10"));
    ASSERT_NE(number, nullptr);
    probe.setFont(number->placed().font);
    const int wide = probe.textWidth(QStringLiteral("10"));
    ASSERT_GT(wide, 50);
    EXPECT_EQ(f.par->CharPos[1].Width, wide);
    EXPECT_EQ(f.par->CharPos[2].xoff, wide);
    // The next character moves along.
    const CanvasRecord* after = TextRecord(*c, QStringLiteral("b"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->placed().run.origin.x(), f.ObjectX() + wide);
    // Other fields keep the width measuring gave them.
    ObjectLine g;
    g.Add(wpobjTextObject, QStringLiteral("DATE"), 50);
    g.engine.ObjectText = QStringLiteral("10");
    g.Layout();
    auto d = g.Paint();
    EXPECT_EQ(g.par->CharPos[1].Width, 50);
}

TEST(LineObjectPaint, CodeObjectsAsTagsAndMergeFieldNames) {
    struct Case {
        const char* what;
        TWPTextObjType type;
        TWPTextObjModes modes;
        int sfw;
        QString shown;
        CanvasOp shape;
        bool redSquare;
    } const cases[] = {
        {"opening code tag",
         wpobjCode,
         {wpobjIsOpening},
         5,
         QStringLiteral("Table."),
         CanvasOp::Polygon,
         true},
        {"closing code tag",
         wpobjCode,
         {wpobjIsClosing},
         0,
         QStringLiteral("TableOfContents"),
         CanvasOp::Polygon,
         false},
        {"single code object",
         wpobjCode,
         {},
         20,
         QStringLiteral("TableOfContents"),
         CanvasOp::Polygon,
         false},
        {"merge field name",
         wpobjMergeField,
         {wpobjIsOpening},
         5,
         QStringLiteral("Table."),
         CanvasOp::RoundRect,
         false},
    };
    for (const Case& c : cases) {
        ObjectLine f;
        TWPFormatOptionsEx2 o = f.doc.FormatOptionsEx2();
        o.insert(wpfCodeObjectAsXMLTags);
        f.doc.SetFormatOptionsEx2(o);
        f.engine._sf = true;
        f.engine._sfw = c.sfw;
        f.Add(c.type, QStringLiteral("TableOfContents"), 300, c.modes);
        f.Layout();
        auto canvas = f.Paint();
        EXPECT_NE(TextRecord(*canvas, c.shown), nullptr) << c.what;
        const auto shapes = PaintFixture::Records(*canvas, c.shape);
        ASSERT_EQ(shapes.size(), 1u) << c.what;
        const int x1 = f.ObjectX();
        if (c.shape == CanvasOp::Polygon) {
            const auto& pts = shapes[0]->points();
            ASSERT_EQ(pts.size(), 8u) << c.what;
            int minX = pts[0].x(), maxX = pts[0].x();
            for (const QPoint& p : pts)
                minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
            EXPECT_EQ(minX, x1) << c.what;
            EXPECT_EQ(maxX, x1 + 299) << c.what;
            // Opening tags point left: their top left corner is cut.
            if (c.modes.contains(wpobjIsOpening)) {
                EXPECT_GT(pts[0].x(), x1) << c.what;
            }
            if (c.modes.contains(wpobjIsClosing)) {
                EXPECT_EQ(pts[0].x(), x1) << c.what;
            }
        } else {
            EXPECT_EQ(shapes[0]->rect.left(), x1) << c.what;
        }
        bool red = false;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->color == QColor(0xFF, 0, 0)) red = true;
        EXPECT_EQ(red, c.redSquare) << c.what;
    }
    // Without the format option a code object shows no tag.
    ObjectLine f;
    f.Add(wpobjCode, QStringLiteral("TableOfContents"), 300, {wpobjIsOpening});
    f.Layout();
    auto canvas = f.Paint();
    EXPECT_TRUE(PaintFixture::Records(*canvas, CanvasOp::Polygon).empty());
}

TEST(LineObjectPaint, AnObjectWithItsOwnPaintEvent) {
    ObjectLine f;
    TWPTextObj* obj =
        f.Add(wpobjTextObject, QStringLiteral("OWN"), 120, {wpobjUseFixedWidthAndPaintObj});
    struct Call {
        int x, y, w, h;
    };
    std::vector<Call> calls;
    obj->OnPaint = [&](TWPTextObj*, kesto::platform::Canvas* canvas, int32_t, int32_t, int32_t x,
                       int32_t y, int32_t w, int32_t h, int32_t) {
        calls.push_back({x, y, w, h});
        canvas->fillRect(QRect(x, y, w, h), Qt::cyan);
    };
    f.engine.ObjectText = QStringLiteral("7");
    f.Layout();
    auto c = f.Paint();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].x, f.ObjectX());
    EXPECT_EQ(calls[0].w, 120);
    // The paint text right-aligned in the object's width.
    const CanvasRecord* seven = TextRecord(*c, QStringLiteral("7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->placed().align.horizontal, kesto::platform::TextAlignH::Right);
    EXPECT_EQ(seven->placed().run.origin.x(), f.ObjectX() + 120);
}

TEST(LineObjectPaint, APictureMovesWithItsLine) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab"));
    p->InsertQuickly(1, QString(QChar(WPObjCharSingle)), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(1, obj);
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    obj->SetObjRef(new TWPObject(&f.doc, picture));
    obj->SetWidth(240);
    obj->SetHeight(240);
    f.Layout();
    TWPVirtPage* page = f.body->GetAPage(0);
    const TWPVirtPageImage* ref = page->FindImage(obj);
    ASSERT_NE(ref, nullptr);
    const QPoint placed(ref->x, ref->y);
    // A record left elsewhere is put back where the line has the picture.
    page->MoveImage(obj, 5, 5);
    auto c = f.Paint();
    ref = page->FindImage(obj);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(QPoint(ref->x, ref->y), placed);
    EXPECT_EQ(page->ImageRefCount(), 1);
}

// The object's class is asked before the object is painted, once per paint
// whatever the passes: it may paint the object itself or keep its
// rectangle from being filled; objects with their own painter tell it
// again after they are painted.
TEST(LineObjectPaint, TheObjectsClassPaintsBeforeAndAfter) {
    struct Case {
        const char* what;
        bool ownPainter; // wpobjUseFixedWidthAndPaintObj with an OnPaint
        bool handled, dontFill;
        bool filled, ownPaint, textShown;
        int after;
    } const cases[] = {
        {"own painter, no answer", true, false, false, true, true, true, 1},
        {"own painter, handled by the class", true, true, false, false, false, false, 1},
        {"own painter, not to be filled", true, false, true, false, true, true, 1},
        {"field, no answer", false, false, false, false, false, true, 0},
        {"field, handled by the class", false, true, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        ObjectLine f;
        TWPTextObj* obj = f.Add(wpobjTextObject, QStringLiteral("DATE"), 120,
                                c.ownPainter ? TWPTextObjModes{wpobjUseFixedWidthAndPaintObj}
                                             : TWPTextObjModes{});
        int ownPaints = 0;
        if (c.ownPainter)
            obj->OnPaint = [&](TWPTextObj*, kesto::platform::Canvas*, int32_t, int32_t, int32_t,
                               int32_t, int32_t, int32_t, int32_t) { ++ownPaints; };
        int before = 0, after = 0;
        QRect asked;
        f.link.ClassBefore = [&](TWPTextObj* o, const QRect& r, bool& dontFill) {
            EXPECT_EQ(o, obj);
            ++before;
            asked = r;
            dontFill = c.dontFill;
            return c.handled;
        };
        f.link.ClassAfter = [&](TWPTextObj* o, const QRect&) {
            EXPECT_EQ(o, obj);
            ++after;
        };
        f.engine.ObjectText = QStringLiteral("12.03.");
        f.Layout();
        auto canvas = f.Paint();
        EXPECT_EQ(before, 1) << c.what;
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(asked.left(), f.ObjectX()) << c.what;
        EXPECT_EQ(asked.width(), 120) << c.what;
        int fills = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->rect == asked) ++fills;
        EXPECT_EQ(fills > 0, c.filled) << c.what;
        EXPECT_EQ(ownPaints > 0, c.ownPaint) << c.what;
        EXPECT_EQ(TextRecord(*canvas, QStringLiteral("12.03.")) != nullptr, c.textShown) << c.what;
    }
}

// Colour glyphs are drawn once into the engine's bitmap and the bitmap is
// drawn wherever the same glyphs stand on the same background, also in the
// next paint; another text or another background draws them again.
TEST(LineObjectPaint, ColourGlyphsComeFromTheCachedBitmap) {
    struct HookScope {
        HookScope() : proc(WPColorFontTextProc()), available(WPColorEmojiFontAvailable()) {}
        ~HookScope() {
            WPColorFontTextProc() = proc;
            WPColorEmojiFontAvailable() = available;
        }
        TWPColorFontTextProc proc;
        bool available;
    } scope;
    std::vector<QString> drawn;
    WPColorFontTextProc() = [&](kesto::platform::Canvas* c, int32_t x, int32_t y, const QRect&,
                                const QString& text) {
        drawn.push_back(text);
        c->fillRect(QRect(x, y, 4, 4), Qt::yellow);
        return true;
    };
    WPColorEmojiFontAvailable() = true;
    ObjectLine f;
    const QString smile = QStringLiteral("\U0001F600");
    std::vector<TWPTextObj*> objs;
    for (int i = 0; i < 2; ++i) {
        objs.push_back(f.Add(wpobjTextObject, QStringLiteral("SYMBOL"), 60));
        objs.back()->SetRenderMode({wpPrintTextUsingD2D});
    }
    f.engine.ObjectText = smile;
    f.Layout();
    auto first = f.Paint();
    const auto images = PaintFixture::Records(*first, CanvasOp::Image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(drawn.size(), 1u);
    // Each at its character, one pixel wider and higher than it.
    for (const auto* r : images) {
        EXPECT_EQ(r->rect.width(), 61);
        EXPECT_EQ(r->image().pixelColor(1, 1), QColor(Qt::yellow));
        EXPECT_EQ(r->image().pixelColor(r->image().width() - 1, r->image().height() - 1),
                  QColor(Qt::white));
    }
    f.Paint();
    EXPECT_EQ(drawn.size(), 1u);
    // Another background: the page's, under both.
    f.link.Pages[0].Color = 0x00FFFF;
    auto coloured = f.Paint();
    EXPECT_EQ(drawn.size(), 2u);
    for (const auto* r : PaintFixture::Records(*coloured, CanvasOp::Image))
        EXPECT_EQ(r->image().pixelColor(r->image().width() - 1, r->image().height() - 1),
                  QColor(Qt::yellow));
    // Another text.
    f.engine.ObjectText = QStringLiteral("\U0001F680");
    f.Paint();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.back(), f.engine.ObjectText);
}

// A turned text object asking to be printed as a bitmap is written upright
// onto a bitmap that is drawn turned in its box; without the switch the
// text is written with the font turned.
TEST(LineObjectPaint, TurnedTextDirectlyOrThroughABitmap) {
    struct Case {
        TWPTextObjTextRenderMode mode;
        double angle; // of the drawn bitmap, clockwise; 0: written directly
        int orientation;
    } const cases[] = {
        {{wpTextRotate90, wpPrintAsBitmap}, 270, 0},
        {{wpTextRotate180, wpPrintAsBitmap}, 180, 0},
        {{wpTextRotate270, wpPrintAsBitmap}, 90, 0},
        {{wpTextRotate90}, 0, 900},
    };
    for (const Case& c : cases) {
        ObjectLine f;
        TWPTextObj* obj = f.Add(wpobjTextObject, QStringLiteral("DATE"), 200);
        obj->SetRenderMode(c.mode);
        f.engine.ObjectText = QStringLiteral("Mo");
        f.Layout();
        auto canvas = f.Paint();
        const auto turned = PaintFixture::Records(*canvas, CanvasOp::RotatedImage);
        const CanvasRecord* text = TextRecord(*canvas, QStringLiteral("Mo"));
        if (c.angle == 0) {
            EXPECT_TRUE(turned.empty());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->placed().font.orientation, c.orientation);
            continue;
        }
        ASSERT_EQ(turned.size(), 1u) << c.angle;
        EXPECT_EQ(text, nullptr) << c.angle;
        EXPECT_DOUBLE_EQ(turned[0]->angle, c.angle);
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        EXPECT_EQ(turned[0]->from, QPoint(f.ObjectX() + 100, l->Y + l->h / 2)) << c.angle;
        // The text is on the bitmap: some pixels are not clear.
        const QImage& img = turned[0]->image();
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            for (int x = 0; x < img.width() && !ink; ++x)
                ink = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(ink) << c.angle;
        if (c.angle == 270) {
            // Kept in /tmp/turned_text_bitmap.png for a look.
            QImage page(1200, 400, QImage::Format_ARGB32);
            page.fill(Qt::white);
            {
                kesto::platform::PainterCanvas out(page, 600, 600);
                canvas->replay(out);
            }
            page.save(QStringLiteral("/tmp/turned_text_bitmap.png"));
        }
    }
}

namespace {

// An in-place editor that wants a popup or paints itself virtually as the
// test says; the rectangle comes from the base's character placement.
class PopupEditor : public TVerboraInplaceEditorAbstractBase {
public:
    PopupEditor() : TVerboraInplaceEditorAbstractBase(WPPAROBJ_INPLACEDITOR) {}
    bool CheckPopup(TWPRTFEngineBasis* Engine, TParagraph* Par, TWPVirtPageLines* aPage,
                    int32_t LineNr, TWPPopupParagraphObjRect& r, int32_t posinpar) override {
        TCustomParagraphObj::CheckPopup(Engine, Par, aPage, LineNr, r, posinpar);
        r.Visible = true;
        ++Asked;
        return WantsPopup;
    }
    bool CanPaintVirtually(TWPRTFEngineBasis*, kesto::platform::Canvas*, int32_t, int32_t,
                           const QRect&, TParagraph*, int32_t) override {
        return Virtual;
    }
    bool WantsPopup = true, Virtual = false;
    int Asked = 0;
};

// The embedded object of an edit field, holding its in-place editor.
class EditFieldObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    TVerboraInplaceEditorAbstractBase* InplaceEditor(const QString&) override { return &Editor; }
    PopupEditor Editor;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* doc) const override {
        return std::make_unique<EditFieldObject>(doc);
    }
};

} // namespace

// On the desktop a line asks the in-place editors of its objects for
// popups: the engine gets each wanted popup with the editor, its object,
// its place on the screen and whether the desktop has to paint it (not when
// the editor paints itself virtually). Off the desktop nobody is asked.
TEST(LineObjectPaint, InplaceEditorsAskForPopupsOnTheDesktop) {
    struct Case {
        TWPPaintModes modes;
        bool wants, virtually;
        int popups;
    } const cases[] = {
        {{wppInPaintDesktop}, true, false, 1},
        {{wppInPaintDesktop}, true, true, 1},
        {{wppInPaintDesktop}, false, false, 0},
        {{}, true, false, 0},
    };
    for (const Case& c : cases) {
        ObjectLine f;
        TWPTextObj* obj = f.Add(wpobjTextObject, QStringLiteral("FORMEDITFIELD"), 120);
        auto* field = new EditFieldObject(&f.doc);
        field->Editor.WantsPopup = c.wants;
        field->Editor.Virtual = c.virtually;
        obj->SetObjRef(field);
        f.Layout();
        f.Paint(c.modes);
        ASSERT_EQ(int(f.link.Popups.size()), c.popups);
        EXPECT_EQ(field->Editor.Asked, c.modes.contains(wppInPaintDesktop) ? 1 : 0);
        if (!c.popups) continue;
        const TWPPopupParagraphObjRect& r = f.link.Popups[0];
        EXPECT_EQ(r.ParagraphObj, &field->Editor);
        EXPECT_EQ(r.ParentTextObject, obj);
        EXPECT_TRUE(r.OnPageLevel);
        EXPECT_TRUE(r.Visible);
        EXPECT_EQ(r.CallPaint, !c.virtually);
        // The recording canvas maps page pixels one to one.
        const TWPVirtPageImageLineRef* l = f.Line(0, 0);
        EXPECT_EQ(r.scRect.left(), f.ObjectX());
        EXPECT_EQ(r.scRect.width(), 120);
        EXPECT_EQ(r.scRect.top(), l->Y);
        EXPECT_EQ(r.scRect.height(), l->h);
        EXPECT_DOUBLE_EQ(r.scXMult, 1.0);
    }
}
