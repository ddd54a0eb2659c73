// Tab stops and aligned lines as they are painted, with the real font
// files: a grade list with centre, decimal and dotted right stops, a
// justified paragraph, a centred heading and a right-aligned date. The page
// is kept in /tmp/tabs_align_page.png for a look.
#include "line_x_fixture.h"
#include "paint_fixture.h"

#include "engine/layout/tab_stops.h"
#include "engine/model/borders_tabs.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

constexpr int32_t PageW = 8391, PageH = 11906, Margin = 1134;
constexpr int32_t RightEdge = (PageW - Margin) * 600 / 1440; // 3023 pixels

class AlignedPage : public PaintFixture {
public:
    AlignedPage() {
        engine.Device = &Device;
        doc.Header()->SetDecimalTabChar(u',');
        TTextHeader* h = doc.Header();
        h->SetPageWidth(PageW);
        h->SetPageHeight(PageH);
        h->SetLeftMargin(Margin);
        h->SetRightMargin(Margin);
        h->SetTopMargin(Margin);
        h->SetBottomMargin(Margin);
        const QString arial = QStringLiteral("Arial"), times = QStringLiteral("Times New Roman");
        Heading = AddPar(QStringLiteral("Notenübersicht Klasse 7b"), Attr(arial, 1600));
        Heading->ASet(WPAT_Alignment, 1);
        Body = AddPar(QStringLiteral("Die folgende Übersicht zeigt die Noten und Punkte des "
                                     "ersten Halbjahres. Sie ersetzt nicht das Zeugnis, hilft "
                                     "aber bei der Vorbereitung der Elterngespräche im Januar."),
                      Attr(times, 1200));
        Body->ASet(WPAT_Alignment, 3);
        const char* rows[] = {"Fach\tNote\tPunkte\tSeite", "Mathematik\t2\t11,5\t3",
                              "Deutsch\t1\t14,25\t12", "Englisch\t3\t8,0\t101"};
        for (const char* r : rows) {
            TParagraph* p = AddPar(QString::fromLatin1(r), Attr(arial, 1100));
            p->TabstopAdd(2600, tkCenter);
            p->TabstopAdd(4200, tkDecimal);
            p->TabstopAdd(6000, tkRight, tkDots);
            Rows.push_back(p);
        }
        Date = AddPar(QStringLiteral("Berlin, 12. Dezember 2026"), Attr(times, 1200));
        Date->ASet(WPAT_Alignment, 2);
        Layout();
    }
    kesto::platform::FontFileMeasureDevice Device;
    TParagraph* Heading = nullptr;
    TParagraph* Body = nullptr;
    std::vector<TParagraph*> Rows;
    TParagraph* Date = nullptr;
};

// The page x where the painted text puts character `k` of the run that
// begins with `start`; -1 when no run does.
int32_t PaintedX(const RecordingCanvas& canvas, const QString& start, int32_t k) {
    for (const CanvasRecord& c : canvas.records()) {
        if (c.op != CanvasOp::Text || !c.placed().run.text.startsWith(start)) continue;
        int32_t x = c.placed().run.origin.x() + c.placed().shift.x();
        for (int32_t i = 0; i < k && size_t(i) < c.placed().advances.size(); ++i)
            x += c.placed().advances[size_t(i)];
        return x;
    }
    return -1;
}

} // namespace

TEST(TabAlignPaint, StopsAndAlignedLinesOnThePaintedPage) {
    AlignedPage f;
    RecordingCanvas canvas(QSize(3496, 4961), 600, 600);
    TWPPagePainter(f.link).PaintRTFPage(f.Request(&canvas));
    QImage img(3496, 4961, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas out(img, 600, 600);
        canvas.replay(out);
    }
    img.copy(0, 0, 3496, 1900)
        .scaledToWidth(1400, Qt::SmoothTransformation)
        .save(QStringLiteral("/tmp/tabs_align_page.png"));

    // The decimal commas of the grade column stand one below the other, at
    // the stop (4200 twips from the margin), in the layout and on the canvas.
    const int32_t stop = 1134 * 600 / 1440 + 4200 * 600 / 1440;
    const struct {
        const char* number;
        int32_t comma;
    } numbers[] = {{"11,5", 2}, {"14,25", 2}, {"8,0", 1}};
    for (size_t i = 0; i < 3; ++i) {
        TParagraph* p = f.Rows[i + 1];
        const int32_t at = int32_t(p->Text().indexOf(QLatin1Char(','), 0));
        EXPECT_NEAR(CharX(f, p, at), stop, 1) << numbers[i].number;
        EXPECT_EQ(PaintedX(canvas, QString::fromLatin1(numbers[i].number), numbers[i].comma),
                  CharX(f, p, at))
            << numbers[i].number;
    }
    // The page numbers end at the right stop (6000 twips), after the dots.
    const int32_t right = 1134 * 600 / 1440 + 6000 * 600 / 1440;
    for (size_t i = 0; i < f.Rows.size(); ++i) {
        TParagraph* p = f.Rows[i];
        const int32_t last = p->CharCount - 1;
        EXPECT_NEAR(CharX(f, p, last) + p->CharPos[size_t(last)].Width, right, 1) << i;
    }
    // The justified paragraph's first line ends at the right edge: the
    // last word painted ends there.
    ASSERT_GE(f.Body->LineCount(), 2);
    const TLine& first = f.Body->Lines[0];
    int32_t end = first.CharStart + first.CharPLen - 1;
    while (end > first.CharStart && f.Body->CharItem[size_t(end)] == 32)
        --end;
    EXPECT_NEAR(CharX(f, f.Body, end) + f.Body->CharPos[size_t(end)].Width, RightEdge, 1);
    // Centred heading and right-aligned date.
    const int32_t hl = f.Heading->CharCount - 1;
    const int32_t leftGap = CharX(f, f.Heading, 0) - 1134 * 600 / 1440;
    const int32_t rightGap =
        RightEdge - (CharX(f, f.Heading, hl) + f.Heading->CharPos[size_t(hl)].Width);
    EXPECT_NEAR(leftGap, rightGap, 2);
    EXPECT_EQ(PaintedX(canvas, QStringLiteral("Noten"), 0), CharX(f, f.Heading, 0));
    const int32_t dl = f.Date->CharCount - 1;
    EXPECT_NEAR(CharX(f, f.Date, dl) + f.Date->CharPos[size_t(dl)].Width, RightEdge, 1);
    EXPECT_EQ(PaintedX(canvas, QStringLiteral("Berlin"), 0), CharX(f, f.Date, 0));
}
