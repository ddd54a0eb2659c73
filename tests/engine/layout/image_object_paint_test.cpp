/*
 * Paints picture objects on canvases that record each operation and compares the records with what
 * the editor, the printer or the PDF should get. The paint mode picks the branch: a picture is
 * drawn as an image, written as comment records that carry a JPEG into a PDF, or shown as frame
 * and diagonal when it cannot be decoded. Turned pictures are checked by following the recorded
 * transforms up to the image. The document holds state that outlasts a single paint: the PDF run,
 * the number of the last embedded image and the count of decoded pixels. Two tests draw through a
 * real painter instead, onto an image and into a PDF file.
 */
#include "image_fixture.h"

#include "engine/layout/image_codecs.h"
#include "engine/model/gdi_comments.h"
#include "pdf_tools.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasOutput;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

class ImagePaintTest : public ::testing::Test {
protected:
    ImagePaintTest() { doc.MakeRTFProps(); }
    std::unique_ptr<TWPOImage> Loaded(const QByteArray& bytes, const QString& ext) {
        auto img = std::make_unique<TWPOImage>(&doc);
        img->SetFileExtension(ext);
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        img->LoadFromStream(&b);
        return img;
    }
    std::unique_ptr<TWPOImage> Bitmap(const QImage& image) {
        auto img = std::make_unique<TWPOImage>(&doc);
        img->AssignBitmap(image);
        return img;
    }
    // Returns the records of one kind in the order of painting. The pointers lead into the
    // canvas's own list, so they must be used before the canvas is cleared, painted on again or
    // destroyed.
    static std::vector<const CanvasRecord*> Of(const RecordingCanvas& c, CanvasOp op) {
        std::vector<const CanvasRecord*> out;
        for (const CanvasRecord& r : c.records())
            if (r.op == op) out.push_back(&r);
        return out;
    }
    // The comments written, as (kind, record).
    static std::vector<WPGdiCommentRecord> Comments(const RecordingCanvas& c) {
        std::vector<WPGdiCommentRecord> out;
        for (const CanvasRecord* r : Of(c, CanvasOp::Comment)) {
            WPGdiCommentRecord rec;
            // A comment that cannot be read fails the calling test but is still added, so the
            // indexes of the later ones do not shift.
            EXPECT_TRUE(ReadGdiCommentRecord(r->bytes(), rec));
            out.push_back(rec);
        }
        return out;
    }
    // The units must outlive doc: members are built in this order and destroyed in reverse.
    ImageUnits units;
    TWPRTFDataCollectionBase doc;
};

TWPTextObjectPaintModes Modes(std::initializer_list<TWPTextObjectPaintMode> m) {
    TWPTextObjectPaintModes s;
    for (auto v : m)
        s.insert(v);
    return s;
}

// A canvas whose image drawing fails.
class FailingCanvas : public RecordingCanvas {
protected:
    // Throws in place of drawing an image, while every other operation is still recorded by the
    // base class.
    void doImage(const QRect&, const QImage&, const QRect&) override {
        throw std::runtime_error("device lost");
    }
};

} // namespace

