// The main window's PDF export end to end through the PDF engine library:
// a letter with a table, a link, a form field, a JPEG picture in the header
// and umlauts, checked with the PDF tools and looked at as a picture.
#include "app/shell/kt_date.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_window_export.h"
#include "engine/layout/edit_control_object.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/text_obj.h"
#include "main_window_fixture.h"
#include "pdf_tools.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace {

using namespace kesto;
using namespace kesto::test;
using verbora::PDFLaunchHook;
using verbora::TWPCustomPDFExport;
using verbora::TWPPDFLaunchProc;
using verbora::TWPPDFPrinter;

// Exports documents through the main window, or prints a form straight through TWPPDFPrinter, then
// reads the PDFs back with outside tools and compares structure, text and pixels with what went
// in. JpegHex and Letter build the RTF input, and CountObjects searches the PDF's objects for
// dictionaries with given entries. The fixture fixes the clock, records the files that would be
// launched, and puts the launch hook and exporter factory back after each test. That lets a test
// install MemoryExporter and compare its bytes with those of a file export.
QByteArray JpegHex(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // The left half is orange and the right half blue; at a width of 64, columns 0 to 31 are
    // orange. The letter test later counts orange pixels on the rendered page.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(240, 120, 20) : qRgb(20, 40, 140));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 90);
    // RTF holds picture data as hex digits, so each byte becomes two characters.
    return bytes.toHex();
}

// Three pages; the header (on every page) holds the picture.
QByteArray Letter() {
    // The goal sizes are in twips, 20 to a point: 1920 by 1440 is 96 by 72 points, the same 4:3
    // shape as the 64 by 48 pixels. The two \page marks in the body make the three pages.
    return "{\\header\\pard Schule am See {\\pict\\jpegblip\\picw64\\pich48\\picwgoal1920"
           "\\pichgoal1440 " +
           JpegHex(64, 48) +
           "}\\par}"
           "\\pard Name: \\par "
           "\\pard Liebe Eltern, herzliche Gr\\'fc\\'dfe: \\'e4\\'f6\\'fc \\'c4\\'d6\\'dc.\\par "
           "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Fach\\cell Note\\cell\\row "
           "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Deutsch\\cell gut\\cell\\row "
           "\\pard Mehr unter {\\field{\\*\\fldinst HYPERLINK \"https://example.org/schule\"}"
           "{\\fldrslt Schulseite}}.\\par "
           "\\page Seite zwei\\par\\page Seite drei\\par";
}

// The value of a dictionary key of the objects qpdf lists, any object.
int CountObjects(const QJsonObject& objects, const std::function<bool(const QJsonObject&)>& match) {
    int n = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        // A plain object has its dictionary under "value", a stream object under "stream" and then
        // "dict". Arrays, numbers and other values turn into an empty object here and are skipped,
        // so match only sees dictionaries with entries.
        QJsonObject dict = o.value(QStringLiteral("value")).toObject();
        if (dict.isEmpty())
            dict = o.value(QStringLiteral("stream"))
                       .toObject()
                       .value(QStringLiteral("dict"))
                       .toObject();
        if (!dict.isEmpty() && match(dict)) ++n;
    }
    return n;
}

class MainWindowPdfEngineTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Two exports of the same document are the same bytes.
        SetTimeProvider([] { return QTime(10, 30, 15); });
        // The old hook and factory are kept so that TearDown can restore them, even when a test
        // stops early at a failed ASSERT.
        FOldLaunch = PDFLaunchHook();
        // The lambda holds this fixture's address, so it must be replaced before the fixture is
        // destroyed.
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
        FOldFactory = PdfExporterFactory();
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        PdfExporterFactory() = FOldFactory;
        SetTimeProvider({});
        MainWindowFixture::TearDown();
    }
    QStringList Launched;

private:
    TWPPDFLaunchProc FOldLaunch;
    TPdfExporterFactory FOldFactory;
};

// An exporter that writes into memory instead of the file it is given.
class MemoryExporter : public TWPPDFPrinter {
public:
    // The buffer is borrowed: it must outlive the exporter and still holds the PDF afterwards.
    explicit MemoryExporter(QBuffer* buffer) : FBuffer(buffer) {}
    void BeginDoc() override {
        // Drops the target name set by the caller. The name, the mode and the stream have to be in
        // place before the base class begins the document.
        Filename.clear();
        InMemoryMode = true;
        Stream = FBuffer;
        TWPPDFPrinter::BeginDoc();
    }

private:
    QBuffer* FBuffer;
};

