// Pictures as the window shows, prints and exports them: JPEG pictures of
// RTF and HTML documents (the regression documents of tests/app/shell/
// pictures), a picture in the header of every page, a JPEG whose data is
// cut and a bitmap whose header states 8000 x 8000 pixels in 92 bytes.
#include "main_window_pdf_fixture.h"

#include "app/shell/main_window_export.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/image_object.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/print/qt_print_device.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QTimer>

#include <functional>
#include <map>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// The JPEG of the regression document: 64 x 48 pixels running from dark
// blue at the top to orange at the bottom.
bool Orange(QColor c) {
    return c.red() > 190 && c.green() > 110 && c.green() < 170 && c.blue() < 70;
}
bool DarkBlue(QColor c) {
    return c.red() < 40 && c.green() < 40 && c.blue() > 90 && c.blue() < 170;
}
// The frame and diagonal of a missing picture.
bool FrameGrey(QColor c) {
    return c.red() == 0x80 && c.green() == 0x80 && c.blue() == 0x80;
}

int Count(const QImage& img, const std::function<bool(QColor)>& is) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (is(img.pixelColor(x, y))) ++n;
    return n;
}

// The images of a PDF file as pdfimages lists them.
struct ListedImage {
    int Page = 0;
    int Width = 0, Height = 0;
    QString Encoding;
    QString Object; // object number and generation
};
std::vector<ListedImage> PdfImages(const QString& file) {
    std::vector<ListedImage> out;
    const TToolRun r = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    const QStringList lines = r.Output.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(u' ');
        if (f.size() < 12) continue;
        out.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[8], f[10] + u' ' + f[11]});
    }
    return out;
}

// A page of a PDF file as pixels, through pdftoppm at 48 dpi.
QImage PdfPageImage(const QString& file, int page, const QString& stem) {
    const TToolRun r = RunTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("48"),
                                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                QString::number(page), QStringLiteral("-singlefile"), file, stem});
    return r.ExitCode == 0 ? QImage(stem + QStringLiteral(".png")) : QImage();
}

class MainWindowPicturesTest : public MainWindowPdfFixture {
protected:
    void TearDown() override {
        platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
        MainWindowPdfFixture::TearDown();
    }
    // A document of tests/app/shell/pictures.
    static QByteArray Fixture(const char* name) {
        QFile f(qEnvironmentVariable("KESTO_SOURCE_DIR") +
                QStringLiteral("/tests/app/shell/pictures/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The window with the bytes as the file `name` of the documents folder.
    QString OpenFile(const QString& name, const QByteArray& bytes) {
        const QString path = Root() + QStringLiteral("/docs/") + name;
        WriteFile(path, bytes);
        Open({path});
        return path;
    }
    // The first page as the editor paints it for the screen, at 96 dpi.
    QImage ScreenPage(const QString& look) {
        TWPRTFEnginePaintPages page;
        if (!Editor()->Memo()->GetPaintPage(0, page)) return QImage();
        QImage img(page.Width, page.Height, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            platform::PainterCanvas canvas(img, 96, 96);
            Editor()->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96, -1, -1,
                                        {});
        }
        img.save(QStringLiteral("/tmp/mw_png/") + look + QStringLiteral(".png"));
        return img;
    }
    // The document printed into a PDF file through the print dialog.
    QString Print(const QString& name) {
        const QString target = Root() + QStringLiteral("/") + name;
        FPrinter = platform::QtPrintDevice::ToPdfFile(target);
        platform::SetGlobalPrintDevice(FPrinter.get());
        SetWPNoPrinterInstalled(false);
        QTimer::singleShot(0, qApp, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        Window->mnuPrintClick();
        return target;
    }
    // The pictures of the body.
    std::vector<TWPOCustomImage*> Pictures() {
        std::vector<TWPOCustomImage*> out;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i))
                    if (auto* img = dynamic_cast<TWPOCustomImage*>(o->ObjRef())) out.push_back(img);
        return out;
    }

private:
    std::unique_ptr<platform::QtPrintDevice> FPrinter;
};

QByteArray JpegFile(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, y < h / 2 ? qRgb(0x02, 0x00, 0x7d) : qRgb(0xd8, 0x8c, 0x14));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 90);
    return out;
}

} // namespace