TEST_F(ImagePaintTest, PaintExNarrowsTheClipAndSetsTheOptions) {
    // The paint hook is reached through a global accessor, so the old one is kept and put back at
    // the end. The new one refers to local variables of this test and must not be called after it.
    TWPObjectPaintProc saved = WPObjectPaintProc();
    QRegion clip;
    TWPTextObjectPaintOptions options;
    TWPTextObjectPaintModes modes;
    WPObjectPaintProc() = [&](TWPObject* obj, kesto::platform::Canvas* c, const QRect&, TWPTextObj*,
                              TWPTextObjectPaintModes m, int32_t, int32_t, TWPRTFEngineBasis*) {
        // The clip has to be read inside the hook, because PaintEx has taken it back by the time
        // it returns. Without a clip the region stays empty and the comparison fails.
        clip = c->deviceClip().value_or(QRegion());
        options = obj->PaintOptions();
        modes = m;
    };
    RecordingCanvas canvas;
    auto img = Bitmap(TwoColourImage(10, 10));
    // The empty set of modes is deliberate: PaintEx itself has to add the printer mode when
    // neither editor nor PDF is named.
    img->PaintEx(&canvas, QRect(10, 20, 30, 40), nullptr, {}, 96, 96, nullptr);
    EXPECT_EQ(clip, QRegion(QRect(10, 20, 30, 40)));
    EXPECT_TRUE(options.contains(wpPaintObj_AutoScreenOptimation));
    EXPECT_TRUE(options.contains(wpPaintObj_AutoAntialias));
    EXPECT_TRUE(modes.contains(wpPaintObjDestIsPrinter)) << "neither editor nor PDF: printer";
    EXPECT_EQ(canvas.saveDepth(), 0);
    EXPECT_FALSE(canvas.hasClip()) << "the state comes back";

    // The second call differs in two ways, a transparent picture and the editor mode: the
    // antialias option goes, and the printer mode is not added.
    img->SetTransparent(true);
    img->PaintEx(&canvas, QRect(0, 0, 5, 5), nullptr, Modes({wpPaintObjInEditor}), 96, 96, nullptr);
    EXPECT_FALSE(options.contains(wpPaintObj_AutoAntialias));
    EXPECT_FALSE(modes.contains(wpPaintObjDestIsPrinter));
    WPObjectPaintProc() = saved;
}

TEST_F(ImagePaintTest, AJpegIsEmbeddedOncePerPdfRun) {
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey);
        const QByteArray jpeg = JpegBytes(30, 20, grey);
        auto img = Loaded(jpeg, "jpg");
        // Holds the same bytes as img in an object of its own. It gets a number and data of its
        // own below, so sharing goes by object and not by contents.
        auto second = Loaded(jpeg, "JPG");
        doc._WPPDFRun = 5;
        // Numbers are counted up from here, so each round of the loop begins with image 1 again.
        doc._ImageEmbedNr = 0;
        RecordingCanvas canvas(QSize(1000, 1000), 96, 96, CanvasOutput::Pdf);
        const auto pdf = Modes({wpPaintObjDestIsPDF});
        img->Paint(&canvas, QRect(10, 10, 60, 40), nullptr, pdf);
        img->Paint(&canvas, QRect(100, 10, 60, 40), nullptr, pdf);
        second->Paint(&canvas, QRect(200, 10, 60, 40), nullptr, pdf);
        std::vector<WPGdiCommentRecord> c = Comments(canvas);
        // Three paints give five comments: data and placement for the first, a placement alone for
        // its repetition, then data and placement for the second object.
        ASSERT_EQ(c.size(), 5u);
        // In a data comment the rectangle is no place on the page: its four fields carry the
        // number, the colour kind, the width and the height in pixels.
        EXPECT_EQ(c[0].Comm, gcImageData);
        EXPECT_EQ(c[0].Rect.Left, 1) << "number";
        EXPECT_EQ(c[0].Rect.Top, grey ? 7 : 2) << "colour kind";
        EXPECT_EQ(c[0].Rect.Right, 30);
        EXPECT_EQ(c[0].Rect.Bottom, 20);
        EXPECT_EQ(c[0].Data, jpeg);
        EXPECT_EQ(c[1].Comm, gcImagePlacement);
        EXPECT_EQ(c[1].Data, "VerboraJIF_1");
        EXPECT_EQ(c[1].Rect.ToQRect(), QRect(10, 10, 60, 40));
        EXPECT_EQ(c[2].Comm, gcImagePlacement) << "placed again: no data";
        EXPECT_EQ(c[2].Data, "VerboraJIF_1");
        EXPECT_EQ(c[2].Rect.ToQRect(), QRect(100, 10, 60, 40));
        EXPECT_EQ(c[3].Comm, gcImageData) << "another image object";
        EXPECT_EQ(c[3].Rect.Left, 2);
        EXPECT_EQ(c[4].Data, "VerboraJIF_2");
        // In this mode the comments replace the drawing, so no image operation may appear beside
        // them.
        EXPECT_TRUE(Of(canvas, CanvasOp::Image).empty());

        // A new run embeds again.
        doc._WPPDFRun = 6;
        // Drops the five comments from before, so the indexes below start at 0 again.
        canvas.clear();
        img->Paint(&canvas, QRect(10, 10, 60, 40), nullptr, pdf);
        c = Comments(canvas);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].Comm, gcImageData);
        // The numbering goes on across runs: 1 and 2 were given out in run 5, so the new embedding
        // is number 3.
        EXPECT_EQ(c[0].Rect.Left, 3);
        EXPECT_EQ(img->PDFRun(), 6u);
        EXPECT_EQ(img->PDFNr(), 3u);
    }
}

