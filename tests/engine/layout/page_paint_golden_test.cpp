// Painting with the real font files: a page of German text in two families
// with bold, colour, underlines, strike-out and a tab, measured with the
// font files and laid out by the standard formatter. The recorded calls are
// compared with the committed dump (KESTO_UPDATE_GOLDEN=1 rewrites it); the
// same page painted on an image at 96 and at 600 dpi has ink where the
// recording wrote text and none outside the clip band. The images are kept
// in /tmp for a look.
#include "golden_file.h"
#include "paint_fixture.h"

#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

namespace {

// Each flag is one bit shifted by its enum value, so styles can be joined with | and passed as the
// third argument of Attr.
constexpr uint16_t Bold = 1u << afsBold;
constexpr uint16_t Underline = 1u << afsUnderline;
constexpr uint16_t Strike = 1u << afsStrikeOut;

// A page of school text at 600 dpi on A5, laid out with the font files.
class GoldenPage : public PaintFixture {
public:
    // Device is a member, so it already exists when the body hands its address to the engine. The
    // text and tab stop come next and Layout last, because the tests paint straight away.
    GoldenPage() {
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        // Sizes are in twips, 1440 to the inch. At 600 dpi the width is 8391 * 600 / 1440 = 3496
        // pixels and the height 11906 * 600 / 1440 = 4961, the canvas size the tests use.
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
        // The colour goes into the attribute as the value AddColor returns, not as the colour
        // number itself.
        TWPCharAttr red = Attr(times, 1200, Underline);
        red.SetCode(WPAT_CharColor, props()->AddColor(0x0000FF));
        // Append lengthens the same paragraph, so one paragraph carries three runs with different
        // attributes and can break its lines inside any of them.
        p->Append(QStringLiteral(" Bitte bis Freitag zahlen."), Index(red));
        p->Append(QStringLiteral(" Alter Termin: 3. Mai."), Index(Attr(times, 1200, Strike)));
        TParagraph* t = AddPar(QStringLiteral("Betrag\t185,50 €"), Attr(arial, 1100));
        // The margins leave 8391 - 2 * 1134 = 6123 twips for text, so a stop at 4000 lies within
        // the line.
        t->TabstopAdd(4000, tkRight, tkDots);
        AddPar(QStringLiteral("Mit freundlichen Grüßen"), Attr(arial, 1100));
        Layout();
    }
    // Turns an attribute set into the number that Append expects: SetCharAttr writes it into word,
    // which starts at 0.
    uint32_t Index(const TWPCharAttr& a) {
        uint32_t word = 0;
        props()->Attributes()->SetCharAttr(word, a);
        return word;
    }
    kesto::platform::FontFileMeasureDevice Device;
};

// A letter with a header, a footer, a bordered and shaded paragraph, a
// numbered list and a picture placed on the page.
class GoldenLetterWithFrames : public PaintFixture {
public:
    // Builds everything before the single Layout call at the end. The number style has to be there
    // before the list paragraphs, which refer to it by id.
    GoldenLetterWithFrames() {
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(11906);
        h->SetLeftMargin(1134);
        h->SetRightMargin(1134);
        h->SetTopMargin(1134);
        h->SetBottomMargin(1134);
        // Half of the 1134 page margin, so header and footer start inside the top and bottom
        // margins.
        h->SetMarginHeader(567);
        h->SetMarginFooter(567);
        const QString arial = QStringLiteral("Arial"), times = QStringLiteral("Times New Roman");
        // Header and footer are text blocks of their own beside the body. The test looks for one
        // word from each, so keep Sekretariat and Musterstadt when changing these texts.
        doc.Get(wpIsHeader, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Grundschule am See \u2013 Sekretariat"), Attr(arial, 900));
        doc.Get(wpIsFooter, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Seestra\u00dfe 4 \u00b7 12345 Musterstadt"),
                      Attr(arial, 800));
        AddPar(QStringLiteral("Elternbrief zur Klassenfahrt"), Attr(arial, 1600, Bold));
        TParagraph* box = AddPar(QStringLiteral("Bitte geben Sie den Abschnitt bis Freitag, "
                                                "den 15. M\u00e4rz, bei der Klassenleitung ab."),
                                 Attr(times, 1200));
        box->ASet(WPAT_BorderFlags, 15);
        box->ASet(WPBrdLineWidthCodes[WPBrdAllLinesEntry], 15);
        TWPRTFStyleElement* list = props()->NumberStyles()->Add(QString());
        // The mode and the text after the number together must give the "1." that the test looks
        // for.
        list->TextStyle()->ASet(WPAT_NumberMode, 1);
        list->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
        // The escapes stand in narrow strings that fromUtf8 reads back, so the compiler has to
        // encode narrow strings as UTF-8.
        for (const char* item : {"Schlafsack und Kissenbezug", "Regenjacke und feste Schuhe",
                                 "Taschengeld (h\u00f6chstens 20 \u20ac)"}) {
            TParagraph* p = AddPar(QString::fromUtf8(item), Attr(times, 1200));
            p->ASet(WPAT_NumberStyle, list->id());
            p->ASet(WPAT_IndentLeft, 720);
            // The negative first indent makes the number hang: the first line starts at 720 - 360
            // = 360 twips, the following lines at 720.
            p->ASet(WPAT_IndentFirst, -360);
        }
        // A small table of costs with framed cells.
        TParagraph* table = body->AppendNewPar(true);
        table->SetParagraphType(wpIsTable);
        const char* const cells[2][2] = {{"Fahrt", "95,00 \u20ac"}, {"Unterkunft", "90,50 \u20ac"}};
        for (int r = 0; r < 2; ++r) {
            // The table is a tree of paragraphs: the table holds rows, a row holds cells, and only
            // the cells get text and borders.
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < 2; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->SetText(QString::fromUtf8(cells[r][c]), Attr(arial, 1000));
                cell->ASet(WPAT_BorderFlags, 15);
            }
        }
        TParagraph* pic =
            AddPar(QStringLiteral("Mit freundlichen Gr\u00fc\u00dfen"), Attr(arial, 1100));
        QImage picture(60, 40, QImage::Format_ARGB32);
        picture.fill(QColor(0x30, 0x80, 0xD0));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if ((x - 30) * (x - 30) + (y - 20) * (y - 20) < 150)
                    picture.setPixel(x, y, qRgb(0xF0, 0xC0, 0x20));
        // The object needs a character to stand on: the placeholder goes in at position 0 first,
        // then SetObjectRef ties the object to that same position.
        pic->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
        Image = new TWPTextObj();
        pic->SetObjectRef(0, Image);
        Image->SetObjRef(new TWPObject(&doc, picture));
        // 1440 by 960 twips keep the 3:2 shape of the 60 by 40 bitmap. At 600 dpi that is 600 by
        // 400 pixels, so one bitmap pixel covers 10 by 10 on the page.
        Image->SetWidth(1440);
        Image->SetHeight(960);
        // The offsets below count from the page, not from the paragraph that holds the character.
        // The right edge is at 5000 + 1440 = 6440 twips, still left of the margin at 7257.
        Image->SetMode({wpobjRelativeToPage});
        Image->SetRelX(5000);
        Image->SetRelY(4200);
        Layout();
    }
    kesto::platform::FontFileMeasureDevice Device;
    // Kept so that the test can ask the page for this object's place through FindImage.
    TWPTextObj* Image = nullptr;
};

// The limit is high enough for coloured text to count as ink: pure red has a grey value of 87.
// Faint edge pixels of 160 and above do not count.
bool Dark(QRgb c) {
    return qGray(c) < 160;
}

// Paints page 0 onto a white image at `dpi`; the recording of the same
// paint comes with it.
QImage PaintImage(GoldenPage& f, int dpi, int32_t clipY, int32_t clipH, RecordingCanvas& rec) {
    // Adding 1 makes up for the integer division. At 96 dpi the image is 560 by 795 pixels, at 600
    // dpi 3497 by 4962.
    const int side = 3496 * dpi / 600 + 1;
    QImage img(side, side * 11906 / 8391 + 1, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(img, dpi, dpi);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        // Only the output resolution follows dpi. The clip band stays in the 600 dpi units of the
        // layout, so callers pass the same numbers for every resolution.
        r.DestXRes = r.DestYRes = dpi;
        r.ClipY = clipY;
        r.ClipH = clipH;
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    // Options, resolution and band must match the first request, or the recorded runs would not
    // describe the pixels in the image.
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
    // Stops the test before the comparison, so an empty recording cannot replace the golden file
    // in update mode.
    ASSERT_FALSE(dump.isEmpty());
    // The text reached the canvas in the fonts the files give.
    EXPECT_TRUE(dump.join('\n').contains(QStringLiteral("LiberationSerif")));
    // The recording replayed on an image, for a look.
    QImage img(3496, 4961, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it needs filling before anything is drawn.
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas out(img, 600, 600);
        canvas.replay(out);
    }
    img.copy(0, 0, 3496, 1800)
        .scaledToWidth(1400, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/paintpage_letter.png"));
    // The whole dump is compared, so a change in font files, measuring or line breaking shows up
    // here as well as a change in painting.
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/paint_school_letter.txt"),
                      dump.join('\n') + '\n');
}

TEST(GoldenPaint, ImageHasInkWhereTheRecordingWroteTextAndNoneOutsideTheBand) {
    GoldenPage f;
    for (int dpi : {96, 600}) {
        // The band holds the second paragraph's lines only.
        const TWPVirtPageImageLineRef* first = f.Line(0, 1);
        ASSERT_NE(first, nullptr);
        // Taken from the layout, so in 600 dpi units at both resolutions. A line at Y 800 with
        // height 120 would give a band from 801 up to 921.
        const int32_t clipY = first->Y + 1, clipH = first->h;
        RecordingCanvas rec(QSize(3496, 4961), dpi, dpi);
        const QImage img = PaintImage(f, dpi, clipY, clipH, rec);
        img.save(QStringLiteral("/tmp/paintpage_%1dpi.png").arg(dpi));
        // The rows of the lines painted, in image pixels.
        QTransform m;
        int textRuns = 0;
        std::vector<std::pair<int, int>> rows;
        for (const auto& c : rec.records()) {
            // Text records carry untransformed positions, so the latest transform before them has
            // to be remembered. The world matrix applies first, then the mapping to the device.
            if (c.op == CanvasOp::Transform) m = c.world() * c.mapping().transform();
            if (c.op != CanvasOp::Text) continue;
            ++textRuns;
            // The origin lies on the baseline: the run reaches up by its ascent and down by its
            // descent. The extra 1 covers what the cast to int cuts off.
            const QPoint o = m.map(c.placed().run.origin);
            const int w = int(c.placed().width * m.m11());
            const int asc = int(c.placed().ascent * m.m22()) + 1;
            const int desc = int(c.placed().descent * m.m22()) + 1;
            rows.emplace_back(o.y() - asc, o.y() + desc);
            int ink = 0;
            // Clamped to the image, since pixel() must not be called with coordinates outside it.
            for (int y = std::max(0, o.y() - asc); y < std::min(img.height(), o.y() + desc); ++y)
                for (int x = std::max(0, o.x()); x < std::min(img.width(), o.x() + w); ++x)
                    if (Dark(img.pixel(x, y))) ++ink;
            EXPECT_GT(ink, 0) << dpi << " dpi: " << c.placed().run.text.toStdString();
        }
        // Without a text run the ink check above would never execute, and the test would say
        // nothing about the text.
        EXPECT_GT(textRuns, 0) << dpi;
        int outside = 0;
        for (int y = 0; y < img.height(); ++y) {
            bool inRun = false;
            // Allows 2 rows above a run and more below, growing with the resolution: 2 + 2 = 4
            // rows at 96 dpi, 12 + 2 = 14 at 600.
            for (const auto& [top, bottom] : rows)
                if (y >= top - 2 && y <= bottom + 2 * dpi / 96 + 2) inRun = true;
            if (inRun) continue;
            for (int x = 0; x < img.width(); ++x)
                if (Dark(img.pixel(x, y))) ++outside;
        }
        EXPECT_EQ(outside, 0) << dpi << " dpi";
    }
}

TEST(GoldenPaint, LetterWithHeaderFooterBorderListAndPicture) {
    GoldenLetterWithFrames f;
    ASSERT_GE(f.body->_PageListCount(), 1);
    RecordingCanvas canvas(QSize(3496, 4961), 600, 600);
    TWPPagePaintRequest r = f.Request(&canvas, {});
    TWPPagePainter(f.link).PaintRTFPage(r);
    const QStringList dump = canvas.dump();
    const QString texts = PaintFixture::Texts(canvas);
    EXPECT_TRUE(texts.contains(QStringLiteral("Sekretariat"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Musterstadt"))) << texts.toStdString();
    // No text set in the fixture contains "1.", so finding it shows that the list number was
    // painted.
    EXPECT_TRUE(texts.contains(QStringLiteral("1."))) << texts.toStdString();
    EXPECT_EQ(PaintFixture::Records(canvas, CanvasOp::Image).size(), 1u);
    QImage img(3496, 4961, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The pixels come from replaying the recording, so the image check and the golden dump
        // judge the same paint.
        kesto::platform::PainterCanvas out(img, 600, 600);
        canvas.replay(out);
    }
    // The picture reached the image where the page placed it.
    const TWPVirtPageImage* ref = f.body->GetAPage(0)->FindImage(f.Image);
    ASSERT_NE(ref, nullptr);
    // At 600 dpi layout units equal image pixels, so the place needs no scaling. Five pixels in is
    // the middle of the first enlarged bitmap pixel, away from the edge and far from the yellow
    // sun.
    EXPECT_EQ(QColor(img.pixel(ref->x + 5, ref->y + 5)), QColor(0x30, 0x80, 0xD0));
    img.scaledToWidth(1000, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/paintpage_frames.png"));
    CompareWithGolden(QStringLiteral("tests/engine/layout/golden/paint_letter_frames.txt"),
                      dump.join('\n') + '\n');
}
