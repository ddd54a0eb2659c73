// Links, bookmarks, outlines, form fields, watermarks, images and memory
// output of the PDF engine library, and its answers to calls in the wrong
// order or with damaged input.
#include "engine/model/gdi_comments.h"
#include "pdf_engine_fixture.h"
#include "pdf_structure.h"
#include "pdf_tools.h"
#include "platform/pdfengine/comment_kinds.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesto::platform;
using namespace kesto::test;

namespace {

const QSize kPage(794, 1123);

class PdfEngineContentTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString path(const QString& name) const { return FDir.filePath(name); }
};

// The numbers (position adjustments) of each TJ array of the content, in
// order; literal strings with their escapes are skipped.
std::vector<int> AdjustmentsPerTextArray(const QByteArray& pdf) {
    std::vector<int> counts;
    for (qsizetype at = pdf.indexOf("Tm ["); at >= 0; at = pdf.indexOf("Tm [", at + 1)) {
        int numbers = 0;
        qsizetype i = at + 4;
        for (; i < pdf.size() && pdf[i] != ']'; ++i) {
            const char c = pdf[i];
            if (c == '(') {
                for (++i; i < pdf.size() && pdf[i] != ')'; ++i)
                    if (pdf[i] == '\\') ++i;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                ++numbers;
                while (i + 1 < pdf.size() &&
                       (pdf[i + 1] == '.' || (pdf[i + 1] >= '0' && pdf[i + 1] <= '9')))
                    ++i;
            }
        }
        counts.push_back(numbers);
    }
    return counts;
}

// Glyphs are written as strings that follow the font's advances; a position
// adjustment is written only where the layout's spacing really differs,
// and the glyph numbers that are string delimiters or line ends in a
// literal string survive.
TEST_F(PdfEngineContentTest, TextAdjustsOnlyWhereTheSpacingDiffers) {
    const QString file = path(QStringLiteral("text.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(QSize(4961, 7016), 600, 600, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 100;
    canvas.setFont(f);
    // Glyphs 0x0A, 0x0D, 0x28, 0x29 and 0x5C of the Arial twin.
    const QString natural = QStringLiteral("'*EFy Zeugnisbemerkungen der Klasse 4b");
    canvas.drawText(600, 600, natural);
    TextRun spaced;
    spaced.origin = QPoint(600, 900);
    spaced.text = QStringLiteral("Abstand");
    for (int a : canvas.textAdvances(spaced.text))
        spaced.advances.push_back(a * 2);
    canvas.drawTextRun(spaced);
    ASSERT_EQ(doc.page(canvas), 0);
    ASSERT_EQ(doc.finish(), 0);

    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("'*EFy Zeugnisbemerkungen"))) << text.toStdString();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const std::vector<int> adjustments = AdjustmentsPerTextArray(in.readAll());
    ASSERT_EQ(adjustments.size(), 2u);
    // Whole device units round each glyph's position by up to half a unit:
    // far fewer adjustments than glyphs.
    EXPECT_LT(adjustments[0], int(natural.size()) / 3);
    // Letters spread to twice their width: one adjustment between each two.
    EXPECT_EQ(adjustments[1], int(spaced.text.size()) - 1);
    // Yet every word starts where the layout put it, within one dot of the
    // 600-dpi page (0.12 pt).
    const std::vector<int32_t> advances = canvas.textAdvances(natural);
    const TToolRun boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    const QStringList words = natural.split(QLatin1Char(' '));
    int at = 0, checked = 0;
    double x = 600;
    for (auto it = word.globalMatch(boxes.Output); it.hasNext() && checked < words.size();) {
        const auto m = it.next();
        const QString w = m.captured(2).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        if (w != words[checked]) continue; // the spaced line's letters
        const qsizetype start = natural.indexOf(w, at);
        for (; at < start; ++at)
            x += advances[size_t(at)];
        EXPECT_NEAR(m.captured(1).toDouble(), x * 72.0 / 600.0, 72.0 / 600.0 + 0.005)
            << w.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, words.size()) << boxes.Output.toStdString();
}

// The words of a line, drawn one by one as the layout draws them, are one
// text object: the font and matrix once, the words placed by adjustments,
// a glyph one byte. A word in another colour or underlined stays in it
// with its colour and line. Text extraction reads the same words at the
// places the layout gave them, and the fonts are embedded subsets with
// Unicode maps.
TEST_F(PdfEngineContentTest, TheWordsOfALineAreOneTextObject) {
    const QString file = path(QStringLiteral("line.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(QSize(4961, 7016), 600, 600, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 100;
    const QStringList words = {QStringLiteral("Zeugnisse"), QStringLiteral("der"),
                               QStringLiteral("Klasse"),    QStringLiteral("4b"),
                               QStringLiteral("kommen"),    QStringLiteral("heute")};
    struct Placed {
        QString word;
        int x = 0, y = 0;
    };
    std::vector<Placed> placed;
    int x = 600;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const int y = i < 3 ? 600 : 900;
        if (i == 3) x = 600;
        Font w = f;
        if (i == 1) w.color = QColor(200, 0, 0);
        if (i == 4) w.underline = true;
        canvas.setFont(w);
        canvas.drawText(x, y, words[i]);
        placed.push_back({words[i], x, y});
        int width = 0;
        for (int a : canvas.textAdvances(words[i]))
            width += a;
        x += width + 87; // a justified line's wide blank
    }
    ASSERT_EQ(doc.page(canvas), 0);
    ASSERT_EQ(doc.finish(), 0);
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The page's content: the stream that holds the text.
    const qsizetype text = bytes.indexOf(" Tm [");
    ASSERT_GT(text, 0);
    const qsizetype from = bytes.lastIndexOf("stream\n", text);
    const QByteArray pdf = bytes.mid(from, bytes.indexOf("endstream", text) - from);
    EXPECT_EQ(pdf.count("BT "), 2) << "one text object a line";
    EXPECT_EQ(pdf.count(" Tm "), 2) << "one matrix a line";
    EXPECT_EQ(pdf.count(" Tf "), 2) << "one font a line";
    EXPECT_EQ(pdf.count(" re f"), 1) << "the underline";
    // The glyph bytes of the first word (the array ends where the colour
    // changes): nine, not eighteen. Its codes need no escapes.
    const qsizetype tm = pdf.indexOf(" Tm [");
    ASSERT_GT(tm, 0);
    qsizetype glyphBytes = 0;
    for (qsizetype i = tm + 5; i < pdf.size() && pdf[i] != ']'; ++i)
        if (pdf[i] == '(')
            for (++i; i < pdf.size() && pdf[i] != ')'; ++i)
                ++glyphBytes;
    EXPECT_EQ(glyphBytes, 9) << pdf.mid(tm, 60).toHex().toStdString();

    const std::vector<TPdfWord> read = PdfWords(file);
    ASSERT_EQ(read.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].word.toStdString());
        EXPECT_EQ(read[i].Text, placed[i].word);
        EXPECT_NEAR(read[i].XMin, placed[i].x * 72.0 / 600.0, 72.0 / 600.0 + 0.005);
    }
    const std::vector<TPdfFont> fonts = PdfFonts(file);
    ASSERT_FALSE(fonts.empty());
    for (const TPdfFont& font : fonts) {
        EXPECT_TRUE(font.Embedded && font.Subset && font.Unicode) << font.Name.toStdString();
    }
}

