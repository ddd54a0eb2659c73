// Documents of other programs opened through the main window and exported
// with "Als PDF speichern": page breaks, notes, floating pictures, cell
// padding and fields as the files ask for them.
#include "main_window_fixture.h"
#include "pdf_tools.h"

#include "app/shell/main_window_export.h"
#include "engine/accessories/tool_bar.h"
#include "engine/merge/pdf_export.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Page `page` (1 the first) at 72 dots per inch, so that a dot is a point
// (or at `dpi`).
QImage RenderPage(const QString& pdf, int page, int dpi = 72) {
    const QString stem = pdf + QStringLiteral("-page") + QString::number(page);
    const QString nr = QString::number(page);
    const TToolRun r = RunTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                nr, QStringLiteral("-l"), nr, QStringLiteral("-singlefile"),
                                QStringLiteral("-png"), pdf, stem});
    if (r.ExitCode != 0) return {};
    return QImage(stem + QStringLiteral(".png"));
}
QImage RenderFirstPage(const QString& pdf, int dpi = 72) {
    return RenderPage(pdf, 1, dpi);
}

// The PDF with its objects uncompressed, as text.
QByteArray QpdfPlain(const QString& pdf) {
    const QString plain = pdf + QStringLiteral("-plain.pdf");
    QFile::remove(plain);
    RunTool(QStringLiteral("qpdf"),
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain});
    QFile f(plain);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value ("/V") of the form field whose name stands at `at`: the first
// one after it within the field's dictionary.
QByteArray FieldValue(const QByteArray& plain, int at) {
    const int end = plain.indexOf("endobj", at);
    int start = plain.lastIndexOf("obj", at);
    const int v = plain.indexOf("/V /", start);
    if (v < 0 || (end >= 0 && v > end)) return {};
    int e = v + 3;
    while (e + 1 < plain.size() && QChar::fromLatin1(plain[e + 1]).isLetterOrNumber())
        ++e;
    return plain.mid(v + 3, e - v - 2);
}

class PeerPages : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [](const QString&) {};
        QDir().mkpath(Root() + QStringLiteral("/out"));
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    }
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        MainWindowFixture::TearDown();
    }
    static QString Looks(const char* name) {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") +
               QStringLiteral("/tests/app/shell/looks/") + QLatin1String(name);
    }
    // A document of the looks check (LibreOffice's RTF and HTML of the
    // sources written by hand there).
    static QString PeerLooks(const char* name) {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") + QStringLiteral("/tests/peers/looks/") +
               QLatin1String(name);
    }
    // Opens the file in a new window and exports it as the menu does; the
    // PDF and a picture of the window are kept in /tmp/mw_png for a look.
    QString OpenAndExport(const QString& file) {
        Window.reset();
        Open({file});
        const QString stem = QFileInfo(file).completeBaseName();
        const QString pdf = Root() + QStringLiteral("/out/") + stem + QStringLiteral(".pdf");
        QFile::remove(pdf);
        Window->ExportPDF(pdf);
        QString report;
        EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
        Grab(stem);
        const QString kept = QStringLiteral("/tmp/mw_png/") + stem + QStringLiteral(".pdf");
        QFile::remove(kept);
        QFile::copy(pdf, kept);
        return pdf;
    }
    // Saves the window's document under `file` through "Speichern unter".
    void SaveAs(const QString& file) {
        QFile::remove(file);
        SetSaveAs(file);
        Window->mnuFileSaveAsClick();
        PumpEvents();
        SetSaveAs({});
        const QString kept = QStringLiteral("/tmp/mw_png/") + QFileInfo(file).fileName();
        QFile::remove(kept);
        QFile::copy(file, kept);
    }
    // LibreOffice's PDF of `file` (beside it), as the file arrives in
    // another program; a copy is kept in /tmp/mw_png as "<name>-peer.pdf".
    // Empty when LibreOffice made none.
    // `filter` names the import filter LibreOffice is to read the file with
    // (its word processor's for a web page, as the looks check reads them).
    QString PeerPdf(const QString& file, const QString& filter = {}) {
        const QFileInfo info(file);
        QStringList args = {QStringLiteral("-env:UserInstallation=file://") + Root() +
                                QStringLiteral("/lo-profile"),
                            QStringLiteral("--headless")};
        if (!filter.isEmpty()) args << QStringLiteral("--infilter=") + filter;
        args << QStringLiteral("--convert-to") << QStringLiteral("pdf")
             << QStringLiteral("--outdir") << info.absolutePath() << file;
        const TToolRun lo = RunTool(QStringLiteral("soffice"), args);
        const QString pdf = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                            QStringLiteral(".pdf");
        if (!QFileInfo::exists(pdf)) {
            ADD_FAILURE() << lo.Output.toStdString();
            return {};
        }
        const QString kept =
            QStringLiteral("/tmp/mw_png/") + info.completeBaseName() + QStringLiteral("-peer.pdf");
        QFile::remove(kept);
        QFile::copy(pdf, kept);
        return pdf;
    }
    // Opens `file` through the window, exports it and expects each of
    // `names` on the page where LibreOffice's PDF of the same file has it
    // and at its height (with `sameX` at its left side too) within 6 pt.
    // Returns the words of Kesto's PDF.
    std::vector<TPdfWord> ExpectWordsWhereThePeerHasThem(const QString& file,
                                                         std::initializer_list<const char*> names,
                                                         bool sameX, const QString& filter = {}) {
        const auto words = PdfWords(OpenAndExport(file));
        const QString peer = PeerPdf(file, filter);
        EXPECT_FALSE(peer.isEmpty());
        if (peer.isEmpty()) return words;
        const auto peerWords = PdfWords(peer);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const auto mine = FindPdfWord(words, QLatin1String(name));
            const auto theirs = FindPdfWord(peerWords, QLatin1String(name));
            EXPECT_TRUE(mine && theirs);
            if (!mine || !theirs) continue;
            EXPECT_EQ(mine->Page, theirs->Page);
            if (sameX) EXPECT_NEAR(mine->XMin, theirs->XMin, 6.0);
            EXPECT_NEAR(mine->YMin, theirs->YMin, 6.0);
        }
        return words;
    }

private:
    TWPPDFLaunchProc FOldLaunch;
};

// A paragraph of three lines at a page's foot, below a growing number of
// one-line paragraphs: with widow control ("widctlpar") no page ends with
// its first line alone or begins with its last alone, so it moves as a
// whole; without ("nowidctlpar") it breaks where the page ends. The same
// where the word is written once, before the first paragraph, and goes on
// from paragraph to paragraph as the other paragraph words do (LibreOffice
// breaks the paragraph there too); the paragraphs after the first took the
// document's widow control.
TEST_F(PeerPages, WidowControlMovesAThreeLineParagraphWhole) {
    const QByteArray text =
        "Dieser Absatz hat drei Zeilen und darf nicht so getrennt werden, dass seine erste "
        "Zeile allein unten auf der Seite steht, waehrend die beiden anderen Zeilen oben auf "
        "der naechsten Seite stehen. Er wandert darum ganz auf die zweite Seite.";
    for (const bool once : {false, true})
        for (const QByteArray& control : {QByteArray("\\widctlpar"), QByteArray("\\nowidctlpar")}) {
            SCOPED_TRACE(control.toStdString() + (once ? " once" : " each paragraph"));
            int split = 0;
            for (int lines = 4; lines <= 11; ++lines) {
                SCOPED_TRACE(lines);
                QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                                 "\\paperw11906\\paperh4320\\margl720\\margr720\\margt720"
                                 "\\margb720\\widowctrl\n";
                const QByteArray start =
                    once ? QByteArray("\\fs24 ") : "\\pard\\plain" + control + "\\fs24 ";
                if (once) rtf += "\\pard\\plain" + control;
                for (int i = 1; i <= lines; ++i)
                    rtf += start + "Zeile " + QByteArray::number(i) + "\\par\n";
                rtf += start + text + "\\par\n";
                rtf += start + "Schluss\\par}";
                const QString file =
                    Root() +
                    QStringLiteral("/docs/widows-%1%2.rtf").arg(lines).arg(once ? "-once" : "");
                WriteFile(file, rtf);
                const auto words = PdfWords(OpenAndExport(file));
                const auto first = FindPdfWord(words, QStringLiteral("Dieser"));
                const auto last = FindPdfWord(words, QStringLiteral("wandert"));
                ASSERT_TRUE(first && last);
                if (first->Page != last->Page) ++split;
            }
            if (control.startsWith("\\widctlpar"))
                EXPECT_EQ(split, 0);
            else
                EXPECT_GT(split, 0);
        }
}

// The window lays every document out with widow and orphan control: the
// looks check's page (LibreOffice's HTML) moves its three-line paragraph
// whole to the second page. Saved as RTF through "Speichern unter", the
// file says so ("widowctrl"), so that LibreOffice breaks the page where the
// window does (it left the paragraph's first line alone at the first page's
// foot); opened again, the window breaks it there too.
TEST_F(PeerPages, ItsRtfKeepsTheWindowsWidowControlForOtherPrograms) {
    const auto pagesOf = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto first = FindPdfWord(words, QStringLiteral("Dieser"));
        const auto last = FindPdfWord(words, QStringLiteral("wandert"));
        EXPECT_TRUE(first && last) << PdfText(pdf).toStdString();
        return first && last ? std::pair{first->Page, last->Page} : std::pair{-1, -1};
    };
    const auto own = pagesOf(OpenAndExport(PeerLooks("pages-widows.html")));
    EXPECT_EQ(own.first, own.second);
    EXPECT_EQ(own.first, 1); // the second page

    const QString sent = Root() + QStringLiteral("/widows/");
    QDir().mkpath(sent);
    const QString rtf = sent + QStringLiteral("pages-widows-saved.rtf");
    SaveAs(rtf);
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\\widowctrl"));
    EXPECT_EQ(pagesOf(OpenAndExport(rtf)), own);

    const QString peer = PeerPdf(rtf);
    ASSERT_FALSE(peer.isEmpty());
    EXPECT_EQ(pagesOf(peer), own);
}

// Opened through the window and saved through "Speichern unter", a file's
// RTF shows in LibreOffice as the file itself does: each word where
// LibreOffice places it in the file the window opened (within a point),
// and where the window places it when it opens the RTF again:
// - a web page's paragraph in small capitals with letter spacing (on the
//   "p"): its capitals and spacing were lost, in LibreOffice and in the
//   window ("2026" ended at 172 points instead of 238);
// - the paragraph after a table nested in a cell (the looks check's
//   grades-decimal-nested): it took the document's "Normal" space after,
//   and the row below it stood 5.7 points lower.
TEST_F(PeerPages, ItsRtfPlacesTheWordsAsOtherProgramsPlaceTheFiles) {
    const QString dir = Root() + QStringLiteral("/carried/");
    QDir().mkpath(dir);
    const QString page = dir + QStringLiteral("small-caps.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>@page { size: 8.27in "
                "11.69in; margin: 0.79in }</style></head><body>\n"
                "<p style=\"font-variant: small-caps; letter-spacing: 2.9pt\">"
                "<font face=\"Liberation Sans, sans-serif\" style=\"font-size: 11pt\">"
                "Ausgabe Fr\xc3\xbchjahr 2026</font></p>\n<p>Absatz danach.</p></body></html>\n");
    }
    const QString nested = dir + QStringLiteral("grades-decimal-nested.rtf");
    ASSERT_TRUE(QFile::copy(PeerLooks("grades-decimal-nested.rtf"), nested));
    const struct {
        QString file, filter;
        QStringList words;
    } cases[] = {
        {page,
         QStringLiteral("HTML (StarWriter)"),
         {QStringLiteral("USGABE"), QStringLiteral("2026")}},
        {nested, QString(), {QStringLiteral("Fu\u00dfball"), QStringLiteral("Stand:")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const auto own = PdfWords(OpenAndExport(c.file));
        const QString saved =
            dir + QFileInfo(c.file).completeBaseName() + QStringLiteral("-saved.rtf");
        SaveAs(saved);
        const QString againPdf = OpenAndExport(saved);
        const auto again = PdfWords(againPdf);
        const QString peerFile = PeerPdf(c.file, c.filter);
        const QString peerSaved = PeerPdf(saved);
        ASSERT_FALSE(peerFile.isEmpty() || peerSaved.isEmpty());
        const auto peerWords = PdfWords(peerFile);
        const auto savedWords = PdfWords(peerSaved);
        for (const QString& word : c.words) {
            SCOPED_TRACE(word.toStdString());
            const auto want = FindPdfWord(peerWords, word);
            const auto got = FindPdfWord(savedWords, word);
            ASSERT_TRUE(want.has_value()) << PdfText(peerFile).toStdString();
            if (!got) {
                ADD_FAILURE() << PdfText(peerSaved).toStdString();
                continue;
            }
            EXPECT_NEAR(got->XMax, want->XMax, 1.0);
            EXPECT_NEAR(got->YMax, want->YMax, 1.0);
            // The window, opening its RTF again, places it as before.
            const auto first = FindPdfWord(own, word);
            const auto second = FindPdfWord(again, word);
            ASSERT_TRUE(first.has_value());
            ASSERT_TRUE(second.has_value()) << PdfText(againPdf).toStdString();
            EXPECT_NEAR(second->XMax, first->XMax, 1.0);
            EXPECT_NEAR(second->YMax, first->YMax, 1.0);
        }
    }
}

// Paragraphs of one 14 pt line with 12 pt after each ("sa240"), on a page
// whose text area is 150 pt high: the sixth line ends 144 pt down, its space
// after would end at 156. The space after falls past the page's foot, so the
// sixth paragraph stays on the first page (as pandoc's and AbiWord's letters
// are broken by LibreOffice); it was moved to the second. A footer in the
// bottom margin (at "footery", with the header at "headery0") takes nothing
// from the text area.
TEST_F(PeerPages, TheSpaceAfterTheLastParagraphFallsPastThePagesFoot) {
    for (const bool footer : {false, true}) {
        SCOPED_TRACE(footer);
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                         "\\paperw11906\\paperh4440\\margl720\\margr720\\margt720\\margb720"
                         "\\headery0\\footery200\n";
        if (footer) rtf += "{\\footer\\pard\\plain\\fs20 Fusszeile\\par}\n";
        for (int i = 1; i <= 8; ++i)
            rtf += "\\pard\\plain\\sl-280\\slmult0\\sa240\\fs24 Zeile" + QByteArray::number(i) +
                   "\\par\n";
        rtf += "}";
        const QString file =
            Root() + QStringLiteral("/docs/space-after-foot-%1.rtf").arg(footer ? 1 : 0);
        WriteFile(file, rtf);
        const QString pdf = OpenAndExport(file);
        EXPECT_EQ(PdfPages(pdf).size(), 2u);
        const auto words = PdfWords(pdf);
        const auto sixth = FindPdfWord(words, QStringLiteral("Zeile6"));
        const auto seventh = FindPdfWord(words, QStringLiteral("Zeile7"));
        ASSERT_TRUE(sixth && seventh) << PdfText(pdf).toStdString();
        EXPECT_EQ(sixth->Page, 0);
        // Its line ends above the bottom margin (222 - 36 pt).
        EXPECT_LT(sixth->YMax, 186.0);
        EXPECT_GT(sixth->YMin, 160.0);
        EXPECT_EQ(seventh->Page, 1);
        EXPECT_LT(seventh->YMin, 50.0);
    }
}

// A paragraph kept together whose last line ends a few points above the
// foot stays on its page, however large its space after (as LibreOffice
// draws it); only what follows starts the next page.
TEST_F(PeerPages, AParagraphKeptTogetherStaysWhenOnlyItsSpaceAfterFallsPastTheFoot) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                     "\\paperw11906\\paperh4440\\margl720\\margr720\\margt720\\margb720"
                     "\\headery0\\footery200\n";
    // Four paragraphs end at 104 pt of the 150 the page holds; three
    // lines of 14 pt end 4 pt above the foot, their 36 pt after far past it.
    for (int i = 1; i <= 4; ++i)
        rtf +=
            "\\pard\\plain\\sl-280\\slmult0\\sa240\\fs24 Zeile" + QByteArray::number(i) + "\\par\n";
    rtf += "\\pard\\plain\\keep\\sl-280\\slmult0\\sa720\\fs24 Eins\\line Zwei\\line Drei\\par\n"
           "\\pard\\plain\\sl-280\\slmult0\\sa240\\fs24 Danach\\par\n}";
    const QString file = Root() + QStringLiteral("/docs/kept-together-space-after.rtf");
    WriteFile(file, rtf);
    const QString pdf = OpenAndExport(file);
    EXPECT_EQ(PdfPages(pdf).size(), 2u);
    const auto words = PdfWords(pdf);
    const auto first = FindPdfWord(words, QStringLiteral("Eins"));
    const auto last = FindPdfWord(words, QStringLiteral("Drei"));
    const auto after = FindPdfWord(words, QStringLiteral("Danach"));
    ASSERT_TRUE(first && last && after) << PdfText(pdf).toStdString();
    EXPECT_EQ(first->Page, 0);
    EXPECT_GT(first->YMin, 130.0);
    EXPECT_EQ(last->Page, 0);
    // Its last line ends above the bottom margin (222 - 36 pt).
    EXPECT_LT(last->YMax, 186.0);
    EXPECT_EQ(after->Page, 1);
    EXPECT_LT(after->YMin, 50.0);
}

// A picture anchored to its paragraph and measured from the margin, with
// the text wrapped beside it (as AbiWord writes it): it stands at the
// left margin, and the paragraph's lines start right of it.
TEST_F(PeerPages, APictureFromTheMarginStandsAtTheMargin) {
    const QString pdf = OpenAndExport(Looks("picture-left-margin.rtf"));
    const auto words = PdfWords(pdf);
    const auto first = FindPdfWord(words, QStringLiteral("Der"));
    ASSERT_TRUE(first.has_value()) << PdfText(pdf).toStdString();
    // 2835 twips wide from the margin at 56.7 points: the text starts
    // beyond 198.5 points, on the picture's first line, an eighth of an
    // inch further, the room a shape keeps beside it when it gives none
    // (at 207.6, as LibreOffice draws it; it stood at 201.4).
    EXPECT_NEAR(first->XMin, 207.6, 1.0);
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    // Blue just right of the margin and just left of the picture's right
    // end, where the text would be if the picture stood further in.
    const int y = int(first->YMax) + 20;
    for (const int x : {60, 195}) {
        const QColor c = page.pixelColor(x, y);
        EXPECT_TRUE(c.blue() > 150 && c.red() < 60) << x << " " << c.name().toStdString();
    }
}

