// The whole-process PDF driver of the benchmarks: it opens and exports
// through the main window's code, every page written at its own size and
// orientation, and an error printed with a non-zero exit code instead of
// ending the process.
#include "bench/memory_census.h"
#include "bench/pdf_driver_run.h"

#include "pdf_tools.h"

#include "app/shell/main_program.h"
#include "engine/layout/page_formatter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace verbora {
namespace {

using kesto::test::PdfPages;
using kesto::test::PdfText;

// A4 and US Letter in points.
constexpr double A4Short = 595.3, A4Long = 841.9;
constexpr double LetterShort = 612.0, LetterLong = 792.0;

class PdfDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        kesto::KtEngineStartup();
    }
    void TearDown() override {
        WPReformatStepLimit() = WPDefaultReformatStepLimit;
        WPReformatStepsPerParagraph() = WPDefaultReformatStepsPerParagraph;
        kesto::KtEngineShutdown();
    }
    QString Write(const QString& name, const QByteArray& rtf) {
        const QString path = Dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        return path;
    }
    // Runs the driver; the exit code, with what it printed on each channel.
    int Run(const QString& in, const QString& out, QString* report, QString* errors) {
        std::FILE* r = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int rc = bench::RunPdfDriver(in, out, r, e);
        *report = ReadBack(r);
        *errors = ReadBack(e);
        return rc;
    }
    static QString ReadBack(std::FILE* f) {
        QByteArray bytes;
        std::rewind(f);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(f);
        return QString::fromUtf8(bytes);
    }

    QTemporaryDir Dir;
};

const QByteArray kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ";

TEST_F(PdfDriverTest, EveryPageIsWrittenAtItsOwnSizeAndOrientation) {
    struct Page {
        double W, H;
        const char* Text;
    };
    struct Case {
        const char* Name;
        QByteArray Body;
        std::vector<Page> Pages;
    };
    const std::vector<Case> cases{
        {"a4",
         "\\paperw11906\\paperh16838 Hochformat eins\\par\\page Hochformat zwei\\par",
         {{A4Short, A4Long, "Hochformat eins"}, {A4Short, A4Long, "Hochformat zwei"}}},
        {"letter", "\\paperw12240\\paperh15840 Brief\\par", {{LetterShort, LetterLong, "Brief"}}},
        {"a4 landscape",
         "\\paperw16838\\paperh11906\\landscape Quer\\par",
         {{A4Long, A4Short, "Quer"}}},
        {"portrait then landscape section",
         "\\paperw11906\\paperh16838 Hochformat eins\\par\\page Hochformat zwei\\par"
         "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906 Querformat drei\\par",
         {{A4Short, A4Long, "Hochformat eins"},
          {A4Short, A4Long, "Hochformat zwei"},
          {A4Long, A4Short, "Querformat drei"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString in = Write(QStringLiteral("doc.rtf"), kHead + c.Body + "}");
        const QString out = Dir.filePath(QStringLiteral("doc.pdf"));
        QString report, errors;
        ASSERT_EQ(Run(in, out, &report, &errors), 0) << errors.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("pages %1\n").arg(c.Pages.size())))
            << report.toStdString();
        const auto pages = PdfPages(out);
        ASSERT_EQ(pages.size(), c.Pages.size());
        const QStringList texts = PdfText(out).split(QChar(u'\f'));
        ASSERT_GE(texts.size(), qsizetype(c.Pages.size()));
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(pages[i].Width, c.Pages[i].W, 1.0);
            EXPECT_NEAR(pages[i].Height, c.Pages[i].H, 1.0);
            // The whole page is on its sheet, none of its text cut away.
            EXPECT_TRUE(texts[qsizetype(i)].contains(QLatin1String(c.Pages[i].Text)))
                << texts[qsizetype(i)].toStdString();
        }
    }
}

