// A form page as a school office makes it: a photograph, a turned picture,
// a shape with a caption, two check boxes and two edit fields in the text,
// laid out with the font files and painted at 600 dpi onto an image (kept
// in /tmp for a look). Each object must show in its own place on the page.
#include "paint_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/virt_page.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/image_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/shape_object.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The document unit starts before the fixture starts the layout, so that
// the layout finds the environment to register its classes in.
struct DocumentFirst {
    DocumentFirst() { VerboraDocumentStartup(); }
    ~DocumentFirst() { VerboraDocumentShutdown(); }
};

// The drawing hooks on top of the layout's plain painter, as the program
// starts them: they draw the pictures decoded from their stored data.
struct HooksStarted {
    HooksStarted() { VerboraDrawingHooksStartup(); }
    ~HooksStarted() { VerboraDrawingHooksShutdown(); }
};

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return out;
}

// A blue picture with a yellow sun; turned pictures are red above blue.
QImage Sun() {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x80, 0xD0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if ((x - 30) * (x - 30) + (y - 20) * (y - 20) < 150)
                picture.setPixel(x, y, qRgb(0xF0, 0xC0, 0x20));
    return picture;
}
QImage LeftRight() {
    QImage picture(60, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, x < 30 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return picture;
}

class FormPage : private DocumentFirst, public PaintFixture {
public:
    FormPage() {
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(11906);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetRightMargin,
                         &TTextHeader::SetTopMargin, &TTextHeader::SetBottomMargin})
            (h->*set)(1134);
        const QString arial = QStringLiteral("Arial");
        AddPar(QStringLiteral("Anmeldung zur Klassenfahrt"), Attr(arial, 1600));

        TParagraph* photo = AddPar(QStringLiteral("Foto: "), Attr(arial, 1100));
        auto png = std::make_unique<TWPOImage>(&doc);
        png->SetFileExtension(QStringLiteral("png"));
        QByteArray bytes = Encoded(Sun(), "PNG");
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        png->LoadFromStream(&in);
        Photo = Put(photo, std::move(png), 1440, 960);
        photo->Append(QStringLiteral(" gedreht: "), 0);
        auto turned = std::make_unique<TWPOImage>(&doc);
        turned->AssignBitmap(LeftRight());
        turned->SetRotation(90);
        Turned = Put(photo, std::move(turned), 720, 1440);

        TParagraph* shapes = AddPar(QStringLiteral("Treffpunkt: "), Attr(arial, 1100));
        auto circle = std::make_unique<TWPOShape>(&doc);
        circle->SetShape(stCircle);
        circle->SetPen({QColor(0xC0, 0x20, 0x20), 12});
        circle->SetBrush({QColor(0xE0, 0xF0, 0xE0)});
        circle->SetColor(0xFFFFFF);
        circle->SetCaption(QStringLiteral("Bahnhof"));
        Circle = Put(shapes, std::move(circle), 1700, 1000);

        TParagraph* boxes = AddPar(QStringLiteral("Teilnahme: ja "), Attr(arial, 1100));
        Yes = Put(boxes, Field(QStringLiteral("inkmoor.check"), QStringLiteral("X")), 300, 300);
        boxes->Append(QStringLiteral(" nein "), 0);
        No = Put(boxes, Field(QStringLiteral("inkmoor.check"), QString()), 300, 300);

        TParagraph* fields = AddPar(QStringLiteral("Name: "), Attr(arial, 1100));
        Name =
            Put(fields, Field(QStringLiteral("inkmoor.edit"), QStringLiteral("Anna M\u00FCller")),
                2600, 320);
        fields->Append(QStringLiteral(" Klasse: "), 0);
        Bare = Put(fields, std::make_unique<TWPOEditControl>(&doc), 1000, 320);
        Layout();
    }

    std::unique_ptr<TWPOEditControl> Field(const QString& cls, const QString& value) {
        auto field = std::make_unique<TWPOEditControl>(&doc);
        TVerboraInplaceEditorAbstractBase* editor = field->InplaceEditor(cls);
        EXPECT_NE(editor, nullptr) << cls.toStdString();
        if (editor) editor->SetGUIStrProp(WPINPL_TEXT, value);
        return field;
    }

    // The object as a character at the end of the paragraph.
    TWPTextObj* Put(TParagraph* par, std::unique_ptr<TWPObject> obj, int32_t w, int32_t h) {
        const int32_t at = par->CharCount;
        par->InsertQuickly(at, QString(QChar(WPObjCharSingle)),
                           par->CharCount ? par->CharAttr[at - 1] : 0);
        auto* t = new TWPTextObj();
        par->SetObjectRef(at, t);
        t->SetObjRef(obj.release());
        t->SetWidth(w);
        t->SetHeight(h);
        return t;
    }

    HooksStarted hooks;
    kesto::platform::FontFileMeasureDevice Device;
    TWPTextObj *Photo = nullptr, *Turned = nullptr, *Circle = nullptr, *Yes = nullptr,
               *No = nullptr, *Name = nullptr, *Bare = nullptr;
};

