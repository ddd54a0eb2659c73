// The window's PDF as a screen reader meets it: documents with headings,
// pictures, lists, tables, links, check boxes, headers and a page
// background exported as "Als PDF speichern" does it, then read back.
// Everything drawn is the content of an element or an artifact; headings
// are H1 and H2, pictures Figures with their title as the alternate
// description, lists and tables have their elements, the annotations are
// in the tree, and the tagged text in the tree's order is the text
// pdftotext reads on the pages.
#include "app/shell/kt_date.h"
#include "app/shell/main_window_export.h"
#include "app/shell/page_background.h"
#include "engine/merge/pdf_export.h"
#include "main_window_pdf_fixture.h"
#include "pdf_structure.h"
#include "pdf_tagged_text.h"
#include "pdf_tools.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <iostream>

namespace {

using namespace kesto;
using namespace kesto::test;

QByteArray PngHex(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(30, 120, 200));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes.toHex();
}

QByteArray Document() {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "{\\stylesheet{\\s0 Normal;}{\\s1\\fs36 heading 1;}{\\s2\\fs28 heading 2;}}"
           "\\pard\\s1\\fs36 Klassenfahrt\\par "
           "\\pard\\s0\\fs24 Die Klasse f\\'e4hrt ins Schullandheim.\\par "
           "\\pard\\s2\\fs28 Packliste\\par "
           "\\pard\\s0\\fs24{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}"
           "\\fi-360\\li720 Schlafsack\\par "
           "Zahnb\\'fcrste\\par "
           "Regenjacke\\par "
           "\\pard\\s0 Der Plan:\\par "
           "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Tag\\cell Ziel\\cell\\row "
           "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Montag\\cell Burg\\cell\\row "
           "\\pard Mehr unter {\\field{\\*\\fldinst HYPERLINK \"https://example.org/fahrt\"}"
           "{\\fldrslt Fahrtseite}}.\\par "
           "\\pard Der Schulhof: {\\*\\wppicname Unser Schulhof}{\\pict\\pngblip\\picw48\\pich32"
           "\\picwgoal1440\\pichgoal960 " +
           PngHex(48, 32) +
           "}\\par "
           "\\pard Einverstanden {\\field{\\*\\fldinst { FORMCHECKBOX }}{\\fldrslt {}}}\\par}";
}

class MainWindowPdfTagsTest : public MainWindowPdfFixture {
protected:
    void SetUp() override {
        MainWindowPdfFixture::SetUp();
        SetTimeProvider([] { return QTime(10, 30, 15); });
    }
    void TearDown() override {
        SetTimeProvider({});
        MainWindowPdfFixture::TearDown();
    }
};

// The structure of an exported file is sound and everything drawn is in
// it or an artifact; read aloud in the tree's order, the text is the text
// on the pages as pdftotext reads them: by its blocks or line by line as
// laid out (its blocks take the labels of a nested list as a column of
// their own), for tables in the content's order (it reads a table's
// columns as blocks, in an order of its own, where a reader goes along
// the rows and through each cell).
void ExpectReadable(const QString& pdf, bool table = false) {
    const TPdfStructure s = PdfStructure(pdf);
    ASSERT_TRUE(s.Read);
    EXPECT_TRUE(s.Errors.isEmpty()) << s.Errors.join('\n').toStdString();
    EXPECT_EQ(s.Unmarked, 0);
    const TPdfTaggedText t = PdfTaggedText(pdf);
    ASSERT_TRUE(t.Read);
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join('\n').toStdString();
    const QString tagged = WithoutSpace(t.Tagged);
    EXPECT_FALSE(WithoutSpace(t.Page).isEmpty());
    if (table)
        EXPECT_EQ(tagged.toStdString(), WithoutSpace(t.PageRaw).toStdString());
    else if (tagged != WithoutSpace(t.PageLayout))
        EXPECT_EQ(tagged.toStdString(), WithoutSpace(t.Page).toStdString());
}