// Runs of several fonts one after the other, and back: each run is drawn
// from its own font's file, also where the run before came from another.
TEST_F(PdfEngineContentTest, RunsOfAlternatingFontsKeepTheirOwnFiles) {
    const QString file = path(QStringLiteral("fonts.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(QSize(4961, 7016), 600, 600, CanvasOutput::Pdf);
    struct Run {
        const char* family;
        bool bold;
        QString word;
    };
    const Run runs[] = {
        {"Arial", false, QStringLiteral("Zeugnis")},
        {"Times New Roman", false, QStringLiteral("der")},
        {"Arial", false, QStringLiteral("Klasse")},
        {"Arial", true, QStringLiteral("heute")},
        {"Times New Roman", false, QStringLiteral("Noten")},
    };
    int x = 600;
    std::vector<std::pair<QString, int>> placed;
    for (const Run& r : runs) {
        Font f;
        f.name = QString::fromLatin1(r.family);
        f.height = 100;
        f.bold = r.bold;
        canvas.setFont(f);
        canvas.drawText(x, 600, r.word);
        placed.emplace_back(r.word, x);
        for (int a : canvas.textAdvances(r.word))
            x += a;
        x += 60;
    }
    ASSERT_EQ(doc.page(canvas), 0);
    ASSERT_EQ(doc.finish(), 0);
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    // Each face once, by its PostScript name behind the subset tag.
    QStringList names;
    for (const TPdfFont& font : PdfFonts(file))
        names << font.Name.section(u'+', -1);
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold"),
                           QStringLiteral("LiberationSerif")}))
        << names.join(u' ').toStdString();
    const std::vector<TPdfWord> read = PdfWords(file);
    ASSERT_EQ(read.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].first.toStdString());
        EXPECT_EQ(read[i].Text, placed[i].first);
        EXPECT_NEAR(read[i].XMin, placed[i].second * 72.0 / 600.0, 72.0 / 600.0 + 0.005);
    }
}

