// Section columns and paragraph boxes as word processors write them in RTF,
// read, laid out with the font files and painted at 600 dpi (kept as
// /tmp/kesto_rtf_*.png for a look): a two-column section with a line
// between the columns, and boxed paragraphs with hairline, dotted, dashed
// and solid borders, one of them shaded.
#include "rtf_a5_page.h"

#include "engine/document/virt_page.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The page of the document, read with the section's page words.
class RtfPage : public RtfA5Page {
public:
    explicit RtfPage(const QByteArray& data, const QString& format = QStringLiteral("RTF"))
        : RtfA5Page(data, PageWords::ToDocument, format) {}
    QImage Image(const QString& file) {
        QImage img(3496, 2480, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            kesto::platform::PainterCanvas canvas(img, 600, 600);
            TWPPagePaintRequest r = Request(&canvas, {wppWhiteIsTransparent});
            TWPPagePainter(link).PaintRTFPage(r);
        }
        img.save(file);
        // The same page painted into a PDF beside it, as the export paints.
        QPdfWriter writer(QString(file).replace(QStringLiteral(".png"), QStringLiteral(".pdf")));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(8391 / 20.0, 5953 / 20.0), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        kesto::platform::PainterCanvas pdf(writer, kesto::platform::CanvasOutput::Pdf);
        TWPPagePaintRequest r = Request(&pdf, {wppOutputToPDF});
        TWPPagePainter(link).PaintRTFPage(r);
        return img;
    }
};

bool Dark(QColor c) {
    return c.lightness() < 160;
}

// How many of the `n` points from `from` in steps of `step` have a dark
// pixel within three pixels across the run.
int DarkRun(const QImage& img, QPoint from, QPoint step, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint p = from + step * i;
        for (int d = -3; d <= 3; ++d) {
            const QPoint q = step.x() ? p + QPoint(0, d) : p + QPoint(d, 0);
            if (img.rect().contains(q) && Dark(img.pixelColor(q))) {
                ++k;
                break;
            }
        }
    }
    return k;
}

} // namespace

TEST(RtfColumnsBoxesPaint, ASectionInTwoColumnsWithALineBetween) {
    FormatUnits units;
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                     "\\sectd\\cols2\\colsx567\\linebetcol\\pard\\plain\\fs24 ";
    for (int i = 0; i < 60; ++i)
        rtf += "Wort" + QByteArray::number(i) + " steht in der Spalte. ";
    rtf += "\\par}";
    RtfPage f(rtf);
    ASSERT_NE(f.body, nullptr);
    TParagraph* par = f.body->FirstPar();
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->AGetDef(WPAT_COLUMNS, 0), 2);
    // The lines stand in two columns: 567 twips (236 pixels) apart, each
    // (2896 - 236) / 2 = 1330 pixels wide.
    std::set<int32_t> xs;
    const TWPVirtPage* pg = f.body->GetAPage(0);
    ASSERT_NE(pg, nullptr);
    for (int32_t i = 0; i < pg->LineCount(); ++i)
        if (pg->LineAt(i)->Par == par) {
            xs.insert(pg->LineAt(i)->x);
            EXPECT_LE(pg->LineAt(i)->w, 1330);
        }
    EXPECT_EQ(xs, std::set<int32_t>({300, 300 + 1330 + 236}));
    // The painted page: text in both columns, the line in the middle of
    // the gap, nothing else there.
    const QImage img = f.Image(QStringLiteral("/tmp/kesto_rtf_two_columns.png"));
    const int gapMiddle = 300 + 1330 + 118;
    EXPECT_GT(DarkRun(img, QPoint(gapMiddle, 320), QPoint(0, 1), 400), 390);
    EXPECT_EQ(DarkRun(img, QPoint(gapMiddle - 60, 320), QPoint(0, 1), 400), 0);
}