// The object's rectangle on the page, in pixels at 600 dpi.
QRect Place(FormPage& f, TWPTextObj* obj) {
    const TWPVirtPageImage* ref = f.body->GetAPage(0)->FindImage(obj);
    if (!ref) return QRect();
    return QRect(ref->x, ref->y, ref->w, ref->h);
}

int Count(const QImage& img, const QRect& r, const std::function<bool(QColor)>& is) {
    int n = 0;
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (is(img.pixelColor(x, y))) ++n;
    return n;
}

} // namespace

TEST(PageObjectsPaint, AFormPageShowsEveryObjectInItsPlace) {
    FormPage f;
    ASSERT_GE(f.body->_PageListCount(), 1);
    QImage img(3496, 4961, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(img, 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    img.copy(0, 0, 3496, 2600)
        .scaledToWidth(1200, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/kesto_form_page.png"));

    const QRect photo = Place(f, f.Photo), turned = Place(f, f.Turned), circle = Place(f, f.Circle),
                yes = Place(f, f.Yes), no = Place(f, f.No), name = Place(f, f.Name),
                bare = Place(f, f.Bare);
    for (const QRect& r : {photo, turned, circle, yes, no, name, bare})
        ASSERT_FALSE(r.isEmpty());
    // The photograph: sky in the corner, the sun in the middle.
    EXPECT_EQ(QColor(img.pixel(photo.left() + 5, photo.top() + 5)), QColor(0x30, 0x80, 0xD0));
    EXPECT_EQ(QColor(img.pixel(photo.center())), QColor(0xF0, 0xC0, 0x20));
    // The quarter turn: what was left is now on top.
    auto red = [](QColor c) { return c.red() > 200 && c.blue() < 60 && c.green() < 60; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const QRect top(turned.left(), turned.top(), turned.width(), turned.height() / 2);
    const QRect bottom(turned.left(), turned.center().y() + 1, turned.width(), turned.height() / 2);
    EXPECT_GT(Count(img, top, red), Count(img, top, blue));
    EXPECT_GT(Count(img, bottom, blue), Count(img, bottom, red));
    // The circle: its pen on the left and right of the middle row, the fill
    // inside, white corners and a dark caption.
    auto pen = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    const QRect middleRow(circle.left(), circle.center().y(), circle.width(), 1);
    EXPECT_GT(Count(img, middleRow, pen), 8);
    EXPECT_EQ(Count(img, QRect(circle.topLeft(), QSize(8, 8)), pen), 0);
    EXPECT_EQ(QColor(img.pixel(circle.left() + 2, circle.top() + 2)), QColor(Qt::white));
    EXPECT_GT(Count(img, circle, [](QColor c) { return c.lightness() < 60; }), 20);
    // The checked box has its cross, the other one only its frame.
    auto dark = [](QColor c) { return c.lightness() < 80; };
    EXPECT_GT(Count(img, yes, dark), Count(img, no, dark) + 20);
    EXPECT_GT(Count(img, no, dark), 0);
    // The edit field shows its value; the field without an editor its red
    // frame.
    EXPECT_GT(Count(img, name, dark) + Count(img, name, blue), 40);
    EXPECT_GT(Count(img, QRect(bare.left(), bare.top(), bare.width(), 2), red), bare.width() / 2);
}