TEST_F(MainWindowPdfEngineTest, ALetterWithTablePictureLinkAndFieldIsATaggedPdfA) {
    Open({WriteRtf(QStringLiteral("brief.rtf"), Letter())});
    // A form field to fill in, after "Name: ".
    Editor()->SetCPPosition(6);
    verbora::TWPTextObj* field = Editor()->InputInplaceEdit(
        QStringLiteral("Vorname"), QString(), 2000, 300, QString(), QString(), QString());
    ASSERT_NE(field, nullptr);
    auto* control = dynamic_cast<verbora::TWPOEditControl*>(field->ObjRef());
    ASSERT_NE(control, nullptr);
    // This name and the text on the next line come back below as the /T and /V entries of the
    // PDF's form field.
    control->Setobjname(QStringLiteral("Vorname"));
    control->SetText({QStringLiteral("Anna")});
    // The field was changed after it was inserted, so the layout is redone before pages are
    // counted and exported.
    Editor()->ReformatAll(true, false);
    ASSERT_EQ(Editor()->PageCount(), 3);
    const QString target = Root() + QStringLiteral("/out/brief.pdf");
    QDir().mkpath(Root() + QStringLiteral("/out"));
    Window->ExportPDF(target);
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(QStringLiteral("/tmp/mw_png/pdf_engine_letter.pdf"));
    QFile::copy(target, QStringLiteral("/tmp/mw_png/pdf_engine_letter.pdf"));

    QString report;
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    EXPECT_EQ(PdfPages(target).size(), 3u);
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Tagged")), QStringLiteral("yes"));
    EXPECT_EQ(PdfInfoValue(target, QStringLiteral("Producer")), KtProg()->PName);
    // Every font an embedded CID subset that maps back to Unicode.
    const auto fonts = PdfFonts(target);
    ASSERT_FALSE(fonts.empty());
    for (const TPdfFont& f : fonts) {
        SCOPED_TRACE(f.Name.toStdString());
        EXPECT_EQ(f.Type, QStringLiteral("CID TrueType"));
        EXPECT_TRUE(f.Embedded);
        EXPECT_TRUE(f.Subset);
        EXPECT_TRUE(f.Unicode);
    }
    const QString text = PdfText(target);
    for (const char* words : {"Grüße", "äöü ÄÖÜ", "Deutsch", "Schulseite", "Seite drei"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
    // The header's picture on every page, stored once.
    const QStringList images = PdfImageList(target);
    // One row per use: one picture on each of three pages.
    ASSERT_EQ(images.size(), 3) << images.join('\n').toStdString();
    QStringList objects;
    for (const QString& line : images) {
        // The columns are split at runs of blanks. Counted from 0, column 2 is the type, 3 the
        // width in pixels and 10 the object number.
        const QStringList cols =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 12);
        EXPECT_EQ(cols[2], QStringLiteral("image"));
        EXPECT_EQ(cols[3], QStringLiteral("64"));
        objects << cols[10];
    }
    // The same object number in all three rows means the pages share one stored picture.
    EXPECT_EQ(objects.count(objects[0]), 3) << images.join('\n').toStdString();

    // In this listing text strings carry the prefix "u:", while names begin with a slash, which is
    // why the expected values below differ in form.
    const QJsonObject all = PdfObjects(target);
    const auto name = [](const QJsonObject& d, const char* key) {
        return d.value(QLatin1String(key)).toString();
    };
    EXPECT_EQ(CountObjects(all,
                           [&](const QJsonObject& d) {
                               // The action is expected as a dictionary inside the link itself; a
                               // reference to another object would be a string here and would not
                               // match.
                               return name(d, "/Subtype") == QLatin1String("/Link") &&
                                      name(d.value(QStringLiteral("/A")).toObject(), "/URI") ==
                                          QLatin1String("u:https://example.org/schule");
                           }),
              1);
    EXPECT_EQ(CountObjects(all,
                           [&](const QJsonObject& d) {
                               return name(d, "/FT") == QLatin1String("/Tx") &&
                                      name(d, "/T") == QLatin1String("u:Vorname") &&
                                      name(d, "/V") == QLatin1String("u:Anna");
                           }),
              1);
    // A tagged document needs the structure tree and the mark information in its catalog, and the
    // language is stated there too.
    EXPECT_EQ(CountObjects(all,
                           [&](const QJsonObject& d) {
                               return name(d, "/Type") == QLatin1String("/Catalog") &&
                                      d.contains(QStringLiteral("/StructTreeRoot")) &&
                                      d.contains(QStringLiteral("/MarkInfo")) &&
                                      name(d, "/Lang") == QLatin1String("u:de-DE");
                           }),
              1);
    // The XMP packet is written uncompressed, as PDF/A asks.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<pdfaid:conformance>A</pdfaid:conformance>"));
    const TToolRun valid = ValidatePdfA1b(target);
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();

    // Page 1 as a picture, kept for a look.
    const TToolRun png =
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), QStringLiteral("-singlefile"), target,
                 QStringLiteral("/tmp/mw_png/pdf_engine_letter_page1")});
    EXPECT_EQ(png.ExitCode, 0) << png.Output.toStdString();
    const QImage page(QStringLiteral("/tmp/mw_png/pdf_engine_letter_page1.png"));
    ASSERT_FALSE(page.isNull());
    int orange = 0;
    // At 50 dpi a picture 96 points wide takes about 67 by 50 pixels, half of them orange, so the
    // limit of 20 leaves ample room for blurred edges.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The ranges surround the source colour 240, 120, 20; the blue half fails already on
            // red.
            if (c.red() > 200 && c.green() > 80 && c.green() < 160 && c.blue() < 80) ++orange;
        }
    EXPECT_GT(orange, 20) << "the picture on page 1";

    // Exactly one launch, with the absolute path.
    EXPECT_EQ(Launched, QStringList{QFileInfo(target).absoluteFilePath()});

    // The same export into memory: the same bytes, and nothing is opened.
    QBuffer memory;
    memory.open(QIODevice::ReadWrite);
    // The factory refers to the local buffer and stays installed until TearDown, so nothing may
    // export between the end of this test and then.
    PdfExporterFactory() = [&memory] { return std::make_unique<MemoryExporter>(&memory); };
    // Forgets the launch of the first export, so the check below speaks for the second alone.
    Launched.clear();
    Window->ExportPDF(Root() + QStringLiteral("/out/nie.pdf"));
    EXPECT_TRUE(Launched.isEmpty());
    EXPECT_FALSE(QFile::exists(Root() + QStringLiteral("/out/nie.pdf")));
    // The search for the conformance entry read the file to its end, so reading starts over.
    ASSERT_TRUE(f.seek(0));
    const QByteArray written = f.readAll();
    // Equality relies on the fixed time from SetUp and on the document being unchanged between the
    // exports. Comparing inside EXPECT_TRUE keeps a failure message to the two sizes instead of
    // the whole data.
    EXPECT_TRUE(memory.data() == written)
        << "memory " << memory.data().size() << " bytes, file " << written.size();
    WriteFile(QStringLiteral("/tmp/mw_png/pdf_engine_letter_memory.pdf"), memory.data());
}