// A column break: the text after it stands at the top of the second
// column, beside the text before it.
TEST(RtfColumnsBoxesPaint, AColumnBreakMovesTheTextToTheSecondColumn) {
    FormatUnits units;
    RtfPage f("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
              "\\sectd\\cols2\\colsx567\\pard\\plain\\fs24 Links oben\\par Links darunter"
              "\\column Rechts oben\\par}");
    ASSERT_NE(f.body, nullptr);
    std::map<QString, QPoint> at;
    const TWPVirtPage* pg = f.body->GetAPage(0);
    ASSERT_NE(pg, nullptr);
    EXPECT_EQ(f.body->_PageListCount(), 1);
    for (int32_t i = 0; i < pg->LineCount(); ++i)
        at[pg->LineAt(i)->Par->Text()] = QPoint(pg->LineAt(i)->x, pg->LineAt(i)->Y);
    ASSERT_EQ(at.count(QStringLiteral("Rechts oben")), 1u);
    EXPECT_EQ(at[QStringLiteral("Links oben")].x(), 300);
    EXPECT_EQ(at[QStringLiteral("Links darunter")].x(), 300);
    EXPECT_EQ(at[QStringLiteral("Rechts oben")],
              QPoint(300 + 1330 + 236, at[QStringLiteral("Links oben")].y()));
    const QImage img = f.Image(QStringLiteral("/tmp/kesto_rtf_column_break.png"));
    // Ink at the top of the second column.
    EXPECT_GT(DarkRun(img, QPoint(300 + 1330 + 236, at[QStringLiteral("Links oben")].y() + 30),
                      QPoint(1, 0), 200),
              10);
}

TEST(RtfColumnsBoxesPaint, BoxedParagraphsShowAllFourSides) {
    FormatUnits units;
    struct Case {
        const char* name;
        const char* kind;  // the border word
        const char* extra; // more paragraph words
    };
    const Case cases[] = {
        {"solid", "\\brdrs\\brdrw10", ""},
        {"hairline", "\\brdrhair", ""},
        {"dotted", "\\brdrdot\\brdrw10", ""},
        {"dashed", "\\brdrdash\\brdrw10", ""},
        {"solid, shaded", "\\brdrs\\brdrw10", "\\cbpat2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray sides;
        for (const char* side : {"t", "l", "b", "r"})
            sides += QByteArray("\\brdr") + side + c.kind + "\\brdrcf1\\brsp57";
        const QByteArray rtf =
            QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                       "{\\colortbl;\\red0\\green0\\blue0;\\red221\\green221\\blue221;}"
                       "\\pard\\plain\\fs24 Davor\\par\\pard\\plain") +
            c.extra + sides +
            "\\fs24 Ein Kasten um diesen Absatz.\\par"
            "\\pard\\plain\\fs24 Danach\\par}";
        RtfPage f(rtf);
        ASSERT_NE(f.body, nullptr);
        TParagraph* box = f.body->FirstPar() ? f.body->FirstPar()->NextPar() : nullptr;
        ASSERT_NE(box, nullptr);
        const TWPVirtPage* pg = f.body->GetAPage(0);
        const TWPVirtPageImageLineRef* line = nullptr;
        for (int32_t i = 0; i < pg->LineCount(); ++i)
            if (pg->LineAt(i)->Par == box) line = pg->LineAt(i);
        ASSERT_NE(line, nullptr);
        const QImage img =
            f.Image(QStringLiteral("/tmp/kesto_rtf_box_%1.png")
                        .arg(QString::fromLatin1(c.name).replace(' ', '_').remove(',')));
        // The box holds the line with the padding the border words give.
        const QRect r(line->x - box->PaddingL(), line->Y,
                      line->w + box->PaddingL() + box->PaddingR(), line->h);
        // Every side shows a line along a quarter of its length at least
        // (dots and dashes leave gaps).
        EXPECT_GT(DarkRun(img, QPoint(r.left() + 40, r.top()), QPoint(1, 0), r.width() - 80),
                  (r.width() - 80) / 4)
            << "top";
        EXPECT_GT(DarkRun(img, QPoint(r.left() + 40, r.bottom()), QPoint(1, 0), r.width() - 80),
                  (r.width() - 80) / 4)
            << "bottom";
        EXPECT_GT(DarkRun(img, QPoint(r.left(), r.top() + 10), QPoint(0, 1), r.height() - 20),
                  (r.height() - 20) / 4)
            << "left";
        EXPECT_GT(DarkRun(img, QPoint(r.right(), r.top() + 10), QPoint(0, 1), r.height() - 20),
                  (r.height() - 20) / 4)
            << "right";
    }
}