TEST_F(ImagePaintTest, NinetyDegreesExchangeWidthAndHeight) {
    // 80 x 40 pixels: 1200 x 600 twips, fitted into a box 100 wide and 200
    // high gives 100 x 50; turned, it covers 50 x 100 of the 200 x 100
    // rectangle.
    auto img = Bitmap(TwoColourImage(80, 40));
    img->SetRotation(90);
    RecordingCanvas canvas;
    img->Paint(&canvas, QRect(0, 0, 200, 100), nullptr, Modes({wpPaintObjInEditor}));
    QTransform world;
    QRectF drawn;
    QRect local;
    // Each transform record holds the whole transform in force, so the last one before the image
    // tells where its local rectangle lands on the canvas.
    for (const CanvasRecord& r : canvas.records()) {
        if (r.op == CanvasOp::Transform) world = r.world();
        if (r.op == CanvasOp::Image) {
            local = r.rect;
            drawn = world.mapRect(QRectF(r.rect));
        }
    }
    EXPECT_EQ(local, QRect(0, 0, 100, 50));
    // The turned picture spans 112 to 162 across and the full height, inside the 200 x 100
    // rectangle. Coordinates that went through a turn are floating point, hence the small
    // tolerance.
    EXPECT_NEAR(drawn.left(), 112, 1e-6);
    EXPECT_NEAR(drawn.top(), 0, 1e-6);
    EXPECT_NEAR(drawn.width(), 50, 1e-6);
    EXPECT_NEAR(drawn.height(), 100, 1e-6);
    EXPECT_EQ(canvas.saveDepth(), 0);
    EXPECT_TRUE(canvas.worldTransform().isIdentity());

    // Turned by 180 degrees the rectangle stays where it is.
    img->SetRotation(180);
    // Removes the records of the first paint, so the image found below belongs to the half turn.
    canvas.clear();
    // The rectangle does not start at the origin on purpose: a half turn about the canvas origin
    // would put it at -210 to -10 across, which the checks below would catch.
    img->Paint(&canvas, QRect(10, 20, 200, 100), nullptr, Modes({wpPaintObjInEditor}));
    for (const CanvasRecord& r : canvas.records()) {
        if (r.op == CanvasOp::Transform) world = r.world();
        if (r.op == CanvasOp::Image) drawn = world.mapRect(QRectF(r.rect));
    }
    EXPECT_NEAR(drawn.left(), 10, 1e-6);
    EXPECT_NEAR(drawn.top(), 20, 1e-6);
    EXPECT_NEAR(drawn.width(), 200, 1e-6);
}

