// What the document settings change in the PDF engine library's output:
// transparency, font kinds, encryption, thumbnails, and right-to-left text.
#include "engine/model/gdi_comments.h"
#include "pdf_engine_fixture.h"
#include "pdf_tools.h"
#include "platform/graphics/painter_canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kesto::platform;
using namespace kesto::test;

namespace {

// An A4 sheet in pixels at 96 dpi: 794 / 96 is 8.27 inches (210 mm) and 1123 / 96 is 11.7 inches
// (297 mm). Ink() and Overlap() below write the width 794 out as a plain number, so a change here
// must be made there too.
const QSize kPage(794, 1123);

// Googletest builds a new fixture for each test, so each has a directory of its own that goes away
// with it. Within a test, some loops write every case to the same file name; such a case must
// finish all its checks on the file before the next one begins.
class PdfEngineSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString path(const QString& name) const { return FDir.filePath(name); }
};

// Compares each channel on its own and leaves the alpha of the pixel out. The default tolerance
// takes up rounding in the blending and the rendering: 127 expected and 138 found passes, 140 does
// not.
bool Near(QRgb pixel, int r, int g, int b, int tolerance = 12) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

TEST_F(PdfEngineSettingsTest, HalfTransparentColoursShowWhatLiesBeneathUnlessPdfA1) {
    // A blue square, then a half-transparent red one over a corner of it,
    // filled and outlined.
    struct Case {
        // Modes 1 and 2 are the ones checked against PDF/A-1b below, and PDF/A-1 forbids
        // transparency; mode 0 and mode 3 must keep it.
        int32_t PdfA;
        bool Transparent;
    } const cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PdfA);
        const QString file = path(QStringLiteral("alpha%1.pdf").arg(c.PdfA));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, c.PdfA);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        canvas.fillRect(QRect(96, 96, 192, 192), QColor(0, 0, 255));
        // The pen and the brush both have an alpha of 128, so the one rectangle needs a stroke
        // alpha and a fill alpha. The outline is 8 wide along the edges at 192 and 384, well away
        // from the points (240, 240) and (336, 336) that are measured later.
        canvas.setPen(Pen{QColor(0, 160, 0, 128), 8});
        canvas.setBrush(Brush{QColor(255, 0, 0, 128)});
        canvas.rectangle(QRect(192, 192, 192, 192));
        // An image after the colours is drawn opaque.
        QImage image(48, 48, QImage::Format_ARGB32);
        // Shows that the alpha set for the rectangle does not carry over to what follows. If it
        // did, the yellow would mix with the white paper and come out near (255, 255, 127), which
        // the pixel check below refuses.
        image.fill(QColor(255, 255, 0));
        canvas.drawImage(QRect(480, 96, 96, 96), image);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();

        bool fillAlpha = false, strokeAlpha = false;
        // Looks through the graphics states of the whole file, since it is not known which object
        // holds the alpha. 128 / 255 is 0.502; states with other values are passed over, and one
        // match is enough. In the opaque modes there must be no match at all.
        for (const QJsonObject& d : Dicts(PdfObjects(file))) {
            if (d.value(QStringLiteral("/Type")).toString() != QStringLiteral("/ExtGState"))
                continue;
            if (d.contains(QStringLiteral("/ca")))
                fillAlpha =
                    fillAlpha || std::abs(d.value(QStringLiteral("/ca")).toDouble() - 0.502) < 0.01;
            if (d.contains(QStringLiteral("/CA")))
                strokeAlpha = strokeAlpha ||
                              std::abs(d.value(QStringLiteral("/CA")).toDouble() - 0.502) < 0.01;
        }
        EXPECT_EQ(fillAlpha, c.Transparent);
        EXPECT_EQ(strokeAlpha, c.Transparent);

        // At 24 dpi a device pixel of the page is a quarter pixel.
        const QImage png = RenderPdfPage(file, 24);
        ASSERT_FALSE(png.isNull());
        const QRgb overlap = png.pixel(60, 60);   // (240, 240) on the page
        const QRgb overWhite = png.pixel(84, 84); // (336, 336)
        EXPECT_TRUE(Near(overWhite, 255, 127, 127)) << std::hex << overWhite;
        // Blended, the overlap is 0.502 of red over 0.498 of blue, about (128, 0, 127). In the
        // opaque modes the colour is mixed with white beforehand, so it is (255, 127, 127) over
        // the blue and over the paper alike and hides the square.
        if (c.Transparent)
            EXPECT_TRUE(Near(overlap, 127, 0, 128)) << std::hex << overlap;
        else
            EXPECT_TRUE(Near(overlap, 255, 127, 127)) << std::hex << overlap;
        // The middle of the image: (132, 36) at 24 dpi is (528, 144) on the page, in a picture
        // that reaches from (480, 96) to (576, 192).
        EXPECT_TRUE(Near(png.pixel(132, 36), 255, 255, 0)) << std::hex << png.pixel(132, 36);
        if (c.PdfA == 1 || c.PdfA == 2) {
            const TToolRun valid = ValidatePdfA1b(file);
            // An exit code of -1 passes over the validation instead of failing the test, so a run
            // that gives -1 says nothing about conformance. The same holds wherever the validator
            // is called below.
            if (valid.ExitCode != -1) {
                EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
            }
        }
    }
}