TEST_F(PdfEngineContentTest, LinksBookmarksAndOutlines) {
    const QString file = path(QStringLiteral("nav.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Text(canvas, 100, QStringLiteral("Zur Webseite"));
    verbora::WriteGdiComment(canvas, verbora::gcHyperlink, QRect(96, 84, 120, 20),
                             "https://example.org");
    TWPPDF_InitRec init{};
    init.pagew = kPage.width();
    init.pageh = kPage.height();
    init.xres = init.yres = 96;
    WPPDF_InitializePage(doc.env(), 0, &init);
    ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
    ASSERT_EQ(doc.draw(canvas), 0);
    EXPECT_EQ(BookmarkAndLink(doc, "Kapitel1", QPoint(96, 400), QRect(96, 600, 200, 30)),
              std::make_pair(0, 0));
    ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    // Outline: A; B first child of A; C next sibling of B.
    auto outline = [&](const char* caption, int relation, int reference) {
        PDFCommandRecord r{};
        std::strcpy(r.name, caption);
        std::strcpy(r.bookmark, "Kapitel1");
        r.relation = relation;
        r.reference = reference;
        return doc.action(WPPDF_ACT_OUTLINE, 0, &r);
    };
    const int a = outline("Teil A", 0, 0);
    const int b = outline("Abschnitt B", 4, a);
    const int c = outline("Abschnitt C", 5, b);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    ASSERT_EQ(doc.finish(), 0);
    ASSERT_TRUE(PdfChecks(file));

    const QJsonObject objects = PdfObjects(file);
    int uriLinks = 0, gotoLinks = 0;
    QJsonObject catalog;
    for (const QJsonObject& d : Dicts(objects)) {
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Catalog")) catalog = d;
        if (d.value(QStringLiteral("/Subtype")).toString() != QStringLiteral("/Link")) continue;
        const QJsonObject action = d.value(QStringLiteral("/A")).toObject();
        if (action.value(QStringLiteral("/URI")).toString() ==
            QStringLiteral("u:https://example.org"))
            ++uriLinks;
        if (d.value(QStringLiteral("/Dest")).toString() == QStringLiteral("u:Kapitel1"))
            ++gotoLinks;
    }
    EXPECT_EQ(uriLinks, 1);
    EXPECT_EQ(gotoLinks, 1);
    const QJsonArray dests = catalog.value(QStringLiteral("/Names"))
                                 .toObject()
                                 .value(QStringLiteral("/Dests"))
                                 .toObject()
                                 .value(QStringLiteral("/Names"))
                                 .toArray();
    ASSERT_EQ(dests.size(), 2);
    EXPECT_EQ(dests.at(0).toString(), QStringLiteral("u:Kapitel1"));

    const QJsonObject root =
        Value(objects, catalog.value(QStringLiteral("/Outlines")).toString().chopped(0));
    const QJsonObject first = Value(objects, root.value(QStringLiteral("/First")).toString());
    EXPECT_EQ(first.value(QStringLiteral("/Title")).toString(), QStringLiteral("u:Teil A"));
    EXPECT_FALSE(first.contains(QStringLiteral("/Next")));
    const QJsonObject child = Value(objects, first.value(QStringLiteral("/First")).toString());
    EXPECT_EQ(child.value(QStringLiteral("/Title")).toString(), QStringLiteral("u:Abschnitt B"));
    const QJsonObject sibling = Value(objects, child.value(QStringLiteral("/Next")).toString());
    EXPECT_EQ(sibling.value(QStringLiteral("/Title")).toString(), QStringLiteral("u:Abschnitt C"));
    EXPECT_EQ(first.value(QStringLiteral("/Count")).toInt(), 2);
}

// A number array of qpdf's JSON (a /Rect, a destination).
std::vector<double> Numbers(const QJsonArray& a) {
    std::vector<double> out;
    for (const QJsonValue& v : a)
        if (v.isDouble()) out.push_back(v.toDouble());
    return out;
}

// Bookmarks, links, check boxes and text fields land where the page drew
// what they belong to, in whatever logical units the painting used: the
// comment records carry those units, which the page's transform (a page
// resolution mapped onto the canvas's, a world transform) puts on the page.
TEST_F(PdfEngineContentTest, DestinationsLinksAndFieldsSitWhereTheirTextIsDrawn) {
    struct Case {
        const char* name;
        std::function<void(RecordingCanvas&)> transform;
    };
    const Case cases[] = {
        {"device pixels", [](RecordingCanvas&) {}},
        {"600 dpi page units mapped onto 96",
         [](RecordingCanvas& c) {
             Mapping m;
             m.mode = MapMode::Anisotropic;
             m.windowExt = QSize(600, 600);
             m.viewportExt = QSize(96, 96);
             c.setMapping(m);
         }},
        {"world transform scaled and moved",
         [](RecordingCanvas& c) { c.setWorldTransform(QTransform(0.5, 0, 0, 0.5, 40, 10)); }},
    };
    // Where things go, in device pixels of the 96 dpi page (y downwards).
    const QRect target(96, 300, 160, 20), box(96, 400, 16, 16), field(96, 500, 200, 24),
        link(96, 600, 120, 20);
    const double pageH = kPage.height() * 0.75;
    // A device rectangle as PDF points: x0 y0 x1 y1, y upwards.
    const auto points = [&](const QRect& r) {
        return std::vector<double>{r.left() * 0.75, pageH - (r.top() + r.height()) * 0.75,
                                   (r.left() + r.width()) * 0.75, pageH - r.top() * 0.75};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("positions.pdf"));
        TEngineDoc doc;
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        c.transform(canvas);
        const QTransform toLogical = canvas.deviceTransform().inverted();
        const auto logical = [&](const QRect& r) { return toLogical.mapRect(QRectF(r)).toRect(); };
        Font f;
        f.name = QStringLiteral("Arial");
        f.height = int(std::lround(16 * toLogical.m22()));
        canvas.setFont(f);
        canvas.setTextAlign({TextAlignH::Left, TextAlignV::Top});
        const QRect text = logical(target);
        canvas.drawText(text.left(), text.top(), QStringLiteral("Zielzeile"));
        verbora::WriteGdiComment(canvas, verbora::gcBookmark, text, "Ziel");
        verbora::WriteGdiComment(canvas, verbora::gcCheckBox, logical(box), "Frage=1");
        verbora::WriteGdiComment(canvas, verbora::gcFieldProperty, QRect(), "SIZE=10");
        verbora::WriteGdiComment(canvas, verbora::gcField, logical(field), "@Name=Anna");
        verbora::WriteGdiComment(canvas, verbora::gcHyperlink, logical(link), "#Ziel");
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();

        // The destination opens at the top left of the line pdftotext
        // finds the word in.
        const QJsonObject objects = PdfObjects(file);
        QJsonArray dest;
        std::vector<double> btn, tx, goTo;
        for (const QJsonObject& d : Dicts(objects)) {
            if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Catalog")) {
                const QJsonArray names = d.value(QStringLiteral("/Names"))
                                             .toObject()
                                             .value(QStringLiteral("/Dests"))
                                             .toObject()
                                             .value(QStringLiteral("/Names"))
                                             .toArray();
                ASSERT_EQ(names.size(), 2);
                EXPECT_EQ(names.at(0).toString(), QStringLiteral("u:Ziel"));
                dest = names.at(1).toArray();
            }
            const auto rect = Numbers(d.value(QStringLiteral("/Rect")).toArray());
            const QString ft = d.value(QStringLiteral("/FT")).toString();
            if (ft == QStringLiteral("/Btn")) btn = rect;
            if (ft == QStringLiteral("/Tx")) tx = rect;
            if (d.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Link") &&
                d.value(QStringLiteral("/Dest")).toString() == QStringLiteral("u:Ziel"))
                goTo = rect;
        }
        ASSERT_EQ(dest.size(), 5);
        EXPECT_EQ(dest.at(1).toString(), QStringLiteral("/XYZ"));
        const double left = dest.at(2).toDouble(), top = dest.at(3).toDouble();
        const std::vector<TPdfWord> words = PdfWords(file);
        const auto word = std::find_if(words.begin(), words.end(), [](const TPdfWord& w) {
            return w.Text == QStringLiteral("Zielzeile");
        });
        ASSERT_NE(word, words.end());
        EXPECT_NEAR(left, word->XMin, 3);
        EXPECT_NEAR(top, word->PageHeight - word->YMin, 4);
        EXPECT_NEAR(top, points(target)[3], 1);

        // Each widget and the link cover the rectangle they were drawn in.
        for (const auto& [what, got, want] :
             {std::tuple{"check box", btn, box}, std::tuple{"text field", tx, field},
              std::tuple{"link", goTo, link}}) {
            SCOPED_TRACE(what);
            ASSERT_EQ(got.size(), 4u);
            const std::vector<double> expected = points(want);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], expected[i], 1) << i;
        }
    }
}