// A turned picture goes where it goes on a plain canvas on a canvas that
// already scales and moves what it draws (a page laid out at one
// resolution and drawn at another, as for a PDF): the turn is about the
// rectangle in the canvas's own coordinates. Before, the offsets of the
// turn were added after the canvas's scale, and the picture left its
// place: in the PDF it was cut away entirely.
TEST_F(ImagePaintTest, ATurnedPictureKeepsItsPlaceOnAScaledCanvas) {
    auto img = Bitmap(TwoColourImage(80, 40));
    img->SetRotation(90);
    const QRectF plain(112, 0, 50, 100); // as on the plain canvas above
    const QTransform worlds[] = {QTransform(), QTransform::fromScale(0.16, 0.16),
                                 QTransform(0.5, 0, 0, 0.5, 30, 40)};
    for (const QTransform& start : worlds) {
        SCOPED_TRACE(start.m11());
        RecordingCanvas canvas;
        canvas.setWorldTransform(start);
        img->Paint(&canvas, QRect(0, 0, 200, 100), nullptr, Modes({wpPaintObjInEditor}));
        // Covers the time before the first transform record. Later records replace it and are not
        // multiplied onto it, since they already contain the starting transform.
        QTransform world = start;
        QRectF drawn;
        for (const CanvasRecord& r : canvas.records()) {
            if (r.op == CanvasOp::Transform) world = r.world();
            if (r.op == CanvasOp::Image) drawn = world.mapRect(QRectF(r.rect));
        }
        // With the third transform the plain place (112, 0, 50, 100) becomes 112 * 0.5 + 30 = 86
        // from the left and 40 from the top, 25 wide and 50 high.
        const QRectF want = start.mapRect(plain);
        EXPECT_NEAR(drawn.left(), want.left(), 1e-6);
        EXPECT_NEAR(drawn.top(), want.top(), 1e-6);
        EXPECT_NEAR(drawn.width(), want.width(), 1e-6);
        EXPECT_NEAR(drawn.height(), want.height(), 1e-6);
        // Paint has to give back the transform it found, not the identity.
        EXPECT_EQ(canvas.worldTransform(), start);
    }
}

TEST_F(ImagePaintTest, AFailedPaintIsNotTriedAgain) {
    auto img = Bitmap(TwoColourImage(8, 8));
    FailingCanvas failing;
    img->Paint(&failing, QRect(0, 0, 8, 8), nullptr, Modes({wpPaintObjInEditor}));
    // The exception does not leave Paint; it sets this flag on the object instead.
    EXPECT_TRUE(img->DisablePaint());
    RecordingCanvas canvas;
    img->Paint(&canvas, QRect(0, 0, 8, 8), nullptr, Modes({wpPaintObjInEditor}));
    // The second canvas works, yet nothing at all is recorded, not even a frame: the flag outlasts
    // the canvas that failed.
    EXPECT_TRUE(canvas.records().empty());
}

