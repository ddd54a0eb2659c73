// What the document settings change in the PDF engine library's output:
// transparency, font kinds, encryption, thumbnails, and right-to-left text.
#include "pdf_engine_fixture.h"
#include "pdf_tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kesto::platform;
using namespace kesto::test;

namespace {

const QSize kPage(794, 1123);

class PdfEngineSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString path(const QString& name) const { return FDir.filePath(name); }
};

bool Near(QRgb pixel, int r, int g, int b, int tolerance = 12) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

TEST_F(PdfEngineSettingsTest, HalfTransparentColoursShowWhatLiesBeneathUnlessPdfA1) {
    // A blue square, then a half-transparent red one over a corner of it,
    // filled and outlined.
    struct TCase {
        int32_t PdfA;
        bool Transparent;
    } const cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PdfA);
        const QString file = path(QStringLiteral("alpha%1.pdf").arg(c.PdfA));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, c.PdfA);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        canvas.fillRect(QRect(96, 96, 192, 192), QColor(0, 0, 255));
        canvas.setPen(Pen{QColor(0, 160, 0, 128), 8});
        canvas.setBrush(Brush{QColor(255, 0, 0, 128)});
        canvas.rectangle(QRect(192, 192, 192, 192));
        // An image after the colours is drawn opaque.
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor(255, 255, 0));
        canvas.drawImage(QRect(480, 96, 96, 96), image);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        KeepForLooking(file);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();

        bool fillAlpha = false, strokeAlpha = false;
        for (const QJsonObject& d : Dicts(PdfObjects(file))) {
            if (d.value(QStringLiteral("/Type")).toString() != QStringLiteral("/ExtGState")) continue;
            if (d.contains(QStringLiteral("/ca")))
                fillAlpha = fillAlpha || std::abs(d.value(QStringLiteral("/ca")).toDouble() - 0.502) < 0.01;
            if (d.contains(QStringLiteral("/CA")))
                strokeAlpha = strokeAlpha || std::abs(d.value(QStringLiteral("/CA")).toDouble() - 0.502) < 0.01;
        }
        EXPECT_EQ(fillAlpha, c.Transparent);
        EXPECT_EQ(strokeAlpha, c.Transparent);

        // At 24 dpi a device pixel of the page is a quarter pixel.
        const QImage png = RenderPdfPage(file, 24);
        ASSERT_FALSE(png.isNull());
        const QRgb overlap = png.pixel(60, 60);  // (240, 240) on the page
        const QRgb overWhite = png.pixel(84, 84); // (336, 336)
        EXPECT_TRUE(Near(overWhite, 255, 127, 127)) << std::hex << overWhite;
        if (c.Transparent)
            EXPECT_TRUE(Near(overlap, 127, 0, 128)) << std::hex << overlap;
        else
            EXPECT_TRUE(Near(overlap, 255, 127, 127)) << std::hex << overlap;
        EXPECT_TRUE(Near(png.pixel(132, 36), 255, 255, 0)) << std::hex << png.pixel(132, 36);
        if (c.PdfA == 1 || c.PdfA == 2) {
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
        }
    }
}

// Lines of `count` characters from U+0021 on, the soft hyphen and the
// controls left out: more glyphs than one simple font holds.
QStringList ManyCharacters(int count, int perLine) {
    QStringList lines;
    QString line;
    int added = 0;
    for (char16_t ch = 0x21; added < count; ++ch) {
        if ((ch >= 0x7F && ch < 0xA1) || ch == 0xAD) continue;
        line += QChar(ch);
        ++added;
        if (line.size() == perLine) {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

TEST_F(PdfEngineSettingsTest, SimpleTrueTypeFontsUnlessCidFontsAreAskedFor) {
    // Font mode 7 or CID font mode 1 asks for CID-keyed fonts; the others
    // give simple TrueType fonts of at most 255 glyphs each.
    struct TCase {
        int32_t FontMode, CidMode, PdfA;
        bool Cid;
    } const cases[] = {
        {0, 0, 0, false}, {1, 0, 2, false}, {5, 0, 1, false},
        {7, 0, 2, true},  {0, 1, 0, true},  {1, 2, 2, false},
    };
    const QStringList lines = ManyCharacters(300, 50);
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.FontMode).arg(c.CidMode).arg(c.PdfA).toStdString());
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
        // 300 glyphs: one CID font, or two simple ones.
        EXPECT_EQ(fonts.size(), c.Cid ? 1u : 2u);
        const QString text = PdfText(file);
        for (const QString& line : lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
        if (c.PdfA != 0) {
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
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
            EXPECT_GT(dark, 100) << "line " << i;
        }
    }
}

} // namespace
