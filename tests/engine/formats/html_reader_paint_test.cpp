// A letter to parents read from HTML, laid out with the font files and
// painted at 600 dpi onto an image (kept in /tmp for a look): the heading,
// a paragraph with a coloured run, a bordered table with a shaded cell and
// a list must show where the markup puts them.
#include "../layout/paint_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/virt_page.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/html_reader.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The document and format units start before the fixture starts the
// layout, as the program starts them.
struct UnitsFirst {
    UnitsFirst() {
        VerboraDocumentStartup();
        VerboraFormatsStartup();
    }
    ~UnitsFirst() {
        VerboraFormatsShutdown();
        VerboraDocumentShutdown();
    }
};

constexpr char kLetter[] =
    "<!DOCTYPE html><html><head><meta charset=utf-8><title>Elternbrief</title></head><body>"
    "<h1>Klassenfahrt</h1>"
    "<p>Liebe Eltern, die <b>Klasse 5a</b> f\xC3\xA4hrt ins "
    "<span style=\"color:#0000FF\">Schullandheim</span>.</p>"
    "<table border=1 width=100%><tr><td>Tag</td><td bgcolor=\"#FF0000\">Montag</td></tr>"
    "<tr><td>Ort</td><td>Harz</td></tr></table>"
    "<ul><li>Schlafsack</li><li>Regenjacke</li></ul>"
    "</body></html>";

class HtmlPage : private UnitsFirst, public PaintFixture {
public:
    HtmlPage() {
        engine.Device = &Device;
        TWPHTMLReader reader(&doc);
        reader.SetOptions(QStringLiteral("HTML"));
        QByteArray bytes(kLetter);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* read = reader.Parse(&in);
        if (read && read != body) {
            read->SetKind(wpIsBody);
            body = read;
            engine.SetDisplayedText(body);
        }
        // A small landscape page, so that the picture stays small.
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(5953);
        Layout();
    }
    kesto::platform::FontFileMeasureDevice Device;
};

// The box around the pixels of a kind (empty when there are none).
QRect BoxOf(const QImage& img, const std::function<bool(QColor)>& is) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (is(img.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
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

TEST(HTMLReaderPaint, ALetterShowsItsPartsInOrder) {
    HtmlPage f;
    ASSERT_NE(f.body, nullptr);
    ASSERT_GE(f.body->_PageListCount(), 1);
    // 8391 x 5953 twips at 600 dpi.
    QImage img(3496, 2480, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(img, 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    img.scaledToWidth(1200, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/kesto_html_letter.png"));

    // The cell's shading is a light red.
    auto red = [](QColor c) {
        return c.red() > 200 && c.red() - c.green() > 60 && c.red() - c.blue() > 60;
    };
    auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; };
    auto dark = [](QColor c) { return c.lightness() < 80; };
    auto grey = [](QColor c) {
        return c.lightness() < 220 && std::abs(c.red() - c.green()) < 20 &&
               std::abs(c.green() - c.blue()) < 20;
    };
    const QRect shaded = BoxOf(img, red);
    const QRect coloured = BoxOf(img, blue);
    ASSERT_FALSE(shaded.isEmpty());
    ASSERT_FALSE(coloured.isEmpty());
    // A page without page set-up of its own has the document's default
    // margins.
    const TTextHeader* h = f.doc.Header();
    ASSERT_EQ(h->LeftMargin(), h->DefaultLeftMargin());
    ASSERT_EQ(h->RightMargin(), h->DefaultRightMargin());
    const int left = h->LeftMargin() * 600 / 1440;
    const int textRight = img.width() - h->RightMargin() * 600 / 1440;
    // The shaded cell is the second of a table as wide as the text: it
    // begins near the middle and reaches the right margin.
    EXPECT_GT(shaded.left(), left + (textRight - left) / 4);
    EXPECT_LT(shaded.left(), left + (textRight - left) * 3 / 4);
    EXPECT_GT(shaded.right(), textRight - 100);
    // The coloured run stands in the paragraph above the table, under the
    // heading's line.
    EXPECT_LT(coloured.bottom(), shaded.top());
    const QRect heading(left, 0, textRight - left, coloured.top() - 20);
    EXPECT_GT(Count(img, heading, dark), 1000);
    // The cell's text is written over its shading.
    EXPECT_GT(Count(img, shaded, dark), 50);
    // The table's borders: a vertical line just left of the shaded cell,
    // a horizontal one just below its row.
    const QRect rule(shaded.left() - 12, shaded.top(), 14, shaded.height());
    EXPECT_GT(Count(img, rule, grey), shaded.height() / 2);
    const QRect below(shaded.left(), shaded.bottom() - 2, shaded.width(), 16);
    EXPECT_GT(Count(img, below, grey), shaded.width() / 2);
    // What follows the table.
    const QRect rest(left, shaded.bottom() + 16, textRight - left,
                     img.height() - shaded.bottom() - 16);
    const QRect listBox = BoxOf(img.copy(rest), dark);
    ASSERT_FALSE(listBox.isEmpty());
    // The second row and two list items: three lines of text, 105 pixels
    // apart.
    EXPECT_GT(listBox.height(), 250);
}