TEST_F(ImagePaintTest, VectorMetafilesOnPaper) {
    struct Case {
        const char* what;
        QByteArray data;
        QRect rect;
        QString want; // the rectangle and line records
    };
    const QByteArray drawing = EmfBytes(2540, 2540, {{4, QByteArray(24, '\0')}});
    // The third value overrides the size written into the record. A size of 3 is less than the 8
    // bytes that type and size take up by themselves, so the record cannot be stepped over.
    const QByteArray damaged = EmfBytes(2540, 2540, {{4, QByteArray(24, '\0'), 3}});
    // The diagonal ends at 49,39, the last pixel inside a box of 50 x 40. In a box of 6 x 6
    // neither frame nor line is drawn.
    const Case cases[] = {
        {"played: the placeholder", drawing, QRect(0, 0, 50, 40),
         "rect 0,0 50x40 pen #808080 w0 solid brush clear|line 0,0 49,39 pen #808080 w0 solid"},
        {"records that cannot be played: the red frame", damaged, QRect(0, 0, 50, 40),
         "rect 0,0 50x40 pen #ff0000 w0 solid brush clear"},
        {"too small", drawing, QRect(0, 0, 6, 6), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = Loaded(c.data, "EMF");
        // The damaged file still loads as a metafile, so its red frame comes from painting it and
        // not from a refused load.
        ASSERT_EQ(img->GraphicKind(), TWPImageGraphicKind::Metafile);
        RecordingCanvas canvas;
        img->Paint(&canvas, c.rect, nullptr, Modes({wpPaintObjDestIsPrinter}));
        EXPECT_EQ(canvas.dump({CanvasOp::Rectangle, CanvasOp::Line}).join('|'), c.want);
        // Records that cannot be played do not switch painting off, unlike an exception from the
        // canvas.
        EXPECT_FALSE(img->DisablePaint());
    }
}

TEST_F(ImagePaintTest, BranchesForPrinterAndPdf) {
    // One opaque red pixel on a clear ground, so the alpha channel matters. The printer gets it
    // flattened and already scaled to the 40 x 30 target, the PDF gets the 10 x 10 original with
    // its alpha.
    QImage alpha(10, 10, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 0));
    alpha.setPixel(5, 5, qRgba(255, 0, 0, 255));
    const QByteArray alphaPng = Encoded(alpha, "PNG");
    struct Case {
        const char* what;
        // A function, so each picture is made only when its case runs and is gone before the next
        // one.
        std::function<std::unique_ptr<TWPOImage>()> make;
        TWPTextObjectPaintModes mode;
        QSize imageSize; // the picture drawn; invalid: none
        bool smooth;
        bool opaque; // the picture drawn has no alpha channel
    };
    const QRect r(5, 5, 40, 30);
    // The PNG cases load under the name EMF, which makes them graphics that get drawn. The last
    // case loads the same bytes as png, and then the printer receives no image.
    const Case cases[] = {
        {"24-bit bitmap, printer",
         [&] { return Bitmap(TwoColourImage(20, 10, 96, QImage::Format_RGB888)); },
         Modes({wpPaintObjDestIsPrinter}), QSize(20, 10), true, true},
        {"24-bit bitmap, PDF",
         [&] { return Bitmap(TwoColourImage(20, 10, 96, QImage::Format_RGB888)); },
         Modes({wpPaintObjDestIsPDF}), QSize(20, 10), false, true},
        {"32-bit bitmap, PDF",
         [&] { return Bitmap(TwoColourImage(20, 10, 96, QImage::Format_ARGB32)); },
         Modes({wpPaintObjDestIsPDF}), QSize(20, 10), false, false},
        {"opaque PNG, printer", [&] { return Loaded(PngBytes(12, 6), "EMF"); },
         Modes({wpPaintObjDestIsPrinter}), QSize(12, 6), false, true},
        {"transparent PNG, printer", [&] { return Loaded(alphaPng, "EMF"); },
         Modes({wpPaintObjDestIsPrinter}), QSize(40, 30), true, true},
        // The PDF gets the picture's own pixels and scales them.
        {"PNG, PDF", [&] { return Loaded(PngBytes(12, 6), "EMF"); }, Modes({wpPaintObjDestIsPDF}),
         QSize(12, 6), true, true},
        // Its clear pixels stay clear: the PDF shows what lies below there.
        {"transparent PNG, PDF", [&] { return Loaded(alphaPng, "EMF"); },
         Modes({wpPaintObjDestIsPDF}), QSize(10, 10), true, false},
        {"JPEG graphic, printer",
         [&] {
             // Compress turns these 96 x 48 pixels into a JPEG of 200 x 100, so the size of the
             // drawn picture tells which of the two was used.
             auto i = Loaded(BmpBytes(24, 96, 48), "bmp");
             i->Compress();
             return i;
         },
         Modes({wpPaintObjDestIsPrinter}), QSize(200, 100), true, true},
        {"stored data only, printer", [&] { return Loaded(PngBytes(12, 6), "png"); },
         Modes({wpPaintObjDestIsPrinter}), QSize(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = c.make();
        RecordingCanvas canvas;
        img->Paint(&canvas, r, nullptr, c.mode);
        const auto images = Of(canvas, CanvasOp::Image);
        EXPECT_TRUE(Comments(canvas).empty());
        if (!c.imageSize.isValid()) {
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), 1u);
        // The picture is stretched over the whole rectangle without regard to its proportions: 20
        // x 10 pixels fill 40 x 30.
        EXPECT_EQ(images[0]->rect, r);
        EXPECT_EQ(images[0]->image().size(), c.imageSize);
        EXPECT_EQ(images[0]->smooth, c.smooth);
        EXPECT_EQ(!images[0]->image().hasAlphaChannel(), c.opaque);
    }
}

TEST_F(ImagePaintTest, MetafilesRasterisedForPdfShowThePlaceholder) {
    auto img = Loaded(EmfBytes(2540, 2540, {{4, QByteArray(24, '\0')}}), "EMF");
    img->ExportAsAsBitmap = true;
    // 1440 x 720 twips are 1 x 0.5 inch, hence 300 x 150 pixels at 300 dpi. The picture's own size
    // decides this, not the 96 x 48 rectangle it is painted into.
    img->SetWidthTW(1440);
    img->SetHeightTW(720);
    RecordingCanvas canvas;
    img->Paint(&canvas, QRect(0, 0, 96, 48), nullptr, Modes({wpPaintObjDestIsPDF}));
    const auto images = Of(canvas, CanvasOp::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->image().size(), QSize(300, 150)) << "300 dpi";
    // The first pixel lies halfway down the left edge, on the frame. At x = 200 the diagonal runs
    // near y = 100, so the second one at y = 10 must be plain paper.
    EXPECT_NE(images[0]->image().pixel(0, 75), qRgb(255, 255, 255)) << "the frame";
    EXPECT_EQ(images[0]->image().pixel(200, 10), qRgb(255, 255, 255));
}

TEST_F(ImagePaintTest, LookAtThePaintedPictures) {
    // Writes what the branches paint to a PNG for a person to look at.
    QImage page(420, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // Lives in a block of its own, so that painting has ended before the page is saved and its
        // pixels are read.
        kesto::platform::PainterCanvas canvas(page);
        auto bmp = Bitmap(TwoColourImage(80, 40));
        bmp->Paint(&canvas, QRect(10, 10, 120, 60), nullptr, Modes({wpPaintObjInEditor}));
        bmp->SetRotation(90);
        bmp->Paint(&canvas, QRect(150, 10, 120, 60), nullptr, Modes({wpPaintObjInEditor}));
        auto meta = Loaded(EmfBytes(2540, 1270, {{4, QByteArray(24, '\0')}}), "EMF");
        meta->Paint(&canvas, QRect(290, 10, 120, 60), nullptr, Modes({wpPaintObjInEditor}));
        auto png = Loaded(PngBytes(60, 30), "EMF");
        png->Paint(&canvas, QRect(10, 80, 120, 50), nullptr, Modes({wpPaintObjDestIsPDF}));
    }
    // The result of saving is not checked; the expectations below read the image in memory and
    // hold without the file.
    page.save(QStringLiteral("/tmp/kesto_image_paint.png"));
    // The unturned bitmap: red on the left, blue on the right.
    EXPECT_EQ(page.pixel(20, 40), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(120, 40), qRgb(0, 0, 255));
    // The turned one: red at the top, blue at the bottom, inside its box.
    bool red = false, blue = false;
    // Searches the box of the turned picture, split at its middle row 40. The picture covers only
    // part of the box, so one pixel of each colour in the right half is enough.
    for (int y = 10; y < 70; ++y)
        for (int x = 150; x < 270; ++x) {
            red |= page.pixel(x, y) == qRgb(255, 0, 0) && y < 40;
            blue |= page.pixel(x, y) == qRgb(0, 0, 255) && y >= 40;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

namespace {

// A bitmap of an RTF picture: an info header size field of 0 stating
// 8000 x -8000 pixels in 92 bytes.
const QByteArray kForgedBitmap = QByteArray::fromHex(
    "424d30424d7689504e470d00000000000000401fc0e0010004000000000000000000000000000000"
    "00000000000000000000000000000006000000000000000000000000000000000000000000000000"
    "000000000000000000000000");

// The frame and diagonal of a missing picture at r, as the recording dumps it.
QString MissingFrame(const QRect& r) {
    // For the rectangle 5,5 of 40 x 30 the line runs from 5,5 to 44,34: its end is the last pixel
    // inside the frame, hence the - 1. The markers %1 and %2 occur twice and are filled in both
    // places.
    return QStringLiteral("rect %1,%2 %3x%4 pen #808080 w0 solid brush clear|"
                          "line %1,%2 %5,%6 pen #808080 w0 solid")
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height())
        .arg(r.left() + r.width() - 1)
        .arg(r.top() + r.height() - 1);
}

// The images of a PDF file as pdfimages lists them: page and object number.
struct ListedImage {
    int Page = 0;
    int Width = 0, Height = 0;
    // Object and generation number joined by a space; two placements with the same text share one
    // embedded picture.
    QString Object;
};
// Runs the tool and reads its table by column position, so it depends on that layout. When the
// tool prints nothing the list is empty, and the caller's check of the count fails.
std::vector<ListedImage> PdfImages(const QString& file) {
    std::vector<ListedImage> out;
    const kesto::test::TToolRun r =
        kesto::test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    const QStringList lines = r.Output.split(u'\n', Qt::SkipEmptyParts);
    // The first two lines are the column titles and the rule below them.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(u' ');
        // Rows too short to hold the object columns are passed over, which keeps f[11] within the
        // list.
        if (f.size() < 12) continue;
        out.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[10] + u' ' + f[11]});
    }
    return out;
}

} // namespace