// A JPEG picture of an RTF (\jpegblip) and of an HTML page (<img> of a
// .jpg file beside it) shows on the screen, in print and in the exported
// PDF, where it is one image of its own pixel size.
TEST_F(MainWindowPicturesTest, AJpegPictureShowsOnScreenInPrintAndInThePdf) {
    const QByteArray rtf = Fixture("jpeg-picture.rtf");
    ASSERT_FALSE(rtf.isEmpty());
    struct Case {
        const char* what;
        std::function<void()> open;
        QSize pixels;
    };
    const Case cases[] = {
        {"RTF", [&] { OpenFile(QStringLiteral("jpeg-picture.rtf"), rtf); }, QSize(64, 48)},
        {"HTML",
         [&] {
             WriteFile(Root() + QStringLiteral("/docs/foto.jpg"), JpegFile(80, 60));
             OpenFile(QStringLiteral("foto.html"),
                      "<html><body><p>JPEG: <img src=\"foto.jpg\" width=\"160\" "
                      "height=\"120\"></p><p>Text nach dem Bild.</p></body></html>");
         },
         QSize(80, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window.reset();
        c.open();
        ASSERT_GE(Editor()->PageCount(), 1);
        const QString stem = QStringLiteral("jpeg_") + QLatin1String(c.what);
        // The picture's pixels count in its document's budget.
        std::vector<TWPOCustomImage*> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->DecodedPixels(), c.pixels.width() * c.pixels.height());
        const auto budget = DocumentPixelBudget(pictures[0]->ParentDataCollection());
        ASSERT_NE(budget, nullptr);
        EXPECT_GE(budget->Used(), pictures[0]->DecodedPixels());

        const QImage screen = ScreenPage(stem + QStringLiteral("_screen"));
        EXPECT_GT(Count(screen, Orange), 100) << "on the painted page";
        EXPECT_GT(Count(screen, DarkBlue), 100) << "on the painted page";
        PumpEvents();
        const QImage shown = Editor()->grab().toImage();
        shown.save(QStringLiteral("/tmp/mw_png/") + stem + QStringLiteral("_window.png"));
        EXPECT_GT(Count(shown, Orange), 100) << "in the window";

        const QString printed = Print(stem + QStringLiteral("_print.pdf"));
        const QImage paper = PdfPageImage(printed, 1, Root() + u'/' + stem + QStringLiteral("_p"));
        ASSERT_FALSE(paper.isNull());
        EXPECT_GT(Count(paper, Orange), 30) << "in print";
        EXPECT_EQ(PdfImages(printed).size(), 1u) << "in print";

        const QString exported = SavePdf(stem + QStringLiteral(".pdf"));
        const std::vector<ListedImage> images = PdfImages(exported);
        ASSERT_EQ(images.size(), 1u) << "in the PDF";
        EXPECT_EQ(images[0].Page, 1);
        EXPECT_EQ(QSize(images[0].Width, images[0].Height), c.pixels);
        EXPECT_EQ(images[0].Encoding, QStringLiteral("jpeg"));
        const QImage pdfPage =
            PdfPageImage(exported, 1, Root() + u'/' + stem + QStringLiteral("_e"));
        ASSERT_FALSE(pdfPage.isNull());
        pdfPage.save(QStringLiteral("/tmp/mw_png/") + stem + QStringLiteral("_export.png"));
        EXPECT_GT(Count(pdfPage, Orange), 30) << "in the PDF";
    }
}

// A picture in the header stands on every page; the PDF embeds it once.
TEST_F(MainWindowPicturesTest, AHeaderPictureIsEmbeddedOncePerDocument) {
    QByteArray rtf = Fixture("jpeg-picture.rtf");
    const qsizetype start = rtf.indexOf("{\\pict");
    const qsizetype end = rtf.indexOf('}', start);
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    const QByteArray picture = rtf.mid(start, end - start + 1);
    OpenFile(QStringLiteral("kopf.rtf"),
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header \\pard Kopf " + picture +
                 "\\par}\\pard Seite eins\\par\\page Seite zwei\\par\\page Seite drei\\par}");
    ASSERT_EQ(Editor()->PageCount(), 3);
    const std::vector<ListedImage> images = PdfImages(SavePdf(QStringLiteral("kopf.pdf")));
    ASSERT_EQ(images.size(), 3u) << "placed on every page";
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].Page, int(i) + 1);
        EXPECT_EQ(images[i].Object, images[0].Object) << "embedded once";
    }
}

