// A table cell of four paragraphs as another word processor writes it in
// RTF, read, laid out with the font files and painted on an image and into
// a PDF (kept as /tmp/kesto_rtf_cell_paragraphs.png and .pdf for a look):
// all four paragraphs stand in the cell, the row is as tall as they need,
// and the PDF holds their words in order.
#include "../../pdf_tools.h"
#include "rtf_a5_page.h"

#include "engine/document/virt_page.h"
#include "engine/layout/table_format.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

constexpr char kCellWithFourParagraphs[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\trowd\\cellx3000\\cellx6000\\pard"
    "\\intbl Erster\\par Zweiter\\par Dritter\\par Vierter\\cell Rechts\\cell\\row\\pard Nach "
    "der Tabelle\\par}";

class CellPage : public RtfA5Page {
public:
    using RtfA5Page::RtfA5Page;
    // The text lines and the cell frames of the page.
    const TWPVirtPageImageLineRef* LineOf(const QString& text, bool frame) const {
        const TWPVirtPage* pg = body->GetAPage(0);
        for (int32_t i = 0; pg && i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (l->Par && l->Par->Text() == text &&
                ((l->lineflags & kLineFlagCellBox) == kLineFlagCellBox) == frame)
                return l;
        }
        return nullptr;
    }
};

} // namespace

TEST(RtfReaderTablesPaint, ACellShowsAllItsParagraphsOnThePageAndInThePdf) {
    FormatUnits units;
    CellPage f(kCellWithFourParagraphs);
    ASSERT_NE(f.body, nullptr);
    ASSERT_EQ(f.body->_PageListCount(), 1);
    const QStringList words = {QStringLiteral("Erster"), QStringLiteral("Zweiter"),
                               QStringLiteral("Dritter"), QStringLiteral("Vierter")};
    // The page records: the four paragraphs below each other in the cell.
    const TWPVirtPageImageLineRef* right = f.LineOf(QStringLiteral("Rechts"), true);
    ASSERT_NE(right, nullptr);
    int32_t y = -1, lowest = 0;
    const TWPVirtPageImageLineRef* cellFrame = nullptr;
    for (const QString& w : words) {
        const TWPVirtPageImageLineRef* l = f.LineOf(w, false);
        ASSERT_NE(l, nullptr) << w.toStdString();
        EXPECT_GT(l->Y, y) << w.toStdString();
        y = l->Y;
        lowest = std::max(lowest, l->Y + l->h);
        EXPECT_LT(l->x, right->x) << w.toStdString();
        if (!cellFrame) cellFrame = f.LineOf(w, true);
    }
    ASSERT_NE(cellFrame, nullptr);
    // The row is as tall as the four lines, both of its cells.
    EXPECT_GE(cellFrame->Y + cellFrame->h, lowest);
    EXPECT_EQ(right->Y + right->h, cellFrame->Y + cellFrame->h);
    const TWPVirtPageImageLineRef* after = f.LineOf(QStringLiteral("Nach der Tabelle"), false);
    ASSERT_NE(after, nullptr);
    EXPECT_GE(after->Y, cellFrame->Y + cellFrame->h);

    // The painted page, for a look.
    QImage img(3496, 2480, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(img, 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    img.save(QStringLiteral("/tmp/kesto_rtf_cell_paragraphs.png"));

    // The same page painted into a PDF, as the export paints it.
    const QString pdf = QStringLiteral("/tmp/kesto_rtf_cell_paragraphs.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(8391 / 20.0, 5953 / 20.0), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        kesto::platform::PainterCanvas canvas(writer, kesto::platform::CanvasOutput::Pdf);
        TWPPagePaintRequest r = f.Request(&canvas, {wppOutputToPDF});
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    const QString text = kesto::test::PdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    int at = -1;
    for (const QString& w : words) {
        const int i = text.indexOf(w);
        EXPECT_GT(i, at) << w.toStdString() << " in " << text.toStdString();
        EXPECT_EQ(text.count(w), 1) << w.toStdString();
        at = std::max(at, i);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Rechts")));
    EXPECT_TRUE(text.contains(QStringLiteral("Nach der Tabelle")));
}