TEST_F(PdfDriverTest, AnErrorIsPrintedAndEndsWithANonZeroCode) {
    QByteArray body = "\\paperw11906\\paperh16838 ";
    for (int i = 0; i < 200; ++i)
        body += "Zeile " + QByteArray::number(i) + "\\par ";
    const QString in = Write(QStringLiteral("lang.rtf"), kHead + body + "}");
    const QString out = Dir.filePath(QStringLiteral("lang.pdf"));
    struct Case {
        const char* Name;
        QString In;
        int32_t StepLimit;
        int32_t StepsPerParagraph;
        QString Error;
    };
    const std::vector<Case> cases{
        // The formatter gives up on the document: its message is printed.
        {"layout fails", in, 20, 0, QStringLiteral("Problem in Text")},
        // What File > Open says of it.
        {"file missing", Dir.filePath(QStringLiteral("fehlt.rtf")), WPDefaultReformatStepLimit,
         WPDefaultReformatStepsPerParagraph, QStringLiteral("Die Datei ist nicht vorhanden.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WPReformatStepLimit() = c.StepLimit;
        WPReformatStepsPerParagraph() = c.StepsPerParagraph;
        QString report, errors;
        int rc = 0;
        EXPECT_NO_THROW(rc = Run(c.In, out, &report, &errors));
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(errors.contains(c.Error)) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.In)) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// The driver's PDF is the one "Als PDF speichern" writes: its exporter
// comes from the window's factory and is driven by the window's export,
// and what the window draws is what the driver's PDF shows. A document
// whose bold title is followed by plain paragraphs has the title alone in
// the bold face.
TEST_F(PdfDriverTest, ThePdfIsWrittenByTheWindowsExport) {
    const QString in =
        Write(QStringLiteral("titel.rtf"), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation "
                                           "Serif;}}\\pard\\plain{\\b Titel}\\par"
                                           "\\pard\\plain Deutsch\\par\\pard\\plain Ende\\par}");
    const QString out = Dir.filePath(QStringLiteral("titel.pdf"));
    int made = 0;
    kesto::TPdfExporterFactory& factory = kesto::PdfExporterFactory();
    const kesto::TPdfExporterFactory old = factory;
    factory = [&made, old] {
        ++made;
        return old();
    };
    QString report, errors;
    const int rc = Run(in, out, &report, &errors);
    factory = old;
    ASSERT_EQ(rc, 0) << errors.toStdString();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(report.contains(QStringLiteral("writer exporter\n"))) << report.toStdString();
    // Nothing of the plain document changes under the export's settings:
    // the window's own pages are painted, no copy is made.
    EXPECT_TRUE(report.contains(QStringLiteral("export_pages window\n"))) << report.toStdString();
    EXPECT_EQ(PdfText(out).simplified(), QStringLiteral("Titel Deutsch Ende"));
    QStringList faces;
    for (const kesto::test::TPdfFont& f : kesto::test::PdfFonts(out))
        faces << f.Name.mid(f.Name.indexOf(u'+') + 1);
    faces.sort();
    EXPECT_EQ(faces, (QStringList{QStringLiteral("LiberationSerif"),
                                  QStringLiteral("LiberationSerif-Bold")}));
}

// Painting reads the attribute words; it must not move them to the heap. A
// paragraph whose characters share one attribute keeps it in twelve bytes,
// and a painted document of 100 MB of text held 400 MB more when every
// painted paragraph's words were materialised. Nor may live spelling, whose
// marks (misspelt words among them: "faehrt", "zurueck") are kept beside
// the words: 20 MB of text held 80 MB more when they were written into them.
// The marks of a line with two misspelt words (five steps of two bytes
// behind their count) take a block of 16 bytes.
TEST_F(PdfDriverTest, PaintingLeavesTheAttributeWordsCompact) {
    QByteArray body = "\\paperw11906\\paperh16838 ";
    for (int i = 0; i < 120; ++i)
        body += "Die Klasse faehrt am Montag ins Schullandheim, Zeile " + QByteArray::number(i) +
                ", und kommt am Freitag zurueck; die Eltern holen sie ab.\\par ";
    const QString in = Write(QStringLiteral("kompakt.rtf"), kHead + body + "}");
    const QString out = Dir.filePath(QStringLiteral("kompakt.pdf"));
    for (const auto spelling : {bench::TPdfDriverSpelling::Off, bench::TPdfDriverSpelling::Live}) {
        SCOPED_TRACE(int(spelling));
        std::vector<std::string> checked;
        size_t misspelt = 0, marksBytes = 0, lines = 0;
        const auto onStage = [&](const char* stage, TWPRTFDataCollectionBase& doc) {
            int32_t paragraphs = 0, onHeap = 0;
            // The body block as the driver finds it: the document's current
            // body is set only once an engine shows it, after loading.
            TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
            for (TParagraph* p = TWPRTFDataBlock::_FirstPar(body); p; p = p->NextPar()) {
                ++paragraphs;
                onHeap += p->CharAttr.IsUniform() ? 0 : 1;
                if (std::string(stage) != "load") continue;
                for (int32_t i = 0; i < p->CharCount; ++i)
                    misspelt += (p->SpellMarks.At(i) & WPCharFlagMisspelled) ? 1 : 0;
                marksBytes += p->SpellMarks.HeapBytes();
                lines += p->SpellMarks.At(0) != 0 ? 1 : 0;
            }
            EXPECT_GE(paragraphs, 120) << stage;
            EXPECT_EQ(onHeap, 0) << stage;
            checked.push_back(stage);
        };
        std::FILE* r = std::tmpfile();
        std::FILE* e = std::tmpfile();
        EXPECT_EQ(
            bench::RunPdfDriver(in, out, r, e, bench::TPdfDriverPath::Exporter, onStage, spelling),
            0)
            << ReadBack(e).toStdString();
        ReadBack(r);
        EXPECT_EQ(checked, (std::vector<std::string>{"load", "format", "paint", "write"}));
        EXPECT_GE(PdfPages(out).size(), size_t(2));
        // "faehrt" and "zurueck" in each of the 120 lines.
        EXPECT_EQ(misspelt, spelling == bench::TPdfDriverSpelling::Live ? 120u * 13 : 0u);
        EXPECT_EQ(lines, spelling == bench::TPdfDriverSpelling::Live ? 120u : 0u);
        EXPECT_EQ(marksBytes, lines * 16);
    }
}

// The text of a school document lies below U+0100 nearly everywhere and is
// held in one byte a character from opening to the written PDF: neither
// laying out nor painting nor the export's copy turns it into UTF-16. Only
// the paragraph with the euro sign takes two bytes a character.
TEST_F(PdfDriverTest, LatinTextIsHeldInOneByteACharacter) {
    QByteArray body = "\\paperw11906\\paperh16838 ";
    for (int i = 0; i < 120; ++i)
        body += "Die Sch\\'fclerinnen und Sch\\'fcler der Klasse 7b fahren am Montag, Zeile " +
                QByteArray::number(i) +
                ", ins Schullandheim nach K\\'f6ln an der Stra\\'dfe.\\par ";
    body += "Der Beitrag betr\\'e4gt 45 \\u8364? pro Kind.\\par ";
    const QString in = Write(QStringLiteral("latin.rtf"), kHead + body + "}");
    const QString out = Dir.filePath(QStringLiteral("latin.pdf"));
    std::vector<std::string> checked;
    const auto onStage = [&](const char* stage, TWPRTFDataCollectionBase& doc) {
        TWPRTFDataBlock* block = doc.Get(wpIsBody, wpraOnAllPages, QString());
        bench::TMemoryCensus census;
        census.TakeBlock(block);
        int32_t wide = 0, paragraphs = 0;
        for (TParagraph* p = TWPRTFDataBlock::_FirstPar(block); p; p = p->NextPar()) {
            ++paragraphs;
            if (p->CharItem.IsWide()) {
                ++wide;
                EXPECT_TRUE(p->Text().contains(QChar(0x20ac))) << stage;
            }
        }
        EXPECT_GE(paragraphs, 121) << stage;
        EXPECT_EQ(wide, 1) << stage;
        // A heap block of eight bytes of header and one byte a character
        // (rounded to the pool's steps); two bytes a character before.
        EXPECT_LT(double(census.TextBytes), 1.25 * double(census.Chars)) << stage;
        checked.push_back(stage);
    };
    std::FILE* r = std::tmpfile();
    std::FILE* e = std::tmpfile();
    EXPECT_EQ(bench::RunPdfDriver(in, out, r, e, bench::TPdfDriverPath::Exporter, onStage), 0)
        << ReadBack(e).toStdString();
    ReadBack(r);
    EXPECT_EQ(checked, (std::vector<std::string>{"load", "format", "paint", "write"}));
    const QString text = PdfText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Schülerinnen"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("45 €"))) << text.right(200).toStdString();
}

// With live spelling the driver opens as the main window does by default:
// the words are checked while the document is laid out, misspelt ones
// marked; the exported text is the same either way.
TEST_F(PdfDriverTest, LiveSpellingChecksTheOpenedDocumentAndLeavesThePdfAlone) {
    const QString in = Write(QStringLiteral("rechtschreibung.rtf"),
                             "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                             "Das Hsus steht am Wald.\\par}");
    const struct {
        bench::TPdfDriverSpelling spelling;
        QString marks; // per character of the first paragraph: 'm' misspelt
    } cases[] = {
        {bench::TPdfDriverSpelling::Off, QStringLiteral("-----------------------")},
        {bench::TPdfDriverSpelling::Live, QStringLiteral("----mmmm---------------")},
    };
    QString firstText;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.spelling));
        const QString out = Dir.filePath(QStringLiteral("rechtschreibung.pdf"));
        QString marks;
        const auto onStage = [&](const char* stage, TWPRTFDataCollectionBase& doc) {
            if (std::string(stage) != "load") return;
            TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
            TParagraph* p = TWPRTFDataBlock::_FirstPar(body);
            ASSERT_NE(p, nullptr);
            for (int32_t i = 0; i < p->CharCount; ++i)
                marks += (p->SpellMarks.At(i) & WPCharFlagMisspelled) ? u'm' : u'-';
        };
        std::FILE* r = std::tmpfile();
        std::FILE* e = std::tmpfile();
        EXPECT_EQ(bench::RunPdfDriver(in, out, r, e, bench::TPdfDriverPath::Exporter, onStage,
                                      c.spelling),
                  0)
            << ReadBack(e).toStdString();
        ReadBack(r);
        EXPECT_EQ(marks, c.marks);
        const QString text = PdfText(out);
        EXPECT_TRUE(text.contains(QStringLiteral("Das Hsus steht am Wald."))) << text.toStdString();
        if (firstText.isEmpty())
            firstText = text;
        else
            EXPECT_EQ(text, firstText);
    }
}

} // namespace
} // namespace verbora