// A picture of 5 x 2.5 cm anchored to its paragraph at offset 0, as
// LibreOffice writes a frame at the top of its paragraph: as an RTF shape
// ("shptop0", measured from the paragraph) and as HTML's <img align=left>.
// Its top is the paragraph's top, the top margin at 56.7 points, and it
// ends 70.9 points lower, as LibreOffice draws it (it stood one line
// lower). The HTML page lets the text wrap: every line whose top lies
// above the picture's bottom starts right of it, the five of its own
// paragraph and the next paragraph's "Schluss" too, as in LibreOffice
// (the next paragraph ran across the picture). (LibreOffice's RTF says
// "shpwr3", no wrapping: its text runs across the picture there.)
TEST_F(PeerPages, AParagraphsPictureStandsAtTheParagraphsTop) {
    for (const char* name : {"pages-picture-left.rtf", "pages-picture-left.html"}) {
        SCOPED_TRACE(name);
        const QString pdf = OpenAndExport(PeerLooks(name));
        const QImage page = RenderFirstPage(pdf);
        ASSERT_FALSE(page.isNull());
        // The picture is blue (0, 90, 200): its first and last rows of blue
        // in a few columns across it.
        int top = page.height(), bottom = -1;
        for (const int x : {60, 100, 150, 190})
            for (int y = 0; y < page.height(); ++y) {
                const QColor c = page.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 80) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_NEAR(top, 56.7, 1.5);
        EXPECT_NEAR(bottom, 127.6, 1.5);
        if (QLatin1String(name).endsWith(QLatin1String(".rtf"))) continue;
        // Each line by its first word, and by its top.
        std::map<int, double> lineStarts;
        std::optional<TPdfWord> last;
        for (const TPdfWord& w : PdfWords(pdf)) {
            if (w.Page != 0) continue;
            auto [it, added] = lineStarts.emplace(int(w.YMin + 0.5), w.XMin);
            if (!added) it->second = std::min(it->second, w.XMin);
            if (w.Text == QLatin1String("Schluss")) last = w;
        }
        int beside = 0;
        for (const auto& [y, x] : lineStarts)
            if (y < bottom) {
                ++beside;
                EXPECT_GT(x, 198.0) << "line at " << y;
            }
        EXPECT_EQ(beside, 6);
        ASSERT_TRUE(last.has_value());
        EXPECT_GT(last->XMin, 198.0);
    }
}

// LibreOffice's HTML of a paragraph that starts with a picture on the
// right (<img align=right>) and a line end before its text: the picture
// stands in no line, so the line end is no blank and the text starts at
// the margin (70.9 points, as LibreOffice draws it; it stood a blank, 2.6
// points, further right).
TEST_F(PeerPages, TextAfterAPictureBesideItStartsAtTheMargin) {
    const QString pdf = OpenAndExport(PeerLooks("cells-aligned.html"));
    const auto first = FindPdfWord(PdfWords(pdf), QStringLiteral("Das"));
    ASSERT_TRUE(first.has_value()) << PdfText(pdf).toStdString();
    EXPECT_NEAR(first->XMin, 70.9, 0.5);
}

// AbiWord writes a picture in a shape of 4 x 2 cm ("shpright" 2268,
// "shpbottom" 1133) with that size to be shown at ("picwgoal" 2268) but a
// scale of 283 % ("picscalex"), the shown size over the picture's pixels:
// the picture fills its shape, 113.4 x 56.7 points, as LibreOffice and
// AbiWord draw it (it was drawn 2.83 times as large, over the text).
TEST_F(PeerPages, APictureInAShapeFillsTheShape) {
    const QString pdf = OpenAndExport(Looks("picture-shape-scale.rtf"));
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_NEAR(right - left + 1, 113.4, 1.5);
    EXPECT_NEAR(bottom - top + 1, 56.7, 1.5);
}

// The blue picture's columns and rows on a page rendered at 72 dots per
// inch, within the columns [from, to): its box in points.
struct TBlueBox {
    int left = -1, right = -1, top = -1, bottom = -1;
};
TBlueBox BlueBox(const QImage& page, int from, int to) {
    TBlueBox b{page.width(), -1, page.height(), -1};
    for (int y = 0; y < page.height(); ++y)
        for (int x = std::max(0, from); x < std::min(to, page.width()); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 80) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y + 1);
            }
        }
    return b;
}

// A picture beside the text keeps the room the file gives it from the
// text. The same page twice: a picture of 5 x 2.5 cm at the left that
// keeps 1 cm free on its right and 0.5 cm below, then one of 4 x 2 cm at
// the right that keeps 0.6 cm free on its left and 0.3 cm below.
// - As RTF shapes (Word's shape properties "dxWrapDistRight",
//   "dyWrapDistBottom" ..., in EMU, given after the picture for the
//   first and before it for the second), written by hand: LibreOffice
//   draws the pictures at the margins and the text beside the left one
//   from 226.9 points, 1 cm right of it, seven lines (the seventh at 140
//   points, within the 0.5 cm below the picture's foot at 127.5), and no
//   line reaches into the 0.6 cm left of the right picture (425.2).
// - As LibreOffice's HTML of the looks check's pictures-distance (its
//   right picture 2.3 cm high): the room is "hspace" and "vspace" there,
//   on both sides alike (19 and 9 pixels, 11 and 6); the left picture
//   stands that far in (71.2, 63.6 points), the right one 8.3 points in
//   from the right margin (417.1 to 530.3), and the text beside the left
//   one starts at 227.3, as LibreOffice and browsers draw it.
// Before, the text came within a twenty-fifth of an inch of the pictures
// (from 201.5) and ran below the left one from its foot on.
TEST_F(PeerPages, APictureKeepsTheRoomTheFileGivesItFromTheText) {
    struct Case {
        QString file;
        double leftX, leftY, rightX, rightX1, textX;
        bool saved; // saved as RTF and opened again: the same page
    };
    // (The web page's pictures are files it links: saved as RTF they keep
    // their links, and the room goes with the picture each link shows.)
    const Case cases[] = {
        {Looks("picture-wrap-distance.rtf"), 56.7, 56.7, 425.2, 538.6, 226.9, true},
        {PeerLooks("pictures-distance.html"), 71.2, 63.6, 417.1, 530.3, 227.3, true},
    };
    auto check = [](const Case& c, const QString& pdf) {
        const QImage page = RenderFirstPage(pdf);
        ASSERT_FALSE(page.isNull());
        const TBlueBox left = BlueBox(page, 0, 300), right = BlueBox(page, 300, page.width());
        EXPECT_NEAR(left.left, c.leftX, 1.5);
        EXPECT_NEAR(left.top, c.leftY, 1.5);
        EXPECT_NEAR(right.left, c.rightX, 1.5);
        EXPECT_NEAR(right.right, c.rightX1, 1.5);
        // Each line by its top: where it starts and ends.
        std::map<int, std::pair<double, double>> lines;
        for (const TPdfWord& w : PdfWords(pdf)) {
            if (w.Page != 0) continue;
            auto [it, added] = lines.emplace(int(w.YMin + 0.5), std::pair{w.XMin, w.XMax});
            if (added) continue;
            it->second.first = std::min(it->second.first, w.XMin);
            it->second.second = std::max(it->second.second, w.XMax);
        }
        ASSERT_FALSE(lines.empty()) << PdfText(pdf).toStdString();
        EXPECT_NEAR(lines.begin()->second.first, c.textX, 1.0);
        // The left picture's foot and the room below it, in points.
        const double leftFoot = left.bottom + (c.leftY > 60 ? 6.8 : 14.2);
        int beside = 0;
        for (const auto& [y, x] : lines) {
            if (y < leftFoot) {
                ++beside;
                EXPECT_NEAR(x.first, c.textX, 1.0) << "line at " << y;
            } else if (y + 12 > right.top && y < right.bottom) {
                EXPECT_LT(x.second, right.left - 16.0) << "line at " << y;
            }
        }
        EXPECT_EQ(beside, 7);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        check(c, OpenAndExport(c.file));
        if (!c.saved) continue;
        // Saved as RTF, the room goes with the pictures' shapes.
        const QString saved =
            Root() + QStringLiteral("/out/saved-") + QFileInfo(c.file).completeBaseName() + ".rtf";
        SaveAs(saved);
        SCOPED_TRACE("saved as RTF");
        check(c, OpenAndExport(saved));
    }
}

// The pictures of the body, in their order: the file each links, its size
// and whether it has its picture.
struct TPictureFacts {
    QString link;
    int32_t width = 0, height = 0;
    bool shown = false;
    bool operator==(const TPictureFacts&) const = default;
};
std::vector<TPictureFacts> BodyPictures(TWPCustomRtfEdit* editor) {
    std::vector<TPictureFacts> out;
    for (TParagraph* p = editor->Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
        const int32_t n = std::min<int32_t>(p->CharCount, int32_t(p->CharItem.size()));
        for (int32_t i = 0; i < n; ++i)
            if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                o && o->ObjType() == wpobjImage)
                out.push_back({o->Source(), o->Width(), o->Height(), o->ObjRef() != nullptr});
    }
    return out;
}
void PrintTo(const TPictureFacts& f, std::ostream* os) {
    *os << f.link.toStdString() << " " << f.width << "x" << f.height << (f.shown ? "" : " empty");
}

// The images of a PDF as pdfimages lists them ("image" lines, no masks):
// their pixels.
std::vector<QSize> PdfImagePixels(const QString& pdf) {
    std::vector<QSize> out;
    for (const QString& line : PdfImageList(pdf)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() > 4 && f[2] == QLatin1String("image"))
            out.emplace_back(f[3].toInt(), f[4].toInt());
    }
    return out;
}

// A web page's pictures are files beside it, which the page links (here
// LibreOffice's HTML of the looks check's pictures-distance: a picture of
// 189 x 94 pixels at the left, one of 151 x 87 at the right). Saved as RTF
// through "Speichern unter", each picture goes with its link as the
// field's result, in the shape that places it and keeps the room from
// the text:
// - where the pictures' files are not beside the RTF (the text sent to
//   someone else), LibreOffice shows both pictures and sets the text
//   beside the left one from 227.3 points, as it draws the web page;
// - Kesto opens either RTF (beside the pictures' files or not) with each
//   picture once, at its size, with its link.
// Before, the field was all that was written: LibreOffice showed no
// picture at all.
TEST_F(PeerPages, AWebPagesPicturesGoWithItsRtf) {
    const QString page = Root() + QStringLiteral("/page/");
    QDir().mkpath(page);
    const QStringList files = {QStringLiteral("pictures-distance.html"),
                               QStringLiteral("pictures-distance_html_69832ad9ef91a649.gif"),
                               QStringLiteral("pictures-distance_html_8d8bec3dc31c001.gif")};
    for (const QString& f : files)
        ASSERT_TRUE(QFile::copy(PeerLooks(f.toLatin1().constData()), page + f));
    OpenAndExport(page + files[0]);
    const std::vector<TPictureFacts> pictures = BodyPictures(Editor());
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].link, files[1]);
    EXPECT_EQ(pictures[1].link, files[2]);
    EXPECT_TRUE(pictures[0].shown && pictures[1].shown);

    const QString sent = Root() + QStringLiteral("/sent/");
    QDir().mkpath(sent);
    const QString besideFiles = page + QStringLiteral("saved-page.rtf");
    const QString elsewhere = sent + QStringLiteral("saved-page-sent.rtf");
    SaveAs(besideFiles);
    ASSERT_TRUE(QFile::copy(besideFiles, elsewhere));

    for (const QString& rtf : {besideFiles, elsewhere}) {
        SCOPED_TRACE(rtf.toStdString());
        const QString pdf = OpenAndExport(rtf);
        EXPECT_EQ(BodyPictures(Editor()), pictures);
        EXPECT_EQ(PdfImagePixels(pdf).size(), 2u)
            << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    }

    // LibreOffice's rendering of the RTF as it arrives elsewhere.
    const QString peer = PeerPdf(elsewhere);
    ASSERT_FALSE(peer.isEmpty());
    EXPECT_EQ(PdfImagePixels(peer), (std::vector<QSize>{{189, 94}, {151, 87}}))
        << PdfImageList(peer).join(QLatin1Char('\n')).toStdString();
    const auto words = PdfWords(peer);
    const auto first = FindPdfWord(words, QStringLiteral("Links"));
    ASSERT_TRUE(first.has_value()) << PdfText(peer).toStdString();
    EXPECT_NEAR(first->XMin, 227.3, 1.0);
    EXPECT_NEAR(first->YMin, 56.7, 1.0);
}

// LibreOffice's HTML of its documents, as the looks check has them:
// - a heading's margins are in the rule for "h1" and its font in the rule
//   for "h1.western": the heading keeps its 0.16 inch above it, at the top
//   of the page too ("Elternbrief" at 85 points, as LibreOffice draws it;
//   it stood at 73);
// - the footer ("div" with the title "footer") stands inside the page's
//   margins, its line on the bottom margin at 785 points (LibreOffice's
//   baseline 782.6; it stood at 804.6);
// - endnote marks ("sdendnoteanc") make endnotes: they follow the text on
//   a third page of their own, the footnote stays at the foot of page 2.
TEST_F(PeerPages, AWordProcessorsHtmlPageKeepsItsMarginsFooterAndEndnotes) {
    {
        const auto words = PdfWords(OpenAndExport(PeerLooks("headings.html")));
        const auto heading = FindPdfWord(words, QStringLiteral("Elternbrief"));
        const auto body = FindPdfWord(words, QStringLiteral("Liebe"));
        ASSERT_TRUE(heading && body);
        // The baseline is about the box's bottom less a fifth of the size.
        EXPECT_NEAR(heading->YMax - 0.2 * 18, 85.0, 2.0);
        EXPECT_NEAR(body->YMax - 0.2 * 12, 105.6, 2.0);
    }
    {
        const QString pdf = OpenAndExport(PeerLooks("html-page-parts.html"));
        int footers = 0;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Text == QLatin1String("Seite")) {
                ++footers;
                EXPECT_GT(w.YMax, 775.0) << "page " << w.Page;
                EXPECT_LT(w.YMax, 785.0) << "page " << w.Page;
            }
        EXPECT_EQ(footers, 2);
    }
    {
        const QString pdf = OpenAndExport(PeerLooks("pages-endnotes.html"));
        EXPECT_EQ(PdfPages(pdf).size(), 3u);
        const auto words = PdfWords(pdf);
        const auto last = FindPdfWord(words, QStringLiteral("Letzter"));
        // The notes' numbers stand level with their texts, as the file
        // writes them: one word with the first word of the text.
        const auto footnote = FindPdfWord(words, QStringLiteral("1Fussnote"));
        const auto first = FindPdfWord(words, QStringLiteral("Schluss"));
        const auto second = FindPdfWord(words, QStringLiteral("iiZweite"));
        ASSERT_TRUE(last && footnote && first && second) << PdfText(pdf).toStdString();
        EXPECT_EQ(footnote->Page, last->Page);
        EXPECT_GT(footnote->YMin, 700.0);
        EXPECT_EQ(first->Page, last->Page + 1);
        EXPECT_EQ(second->Page, first->Page);
        EXPECT_LT(first->YMin, 75.0);
    }
}