// Lines of `count` characters from U+0021 on, the soft hyphen and the
// controls left out: more glyphs than one simple font holds.
QStringList ManyCharacters(int count, int perLine) {
    QStringList lines;
    QString line;
    int added = 0;
    // Each character comes once, so the count is also the number of different characters. U+0021
    // to U+007E gives 94 and U+00A1 to U+00FF another 94 without the soft hyphen; a count of 300
    // therefore goes on to U+016F, and one of 120 ends at U+00BB. There is no blank among them, so
    // a line is one unbroken word for the text extraction.
    for (char16_t ch = 0x21; added < count; ++ch) {
        if ((ch >= 0x7F && ch < 0xA1) || ch == 0xAD) continue;
        line += QChar(ch);
        ++added;
        if (line.size() == perLine) {
            lines << line;
            line.clear();
        }
    }
    // Keeps a last line shorter than perLine. The calls here divide evenly (300 by 50 gives six
    // lines, 120 by 40 gives three), so nothing is left over for them.
    if (!line.isEmpty()) lines << line;
    return lines;
}

TEST_F(PdfEngineSettingsTest, SimpleTrueTypeFontsUnlessCidFontsAreAskedFor) {
    // Font mode 7 or CID font mode 1 asks for CID-keyed fonts; the others
    // give simple TrueType fonts of at most 255 glyphs each.
    struct Case {
        // Two rows expect CID-keyed fonts, one by way of each property. The last row shows that a
        // CID mode of 2 does not ask for them, and the PDF/A modes are spread over both kinds so
        // that each is validated.
        int32_t FontMode, CidMode, PdfA;
        bool Cid;
    } const cases[] = {
        {0, 0, 0, false}, {1, 0, 2, false}, {5, 0, 1, false},
        {7, 0, 2, true},  {0, 1, 0, true},  {1, 2, 2, false},
    };
    const QStringList lines = ManyCharacters(300, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1/%2/%3").arg(c.FontMode).arg(c.CidMode).arg(c.PdfA).toStdString());
        const QString file = path(QStringLiteral("fonts.pdf"));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
        doc.iprop(WPPDF_IPROP_FONTMODE, c.FontMode);
        doc.iprop(WPPDF_IPROP_CIDFONTMODE, c.CidMode);
        doc.iprop(WPPDF_IPROP_PDFAMODE, c.PdfA);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        for (int i = 0; i < lines.size(); ++i)
            Text(canvas, 100 + i * 30, lines.at(i));
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
        const std::vector<TPdfFont> fonts = PdfFonts(file);
        ASSERT_FALSE(fonts.empty());
        for (const TPdfFont& f : fonts) {
            EXPECT_EQ(f.Type, c.Cid ? QStringLiteral("CID TrueType") : QStringLiteral("TrueType"));
            EXPECT_TRUE(f.Embedded && f.Subset && f.Unicode) << f.Name.toStdString();
        }
        // 300 glyphs of one byte each: two fonts; CID-keyed ones over the
        // same embedded subset.
        ASSERT_EQ(fonts.size(), 2u);
        // Compares two truths: the names must be equal for CID-keyed fonts, which share one subset
        // and so its name, and must differ for simple fonts. There the 300 glyphs do not fit into
        // one font of 255, and each font has a subset of its own.
        EXPECT_EQ(fonts[0].Name == fonts[1].Name, c.Cid)
            << fonts[0].Name.toStdString() << ' ' << fonts[1].Name.toStdString();
        const QString text = PdfText(file);
        for (const QString& line : lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
        if (c.PdfA != 0) {
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) {
                EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
            }
        }
        // The glyphs drawn are the font's: the page shows ink on every line.
        const QImage png = RenderPdfPage(file, 48);
        ASSERT_FALSE(png.isNull());
        for (int i = 0; i < lines.size(); ++i) {
            int dark = 0;
            const int y0 = (100 + i * 30 - 12) / 2, y1 = (100 + i * 30 + 2) / 2;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < png.width(); ++x)
                    if (qGray(png.pixel(x, y)) < 128) ++dark;
            // A line has 50 characters, so this asks for more than two dark pixels each on
            // average. Text extraction alone would not notice glyphs that are mapped rightly but
            // drawn empty.
            EXPECT_GT(dark, 100) << "line " << i;
        }
    }
}