TEST_F(MainWindowPdfTagsTest, EverythingDrawnIsTaggedOrAnArtifact) {
    const QString docs = Root() + QStringLiteral("/docs/");
    QDir().mkpath(docs);
    QImage paper(40, 40, QImage::Format_RGB32);
    paper.fill(qRgb(250, 240, 200));
    ASSERT_TRUE(paper.save(docs + QStringLiteral("papier.png")));
    const QString source = docs + QStringLiteral("fahrt.rtf");
    WriteFile(source, Document());
    Open({source});
    // The page's background picture, frame and fold marks.
    WriteRTFVariable(Editor(), kVarBackgroundPicture, QStringLiteral("papier.png"));
    WriteRTFVariable(Editor(), kVarFrame, QStringLiteral("150"));
    Editor()->RTFVariables()->AddString(kVarFoldMarks, QString(), false);
    Editor()->ReformatAll(true, false);

    const QString target = SavePdf(QStringLiteral("pdf_tags.pdf"));

    QString report;
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    const TToolRun valid = ValidatePdfA1b(target);
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();

    const TPdfStructure s = PdfStructure(target);
    ASSERT_TRUE(s.Read);
    EXPECT_TRUE(s.Errors.isEmpty()) << s.Errors.join('\n').toStdString();
    EXPECT_EQ(s.Unmarked, 0);
    EXPECT_GT(s.Artifacts, 0);
    for (const char* role : {"/H1", "/H2", "/P", "/Figure", "/L", "/LI", "/Lbl", "/LBody", "/Table",
                             "/TR", "/TD", "/Link", "/Form"})
        EXPECT_TRUE(s.Roles.contains(QLatin1String(role)))
            << role << ": " << s.Roles.join(' ').toStdString();
    EXPECT_EQ(s.Roles.count(QStringLiteral("/LI")), 3);
    EXPECT_EQ(s.Roles.count(QStringLiteral("/L")), 1);
    EXPECT_EQ(s.Alts, QStringList{QStringLiteral("u:Unser Schulhof")});

    // Every annotation names its element, and the element names it.
    const QJsonObject objects = PdfObjects(target);
    int annotations = 0, objrs = 0;
    for (const QJsonObject& d : Dicts(objects)) {
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Annot")) {
            ++annotations;
            EXPECT_TRUE(d.contains(QStringLiteral("/StructParent")))
                << d.value(QStringLiteral("/Subtype")).toString().toStdString();
        }
        const QJsonValue k = d.value(QStringLiteral("/K"));
        for (const QJsonValue kid : k.isArray() ? k.toArray() : QJsonArray{k})
            if (kid.toObject().value(QStringLiteral("/Type")).toString() == QStringLiteral("/OBJR"))
                ++objrs;
    }
    EXPECT_EQ(annotations, 2);
    EXPECT_EQ(objrs, annotations);

    EXPECT_EQ(s.ObjectRefs, annotations);
    ExpectReadable(target, true);
}

// Documents as other programs write them: what a reader needs of each is
// in the tree, and nothing drawn is outside it.
TEST_F(MainWindowPdfTagsTest, PeerDocumentsAreReadInTheirOrder) {
    struct Case {
        const char* file;
        std::vector<const char*> roles; // present in the tree
        int figures;                    // Figures, each with a description
        bool headerArtifact;            // a header's or footer's text is an artifact
        bool preflight;                 // checked with PDFBox's preflight too
        bool contentOrder;              // a table: its rows in the content's order
    } const cases[] = {
        {"headings.rtf", {"/H1", "/H2", "/P"}, 0, false, false, false},
        {"headings.html", {"/H1", "/H2", "/P"}, 0, false, false, false},
        {"lists.rtf", {"/L", "/LI", "/Lbl", "/LBody"}, 0, false, false, false},
        {"pictures.rtf", {"/Figure", "/P"}, 2, false, true, false},
        {"table-cells.rtf", {"/Table", "/TR", "/TD"}, 0, false, false, true},
        {"fields-link-check-boxes.rtf", {"/Link", "/Form"}, 0, false, true, false},
        {"letter-header-footer.rtf", {"/H1", "/P"}, 0, true, false, false},
        {"html-nested-lists.html", {"/L", "/LI", "/Lbl", "/LBody"}, 0, false, false, false},
        {"pages-endnotes.rtf", {"/P"}, 0, false, false, false},
    };
    const QString folder =
        qEnvironmentVariable("KESTO_SOURCE_DIR") + QStringLiteral("/tests/peers/looks/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Window.reset();
        Open({folder + QLatin1String(c.file)});
        const QString pdf = SavePdf(QLatin1String(c.file) + QStringLiteral(".pdf"));
        QString report;
        EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
        const TPdfStructure s = PdfStructure(pdf);
        ASSERT_TRUE(s.Read);
        for (const char* role : c.roles)
            EXPECT_TRUE(s.Roles.contains(QLatin1String(role)))
                << role << ": " << s.Roles.join(' ').toStdString();
        EXPECT_EQ(s.Alts.size(), c.figures) << s.Roles.join(' ').toStdString();
        for (const QString& alt : s.Alts)
            EXPECT_GT(alt.size(), 2) << "a Figure without a description";
        ExpectReadable(pdf, c.contentOrder);
        const TPdfTaggedText t = PdfTaggedText(pdf);
        EXPECT_EQ(!t.Artifacts.isEmpty(), c.headerArtifact) << t.Artifacts.join('|').toStdString();
        if (c.preflight) {
            const TToolRun valid = ValidatePdfA1b(pdf);
            EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
        }
    }
}