// A page painted in units of its layout onto a viewport of whole pixels
// (an A4 page of 4961 x 7016 units at 600 dpi onto 794 x 1123 pixels) is
// scaled by a little more than 96 / 600 and by a different factor on each
// axis; the PDF keeps those factors as they are, so the foot of the page
// stays where the canvas put it (a factor of four decimals, 0.1601 for
// 0.160063, moved it a fifth of a point).
TEST_F(PdfEngineContentTest, ALayoutPagesScaleOntoThePageIsKeptExactly) {
    const QString file = path(QStringLiteral("scaled.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Mapping m;
    m.mode = MapMode::Anisotropic;
    m.windowExt = QSize(4961, 7016);
    m.viewportExt = kPage;
    canvas.setMapping(m);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 100;
    canvas.setFont(f);
    canvas.setTextAlign({TextAlignH::Left, TextAlignV::Top});
    const QPoint top(200, 100), foot(3500, 6800);
    canvas.drawText(top.x(), top.y(), QStringLiteral("Oben"));
    canvas.drawText(foot.x(), foot.y(), QStringLiteral("Unten"));
    ASSERT_EQ(doc.page(canvas), 0);
    ASSERT_EQ(doc.finish(), 0);

    const std::vector<TPdfWord> words = PdfWords(file);
    const auto upper = FindPdfWord(words, QStringLiteral("Oben"));
    const auto lower = FindPdfWord(words, QStringLiteral("Unten"));
    ASSERT_TRUE(upper && lower) << PdfText(file).toStdString();
    // Device pixels of 0.75 points; the words' boxes differ by the
    // distance of their logical positions, scaled as the mapping says.
    const double sx = double(kPage.width()) / m.windowExt.width();
    const double sy = double(kPage.height()) / m.windowExt.height();
    EXPECT_NEAR(lower->XMin - upper->XMin, (foot.x() - top.x()) * sx * 0.75, 0.02);
    EXPECT_NEAR(lower->YMin - upper->YMin, (foot.y() - top.y()) * sy * 0.75, 0.02);
}

TEST_F(PdfEngineContentTest, FormFieldsAndAWatermarkUsedOnEveryPage) {
    const QString file = path(QStringLiteral("forms.pdf"));
    TEngineDoc doc;
    doc.iprop(WPPDF_IPROP_PDFAMODE, 2);
    ASSERT_EQ(doc.start(file), 0);
    TWPPDF_InitRec init{};
    init.pagew = kPage.width();
    init.pageh = kPage.height();
    init.xres = init.yres = 96;
    WPPDF_InitializePage(doc.env(), 0, &init);
    // The watermark: a form drawn once.
    ASSERT_TRUE(WatermarkForm(doc, "XWPT0", kPage, QStringLiteral("ENTWURF")));
    for (int page = 0; page < 2; ++page) {
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        Text(canvas, 100, QStringLiteral("Formular"));
        if (page == 0) {
            verbora::WriteGdiComment(canvas, verbora::gcFieldProperty, QRect(), "SIZE=10");
            verbora::WriteGdiComment(canvas, verbora::gcFieldFont, QRect(), "Cour");
            verbora::WriteGdiComment(canvas, verbora::gcField, QRect(96, 140, 200, 24),
                                     "@Name=Anna@@HINT@@Vorname");
            verbora::WriteGdiComment(canvas, verbora::gcCheckBox, QRect(96, 200, 16, 16),
                                     "Frage=1@@HINT@@");
        }
        ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
        PDFCommandRecord use{};
        std::strcpy(use.name, "XWPT0");
        ASSERT_EQ(doc.action(WPPDF_ACT_USEFORM, 0, &use), 0);
        ASSERT_EQ(doc.draw(canvas), 0);
        ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    }
    ASSERT_EQ(doc.finish(), 0);
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    EXPECT_EQ(PdfText(file).count(QStringLiteral("ENTWURF")), 2);
    if (qEnvironmentVariableIsSet("KESTO_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("KESTO_KEEP_PDF"));

    const QJsonObject objects = PdfObjects(file);
    int watermarks = 0;
    bool text = false, check = false;
    for (const QJsonObject& d : Dicts(objects)) {
        // The field appearances are forms too; the watermark is the one of
        // the page's size.
        if (d.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Form") &&
            d.value(QStringLiteral("/BBox")).toArray().at(3).toDouble() > 800)
            ++watermarks;
        if (d.value(QStringLiteral("/FT")).toString() == QStringLiteral("/Tx")) {
            text = true;
            EXPECT_EQ(d.value(QStringLiteral("/T")).toString(), QStringLiteral("u:Name"));
            EXPECT_EQ(d.value(QStringLiteral("/V")).toString(), QStringLiteral("u:Anna"));
            EXPECT_EQ(d.value(QStringLiteral("/TU")).toString(), QStringLiteral("u:Vorname"));
            EXPECT_TRUE(
                d.value(QStringLiteral("/DA")).toString().contains(QStringLiteral(" 10 Tf")));
        }
        if (d.value(QStringLiteral("/FT")).toString() == QStringLiteral("/Btn")) {
            check = true;
            EXPECT_EQ(d.value(QStringLiteral("/T")).toString(), QStringLiteral("u:Frage"));
            EXPECT_EQ(d.value(QStringLiteral("/V")).toString(), QStringLiteral("/Yes"));
        }
    }
    EXPECT_EQ(watermarks, 1);
    EXPECT_TRUE(text);
    EXPECT_TRUE(check);
    const TToolRun valid = ValidatePdfA1b(file);
    if (valid.ExitCode != -1) {
        EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
    }
}

// Annotations by their type text, and embedded files where PDF/A allows
// them (not at levels A and B, which allow no embedded file).
TEST_F(PdfEngineContentTest, TextFieldsShowTheirValueInTheFaceTheyAskFor) {
    // The kind the export names (516) and the face the page painting names
    // (530); without either the value is in a sans-serif face.
    struct Case {
        const char* Kind;
        const char* Name;
        const char* Face;
    } const cases[] = {
        {"Cour", "", "LiberationMono"},
        {"times", "", "LiberationSerif"},
        {"", "Liberation Mono", "LiberationMono"},
        {"cour", "Liberation Serif", "LiberationSerif"},
        {"", "Keine Schrift", "LiberationSans"},
        {"", "", "LiberationSans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + "/" + c.Name);
        const QString file = path(QStringLiteral("field.pdf"));
        TEngineDoc doc;
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        Text(canvas, 100, QStringLiteral("Formular"));
        verbora::WriteGdiComment(canvas, verbora::gcFieldProperty, QRect(), "RESET=1");
        if (*c.Name) verbora::WriteGdiComment(canvas, verbora::gcFieldFontName, QRect(), c.Name);
        if (*c.Kind) verbora::WriteGdiComment(canvas, verbora::gcFieldFont, QRect(), c.Kind);
        verbora::WriteGdiComment(canvas, verbora::gcFieldProperty, QRect(), "SIZE=11");
        verbora::WriteGdiComment(canvas, verbora::gcField, QRect(96, 140, 200, 24), "@Ort=Köln");
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
        const QJsonObject objects = PdfObjects(file);
        QString face;
        for (const QJsonObject& d : Dicts(objects)) {
            if (d.value(QStringLiteral("/FT")).toString() != QStringLiteral("/Tx")) continue;
            QString text = d.value(QStringLiteral("/DA")).toString();
            if (text.startsWith(QLatin1String("u:"))) text = text.mid(2);
            const QStringList da = text.split(QLatin1Char(' '));
            ASSERT_GE(da.size(), 3);
            EXPECT_EQ(da.at(1), QStringLiteral("11"));
            // "/F12 11 Tf 0 g": the font is object 12.
            const QString ref = da.at(0).mid(2) + QStringLiteral(" 0 R");
            face = Value(objects, ref).value(QStringLiteral("/BaseFont")).toString();
        }
        EXPECT_TRUE(face.contains(QLatin1String(c.Face))) << face.toStdString();
        bool listed = false;
        for (const TPdfFont& f : PdfFonts(file))
            if (f.Name.contains(QLatin1String(c.Face))) listed = f.Embedded && f.Subset;
        EXPECT_TRUE(listed);
    }
}

TEST_F(PdfEngineContentTest, AnnotationsAndEmbeddedFiles) {
    for (int32_t mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        const QString file = path(QStringLiteral("annot%1.pdf").arg(mode));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, mode);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        Text(canvas, 100, QStringLiteral("Anmerkung"));
        ASSERT_EQ(doc.page(canvas), 0);
        const std::u16string params = u"Contents=\"Bitte prüfen\",Title=Lehrer,Color=FF0000";
        PDFAnnotationRecord note{};
        note.mode = 1;
        note.type = "Square";
        note.params = params.c_str();
        note.count = 4;
        note.points[0] = 100;
        note.points[1] = 100;
        note.points[2] = 300;
        note.points[3] = 160;
        const int32_t square = doc.action(WPPDF_ACT_ANNOTATION, 0, &note);
        EXPECT_GT(square, 0);
        PDFAnnotationRecord popup = note;
        popup.type = "Popup";
        popup.popup = square;
        const int32_t popupId = doc.action(WPPDF_ACT_ANNOTATION, 0, &popup);
        EXPECT_GT(popupId, 0);
        PDFAnnotationRecord unknown = note;
        unknown.type = "Zauberstab";
        EXPECT_EQ(doc.action(WPPDF_ACT_ANNOTATION, 0, &unknown), -1);
        const QByteArray data("Name;Note\nAnna;1\n");
        PDFEmbedRecord embed{};
        embed.name = u"noten.csv";
        embed.data = data.constData();
        embed.datalen = int32_t(data.size());
        const int32_t embedded = doc.action(WPPDF_ACT_ATTACHMENT, 0, &embed);
        EXPECT_EQ(embedded < 0, mode == 1);
        ASSERT_EQ(doc.finish(), 0);
        QString report;
        ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.contains("/EmbeddedFiles"), mode != 1);
        EXPECT_EQ(bytes.startsWith("%PDF-1.7"), mode == 3);
        if (mode == 3) {
            EXPECT_TRUE(bytes.contains("<pdfaid:part>3</pdfaid:part>"));
        }
        int squares = 0;
        for (const QJsonObject& d : Dicts(PdfObjects(file)))
            if (d.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Square")) {
                ++squares;
                EXPECT_EQ(d.value(QStringLiteral("/Contents")).toString(),
                          QStringLiteral("u:Bitte prüfen"));
                EXPECT_EQ(d.value(QStringLiteral("/T")).toString(), QStringLiteral("u:Lehrer"));
            }
        EXPECT_EQ(squares, 1);
        // The note and its popup name each other.
        const QJsonObject objects = PdfObjects(file);
        const QString squareRef = QStringLiteral("%1 0 R").arg(square);
        const QString popupRef = QStringLiteral("%1 0 R").arg(popupId);
        EXPECT_EQ(Value(objects, squareRef).value(QStringLiteral("/Popup")).toString(), popupRef);
        EXPECT_EQ(Value(objects, popupRef).value(QStringLiteral("/Parent")).toString(), squareRef);
        EXPECT_EQ(Value(objects, popupRef).value(QStringLiteral("/Subtype")).toString(),
                  QStringLiteral("/Popup"));
    }
}

// An image with alpha: composed onto white under PDF/A levels A and B,
// with a soft mask without PDF/A.
TEST_F(PdfEngineContentTest, ImagesAlphaPngAndJpegOnTwoPages) {
    QImage argb(40, 30, QImage::Format_ARGB32);
    argb.fill(qRgba(0, 128, 255, 100));
    for (int32_t mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        const QString file = path(QStringLiteral("alpha%1.pdf").arg(mode));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, mode);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        canvas.drawImage(QRect(100, 100, 80, 60), argb);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        ASSERT_TRUE(PdfChecks(file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().contains("/SMask"), mode == 0);
        EXPECT_EQ(PdfImageList(file).size(), mode == 0 ? 2 : 1)
            << PdfImageList(file).join('\n').toStdString();
    }

    // PNG data through action 4549, and data that is no image.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        argb.save(&b, "PNG");
    }
    const QString file = path(QStringLiteral("images.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    const QByteArray jpeg = TestJpeg(64, 48);
    for (int page = 0; page < 2; ++page) {
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        if (page == 0) verbora::WriteGdiCommentImageData(canvas, 3, 2, 64, 48, jpeg);
        verbora::WriteGdiComment(canvas, verbora::gcImagePlacement, QRect(100, 300, 128, 96),
                                 "VerboraJIF_3");
        TWPPDF_InitRec init{};
        init.pagew = kPage.width();
        init.pageh = kPage.height();
        init.xres = init.yres = 96;
        WPPDF_InitializePage(doc.env(), 0, &init);
        ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
        ASSERT_EQ(doc.draw(canvas), 0);
        if (page == 0) {
            PDFImageRecord image{};
            image.x = 300;
            image.y = 100;
            image.w = 80;
            image.h = 60;
            image.data = png.constData();
            image.datalen = int32_t(png.size());
            image.kind = WPPDF_IMAGE_PNG;
            EXPECT_GT(doc.action(WPPDF_ACT_IMAGE, 0, &image), 0);
            EXPECT_GT(image.id, 0);
            PDFImageRecord junk = image;
            const QByteArray noImage("kein Bild, nur Text");
            junk.data = noImage.constData();
            junk.datalen = int32_t(noImage.size());
            EXPECT_LT(doc.action(WPPDF_ACT_IMAGE, 0, &junk), 0);
            EXPECT_LT(junk.id, 0);
            EXPECT_TRUE(doc.reported(WPPDF_ERR_IMAGEDATA));
        }
        ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    }
    ASSERT_EQ(doc.finish(), 0);
    ASSERT_TRUE(PdfChecks(file));
    const QStringList images = PdfImageList(file);
    // page 1: the JPEG, the PNG and its mask; page 2: the same JPEG object.
    QStringList jpegObjects;
    for (const QString& line : images) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        if (cols.size() > 10 && cols[8] == QStringLiteral("jpeg"))
            jpegObjects << cols[0] + ':' + cols[10];
        if (cols.size() > 10 && cols[8] != QStringLiteral("jpeg")) {
            EXPECT_EQ(cols[8], QStringLiteral("image")) << line.toStdString(); // deflated
        }
    }
    ASSERT_EQ(jpegObjects.size(), 2) << images.join('\n').toStdString();
    EXPECT_EQ(jpegObjects[0].section(':', 1), jpegObjects[1].section(':', 1));
    EXPECT_NE(jpegObjects[0].section(':', 0, 0), jpegObjects[1].section(':', 0, 0));
}

// A picture with clear pixels (a round logo) over a grey box: where the
// picture covers nothing the grey shows, also under PDF/A, which allows no
// soft mask: the clear pixels are left out by a stencil, the rest is
// composed onto white. Before, PDF/A put the clear pixels onto white: a
// white box stood on the grey.
TEST_F(PdfEngineContentTest, ClearPixelsOfAnImageShowWhatIsBelow) {
    QImage logo(40, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            logo.setPixel(x, y, qRgba(200, 0, 0, 255));
    for (int32_t mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        const QString file = path(QStringLiteral("clear%1.pdf").arg(mode));
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, mode);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        canvas.fillRect(QRect(80, 80, 240, 240), QColor(128, 128, 128));
        canvas.drawImage(QRect(100, 100, 200, 200), logo);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
        ASSERT_TRUE(PdfChecks(file));
        const QImage page = RenderPdfPage(file, 96);
        ASSERT_FALSE(page.isNull());
        // A clear corner of the picture, its red middle, the box beside it.
        EXPECT_EQ(page.pixelColor(110, 110).name().toStdString(), "#808080");
        EXPECT_EQ(page.pixelColor(200, 200).name().toStdString(), "#c80000");
        EXPECT_EQ(page.pixelColor(90, 90).name().toStdString(), "#808080");
        if (mode != 0) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains("/SMask"));
            const TToolRun valid = ValidatePdfA1b(file);
            if (valid.ExitCode != -1) {
                EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
            }
        }
    }
}

// The bytes kept in memory are the bytes saved; a save that fails leaves the
// old file.
TEST_F(PdfEngineContentTest, MemoryOutputAndAFailingSave) {
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Text(canvas, 100, QStringLiteral("Speicher"));
    const QString file = path(QStringLiteral("mem.pdf"));
    QByteArray memory;
    {
        TEngineDoc doc;
        doc.sprop(WPPDF_SPROP_CREATIONDATE, QStringLiteral("D:20240101080000"));
        ASSERT_EQ(doc.start(file), 0);
        ASSERT_EQ(doc.page(canvas), 0);
        memory = doc.memory();
        ASSERT_FALSE(memory.isEmpty());
        EXPECT_EQ(doc.action(WPPDF_ACT_SAVE), 0);
        EXPECT_EQ(doc.action(9999), -1) << "an unknown action";
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), memory);
    f.close();
    // The same calls again give the same bytes.
    {
        TEngineDoc doc;
        doc.sprop(WPPDF_SPROP_CREATIONDATE, QStringLiteral("D:20240101080000"));
        ASSERT_EQ(doc.start(QString()), 0);
        ASSERT_EQ(doc.page(canvas), 0);
        EXPECT_EQ(doc.memory(), memory);
    }

    // A write that runs into the file size limit (in a child, SIGXFSZ
    // ignored) fails and keeps the old file.
    const QByteArray stream = WritePageStream(canvas);
    const QByteArray target = QFile::encodeName(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        TEngineDoc doc;
        doc.action(WPPDF_ACT_STARTDOC, 0, nullptr);
        doc.drawStream(stream); // no page: refused
        doc.page(canvas);
        doc.action(WPPDF_ACT_ENDDOC);
        const int32_t r = doc.action(WPPDF_ACT_SAVE, 0, const_cast<char*>(target.constData()));
        _exit(r == 0 ? 0 : 7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), memory);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";
}