// Right-to-left runs drawn on a canvas: Arabic in DejaVu Sans, Hebrew with
// a number in Liberation Sans.
void PaintRightToLeft(Canvas& canvas) {
    // Takes the base class so that the very same calls go to the recording canvas for the PDF and
    // to the painter canvas for the screen; the comparison rests on both getting the same input.
    Font arabic;
    arabic.name = QStringLiteral("DejaVu Sans");
    arabic.height = 40;
    canvas.setFont(arabic);
    TextRun run;
    run.origin = QPoint(96, 160);
    run.text = QStringLiteral("سلام عليكم");
    run.rightToLeft = true;
    canvas.drawTextRun(run);
    Font hebrew;
    hebrew.name = QStringLiteral("Arial");
    hebrew.height = 40;
    canvas.setFont(hebrew);
    // The run is used again with only its origin and text changed, so rightToLeft stays set for
    // all three. The origins 160, 260 and 360 belong to the bands the test compares, each from 50
    // above to 20 below; moving a run means moving its band.
    run.origin = QPoint(96, 260);
    run.text = QStringLiteral("שלום 123 עולם");
    canvas.drawTextRun(run);
    // Arabic letters that Arial's file lacks come from another file, the
    // blanks and digits from its own: one run in two records.
    run.origin = QPoint(96, 360);
    run.text = QStringLiteral("عدد 42 طالبا");
    canvas.drawTextRun(run);
}

// The dark pixels of a band of an image at 96 dpi.
std::vector<bool> Ink(const QImage& image, int top, int bottom) {
    // Row after row, 794 entries each, whatever the size of the image. Pixels outside the image
    // count as blank, so a rendering a pixel smaller than the screen still gives a list of the
    // same length, which Overlap() needs.
    std::vector<bool> ink;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < 794; ++x)
            ink.push_back(x < image.width() && y < image.height() &&
                          qGray(image.pixel(x, y)) < 140);
    return ink;
}

// The share of dark pixels of each image that have a dark pixel of the
// other one within a pixel (the two rasterisers differ at the edges); the
// smaller of both.
double Overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    // The height follows from the first list alone: 70 rows of 794 are 55580 entries. Both lists
    // are read with the same indexes, so they must come from bands of equal height.
    const int w = 794, h = int(a.size()) / w;
    auto near = [&](const std::vector<bool>& img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                // The column is checked as well as the row: with xx at -1 the index would not
                // leave the list but land on the last pixel of the row above.
                if (xx >= 0 && xx < w && yy >= 0 && yy < h && img[size_t(yy * w + xx)]) return true;
            }
        return false;
    };
    auto share = [&](const std::vector<bool>& from, const std::vector<bool>& to) {
        int dark = 0, matched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (from[size_t(y * w + x)]) {
                    ++dark;
                    matched += near(to, x, y);
                }
        // A band without ink scores 0 instead of dividing by zero, so a blank page fails the
        // comparison.
        return dark ? double(matched) / dark : 0.0;
    };
    // One direction would not be enough. If the page showed just the first half of a word, all its
    // ink would lie on the screen's (1.0), while about half of the screen's ink would find a match
    // (0.5); the smaller value tells. Ink too much is caught the other way round.
    return std::min(share(a, b), share(b, a));
}