// A picture's description as word processors keep it in RTF (the shape
// property "wzDescription", in the picture's own group or in its shape's)
// is what a screen reader says for it; a picture with a name and no
// description is called by its name. Saved as RTF through "Speichern
// unter" and opened again, the pictures keep both.
TEST_F(MainWindowPdfTagsTest, PicturesAreDescribedAsTheirDocumentDescribesThem) {
    const QByteArray png = PngHex(48, 32);
    auto props = [](const char* description, const char* name) {
        return QByteArray("{\\sp{\\sn wzDescription}{\\sv ") + description +
               "}}{\\sp{\\sn wzName}{\\sv " + name + "}}";
    };
    const QString source = WriteRtf(
        QStringLiteral("beschrieben.rtf"),
        "Das Foto: {\\*\\shppict{\\pict{\\*\\picprop" +
            props("Die Klasse 5b vor dem Schulhaus", "Bild 1") +
            "}\\pngblip\\picw48\\pich32\\picwgoal1440\\pichgoal960 " + png +
            "}}\\par Der Plan: {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom960"
            "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk0{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw48"
            "\\pich32 " +
            png + "}}}" + props("Lageplan der Schule", "Plan") +
            "}}\\par Ohne Beschreibung: {\\pict{\\*\\picprop" + props("", "Pausenhof") +
            "}\\pngblip\\picw48\\pich32\\picwgoal1440\\pichgoal960 " + png + "}\\par");
    const QStringList want = {QStringLiteral("u:Die Klasse 5b vor dem Schulhaus"),
                              QStringLiteral("u:Lageplan der Schule"),
                              QStringLiteral("u:Pausenhof")};
    Open({source});
    const QString pdf = SavePdf(QStringLiteral("beschrieben.pdf"));
    QString report;
    EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
    TPdfStructure s = PdfStructure(pdf);
    ASSERT_TRUE(s.Read);
    EXPECT_TRUE(s.Errors.isEmpty()) << s.Errors.join('\n').toStdString();
    EXPECT_EQ(s.Alts, want) << s.Alts.join(' ').toStdString();
    ExpectReadable(pdf);

    // Saved as RTF, the descriptions and names are where other programs
    // look for them, and the file opened again describes its pictures so.
    const QString saved = Root() + QStringLiteral("/docs/beschrieben-gespeichert.rtf");
    QFile::remove(saved);
    SetSaveAs(saved);
    Window->mnuFileSaveAsClick();
    PumpEvents();
    SetSaveAs({});
    Keep(saved);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    for (const char* text :
         {"{\\sp{\\sn wzDescription}{\\sv Die Klasse 5b vor dem Schulhaus}}{\\sp{\\sn wzName}{\\sv "
          "Bild 1}}",
          "{\\sp{\\sn wzDescription}{\\sv Lageplan der Schule}}{\\sp{\\sn wzName}{\\sv Plan}}",
          "{\\sp{\\sn wzName}{\\sv Pausenhof}}"})
        EXPECT_TRUE(rtf.contains(text)) << text;
    Window.reset();
    Open({saved});
    const QString again = SavePdf(QStringLiteral("beschrieben-gespeichert.pdf"));
    s = PdfStructure(again);
    ASSERT_TRUE(s.Read);
    EXPECT_EQ(s.Alts, want) << s.Alts.join(' ').toStdString();
}