// A word processor's HTML page (as LibreOffice writes it) with a footer of
// one 12 pt line whose top margin is the gap between text and footer, and
// one-line paragraphs (13.8 pt) from the top margin of 0.79 in (56.9 pt):
// on the A4 page (841.7 pt) the text ends at 841.7 - 56.9 - 13.8 - gap.
// With a gap of 0.12 in (8.6 pt) that is 762.4 pt, and the 51st line ends
// at 760.7; with 0.32 in (23 pt) the text ends at 748 and the 50th line at
// 746.9. LibreOffice breaks its document of that page there; the window
// kept its own room above the footer besides and broke a line earlier.
// The footer stays on the bottom margin.
TEST_F(PeerPages, TheTextAboveAnHtmlFooterEndsWhereTheFileLeavesTheGap) {
    const struct {
        const char* gap;
        int lastOnFirstPage;
    } cases[] = {{"0.12in", 51}, {"0.32in", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        QByteArray html = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" "
                          "content=\"text/html; charset=utf-8\"/><style type=\"text/css\">"
                          "@page { size: 8.27in 11.69in; margin: 0.79in }</style></head>"
                          "<body lang=\"de-DE\">\n";
        for (int i = 1; i <= 60; ++i)
            html += "<p style=\"line-height: 100%; margin-bottom: 0in\">Zeile-" +
                    QByteArray::number(i) + " des Textes</p>\n";
        html += QByteArray("<div title=\"footer\"><p style=\"line-height: 100%; margin-top: ") +
                c.gap + "; margin-bottom: 0in\">Seite</p></div></body></html>";
        const QString file =
            Root() +
            QStringLiteral("/docs/footer-gap-%1.html").arg(QString::fromLatin1(c.gap).remove('.'));
        WriteFile(file, html);
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const auto last = FindPdfWord(words, QStringLiteral("Zeile-%1").arg(c.lastOnFirstPage));
        const auto next = FindPdfWord(words, QStringLiteral("Zeile-%1").arg(c.lastOnFirstPage + 1));
        const auto footer = FindPdfWord(words, QStringLiteral("Seite"));
        ASSERT_TRUE(last && next && footer) << PdfText(pdf).toStdString();
        EXPECT_EQ(last->Page, 0);
        EXPECT_EQ(next->Page, 1);
        EXPECT_EQ(footer->Page, 0);
        EXPECT_NEAR(footer->YMax, 785.0, 2.0);
    }
}

// A note's text has the size its file gives it. LibreOffice's RTF states
// 12 pt inside each note ("fs24" after "plain"), its HTML sets the note's
// paragraph in the page's 12 pt: both notes were drawn at 10 points (five
// sixths of the text around the mark, the size left for a note whose file
// gives it none). Saved as RTF and opened again, the note keeps its size;
// so does a note whose RTF states another size ("fs18": 9 pt beside the
// text's 12). A note of another program's RTF that states no size is in
// RTF's plain 12 points, as LibreOffice draws it: a converter's note
// ("plain", no "fs") beside 18-point text came out at 10 points. A note
// whose size only its style gives ("footnote text" at 10 pt) is in that
// size; it came out at 12. A word's box is as high as its size asks.
TEST_F(PeerPages, ANotesTextHasTheSizeItsFileGivesIt) {
    const QString saved = Root() + QStringLiteral("/out/notes-saved.rtf");
    QFile in(PeerLooks("pages-endnotes.rtf"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray smaller = in.readAll();
    const int note = smaller.indexOf("{\\*\\footnote \\chftn");
    ASSERT_GT(note, 0);
    const int fs = smaller.indexOf("\\fs24", note);
    ASSERT_GT(fs, note);
    // The same note with its text in 9 pt, and with no size of its own.
    auto variant = [&](const char* name, const char* word) {
        QByteArray rtf = smaller;
        rtf.replace(fs, 5, word);
        const QString file = Root() + QStringLiteral("/out/") + QLatin1String(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(rtf) == rtf.size());
        return file;
    };
    const QString small = variant("notes-smaller.rtf", "\\fs18");
    const QString none = variant("notes-no-size.rtf", "");
    // A note beside 18-point text, as a converter writes it.
    const QString converted = Root() + QStringLiteral("/docs/notes-converted.rtf");
    WriteFile(converted, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
                         "{\\pard \\ql \\f0 \\fs36 Eine Quelle{\\super\\chftn}{\\*\\footnote"
                         "\\chftn\\~\\plain\\pard {\\pard \\ql \\f0 \\sa180 Fussnote steht "
                         "hier.\\par}}\\par}\n}");
    // The same with the note in a style that gives its size alone.
    const QString styled = Root() + QStringLiteral("/docs/notes-styled.rtf");
    WriteFile(styled, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n"
                      "{\\stylesheet{\\s15\\fs20 footnote text;}{\\*\\cs16\\super footnote "
                      "reference;}}\n{\\pard \\ql \\f0 \\fs36 Eine Quelle{\\super\\chftn}"
                      "{\\*\\footnote \\pard\\plain \\s15 {\\cs16\\super \\chftn} Fussnote "
                      "steht hier.\\par}\\par}\n}");
    const struct {
        QString file;
        double ratio;
    } cases[] = {{PeerLooks("pages-endnotes.rtf"), 1.0},
                 {saved, 1.0},
                 {PeerLooks("pages-endnotes.html"), 1.0},
                 {small, 9.0 / 12.0},
                 {none, 1.0},
                 {converted, 12.0 / 18.0},
                 {styled, 10.0 / 18.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString pdf = OpenAndExport(c.file);
        if (c.file.endsWith(QLatin1String("pages-endnotes.rtf"))) SaveAs(saved);
        const auto words = PdfWords(pdf);
        const auto body = FindPdfWord(words, QStringLiteral("Quelle"));
        // The HTML's number stands level with the text: one word with it.
        auto text = FindPdfWord(words, QStringLiteral("Fussnote"));
        if (!text) text = FindPdfWord(words, QStringLiteral("1Fussnote"));
        ASSERT_TRUE(body && text) << PdfText(pdf).toStdString();
        EXPECT_NEAR((text->YMax - text->YMin) / (body->YMax - body->YMin), c.ratio, 0.02);
    }
}

// A converter writes each cell's text in a group of its own that ends with
// "par" ("{{\pard\intbl\sa180 Oben\par}\cell}"): the cell ends with an
// empty paragraph outside that group, one line high and without space
// after, as LibreOffice draws it. It took the text's 9 points after, and
// every such row stood 9 points too tall.
TEST_F(PeerPages, ACellsEmptyLastParagraphHasNoSpaceOfTheTextBeforeIt) {
    const QString file = Root() + QStringLiteral("/docs/cells-space-after.rtf");
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}\n";
    for (const char* word : {"Oben", "Unten"})
        rtf += QByteArray("{\\trowd \\trgaph120\\cellx2880\\cellx5760\\intbl{{\\pard\\intbl \\f0 "
                          "\\sa180 ") +
               word +
               "\\par}\\cell}{{\\pard\\intbl \\f0 \\sa180 Rechts\\par}\\cell}\\intbl\\row}\n";
    rtf += "{\\pard \\f0 Danach\\par}\n}";
    WriteFile(file, rtf);
    const QString pdf = OpenAndExport(file);
    const auto words = PdfWords(pdf);
    const auto top = FindPdfWord(words, QStringLiteral("Oben"));
    const auto below = FindPdfWord(words, QStringLiteral("Unten"));
    ASSERT_TRUE(top && below) << PdfText(pdf).toStdString();
    // The text's line and its 9 points after, then the empty line.
    const double line = top->YMax - top->YMin;
    EXPECT_NEAR(below->YMin - top->YMin, 2 * line + 9.0, 2.0);
}

// A note's paragraphs keep the space before and after that their file
// gives them, as LibreOffice draws them: a converter's note ("sa180") ends
// 9 points above the foot of the text area (a 11-inch page, 1-inch margins:
// 720 points). The converter ends the note's text with "par" inside the
// text's group: the empty paragraph after it is one line high and has no
// space of its own (the group around it states none). The space was lost,
// and the note's text stood on the foot.
TEST_F(PeerPages, ANotesParagraphsKeepTheirSpaceAfter) {
    const struct {
        const char* name;
        const char* end; // what ends the note's text
        int emptyLines;  // empty paragraphs below the text
    } cases[] = {{"note-space-after", "", 0}, {"note-space-after-par", "\\par", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Root() + QStringLiteral("/docs/%1.rtf").arg(QLatin1String(c.name));
        WriteFile(file, QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}}"
                                   "\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440"
                                   "\\margb1440\n{\\pard \\ql \\f0 \\sa180 Eine "
                                   "Quelle{\\super\\chftn}{\\*\\footnote\\chftn\\~\\plain\\pard "
                                   "{\\pard \\ql \\f0 \\sa180 Fussnote steht hier.") +
                            c.end + "}}\\par}\n}");
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const auto note = FindPdfWord(words, QStringLiteral("Fussnote"));
        ASSERT_TRUE(note) << PdfText(pdf).toStdString();
        EXPECT_EQ(note->Page, 0);
        // A line of the note is about as high as its word's box.
        const double foot = 720.0, after = 9.0, line = note->YMax - note->YMin;
        const double bottom = foot - after - c.emptyLines * line;
        EXPECT_LT(note->YMax, bottom + 1.5);
        EXPECT_GT(note->YMax, bottom - 2.0);
    }
}

// A note's text follows its number as its file writes it. LibreOffice
// writes the text right after the number ("chftn", then the text; in HTML
// the "sdfootnotesym" link, then the text): in its RTF the number stands in
// the raised mark's group, in its HTML it is level with the text, so that
// "1Fussnote" is one word there. A blank after the number ("{\super\chftn}
// Erste", as word processors write it) is the text's own and stays; a note
// in LibreOffice's footnote style ("li340\fi-340", a tab after the number)
// has its text at the hanging indent, 17 points right of the margin. Every
// note was drawn with a raised number and a blank of the program's own
// before its text (a blank or tab in the file was dropped for it, and the
// indent was lost). Saved as RTF and opened again, each note stands as it
// stood. The pages' left margins are 2 cm (56.7 points).
TEST_F(PeerPages, ANotesTextFollowsItsMarkAsTheFileWritesIt) {
    // Between a raised number and the text; or the number level with it.
    enum class Between { Nothing, Blank, HangingIndent, LevelNumber };
    const QString saved[] = {Root() + QStringLiteral("/out/notes-joined-saved.rtf"),
                             Root() + QStringLiteral("/out/notes-blank-saved.rtf"),
                             Root() + QStringLiteral("/out/notes-hanging-saved.rtf"),
                             Root() + QStringLiteral("/out/notes-level-saved.rtf")};
    const struct {
        QString file;
        QString saveAs;
        const char* text;
        Between between;
    } cases[] = {
        {PeerLooks("pages-endnotes.rtf"), saved[0], "Fussnote", Between::Nothing},
        {saved[0], {}, "Fussnote", Between::Nothing},
        {PeerLooks("pages-endnotes.html"), saved[3], "Fussnote", Between::LevelNumber},
        {saved[3], {}, "Fussnote", Between::LevelNumber},
        {Looks("endnotes-enddoc.rtf"), saved[1], "Erste", Between::Blank},
        {saved[1], {}, "Erste", Between::Blank},
        {qEnvironmentVariable("KESTO_SOURCE_DIR") +
             QStringLiteral("/tests/engine/formats/looks/libreoffice-endnote-and-boxes.rtf"),
         saved[2], "Text", Between::HangingIndent},
        {saved[2], {}, "Text", Between::HangingIndent}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString pdf = OpenAndExport(c.file);
        if (!c.saveAs.isEmpty()) SaveAs(c.saveAs);
        const auto words = PdfWords(pdf);
        const QString text = QLatin1String(c.text);
        // The note's first word, with its mark when nothing parts them.
        const auto note = std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) {
            return w.Text.endsWith(text) && w.Text.size() <= text.size() + 2;
        });
        ASSERT_NE(note, words.end()) << PdfText(pdf).toStdString();
        if (c.between == Between::HangingIndent) {
            EXPECT_NEAR(note->XMin, 56.7 + 17.0, 1.0) << note->Text.toStdString();
            continue;
        }
        // A number level with the text and right before it is one word with it.
        EXPECT_EQ(note->Text == text, c.between != Between::LevelNumber)
            << note->Text.toStdString();
        double gap = 0;
        if (note->Text == text) {
            // The mark: the word just left of it on its line.
            const TPdfWord* mark = nullptr;
            for (const TPdfWord& w : words)
                if (w.Page == note->Page && std::abs(w.YMax - note->YMax) < 6 &&
                    w.XMax <= note->XMin + 0.1 && (!mark || w.XMax > mark->XMax))
                    mark = &w;
            ASSERT_NE(mark, nullptr) << PdfText(pdf).toStdString();
            gap = note->XMin - mark->XMax;
        }
        // A blank of 10 or 12 points is 2.5 to 3 points wide.
        if (c.between == Between::Blank)
            EXPECT_GT(gap, 2.0) << note->Text.toStdString();
        else
            EXPECT_LT(gap, 1.0) << note->Text.toStdString();
    }
}

// Cells of three and two paragraphs with 0.5 cm padding on the left and
// 0.3 cm at the top, as LibreOffice writes them ("clpadt" for the left,
// "clpadl" for the top, as word processors read them): every paragraph of
// a cell starts the padding right of the cell's edge, as LibreOffice
// draws it (text at 85.1 and 241.0 points, first line's top at 79.3).
TEST_F(PeerPages, EveryParagraphOfACellStandsWithinItsPadding) {
    const QString pdf = OpenAndExport(Looks("cell-padding.rtf"));
    const auto words = PdfWords(pdf);
    const struct {
        const char* word;
        double x;
    } cases[] = {{"Montag", 85.1},    {"Deutsch", 85.1},   {"Mathematik", 85.1},
                 {"Dienstag", 241.0}, {"Englisch", 241.0}, {"Mittwoch", 396.9}};
    for (const auto& c : cases) {
        const auto w = FindPdfWord(words, QLatin1String(c.word));
        ASSERT_TRUE(w.has_value()) << c.word << PdfText(pdf).toStdString();
        EXPECT_NEAR(w->XMin, c.x, 2.0) << c.word;
    }
    const auto first = FindPdfWord(words, QStringLiteral("Montag"));
    EXPECT_NEAR(first->YMin, 79.3, 3.0);
}

// A table whose row gives the cells' paddings ("trpaddl" 0.5 cm, "trpaddt"
// 0.3 cm), the third cell 57 twips of its own on the left ("clpadt", as
// word processors write the left padding): each cell's text stands its
// padding right of the cell's edge and below its top (LibreOffice puts
// the first line's top 22.8 points below the top of the line before the
// table, 14.3 without the padding). Saved as
// RTF, the paddings are written as other programs read them ("clpadt" for
// the left) and read back to the same places.
TEST_F(PeerPages, TheRowsPaddingsAreItsCellsPaddings) {
    const QString source = Looks("row-padding.rtf");
    const QString saved = Root() + QStringLiteral("/out/row-padding-saved.rtf");
    for (const QString& file : {source, saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const struct {
            const char* word;
            double x;
        } cases[] = {{"Montag", 85.0}, {"Deutsch", 85.0}, {"Dienstag", 240.9}, {"Mittwoch", 385.5}};
        for (const auto& c : cases) {
            const auto w = FindPdfWord(words, QLatin1String(c.word));
            ASSERT_TRUE(w.has_value()) << c.word << PdfText(pdf).toStdString();
            EXPECT_NEAR(w->XMin, c.x, 2.0) << c.word;
        }
        // The first line 170 twips (8.5 points) below the table's top, which
        // follows the line before it.
        const auto before = FindPdfWord(words, QStringLiteral("Vor"));
        const auto first = FindPdfWord(words, QStringLiteral("Montag"));
        ASSERT_TRUE(before && first);
        EXPECT_NEAR(first->YMin - before->YMin, 22.8, 2.0);
        if (file == source) {
            SaveAs(saved);
            const QByteArray rtf = ReadFile(saved);
            EXPECT_TRUE(rtf.contains("\\clpadft3\\clpadt283")) << rtf.toStdString();
            EXPECT_TRUE(rtf.contains("\\clpadfl3\\clpadl170"));
            EXPECT_TRUE(rtf.contains("\\clpadft3\\clpadt57"));
        }
    }
}

// A document that holds endnotes only ("fet1") and sets its notes at its
// end ("enddoc", "aenddoc"), its notes written without "ftnalt": the
// notes' texts follow the text on a page of their own, from its top (as
// LibreOffice sets endnotes), not at the foot of the pages of their marks.
TEST_F(PeerPages, NotesTheDocumentSetsAtItsEndFollowTheText) {
    const QString pdf = OpenAndExport(Looks("endnotes-enddoc.rtf"));
    const auto words = PdfWords(pdf);
    const auto last = FindPdfWord(words, QStringLiteral("70"));
    const auto first = FindPdfWord(words, QStringLiteral("Erste"));
    const auto second = FindPdfWord(words, QStringLiteral("Zweite"));
    ASSERT_TRUE(last && first && second) << PdfText(pdf).toStdString();
    EXPECT_EQ(first->Page, last->Page + 1);
    EXPECT_EQ(second->Page, first->Page);
    EXPECT_GT(second->YMin, first->YMax);
    // At the top of the page: its margin is 2 cm (56.7 points).
    EXPECT_LT(first->YMin, 75.0);
}

// AbiWord's RTF of the looks check's notes numbers its endnotes 1, 2
// ("aftnnar") and its footnote 1 ("ftnnar"); LibreOffice's numbers its
// endnotes i, ii ("aftnnrlc"). The marks in the text (after "Anmerkung" on
// the first page, after "Quelle" and "Anmerkung" on the second) and before
// the endnotes' texts on the third page are those numbers, as LibreOffice
// draws both files; the window drew i, ii for AbiWord's. Saved as RTF the
// file says so, so that LibreOffice numbers its notes alike, and opened
// again from RTF and from the program's own format the window does too.
TEST_F(PeerPages, NotesAreNumberedAsTheFileNumbersThem) {
    // The marks: after the first "Anmerkung", after "Quelle" and the
    // "Anmerkung" of its line, and those left of the texts of the last page.
    const auto marksOf = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        auto after = [&](const TPdfWord& w) {
            for (const TPdfWord& m : words)
                if (m.Page == w.Page && std::abs(m.XMin - w.XMax) < 1.0 && m.YMin >= w.YMin - 3 &&
                    m.YMax <= w.YMax + 3)
                    return m.Text;
            return QStringLiteral("-");
        };
        QStringList marks;
        const auto first = FindPdfWord(words, QStringLiteral("Anmerkung"));
        const auto source = FindPdfWord(words, QStringLiteral("Quelle"));
        if (!first || !source) return PdfText(pdf).toStdString();
        marks << after(*first) << after(*source);
        for (const TPdfWord& w : words)
            if (w.Text == QLatin1String("Anmerkung") && w.Page == source->Page &&
                std::abs(w.YMin - source->YMin) < 3 && w.XMin > source->XMax)
                marks << after(w);
        std::vector<TPdfWord> left;
        for (const TPdfWord& w : words)
            if (w.Page == words.back().Page && w.XMax < 80) left.push_back(w);
        std::sort(left.begin(), left.end(),
                  [](const TPdfWord& a, const TPdfWord& b) { return a.YMin < b.YMin; });
        for (const TPdfWord& w : left)
            marks << w.Text;
        return marks.join(QLatin1Char(' ')).toStdString();
    };
    const QString dir = Root() + QStringLiteral("/notes-numbered/");
    QDir().mkpath(dir);
    const struct {
        const char* file;
        std::string marks;
        const char* endnotes; // the word of their numbering
    } cases[] = {
        {"pages-endnotes.abiword.rtf", "1 1 2 1 2", "\\aftnnar"},
        {"pages-endnotes.rtf", "i 1 ii i ii", "\\aftnnrlc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(marksOf(OpenAndExport(PeerLooks(c.file))), c.marks);
        const QString stem = dir + QFileInfo(QLatin1String(c.file)).completeBaseName();
        const QString rtf = stem + QStringLiteral("-saved.rtf");
        const QString own = stem + QStringLiteral("-saved.kestodoc");
        SaveAs(rtf);
        SaveAs(own);
        QFile saved(rtf);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains(c.endnotes));
        EXPECT_EQ(marksOf(OpenAndExport(rtf)), c.marks);
        EXPECT_EQ(marksOf(OpenAndExport(own)), c.marks);
        const QString peer = PeerPdf(rtf);
        ASSERT_FALSE(peer.isEmpty());
        EXPECT_EQ(marksOf(peer), c.marks);
    }
}

// A landscape appendix as LibreOffice writes it: a second section with a
// footer of its own ("Anlage · Seite 2 von 2"). Its page shows that footer,
// centred on the landscape page; the first page keeps the first one
// (before, both pages showed the first section's footer).
TEST_F(PeerPages, ALandscapeSectionShowsItsOwnFooter) {
    const QString pdf = OpenAndExport(PeerLooks("pages-fields-landscape.rtf"));
    const auto words = PdfWords(pdf);
    const auto first = FindPdfWord(words, QStringLiteral("Protokoll"));
    const auto appendix = FindPdfWord(words, QStringLiteral("Anlage:"));
    const auto footer = FindPdfWord(words, QStringLiteral("Anlage"));
    ASSERT_TRUE(first && appendix && footer) << PdfText(pdf).toStdString();
    EXPECT_EQ(appendix->Page, first->Page + 1);
    EXPECT_EQ(footer->Page, appendix->Page);
    EXPECT_LT(footer->PageHeight, 600.0); // landscape A4: 595 points high
    EXPECT_GT(footer->YMin, footer->PageHeight - 80.0);
    // Centred on a page 842 points wide: the footer's 90 points start
    // right of the middle of a portrait page.
    EXPECT_GT(footer->XMin, 340.0);
    for (const TPdfWord& w : words)
        if (w.Page == first->Page) EXPECT_NE(w.Text, QStringLiteral("Anlage"));
}

// A second section that gives only its own footer, as word processors
// write a section whose pages differ in their footer alone: its pages show
// the header of the first section above their own footer, also after Kesto
// saved the document as RTF.
TEST_F(PeerPages, ASectionWithOnlyItsOwnFooterKeepsTheHeaderBefore) {
    const QString file = Root() + QStringLiteral("/out/footer-only-section.rtf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw11906"
                "\\paperh16838\\sectd{\\header\\pard Schulkopf\\par}{\\footer\\pard "
                "Fusszeile\\par}\\pard\\plain Erster\\par\\sect\\sectd\\sbkpage"
                "{\\footer\\pard Anhangfuss\\par}\\pard\\plain Zweiter\\par}");
    }
    const QString saved = Root() + QStringLiteral("/out/footer-only-section-saved.rtf");
    for (const QString& path : {file, saved}) {
        const QString pdf = OpenAndExport(path);
        const auto words = PdfWords(pdf);
        const auto first = FindPdfWord(words, QStringLiteral("Erster"));
        const auto second = FindPdfWord(words, QStringLiteral("Zweiter"));
        ASSERT_TRUE(first && second) << PdfText(pdf).toStdString();
        EXPECT_EQ(second->Page, first->Page + 1);
        std::map<QString, std::vector<int>> pages;
        for (const TPdfWord& w : words)
            pages[w.Text].push_back(w.Page);
        EXPECT_EQ(pages[QStringLiteral("Schulkopf")], (std::vector<int>{first->Page, second->Page}))
            << path.toStdString();
        EXPECT_EQ(pages[QStringLiteral("Fusszeile")], std::vector<int>{first->Page})
            << path.toStdString();
        EXPECT_EQ(pages[QStringLiteral("Anhangfuss")], std::vector<int>{second->Page})
            << path.toStdString();
        if (path == file) SaveAs(saved);
    }
}