TEST_F(PdfEngineSettingsTest, RightToLeftRunsAreShapedAndOrderedAsOnTheScreen) {
    // Mode 7 gives CID-keyed fonts and mode 0 simple ones, so shaping and order are tested with
    // both ways of encoding glyphs.
    for (int32_t fontMode : {7, 0}) {
        SCOPED_TRACE(fontMode);
        const QString file = path(QStringLiteral("rtl%1.pdf").arg(fontMode));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_FONTMODE, fontMode);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        PaintRightToLeft(canvas);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();

        // The same page on the screen.
        QImage screen(kPage, QImage::Format_RGB32);
        screen.fill(Qt::white);
        // 3780 dots per metre are 96 dpi (3780 x 0.0254 = 96.01), the resolution the painter
        // canvas is given and the page is rendered at. The two pictures can then be compared pixel
        // for pixel.
        screen.setDotsPerMeterX(3780);
        screen.setDotsPerMeterY(3780);
        {
            // The inner block ends the painter canvas before the image is read or saved.
            PainterCanvas painter(screen, 96, 96);
            PaintRightToLeft(painter);
        }
        const QImage page = RenderPdfPage(file, 96);
        ASSERT_FALSE(page.isNull());
        if (qEnvironmentVariableIsSet("KESTO_KEEP_DIR")) {
            screen.save(qEnvironmentVariable("KESTO_KEEP_DIR") + QStringLiteral("/rtl-screen.png"));
            page.save(qEnvironmentVariable("KESTO_KEEP_DIR") + QStringLiteral("/rtl-pdf.png"));
        }
        const double arabic = Overlap(Ink(screen, 110, 180), Ink(page, 110, 180));
        const double hebrew = Overlap(Ink(screen, 210, 280), Ink(page, 210, 280));
        const double mixed = Overlap(Ink(screen, 310, 380), Ink(page, 310, 380));
        // Reversed isolated forms cover a third of the shaped word; a
        // reversed number differs in three digits.
        EXPECT_GT(arabic, 0.8);
        EXPECT_GT(hebrew, 0.95);
        EXPECT_GT(mixed, 0.85);
        // Text extraction gives the words and the number back, the lam-alef
        // ligature as its two letters.
        const QString text = PdfText(file);
        // The words are looked for one at a time, so their order in the extracted line is not
        // tested here; that the order is right to the eye is what the overlap measures.
        for (const QString& word :
             {QStringLiteral("سلام"), QStringLiteral("عليكم"), QStringLiteral("שלום"),
              QStringLiteral("עולם"), QStringLiteral("123"), QStringLiteral("طالبا"),
              QStringLiteral("42")})
            EXPECT_TRUE(text.contains(word)) << word.toStdString() << " in " << text.toStdString();
    }
}

