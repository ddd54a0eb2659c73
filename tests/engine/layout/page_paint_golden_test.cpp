// Painting with the real font files: a page of German text in two families
// with bold, colour, underlines, strike-out and a tab, measured with the
// font files and laid out by the standard formatter. The recorded calls are
// compared with the committed dump (KESTO_UPDATE_GOLDEN=1 rewrites it); the
// same page painted on an image at 96 and at 600 dpi has ink where the
// recording wrote text and none outside the clip band. The images are kept
// in /tmp for a look.
#include "golden_file.h"
#include "paint_fixture.h"

#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

namespace {

constexpr uint16_t Bold = 1u << afsBold;
constexpr uint16_t Underline = 1u << afsUnderline;
constexpr uint16_t Strike = 1u << afsStrikeOut;

// A page of school text at 600 dpi on A5, laid out with the font files.
class GoldenPage : public PaintFixture {
public:
    GoldenPage() {
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(11906);
        h->SetLeftMargin(1134);
        h->SetRightMargin(1134);
        h->SetTopMargin(1134);
        h->SetBottomMargin(1134);
        const QString arial = QStringLiteral("Arial"), times = QStringLiteral("Times New Roman");
        AddPar(QStringLiteral("Elternbrief zur Klassenfahrt"), Attr(arial, 1600, Bold));
        TParagraph* p = AddPar(QStringLiteral("Liebe Eltern, die Klasse 7b fährt vom 12. bis "
                                              "16. Mai an die Ostsee. Die Kosten betragen "
                                              "185,50 € pro Schülerin und Schüler."),
                               Attr(times, 1200));
        TWPCharAttr red = Attr(times, 1200, Underline);
        red.SetCode(WPAT_CharColor, props()->AddColor(0x0000FF));
        p->Append(QStringLiteral(" Bitte bis Freitag zahlen."), Index(red));
        p->Append(QStringLiteral(" Alter Termin: 3. Mai."), Index(Attr(times, 1200, Strike)));
        TParagraph* t = AddPar(QStringLiteral("Betrag\t185,50 €"), Attr(arial, 1100));
        t->TabstopAdd(4000, tkRight, tkDots);
        AddPar(QStringLiteral("Mit freundlichen Grüßen"), Attr(arial, 1100));
        Layout();
    }
    uint32_t Index(const TWPCharAttr& a) {
        uint32_t word = 0;
        props()->Attributes()->SetCharAttr(word, a);
        return word;
    }
    kesto::platform::FontFileMeasureDevice Device;
};

bool Dark(QRgb c) {
    return qGray(c) < 160;
}

// Paints page 0 onto a white image at `dpi`; the recording of the same
// paint comes with it.
QImage PaintImage(GoldenPage& f, int dpi, int32_t clipY, int32_t clipH, RecordingCanvas& rec) {
    const int side = 3496 * dpi / 600 + 1;
    QImage img(side, side * 11906 / 8391 + 1, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(img, dpi, dpi);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        r.DestXRes = r.DestYRes = dpi;
        r.ClipY = clipY;
        r.ClipH = clipH;
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    TWPPagePaintRequest r = f.Request(&rec, {wppWhiteIsTransparent});
    r.DestXRes = r.DestYRes = dpi;
    r.ClipY = clipY;
    r.ClipH = clipH;
    TWPPagePainter(f.link).PaintRTFPage(r);
    return img;
}

} // namespace

TEST(GoldenPaint, SchoolLetterOnA5) {
    GoldenPage f;
    ASSERT_GE(f.body->_PageListCount(), 1);
    RecordingCanvas canvas(QSize(3496, 4961), 600, 600);
    TWPPagePaintRequest r = f.Request(&canvas, {wppShowSelection});
    TWPPagePainter(f.link).PaintRTFPage(r);
    const QStringList dump = canvas.dump();
    ASSERT_FALSE(dump.isEmpty());
    // The text reached the canvas in the fonts the files give.
    EXPECT_TRUE(dump.join('\n').contains(QStringLiteral("LiberationSerif")));
    // The recording replayed on an image, for a look.
    QImage img(3496, 4961, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas out(img, 600, 600);
        canvas.replay(out);
    }
    img.copy(0, 0, 3496, 1800)
        .scaledToWidth(1400, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/paintpage_letter.png"));
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/paint_school_letter.txt"),
                      dump.join('\n') + '\n');
}

TEST(GoldenPaint, ImageHasInkWhereTheRecordingWroteTextAndNoneOutsideTheBand) {
    GoldenPage f;
    for (int dpi : {96, 600}) {
        // The band holds the second paragraph's lines only.
        const TWPVirtPageImageLineRef* first = f.Line(0, 1);
        ASSERT_NE(first, nullptr);
        const int32_t clipY = first->Y + 1, clipH = first->h;
        RecordingCanvas rec(QSize(3496, 4961), dpi, dpi);
        const QImage img = PaintImage(f, dpi, clipY, clipH, rec);
        img.save(QStringLiteral("/tmp/paintpage_%1dpi.png").arg(dpi));
        // The rows of the lines painted, in image pixels.
        QTransform m;
        int textRuns = 0;
        std::vector<std::pair<int, int>> rows;
        for (const auto& c : rec.records()) {
            if (c.op == CanvasOp::Transform) m = c.world * c.mapping.transform();
            if (c.op != CanvasOp::Text) continue;
            ++textRuns;
            const QPoint o = m.map(c.placed.run.origin);
            const int w = int(c.placed.width * m.m11());
            const int asc = int(c.placed.ascent * m.m22()) + 1;
            const int desc = int(c.placed.descent * m.m22()) + 1;
            rows.emplace_back(o.y() - asc, o.y() + desc);
            int ink = 0;
            for (int y = std::max(0, o.y() - asc); y < std::min(img.height(), o.y() + desc); ++y)
                for (int x = std::max(0, o.x()); x < std::min(img.width(), o.x() + w); ++x)
                    if (Dark(img.pixel(x, y))) ++ink;
            EXPECT_GT(ink, 0) << dpi << " dpi: " << c.placed.run.text.toStdString();
        }
        EXPECT_GT(textRuns, 0) << dpi;
        int outside = 0;
        for (int y = 0; y < img.height(); ++y) {
            bool inRun = false;
            for (const auto& [top, bottom] : rows)
                if (y >= top - 2 && y <= bottom + 2 * dpi / 96 + 2) inRun = true;
            if (inRun) continue;
            for (int x = 0; x < img.width(); ++x)
                if (Dark(img.pixel(x, y))) ++outside;
        }
        EXPECT_EQ(outside, 0) << dpi << " dpi";
    }
}