// The head of the small RTF letters below: one face, A4 with 2 cm margins.
const QByteArray kA4Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                          "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
                          "\\margb1134";

// A section break without a paragraph end before it, as AbiWord ends a
// section's last paragraph: the text after it is a paragraph of its own on
// the next page, where LibreOffice puts it. Before, it was the rest of the
// paragraph before the break, on the first page, and only the paragraph
// after started the second.
TEST_F(PeerPages, TheTextAfterASectionBreakStartsTheNextPage) {
    const char* breaks[] = {"\\sect ", "\\sect\\sectd ", "}\\sect\\sectd\\sbkpage{"};
    int n = 0;
    for (const char* sectionBreak : breaks) {
        SCOPED_TRACE(sectionBreak);
        const QString file = Root() + QStringLiteral("/out/section-break-%1.rtf").arg(++n);
        WriteFile(file, kA4Rtf + "\\pard\\plain\\fs24{Anfang des Briefes" + sectionBreak +
                            "Fortsetzung auf Seite zwei}\\par Schluss\\par}");
        const auto words =
            ExpectWordsWhereThePeerHasThem(file, {"Anfang", "Fortsetzung", "Schluss"}, true);
        const auto next = FindPdfWord(words, QStringLiteral("Fortsetzung"));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->Page, 1);
    }
}

// A block of a web page that asks for a new page ("page-break-before")
// starts the next page with its own text, after a block or after plain
// text: the text before it stays on the first page. (LibreOffice's reader
// of web pages passes the request over on a "div" and keeps all on one
// page; browsers print the block on a new page, as the rule says.)
TEST_F(PeerPages, AWebPagesBlockThatAsksForANewPageStartsIt) {
    const char* befores[] = {"<div>Erste Seite oben</div>", "Erste Seite oben",
                             "<div><p>Erste Seite oben</p></div>", "<p>Erste Seite oben</p>"};
    int n = 0;
    for (const char* before : befores) {
        SCOPED_TRACE(before);
        const QString file = Root() + QStringLiteral("/out/block-page-break-%1.html").arg(++n);
        WriteFile(file, QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                                   "<body>") +
                            before +
                            "<div style=\"page-break-before: always\">Zweite Seite</div>"
                            "<div>Schluss</div></body></html>\n");
        const auto words = PdfWords(OpenAndExport(file));
        const auto first = FindPdfWord(words, QStringLiteral("Erste"));
        const auto second = FindPdfWord(words, QStringLiteral("Zweite"));
        const auto last = FindPdfWord(words, QStringLiteral("Schluss"));
        ASSERT_TRUE(first && second && last);
        EXPECT_EQ(first->Page, 0);
        EXPECT_EQ(second->Page, 1);
        EXPECT_EQ(last->Page, 1);
        // The new page's text starts at the page's top, where the first
        // page's did.
        EXPECT_NEAR(second->YMin, first->YMin, 1.0);
    }
}

// A heading after a section break that begins with a bookmark (as programs
// mark their headings for a table of contents) starts the new section's
// page, and so does one that begins with a note: the section does not
// start at the paragraph after it.
TEST_F(PeerPages, AHeadingThatBeginsWithAMarkStartsTheNextSection) {
    const char* starts[] = {"{\\*\\bkmkstart __RefHeading__1}Kapitel{\\*\\bkmkend __RefHeading__1}",
                            "{\\*\\bkmkstart _Toc1}{\\*\\bkmkend _Toc1}Kapitel",
                            "{\\footnote\\pard\\plain Anmerkung}Kapitel"};
    int n = 0;
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        const QString file = Root() + QStringLiteral("/out/section-mark-%1.rtf").arg(++n);
        WriteFile(file, kA4Rtf +
                            "\\pard\\plain\\fs24 Vorwort\\par\\sect\\sectd\\sbkpage"
                            "\\pard\\plain\\fs24 " +
                            start + " Eins\\par Weiter\\par}");
        const auto words =
            ExpectWordsWhereThePeerHasThem(file, {"Vorwort", "Kapitel", "Weiter"}, false);
        const auto heading = FindPdfWord(words, QStringLiteral("Kapitel"));
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->Page, 1);
    }
}

// A web page's empty paragraphs are not shown, but an empty line the user
// makes in it is: Enter at the start of a paragraph moves the paragraph a
// line down, and a paragraph whose words are deleted stays as an empty
// line. Saved and opened again, the page looks as it did.
TEST_F(PeerPages, AnEmptyLineMadeInAWebPageIsShownAndSaved) {
    const QString file = Root() + QStringLiteral("/out/empty-line.html");
    WriteFile(file, "<html><body><p>Erste Zeile</p>\n<p></p>\n<p>Zweite Zeile</p>"
                    "<p>Dritte Zeile</p></body></html>");
    const auto key = [this](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &e);
        PumpEvents();
    };
    const auto top = [](const QString& pdf, const char* word) {
        const auto w = FindPdfWord(PdfWords(pdf), QLatin1String(word));
        return w ? w->YMin : -1.0;
    };
    const QString opened = OpenAndExport(file);
    const double second = top(opened, "Zweite"), third = top(opened, "Dritte");
    ASSERT_GT(second, 0);
    ASSERT_GT(third, second);
    const double line = third - second;
    // Enter at the start of "Zweite Zeile"; the words of "Erste Zeile"
    // deleted.
    TParagraph* p = Editor()->Memo()->Body()->FirstPar();
    while (p && !p->Text().startsWith(QLatin1String("Zweite")))
        p = p->NextPar();
    ASSERT_NE(p, nullptr);
    Editor()->TextCursor()->MoveTo(p, 0);
    key(Qt::Key_Return);
    Editor()->TextCursor()->MoveTo(Editor()->Memo()->Body()->FirstPar(), 0);
    for (int i = 0; i < 11; ++i)
        key(Qt::Key_Delete);
    const QString edited = Root() + QStringLiteral("/out/empty-line-edited.pdf");
    Window->ExportPDF(edited);
    EXPECT_FALSE(FindPdfWord(PdfWords(edited), QStringLiteral("Erste")).has_value());
    EXPECT_NEAR(top(edited, "Zweite"), second + line, 2.0);
    EXPECT_NEAR(top(edited, "Dritte"), third + line, 2.0);
    for (const char* saved : {"empty-line.rtf", "empty-line.kestodoc"}) {
        SCOPED_TRACE(saved);
        Window.reset();
        Open({file});
        // The same edits, then saved and opened again.
        p = Editor()->Memo()->Body()->FirstPar();
        while (p && !p->Text().startsWith(QLatin1String("Zweite")))
            p = p->NextPar();
        ASSERT_NE(p, nullptr);
        Editor()->TextCursor()->MoveTo(p, 0);
        key(Qt::Key_Return);
        Editor()->TextCursor()->MoveTo(Editor()->Memo()->Body()->FirstPar(), 0);
        for (int i = 0; i < 11; ++i)
            key(Qt::Key_Delete);
        const QString path = Root() + QStringLiteral("/out/") + QLatin1String(saved);
        SaveAs(path);
        // Words stand where they stood: the empty lines are as high as
        // before.
        const QString again = OpenAndExport(path);
        EXPECT_NEAR(top(again, "Zweite"), top(edited, "Zweite"), 0.5);
        EXPECT_NEAR(top(again, "Dritte"), top(edited, "Dritte"), 0.5);
    }
}

// A text frame beside a paragraph, as LibreOffice writes it (a shape with
// its text): the paragraph starts right under the line before it. Before,
// the frame's paragraph ends were taken as the body's and pushed it four
// empty lines down.
TEST_F(PeerPages, ATextFramesParagraphsAddNoneToTheBody) {
    const QString pdf = OpenAndExport(PeerLooks("frame-beside-text.rtf"));
    const auto words = PdfWords(pdf);
    const auto heading = FindPdfWord(words, QStringLiteral("Sch\u00FClerzeitung"));
    const auto first = FindPdfWord(words, QStringLiteral("Absatz"));
    ASSERT_TRUE(heading && first) << PdfText(pdf).toStdString();
    EXPECT_EQ(first->Page, heading->Page);
    // LibreOffice: 55 points from the heading to the first paragraph.
    EXPECT_LT(first->YMin - heading->YMin, 70.0);
}

// A picture as LibreOffice writes it: a frame shape of 5 x 2.5 cm whose
// picture ("pib", 40 x 20 pixels without a size to be shown at) is also
// its fill ("fillBlip"). It is shown once, at the frame's size, at the
// left margin (before, the picture stood 40 x 20 twips small and its fill
// beside it as a second picture).
TEST_F(PeerPages, APictureFrameOfAWordProcessorIsShownOnceAtItsSize) {
    const QString pdf = OpenAndExport(Looks("picture-frame-fill.rtf"));
    EXPECT_EQ(PdfImageList(pdf).size(), 1)
        << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    // Blue across the frame's 141.7 points from the left margin (56.7) and
    // down its 70.9 points (it covers the text beside it: the file says
    // "shpwr3", no wrapping, which LibreOffice reads alike); white beyond.
    for (const auto& [x, y, blue] : {std::tuple<int, int, bool>{60, 100, true},
                                     {194, 100, true},
                                     {60, 123, true},
                                     {194, 123, true},
                                     {203, 130, false},
                                     {60, 150, false}}) {
        const QColor c = page.pixelColor(x, y);
        EXPECT_EQ(c.blue() > 150 && c.red() < 80, blue)
            << x << " " << y << " " << c.name().toStdString();
    }
}

// A page with a GIF picture (as LibreOffice's HTML export writes them):
// the picture is drawn with its pixels (mostly blue), not as a missing one.
TEST_F(PeerPages, AGifPictureOfAPageIsDrawn) {
    const QString pdf = OpenAndExport(Looks("gif-picture.html"));
    ASSERT_EQ(PdfImageList(pdf).size(), 1)
        << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    const auto words = PdfWords(pdf);
    const auto text = FindPdfWord(words, QStringLiteral("Ein"));
    ASSERT_TRUE(text.has_value()) << PdfText(pdf).toStdString();
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    // The picture stands left of the text on its line, 189 x 94 pixels
    // (141.75 x 70.5 points): its middle is blue.
    const QColor c = page.pixelColor(int(text->XMin) - 70, int(text->YMax) - 35);
    EXPECT_TRUE(c.blue() > 150 && c.red() < 80) << c.name().toStdString();
}

// A web page's framed picture ("border" in pixels) is drawn with its
// frame, and saved as a web page through the window and opened again it
// still is: the saved page wrote every picture with "border=0", so the
// frame was lost.
TEST_F(PeerPages, AFramedPictureKeepsItsFrameWhenSavedAsAWebPage) {
    const QString dir = Root() + QStringLiteral("/framed/");
    QDir().mkpath(dir);
    QImage blue(96, 48, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(dir + QStringLiteral("blau.png")));
    // The darkest of the points just left of the picture's middle row.
    const auto frameLeftOf = [](const QString& pdf) {
        const QImage page = RenderFirstPage(pdf, 144);
        const TBlueBox b = BlueBox(page, 0, page.width());
        EXPECT_GE(b.left, 4) << pdf.toStdString();
        if (b.left < 4) return 255;
        int dark = 255;
        for (int x = b.left - 4; x < b.left; ++x)
            dark = std::min(dark, qGray(page.pixel(x, (b.top + b.bottom) / 2)));
        return dark;
    };
    for (const char* border : {"0", "1", "3"}) {
        SCOPED_TRACE(border);
        const QString file = dir + QStringLiteral("rahmen-%1.html").arg(QLatin1String(border));
        WriteFile(file, QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                                   "<body><p>Ein Bild: <img src=\"blau.png\" width=\"96\" "
                                   "height=\"48\" border=\"") +
                            border + "\"> im Text.</p></body></html>\n");
        const bool framed = QByteArray(border) != "0";
        EXPECT_EQ(frameLeftOf(OpenAndExport(file)) < 100, framed);
        const QString saved =
            dir + QStringLiteral("gespeichert-%1.html").arg(QLatin1String(border));
        SaveAs(saved);
        EXPECT_EQ(frameLeftOf(OpenAndExport(saved)) < 100, framed);
    }
}

// A web page that gives its picture (189 x 94 pixels) only a width, as a
// word processor writes it ("style=width:60.0mm", 170.1 points), or only a
// height in pixels (141, 105.75 points): the picture keeps its proportions
// (84.6 and 212.6 points for the other side). Before, the side not given
// was the picture's own (70.5 points high, 141.75 wide): it was squeezed.
TEST_F(PeerPages, APictureGivenOneSideKeepsItsProportions) {
    struct Case {
        const char* file;
        double width, height; // points
    };
    const Case cases[] = {
        {"picture-width-only.html", 170.1, 84.6},
        {"picture-height-only.html", 212.6, 105.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = OpenAndExport(Looks(c.file));
        const QImage page = RenderFirstPage(pdf);
        ASSERT_FALSE(page.isNull());
        const TBlueBox box = BlueBox(page, 0, page.width());
        ASSERT_GE(box.right, 0) << "no picture drawn";
        EXPECT_NEAR(box.right - box.left, c.width, 1.5);
        EXPECT_NEAR(box.bottom - box.top, c.height, 1.5);
    }
}

// A link to a bookmark ("HYPERLINK \\l") and two form check boxes as word
// processors write them: the link jumps to the bookmark in the PDF and
// goes to it in the saved HTML; the boxes keep their names and states in
// the PDF's form and in the saved RTF, which reads back the same.
TEST_F(PeerPages, BookmarkLinksAndCheckBoxesKeepWhatTheFileSays) {
    const QString source = Looks("link-and-check-boxes.rtf");
    const QString saved = Root() + QStringLiteral("/out/check-boxes-saved.rtf");
    for (const QString& file : {source, saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        const QByteArray plain = QpdfPlain(pdf);
        EXPECT_TRUE(plain.contains("/Dest (Ziel)")) << "no jump to the bookmark";
        // The boxes by their names: "Anmeldung" ticked, "Bezahlt" not.
        const int signup = plain.indexOf("/T (Anmeldung)");
        const int paid = plain.indexOf("/T (Bezahlt)");
        ASSERT_GE(signup, 0) << plain.toStdString();
        ASSERT_GE(paid, 0);
        EXPECT_TRUE(FieldValue(plain, signup) == "/Yes");
        EXPECT_TRUE(FieldValue(plain, paid) == "/Off");
        if (file == source) {
            SaveAs(saved);
            const QByteArray rtf = ReadFile(saved);
            EXPECT_TRUE(rtf.contains("\\ffres1\\ffdefres0{\\*\\ffname{Anmeldung}}"))
                << rtf.toStdString();
            EXPECT_TRUE(rtf.contains("\\ffres0\\ffdefres1{\\*\\ffname{Bezahlt}}"));
            EXPECT_TRUE(rtf.contains("HYPERLINK \\\\l \"Ziel\""));
            const QString html = Root() + QStringLiteral("/out/check-boxes-saved.html");
            SaveAs(html);
            const QByteArray page = ReadFile(html);
            EXPECT_TRUE(page.contains("href=\"#Ziel\"")) << page.toStdString();
        }
    }
}

} // namespace

namespace {

// The cells of a row as RTF writes them: each cell's left and right edge
// ("cellx" of the cell before it and its own) and its merge words.
struct TRtfCell {
    int64_t Left = 0, Right = 0;
    bool MergedDown = false, FirstOfMerge = false;
};
std::vector<std::vector<TRtfCell>> RtfRows(const QByteArray& rtf) {
    std::vector<std::vector<TRtfCell>> rows;
    const QRegularExpression word(QStringLiteral("\\\\(trowd|clvmgf|clvmrg|cellx)(-?\\d*)"));
    TRtfCell cell;
    for (auto it = word.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
        const auto m = it.next();
        const QString w = m.captured(1);
        if (w == QLatin1String("trowd")) {
            rows.emplace_back();
            cell = {};
        } else if (w == QLatin1String("clvmgf")) {
            cell.FirstOfMerge = true;
        } else if (w == QLatin1String("clvmrg")) {
            cell.MergedDown = true;
        } else if (!rows.empty()) {
            cell.Left = rows.back().empty() ? 0 : rows.back().back().Right;
            cell.Right = m.captured(2).toLongLong();
            rows.back().push_back(cell);
            cell = {};
        }
    }
    return rows;
}

} // namespace

// LibreOffice's HTML of tables with spans, padding and cells merged down,
// as the looks check has it (a cell's "width" without its padding, a span's
// over its columns): the cells stand on one grid of columns, each word at
// its column's left edge as LibreOffice draws the document (the last row's
// "Mathematik" stood 6.4 points right, "Kunst" 13.5; with more padding
// than the table's, "Mittwoch" 12 points left). Saved as RTF, a cell
// merged down has the edges of the cell it is merged into, so that other
// programs keep the merge (they dropped it at edges 4 twips apart).
TEST_F(PeerPages, AnHtmlTablesCellsStandOnOneGridOfColumns) {
    const struct {
        const char* file;
        const char* word;
        double x;
    } cases[] = {
        {"table-cells.html", "Montag", 229.7},
        {"table-cells.html", "Dienstag", 385.6},
        {"table-cells.html", "Projekttag", 229.7},
        {"table-cells.html", "Sport", 229.7},
        {"table-cells.html", "Mathematik", 385.6},
        {"vmerge-uneven-rows.html", "Sach", 123.4},
        {"vmerge-uneven-rows.html", "Musik", 197.1},
        {"vmerge-uneven-rows.html", "Kunst", 272.2},
        {"vmerge-uneven-rows.html", "Deutsch", 422.5},
        {"vmerge-uneven-rows.html", "Mathe", 422.5},
        // Cells padded more than the table says keep to the table's width.
        {"tables-cell-padding.html", "Dienstag", 241.0},
        {"tables-cell-padding.html", "Mittwoch", 396.9},
    };
    QString open;
    std::vector<TPdfWord> words;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.word);
        if (open != QLatin1String(c.file)) {
            open = QLatin1String(c.file);
            words = PdfWords(OpenAndExport(PeerLooks(c.file)));
        }
        const auto w = FindPdfWord(words, QLatin1String(c.word));
        ASSERT_TRUE(w.has_value());
        EXPECT_NEAR(w->XMin, c.x, 2.0);
    }
    // Kesto's RTF of the table with a cell merged down.
    OpenAndExport(PeerLooks("vmerge-uneven-rows.html"));
    const QString saved = Root() + QStringLiteral("/out/vmerge-uneven-rows-saved.rtf");
    SaveAs(saved);
    const auto rows = RtfRows(ReadFile(saved));
    ASSERT_EQ(rows.size(), 2u);
    int merged = 0;
    for (size_t r = 1; r < rows.size(); ++r)
        for (const TRtfCell& c : rows[r]) {
            if (!c.MergedDown) continue;
            ++merged;
            const auto above = std::find_if(rows[r - 1].begin(), rows[r - 1].end(),
                                            [](const TRtfCell& a) { return a.FirstOfMerge; });
            ASSERT_NE(above, rows[r - 1].end());
            EXPECT_EQ(c.Left, above->Left);
            EXPECT_EQ(c.Right, above->Right);
        }
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(rows[0].back().Right, rows[1].back().Right);
}