TEST_F(PdfEngineSettingsTest, EncryptionWithPasswordsAndPermissionsButNeverUnderPdfA) {
    // Flags: bit 0 encrypts; 1 print, 3 copy, 5 low-quality print only,
    // 6 assemble, 8 accessibility. Security 1: 128 bits.
    struct Case {
        // Bit 1 allows printing and bit 5 limits it, so the second row (1 + 2 + 32 + 64 = 99)
        // prints at low resolution only. The third (1 + 8 = 9) has no print bit and, with security
        // 0, the older revision 2. The fourth (2 + 8 = 10) lacks bit 0, so its passwords have no
        // effect. The last two ask for encryption under PDF/A, which forbids it.
        int32_t PdfA, Flags, Security;
        const char* User;
        const char* Owner;
        // What qpdf says; empty: not encrypted.
        QStringList Shown;
    } const cases[] = {
        {0,
         1 | 2 | 8 | 256,
         1,
         "schule",
         "lehrer",
         {"R = 3", "extract for any purpose: allowed", "print high resolution: allowed",
          "extract for accessibility: allowed", "modify document assembly: not allowed",
          "modify other: not allowed"}},
        {0,
         1 | 2 | 32 | 64,
         1,
         "",
         "lehrer",
         {"R = 3", "print low resolution: allowed", "print high resolution: not allowed",
          "modify document assembly: allowed", "extract for any purpose: not allowed"}},
        {0,
         1 | 8,
         0,
         "",
         "",
         {"R = 2", "extract for any purpose: allowed", "print low resolution: not allowed"}},
        {0, 2 | 8, 1, "schule", "lehrer", {}}, // no encryption asked for
        {2, 1 | 2, 1, "schule", "lehrer", {}}, // PDF/A: none, and said so
        {3, 1, 0, "schule", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1/%2/%3").arg(c.PdfA).arg(c.Flags).arg(c.Security).toStdString());
        const QString file = path(QStringLiteral("secret.pdf"));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, c.PdfA);
        doc.iprop(WPPDF_IPROP_ENCRYPTION, c.Flags);
        doc.iprop(WPPDF_IPROP_SECURITY, c.Security);
        WPPDF_SetSProp(doc.env(), WPPDF_SPROP_USERPASSWORD, c.User);
        WPPDF_SetSProp(doc.env(), WPPDF_SPROP_OWNERPASSWORD, c.Owner);
        doc.sprop(WPPDF_SPROP_TITLE, QStringLiteral("Geheime Noten"));
        doc.sprop(WPPDF_SPROP_CREATIONDATE, QStringLiteral("D:20240305101500"));
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        // The page carries text, a link and a field besides the title in the document's
        // information, so the search in the bytes below meets both strings in objects and a
        // content stream.
        Text(canvas, 100, QStringLiteral("Zeugnisnoten für Anna Müller"));
        canvas.setBrush(Brush{QColor(0, 0, 200)});
        canvas.rectangle(QRect(96, 140, 200, 40));
        verbora::WriteGdiComment(canvas, verbora::gcHyperlink, QRect(96, 80, 200, 24),
                                 "https://example.org/noten");
        verbora::WriteGdiComment(canvas, verbora::gcField, QRect(96, 200, 200, 24),
                                 "@Note=sehr gut");
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        const bool encrypted = !c.Shown.isEmpty();
        // An error is due only where encryption was asked for and PDF/A rules it out. The fourth
        // row is written unencrypted too, but there nobody asked, so nothing may be reported.
        const bool refused = (c.Flags & 1) && c.PdfA != 0;
        EXPECT_EQ(doc.reported(WPPDF_ERR_ENCRYPTION), refused);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.contains("/Encrypt "), encrypted);
        // Strings and streams are unreadable without the key.
        EXPECT_EQ(bytes.contains("Geheime Noten"), !encrypted);
        EXPECT_EQ(bytes.contains("example.org"), !encrypted);
        // The font operator of the page's content. No compression is set for this document, so it
        // stands readable in an unencrypted file. Each of these searches must succeed in the
        // unencrypted rows, which shows that a miss in the others is due to the encryption.
        EXPECT_EQ(bytes.contains(" Tf "), !encrypted);

        const QString password = QString::fromLatin1(c.User);
        QStringList check{QStringLiteral("--check")};
        if (!password.isEmpty()) check << QStringLiteral("--password=") + password;
        const TToolRun qpdf = RunTool(QStringLiteral("qpdf"), check << file);
        // qpdf ends with a code other than 0 for warnings too, so the file must be free of both
        // errors and warnings.
        EXPECT_EQ(qpdf.ExitCode, 0) << qpdf.Output.toStdString();
        const TToolRun shown =
            RunTool(QStringLiteral("qpdf"),
                    {QStringLiteral("--show-encryption"),
                     QStringLiteral("--password=") + QString::fromLatin1(c.Owner), file});
        for (const QString& line : c.Shown)
            EXPECT_TRUE(shown.Output.contains(line)) << line.toStdString() << "\n"
                                                     << shown.Output.toStdString();
        if (!encrypted) {
            EXPECT_TRUE(shown.Output.contains(QStringLiteral("File is not encrypted")));
        }
        // Without the user password nothing is read; with it, or with the
        // owner password, everything.
        const TToolRun bare = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        // With an empty user password anyone can open the encrypted file, under the permissions
        // set; of the encrypted rows only the first must turn away a reader without a password.
        EXPECT_EQ(bare.ExitCode == 0, password.isEmpty() || !encrypted);
        for (const QString& pw : {password, QString::fromLatin1(c.Owner)}) {
            if (encrypted && pw.isEmpty() && !password.isEmpty()) continue;
            QStringList args;
            // The password decides the option: the user's goes in as -upw, any other as -opw, and
            // an empty one is not passed at all. For the second row that means one run without a
            // password and one with the owner's.
            if (!pw.isEmpty())
                args << (pw == password ? QStringLiteral("-upw") : QStringLiteral("-opw")) << pw;
            const TToolRun text = RunTool(QStringLiteral("pdftotext"),
                                          QStringList(args) << file << QStringLiteral("-"));
            EXPECT_TRUE(text.Output.contains(QStringLiteral("Zeugnisnoten für Anna Müller")))
                << text.Output.toStdString();
            const TToolRun info = RunTool(QStringLiteral("pdfinfo"), QStringList(args) << file);
            EXPECT_TRUE(info.Output.contains(QStringLiteral("Geheime Noten")))
                << info.Output.toStdString();
        }
        // Rendering proves that the streams decrypt to usable drawing and not just to text. Pixel
        // (45, 40) at 24 dpi is (180, 160) on the page, inside the blue bar from (96, 140) to
        // (296, 180).
        const QImage png = RenderPdfPage(file, 24, 1, password);
        ASSERT_FALSE(png.isNull());
        EXPECT_TRUE(Near(png.pixel(45, 40), 0, 0, 200, 40)) << std::hex << png.pixel(45, 40);
        if (c.PdfA == 2) {
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) {
                EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
            }
        }
    }
}