TEST_F(PdfEngineContentTest, CallsInTheWrongOrderAndDamagedInput) {
    {
        TEngineDoc doc;
        EXPECT_NE(doc.action(WPPDF_ACT_STARTPAGE), 0) << "a page before the document";
        EXPECT_NE(doc.action(WPPDF_ACT_ENDPAGE), 0);
        EXPECT_NE(doc.action(WPPDF_ACT_SAVE), 0);
        EXPECT_NE(doc.start(path(QStringLiteral("fehlt/x.pdf"))), 0) << "a missing folder";
    }
    const QString file = path(QStringLiteral("hostile.pdf"));
    TEngineDoc doc;
    ASSERT_EQ(doc.start(file), 0);
    EXPECT_NE(doc.action(WPPDF_ACT_ENDPAGE), 0) << "no page is open";
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    Text(canvas, 100, QStringLiteral("Ersatzschrift"));
    // A run whose font file is gone: the header's fallback face draws it.
    QByteArray stream = WritePageStream(canvas);
    const QByteArray sansPath = QFile::encodeName(canvas.records().back().placed().files.first());
    const QByteArray gone = QByteArray(sansPath).replace("LiberationSans", "Nichtvorhanden");
    ASSERT_EQ(gone.size(), sansPath.size());
    stream.replace(stream.lastIndexOf(sansPath), sansPath.size(), gone);
    TWPPDF_InitRec init{};
    init.pagew = kPage.width();
    init.pageh = kPage.height();
    init.xres = init.yres = 96;
    WPPDF_InitializePage(doc.env(), 0, &init);
    ASSERT_EQ(doc.action(WPPDF_ACT_STARTPAGE), 0);
    EXPECT_EQ(doc.drawStream(stream), 0);
    EXPECT_TRUE(doc.reported(WPPDF_ERR_FONTFILE));
    EXPECT_EQ(doc.action(WPPDF_ACT_PAGEFAILED), 0);
    // Comments: bytes that are no JPEG, a JPEG of another size, a placement
    // of an unknown image.
    RecordingCanvas bad(kPage, 96, 96, CanvasOutput::Pdf);
    verbora::WriteGdiCommentImageData(bad, 1, 2, 10, 10, "keine JPEG-Daten");
    verbora::WriteGdiCommentImageData(bad, 2, 2, 999, 999, TestJpeg(20, 10));
    verbora::WriteGdiComment(bad, verbora::gcImagePlacement, QRect(0, 0, 10, 10), "VerboraJIF_42");
    EXPECT_EQ(doc.draw(bad), 0);
    EXPECT_TRUE(doc.reported(WPPDF_ERR_IMAGEDATA));
    EXPECT_TRUE(doc.reported(WPPDF_ERR_UNKNOWNIMAGE));
    // A truncated page stream draws nothing and is reported.
    EXPECT_NE(doc.drawStream(stream.left(stream.size() - 3)), 0);
    EXPECT_EQ(doc.action(WPPDF_ACT_PAGEFAILED), 1);
    EXPECT_TRUE(doc.reported(WPPDF_ERR_PAGESTREAM));
    ASSERT_EQ(doc.action(WPPDF_ACT_ENDPAGE), 0);
    // A page of 100,000 text runs.
    RecordingCanvas big(kPage, 96, 96, CanvasOutput::Pdf);
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 10;
    big.setFont(f);
    for (int i = 0; i < 100000; ++i)
        big.drawText(10 + (i % 40) * 19, 20 + (i / 40) % 100 * 11, QStringLiteral("ab"));
    EXPECT_EQ(doc.page(big), 0);
    ASSERT_EQ(doc.finish(), 0);
    EXPECT_NE(doc.action(WPPDF_ACT_SAVE), 0) << "saved twice";
    QString report;
    EXPECT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    for (const TPdfFont& font : PdfFonts(file))
        EXPECT_TRUE(font.Embedded) << font.Name.toStdString();
    // The first page only: the page of 100,000 runs on top of one another
    // takes pdftotext a minute on a busy machine, and the fallback face's
    // text is all that is asked here.
    const TToolRun firstPage =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), file, QStringLiteral("-")});
    EXPECT_TRUE(firstPage.Output.contains(QStringLiteral("Ersatzschrift")))
        << firstPage.Output.toStdString();

    // Finalizing with a document still open cleans up (the leak checker
    // sees what stays).
    void* env = WPPDF_Initialize(0, 0, 0, 1, nullptr, nullptr);
    WPPDF_Action(env, WPPDF_ACT_STARTDOC, 0, nullptr);
    WPPDF_Action(env, WPPDF_ACT_STARTPAGE, 0, nullptr);
    WPPDF_Finalize(env);
}