// Data the decoder refuses (cut, damaged, far too short for the pixels it
// states) shows the frame and diagonal of a missing picture wherever it is
// painted, in the editor, on the printer and in the PDF: never an empty
// space, never the broken bytes.
TEST_F(ImagePaintTest, RefusedDataDrawsTheMissingPictureFrame) {
    const QByteArray jpeg = JpegBytes(64, 48);
    QByteArray marker = jpeg;
    // Overwrites two bytes without changing the length, so this file differs from the cut one: all
    // bytes are there, but the end is announced too early.
    marker.replace(jpeg.size() - 40, 2, QByteArray("\xff\xd9", 2));
    struct Case {
        const char* what;
        QByteArray data;
        const char* ext;
    };
    // The same forged bitmap comes under both names, since the outcome must not depend on the
    // extension.
    const Case cases[] = {
        {"JPEG cut short", jpeg.left(jpeg.size() - 12), "jpg"},
        {"JPEG with an end marker inside its data", marker, "jpg"},
        {"bitmap of 8000 x 8000 in 92 bytes in a JPEG picture", kForgedBitmap, "jpg"},
        {"bitmap of 8000 x 8000 in 92 bytes", kForgedBitmap, "bmp"},
    };
    const QRect r(5, 5, 40, 30);
    for (const Case& c : cases) {
        for (TWPTextObjectPaintMode mode :
             {wpPaintObjInEditor, wpPaintObjDestIsPrinter, wpPaintObjDestIsPDF}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(int(mode)));
            auto img = Loaded(c.data, QString::fromLatin1(c.ext));
            EXPECT_EQ(img->GPPImage(), nullptr);
            // A refused picture must not be charged for the pixels its header states.
            EXPECT_EQ(img->DecodedPixels(), 0);
            doc._WPPDFRun = 1;
            // The canvas must match the mode: only with PDF output is the check for comments below
            // a real test of the embedding branch.
            RecordingCanvas canvas(QSize(200, 200), 96, 96,
                                   mode == wpPaintObjDestIsPDF ? CanvasOutput::Pdf
                                                               : CanvasOutput::Raster);
            img->Paint(&canvas, r, nullptr, Modes({mode}));
            EXPECT_EQ(canvas.dump({CanvasOp::Rectangle, CanvasOp::Line}).join('|'),
                      MissingFrame(r));
            EXPECT_TRUE(Of(canvas, CanvasOp::Image).empty());
            EXPECT_TRUE(Comments(canvas).empty()) << "no damaged JPEG goes to the PDF";
        }
    }
}