// The thumbnail of a page as an image; null when the page has none.
QImage PageThumbnail(const QString& file, const QJsonObject& objects, const QString& pageRef) {
    // The entry is a reference such as "12 0 R". Value() needs it whole to find the object, while
    // qpdf's --show-object takes the number alone, so the part before the first blank is cut out
    // for it.
    const QString thumb = Value(objects, pageRef).value(QStringLiteral("/Thumb")).toString();
    if (thumb.isEmpty()) return QImage();
    const QJsonObject dict = Value(objects, thumb);
    const int w = dict.value(QStringLiteral("/Width")).toInt();
    const int h = dict.value(QStringLiteral("/Height")).toInt();
    QProcess p;
    p.start(QStringLiteral("qpdf"),
            {QStringLiteral("--show-object=") + thumb.section(QLatin1Char(' '), 0, 0),
             QStringLiteral("--filtered-stream-data"), file});
    if (!p.waitForFinished(30000)) return QImage();
    const QByteArray rgb = p.readAllStandardOutput();
    // Must come before the loop, which reads three bytes for each pixel without looking at the
    // length: a thumbnail of 91 by 128 has to give exactly 34944 bytes. Multiplying as qsizetype
    // keeps large sizes from overflowing an int. Any mismatch gives the null image, as does a qpdf
    // that takes more than 30 seconds.
    if (w <= 0 || h <= 0 || rgb.size() != qsizetype(w) * h * 3) return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* px = reinterpret_cast<const uchar*>(rgb.constData()) + (y * w + x) * 3;
            image.setPixel(x, y, qRgb(px[0], px[1], px[2]));
        }
    return image;
}