// Every canvas operation has its page-stream record, and every comment
// kind the page painting writes is handled or read over on purpose.
// A PDF/A file of one page with one line in the face and height given.
void WriteOneLinePdfA(const QString& file, const QString& face, int height, const QString& line,
                      bool cidFonts = false) {
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
        doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
        if (cidFonts) doc.iprop(WPPDF_IPROP_FONTMODE, 7);
        ASSERT_EQ(doc.start(file), 0);
        RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
        Font f;
        f.name = face;
        f.height = height;
        canvas.setFont(f);
        canvas.drawText(96, 100, line);
        ASSERT_EQ(doc.page(canvas), 0);
        ASSERT_EQ(doc.finish(), 0);
    }
    KeepForLooking(file);
}

// Emoji typed as text come from a font of colour pictures, which cannot be
// embedded: each is its picture at the glyph's place and size (one image
// for each emoji however often it is drawn), and its text stays for
// extraction.
TEST_F(PdfEngineContentTest, ColourEmojiArePicturesThatKeepTheirText) {
    const QString file = path(QStringLiteral("emoji.pdf"));
    const QString line = QStringLiteral("Gut \U0001F973 sehr \U0001F973 \U0001F44D");
    ASSERT_NO_FATAL_FAILURE(WriteOneLinePdfA(file, QStringLiteral("Arial"), 40, line));
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    // Two pictures, the first one drawn twice; no font of colour pictures.
    // (The stencils that leave out their clear pixels are no pictures.)
    QStringList images = PdfImageList(file);
    images.removeIf([](const QString& l) {
        return l.simplified().split(QLatin1Char(' ')).value(2) == QLatin1String("mask");
    });
    ASSERT_EQ(images.size(), 3) << images.join('\n').toStdString();
    std::set<QString> objects;
    for (const QString& l : images) {
        const QStringList cols = l.simplified().split(QLatin1Char(' '));
        ASSERT_GE(cols.size(), 12);
        EXPECT_EQ(cols[2], QStringLiteral("image"));
        objects.insert(cols[10]);
    }
    EXPECT_EQ(objects.size(), 2u);
    for (const TPdfFont& font : PdfFonts(file)) {
        EXPECT_FALSE(font.Name.contains(QStringLiteral("Emoji"))) << font.Name.toStdString();
        EXPECT_TRUE(font.Embedded) << font.Name.toStdString();
    }
    EXPECT_TRUE(PdfText(file).contains(line)) << PdfText(file).toStdString();
    const TPdfStructure tree = PdfStructure(file);
    EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.join('\n').toStdString();
    EXPECT_EQ(tree.MarkedContent, 1);
    // Each picture where the screen puts it: about the font's height, in
    // colour, after the word before it; the text around it stays black.
    const QImage page = RenderPdfPage(file, 96);
    ASSERT_FALSE(page.isNull());
    auto coloured = [&](int x0, int x1) {
        int n = 0;
        for (int y = 90; y < 160; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.saturation() > 120 && c.value() > 120) ++n;
            }
        return n;
    };
    int first = -1, last = -1;
    for (int x = 96; x < 700; ++x)
        if (coloured(x, x + 1) > 0) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GT(first, 140) << "the picture follows \"Gut \"";
    EXPECT_GT(coloured(first, last + 1), 3 * 40 * 10);
    // The last emoji ends about one em and a quarter per emoji and the
    // words further on: three pictures, no more than the line's length.
    EXPECT_GT(last - first, 5 * 40);
    EXPECT_LT(last, 96 + 14 * 40);
    const TToolRun valid = ValidatePdfA1b(file);
    if (valid.ExitCode == -1 && valid.Output.startsWith(QStringLiteral("missing")))
        GTEST_SKIP() << valid.Output.toStdString();
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
}

