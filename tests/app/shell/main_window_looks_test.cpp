// What the main window draws of a document it opened, on screen and in the
// PDF of "Als PDF speichern": the weight and size of every word as the
// document gives them, whatever paragraph the caret stands in, and the
// words inside bookmarks whether their marks are shown or not.
#include "main_window_pdf_fixture.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/template_window.h"
#include "engine/document/text_defaults.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/recording_canvas.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// One run of text as it was drawn: its words, weight and size in points.
struct DrawnRun {
    QString Text;
    bool Bold = false;
    double Points = 0;
    QString Font; // the font file (screen) or the PDF's font name
};

QString Describe(const std::vector<DrawnRun>& runs) {
    QString s;
    for (const DrawnRun& r : runs)
        s += QStringLiteral("[%1] %2 %3pt%4\n")
                 .arg(r.Text, r.Font)
                 .arg(r.Points, 0, 'f', 1)
                 .arg(r.Bold ? QStringLiteral(" bold") : QString());
    return s;
}

// The runs of the PDF as poppler reads them back: each piece of text with
// its font as pdffonts names it (the subset's face: "...-Bold"), whether
// pdftohtml takes that face for bold, and its size on the page (pdftohtml's
// XML at zoom 1, in points).
std::vector<DrawnRun> PdfRuns(const QString& file) {
    std::vector<DrawnRun> runs;
    QHash<QString, QString> faces; // subset tag -> full name
    for (const TPdfFont& f : PdfFonts(file))
        faces.insert(f.Name.left(f.Name.indexOf(u'+')), f.Name);
    const TToolRun r =
        RunTool(QStringLiteral("pdftohtml"),
                {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-zoom"),
                 QStringLiteral("1"), QStringLiteral("-stdout"), file});
    if (r.ExitCode != 0) return runs;
    QXmlStreamReader xml(r.Output);
    QHash<QString, std::pair<QString, double>> fonts;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("fontspec")) {
            const QString family = a.value(QLatin1String("family")).toString();
            fonts.insert(a.value(QLatin1String("id")).toString(),
                         {faces.value(family.left(family.indexOf(u'+')), family),
                          a.value(QLatin1String("size")).toDouble()});
        } else if (xml.name() == QLatin1String("text")) {
            const auto font = fonts.value(a.value(QLatin1String("font")).toString());
            DrawnRun run;
            run.Font = font.first;
            run.Points = font.second;
            // The text, and a <b> inside it for a bold face.
            for (int depth = 1; depth > 0 && !xml.atEnd();) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    ++depth;
                    if (xml.name() == QLatin1String("b")) run.Bold = true;
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                } else if (token == QXmlStreamReader::Characters) {
                    run.Text += xml.text();
                }
            }
            runs.push_back(run);
        }
    }
    return runs;
}

// The first run holding the word; null when none does.
const DrawnRun* RunWith(const std::vector<DrawnRun>& runs, const QString& word) {
    for (const DrawnRun& r : runs)
        if (r.Text.contains(word)) return &r;
    return nullptr;
}

// What a word must look like: its weight and size in points.
struct Word {
    const char* Text;
    bool Bold;
    double Points;
};

class MainWindowLooksTest : public MainWindowPdfFixture {
protected:
    void SetUp() override {
        MainWindowPdfFixture::SetUp();
        FOldTemplate = TemplateSelection();
    }
    void TearDown() override {
        TemplateSelection() = FOldTemplate;
        KtInsertOwnLetterhead() = false;
        MainWindowPdfFixture::TearDown();
    }