// A page stream (found by the fuzz target) whose picture lies so far off
// the page that its bounds are no int: the thumbnail leaves it out at
// once, where it converted them anyway (undefined, then a loop over
// billions of columns).
TEST_F(PdfEngineSettingsTest, APictureFarOffThePageLeavesTheThumbnailAlone) {
    const QByteArray source = qgetenv("KESTO_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "KESTO_SOURCE_DIR names the source tree (CTest sets it)";
    QFile input(QString::fromLocal8Bit(source) +
                QStringLiteral("/fuzz/corpus/pdf_page_stream/thumbnail_picture_far_off"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray stream = input.readAll();
    const QString file = path(QStringLiteral("far-off.pdf"));
    TEngineDoc doc;
    doc.iprop(WPPDF_IPROP_THUMBNAILS, 1);
    ASSERT_EQ(doc.start(file), 0);
    ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
    // What drawing answers is left open. The test asks that the page can still be closed, the
    // document finished, and that a file with content results.
    doc.drawStream(stream);
    ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    EXPECT_EQ(doc.finish(), 0);
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}

TEST_F(PdfEngineSettingsTest, ThumbnailsShowThePagesWhenAskedFor) {
    // Property 25 asks for thumbnails of every page, the page record for
    // its page.
    struct Case {
        // The first row wants both pages by the property, the second only page 1 (counted from 0)
        // by its record and under PDF/A, the third none. A page gets a thumbnail if either of the
        // two asks for it.
        bool Property;
        bool PerPage[2];
        int32_t PdfA;
    } const cases[] = {
        {true, {false, false}, 0}, {false, {false, true}, 2}, {false, {false, false}, 0}};
    const QByteArray jpeg = TestJpeg(160, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2%3")
                         .arg(c.Property)
                         .arg(c.PerPage[0])
                         .arg(c.PerPage[1])
                         .toStdString());
        const QString file = path(QStringLiteral("thumbs.pdf"));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_THUMBNAILS, c.Property ? 1 : 0);
        doc.iprop(WPPDF_IPROP_PAGEMODE, 2);
        doc.iprop(WPPDF_IPROP_PDFAMODE, c.PdfA);
        ASSERT_EQ(doc.start(file), 0);
        for (int page = 0; page < 2; ++page) {
            RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
            if (page == 0) {
                canvas.fillRect(QRect(96, 96, 300, 200), QColor(0, 0, 220));
                Font big;
                big.name = QStringLiteral("Arial");
                big.height = 80;
                canvas.setFont(big);
                canvas.drawText(96, 500, QStringLiteral("Mathe"));
                verbora::WriteGdiCommentImageData(canvas, 3, 2, 160, 120, jpeg);
                verbora::WriteGdiComment(canvas, verbora::gcImagePlacement,
                                         QRect(400, 700, 320, 240), "VerboraJIF_3");
            } else {
                canvas.setPen(Pen{Qt::black, 0, PenStyle::Clear});
                // Without an outline the ellipse is one plain red, so the colour checks meet no
                // other ink at its edge.
                canvas.setBrush(Brush{QColor(230, 0, 0)});
                canvas.ellipse(QRect(200, 300, 400, 400));
            }
            // The page is opened step by step here because its record has to be handed over before
            // the start action. Each page gets a new record, so the wish of one page does not
            // carry over to the next.
            TWPPDF_InitRec init{};
            init.pagew = kPage.width();
            init.pageh = kPage.height();
            init.xres = init.yres = 96;
            init.thumbnails = c.PerPage[page] ? 1 : 0;
            WPPDF_InitializePage(doc.env(), 0, &init);
            ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
            ASSERT_EQ(doc.draw(canvas), 0);
            ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
        }
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
        const QJsonObject objects = PdfObjects(file);
        const QJsonObject trailer = objects.value(QStringLiteral("trailer"))
                                        .toObject()
                                        .value(QStringLiteral("value"))
                                        .toObject();
        const QJsonObject catalog =
            Value(objects, trailer.value(QStringLiteral("/Root")).toString());
        // From the trailer by way of /Root and /Pages to /Kids. The two pages must hang directly
        // below the root of the page tree, in page order, since the index into the list is taken
        // as the page number.
        const QJsonArray kids = Value(objects, catalog.value(QStringLiteral("/Pages")).toString())
                                    .value(QStringLiteral("/Kids"))
                                    .toArray();
        ASSERT_EQ(kids.size(), 2);
        bool any = false;
        for (int page = 0; page < 2; ++page) {
            const QImage thumb = PageThumbnail(file, objects, kids.at(page).toString());
            const bool wanted = c.Property || c.PerPage[page];
            any = any || wanted;
            ASSERT_EQ(!thumb.isNull(), wanted) << page;
            if (!wanted) continue;
            if (qEnvironmentVariableIsSet("KESTO_KEEP_DIR"))
                thumb.save(qEnvironmentVariable("KESTO_KEEP_DIR") +
                           QStringLiteral("/thumb%1.png").arg(page));
            // An A4 page: 128 pixels high, 91 wide; a thumbnail pixel is
            // 8.7 device pixels of the page.
            EXPECT_EQ(thumb.height(), 128);
            // The width follows from the height by the shape of the page: 128 x 794 / 1123 is
            // 90.5, rounded to 91.
            EXPECT_EQ(thumb.width(), 91);
            // Takes a point in page pixels to its thumbnail pixel; 794 / 91 is about 8.73 and 1123
            // / 128 about 8.77. The point (250, 200), for one, falls on pixel (28, 22).
            auto at = [&](int x, int y) { return thumb.pixel(int(x / 8.73), int(y / 8.77)); };
            EXPECT_TRUE(Near(at(20, 20), 255, 255, 255)) << std::hex << at(20, 20);
            if (page == 0) {
                EXPECT_TRUE(Near(at(250, 200), 0, 0, 220)) << std::hex << at(250, 200);
                // The word's ink, and the picture's colours (a gradient
                // from black at its top left).
                int dark = 0;
                // Samples 30 by 8 points over the word, whose baseline is at 500. The step of 8 is
                // less than one thumbnail pixel, so none in the area is skipped, though some are
                // counted twice. More than 6 dark ones are enough, since small letters blur to
                // grey.
                for (int x = 96; x < 330; x += 8)
                    for (int y = 440; y < 500; y += 8)
                        dark += qGray(at(x, y)) < 128;
                EXPECT_GT(dark, 6);
                EXPECT_LT(qGray(at(410, 710)), 100) << std::hex << at(410, 710);
                EXPECT_GT(qRed(at(700, 720)), 150) << std::hex << at(700, 720);
            } else {
                EXPECT_TRUE(Near(at(400, 500), 230, 0, 0)) << std::hex << at(400, 500);
                // Inside the ellipse's bounding box but outside the ellipse: 185 across and 185
                // down from the centre (400, 500) is a distance of 262, and the radius is 200. A
                // thumbnail that filled the box would fail here.
                EXPECT_TRUE(Near(at(215, 315), 255, 255, 255)) << std::hex << at(215, 315);
            }
        }
        // Page mode 2 is set in all three rows, but the viewer may be told to open the thumbnail
        // panel only if at least one page has a thumbnail; the third row must do without the
        // entry.
        EXPECT_EQ(catalog.value(QStringLiteral("/PageMode")).toString() ==
                      QStringLiteral("/UseThumbs"),
                  any);
        if (c.PdfA != 0) {
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) {
                EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
            }
        }
    }
}