// A list inside a list item is read as a list of its own inside that
// item's body, three levels deep, in HTML and in the RTF LibreOffice made
// of the same page.
TEST_F(MainWindowPdfTagsTest, NestedListsAreInsideTheirItems) {
    const QString folder =
        qEnvironmentVariable("KESTO_SOURCE_DIR") + QStringLiteral("/tests/peers/looks/");
    for (const char* name : {"html-nested-lists.html", "html-nested-lists.rtf"}) {
        SCOPED_TRACE(name);
        Window.reset();
        Open({folder + QLatin1String(name)});
        const QString pdf = SavePdf(QLatin1String(name) + QStringLiteral(".pdf"));
        const TPdfStructure s = PdfStructure(pdf);
        ASSERT_TRUE(s.Read);
        EXPECT_TRUE(s.Errors.isEmpty()) << s.Errors.join('\n').toStdString();
        // Two lists of three levels, each level a list of its own.
        EXPECT_EQ(s.Roles.count(QStringLiteral("/L")), 6) << s.Roles.join(' ').toStdString();
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L")), 2)
            << s.Paths.join('\n').toStdString();
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L/LI/LBody/L")), 2)
            << s.Paths.join('\n').toStdString();
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L/LI/LBody/L/LI/LBody/L")), 2)
            << s.Paths.join('\n').toStdString();
        // Obst, Getränke; Äpfel, Birnen; Boskop, Elstar (and the same of
        // the numbered list).
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L/LI")), 4);
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L/LI/LBody/L/LI")), 4);
        EXPECT_EQ(s.Paths.count(QStringLiteral("/Document/L/LI/LBody/L/LI/LBody/L/LI")), 3);
        ExpectReadable(pdf);
    }
}

// For scripts/tagged_pdf_check.sh (not part of CI): with KESTO_TAGGED_DIR
// set, every RTF and HTML file of that folder is exported as "Als PDF
// speichern" does into its subfolder "tagged" and checked as above; a
// line per file tells what its tree holds.
TEST_F(MainWindowPdfTagsTest, EveryDocumentOfAFolder) {
    const QString folder = qEnvironmentVariable("KESTO_TAGGED_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "KESTO_TAGGED_DIR is not set";
    const QDir dir(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("tagged")));
    const QStringList files =
        dir.entryList({QStringLiteral("*.rtf"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Window.reset();
        Open({dir.filePath(name)});
        const QString pdf = SavePdf(name + QStringLiteral(".pdf"));
        const QString kept =
            dir.filePath(QStringLiteral("tagged/") + name + QStringLiteral(".pdf"));
        QFile::remove(kept);
        QFile::copy(pdf, kept);
        const TPdfStructure s = PdfStructure(pdf);
        const TPdfTaggedText t = PdfTaggedText(pdf);
        const bool table = s.Roles.contains(QStringLiteral("/Table"));
        ExpectReadable(pdf, table);
        QStringList roles;
        for (const char* role : {"/H1", "/H2", "/H3", "/P", "/L", "/LI", "/Lbl", "/LBody", "/Table",
                                 "/TR", "/TD", "/Figure", "/Link", "/Form"})
            if (const qsizetype n = s.Roles.count(QLatin1String(role)))
                roles << QLatin1String(role).mid(1) + QLatin1Char('=') + QString::number(n);
        std::cout << name.toStdString() << ": " << roles.join(' ').toStdString() << " | artifacts "
                  << s.Artifacts << " (with text " << t.Artifacts.size() << ") | unmarked "
                  << s.Unmarked << " | errors " << s.Errors.size() << " | alt ["
                  << s.Alts.join(QStringLiteral(", ")).toStdString() << "] | tagged text "
                  << WithoutSpace(t.Tagged).size() << " chars: "
                  << (WithoutSpace(t.Tagged) == WithoutSpace(t.Page) ? "equal" : "not equal")
                  << " to pdftotext's reading order, "
                  << (WithoutSpace(t.Tagged) == WithoutSpace(t.PageLayout) ? "equal" : "not equal")
                  << " to its lines (-layout), "
                  << (WithoutSpace(t.Tagged) == WithoutSpace(t.PageRaw) ? "equal" : "not equal")
                  << " to its content order (-raw)\n";
    }
}

} // namespace
