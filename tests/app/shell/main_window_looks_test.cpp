// What the main window draws of a document it opened, on screen and in the
// PDF of "Als PDF speichern": the weight and size of every word as the
// document gives them, whatever paragraph the caret stands in, and the
// words inside bookmarks whether their marks are shown or not.
#include "main_window_fixture.h"
#include "pdf_tools.h"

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

class MainWindowLooksTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [](const QString&) {};
        FOldTemplate = TemplateSelection();
        QDir().mkpath(Out());
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        TemplateSelection() = FOldTemplate;
        KtInsertOwnLetterhead() = false;
        MainWindowFixture::TearDown();
    }
    QString Out() const { return Root() + QStringLiteral("/out/"); }
    static QString Fixture(const char* name) {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") +
               QStringLiteral("/tests/app/shell/looks/") + QLatin1String(name);
    }

    // The runs the editor draws on screen: its own paint of the viewport (the
    // paint event's), onto a canvas that records them. The engine's buffer
    // is left out so that the runs reach the canvas and not a picture of
    // them. Also kept as a PNG of the viewport for a look.
    std::vector<DrawnRun> ScreenRuns(const QString& pngName) {
        ROZUrarEziz* e = Editor();
        PumpEvents();
        e->GrabViewport().save(QStringLiteral("/tmp/mw_png/") + pngName + QStringLiteral(".png"));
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
        const QString target = Out() + name + QStringLiteral(".pdf");
        Window->ExportPDF(target);
        QFile::remove(QStringLiteral("/tmp/mw_png/") + name + QStringLiteral(".pdf"));
        QFile::copy(target, QStringLiteral("/tmp/mw_png/") + name + QStringLiteral(".pdf"));
        return PdfRuns(target);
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

    TWPPDFLaunchProc FOldLaunch;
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
        Open({Fixture(c.File)});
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
        const QString target = Out() + name + QStringLiteral(".pdf");
        Window->ExportPDF(target);
        QFile::remove(QStringLiteral("/tmp/mw_png/") + name + QStringLiteral(".pdf"));
        QFile::copy(target, QStringLiteral("/tmp/mw_png/") + name + QStringLiteral(".pdf"));
        const QString pdf = PdfText(target).simplified();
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

} // namespace
