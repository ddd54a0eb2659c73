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

} // namespace