// A form as a page of its own size: in screenshot mode the window's
// picture, else its client area in the form's colour.
TEST_F(MainWindowPdfEngineTest, PrintFormWritesTheFormAsAPage) {
    QWidget form;
    form.resize(200, 100);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(200, 30, 30));
    form.setPalette(pal);
    form.setAutoFillBackground(true);
    for (bool screenshot : {true, false}) {
        SCOPED_TRACE(screenshot);
        TWPPDFPrinter pdf;
        pdf.Filename = Root() + QStringLiteral("/form%1.pdf").arg(screenshot);
        // The file name must be set before BeginDoc, and EndDoc must have run before the tools
        // read the file.
        pdf.BeginDoc();
        pdf.PrintForm(&form, screenshot);
        pdf.EndDoc();
        QString report;
        EXPECT_TRUE(PdfChecks(pdf.Filename, &report)) << report.toStdString();
        const auto pages = PdfPages(pdf.Filename);
        ASSERT_EQ(pages.size(), 1u);
        // At 96 dpi a pixel is 0.75 points, so 200 by 100 pixels become 150 by 75 points.
        EXPECT_NEAR(pages[0].Width, 150, 0.5);
        EXPECT_NEAR(pages[0].Height, 75, 0.5);
        const QString png = QStringLiteral("/tmp/mw_png/print_form_%1").arg(screenshot);
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), pdf.Filename, png});
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        // At 48 dpi the page is about 100 by 50 pixels; its middle must show the form's red of
        // 200, 30, 30, not white paper.
        const QColor mid = page.pixelColor(page.width() / 2, page.height() / 2);
        EXPECT_GT(mid.red(), 150);
        EXPECT_LT(mid.green(), 80);
    }
}