// A page written by hand: a bordered table with "cellpadding=10" and no
// padding of the cells' own. Every cell's text stands 7.5 points inside its
// cell on each side, as LibreOffice and browsers draw it ("Montag" at 64.5,
// "Dienstag" at 214.5, rows 28.9 points apart); it touched the lines, in
// rows 13.8 apart. Saved as RTF and opened again, the cells keep their
// padding.
TEST_F(PeerPages, AnHtmlTablesCellPaddingPadsEveryCell) {
    const QString source = Looks("cellpadding.html");
    const QString saved = Root() + QStringLiteral("/out/cellpadding-saved.rtf");
    for (const QString& file : {source, saved}) {
        SCOPED_TRACE(file.toStdString());
        const auto words = PdfWords(OpenAndExport(file));
        const auto margin = FindPdfWord(words, QStringLiteral("Vor"));
        ASSERT_TRUE(margin.has_value());
        const struct {
            const char* word;
            double x, y; // from the page's left margin, from "Montag"
        } cases[] = {{"Montag", 7.5, 0},
                     {"Dienstag", 157.5, 0},
                     {"Mittwoch", 7.5, 28.9},
                     {"Donnerstag", 157.5, 28.9}};
        const auto first = FindPdfWord(words, QStringLiteral("Montag"));
        ASSERT_TRUE(first.has_value());
        for (const auto& c : cases) {
            const auto w = FindPdfWord(words, QLatin1String(c.word));
            ASSERT_TRUE(w.has_value()) << c.word;
            EXPECT_NEAR(w->XMin - margin->XMin, c.x, 1.0) << c.word;
            EXPECT_NEAR(w->YMin - first->YMin, c.y, 0.5) << c.word;
        }
        if (file == source) {
            SaveAs(saved);
            EXPECT_EQ(ReadFile(saved).count("\\clpadft3\\clpadt150"), 4);
        }
    }
}

// The dark columns of a page rendered at 72 dots per inch along the line
// y: the vertical lines it crosses, each at its first column.
std::vector<int> DarkColumns(const QImage& page, int y) {
    std::vector<int> xs;
    bool inLine = false;
    for (int x = 0; x < page.width(); ++x) {
        const bool dark = qGray(page.pixel(x, y)) < 128;
        if (dark && !inLine) xs.push_back(x);
        inLine = dark;
    }
    return xs;
}

// The vertical lines the line y of the first page crosses outside the
// letters of its words: a table's borders.
std::vector<int> LinesBesideTheWords(const QImage& page, const std::vector<TPdfWord>& words,
                                     int y) {
    std::vector<int> found;
    for (int x : DarkColumns(page, y))
        if (std::none_of(words.begin(), words.end(), [&](const TPdfWord& w) {
                return w.Page == 0 && y >= w.YMin && y <= w.YMax && x >= w.XMin - 1 &&
                       x <= w.XMax + 1;
            }))
            found.push_back(x);
    return found;
}

// The same page written by hand ("cellpadding=10", so every row has 150
// twips of padding on each side) saved as RTF through "Speichern unter":
// other programs set a row's cell edges one left padding of the row
// ("trpaddl", else "trgaph") left of "trleft" and of each "cellx", so the
// saved row must put them where the window draws the table's lines, the
// page's margin and 150 and 300 points right of it (LibreOffice drew the
// table 7.5 points left of the margin, its text at the margin). Opened
// again, the program draws lines and text where it drew them before.
TEST_F(PeerPages, ASavedTablesCellEdgesStayWhereTheWindowDrawsThem) {
    const QString saved = Root() + QStringLiteral("/out/cellpadding-edges.rtf");
    std::vector<int> lines;
    std::vector<double> texts;
    for (const QString& file : {Looks("cellpadding.html"), saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const auto margin = FindPdfWord(words, QStringLiteral("Vor"));
        const auto first = FindPdfWord(words, QStringLiteral("Montag"));
        const auto second = FindPdfWord(words, QStringLiteral("Dienstag"));
        ASSERT_TRUE(margin && first && second) << PdfText(pdf).toStdString();
        const QImage page = RenderFirstPage(pdf);
        ASSERT_FALSE(page.isNull());
        const std::vector<int> drawn = DarkColumns(page, int((first->YMin + first->YMax) / 2) + 1);
        // The table's three lines, and the text of the two cells' words.
        std::vector<int> found;
        for (int x : drawn)
            if (x < first->XMin - 1 || (x > first->XMax + 1 && x < second->XMin - 1) ||
                x > second->XMax + 1)
                found.push_back(x);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_NEAR(found[0], margin->XMin, 1.5);
        EXPECT_NEAR(found[1] - found[0], 150.0, 1.5);
        EXPECT_NEAR(found[2] - found[0], 300.0, 1.5);
        if (lines.empty()) {
            lines = found;
            texts = {first->XMin, second->XMin};
            SaveAs(saved);
            const QString rtf = QString::fromLatin1(ReadFile(saved));
            const qsizetype from = rtf.indexOf(QLatin1String("\\trowd"));
            ASSERT_GE(from, 0);
            const QString row = rtf.mid(from, rtf.indexOf(QLatin1String("\\pard"), from) - from);
            const auto value = [&row](const char* word, int fallback) {
                const auto m =
                    QRegularExpression(QStringLiteral("\\\\%1(-?\\d+)").arg(QLatin1String(word)))
                        .match(row);
                return m.hasMatch() ? m.captured(1).toInt() : fallback;
            };
            const int pad = value("trpaddl", value("trgaph", 0));
            std::vector<double> edges = {(value("trleft", 0) - pad) / 20.0};
            for (const auto& m :
                 QRegularExpression(QStringLiteral("\\\\cellx(-?\\d+)")).globalMatch(row))
                edges.push_back((m.captured(1).toInt() - pad) / 20.0);
            ASSERT_EQ(edges.size(), 3u) << row.toStdString();
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(margin->XMin + edges[i], found[i], 1.5) << i << row.toStdString();
        } else {
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(found[i], lines[i], 0.5) << i;
            EXPECT_NEAR(first->XMin, texts[0], 0.5);
            EXPECT_NEAR(second->XMin, texts[1], 0.5);
        }
    }
}

// LibreOffice writes a row of 1.5 cm whose cells have 0.1 cm paddings as
// cells of "height=48" with "padding: 0.04in" ("cells-aligned.html"): the
// height is that of the cell's text, without the padding, so the second
// row's top-aligned text stands 41.8 points below the first row's, as the
// author's rows (42.5) and LibreOffice's drawing of the page (42.8) have
// them (it stood 36 below). Saved as RTF, the rows keep that height.
TEST_F(PeerPages, AnHtmlCellsHeightLeavesOutItsPadding) {
    const auto words = PdfWords(OpenAndExport(PeerLooks("cells-aligned.html")));
    std::vector<double> tops;
    for (const TPdfWord& w : words)
        if (w.Page == 0 && w.Text == QStringLiteral("Oben")) tops.push_back(w.YMin);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[1] - tops[0], 41.8, 0.5);
    const QString saved = Root() + QStringLiteral("/out/cells-aligned-saved.rtf");
    SaveAs(saved);
    const QByteArray rtf = ReadFile(saved);
    EXPECT_EQ(rtf.count("\\trrh836"), 2) << rtf.toStdString();
}

// Rows of cells that all have the same 0.5 point lines round them and
// 57 twips of padding (as LibreOffice writes its tables): every cell keeps
// its bottom padding, also where the next cell of the row has the same
// lines (in "merged-cells.rtf" the first row of the second table, whose
// last cell the reader splits where the rows below have an edge, was 2.9
// points low), and a line two rows share takes room once, as it is drawn
// once (rows were 20.5 points apart, so the 34th row of
// "table-over-pages.rtf" went over to the second page). LibreOffice draws
// these rows 20 and 25.7 points apart.
TEST_F(PeerPages, RowsOfCellsWithTheSameLinesAreAsHighAsTheirText) {
    {
        SCOPED_TRACE("table-over-pages.rtf");
        const auto words = PdfWords(OpenAndExport(PeerLooks("table-over-pages.rtf")));
        std::vector<double> rows;
        for (const TPdfWord& w : words)
            if (w.Page == 0 && w.Text == QStringLiteral("Schülerin")) rows.push_back(w.YMin);
        EXPECT_EQ(rows.size(), 34u);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i] - rows[i - 1], 20.0, 0.2) << "row " << i + 1;
    }
    {
        SCOPED_TRACE("merged-cells.rtf");
        const auto words = PdfWords(OpenAndExport(PeerLooks("merged-cells.rtf")));
        const struct {
            const char* upper;
            const char* lower;
        } cases[] = {{"Eins", "Drei"}, {"Drei", "Sieben"}, {"Links", "Mitte"}, {"Mitte", "Unten"}};
        for (const auto& c : cases) {
            const auto upper = FindPdfWord(words, QLatin1String(c.upper));
            const auto lower = FindPdfWord(words, QLatin1String(c.lower));
            ASSERT_TRUE(upper && lower) << c.upper;
            EXPECT_NEAR(lower->YMin - upper->YMin, 25.7, 0.3) << c.upper << " " << c.lower;
        }
    }
}

// AbiWord's RTF of a block of two by two cells merged into one: the
// block's second row gives one boundary for the block ("clvmrg") but
// closes a cell for each of its two columns, so the row has four cells and
// three boundaries. The empty cell beside the merged one is the block's
// second column: "Drei" and "Vier" stand under "Eins" and "Zwei", as the
// author laid them out ("Vier" had no width and stood right of the table,
// a letter a line; LibreOffice loses it). Saved as RTF, the row has a
// boundary for each cell and reads back the same.
TEST_F(PeerPages, ACellMergedDownOverTwoColumnsKeepsTheRowsOtherCells) {
    const QString source = Looks("vmerge-block-fewer-cellx.rtf");
    const QString saved = Root() + QStringLiteral("/out/vmerge-block-fewer-cellx-saved.rtf");
    for (const QString& file : {source, saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const struct {
            const char* upper;
            const char* lower;
        } cases[] = {{"Eins", "Drei"}, {"Zwei", "Vier"}, {"Eins", "Sieben"}, {"Zwei", "Acht"}};
        for (const auto& c : cases) {
            const auto upper = FindPdfWord(words, QLatin1String(c.upper));
            const auto lower = FindPdfWord(words, QLatin1String(c.lower));
            ASSERT_TRUE(upper && lower) << c.lower << PdfText(pdf).toStdString();
            EXPECT_NEAR(lower->XMin, upper->XMin, 0.5) << c.lower;
        }
        const auto drei = FindPdfWord(words, QStringLiteral("Drei"));
        const auto vier = FindPdfWord(words, QStringLiteral("Vier"));
        EXPECT_NEAR(vier->YMax, drei->YMax, 0.5);
        if (file == source) {
            SaveAs(saved);
            const auto rows = RtfRows(ReadFile(saved));
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[1].size(), 4u);
            EXPECT_EQ(rows[1].back().Right, rows[0].back().Right);
        }
    }
}