// A font's glyphs far into the font (German quotes, the euro sign, dashes,
// bullets: glyph ids over 255 in the usual faces) read back as their text
// in every reader, not only in those that look codes up in the ToUnicode
// map as the codes are: some look up the glyph's CID, so no CID may lie
// outside the codes' one-byte range.
TEST_F(PdfEngineContentTest, GlyphsFarIntoTheFontReadBackInEveryReader) {
    const QString file = path(QStringLiteral("far.pdf"));
    const QString line = QStringLiteral("\u201EZeugnis\u201C 5 \u20AC \u2013 \u25CF Stra\u00DFe");
    // CID-keyed fonts, as the program's export writes them.
    ASSERT_NO_FATAL_FAILURE(
        WriteOneLinePdfA(file, QStringLiteral("Times New Roman"), 30, line, /*cidFonts=*/true));
    QString report;
    ASSERT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    EXPECT_EQ(PdfText(file).trimmed().toStdString(), line.toStdString());
    const TToolRun mupdf = PdfTextByMuPdf(file);
    if (mupdf.ExitCode != 0) GTEST_SKIP() << "PyMuPDF: " << mupdf.Output.toStdString();
    EXPECT_EQ(mupdf.Output.trimmed().toStdString(), line.toStdString());
    const TToolRun valid = ValidatePdfA1b(file);
    if (valid.ExitCode == -1 && valid.Output.startsWith(QStringLiteral("missing")))
        GTEST_SKIP() << valid.Output.toStdString();
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
}