// A boxed and shaded paragraph with indents as LibreOffice writes it (the
// indents say where the box stands, \brsp how far its text keeps from the
// frame), after a paragraph and after a table, and with the box in its
// paragraph style as well: the frame, all four sides of it, and the shading
// stand at the indents, the text inside them, and the box begins below the
// space before it, so it stays clear of what stands above.
TEST(RtfColumnsBoxesPaint, ABoxStandsAtItsIndentsAroundItsText) {
    FormatUnits units;
    struct Case {
        const char* what;
        const char* before; // what stands above the box
        const char* styles; // the style sheet
        const char* box;    // the box paragraph's words
    };
    constexpr char kBox[] =
        "\\li283\\ri283\\sb170\\sa170\\box\\brdrs\\brdrw30\\brdrcf1\\brsp113\\cbpat2";
    const std::string direct = std::string("\\pard") + kBox + " ";
    const std::string styled = std::string("\\pard\\plain\\s20") + kBox + "\\ql" + kBox + " ";
    const std::string sheet = std::string("{\\stylesheet{\\s0 Normal;}{\\s20") + kBox + " Merke;}}";
    const Case cases[] = {
        {"after a paragraph", "\\pard Davor.\\par", "", direct.c_str()},
        {"after a table",
         "\\trowd\\trgaph70\\clbrdrb\\brdrs\\brdrw30\\cellx4000\\pard\\intbl "
         "Zelle\\cell\\row",
         "", direct.c_str()},
        {"box in the style", "\\pard\\plain Davor.\\par", sheet.c_str(), styled.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray rtf =
            QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                       "{\\colortbl;\\red255\\green128\\blue0;\\red255\\green242\\blue204;}") +
            c.styles + c.before + c.box +
            "Merke: Ein Absatz mit Rahmen und Schattierung.\\par\\pard\\plain Danach.\\par}";
        RtfPage f(rtf);
        ASSERT_NE(f.body, nullptr);
        const TWPVirtPage* pg = f.body->GetAPage(0);
        ASSERT_NE(pg, nullptr);
        const TWPVirtPageImageLineRef* line = nullptr;
        int32_t above = 0; // the bottom of what stands above the box
        for (int32_t i = 0; i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (l->Par && l->Par->Text().startsWith(QLatin1String("Merke")))
                line = l;
            else if (!line && l->Par)
                above = std::max(above, l->Y + l->h + l->extrah);
        }
        ASSERT_NE(line, nullptr);
        TParagraph* box = line->Par;
        // Where the text's characters stand.
        int32_t x = line->x, textLeft = -1, textRight = 0;
        for (int32_t k = 0; k < box->CharCount && size_t(k) < box->CharPos.size(); ++k) {
            x += box->CharPos[size_t(k)].xoff;
            if (textLeft < 0) textLeft = x;
            textRight = x + box->CharPos[size_t(k)].Width;
        }
        kesto::platform::RecordingCanvas canvas(QSize(3496, 2480), 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
        TWPPagePainter(f.link).PaintRTFPage(r);
        QRect frame, shading;
        int across = 0; // lines of the frame that run across
        for (const kesto::platform::CanvasRecord& rec : canvas.records()) {
            if (rec.op == kesto::platform::CanvasOp::FillRect && rec.color == QColor(255, 128, 0)) {
                frame |= rec.rect;
                across += rec.rect.width() > rec.rect.height();
            }
            if (rec.op == kesto::platform::CanvasOp::Line && rec.pen.color == QColor(255, 128, 0)) {
                frame |= QRect(rec.from, rec.to).normalized();
                across += rec.from.y() == rec.to.y();
            }
            if (rec.op == kesto::platform::CanvasOp::FillRect && rec.color == QColor(255, 242, 204))
                shading |= rec.rect;
        }
        ASSERT_FALSE(frame.isEmpty());
        ASSERT_FALSE(shading.isEmpty());
        EXPECT_GE(across, 2) << "top and bottom";
        // Half an inch of margin (300 pixels) and 283 twips of indent (118).
        const int32_t left = 300 + 118, right = 3496 - 300 - 118;
        EXPECT_NEAR(frame.left(), left, 2);
        EXPECT_NEAR(frame.left() + frame.width(), right, 2);
        EXPECT_NEAR(shading.left(), frame.left(), 2);
        EXPECT_NEAR(shading.left() + shading.width(), frame.left() + frame.width(), 2);
        // The text inside: the frame's line (30 twips, 12 pixels) and the
        // distance of 113 twips (47) to its left.
        EXPECT_NEAR(textLeft, left + 12 + 47, 3);
        EXPECT_LE(textRight, frame.left() + frame.width() - 12);
        // The space before (170 twips, 71 pixels) lies between the box and
        // what stands above it; the space after lies below it.
        EXPECT_GE(frame.top(), above + 70);
        EXPECT_GE(shading.top(), above + 70);
        EXPECT_LE(frame.top() + frame.height(), line->Y + line->h + line->extrah - 70);
        f.Image(QStringLiteral("/tmp/kesto_rtf_box_indent_%1.png")
                    .arg(QString::fromLatin1(c.what).replace(' ', '_')));
    }
}

// A footnote as LibreOffice writes it: its text at the foot of the page
// below a separator, with the number of its mark; a boxed paragraph and two
// columns on the same page.
TEST(RtfColumnsBoxesPaint, FootnoteTextsArePainted) {
    FormatUnits units;
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                           "{\\colortbl;\\red0\\green0\\blue0;\\red221\\green221\\blue221;}"
                           "{\\*\\ftnsep\\chftnsep}\\pard\\plain\\fs24 Ein Satz mit Fussnote"
                           "{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain "
                           "\\fs20{\\super\\chftn}{\\tab Die erste "
                           "Fussnote.}}}}.\\par"
                           "\\pard\\plain\\fs24\\box\\brdrs\\brdrw10\\brdrcf1\\brsp113\\cbpat2 Ein "
                           "Absatz im Kasten.\\par"
                           "\\sect\\sectd\\cols2\\linebetcol\\colsx566\\sbknone\\pard\\plain\\fs24 "
                           "Spalte Spalte Spalte "
                           "Spalte Spalte Spalte Spalte Spalte Spalte Spalte Spalte Spalte Spalte "
                           "Spalte Spalte Spalte "
                           "Spalte Spalte Spalte Spalte Spalte Spalte Spalte.\\par"
                           "\\sect\\sectd\\sbknone\\pard\\plain\\fs24 Danach.\\par}";
    RtfPage f(rtf);
    ASSERT_NE(f.body, nullptr);
    ASSERT_EQ(f.body->_PageListCount(), 1);
    TWPVirtPage* pg = f.body->GetAPage(0);
    int32_t lastLine = 0;
    for (int32_t i = 0; i < pg->LineCount(); ++i)
        lastLine = std::max(lastLine, pg->LineAt(i)->Y + pg->LineAt(i)->h);
    std::map<QString, const TWPVirtPageRTFDataFrame*> notes;
    for (int32_t i = 0; i < pg->RTFDataFrameCount(); ++i)
        if (const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(i);
            fr && fr->RTFData && fr->RTFData->Kind() == wpIsFootnote)
            notes[fr->RTFData->FirstPar()->Text()] = fr;
    ASSERT_EQ(notes.size(), 1u);
    const auto* foot = notes[QStringLiteral("1\tDie erste Fussnote.")];
    ASSERT_NE(foot, nullptr);
    // The footnote ends at the foot of the text area (2480 - 300 pixels),
    // below the last line.
    EXPECT_EQ(foot->Y + foot->h, 2480 - 300);
    EXPECT_GT(foot->Y, lastLine);
    const QImage img = f.Image(QStringLiteral("/tmp/kesto_rtf_notes.png"));
    // Ink in the footnote's line and in the endnote's.
    EXPECT_GT(DarkRun(img, QPoint(330, foot->Y + foot->h / 2), QPoint(1, 0), 600), 20);
}

// A section of two columns of their own widths that ends on the page (a
// continuous section break): the narrow column at the left, the wide one
// beside it, both ending about level, the text after them below across the
// page; as read from RTF and after a round trip through the program's own
// format. Painted to PNG and PDF as /tmp/kesto_rtf_unequal_columns.* and
// /tmp/kesto_native_unequal_columns.*.
TEST(RtfColumnsBoxesPaint, ColumnsOfTheirOwnWidthsEndLevel) {
    FormatUnits units;
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                     "\\sectd\\cols2\\colsx567\\linebetcol\\colno1\\colw2000\\colsr567"
                     "\\colno2\\colw4383\\pard\\plain\\fs24 ";
    for (int i = 0; i < 24; ++i)
        rtf += "Wort" + QByteArray::number(i) + " steht in der Spalte. ";
    rtf += "\\par\\sect\\sectd\\sbknone\\pard\\plain\\fs24 Nach den Spalten\\par}";
    QByteArray native;
    {
        Document d;
        ASSERT_NE(ReadAs(d.doc, rtf, QStringLiteral("RTF"), nullptr, PageWords::ToDocument),
                  nullptr);
        native = WriteAs(d.doc, QStringLiteral("VERBORA"));
    }
    struct Case {
        const char* name;
        const QByteArray& data;
        QString format;
        QString png;
    };
    const Case cases[] = {
        {"as read from RTF", rtf, QStringLiteral("RTF"),
         QStringLiteral("/tmp/kesto_rtf_unequal_columns.png")},
        {"after a round trip through the own format", native, QStringLiteral("VERBORA"),
         QStringLiteral("/tmp/kesto_native_unequal_columns.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtfPage f(c.data, c.format);
        ASSERT_NE(f.body, nullptr);
        ASSERT_EQ(f.body->_PageListCount(), 1);
        TParagraph* par = f.body->FirstPar();
        TParagraph* after = par ? par->NextPar() : nullptr;
        ASSERT_NE(after, nullptr);
        // 2000 twips (833 pixels) wide, 567 (236) apart; the second column
        // the rest of the 2896 pixels.
        const int32_t x2 = 300 + 833 + 236;
        std::map<int32_t, int32_t> bottom; // x: lowest line bottom
        std::map<int32_t, int32_t> widest;
        int32_t lineH = 0;
        const TWPVirtPage* pg = f.body->GetAPage(0);
        for (int32_t i = 0; i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (l->Par != par) continue;
            bottom[l->x] = std::max(bottom[l->x], l->Y + l->h);
            widest[l->x] = std::max(widest[l->x], l->w);
            lineH = std::max(lineH, l->h);
        }
        ASSERT_EQ(bottom.size(), 2u);
        EXPECT_EQ(bottom.begin()->first, 300);
        EXPECT_EQ(std::next(bottom.begin())->first, x2);
        EXPECT_LE(widest[300], 833);
        EXPECT_GT(widest[x2], 833);
        EXPECT_LE(widest[x2], 300 + 2896 - x2);
        // Level: the columns end within about a line of each other (a line
        // of the narrow column is less than a line of the wide one).
        EXPECT_LE(std::abs(bottom[300] - bottom[x2]), 2 * lineH);
        // The text after the section across the page, below both columns.
        ASSERT_EQ(after->LineCount(), 1);
        for (int32_t i = 0; i < pg->LineCount(); ++i)
            if (pg->LineAt(i)->Par == after) {
                EXPECT_EQ(pg->LineAt(i)->x, 300);
                EXPECT_GE(pg->LineAt(i)->Y, std::max(bottom[300], bottom[x2]));
            }
        const QImage img = f.Image(c.png);
        // The line between the columns in the middle of their gap.
        EXPECT_GT(DarkRun(img, QPoint(300 + 833 + 118, 330), QPoint(0, 1), 200), 190);
    }
}