// A row of two cells on one boundary above a row whose first cell is
// merged with the cell above: the cells without widths of their own stand
// where they stood when the program's RTF of the document (written before
// a layout gave them widths, as cells of automatic width) is opened again,
// and when the document is saved and opened again. (The program's RTF gave
// them the writer's default width, half an inch each; the merged cell was
// split at their edges and "Unten" stood on the first row's line.)
TEST_F(PeerPages, CellsWithoutWidthsStandAsTheyStoodWhenOpenedAgain) {
    const QString source = Looks("cells-without-widths-above-merge.rtf");
    const QString own = Looks("cells-of-automatic-width-own.rtf");
    const QString saved =
        Root() + QStringLiteral("/out/cells-without-widths-above-merge-saved.rtf");
    std::optional<double> rechts, unten;
    for (const QString& file : {source, own, saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const auto links = FindPdfWord(words, QStringLiteral("Links"));
        const auto right = FindPdfWord(words, QStringLiteral("Rechts"));
        const auto below = FindPdfWord(words, QStringLiteral("Unten"));
        ASSERT_TRUE(links && right && below) << PdfText(pdf).toStdString();
        EXPECT_GT(below->YMin, right->YMax - 1.0);
        if (file == source) {
            rechts = right->XMin - links->XMin;
            unten = below->XMin - links->XMin;
            EXPECT_GT(*rechts, 36.0);
            SaveAs(saved);
        } else {
            EXPECT_NEAR(right->XMin - links->XMin, *rechts, 0.5);
            EXPECT_NEAR(below->XMin - links->XMin, *unten, 0.5);
        }
    }
}

// LibreOffice's HTML writes a size between HTML's seven as
// <font size="4" style="font-size: 16pt">: the style text wins, as in
// browsers, so "groß" (bold) is 31.7 points wide as LibreOffice draws it
// at 16 points (27.8 at the 14 of "size"). The words beside it keep 12.
TEST_F(PeerPages, AFontTagsStyleWinsOverItsSize) {
    const QString pdf = OpenAndExport(PeerLooks("text-tabs-spacing.html"));
    const auto words = PdfWords(pdf);
    const auto big = FindPdfWord(words, QStringLiteral("groß"));
    const auto red = FindPdfWord(words, QStringLiteral("rot,"));
    ASSERT_TRUE(big && red) << PdfText(pdf).toStdString();
    EXPECT_NEAR(big->XMax - big->XMin, 31.7, 0.8);
    EXPECT_NEAR(red->XMax - red->XMin, 16.3, 0.5);
}

// A definition list stands one line (12 pt, the page's text size) apart from
// the preformatted text above it and the paragraph below it, its items one
// under another as the other lines are. LibreOffice's rendering of the same
// file: 37.8 pt from the second preformatted line to the first term, 14.1 pt
// more below the last description than between the items.
TEST_F(PeerPages, ADefinitionListStandsApartFromTheTextAroundIt) {
    const QString pdf = OpenAndExport(PeerLooks("html-blocks.html"));
    const auto words = PdfWords(pdf);
    const auto second = FindPdfWord(words, QStringLiteral("solange"));
    const auto term = FindPdfWord(words, QStringLiteral("Variable"));
    const auto value = FindPdfWord(words, QStringLiteral("Wert."));
    const auto next = FindPdfWord(words, QStringLiteral("Schleife"));
    const auto last = FindPdfWord(words, QStringLiteral("wird."));
    const auto after = FindPdfWord(words, QStringLiteral("Der"));
    ASSERT_TRUE(second && term && value && next && last && after) << PdfText(pdf).toStdString();
    const double between = next->YMin - value->YMin;
    EXPECT_NEAR(between, 13.8, 0.5);
    EXPECT_NEAR(term->YMin - second->YMin, 34.5, 1.0);
    EXPECT_NEAR(after->YMin - last->YMin - between, 12.0, 0.5);
}

// Backgrounds of paragraphs and cells in the colour the file gives them,
// at the share its shading says (the screen takes it so): LibreOffice's
// HTML says "background" (full strength; a paragraph's fills its box also
// right of the text's end, where only the characters had it), RTF's
// "shading" and "clshdng" give a percentage of the colour on white. The
// exported page had 39 % of each (a percentage read as a share of 255):
// pale yellow for "#ffff00".
TEST_F(PeerPages, ABackgroundHasTheColourAndShareTheFileGives) {
    const struct {
        QString file;
        const char* word;
        double dx; // from the word's right end
        QColor colour;
    } cases[] = {
        {PeerLooks("paragraph-boxes.html"), "bleiben.", 40, QColor(0xff, 0xf2, 0xcc)},
        {PeerLooks("vmerge-uneven-rows.html"), "Kunst", 20, QColor(0xff, 0xff, 0x00)},
        {PeerLooks("merged-cells.html"), "Hoch", 20, QColor(0xff, 0xff, 0x00)},
        {Looks("shading-percent.rtf"), "gelb.", 20, QColor(0xff, 0xff, 0x80)},
        {Looks("shading-percent.rtf"), "Blau", 20, QColor(0xbf, 0xbf, 0xff)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " " + c.word);
        const QString pdf = OpenAndExport(c.file);
        const auto word = FindPdfWord(PdfWords(pdf), QLatin1String(c.word));
        ASSERT_TRUE(word.has_value()) << PdfText(pdf).toStdString();
        const QImage page = RenderFirstPage(pdf);
        ASSERT_FALSE(page.isNull());
        const QColor got =
            page.pixelColor(int(word->XMax + c.dx), int((word->YMin + word->YMax) / 2));
        EXPECT_NEAR(got.red(), c.colour.red(), 4) << got.name().toStdString();
        EXPECT_NEAR(got.green(), c.colour.green(), 4) << got.name().toStdString();
        EXPECT_NEAR(got.blue(), c.colour.blue(), 4) << got.name().toStdString();
    }
}

// A paragraph's background colours its lines, not the space before and
// after it (HTML's margins, RTF's "sb" and "sa"), as browsers and
// LibreOffice draw it; between two paragraphs of the same background the
// space is coloured too. The space stood yellow half an inch above and
// below "Gelb.".
TEST_F(PeerPages, AParagraphsBackgroundLeavesItsSpacingWhite) {
    const QString pdf = OpenAndExport(Looks("background-spacing.html"));
    const auto words = PdfWords(pdf);
    const auto yellow = FindPdfWord(words, QStringLiteral("Gelb."));
    const auto first = FindPdfWord(words, QStringLiteral("Erster."));
    const auto second = FindPdfWord(words, QStringLiteral("Zweiter."));
    ASSERT_TRUE(yellow && first && second) << PdfText(pdf).toStdString();
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    auto isYellow = [&](double x, double y) {
        const QColor c = page.pixelColor(int(x), int(y));
        return c.red() > 240 && c.green() > 240 && c.blue() < 40;
    };
    const double x = yellow->XMax + 30;
    EXPECT_TRUE(isYellow(x, (yellow->YMin + yellow->YMax) / 2));
    // A quarter inch (18 points) above the line and below it: the margins.
    EXPECT_FALSE(isYellow(x, yellow->YMin - 18));
    EXPECT_FALSE(isYellow(x, yellow->YMax + 18));
    // Between the two yellow paragraphs, and below the second.
    EXPECT_TRUE(isYellow(x, (first->YMax + second->YMin) / 2));
    EXPECT_FALSE(isYellow(x, second->YMax + 18));
}

namespace {

// Two colours alike within the smoothing of a rendered page.
bool NearColour(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 &&
           std::abs(qBlue(a) - qBlue(b)) <= 4;
}

// The orange of the frames in paragraph-boxes ("#ff8000", smoothed at its edges).
bool FrameOrange(QRgb c) {
    return qRed(c) > 230 && qGreen(c) > 100 && qGreen(c) < 160 && qBlue(c) < 40;
}

} // namespace

// A boxed paragraph's shading on the printed page stays inside its frame,
// as LibreOffice draws it: it reached a point below the frame's bottom line.
TEST_F(PeerPages, APrintedBoxesShadingStaysInsideItsFrame) {
    for (const char* name : {"paragraph-boxes.html", "paragraph-boxes.rtf"}) {
        SCOPED_TRACE(name);
        const QString pdf = OpenAndExport(PeerLooks(name));
        const QImage page = RenderFirstPage(pdf, 144).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        // Every shaded dot lies between a frame's sides on a row that
        // crosses the frame, below its top line and above its bottom line.
        int inside = 0, outside = 0, firstOutside = -1;
        for (int y = 0; y < page.height(); ++y) {
            int left = -1, right = -1;
            for (int x = 0; x < page.width(); ++x) {
                if (!FrameOrange(page.pixel(x, y))) continue;
                if (left < 0) left = x;
                right = x;
            }
            for (int x = 0; x < page.width(); ++x) {
                if (!NearColour(page.pixel(x, y), qRgb(0xff, 0xf2, 0xcc))) continue;
                if (left >= 0 && x > left && x < right) {
                    ++inside;
                } else {
                    if (firstOutside < 0) firstOutside = y;
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 4000);
        EXPECT_EQ(outside, 0) << "first at " << firstOutside / 2.0 << " pt";
    }
}

// The shading of boxed paragraphs and of cells as the window shows it, the
// same as on the printed page: a boxed paragraph's inside its frame only,
// not over the space before and after the box nor beside it (the screen
// filled each of its lines from edge to edge), and a cell's at the share
// it gives (25 % of blue showed as 44 %: the cell and its text were each
// given the share over the other).
TEST_F(PeerPages, TheWindowShadesAsThePrintedPageDoes) {
    for (const char* name : {"paragraph-boxes.html", "paragraph-boxes.rtf"}) {
        SCOPED_TRACE(name);
        OpenAndExport(PeerLooks(name));
        PumpEvents();
        const QImage shown = Editor()->GrabViewport().convertToFormat(QImage::Format_RGB32);
        shown.save(QStringLiteral("/tmp/mw_png/screen-") + QLatin1String(name) +
                   QStringLiteral(".png"));
        // Where the frames' orange stands.
        QRect frames, shading;
        int outside = 0, inside = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (FrameOrange(shown.pixel(x, y))) frames |= QRect(x, y, 1, 1);
        ASSERT_FALSE(frames.isEmpty());
        // Every shaded pixel lies inside a frame: between its sides on a row
        // that crosses it, nowhere else.
        for (int y = 0; y < shown.height(); ++y) {
            int left = -1, right = -1;
            for (int x = frames.left(); x <= frames.right(); ++x) {
                if (!FrameOrange(shown.pixel(x, y))) continue;
                if (left < 0) left = x;
                right = x;
            }
            for (int x = 0; x < shown.width(); ++x) {
                if (!NearColour(shown.pixel(x, y), qRgb(0xff, 0xf2, 0xcc))) continue;
                shading |= QRect(x, y, 1, 1);
                if (left >= 0 && x > left && x < right)
                    ++inside;
                else
                    ++outside;
            }
        }
        EXPECT_GT(inside, 1000);
        EXPECT_EQ(outside, 0) << "shading " << shading.x() << "," << shading.y() << " "
                              << shading.width() << "x" << shading.height() << ", frames "
                              << frames.x() << "," << frames.y() << " " << frames.width() << "x"
                              << frames.height();
    }
    // The cell of 25 % blue: its pixels in one shade, a quarter of blue.
    OpenAndExport(Looks("shading-percent.rtf"));
    PumpEvents();
    const QImage shown = Editor()->GrabViewport().convertToFormat(QImage::Format_RGB32);
    shown.save(QStringLiteral("/tmp/mw_png/screen-shading-percent.png"));
    std::map<QRgb, int> blues;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            if (qBlue(c) == 0xff && qRed(c) == qGreen(c) && qRed(c) < 0xf0) ++blues[c & 0xffffff];
        }
    ASSERT_FALSE(blues.empty());
    const auto most = std::max_element(blues.begin(), blues.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_TRUE(NearColour(most->first, qRgb(0xbf, 0xbf, 0xff)))
        << QColor(most->first).name().toStdString();
}

// A line of German words in 12 pt Liberation Serif on a landscape page,
// the measure 13738 twips (686.9 pt): up to "und" the words are 687.4 pt
// long, so the line ends after "können" (as LibreOffice breaks it). The
// words were measured letter by letter in whole dots of 1/600 inch, "e" a
// dot too narrow every third time, and "und" still went on the line.
// Left and justified alike.
TEST_F(PeerPages, ALinesWordsAreAsLongAsTheFontMakesThem) {
    const QByteArray text =
        "Bitte melden Sie sich bis zum kommenden Freitag im Sekretariat der Schule, damit die "
        "Lehrkr\\u228\\'e4fte ihre Gespr\\u228\\'e4chszeiten gut planen k\\u246\\'f6nnen und "
        "niemand lange warten muss.";
    for (const QByteArray& align : {QByteArray("\\ql"), QByteArray("\\qj")}) {
        SCOPED_TRACE(align.toStdString());
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                               "\\paperw16838\\paperh11906\\landscape\\margl1417\\margr1683"
                               "\\margt850\\margb1134\n\\pard\\plain" +
                               align + "\\f0\\fs24\\kerning1 " + text + "\\par}";
        const QString file =
            Root() + QStringLiteral("/docs/line-measure-%1.rtf").arg(QLatin1String(align.mid(1)));
        WriteFile(file, rtf);
        const QString pdf = OpenAndExport(file);
        const auto words = PdfWords(pdf);
        const auto first = FindPdfWord(words, QStringLiteral("Bitte"));
        const auto last = FindPdfWord(words, QStringLiteral("k\u00f6nnen"));
        const auto next = FindPdfWord(words, QStringLiteral("und"));
        ASSERT_TRUE(first && last && next) << PdfText(pdf).toStdString();
        EXPECT_NEAR(last->YMin, first->YMin, 1);
        EXPECT_GT(next->YMin, first->YMin + 10);
        EXPECT_NEAR(next->XMin, first->XMin, 0.5);
    }
}

namespace {

// The page boxes of a PDF, in points: pdfinfo's "MediaBox" of every page.
std::vector<QSizeF> PdfMediaBoxes(const QString& pdf) {
    const TToolRun r = RunTool(QStringLiteral("pdfinfo"),
                               {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                                QStringLiteral("-l"), QStringLiteral("999"), pdf});
    static const QRegularExpression box(
        QStringLiteral("^Page\\s+\\d+\\s+MediaBox:\\s+([\\d.-]+)\\s+([\\d.-]+)\\s+([\\d.-]+)\\s+"
                       "([\\d.-]+)"),
        QRegularExpression::MultilineOption);
    std::vector<QSizeF> boxes;
    for (auto it = box.globalMatch(r.Output); it.hasNext();) {
        const auto m = it.next();
        boxes.emplace_back(m.captured(3).toDouble() - m.captured(1).toDouble(),
                           m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return boxes;
}

} // namespace

// The PDF's pages are the document's paper, as its sections give it in
// twips (A4 11906 x 16838 is 595.3 x 841.9 points), not the paper rounded
// to whole screen pixels (595.5 x 842.25), and what the page shows is not
// stretched onto it: rows of cells whose lines, paddings and borders the
// layout sets in its units (600 an inch) follow each other at whole units
// (a row of 167 units came out 167.1 units high, 20.05 points).
TEST_F(PeerPages, ThePdfsPagesAreTheDocumentsPaper) {
    const struct {
        const char* file;
        std::vector<QSize> paper; // twips, page by page
    } cases[] = {
        {"table-over-pages.rtf", {{11906, 16838}, {11906, 16838}}},
        {"pages-fields-landscape.rtf", {{11906, 16838}, {16838, 11906}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = OpenAndExport(PeerLooks(c.file));
        const std::vector<QSizeF> boxes = PdfMediaBoxes(pdf);
        ASSERT_EQ(boxes.size(), c.paper.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NEAR(boxes[i].width(), c.paper[i].width() / 20.0, 0.01) << "page " << i + 1;
            EXPECT_NEAR(boxes[i].height(), c.paper[i].height() / 20.0, 0.01) << "page " << i + 1;
        }
        if (QLatin1String(c.file) != QLatin1String("table-over-pages.rtf")) continue;
        std::vector<double> rows;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Page == 0 && w.Text == QStringLiteral("Schülerin")) rows.push_back(w.YMax);
        ASSERT_GT(rows.size(), 20u);
        for (size_t i = 1; i < rows.size(); ++i) {
            const double units = (rows[i] - rows[i - 1]) * 600.0 / 72.0;
            EXPECT_NEAR(units, std::round(units), 0.02) << "row " << i + 1;
        }
    }
}

// Saved as RTF through "Speichern unter", a web page keeps for other
// programs what the window shows of it: the lists nested in others stand
// at their depth there too, with the circle and the square of their level
// (another program showed every item as a first-level bullet), and the
// text of a cell after a table nested in it has no box of its own (another
// program drew one inside the cell's lines). Opened again, the RTF shows
// the same bullets and numbers.
TEST_F(PeerPages, AWebPagesRtfKeepsItsListLevelsAndCellBoxesForOtherPrograms) {
    struct Case {
        const char* name;
        // Lines of LibreOffice's text export of the saved RTF, indent kept.
        std::vector<QString> lines;
        // Words Kesto's PDF of the saved RTF shows.
        std::vector<QString> words;
        // The paragraph LibreOffice's XHTML export must show without a box.
        const char* unboxed;
    };
    const Case cases[] = {
        {"html-nested-lists.html",
         {QStringLiteral("    \u2022 Obst"), QStringLiteral("        \u25E6 \u00C4pfel"),
          QStringLiteral("            \u25AA Boskop"), QStringLiteral("        \u25E6 Birnen"),
          QStringLiteral("        a. Schulleitung"), QStringLiteral("            i. Rede"),
          QStringLiteral("        b. Elternbeirat"), QStringLiteral("    2. Auff\u00FChrung")},
         {QStringLiteral("\u25E6"), QStringLiteral("\u25AA"), QStringLiteral("i."),
          QStringLiteral("b.")},
         nullptr},
        {"grades-decimal-nested.html",
         {QStringLiteral("Anmeldung bis Freitag.")},
         {QStringLiteral("Anmeldung"), QStringLiteral("Chor")},
         "Anmeldung bis Freitag."},
    };
    const QString out = Root() + QStringLiteral("/lo-out");
    QDir().mkpath(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAndExport(PeerLooks(c.name));
        const QString saved =
            Root() + QStringLiteral("/out/saved-") + QFileInfo(c.name).completeBaseName() + ".rtf";
        SaveAs(saved);
        const QString pdf = OpenAndExport(saved);
        const auto words = PdfWords(pdf);
        for (const QString& w : c.words)
            EXPECT_TRUE(FindPdfWord(words, w)) << w.toStdString() << "\n"
                                               << PdfText(pdf).toStdString();
        // LibreOffice reads the saved RTF and writes its text and XHTML.
        const QString stem = out + QLatin1Char('/') + QFileInfo(saved).completeBaseName();
        for (const char* filter : {"txt:Text (encoded):UTF8", "html:XHTML Writer File:UTF8"})
            RunTool(QStringLiteral("soffice"),
                    {QStringLiteral("-env:UserInstallation=file://") + Root() +
                         QStringLiteral("/lo-profile"),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QLatin1String(filter), QStringLiteral("--outdir"), out, saved});
        const QString text = QString::fromUtf8(ReadFile(stem + QStringLiteral(".txt")));
        ASSERT_FALSE(text.isEmpty()) << "LibreOffice wrote no text";
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : c.lines)
            EXPECT_TRUE(lines.contains(line) || lines.contains(line + QLatin1Char('\r')))
                << line.toStdString() << "\n"
                << text.toStdString();
        if (!c.unboxed) continue;
        // The class of the paragraph and its rule: no border of its own.
        const QString xhtml = QString::fromUtf8(ReadFile(stem + QStringLiteral(".html")));
        const qsizetype at = xhtml.indexOf(QLatin1String(c.unboxed));
        ASSERT_GT(at, 0) << xhtml.toStdString();
        const qsizetype p = xhtml.lastIndexOf(QLatin1String("<p "), at);
        const auto cls =
            QRegularExpression(QStringLiteral("class=\"([^\"]+)\"")).match(xhtml.mid(p, at - p));
        ASSERT_TRUE(cls.hasMatch()) << xhtml.mid(p, at - p).toStdString();
        const auto rule =
            QRegularExpression(QStringLiteral("\\.%1\\s*\\{([^}]*)\\}").arg(cls.captured(1)))
                .match(xhtml);
        ASSERT_TRUE(rule.hasMatch()) << xhtml.toStdString();
        EXPECT_FALSE(rule.captured(1).contains(QLatin1String("-style:solid")))
            << rule.captured(1).toStdString();
    }
}

// A colleague's document saved by the program, in its own format or as RTF,
// and opened again the next day shows the same pages: every word on the
// same page at the same place (within half a point), in the same fonts.
// The first word of `after` that stands elsewhere than in `before` (more
// than half a point away, on another page or another word), empty when
// none did; both hold the same number of words.
std::string FirstMovedWord(const std::vector<TPdfWord>& before,
                           const std::vector<TPdfWord>& after) {
    size_t i = 0;
    while (i < before.size() && i < after.size() && before[i].Text == after[i].Text &&
           before[i].Page == after[i].Page && std::abs(before[i].XMin - after[i].XMin) <= 0.5 &&
           std::abs(before[i].YMax - after[i].YMax) <= 0.5)
        ++i;
    if (i >= before.size() || i >= after.size()) return {};
    const TPdfWord &a = before[i], &b = after[i];
    std::ostringstream out;
    out << "\"" << b.Text.toStdString() << "\" on page " << b.Page << " at " << b.XMin << ","
        << b.YMax << " instead of \"" << a.Text.toStdString() << "\" on page " << a.Page << " at "
        << a.XMin << "," << a.YMax;
    return out.str();
}

TEST_F(PeerPages, ADocumentSavedAndOpenedAgainLooksAsBefore) {
    const char* const files[] = {
        // Empty paragraphs of the page's source between its blocks.
        "columns.abiword.html",
        "letter-header-footer.abiword.html",
        // A heading style in the document's default font, based on a body
        // style in another.
        "heading-no-number.abiword.rtf",
        // A paragraph in spaced small capitals as a whole.
        "frame-beside-text.html",
        // Tables of one row whose cells take the width of their content.
        "html-blocks.pandoc.html",
        "tables-cell-padding.abiword.html",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const QString first = OpenAndExport(PeerLooks(name));
        const auto before = PdfWords(first);
        ASSERT_FALSE(before.empty());
        const std::string fonts = PdfFaceNames(first);
        // Saved in both formats one after the other, as a user may, then
        // each opened again.
        const QString stem = Root() + QStringLiteral("/out/again-") + QLatin1String(name);
        const QStringList saved = {stem + QStringLiteral(".kestodoc"),
                                   stem + QStringLiteral(".rtf")};
        for (const QString& file : saved)
            SaveAs(file);
        for (const QString& file : saved) {
            SCOPED_TRACE(file.toStdString());
            const QString pdf = OpenAndExport(file);
            const auto after = PdfWords(pdf);
            ASSERT_EQ(after.size(), before.size()) << PdfText(pdf).toStdString();
            EXPECT_EQ(PdfPages(pdf).size(), PdfPages(first).size());
            EXPECT_EQ(FirstMovedWord(before, after), "");
            EXPECT_EQ(PdfFaceNames(pdf), fonts);
        }
    }
}

// The font and size boxes show what the text at the caret is drawn in. In
// another program's file the body text often states no font of its own
// (RTF's plain text, a web page without fonts in its CSS) and a paragraph
// may hold its size itself. Before, the boxes showed "Arial" and 11 after
// opening, and stayed as they were while the arrow keys moved the caret.
TEST_F(PeerPages, TheFontBoxesShowWhatTheTextAtTheCaretIsDrawnIn) {
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        {"plain-text.rtf",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Liberation "
         "Sans;}}{\\stylesheet{\\s0\\snext0 Normal;}}\\pard\\plain\\s0\\f0\\fs24 Erste "
         "Zeile\\par\\pard\\plain\\s0\\f0\\fs24\\par\\pard\\plain\\s0\\f1\\fs28 Zweite "
         "Zeile\\par}"},
        {"plain-text.html",
         "<html><body><p>Erste Zeile</p><p></p><p style=\"font-family:'Liberation Sans'; "
         "font-size:14pt\">Zweite Zeile</p></body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Root() + QStringLiteral("/out/") + QLatin1String(c.name);
        WriteFile(file, c.text);
        const auto opened = PdfWords(OpenAndExport(file));
        QApplication::setActiveWindow(Window.get());
        Editor()->SetFocus();
        PumpEvents();
        TWPToolbar* bar = Window->WPToolBar();
        ASSERT_TRUE(bar && bar->GetFontBox() && bar->GetSizeBox());
        const auto boxes = [bar] {
            return (bar->GetFontBox()->currentText() + QLatin1Char('/') +
                    bar->GetSizeBox()->currentText().trimmed())
                .toStdString();
        };
        const auto key = [this](int k) {
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
            QCoreApplication::sendEvent(Editor(), &e);
            PumpEvents();
        };
        EXPECT_EQ(boxes(), "Times New Roman/12");
        key(Qt::Key_Down);
        EXPECT_EQ(boxes(), "Times New Roman/12");
        key(Qt::Key_Down);
        EXPECT_EQ(Editor()->TextCursor()->active_paragraph->Text(), QStringLiteral("Zweite Zeile"));
        EXPECT_EQ(boxes(), "Liberation Sans/14");
        Grab(QStringLiteral("font-boxes-") + QLatin1String(c.name));
        key(Qt::Key_Right);
        EXPECT_EQ(boxes(), "Liberation Sans/14");
        key(Qt::Key_Up);
        EXPECT_EQ(boxes(), "Times New Roman/12");
        // What is typed on the empty line is drawn as the boxes say: as
        // high as the first line's letters.
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        QCoreApplication::sendEvent(Editor(), &x);
        PumpEvents();
        EXPECT_EQ(boxes(), "Times New Roman/12");
        const QString typed = Root() + QStringLiteral("/out/typed.pdf");
        Window->ExportPDF(typed);
        const auto words = PdfWords(typed);
        const auto first = FindPdfWord(opened, QStringLiteral("Erste"));
        const auto mark = FindPdfWord(words, QStringLiteral("X"));
        ASSERT_TRUE(first && mark);
        EXPECT_NEAR(mark->YMax - mark->YMin, first->YMax - first->YMin, 0.2);
    }
}

// The looks check's letter of how lines are built and broken, LibreOffice's
// RTF and HTML of it, each word where LibreOffice places it in the same
// file: a soft hyphen breaks its word where the file has it
// ("Krankenversicherungs-" / "karte,"; the line ended a letter later,
// "Krankenversicherungsk-" / "arte,"), and a no-break space keeps "14 Uhr"
// together at the start of the next line ("14" stayed at the end of the
// line before). A no-break hyphen keeps "Lindenhof-Grundschule" on one
// line in the font of its letters (the RTF broke the line after the
// hyphen; the web page drew the hyphen in another font, three words in
// the PDF).
TEST_F(PeerPages, ALettersLinesBreakAtSoftHyphensAndNotAtNoBreakSpaces) {
    for (const char* name : {"text-lines-breaks.rtf", "text-lines-breaks.html"}) {
        SCOPED_TRACE(name);
        // A web page as the looks check has LibreOffice read it.
        const QString filter = QString::fromLatin1(name).endsWith(QLatin1String(".html"))
                                   ? QStringLiteral("HTML (StarWriter)")
                                   : QString();
        const QString dir = Root() + QStringLiteral("/lines/");
        QDir().mkpath(dir);
        const QString file = dir + QLatin1String(name);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(PeerLooks(name), file));
        // The no-break hyphen keeps "Lindenhof-Grundschule" whole on its
        // line, drawn with the font's own hyphen: one word of the PDF.
        const auto words = ExpectWordsWhereThePeerHasThem(
            file,
            {"Krankenversicherungs-", "karte,", "kosten", "14", "Kosten", "Lindenhof-Grundschule"},
            true, filter);
        // Both halves of each broken word, the hyphen at the first.
        for (const char* half : {"Krankenversicherungs-", "karte,", "kosten"})
            EXPECT_TRUE(FindPdfWord(words, QLatin1String(half))) << half;
        const auto fourteen = FindPdfWord(words, QStringLiteral("14"));
        const auto uhr = FindPdfWord(words, QStringLiteral("zur\u00fcck."));
        ASSERT_TRUE(fourteen && uhr);
        EXPECT_NEAR(fourteen->YMax, uhr->YMax, 1.0);
    }
}

// The letter's no-break hyphen saved through the window: as RTF's own
// no-break hyphen, which LibreOffice keeps whole on its line, and in a text
// file (cp1252) as the hyphen it is drawn as. Before, the RTF held the
// character's number with "?" for readers without Unicode, and the text
// file a "?" in the word.
TEST_F(PeerPages, ALettersNoBreakHyphenIsSavedAsAHyphen) {
    OpenAndExport(PeerLooks("text-lines-breaks.rtf"));
    const QString rtf = Root() + QStringLiteral("/out/no-break-hyphen-saved.rtf");
    SaveAs(rtf);
    QFile savedRtf(rtf);
    ASSERT_TRUE(savedRtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(savedRtf.readAll().contains("Lindenhof\\_Grundschule"));
    const QString peer = PeerPdf(rtf);
    ASSERT_FALSE(peer.isEmpty());
    EXPECT_TRUE(FindPdfWord(PdfWords(peer), QStringLiteral("Lindenhof-Grundschule")));
    const QString txt = Root() + QStringLiteral("/out/no-break-hyphen-saved.txt");
    SaveAs(txt);
    QFile savedTxt(txt);
    ASSERT_TRUE(savedTxt.open(QIODevice::ReadOnly));
    const QByteArray text = savedTxt.readAll();
    EXPECT_TRUE(text.contains("die Lindenhof-Grundschule aus")) << text.toStdString();
}

// In the window a no-break hyphen parts words as the hyphen does: Ctrl+Right
// steps from "Lindenhof" to "Grundschule" in both spellings (it stepped over
// the whole "Lindenhof-Grundschule" where the file had the no-break hyphen).
TEST_F(PeerPages, ANoBreakHyphenPartsWordsInTheWindowAsAHyphenDoes) {
    std::vector<int32_t> steps;
    for (const char* hyphen : {"-", "\\_"}) {
        SCOPED_TRACE(hyphen);
        const QString file =
            Root() + QStringLiteral("/out/word-steps-%1.rtf").arg(steps.empty() ? 1 : 2);
        WriteFile(file,
                  kA4Rtf + "\\pard\\plain\\fs24 Lindenhof" + hyphen + "Grundschule Kassel\\par}");
        OpenAndExport(file);
        QApplication::setActiveWindow(Window.get());
        Editor()->SetFocus();
        PumpEvents();
        ASSERT_EQ(Editor()->TextCursor()->active_posinpar, 0);
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
        QCoreApplication::sendEvent(Editor(), &e);
        PumpEvents();
        steps.push_back(Editor()->TextCursor()->active_posinpar);
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_GT(steps[0], 0);
    EXPECT_LT(steps[0], 11);
    EXPECT_EQ(steps[1], steps[0]);
}

// LibreOffice's HTML marks a highlighted word with the short form on its
// span (<span style="background: #ffff00">); the window exported the word
// without its yellow.
TEST_F(PeerPages, AHighlightedWordOfAWebPageKeepsItsColour) {
    const QString dir = Root() + QStringLiteral("/marked/");
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("text-lines-breaks.html");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(PeerLooks("text-lines-breaks.html"), file));
    const QString pdf = OpenAndExport(file);
    const auto word = FindPdfWord(PdfWords(pdf), QStringLiteral("markiertes"));
    ASSERT_TRUE(word.has_value()) << PdfText(pdf).toStdString();
    // The word's page at 72 dots per inch: a dot is a point.
    const QImage image = RenderPage(pdf, word->Page + 1);
    ASSERT_FALSE(image.isNull());
    int yellow = 0, all = 0;
    for (int y = int(word->YMin); y < int(word->YMax); ++y)
        for (int x = int(word->XMin); x < int(word->XMax); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() > 200 && c.green() > 200 && c.blue() < 80) ++yellow;
        }
    ASSERT_GT(all, 0);
    // Most of the word's box is yellow, around its letters.
    EXPECT_GT(yellow * 2, all) << yellow << " of " << all;
}

// A school office's page of tables ("table-borders-heights.rtf", as
// LibreOffice writes it): the list of clubs stands 2 cm right of the
// margin ("trleft" 1134) with two columns of 6 cm ("cellx" 4535 and 7937).
// Its lines stand at the margin + 2, 8 and 14 cm as LibreOffice draws them
// (the second column was cut to 4 cm, and "Mittwoch, 8. Stunde" broke into
// two lines), and the text of the second column stays on one line.
TEST_F(PeerPages, AnIndentedTableKeepsTheWidthsOfItsColumns) {
    const QString pdf = OpenAndExport(PeerLooks("table-borders-heights.rtf"));
    const auto words = PdfWords(pdf);
    const auto margin = FindPdfWord(words, QStringLiteral("Arbeitsgemeinschaften"));
    const auto first = FindPdfWord(words, QStringLiteral("Schulchor"));
    const auto day = FindPdfWord(words, QStringLiteral("Mittwoch,"));
    ASSERT_TRUE(margin && first && day) << PdfText(pdf).toStdString();
    std::optional<TPdfWord> hour;
    for (const TPdfWord& w : words)
        if (w.Text == QStringLiteral("Stunde") && w.YMin > first->YMin) hour = w;
    ASSERT_TRUE(hour.has_value());
    EXPECT_NEAR(hour->YMax, day->YMax, 0.5) << "\"Stunde\" broke onto a line of its own";
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    const int y = int((first->YMin + first->YMax) / 2) + 1;
    const std::vector<int> found = LinesBesideTheWords(page, words, y);
    const double cm = 72.0 / 2.54;
    ASSERT_EQ(found.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(found[i] - margin->XMin, (2.0 + 6.0 * double(i)) * cm, 1.5) << "line " << i;
}

// LibreOffice writes a table of two rows with two rows without cells
// between them ("<tr></tr>", "table-borders-heights.html"). Saved as RTF
// through "Speichern unter" and opened again, the page shows the second
// row as before: "Mittagspause" beside "Herr Wagner" where it stood (the
// empty rows came back as two empty lines above it in its cell).
TEST_F(PeerPages, AWebPagesRowsWithoutCellsAddNoLinesWhenSavedAsRtf) {
    const QString first = OpenAndExport(PeerLooks("table-borders-heights.html"));
    const QString saved = Root() + QStringLiteral("/out/empty-rows-saved.rtf");
    SaveAs(saved);
    const QString again = OpenAndExport(saved);
    const auto before = PdfWords(first);
    const auto after = PdfWords(again);
    for (const char* word : {"Mittagspause", "Wagner"}) {
        const auto a = FindPdfWord(before, QLatin1String(word));
        const auto b = FindPdfWord(after, QLatin1String(word));
        ASSERT_TRUE(a && b) << word << PdfText(again).toStdString();
        EXPECT_EQ(b->Page, a->Page) << word;
        EXPECT_NEAR(b->YMax, a->YMax, 0.5) << word;
        EXPECT_NEAR(b->XMin, a->XMin, 0.5) << word;
    }
    // The rows meet at one red line as thick as the table's top line (the
    // empty rows between them gave each row a line of its own).
    const auto cell = FindPdfWord(before, QStringLiteral("Mittagspause"));
    const QImage page = RenderFirstPage(first, 288);
    ASSERT_FALSE(page.isNull());
    const int x = int((cell->XMin - 2.0) * 4.0);
    std::vector<int> reds; // the heights of the red runs down the column
    bool inRed = false;
    for (int y = 0; y < int(cell->YMax * 4.0); ++y) {
        const QRgb c = page.pixel(x, y);
        const bool red = qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
        if (red && !inRed) reds.push_back(0);
        if (red) ++reds.back();
        inRed = red;
    }
    ASSERT_EQ(reds.size(), 2u);
    EXPECT_LE(reds[1], reds[0] + 1) << "top line " << reds[0] << ", between the rows " << reds[1];
}

// LibreOffice writes a table standing right as "<div align=right><table
// width=302>" ("table-borders-heights.html"): the list of books stands at
// the right margin, as LibreOffice and browsers draw it (it stood at the
// left margin), each of its two columns half of its 302 pixels.
TEST_F(PeerPages, ATableInARightAlignedBlockStandsAtTheRightMargin) {
    const QString pdf = OpenAndExport(PeerLooks("table-borders-heights.html"));
    const auto words = PdfWords(pdf);
    const auto margin = FindPdfWord(words, QStringLiteral("Die"));
    const auto first = FindPdfWord(words, QStringLiteral("Deutsch"));
    const auto second = FindPdfWord(words, QStringLiteral("Lesebuch"));
    const auto pages = PdfPages(pdf);
    ASSERT_TRUE(margin && first && second && !pages.empty()) << PdfText(pdf).toStdString();
    ASSERT_EQ(first->Page, 0);
    const QImage page = RenderFirstPage(pdf);
    ASSERT_FALSE(page.isNull());
    const int y = int((first->YMin + first->YMax) / 2) + 1;
    const std::vector<int> found = LinesBesideTheWords(page, words, y);
    ASSERT_EQ(found.size(), 3u);
    // The page's margins are equal (0.79 inches).
    const double right = pages[0].Width - margin->XMin;
    const double column = 302 * 0.75 / 2;
    EXPECT_NEAR(found[2], right, 2.0);
    EXPECT_NEAR(found[1], right - column, 2.0);
    EXPECT_NEAR(found[0], right - 2 * column, 2.0);
    EXPECT_GT(first->XMin, found[0]);
    EXPECT_GT(second->XMin, found[1]);
}

// LibreOffice's text pasted into a new document (Ctrl+V, the RTF it puts
// on the clipboard): the heading that lands in the new document's empty
// first line stays a heading, drawn as the file draws it, and what is typed
// after the pasted text looks like it. Before, the heading lost its style
// and came out in the new document's 11 pt plain text, and so did the
// letters typed after the paste.
TEST_F(PeerPages, AHeadingPastedIntoANewDocumentStaysAHeading) {
    const QString file = PeerLooks("headings.rtf");
    const auto opened = PdfWords(OpenAndExport(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Window.reset();
    Open();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/rtf"), f.readAll());
    QApplication::clipboard()->setMimeData(mime);
    QApplication::setActiveWindow(Window.get());
    Editor()->SetFocus();
    PumpEvents();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(Editor(), &paste);
    PumpEvents();
    // What is typed next goes on in the text it follows, and the boxes say
    // so (before: the new document's "Arial" at 11 pt).
    TWPToolbar* bar = Window->WPToolBar();
    EXPECT_EQ(bar->GetFontBox()->currentText(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(bar->GetSizeBox()->currentText().trimmed(), QStringLiteral("12"));
    for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Y, "Y"}}) {
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, QLatin1String(text));
        QCoreApplication::sendEvent(Editor(), &typed);
        PumpEvents();
    }
    const QString pdf = Root() + QStringLiteral("/out/pasted.pdf");
    Window->ExportPDF(pdf);
    Grab(QStringLiteral("pasted-heading"));
    const auto pasted = PdfWords(pdf);
    const auto line = FindPdfWord(opened, QStringLiteral("Liebe"));
    const auto y = FindPdfWord(pasted, QStringLiteral("Y"));
    ASSERT_TRUE(line && y);
    EXPECT_NEAR(y->YMax - y->YMin, line->YMax - line->YMin, 0.2);
    for (const char* word : {"Elternbrief", "Liebe", "Abfahrt", "Bus:"}) {
        SCOPED_TRACE(word);
        const auto mine = FindPdfWord(pasted, QLatin1String(word));
        const auto theirs = FindPdfWord(opened, QLatin1String(word));
        ASSERT_TRUE(mine && theirs);
        EXPECT_NEAR(mine->YMax - mine->YMin, theirs->YMax - theirs->YMin, 0.2);
        EXPECT_NEAR(mine->XMax - mine->XMin, theirs->XMax - theirs->XMin, 0.3);
    }
}

// A teacher's worksheet from LibreOffice as RTF: its headings belong to an
// outline whose levels show no number ("levelnfc255", written because the
// sheet also has a numbered task list). They stand at the left margin with
// the body text, as LibreOffice draws them; each stood 2.5 points right of
// it, kept clear of a number that is not there. The tasks' numbers and
// their texts stay where they were.
TEST_F(PeerPages, HeadingsOfAnOutlineWithoutNumbersStandAtTheMargin) {
    const QString pdf = OpenAndExport(PeerLooks("worksheet.rtf"));
    const auto words = PdfWords(pdf);
    const auto body = FindPdfWord(words, QStringLiteral("Mathematik,"));
    ASSERT_TRUE(body) << PdfText(pdf).toStdString();
    // The page's left margin is 1134 twips.
    EXPECT_NEAR(body->XMin, 56.7, 0.3);
    int headings = 0;
    for (const TPdfWord& w : words) {
        if (w.Text != QLatin1String("Teil") && w.Text != QStringLiteral("Lückentext") &&
            w.Text != QLatin1String("Ankreuzaufgabe") && w.Text != QLatin1String("Bewertung"))
            continue;
        // The points table names tasks too, in its cells 1.2 points in;
        // the framed task has a "Teil" within its lines.
        if (w.YMin > 600 || w.XMin > 100) continue;
        ++headings;
        EXPECT_NEAR(w.XMin, body->XMin, 0.3) << w.Text.toStdString() << " at " << w.YMax;
    }
    EXPECT_EQ(headings, 5);
    // "1." at the margin, its text at the hanging indent of 425 twips.
    const auto number = FindPdfWord(words, QStringLiteral("1."));
    const auto task = FindPdfWord(words, QStringLiteral("Kürze"));
    ASSERT_TRUE(number && task);
    EXPECT_NEAR(number->XMin, 56.7, 0.3);
    EXPECT_NEAR(task->XMin, 56.7 + 21.25, 0.5);
}

// The worksheet's footnote as LibreOffice writes it in HTML: its paragraph
// hangs its first line by 0.2 inch ("margin-left: 0.2in; text-indent:
// -0.2in"). The number stands at the page's left margin (0.79 inch), the
// text at the indent, as LibreOffice draws the note; it stood right after
// the number ("1Tipp:") at the margin, its further lines not indented.
// Saved as RTF and opened again, the note stands as it stood.
TEST_F(PeerPages, ANoteInAHangingParagraphHasItsTextAtTheIndent) {
    const QString saved = Root() + QStringLiteral("/out/worksheet-html-saved.rtf");
    const double margin = 0.79 * 72;
    for (const QString& file : {PeerLooks("worksheet.html"), saved}) {
        SCOPED_TRACE(file.toStdString());
        const QString pdf = OpenAndExport(file);
        if (file != saved) SaveAs(saved);
        const auto words = PdfWords(pdf);
        const auto text = FindPdfWord(words, QStringLiteral("Tipp:"));
        ASSERT_TRUE(text) << PdfText(pdf).toStdString();
        EXPECT_NEAR(text->XMin, margin + 0.2 * 72, 0.5);
        // The note's number: the word just left of the text on its line.
        const TPdfWord* number = nullptr;
        for (const TPdfWord& w : words)
            if (w.Page == text->Page && std::abs(w.YMax - text->YMax) < 3 && w.XMax <= text->XMin &&
                (!number || w.XMin > number->XMin))
                number = &w;
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->Text, QStringLiteral("1"));
        EXPECT_NEAR(number->XMin, margin, 0.5);
        // The note at the foot of the page of the points table, below it.
        const auto table = FindPdfWord(words, QStringLiteral("Aufgabe"));
        ASSERT_TRUE(table);
        EXPECT_EQ(text->Page, table->Page);
        EXPECT_GT(text->YMin, table->YMax);
    }
}

// The line above the footnotes of the worksheet is a quarter of the text
// width long (481.9 points between margins of 1134 twips), as LibreOffice
// draws it for its RTF and HTML alike, and stands a millimetre above the
// note's line (its glyphs' top 2.7 points below the line); it was a third
// long and half as far again above the note.
TEST_F(PeerPages, TheLineAboveTheFootnotesStandsAsLibreOfficeDrawsIt) {
    for (const char* name : {"worksheet.rtf", "worksheet.html"}) {
        SCOPED_TRACE(name);
        const QString pdf = OpenAndExport(PeerLooks(name));
        const auto words = PdfWords(pdf);
        const auto note = FindPdfWord(words, QStringLiteral("Tipp:"));
        ASSERT_TRUE(note) << PdfText(pdf).toStdString();
        // Four dots a point.
        const QImage page = RenderFirstPage(pdf, 288);
        ASSERT_FALSE(page.isNull());
        // The first row of dark pixels above the note, at the left margin
        // of the text (56.7 or 56.9 points), and how far it reaches.
        int length = 0, row = 0;
        for (int y = int(note->YMin * 4) - 1; y > int(note->YMin * 4) - 80 && length == 0; --y) {
            const int x = 57 * 4;
            while (x + length < page.width() && qGray(page.pixel(x + length, y)) <= 128)
                ++length;
            row = y;
        }
        EXPECT_NEAR(note->YMin - (row + 1) / 4.0, 2.7, 0.5);
        const double textWidth = 595.3 - 2 * 56.7;
        EXPECT_NEAR(length / 4.0, textWidth / 4, 1.0);
    }
}

// The worksheet from LibreOffice's RTF, saved as RTF and opened in
// LibreOffice again: the third task's number keeps the size of its text
// (12 points), and the footnote's text stands at the hanging indent of its
// paragraph (283 twips, 71 points from the page's edge) as before. The
// note's mark in the text had taken the size of the note's text (10
// points), which was written before the paragraph's end, where LibreOffice
// took it for the size of the number "3."; the tab after the note's number
// was written as a character code, which LibreOffice takes for a tab to
// the next tab stop beyond the indent (92 points).
TEST_F(PeerPages, AWorksheetSavedAsRtfKeepsItsNumbersAndNoteForLibreOffice) {
    OpenAndExport(PeerLooks("worksheet.rtf"));
    const QString saved = Root() + QStringLiteral("/out/worksheet-saved.rtf");
    SaveAs(saved);
    const QString peer = PeerPdf(saved);
    ASSERT_FALSE(peer.isEmpty());
    const auto words = PdfWords(peer);
    const auto number = FindPdfWord(words, QStringLiteral("3."));
    const auto task = FindPdfWord(words, QStringLiteral("Ordne"));
    const auto note = FindPdfWord(words, QStringLiteral("Tipp:"));
    ASSERT_TRUE(number && task && note) << PdfText(peer).toStdString();
    EXPECT_NEAR((number->YMax - number->YMin) / (task->YMax - task->YMin), 1.0, 0.03);
    EXPECT_NEAR(note->XMin, 56.7 + 14.15, 1.0);
}

// The worksheet from LibreOffice's HTML, saved as RTF and opened in
// LibreOffice: the items of the second task count from "a." again, as they
// do in the window. Their list started again by a start number only, which
// LibreOffice does not read for such lists: it counted on ("d." "e." "f.").
TEST_F(PeerPages, AWorksheetsItemsCountFromTheStartInItsRtfForLibreOffice) {
    OpenAndExport(PeerLooks("worksheet.html"));
    const QString saved = Root() + QStringLiteral("/out/worksheet-html-saved-lists.rtf");
    SaveAs(saved);
    const QString peer = PeerPdf(saved);
    ASSERT_FALSE(peer.isEmpty());
    QStringList labels;
    for (const TPdfWord& w : PdfWords(peer))
        if (w.Text.size() == 2 && w.Text[0].isLower() && w.Text[1] == QLatin1Char('.'))
            labels << w.Text;
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(), "a. b. c. a. b. c.");
}

// A letter with a header of its own on the first page, saved as a web page
// through the window and opened again: the page has the header of its
// first page (its letterhead where it has one, as LibreOffice writes its
// web page) on every page, and the body only its own text. The first
// page's header and the one of the even pages were written as the page's
// first paragraphs: their text came back as text of the letter.
TEST_F(PeerPages, AWebPageOfALetterKeepsItsHeadersOutOfTheText) {
    struct Case {
        const char* name;
        const char* parts;
        const char* header;  // on every page of the page opened again
        const char* leftOut; // nowhere in it
    };
    const Case cases[] = {
        {"first-and-all",
         "\\titlepg{\\headerf\\pard Titelkopf\\par}{\\header\\pard Kopfzeile\\par}", "Titelkopf",
         "Kopfzeile"},
        {"first-only", "\\titlepg{\\headerf\\pard Titelkopf\\par}{\\footerf\\pard Titelfuss\\par}",
         "Titelkopf", nullptr},
        {"left-and-right",
         "\\facingp{\\headerl\\pard Linkskopf\\par}{\\headerr\\pard Rechtskopf\\par}", "Rechtskopf",
         "Linkskopf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Root() + QStringLiteral("/out/letter-parts-%1.rtf").arg(c.name);
        WriteFile(file, kA4Rtf + c.parts +
                            "\\pard\\plain\\fs24 Brieftext eins\\par\\page Brieftext zwei\\par}");
        OpenAndExport(file);
        const QString saved = Root() + QStringLiteral("/out/letter-parts-%1.html").arg(c.name);
        SaveAs(saved);
        const auto words = PdfWords(OpenAndExport(saved));
        std::set<int> headerPages;
        for (const TPdfWord& w : words) {
            if (w.Text == QLatin1String(c.header)) headerPages.insert(w.Page);
            if (c.leftOut) EXPECT_NE(w.Text, QLatin1String(c.leftOut));
        }
        EXPECT_EQ(headerPages, (std::set<int>{0, 1}));
        const auto first = FindPdfWord(words, QStringLiteral("eins"));
        const auto second = FindPdfWord(words, QStringLiteral("zwei"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(second->Page, first->Page + 1);
        // The text starts where it starts on the second page: no page
        // part's text stands above it on the first.
        EXPECT_NEAR(first->YMin, second->YMin, 1.0);
    }
}

// A web page opened, changed nowhere and saved as a web page ("Speichern"
// writes by the file's extension) looks as it did when opened again.
TEST_F(PeerPages, AWebPageSavedAsAWebPageLooksAsBeforeWhenOpenedAgain) {
    const char* const files[] = {
        // The header and footer of every page came back as the first and
        // last paragraphs of the text.
        "letter-header-footer.html",
        // The room around a picture beside the text was lost.
        "pages-picture-left.html",
        "pictures-distance.html",
        // The paper size was lost: a row of a long table moved to the page
        // before.
        "table-over-pages.html",
        // The row under cells merged down: its last cell spanned the
        // columns of the merged cells besides its own.
        "merged-cells.html",
        "vmerge-uneven-rows.html",
        // A cell's height was lost: the row took the height of its text.
        "cells-aligned.html",
        // A list item's own room below was lost: the list grew longer.
        "lists.html",
        "html-nested-lists.html",
        // A list counting on from 3 counted from 1 again.
        "list-continued.html",
        // Spaced letters came back unspaced, a centred table at the left.
        "html-blocks.html",
        "frame-beside-text.html",
        // The notes' text was lost; a list after another of the same
        // numbering counted on from it.
        "pages-endnotes.html",
        "pages-endnotes.abiword.html",
        // The page saved puts its page break on a "div"; read again, the
        // break went to the paragraph before, which moved to the next page.
        "pages-endnotes.pandoc.html",
        // A blank in the text's plain font at the end of the footer made
        // its line of smaller print higher.
        "pages-fields-landscape.html",
        // Words in capitals came back in the letters they were typed in.
        "text-lines-breaks.html",
        // A note's number ran into the note's first word.
        "worksheet.html",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const QString first = OpenAndExport(PeerLooks(name));
        const auto before = PdfWords(first);
        ASSERT_FALSE(before.empty());
        const QString saved = Root() + QStringLiteral("/out/again-") + QLatin1String(name);
        SaveAs(saved);
        const QString pdf = OpenAndExport(saved);
        const auto after = PdfWords(pdf);
        EXPECT_EQ(after.size(), before.size()) << PdfText(pdf).toStdString();
        EXPECT_EQ(PdfPages(pdf).size(), PdfPages(first).size());
        EXPECT_EQ(FirstMovedWord(before, after), "");
    }
}

// LibreOffice's letterhead page (its footer a table of addresses) saved as
// RTF and opened again: every word stands where it stood. Kesto's RTF ends
// the footer with the table's last row; read again, the footer got the
// empty paragraph other programs put after such a table and stood higher.
TEST_F(PeerPages, AWebPagesFooterTableStaysInPlaceWhenSavedAsRtf) {
    const QString first = OpenAndExport(PeerLooks("letterhead-footer-table.html"));
    const auto before = PdfWords(first);
    ASSERT_TRUE(FindPdfWord(before, QStringLiteral("IBAN")).has_value());
    const QString saved = Root() + QStringLiteral("/out/again-letterhead-footer-table.rtf");
    SaveAs(saved);
    const QString pdf = OpenAndExport(saved);
    const auto after = PdfWords(pdf);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(FirstMovedWord(before, after), "");
}

// A letter whose heading style sets capitals, saved as a web page: opened
// again, the heading stood in the letters it was typed in.
TEST_F(PeerPages, AStyleInCapitalsKeepsThemSavedAsAWebPage) {
    const QString file = Root() + QStringLiteral("/docs/heading-in-capitals.rtf");
    WriteFile(file, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                    "{\\stylesheet{\\s0 Normal;}{\\s1\\caps\\b Titel;}}\n"
                    "\\pard\\plain\\s1 Wichtiger Hinweis\\par\n"
                    "\\pard\\plain\\s0 Bitte bis Freitag abgeben.\\par\n}");
    const auto capitals = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        return FindPdfWord(words, QStringLiteral("WICHTIGER")).has_value() &&
               FindPdfWord(words, QStringLiteral("HINWEIS")).has_value() &&
               FindPdfWord(words, QStringLiteral("Bitte")).has_value();
    };
    const QString first = OpenAndExport(file);
    ASSERT_TRUE(capitals(first)) << PdfText(first).toStdString();
    const QString saved = Root() + QStringLiteral("/out/heading-in-capitals.html");
    SaveAs(saved);
    const QString again = OpenAndExport(saved);
    EXPECT_TRUE(capitals(again)) << PdfText(again).toStdString();
}

// A reply slip opened from RTF and saved as a web page: the tab stops
// were lost, the dates and places after "Abfahrt:" and the others went to
// the default stops. (The lines the slip draws with its tabs' fill are
// lost: a web page has no form for them.)
TEST_F(PeerPages, AnRtfSavedAsAWebPageKeepsItsTabStops) {
    // A label and the first word after its tab.
    const std::pair<const char*, const char*> pairs[] = {
        {"Abfahrt:", "Montag,"},
        {"R\u00FCckkehr:", "Freitag,"},
        {"Unterkunft:", "Mehrbettzimmer"},
        {"Kosten:", "185,00"},
    };
    // How far right of its label each word stands.
    const auto distances = [&pairs](const QString& pdf) {
        const auto words = PdfWords(pdf);
        std::vector<double> out;
        for (const auto& [label, word] : pairs) {
            const auto l = FindPdfWord(words, QString::fromUtf8(label));
            const auto w = FindPdfWord(words, QString::fromUtf8(word));
            out.push_back(l && w ? w->XMin - l->XMin : -1);
        }
        return out;
    };
    const std::vector<double> before =
        distances(OpenAndExport(PeerLooks("reply-slip-class-list.rtf")));
    const QString saved = Root() + QStringLiteral("/out/again-reply-slip-class-list.html");
    SaveAs(saved);
    const std::vector<double> after = distances(OpenAndExport(saved));
    for (size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE(pairs[i].second);
        ASSERT_GT(before[i], 0);
        EXPECT_NEAR(after[i], before[i], 0.5);
    }
}

// The worksheet's date, locked in its field in LibreOffice's RTF, saved as a
// web page and opened again: the PDF still gives the worksheet's day, and
// so does LibreOffice's view of the saved page. Before, the field came back
// unlocked and showed the day the page was opened.
TEST_F(PeerPages, AWorksheetsLockedDateStaysWhenSavedAsAWebPage) {
    const QString date = QStringLiteral("14.03.2026");
    ASSERT_TRUE(PdfText(OpenAndExport(PeerLooks("worksheet.rtf"))).contains(date));
    const QString saved = Root() + QStringLiteral("/out/again-worksheet.html");
    SaveAs(saved);
    EXPECT_TRUE(PdfText(OpenAndExport(saved)).contains(date));
    EXPECT_TRUE(PdfText(PeerPdf(saved, QStringLiteral("HTML (StarWriter)"))).contains(date));
}

// The worksheet's cloze from LibreOffice's HTML: its gaps are blanks
// underlined ("dem <u>    </u>. Der"), which collapse with the blank before
// them into one, as LibreOffice reads the file. The words after the gaps
// stand where LibreOffice has them; a blank on each side of the tag had
// moved them right by a blank a gap (up to 6 points in the line).
TEST_F(PeerPages, TheWordsAfterACompletionGapStandAsLibreOfficeHasThem) {
    const QString file = Root() + QStringLiteral("/docs/worksheet.html");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(PeerLooks("worksheet.html"), file));
    const auto words = PdfWords(OpenAndExport(file));
    const QString peer = PeerPdf(file, QStringLiteral("HTML (StarWriter)"));
    ASSERT_FALSE(peer.isEmpty());
    const auto peerWords = PdfWords(peer);
    for (const char* name : {"Der", "Bruchstrich.", "ineinander"}) {
        SCOPED_TRACE(name);
        const auto mine = FindPdfWord(words, QString::fromUtf8(name));
        const auto theirs = FindPdfWord(peerWords, QString::fromUtf8(name));
        ASSERT_TRUE(mine && theirs);
        EXPECT_EQ(mine->Page, theirs->Page);
        EXPECT_NEAR(mine->XMin, theirs->XMin, 1.0);
        EXPECT_NEAR(mine->YMin, theirs->YMin, 1.0);
    }
}

// A school's letterhead from LibreOffice's RTF: the first page's header
// holds the logo, and LibreOffice's table of page styles, which the reader
// passes over, repeats that header before it. The logo is shown once, in
// the header, as LibreOffice shows it; before, it came a second time into
// the body, at the top of the letter's text.
TEST_F(PeerPages, ALetterheadsLogoStandsOnlyInItsHeader) {
    const QString pdf = OpenAndExport(PeerLooks("letterhead-footer-table.rtf"));
    EXPECT_TRUE(BodyPictures(Editor()).empty());
    const QString file = Root() + QStringLiteral("/docs/letterhead-footer-table.rtf");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(PeerLooks("letterhead-footer-table.rtf"), file));
    const QString peer = PeerPdf(file);
    ASSERT_FALSE(peer.isEmpty());
    EXPECT_EQ(PdfImagePixels(pdf), PdfImagePixels(peer))
        << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PdfImagePixels(pdf).size(), 1u);
}

// The letterhead from LibreOffice's web page: the header's first line, the
// school's name in 20 pt beside the logo that stands right, is printed at
// the top of the first page, where LibreOffice prints it from the letter's
// source. Before, laying out the logo at the right left its line waiting
// to be measured again, and the header's lines in that state were not
// printed: the name was missing.
TEST_F(PeerPages, ALetterheadsNameBesideItsLogoIsPrintedInTheHeader) {
    const QString dir = Root() + QStringLiteral("/letterhead/");
    QDir().mkpath(dir);
    for (const char* name :
         {"letterhead-footer-table.html", "letterhead-footer-table_html_f479b9bf42400516.gif"}) {
        QFile::remove(dir + QLatin1String(name));
        ASSERT_TRUE(QFile::copy(PeerLooks(name), dir + QLatin1String(name)));
    }
    const auto words =
        PdfWords(OpenAndExport(dir + QStringLiteral("letterhead-footer-table.html")));
    const QString source = dir + QStringLiteral("letterhead-footer-table.fodt");
    QFile::remove(source);
    ASSERT_TRUE(QFile::copy(PeerLooks("letterhead-footer-table.fodt"), source));
    const QString peer = PeerPdf(source);
    ASSERT_FALSE(peer.isEmpty());
    const auto peerWords = PdfWords(peer);
    // The first on the page is the header's: the footer has the word too.
    // (The words after it are in the page's plain font: the web page gives
    // the header's paragraphs none.)
    const auto mine = FindPdfWord(words, QStringLiteral("Grundschule"));
    const auto theirs = FindPdfWord(peerWords, QStringLiteral("Grundschule"));
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(mine->Page, 0);
    EXPECT_EQ(theirs->Page, 0);
    EXPECT_NEAR(mine->YMin, theirs->YMin, 6.0);
    EXPECT_NEAR(mine->XMin, theirs->XMin, 6.0);
    // Its height is that of the name's 20 points, not the footer's 8.
    EXPECT_GT(mine->YMax - mine->YMin, 18.0);
}

// Minutes from LibreOffice's RTF: headings numbered in three levels, with
// bullets of two levels (a list of their own) under a third-level heading.
// The heading after the bullets counts on ("2.1.2"); the bullets' first
// level had started the headings' third level again ("2.1.1" twice).
TEST_F(PeerPages, HeadingsCountOnAfterBulletsOfTwoLevelsBetween) {
    const auto words = PdfWords(OpenAndExport(PeerLooks("minutes-outline.rtf")));
    static const QRegularExpression label(QStringLiteral("^\\d+(\\.\\d+)*\\.?$"));
    QStringList labels;
    for (const TPdfWord& w : words)
        if (w.XMin < 75 && label.match(w.Text).hasMatch()) labels << w.Text;
    EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(),
              "1. 1.1 1.2 2. 2.1 2.1.1 2.1.2 3. 3.1 4. 5.");
}

// The minutes from LibreOffice's web page: a decision's paragraph takes its
// margin (0.39 in), its line left and the room to the text from its class.
// The line stands at the margin, beside the text, as LibreOffice draws it
// (99 to 101 points from the page's edge); it had stood at the page's
// margin (71 points), far from the indented text.
TEST_F(PeerPages, ALineLeftOfAClassStandsAtItsParagraphsMargin) {
    const QString pdf = OpenAndExport(PeerLooks("minutes-outline.html"));
    const auto words = PdfWords(pdf);
    std::optional<TPdfWord> decision;
    for (const TPdfWord& w : words)
        if (w.Text == QStringLiteral("Tagesordnung") && w.XMin > 300) decision = w;
    ASSERT_TRUE(decision) << PdfText(pdf).toStdString();
    const QImage image = RenderPage(pdf, decision->Page + 1);
    ASSERT_FALSE(image.isNull());
    const int y = int((decision->YMin + decision->YMax) / 2);
    int line = -1;
    for (int x = 0; x < int(decision->XMin) && line < 0; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 80 && c.green() < 90 && c.blue() < 90 && c.red() - c.green() > 40) line = x;
    }
    EXPECT_GE(line, 97);
    EXPECT_LE(line, 102);
}

// A letter saved as a web page through "Speichern unter" and opened again
// draws its words in the faces it had: the class list's heading, bold by
// its style, came out plain after the reply slip's bold line (the page's
// "</b>" said "not bold" of all that followed, also in the next
// paragraphs).
TEST_F(PeerPages, ADocumentSavedAsAWebPageKeepsTheBoldOfItsStyles) {
    const std::string before = PdfFaceNames(OpenAndExport(PeerLooks("reply-slip-class-list.rtf")));
    EXPECT_NE(before.find("LiberationSans-Bold"), std::string::npos);
    const QString saved = Root() + QStringLiteral("/out/bold-reply-slip-class-list.html");
    SaveAs(saved);
    EXPECT_EQ(PdfFaceNames(OpenAndExport(saved)), before);
}