// The pictures of a document share one count of decoded pixels: the
// pictures beyond it are drawn as missing, a picture that goes gives its
// pixels back, and other documents have counts of their own.
TEST_F(ImagePaintTest, TheDocumentsPicturesShareOneBudgetOfPixels) {
    std::shared_ptr<ImagePixelBudget> budget = DocumentPixelBudget(&doc);
    ASSERT_NE(budget, nullptr);
    // Has to be checked before the limit is lowered on the next line.
    EXPECT_EQ(budget->Limit(), kDocumentPixelLimit);
    EXPECT_EQ(DocumentPixelBudget(&doc), budget) << "one per document";
    // Room for three pictures of 1200 pixels, 3600 in all; the fourth would bring the count to
    // 4800.
    budget->SetLimit(3 * 40 * 30);
    const QByteArray png = PngBytes(40, 30);
    std::vector<std::unique_ptr<TWPOImage>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(Loaded(png, "png"));
    // Asks in the order of loading: the first three fill the limit exactly, so reaching it is
    // still allowed, and the fourth is charged nothing.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[size_t(i)]->GPPImage() != nullptr, i < 3);
        EXPECT_EQ(pictures[size_t(i)]->DecodedPixels(), i < 3 ? 40 * 30 : 0);
    }
    EXPECT_EQ(budget->Used(), 3 * 40 * 30);
    RecordingCanvas canvas;
    const QRect r(0, 0, 40, 30);
    pictures[3]->Paint(&canvas, r, nullptr, Modes({wpPaintObjInEditor}));
    EXPECT_EQ(canvas.dump({CanvasOp::Rectangle, CanvasOp::Line}).join('|'), MissingFrame(r));

    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    // Loaded by hand because the helper puts every picture into the fixture's document. Declared
    // after other, so the picture is gone before its document.
    TWPOImage elsewhere(&other);
    elsewhere.SetFileExtension(QStringLiteral("png"));
    QByteArray copy = png;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    elsewhere.LoadFromStream(&in);
    EXPECT_NE(elsewhere.GPPImage(), nullptr) << "another document counts its own";
    EXPECT_EQ(budget->Used(), 3 * 40 * 30);

    // Destroying one picture brings the count from 3600 down to 2400, which leaves room for
    // exactly one more.
    pictures[0].reset();
    EXPECT_EQ(budget->Used(), 2 * 40 * 30);
    // A new object takes the place of the refused one; the check shows that the pixels given back
    // can be used again.
    pictures[3] = Loaded(png, "png");
    EXPECT_NE(pictures[3]->GPPImage(), nullptr);
    EXPECT_EQ(budget->Used(), 3 * 40 * 30);
}

