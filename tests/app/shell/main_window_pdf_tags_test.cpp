// The window's PDF as a screen reader meets it: a document with headings,
// a picture, a list, a table, a link, a check box and a page background
// exported as "Als PDF speichern" does it, then read back. Everything drawn
// is the content of an element or an artifact; headings are H1 and H2,
// the picture a Figure with its title as the alternate description, the
// list and the table have their elements, the annotations are in the tree,
// and the tagged text in reading order is the text pdftotext reads.
#include "app/shell/kt_date.h"
#include "app/shell/main_window_export.h"
#include "app/shell/page_background.h"
#include "engine/merge/pdf_export.h"
#include "main_window_fixture.h"
#include "pdf_structure.h"
#include "pdf_tools.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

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
           "\\pard Einverstanden \\par}";
}

// The text of the tagged elements in the order of the tree, as poppler
// reads it, without white space.
QString TaggedText(const QString& file) {
    const TToolRun r = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-struct-text"), file});
    QString text;
    static const QRegularExpression quoted(QStringLiteral("^\\s*\"(.*)\"\\s*$"),
                                           QRegularExpression::MultilineOption);
    for (auto it = quoted.globalMatch(r.Output); it.hasNext();)
        text += it.next().captured(1);
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class MainWindowPdfTagsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetTimeProvider([] { return QTime(10, 30, 15); });
        FOldLaunch = verbora::PDFLaunchHook();
        verbora::PDFLaunchHook() = [](const QString&) {};
        QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    }
    void TearDown() override {
        verbora::PDFLaunchHook() = FOldLaunch;
        SetTimeProvider({});
        MainWindowFixture::TearDown();
    }

private:
    verbora::TWPPDFLaunchProc FOldLaunch;
};

TEST_F(MainWindowPdfTagsTest, EverythingDrawnIsTaggedOrAnArtifact) {
    const QString docs = Root() + QStringLiteral("/docs/");
    QDir().mkpath(docs);
    QImage paper(40, 40, QImage::Format_RGB32);
    paper.fill(qRgb(250, 240, 200));
    ASSERT_TRUE(paper.save(docs + QStringLiteral("papier.png")));
    const QString source = docs + QStringLiteral("fahrt.rtf");
    WriteFile(source, Document());
    Open({source});
    // A check box after "Einverstanden ", and the page's background
    // picture, frame and fold marks.
    int n = 0;
    while (Par(n + 1))
        ++n;
    verbora::TParagraph* last = Par(n);
    ASSERT_TRUE(last->Text().startsWith(QStringLiteral("Einverstanden")));
    Editor()->SetCPParNr(n);
    Editor()->SetCPPosInPar(last->CharCount);
    Menus().mnuCheckBox->trigger();
    ASSERT_NE(last->GetObjectRef(last->CharCount - 1), nullptr);
    WriteRTFVariable(Editor(), kVarBackgroundPicture, QStringLiteral("papier.png"));
    WriteRTFVariable(Editor(), kVarFrame, QStringLiteral("150"));
    Editor()->RTFVariables()->AddString(kVarFoldMarks, QString(), false);
    Editor()->ReformatAll(true, false);

    const QString target = Root() + QStringLiteral("/out/fahrt.pdf");
    QDir().mkpath(Root() + QStringLiteral("/out"));
    Window->ExportPDF(target);
    QFile::remove(QStringLiteral("/tmp/mw_png/pdf_tags.pdf"));
    QFile::copy(target, QStringLiteral("/tmp/mw_png/pdf_tags.pdf"));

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

    // Read aloud in the tree's order, the text is the text on the page.
    QString text = PdfText(target);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(TaggedText(target).toStdString(), text.toStdString());
}

} // namespace