// Every canvas operation once, with a clip and a transform.
void DrawEveryOperation(Canvas& canvas) {
    canvas.fillRect(QRect(1, 1, 5, 5), Qt::red);
    canvas.rectangle(QRect(1, 1, 5, 5));
    canvas.line(QPoint(0, 0), QPoint(9, 9));
    canvas.setPixel(QPoint(3, 3), Qt::blue);
    canvas.ellipse(QRect(0, 0, 8, 8));
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::green);
    canvas.drawImage(QRect(0, 0, 4, 4), image);
    canvas.comment(606, QRect(), QByteArray(28, '\0'));
    Font f;
    f.name = QStringLiteral("Arial");
    canvas.setFont(f);
    canvas.drawText(5, 20, QStringLiteral("x"));
    canvas.save();
    canvas.intersectClip(QRect(0, 0, 50, 50));
    canvas.restore();
    canvas.roundRect(QRect(0, 0, 20, 20), 4, 4);
    canvas.polyline({QPoint(0, 0), QPoint(5, 5), QPoint(9, 0)});
    canvas.polygon({QPoint(0, 0), QPoint(5, 5), QPoint(9, 0)});
    canvas.focusRect(QRect(0, 0, 9, 9));
    canvas.invertRect(QRect(0, 0, 9, 9));
    canvas.setWorldTransform(QTransform::fromScale(2, 2));
    canvas.drawRotatedImage(QPoint(50, 50), QSize(10, 10), image, 30);
    canvas.gradientFill(QRect(0, 0, 30, 30), Qt::white, Qt::black, 90);
}

TEST(PageStreamTest, EveryCanvasOperationAndCommentKindIsCovered) {
    for (int op = 0; op <= int(CanvasOp::Gradient); ++op)
        EXPECT_GE(PageStreamKind(CanvasOp(op)), 0) << "operation " << op;
    // A raster canvas: paper leaves inversions out.
    RecordingCanvas canvas(QSize(200, 200), 96, 96, CanvasOutput::Raster);
    DrawEveryOperation(canvas);
    std::set<int> recorded, written;
    for (const CanvasRecord& r : canvas.records())
        recorded.insert(PageStreamKind(r.op));
    const QByteArray stream = WritePageStream(canvas);
    qsizetype at = 4 + 16;
    at += 4 + qFromLittleEndian<uint32_t>(stream.constData() + at);
    while (at + 5 <= stream.size()) {
        written.insert(uint8_t(stream[at]));
        at += 5 + qFromLittleEndian<uint32_t>(stream.constData() + at + 1);
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(recorded.size(), size_t(int(CanvasOp::Gradient) + 1))
        << "the test draws every operation: " << canvas.dump().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(written, recorded);
    // A page drawn straight into its stream gives the same bytes, and so
    // does a page of text runs from two fonts.
    PageStreamCanvas direct(QSize(200, 200), 96, 96, CanvasOutput::Raster);
    DrawEveryOperation(direct);
    EXPECT_EQ(QByteArray::fromStdString(std::string(direct.stream())), stream);
    RecordingCanvas recordedText(kPage, 96, 96, CanvasOutput::Pdf);
    PageStreamCanvas directText(kPage, 96, 96, CanvasOutput::Pdf);
    for (Canvas* c : {static_cast<Canvas*>(&recordedText), static_cast<Canvas*>(&directText)})
        for (int i = 0; i < 6; ++i)
            Text(*c, 100 + i * 30,
                 i % 2 ? QStringLiteral("Zeile \u05E9\u05DC\u05D5\u05DD")
                       : QStringLiteral("Zeile \u2211 \U0001F600"));
    EXPECT_EQ(QByteArray::fromStdString(std::string(directText.stream())),
              WritePageStream(recordedText));

    using namespace kesto::pdfengine;
    const int32_t kinds[] = {
        verbora::gcHyperlink,          verbora::gcBookmark,        verbora::gcBookmarkGlobal,
        verbora::gcCheckBox,           verbora::gcFieldFont,       verbora::gcFieldAlignment,
        verbora::gcFieldProperty,      verbora::gcField,           verbora::gcSaveDC,
        verbora::gcRestoreDC,          verbora::gcFieldFontName,   verbora::gcCharSpacingBegin,
        verbora::gcCharSpacingEnd,     verbora::gcPageStart,       verbora::gcImagePlacement,
        verbora::gcHyperlinkPoints,    verbora::gcImageData,       verbora::gcStructElement,
        verbora::gcBeginMarkedContent, verbora::gcEndMarkedContent};
    for (int32_t kind : kinds) {
        const bool handled =
            std::find(std::begin(kHandledCommentKinds), std::end(kHandledCommentKinds), kind) !=
            std::end(kHandledCommentKinds);
        const bool readOver =
            std::find(std::begin(kReadOverCommentKinds), std::end(kReadOverCommentKinds), kind) !=
            std::end(kReadOverCommentKinds);
        EXPECT_TRUE(handled != readOver) << "comment kind " << kind;
    }
}

} // namespace