// Hostile documents through the window's export: each gives a valid PDF
// with its text, or says why not; nothing is lost of what can be written.
TEST_F(MainWindowPdfEngineTest, HostileDocumentsGiveValidPdfs) {
    QByteArray damaged = JpegHex(64, 48);
    // Works on the hex text: characters 200 to 599 are bytes 100 to 299 of the picture, now zero.
    // The length and the start of the JPEG stay as they were.
    damaged.replace(200, 400, QByteArray(400, '0'));
    QByteArray nested = "\\pard Tabelle";
    // Each pass opens a row inside the cell before it, 300 twips narrower: the right edges run
    // from 9000 down to 3300.
    for (int i = 0; i < 20; ++i)
        nested += "\\trowd\\cellx" + QByteArray::number(9000 - i * 300) + "\\pard\\intbl";
    // Closes the innermost row; the loop after it closes the other 19.
    nested += " innen\\cell\\row";
    for (int i = 0; i < 19; ++i)
        nested += "\\cell\\row";
    nested += "\\pard danach\\par ";
    QByteArray many;
    // The last text is "Seite 300", but a page break still follows it, so the test compares page
    // counts with the editor instead of with 300.
    for (int i = 0; i < 300; ++i)
        many += "Seite " + QByteArray::number(i + 1) + "\\par\\page ";
    struct Case {
        const char* name;
        QByteArray body;
        const char* text;
        // Runs once the document is open and before the export; an empty function means there is
        // nothing to prepare.
        std::function<void()> prepare;
    };
    // Brackets and the backslash have a meaning of their own in PDF strings, so the writer has to
    // escape or encode them; the name is 1005 characters long.
    const QString longName = QString(1000, u'x') + QStringLiteral("(a)\\b");
    const Case cases[] = {
        {"damaged JPEG",
         "\\pard Bild {\\pict\\jpegblip\\picw64\\pich48\\picwgoal1920\\pichgoal1440 " + damaged +
             "} Ende\\par ",
         "Ende",
         {}},
        {"form field with a long name and brackets", "\\pard Feld: \\par ", "Feld",
         [&] {
             Editor()->SetCPPosition(6);
             verbora::TWPTextObj* field = Editor()->InputInplaceEdit(
                 QStringLiteral("F"), QString(), 2000, 300, QString(), QString(), QString());
             // A failed ASSERT leaves only this lambda; the export and its checks still run.
             ASSERT_NE(field, nullptr);
             auto* control = dynamic_cast<verbora::TWPOEditControl*>(field->ObjRef());
             ASSERT_NE(control, nullptr);
             control->Setobjname(longName);
             control->SetText({QStringLiteral("(Wert) \\ ende")});
             Editor()->ReformatAll(true, false);
         }},
        {"link of 10,000 characters",
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"https://example.org/" + QByteArray(10000, 'a') +
             "\"}{\\fldrslt Verweis}}\\par ",
         "Verweis",
         {}},
        {"table nested 20 deep", nested, "innen", {}},
        {"300 pages", many, "Seite 300", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the previous case's window before its file is written again under the same name.
        Window.reset();
        Open({WriteRtf(QStringLiteral("feind.rtf"), c.body)});
        if (c.prepare) c.prepare();
        const QString target = Root() + QStringLiteral("/out/feind.pdf");
        QDir().mkpath(Root() + QStringLiteral("/out"));
        // Without this, a PDF left by the previous case could pass for the result of an export
        // that wrote nothing.
        QFile::remove(target);
        Window->ExportPDF(target);
        QString report;
        EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
        // The expected count is the editor's own layout, so one check serves documents of any
        // length.
        EXPECT_EQ(int(PdfPages(target).size()), Editor()->PageCount());
        EXPECT_TRUE(PdfText(target).contains(QLatin1String(c.text)));
    }
}

} // namespace