    // The runs the editor draws on screen: its own paint of the viewport (the
    // paint event's), onto a canvas that records them. The engine's buffer
    // is left out so that the runs reach the canvas and not a picture of
    // them. Also kept as a PNG of the viewport for a look.
    std::vector<DrawnRun> ScreenRuns(const QString& pngName) {
        ROZUrarEziz* e = Editor();
        PumpEvents();
        e->GrabViewport().save(LookFolder() + pngName + QStringLiteral(".png"));
        QWidget* vp = e->viewport();
        platform::RecordingCanvas canvas(vp->size(), vp->logicalDpiX(), vp->logicalDpiY(),
                                         platform::CanvasOutput::Raster);
        const bool buffered = !e->Memo()->_DontUseDoubleBuffer;
        e->Memo()->_DontUseDoubleBuffer = true;
        e->Paint(&canvas);
        e->Memo()->_DontUseDoubleBuffer = !buffered;
        // Pixels at the screen's resolution.
        const double pxPerPoint = vp->logicalDpiY() / 72.0;
        std::vector<DrawnRun> runs;
        for (const platform::CanvasRecord& r : canvas.records()) {
            if (r.op != platform::CanvasOp::Text) continue;
            const platform::PlacedText& t = r.placed();
            DrawnRun run;
            run.Text = t.run.text;
            run.Bold = t.font.bold;
            run.Points = std::abs(t.font.height) / pxPerPoint;
            run.Font = t.files.isEmpty() ? t.font.name : QFileInfo(t.files.front()).fileName();
            runs.push_back(run);
        }
        return runs;
    }
    // The PDF of "Als PDF speichern", kept for a look.
    std::vector<DrawnRun> ExportedRuns(const QString& name) {
        return PdfRuns(SavePdf(name + QStringLiteral(".pdf")));
    }
    // Every word drawn with its weight and size, on screen and in the PDF.
    // The runs name their font (the screen's its file, the PDF's its face):
    // a bold run must be drawn from a bold face, a regular one from a
    // regular face. Sizes are compared with each other: the screen's depend
    // on the zoom and poppler's are rounded, but every word's size must stand
    // to the first word's as the document says.
    void ExpectWords(const QString& name, const std::vector<Word>& words) {
        const std::vector<DrawnRun> screen = ScreenRuns(name);
        const std::vector<DrawnRun> pdf = ExportedRuns(name);
        for (const auto& [where, runs] : {std::pair{"screen", &screen}, std::pair{"pdf", &pdf}}) {
            SCOPED_TRACE(where);
            double scale = 0;
            for (const Word& w : words) {
                SCOPED_TRACE(w.Text);
                const DrawnRun* run = RunWith(*runs, QString::fromUtf8(w.Text));
                ASSERT_NE(run, nullptr) << Describe(*runs).toStdString();
                EXPECT_EQ(run->Bold, w.Bold) << Describe(*runs).toStdString();
                EXPECT_EQ(run->Font.contains(QLatin1String("Bold")), w.Bold)
                    << Describe(*runs).toStdString();
                ASSERT_GT(run->Points, 0.0);
                if (scale == 0) scale = run->Points / w.Points;
                EXPECT_NEAR(run->Points / w.Points / scale, 1.0, 0.1)
                    << Describe(*runs).toStdString();
            }
        }
    }
    // The size of text without a size of its own in the opened document.
    double DefaultPoints() {
        const TWPCharAttr d = WPTextDefaults(Editor()->GetRTData());
        const int32_t size = d.HasCode(WPAT_CharFontSize) ? int32_t(d.Value(WPAT_CharFontSize)) : 0;
        return (size > 0 ? size : WPDefaultFontSize) / 100.0;
    }

    std::function<bool(TfrmFormularAuswahl&)> FOldTemplate;
};