// A JPEG whose data is cut and a bitmap of 8000 x 8000 pixels in 92 bytes
// (an RTF picture of the fuzzing) open at once without decoding anything,
// and show the frame and diagonal of a missing picture on the screen and
// in the PDF, which holds no image.
TEST_F(MainWindowPicturesTest, DamagedAndForgedPicturesShowAsMissing) {
    QByteArray cut = Fixture("jpeg-picture.rtf");
    const qsizetype hexEnd = cut.indexOf("ffd9}");
    ASSERT_GT(hexEnd, 0);
    cut.remove(hexEnd - 200, 200); // the last hundred bytes of the JPEG
    struct Case {
        const char* what;
        QByteArray rtf;
    };
    // The bitmap's picture states no size to show it at (10 twips): given
    // one, its frame can be seen.
    QByteArray bomb = Fixture("bmp-tiny-header-8000x8000.rtf");
    bomb.replace("\\pich10 ", "\\pich10\\picwgoal1500\\pichgoal1500 ");
    const Case cases[] = {
        {"cut", cut},
        {"bomb", Fixture("bmp-tiny-header-8000x8000.rtf")},
        {"bomb with a size", bomb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.rtf.isEmpty());
        Window.reset();
        OpenFile(QStringLiteral("kaputt.rtf"), c.rtf);
        // A decoded 8000 x 8000 picture took 2.5 s and 400 MB: nothing may
        // be decoded on opening (the time is the picture benches' to watch).
        const std::vector<TWPOCustomImage*> pictures = Pictures();
        EXPECT_EQ(pictures.size(), 1u);
        for (TWPOCustomImage* img : pictures) {
            EXPECT_EQ(img->GPPImage(), nullptr);
            EXPECT_EQ(img->DecodedPixels(), 0);
        }
        const QString stem =
            QStringLiteral("missing_") + QString::fromLatin1(c.what).replace(u' ', u'_');
        const bool visible = c.rtf.contains("goal");
        const QImage screen = ScreenPage(stem + QStringLiteral("_screen"));
        if (visible) {
            EXPECT_GT(Count(screen, FrameGrey), 20) << "the frame on screen";
        }
        EXPECT_EQ(Count(screen, Orange), 0) << "no garbage";
        const QString exported = SavePdf(stem + QStringLiteral(".pdf"));
        EXPECT_TRUE(PdfImages(exported).empty());
        const QImage pdfPage = PdfPageImage(exported, 1, Root() + u'/' + stem);
        ASSERT_FALSE(pdfPage.isNull());
        pdfPage.save(QStringLiteral("/tmp/mw_png/") + stem + QStringLiteral("_export.png"));
        const auto grey = [](QColor q) {
            return q.red() > 80 && q.red() < 200 && q.red() == q.green() && q.green() == q.blue();
        };
        if (visible) {
            EXPECT_GT(Count(pdfPage, grey), 10) << "the frame in the PDF";
        }
    }
}

namespace {

// A PNG of 48 x 32 pixels, a red left half and a blue right half.
QByteArray PngFile() {
    QImage img(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, x < 24 ? qRgb(0xd0, 0x10, 0x10) : qRgb(0x10, 0x10, 0xd0));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// An RTF picture group of the bytes, shown at the size given in twips.
QByteArray RtfPicture(const char* blip, const QByteArray& bytes, QSize pixels, QSize twips) {
    return "{\\pict\\" + QByteArray(blip) + "\\picw" + QByteArray::number(pixels.width()) +
           "\\pich" + QByteArray::number(pixels.height()) + "\\picwgoal" +
           QByteArray::number(twips.width()) + "\\pichgoal" + QByteArray::number(twips.height()) +
           ' ' + bytes.toHex() + '}';
}

} // namespace

// A small PNG shown large is embedded with its own pixels and drawn scaled
// (not resampled to the device's resolution), and a JPEG or PNG placed
// twice in the text is one image of the PDF, placed twice.
TEST_F(MainWindowPicturesTest, PicturesAreEmbeddedOnceAtTheirOwnSize) {
    QByteArray rtf = Fixture("jpeg-picture.rtf");
    const qsizetype start = rtf.indexOf("{\\pict");
    const qsizetype end = rtf.indexOf('}', start);
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    const QByteArray jpeg = rtf.mid(start, end - start + 1);
    // Three inches by two: at 600 dpi 1800 x 1200 device pixels.
    const QByteArray png = RtfPicture("pngblip", PngFile(), QSize(48, 32), QSize(4320, 2880));
    OpenFile(QStringLiteral("bilder.rtf"),
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Bild: " + png + "\\par\\pard " +
                 jpeg + " und noch einmal " + jpeg + "\\par\\pard " + png + "\\par}");
    ASSERT_EQ(Pictures().size(), 4u);
    const QString exported = SavePdf(QStringLiteral("bilder.pdf"));
    const std::vector<ListedImage> images = PdfImages(exported);
    ASSERT_EQ(images.size(), 4u) << "every placement listed";
    std::map<QString, QSize> objects;
    for (const ListedImage& i : images) {
        const QSize size(i.Width, i.Height);
        auto [it, added] = objects.emplace(i.Object, size);
        EXPECT_EQ(it->second, size) << "one object, one size";
        EXPECT_TRUE(size == QSize(48, 32) || size == QSize(64, 48))
            << "at its own size: " << i.Width << " x " << i.Height;
    }
    EXPECT_EQ(objects.size(), 2u) << "each picture embedded once";
    const QImage page = PdfPageImage(exported, 1, Root() + QStringLiteral("/bilder"));
    ASSERT_FALSE(page.isNull());
    page.save(QStringLiteral("/tmp/mw_png/bilder_export.png"));
    const auto red = [](QColor c) { return c.red() > 160 && c.green() < 80 && c.blue() < 80; };
    const auto blue = [](QColor c) { return c.blue() > 160 && c.red() < 80 && c.green() < 80; };
    // Both halves at 48 dpi: 72 x 96 pixels each, twice.
    EXPECT_GT(Count(page, red), 8000) << "the PNG drawn scaled";
    EXPECT_GT(Count(page, blue), 8000) << "the PNG drawn scaled";
    EXPECT_GT(Count(page, Orange), 30) << "the JPEG";
}