TEST_F(PdfEngineSettingsTest, UnderlineAndBackgroundSpanARunDrawnFromTwoFontFiles) {
    // The check marks are not in Arial's file: the run comes in two records,
    // the first with the lines and the background.
    const QString file = path(QStringLiteral("underline.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 40;
    f.underline = true;
    canvas.setFont(f);
    canvas.drawText(96, 200, QStringLiteral("gesetzt ✔✔✔"));
    ASSERT_EQ(doc.page(canvas), 0);
    ASSERT_EQ(doc.finish(), 0);
    KeepForLooking(file);
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    // Makes sure the run really was drawn from two font files; with a single one the rest would
    // not test a line across two records.
    EXPECT_EQ(PdfFonts(file).size(), 2u);
    const QImage page = RenderPdfPage(file, 96);
    ASSERT_FALSE(page.isNull());
    // The text's ink reaches from its left to its right end; the line
    // below the baseline covers the same width.
    int left = page.width(), right = 0;
    // Only the rows above the baseline at 200 are read, so the underline cannot widen the span it
    // is measured against. The starting values are the wrong way round on purpose: without ink
    // left stays greater than right, and the assertion below stops the test.
    for (int y = 160; y < 200; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    int longest = 0;
    for (int y = 201; y < 215; ++y) {
        int dark = 0;
        for (int x = left; x <= right; ++x)
            dark += qGray(page.pixel(x, y)) < 128;
        // The fullest single row counts, not the sum of the rows, so the tail of the g cannot make
        // up for a line that is too short. For a text 200 wide more than 180 dark pixels are
        // needed; a line under the first record alone would lack the width of the check marks.
        longest = std::max(longest, dark);
    }
    EXPECT_GT(longest, (right - left) * 9 / 10) << left << ".." << right;
}

} // namespace

TEST_F(PdfEngineSettingsTest, FastDeflatePacksEveryStreamAtTheFastestLevel) {
    // The compression property: 1 deflates at zlib's default level, 3 (the
    // program's "fast deflate") at the fastest. A zlib stream says its level
    // in the top bits of its second byte: 0 fastest, 2 default.
    struct Case {
        // The level stands in the top two bits of the second byte. A stream that begins 78 9C
        // gives 0x9C >> 6 = 2, one that begins 78 01 gives 0.
        int32_t Method;
        int Level;
    } const cases[] = {{1, 2}, {3, 0}};
    const QStringList lines = ManyCharacters(120, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method);
        const QString file = path(QStringLiteral("deflate%1.pdf").arg(c.Method));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, c.Method);
        doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
        ASSERT_EQ(doc.start(file), 0);
        for (int page = 0; page < 2; ++page) {
            RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
            for (int i = 0; i < lines.size(); ++i)
                Text(canvas, 100 + i * 30, lines.at(i));
            ASSERT_EQ(doc.page(canvas), 0);
        }
        ASSERT_EQ(doc.finish(), 0);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
        const QString text = PdfText(file);
        for (const QString& line : lines)
            EXPECT_EQ(text.count(line), 2) << line.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        int streams = 0;
        for (qsizetype at = bytes.indexOf("/FlateDecode"); at >= 0;
             at = bytes.indexOf("/FlateDecode", at + 1)) {
            // The dictionary with the filter name comes before its data, so the next "stream" line
            // after the name is the one that opens this stream; the 7 steps over the word and its
            // line end. If nothing is found, -1 + 7 gives 6 and the first assertion stops the
            // test. The second makes sure both header bytes can be read.
            const qsizetype data = bytes.indexOf("stream\n", at) + 7;
            ASSERT_GT(data, 7);
            ASSERT_LT(data + 1, bytes.size());
            EXPECT_EQ(uint8_t(bytes[data]), 0x78);
            EXPECT_EQ(uint8_t(bytes[data + 1]) >> 6, c.Level) << "stream at " << data;
            ++streams;
        }
        // Two pages, the font program, its maps, the colour profile.
        EXPECT_GE(streams, 5);
    }
}