// The program's PDF export writes through Qt's PDF writer, which reads no
// image records: the JPEG picture reaches it as a picture, embedded once
// however often and on however many pages it is placed.
TEST_F(ImagePaintTest, AJpegReachesQtsPdfWriterOncePerDocument) {
    QTemporaryDir dir;
    // The directory and the PDF in it are removed when dir ends, so the tool has to run within
    // this test.
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bild.pdf"));
    auto img = Loaded(JpegBytes(30, 20), "jpg");
    // Lacks its last 12 bytes and is therefore painted as a frame with a diagonal, which adds no
    // image to the file.
    auto cut = Loaded(JpegBytes(30, 20).chopped(12), "jpg");
    doc._WPPDFRun = 1;
    const auto pdf = Modes({wpPaintObjDestIsPDF});
    {
        // The block closes the canvas and then the writer, so the file is complete before the tool
        // reads it.
        QPdfWriter writer(file);
        writer.setResolution(96);
        kesto::platform::PainterCanvas canvas(writer, CanvasOutput::Pdf);
        img->Paint(&canvas, QRect(100, 100, 300, 200), nullptr, pdf);
        img->Paint(&canvas, QRect(100, 400, 300, 200), nullptr, pdf);
        cut->Paint(&canvas, QRect(100, 700, 300, 200), nullptr, pdf);
        ASSERT_TRUE(canvas.newPage());
        // Placed at half the size on another page, and still expected to use the same embedded
        // picture.
        img->Paint(&canvas, QRect(50, 50, 150, 100), nullptr, pdf);
    }
    const std::vector<ListedImage> images = PdfImages(file);
    // The cut picture would make it four. The count is asserted because the lines below index the
    // list.
    ASSERT_EQ(images.size(), 3u) << "two placements on the first page, one on the second";
    EXPECT_EQ(images[0].Page, 1);
    EXPECT_EQ(images[1].Page, 1);
    EXPECT_EQ(images[2].Page, 2);
    for (const ListedImage& i : images) {
        // The picture keeps its own 30 x 20 pixels and is not resampled to the 300 x 200 it covers
        // on the page.
        EXPECT_EQ(i.Width, 30);
        EXPECT_EQ(i.Height, 20);
        EXPECT_EQ(i.Object, images[0].Object) << "one embedded picture";
    }
}