// A paragraph bold or large as a whole is followed by plain paragraphs.
// Opened, the caret stands at the start, in the bold or large title: the
// paragraphs after it, whose characters carry no attributes of their own,
// were drawn in the title's weight and size, on screen and in the PDF.
TEST_F(MainWindowLooksTest, APlainParagraphAfterAWholeBoldOrLargeOneStaysPlain) {
    struct Case {
        const char* File;
        double TitlePoints; // 0: the document's default size
        std::vector<Word> Words;
    };
    const Case cases[] = {
        {"whole-paragraph-bold-leak.rtf",
         12,
         {{"Titel", true, 12}, {"Deutsch", false, 12}, {"Ende", false, 12}}},
        {"whole-paragraph-bold-leak.html",
         0,
         {{"Titel", true, 0}, {"Normaler Text danach.", false, 0}}},
        // The title as large as the document holds it (the reader's
        // business), the text after it at the body size.
        {"whole-paragraph-size-leak.html",
         -1,
         {{"Titel", true, -1}, {"Normaler Text danach.", false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Open({Reproducer(c.File)});
        ASSERT_FALSE(Editor()->IsEmpty());
        EXPECT_EQ(Editor()->TextCursor()->active_paragraph, Par(0)) << "the caret is in the title";
        const double body = DefaultPoints();
        // Body text, not the title's size.
        EXPECT_LE(body, 14.0);
        std::vector<Word> words = c.Words;
        // The title's own size: that of its first character's attributes.
        TWPCharAttr title;
        ASSERT_TRUE(Editor()->GetRTData()->RTFProps()->Attributes()->GetCharAttr(
            Par(0)->GetCharAttr(0) & WPCharAttrIndexBits, title));
        const double titlePoints =
            title.HasCode(WPAT_CharFontSize) ? title.Value(WPAT_CharFontSize) / 100.0 : body;
        EXPECT_GE(titlePoints, 20.0 * (c.TitlePoints < 0)) << "a large title";
        for (Word& w : words)
            if (w.Points == 0)
                w.Points = body;
            else if (w.Points < 0)
                w.Points = titlePoints;
        ExpectWords(QFileInfo(c.File).completeBaseName() + QFileInfo(c.File).suffix(), words);
        Window.reset();
    }
}

// A letter begun from the blank sheet with the own letterhead, whose first
// line is bold: the letterhead comes into the document with the caret's
// attributes of the letterhead's own document, and the letter's text was
// drawn bold throughout.
TEST_F(MainWindowLooksTest, ALetterheadWithABoldFirstLineLeavesTheLetterPlain) {
    Open();
    WriteFile(KtLetterheadFile(), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                                  "\\pard\\plain{\\b Schule am See}\\par"
                                  "\\pard\\plain Seeweg 1\\par}");
    const QString tpl = KtProg()->TemplateDir() + QStringLiteral("Elternbrief.stv");
    WriteFile(tpl, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                   "\\pard\\plain Liebe Eltern\\par"
                   "\\pard\\plain Wandertag\\par}");
    TemplateSelection() = [tpl](TfrmFormularAuswahl& w) {
        w.FileName = tpl;
        w.cbFormularkopf()->setChecked(true);
        return true;
    };
    Window->mnuFileNewClick();
    ASSERT_TRUE(KtInsertOwnLetterhead());
    Editor()->ReformatAll(true, true);
    ExpectWords(QStringLiteral("letterhead-bold-first-line"), {{"Schule am See", true, 12},
                                                               {"Seeweg", false, 12},
                                                               {"Liebe Eltern", false, 12},
                                                               {"Wandertag", false, 12}});
    // Typed text takes the attributes where it is typed.
    Editor()->SetCPPosition(0);
    Editor()->InputString(QStringLiteral("Heute "));
    Editor()->ReformatAll(true, true);
    ExpectWords(QStringLiteral("letterhead-typed"), {{"Schule am See", true, 12},
                                                     {"Heute", false, 12},
                                                     {"Liebe Eltern", false, 12},
                                                     {"Wandertag", false, 12}});
}

// The view setting "Textmarken" shows or hides the marks of bookmarks; the
// words between the marks are the document's and show either way, on
// screen and in the PDF.
TEST_F(MainWindowLooksTest, WordsInsideBookmarksShowWithTheMarksShownOrNot) {
    const QString file =
        WriteRtf("marken.rtf",
                 "Vor der Marke {\\*\\bkmkstart Ziel}mitten im Ziel{\\*\\bkmkend Ziel} danach."
                 "\\par {\\*\\bkmkstart Ganz}Ein ganzer Absatz{\\*\\bkmkend Ganz}\\par Ende\\par");
    const QStringList words{QStringLiteral("Vor der Marke"), QStringLiteral("mitten im Ziel"),
                            QStringLiteral("danach."), QStringLiteral("Ein ganzer Absatz"),
                            QStringLiteral("Ende")};
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "marks shown" : "marks hidden (the default)");
        KtViewFlags().Textmarken = shown;
        Open({file});
        EXPECT_EQ(Editor()->FormatOptions().contains(wpShowBookmarkCodes), shown);
        Editor()->ReformatAll(true, true);
        const QString name =
            shown ? QStringLiteral("bookmarks-shown") : QStringLiteral("bookmarks");
        QString screen;
        for (const DrawnRun& r : ScreenRuns(name))
            screen += r.Text;
        const QString pdf = PdfText(SavePdf(name + QStringLiteral(".pdf"))).simplified();
        for (const QString& w : words) {
            EXPECT_TRUE(screen.contains(w)) << w.toStdString() << "\n" << screen.toStdString();
            EXPECT_TRUE(pdf.contains(w)) << w.toStdString() << "\n" << pdf.toStdString();
        }
        // The marks themselves are the screen's: shown there when asked for,
        // never on the exported page.
        EXPECT_EQ(screen.contains(QStringLiteral("[b:Ziel]")), shown) << screen.toStdString();
        EXPECT_FALSE(pdf.contains(QStringLiteral("[b:"))) << pdf.toStdString();
        // Switched in the open window, the text stays as well.
        KtViewFlags().Textmarken = !shown;
        Window->RefreshView();
        Editor()->ReformatAll(true, true);
        QString switched;
        for (const DrawnRun& r : ScreenRuns(name + QStringLiteral("-switched")))
            switched += r.Text;
        for (const QString& w : words)
            EXPECT_TRUE(switched.contains(w)) << w.toStdString() << "\n" << switched.toStdString();
        EXPECT_EQ(switched.contains(QStringLiteral("[b:Ziel]")), !shown) << switched.toStdString();
        Window.reset();
    }
    KtViewFlags().Textmarken = false;
}

// The runs that together draw the text (the screen draws word by word),
// spaces left out; empty when the runs do not hold it.
std::vector<const DrawnRun*> RunsWith(const std::vector<DrawnRun>& runs, const QString& text) {
    QString all;
    std::vector<size_t> owner; // the run of each character of `all`
    for (size_t i = 0; i < runs.size(); ++i) {
        all += runs[i].Text;
        owner.insert(owner.end(), size_t(runs[i].Text.size()), i);
    }
    std::vector<const DrawnRun*> out;
    const qsizetype at = all.indexOf(text);
    if (at < 0) return out;
    for (qsizetype i = at; i < at + text.size(); ++i) {
        const DrawnRun* r = &runs[owner[size_t(i)]];
        if (!r->Text.trimmed().isEmpty() && (out.empty() || out.back() != r)) out.push_back(r);
    }
    return out;
}

// What must stand behind a word on the exported page.
enum class Ground { Any, Paper, Black, Yellow };

// A run of text as it must be drawn: its face (part of the font's name,
// the screen's font file or the PDF's font; empty: any), size in points
// (0: any), weight and ground.
struct Look {
    const char* Text;
    const char* Face;
    double Points;
    bool Bold;
    Ground Behind = Ground::Any;
};

// Documents other programs draw rightly, opened through the window and
// exported with "Als PDF speichern", then saved in the program's own format
// and opened again: every run in its face, size, weight and ground, and
// every line whole, one below the other.
TEST_F(MainWindowLooksTest, ReproducersLookAsTheyShouldThroughOpenExportAndOwnFormat) {
    struct Case {
        const char* File;
        std::vector<Look> Looks;
        // Whole words that stand one below the other, in this order.
        std::vector<const char*> Column;
    };
    const Case cases[] = {
        {"character-shading.rtf",
         {{"Normal", "", 12, false, Ground::Paper},
          {"Negativschrift", "", 12, false, Ground::Black},
          {"marked", "", 12, false, Ground::Yellow},
          {"white on black", "", 12, false, Ground::Black}},
         {}},
        {"direct-format-equal-to-style.rtf",
         {{"Heading", "LiberationSans-Bold", 18, true},
          {"Body text", "LiberationSerif", 12, false}},
         {"Heading", "Body"}},
        {"font-names-of-linux-fonts.rtf",
         {{"Liberation Serif", "LiberationSerif", 12, false},
          {"Liberation Mono", "LiberationMono", 12, false},
          {"DejaVu Serif", "DejaVuSerif", 12, false},
          {"Carlito", "Carlito", 12, false}},
         {"Liberation", "Liberation", "DejaVu", "Carlito"}},
        {"line-break-keeps-last-letter.rtf", {}, {"abc", "def", "ghi", "abc", "def", "ghi"}},
        {"paragraph-style-character-format.rtf",
         {{"Heading", "Sans-Bold", 18, true}, {"Body text", "Serif", 12, false}},
         {"Heading", "Body"}},
        {"table-cell-with-four-paragraphs.rtf",
         {{"Rechts", "", 12, false}},
         {"Erster", "Zweiter", "Dritter", "Vierter", "Nach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Window.reset();
        Open({Reproducer(c.File)});
        ASSERT_FALSE(Editor()->IsEmpty());
        const QString stem = QFileInfo(QString::fromLatin1(c.File)).completeBaseName();
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "saved in the own format and opened again" : "opened");
            if (reopened) SaveNativeAndReopen(stem + QStringLiteral(".kestodoc"));
            const QString name = stem + (reopened ? QStringLiteral("-own") : QString());
            const std::vector<DrawnRun> screen = ScreenRuns(name);
            const QString pdf = SavePdf(name + QStringLiteral(".pdf"));
            const std::vector<DrawnRun> printed = PdfRuns(pdf);
            const std::vector<TPdfWord> words = PdfWords(pdf);
            const QImage page = PdfPagePixels(pdf, 1);
            ASSERT_FALSE(page.isNull());
            page.save(LookFolder() + name + QStringLiteral("-pdf.png"));
            for (const auto& [where, runs] :
                 {std::pair{"screen", &screen}, std::pair{"pdf", &printed}}) {
                SCOPED_TRACE(where);
                // The screen's sizes depend on the zoom: they stand to each
                // other as the document's.
                double scale = 0;
                for (const Look& l : c.Looks) {
                    SCOPED_TRACE(l.Text);
                    const auto drawn = RunsWith(*runs, QString::fromUtf8(l.Text));
                    ASSERT_FALSE(drawn.empty()) << Describe(*runs).toStdString();
                    for (const DrawnRun* run : drawn) {
                        SCOPED_TRACE(run->Text.toStdString());
                        EXPECT_EQ(run->Bold, l.Bold) << Describe(*runs).toStdString();
                        EXPECT_TRUE(run->Font.contains(QLatin1String(l.Face)))
                            << Describe(*runs).toStdString();
                        if (where == std::string("pdf")) {
                            EXPECT_NEAR(run->Points, l.Points, 1.0)
                                << Describe(*runs).toStdString();
                        } else {
                            if (scale == 0) scale = run->Points / l.Points;
                            EXPECT_NEAR(run->Points / l.Points / scale, 1.0, 0.1)
                                << Describe(*runs).toStdString();
                        }
                    }
                }
            }
            // The ground behind the first word of a run.
            for (const Look& l : c.Looks) {
                if (l.Behind == Ground::Any) continue;
                SCOPED_TRACE(l.Text);
                const QString first = QString::fromUtf8(l.Text).section(u' ', 0, 0);
                const auto w = std::find_if(words.begin(), words.end(),
                                            [&](const TPdfWord& x) { return x.Text == first; });
                ASSERT_NE(w, words.end()) << PdfText(pdf).toStdString();
                const Shades s = ShadesIn(
                    page,
                    QRectF(QPointF(w->XMin, w->YMin), QPointF(w->XMax, w->YMax)).toAlignedRect());
                switch (l.Behind) {
                case Ground::Paper: // dark letters on white paper
                    EXPECT_GT(s.Light, 0.5);
                    EXPECT_LT(s.Yellow, 0.05);
                    break;
                case Ground::Black: // light letters on a black ground
                    EXPECT_GT(s.Dark, 0.5);
                    EXPECT_GT(s.Light, 0.05);
                    break;
                case Ground::Yellow:
                    EXPECT_GT(s.Yellow, 0.5);
                    break;
                case Ground::Any:
                    break;
                }
            }
            // The lines whole and in order, each below the one before.
            size_t next = 0;
            double bottom = -1;
            for (const TPdfWord& w : words)
                if (next < c.Column.size() && w.Text == QLatin1String(c.Column[next]) &&
                    w.YMin >= bottom - 0.5) {
                    bottom = w.YMax;
                    ++next;
                }
            EXPECT_EQ(next, c.Column.size()) << PdfText(pdf).toStdString();
        }
    }
}

} // namespace
