// The PDF engine library through its C interface: documents of recorded
// pages, checked with Debian's PDF tools.
#include "engine/model/gdi_comments.h"
#include "pdf_engine_fixture.h"
#include "pdf_structure.h"
#include "pdf_tagged_text.h"
#include "pdf_tools.h"
#include "platform/pdfengine/block_list.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

using namespace kesto::platform;
using namespace kesto::test;

namespace {

const QString kText = QStringLiteral("Übung für Schüler – 5 € „Zitat“");
constexpr int kImageNumber = 7;
const QSize kPageSize(794, 1123); // A4 at 96 dpi

// Page 1: text in two faces, a rectangle, a dotted line, a JPEG picture
// and a table's structure. Page 2: text and the same picture again.
void PaintPage(RecordingCanvas& canvas, int page, const QByteArray& jpeg, bool writeImage) {
    if (page == 1) {
        verbora::WriteGdiCommentTag(canvas, verbora::gcStructElement, 0, 100, 0, QRect(), "Table",
                                    {});
        verbora::WriteGdiCommentTag(canvas, verbora::gcStructElement, 0, 101, 100, QRect(), "TR",
                                    {});
        verbora::WriteGdiCommentTag(canvas, verbora::gcStructElement, 0, 102, 101, QRect(), "TD",
                                    {});
        verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, 102, 0, QRect(), "TD",
                                    {});
    } else {
        verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, 200, 0, QRect(), "P",
                                    {});
    }
    Font sans;
    sans.name = QStringLiteral("Arial");
    sans.height = 24;
    canvas.setFont(sans);
    canvas.drawText(96, 120, kText);
    verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, page == 1 ? 103 : 201, 0,
                                QRect(), "P", {});
    Font serif;
    serif.name = QStringLiteral("Times New Roman");
    serif.height = 20;
    serif.color = QColor(0, 0, 160);
    canvas.setFont(serif);
    canvas.drawText(96, 170, kText);
    verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {}, {});
    canvas.setPen(Pen{QColor(200, 0, 0), 2});
    canvas.setBrush(Brush{QColor(255, 240, 200)});
    canvas.rectangle(QRect(90, 200, 300, 80));
    canvas.setPen(Pen{Qt::black, 0, PenStyle::Dot});
    canvas.line(QPoint(96, 300), QPoint(600, 300));
    if (writeImage) verbora::WriteGdiCommentImageData(canvas, kImageNumber, 2, 120, 80, jpeg);
    verbora::WriteGdiComment(canvas, verbora::gcImagePlacement, QRect(420, 200, 240, 160),
                             QByteArray("VerboraJIF_") + QByteArray::number(kImageNumber));
}

struct DocumentSetup {
    int32_t PdfA = 1;
};

// Writes the two-page document to `file`; the save's result.
int32_t WriteReferenceDocument(const QString& file, const DocumentSetup& setup,
                               const QByteArray& jpeg,
                               std::vector<TEngineMessage>* messages = nullptr) {
    TEngineDoc doc;
    doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
    doc.iprop(WPPDF_IPROP_PDFAMODE, setup.PdfA);
    doc.sprop(WPPDF_SPROP_TITLE, QStringLiteral("Übungsblatt"));
    doc.sprop(WPPDF_SPROP_AUTHOR, QStringLiteral("Frau Müller"));
    doc.sprop(WPPDF_SPROP_PRODUCER, QStringLiteral("Kesto"));
    doc.sprop(WPPDF_SPROP_CREATIONDATE, QStringLiteral("D:20240305101500"));
    doc.sprop(WPPDF_SPROP_MODDATE, QStringLiteral("D:20240305101500"));
    if (doc.start(file) != 0) return -100;
    for (int page = 1; page <= 2; ++page) {
        RecordingCanvas canvas(kPageSize, 96, 96, CanvasOutput::Pdf);
        PaintPage(canvas, page, jpeg, page == 1);
        if (doc.page(canvas) != 0) return -200;
    }
    const int32_t r = doc.finish();
    if (messages) *messages = doc.messages();
    return r;
}

// The value of an object given as "N 0 R".
QJsonValue Deref(const QJsonObject& objects, const QJsonValue& ref) {
    const QJsonObject o = objects.value(QStringLiteral("obj:") + ref.toString()).toObject();
    if (o.contains(QStringLiteral("value"))) return o.value(QStringLiteral("value"));
    return o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict"));
}

class PdfEngineDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString path(const QString& name) const { return FDir.filePath(name); }
};

TEST_F(PdfEngineDocumentTest, TaggedPdfADocumentWithTwoFontsAndAJpeg) {
    const QByteArray jpeg = TestJpeg(120, 80);
    const QString file = path(QStringLiteral("Übung.pdf"));
    std::vector<TEngineMessage> messages;
    ASSERT_EQ(WriteReferenceDocument(file, {}, jpeg, &messages), 0);
    int pageStarts = 0;
    for (const auto& m : messages) {
        if (m.Kind == WPPDF_CB_ERROR && m.Number == WPPDF_MSG_STARTPAGE) {
            ++pageStarts;
            continue;
        }
        ADD_FAILURE() << m.Kind << " " << m.Number << " "
                      << QString::fromStdU16String(m.Text).toStdString();
    }
    EXPECT_EQ(pageStarts, 2);
    if (qEnvironmentVariableIsSet("KESTO_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("KESTO_KEEP_PDF"));

    QString report;
    EXPECT_TRUE(PdfChecks(file, &report)) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("WARNING"))) << report.toStdString();

    const std::vector<TPdfFont> fonts = PdfFonts(file);
    ASSERT_EQ(fonts.size(), 2u);
    QStringList names;
    for (const TPdfFont& f : fonts) {
        names << f.Name;
        EXPECT_TRUE(f.Embedded && f.Subset && f.Unicode) << f.Name.toStdString();
    }
    EXPECT_TRUE(names.filter(QStringLiteral("LiberationSans")).size() == 1)
        << names.join(' ').toStdString();
    EXPECT_TRUE(names.filter(QStringLiteral("LiberationSerif")).size() == 1)
        << names.join(' ').toStdString();

    const QString text = PdfText(file);
    EXPECT_EQ(text.count(kText), 4) << text.toStdString();

    const std::vector<PdfPage> pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].Width, 595.5, 0.6);
    EXPECT_NEAR(pages[0].Height, 842.25, 0.6);
    EXPECT_EQ(PdfInfoValue(file, QStringLiteral("Tagged")), QStringLiteral("yes"));
    EXPECT_EQ(PdfInfoValue(file, QStringLiteral("Title")), QStringLiteral("Übungsblatt"));
    EXPECT_EQ(PdfInfoValue(file, QStringLiteral("Author")), QStringLiteral("Frau Müller"));
    EXPECT_EQ(PdfInfoValue(file, QStringLiteral("Producer")), QStringLiteral("Kesto"));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count(jpeg), 1) << "the JPEG is embedded once and unchanged";

    const QJsonObject objects = PdfObjects(file);
    ASSERT_FALSE(objects.isEmpty());
    QJsonObject catalog;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject v = it.value().toObject().value(QStringLiteral("value")).toObject();
        if (v.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Catalog")) catalog = v;
    }
    ASSERT_FALSE(catalog.isEmpty());
    EXPECT_TRUE(catalog.value(QStringLiteral("/MarkInfo"))
                    .toObject()
                    .value(QStringLiteral("/Marked"))
                    .toBool());
    EXPECT_EQ(catalog.value(QStringLiteral("/Lang")).toString(), QStringLiteral("u:de-DE"));
    const QJsonObject treeRoot =
        Deref(objects, catalog.value(QStringLiteral("/StructTreeRoot"))).toObject();
    EXPECT_EQ(treeRoot.value(QStringLiteral("/Type")).toString(),
              QStringLiteral("/StructTreeRoot"));
    const TPdfStructure tree = PdfStructure(file);
    ASSERT_TRUE(tree.Read);
    EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.join('\n').toStdString();
    // The table's cell and two paragraphs on page 1, two paragraphs on page 2.
    EXPECT_EQ(tree.Roles, QStringList({"/Document", "/Table", "/TR", "/TD", "/P", "/P", "/P"}))
        << tree.Roles.join(' ').toStdString();
    EXPECT_EQ(tree.MarkedContent, 4);
    EXPECT_EQ(tree.ElementsPerPage, (std::vector<int>{2, 2}));
    const QJsonArray intents = catalog.value(QStringLiteral("/OutputIntents")).toArray();
    ASSERT_EQ(intents.size(), 1);
    const QJsonObject intent = Deref(objects, intents.at(0)).toObject();
    EXPECT_EQ(intent.value(QStringLiteral("/S")).toString(), QStringLiteral("/GTS_PDFA1"));
    const QJsonObject profile =
        Deref(objects, intent.value(QStringLiteral("/DestOutputProfile"))).toObject();
    EXPECT_EQ(profile.value(QStringLiteral("/N")).toInt(), 3);
    EXPECT_TRUE(bytes.contains("<pdfaid:part>1</pdfaid:part>"));
    EXPECT_TRUE(bytes.contains("<pdfaid:conformance>A</pdfaid:conformance>"));

    const TToolRun valid = ValidatePdfA1b(file);
    if (valid.ExitCode == -1 && valid.Output.startsWith(QStringLiteral("missing")))
        GTEST_SKIP() << valid.Output.toStdString();
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output.toStdString();
}

// Level B is valid PDF/A-1b as well and says so; without PDF/A the same
// document is no PDF/A file (the validator can fail).
TEST_F(PdfEngineDocumentTest, PdfALevelsAndTheValidator) {
    const QByteArray jpeg = TestJpeg(120, 80);
    struct Case {
        int32_t mode;
        const char* conformance;
        bool valid;
    };
    for (const Case& c : {Case{2, "B", true}, Case{0, nullptr, false}}) {
        const QString file = path(QStringLiteral("level%1.pdf").arg(c.mode));
        ASSERT_EQ(WriteReferenceDocument(file, {c.mode}, jpeg), 0);
        EXPECT_TRUE(PdfChecks(file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (c.conformance)
            EXPECT_TRUE(bytes.contains(QByteArray("<pdfaid:conformance>") + c.conformance));
        else
            EXPECT_FALSE(bytes.contains("pdfaid:"));
        const TToolRun valid = ValidatePdfA1b(file);
        if (valid.ExitCode == -1 && valid.Output.startsWith(QStringLiteral("missing")))
            GTEST_SKIP() << valid.Output.toStdString();
        EXPECT_EQ(valid.ExitCode == 0, c.valid) << c.mode << valid.Output.toStdString();
    }
}

// What the painter marks on a page, step by step: "b12"/"b4" open a layout
// artifact of that sub-kind, "e4" closes one as a layer does, "e" closes
// the last mark, "pN" opens paragraph N's content, "t" draws a line of text
// below the last one, "r" draws a second run on the same line, "l" draws an
// underline, "sN" names paragraph N as an element below the document
// before any content and "/" starts the next page.
void PaintMarks(TEngineDoc& doc, const QString& steps) {
    auto canvas = std::make_unique<RecordingCanvas>(kPageSize, 96, 96, CanvasOutput::Pdf);
    int y = 100;
    Font f;
    f.name = QStringLiteral("Arial");
    f.height = 16;
    canvas->setFont(f);
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("/")) {
            ASSERT_EQ(doc.page(*canvas), 0);
            canvas = std::make_unique<RecordingCanvas>(kPageSize, 96, 96, CanvasOutput::Pdf);
            canvas->setFont(f);
            y = 100;
        } else if (step.startsWith(QLatin1Char('b'))) {
            verbora::WriteGdiCommentTag(*canvas, verbora::gcBeginMarkedContent, step.mid(1).toInt(),
                                        0, 0, QRect(), "Layout", {});
        } else if (step == QLatin1String("e4")) {
            verbora::WriteGdiCommentTag(*canvas, verbora::gcEndMarkedContent, 4, 0, 0, QRect(),
                                        "Layout", {});
        } else if (step == QLatin1String("e")) {
            verbora::WriteGdiCommentTag(*canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {},
                                        {});
        } else if (step.startsWith(QLatin1Char('s'))) {
            verbora::WriteGdiCommentTag(*canvas, verbora::gcStructElement, 0, step.mid(1).toInt(),
                                        0, QRect(), "P", {});
        } else if (step.startsWith(QLatin1Char('p'))) {
            verbora::WriteGdiCommentTag(*canvas, verbora::gcBeginMarkedContent, 8,
                                        step.mid(1).toInt(), 0, QRect(), "P", {});
        } else if (step == QLatin1String("t")) {
            y += 30;
            canvas->drawText(96, y, QStringLiteral("Zeile %1").arg(y));
        } else if (step == QLatin1String("r")) {
            canvas->drawText(400, y, QStringLiteral("weiter"));
        } else if (step == QLatin1String("l")) {
            canvas->setPen(Pen{Qt::black, 1});
            canvas->line(QPoint(96, y + 4), QPoint(300, y + 4));
        }
    }
    ASSERT_EQ(doc.page(*canvas), 0);
}

// Every piece of content belongs to one element or to an artifact, never
// to both; the tree, the parent tree and the pages agree.
TEST_F(PdfEngineDocumentTest, MarkedContentFollowsThePaintersMarks) {
    struct Case {
        const char* what;
        const char* steps;
        QStringList roles;
        int marked, artifacts;
        std::vector<int> elementsPerPage;
    };
    const QStringList onePar{"/Document", "/P"};
    const Case cases[] = {
        // A page's header and footer frames each open an artifact, their
        // layer closes it once.
        {"frames of a layer", "b12 t b12 t e4 p300 t e", onePar, 1, 1, {1}},
        {"frames on two pages",
         "b12 t b12 t e4 p300 t e / b12 t b12 t e4 p300 t e",
         onePar,
         2,
         2,
         {1, 1}},
        {"an underline inside a paragraph", "p300 t e b4 l e p300 t e", onePar, 2, 1, {1}},
        {"an underline in a footer", "b12 t b4 l e t e4 p300 t e", onePar, 1, 2, {1}},
        {"two paragraphs", "p300 t t e p301 t e", {"/Document", "/P", "/P"}, 2, 0, {2}},
        // A page without marks: one paragraph a line, whatever the runs.
        {"untagged lines", "t r t", {"/Document", "/P", "/P"}, 2, 0, {2}},
        // What else such a page draws is an artifact.
        {"untagged, a line between", "t l t r", {"/Document", "/P", "/P"}, 2, 1, {2}},
        // On a tagged page too: drawing between the marks.
        {"a line between paragraphs", "p300 t e l p301 t e", {"/Document", "/P", "/P"}, 2, 1, {2}},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("marks.pdf"));
        {
            TEngineDoc doc;
            doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
            doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
            ASSERT_EQ(doc.start(file), 0);
            PaintMarks(doc, QString::fromLatin1(c.steps));
            ASSERT_EQ(doc.finish(), 0) << c.what;
        }
        EXPECT_TRUE(PdfChecks(file)) << c.what;
        const TPdfStructure tree = PdfStructure(file);
        ASSERT_TRUE(tree.Read) << c.what;
        EXPECT_TRUE(tree.Errors.isEmpty())
            << c.what << ": " << tree.Errors.join('\n').toStdString();
        EXPECT_EQ(tree.Roles, c.roles) << c.what << ": " << tree.Roles.join(' ').toStdString();
        EXPECT_EQ(tree.MarkedContent, c.marked) << c.what;
        EXPECT_EQ(tree.Artifacts, c.artifacts) << c.what;
        EXPECT_EQ(tree.ElementsPerPage, c.elementsPerPage) << c.what;
        EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Zeile 160"))) << c.what;
    }
}

// The text a reader follows through the tree is the text on the pages,
// artifacts left out; text the tree leaves out, or holds in another order
// than the page shows it, makes the two differ.
TEST_F(PdfEngineDocumentTest, TaggedTextInTheTreesOrderIsThePagesText) {
    struct Case {
        const char* what;
        const char* steps;
        bool same;     // the two texts are equal
        int artifacts; // artifacts with text
    } const cases[] = {
        {"two paragraphs", "p300 t e p301 t t e", true, 0},
        {"header and footer frames", "b12 t b12 t e4 p300 t e", true, 1},
        {"an underline and a rule", "p300 t e b4 l e l p301 t e", true, 0},
        {"over two pages", "p300 t e / p300 t e p301 t e", true, 0},
        {"a line outside the marks", "p300 t e t", false, 0},
        {"the tree in another order", "s301 s300 p300 t e p301 t e", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("reading.pdf"));
        {
            TEngineDoc doc;
            doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
            doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
            ASSERT_EQ(doc.start(file), 0);
            PaintMarks(doc, QString::fromLatin1(c.steps));
            ASSERT_EQ(doc.finish(), 0);
        }
        const TPdfTaggedText t = PdfTaggedText(file);
        ASSERT_TRUE(t.Read);
        EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join('\n').toStdString();
        EXPECT_TRUE(t.Page.contains(QStringLiteral("Zeile "))) << t.Page.toStdString();
        EXPECT_EQ(WithoutSpace(t.Tagged) == WithoutSpace(t.Page), c.same)
            << t.Tagged.toStdString() << " / " << t.Page.toStdString();
        EXPECT_EQ(t.Artifacts.size(), c.artifacts) << t.Artifacts.join('|').toStdString();
    }
}

// The pages that hold marked content get the keys of the parent tree in
// page order, 0 up, and pages without any (a line only, text in an
// artifact) get none; every page numbers its marked content from 0.
TEST_F(PdfEngineDocumentTest, PagesWithMarkedContentGetTheParentTreeKeysInOrder) {
    struct Case {
        const char* what;
        const char* steps;
        std::vector<int> keys; // each page's /StructParents, -1 for none
        int marked;
    };
    const Case cases[] = {
        {"every page marked", "p300 t e / p301 t e p302 t e / p302 t e", {0, 1, 2}, 4},
        {"the first page without", "l / p300 t e / p301 t e", {-1, 0, 1}, 2},
        {"pages without in between",
         "p300 t e / l / p301 t e p302 t e / b12 t e4 / t / p302 t e / b4 l e",
         {0, -1, 1, -1, 2, 3, -1},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("keys.pdf"));
        {
            TEngineDoc doc;
            doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
            ASSERT_EQ(doc.start(file), 0);
            PaintMarks(doc, QString::fromLatin1(c.steps));
            ASSERT_EQ(doc.finish(), 0);
        }
        // The tree, the parent tree and the MCIDs of the content agree.
        const TPdfStructure tree = PdfStructure(file);
        ASSERT_TRUE(tree.Read);
        EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.join('\n').toStdString();
        EXPECT_EQ(tree.MarkedContent, c.marked);
        const QJsonObject objects = PdfObjects(file);
        QJsonArray kids;
        QJsonObject root;
        for (const QJsonObject& d : Dicts(objects)) {
            if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Pages"))
                kids = d.value(QStringLiteral("/Kids")).toArray();
            if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/StructTreeRoot"))
                root = d;
        }
        std::vector<int> keys;
        for (const QJsonValue k : kids) {
            const QJsonObject page = Value(objects, k.toString());
            keys.push_back(page.contains(QStringLiteral("/StructParents"))
                               ? page.value(QStringLiteral("/StructParents")).toInt()
                               : -1);
        }
        EXPECT_EQ(keys, c.keys);
        const int marked =
            int(std::count_if(c.keys.begin(), c.keys.end(), [](int k) { return k >= 0; }));
        EXPECT_EQ(root.value(QStringLiteral("/ParentTreeNextKey")).toInt(), marked);
        const QJsonArray nums = Value(objects, root.value(QStringLiteral("/ParentTree")).toString())
                                    .value(QStringLiteral("/Nums"))
                                    .toArray();
        std::vector<int> treeKeys;
        for (qsizetype i = 0; i < nums.size(); i += 2)
            treeKeys.push_back(nums.at(i).toInt());
        std::vector<int> want(static_cast<size_t>(marked));
        std::iota(want.begin(), want.end(), 0);
        EXPECT_EQ(treeKeys, want);
    }
}

// An element names its page once and its content there by number; only
// content on a further page takes a reference dictionary.
TEST_F(PdfEngineDocumentTest, StructureElementsAreWrittenCompactly) {
    const QString file = path(QStringLiteral("compact.pdf"));
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
        ASSERT_EQ(doc.start(file), 0);
        PaintMarks(doc, QStringLiteral("p300 t e p301 t e b4 l e p301 t e / p301 t e"));
        ASSERT_EQ(doc.finish(), 0);
    }
    ASSERT_TRUE(PdfStructure(file).Errors.isEmpty());
    const QJsonObject objects = PdfObjects(file);
    std::vector<QJsonObject> pages, paragraphs;
    for (const QJsonObject& d : Dicts(objects)) {
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page"))
            pages.push_back(d);
        if (d.value(QStringLiteral("/S")).toString() == QStringLiteral("/P"))
            paragraphs.push_back(d);
    }
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(paragraphs.size(), 2u);
    const QJsonObject& single =
        paragraphs[0].value(QStringLiteral("/K")).isDouble() ? paragraphs[0] : paragraphs[1];
    const QJsonObject& spread = &single == &paragraphs[0] ? paragraphs[1] : paragraphs[0];
    EXPECT_EQ(single.value(QStringLiteral("/K")).toInt(), 0);
    EXPECT_TRUE(single.value(QStringLiteral("/Pg")).isString());
    // MCIDs 1 and 2 on its first page, 0 on the next.
    const QJsonArray kids = spread.value(QStringLiteral("/K")).toArray();
    ASSERT_EQ(kids.size(), 3);
    EXPECT_EQ(kids.at(0).toInt(), 1);
    EXPECT_EQ(kids.at(1).toInt(), 2);
    const QJsonObject mcr = kids.at(2).toObject();
    EXPECT_EQ(mcr.value(QStringLiteral("/Type")).toString(), QStringLiteral("/MCR"));
    EXPECT_EQ(mcr.value(QStringLiteral("/MCID")).toInt(), 0);
    EXPECT_NE(mcr.value(QStringLiteral("/Pg")).toString(),
              spread.value(QStringLiteral("/Pg")).toString());
    for (const QJsonObject& p : paragraphs)
        EXPECT_FALSE(p.contains(QStringLiteral("/Type"))) << "an element is known by its place";
    // The two pages use the same fonts: the dictionary met again is an
    // object of its own.
    const QJsonValue first = pages[0].value(QStringLiteral("/Resources"));
    const QJsonValue second = pages[1].value(QStringLiteral("/Resources"));
    EXPECT_TRUE(first.isString() != second.isString());
    EXPECT_EQ(first.isString() ? Value(objects, first.toString()) : first.toObject(),
              second.isString() ? Value(objects, second.toString()) : second.toObject());
}

// A link drawn in a paragraph is an element below it that names the
// annotation; one drawn outside any paragraph stands at the top. Neither
// names a page the link is not on.
TEST_F(PdfEngineDocumentTest, LinkElementsNameNoPageTheLinkIsNotOn) {
    const QString file = path(QStringLiteral("links.pdf"));
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
        ASSERT_EQ(doc.start(file), 0);
        for (int page = 0; page < 3; ++page) {
            RecordingCanvas canvas(kPageSize, 96, 96, CanvasOutput::Pdf);
            verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, 300 + page, 0,
                                        QRect(), "P", {});
            Text(canvas, 100, QStringLiteral("Zur Webseite"));
            verbora::WriteGdiComment(canvas, verbora::gcHyperlink, QRect(96, 84, 120, 20),
                                     "https://example.org");
            verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {},
                                        {});
            if (page > 0)
                verbora::WriteGdiComment(canvas, verbora::gcHyperlink, QRect(96, 300, 120, 20),
                                         "https://example.org/oben");
            ASSERT_EQ(doc.page(canvas), 0);
        }
        ASSERT_EQ(doc.finish(), 0);
    }
    const TPdfStructure tree = PdfStructure(file);
    ASSERT_TRUE(tree.Read);
    EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.join('\n').toStdString();
    EXPECT_EQ(tree.ObjectRefs, 5);
    EXPECT_EQ(tree.Paths.filter(QRegularExpression("^/Document/P/Link$")).size(), 3);
    EXPECT_EQ(tree.Paths.filter(QRegularExpression("^/Document/Link$")).size(), 2);
    EXPECT_TRUE(tree.ReadingOrder == (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
}

// The structure the painter gives, as the library takes it: an element
// is made by its own record or its first content, gets the tag of that,
// hangs below the parent its record names (or at the top), and owns its
// marked contents and its kids in the order they come.
class StructureModel {
public:
    struct Element {
        QString Tag;
        std::vector<std::pair<int32_t, std::pair<int, int>>> Kids; // element id, else (page, MCID)
        bool Attached = false;
    };
    void record(int32_t id, int32_t parent, const QString& tag) {
        Element& e = get(id);
        e.Tag = tag;
        if (e.Attached) return;
        e.Attached = true;
        if (parent != 0 && parent != id) {
            const bool made = !FElements.count(parent);
            Element& p = get(parent);
            if (made) p.Tag = QStringLiteral("P");
            p.Kids.push_back({id, {-1, -1}});
        } else {
            FRoots.push_back(id);
        }
    }
    void marked(int32_t id, const QString& tag, int page, int mcid) {
        Element& e = get(id);
        if (!e.Attached) {
            e.Tag = tag;
            e.Attached = true;
            FRoots.push_back(id);
        }
        e.Kids.push_back({0, {page, mcid}});
    }
    // The paths of the elements and their content in the order a reader
    // follows the tree.
    void expected(QStringList& paths, std::vector<std::pair<int, int>>& order) const {
        std::function<void(int32_t, const QString&)> visit = [&](int32_t id, const QString& up) {
            const Element& e = FElements.at(id);
            const QString path = up + QLatin1Char('/') + e.Tag;
            paths << path;
            for (const auto& [kid, content] : e.Kids)
                if (kid != 0)
                    visit(kid, path);
                else
                    order.push_back(content);
        };
        paths << QStringLiteral("/Document");
        for (int32_t id : FRoots)
            visit(id, QStringLiteral("/Document"));
    }
    size_t size() const { return FElements.size(); }

private:
    Element& get(int32_t id) { return FElements[id]; }
    std::map<int32_t, Element> FElements;
    std::vector<int32_t> FRoots;
};

// A long document of every kind of element the painter writes (headings,
// paragraphs, a picture inside a paragraph, tables, lists with labels, a
// paragraph running on over the page break), in more elements than a
// block of the library's records holds and with ids out of order (the
// list's and the pictures' ids lie above the paragraphs'), read back
// whole: every element in its place, its content on its pages, in order.
TEST_F(PdfEngineDocumentTest, ALongDocumentOfEveryKindOfElementReadsBackWhole) {
    constexpr int kPages = 300;
    constexpr int32_t kList = 0x10000000, kItem = 0x20000000, kLabel = 0x40000000;
    constexpr int32_t kFigures = 0x70000000;
    StructureModel model;
    const QString file = path(QStringLiteral("long-structure.pdf"));
    int32_t carried = 0; // the paragraph running on from the page before
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
        doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
        ASSERT_EQ(doc.start(file), 0);
        for (int page = 0; page < kPages; ++page) {
            RecordingCanvas canvas(kPageSize, 96, 96, CanvasOutput::Pdf);
            int mcid = 0, y = 60;
            auto record = [&](int32_t id, int32_t parent, const char* tag, QByteArray alt = {}) {
                verbora::WriteGdiCommentTag(canvas, verbora::gcStructElement, 0, id, parent,
                                            QRect(), tag, alt);
                model.record(id, parent, QString::fromLatin1(tag));
            };
            auto marked = [&](int32_t id, const char* tag, QByteArray alt = {}) {
                verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, id, 0,
                                            QRect(), tag, alt);
                Text(canvas, y += 30, QStringLiteral("%1 %2").arg(tag).arg(id));
                verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(),
                                            {}, {});
                model.marked(id, QString::fromLatin1(tag), page, mcid++);
            };
            const int32_t base = 100 + page * 20;
            if (carried) marked(carried, "P");
            marked(base, "H1");
            marked(base + 1, "P");
            const QByteArray alt = "/Alt Bild " + QByteArray::number(page);
            record(kFigures + page, base + 1, "Figure", alt);
            marked(kFigures + page, "Figure", alt);
            marked(base + 1, "P");
            record(base + 2, 0, "Table");
            for (int32_t row : {base + 3, base + 6}) {
                record(row, base + 2, "TR");
                for (int32_t cell : {row + 1, row + 2}) {
                    record(cell, row, "TD");
                    marked(cell, "TD");
                }
            }
            record(base + 9 | kList, 0, "L");
            for (int32_t item : {base + 9, base + 10}) {
                record(item | kItem, base + 9 | kList, "LI");
                record(item | kLabel, item | kItem, "Lbl");
                record(item, item | kItem, "LBody");
                marked(item | kLabel, "Lbl");
                marked(item, "LBody");
            }
            carried = page + 1 < kPages ? base + 11 : 0;
            marked(base + 11, "P");
            ASSERT_EQ(doc.page(canvas), 0);
        }
        ASSERT_EQ(doc.finish(), 0);
    }
    ASSERT_GT(model.size(), kesto::pdfengine::BlockList<int>::kBlock);
    QStringList paths;
    std::vector<std::pair<int, int>> order;
    model.expected(paths, order);
    const TPdfStructure tree = PdfStructure(file);
    ASSERT_TRUE(tree.Read);
    EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.mid(0, 5).join('\n').toStdString();
    EXPECT_EQ(tree.Unmarked, 0);
    EXPECT_EQ(tree.Paths.size(), paths.size());
    for (qsizetype i = 0; i < std::min(paths.size(), tree.Paths.size()); ++i)
        ASSERT_EQ(tree.Paths[i].toStdString(), paths[i].toStdString()) << "element " << i;
    ASSERT_EQ(tree.ReadingOrder.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(tree.ReadingOrder[i], order[i]) << "content " << i;
    // Every page holds its heading, two paragraphs, the picture, four
    // cells, two labels and two list bodies, and the paragraph run on from
    // the page before.
    for (int page = 0; page < kPages; ++page)
        EXPECT_EQ(tree.ElementsPerPage[size_t(page)], page == 0 ? 12 : 13) << page;
    ASSERT_EQ(tree.Alts.size(), kPages);
    for (int page = 0; page < kPages; ++page)
        EXPECT_EQ(tree.Alts[page].toStdString(),
                  QStringLiteral("u:Bild %1").arg(page).toStdString());
}

// PDF/A-1 holds at most 8191 entries in an array: a document with more
// top-level elements reads them through grouping elements, a parent tree
// with more than 4095 keys is a number tree of leaves, and more than 8191
// pages hang below intermediate nodes of the page tree. The tree stays
// sound, every element is reached in the order of the pages and the
// validator takes the file.
TEST_F(PdfEngineDocumentTest, LongDocumentsKeepTheArraysWithinPdfALimits) {
    struct Case {
        const char* what;
        int pages, paragraphsPerPage;
    } const cases[] = {
        {"8200 paragraphs on 4100 pages", 4100, 2},
        {"8200 pages", 8200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList steps;
        int id = 300;
        for (int p = 0; p < c.pages; ++p) {
            if (p > 0) steps << QStringLiteral("/");
            for (int i = 0; i < c.paragraphsPerPage; ++i)
                steps << QStringLiteral("p%1 t e").arg(id++);
        }
        const QString file = path(QStringLiteral("long.pdf"));
        {
            TEngineDoc doc;
            doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
            doc.iprop(WPPDF_IPROP_PDFAMODE, 1);
            ASSERT_EQ(doc.start(file), 0);
            PaintMarks(doc, steps.join(QLatin1Char(' ')));
            ASSERT_EQ(doc.finish(), 0);
        }
        const int elements = c.pages * c.paragraphsPerPage;
        const TPdfStructure tree = PdfStructure(file);
        ASSERT_TRUE(tree.Read);
        EXPECT_EQ(tree.ElementsPerPage.size(), size_t(c.pages));
        EXPECT_TRUE(tree.Errors.isEmpty()) << tree.Errors.mid(0, 5).join('\n').toStdString();
        EXPECT_EQ(tree.MarkedContent, elements);
        // Every paragraph is reached, below the document or a group of it.
        const QStringList paragraphs = tree.Paths.filter(QRegularExpression("/P$"));
        EXPECT_EQ(paragraphs.size(), elements);
        for (const QString& p : paragraphs)
            EXPECT_TRUE(p == QStringLiteral("/Document/P") ||
                        p == QStringLiteral("/Document/Part/P"))
                << p.toStdString();
        // In the order of the pages: each page's content 0 up, page by page.
        std::vector<std::pair<int, int>> order;
        for (int p = 0; p < c.pages; ++p)
            for (int i = 0; i < c.paragraphsPerPage; ++i)
                order.emplace_back(p, i);
        EXPECT_TRUE(tree.ReadingOrder == order);
        const TToolRun valid = ValidatePdfA1b(file);
        if (valid.ExitCode == -1 && valid.Output.startsWith(QStringLiteral("missing")))
            GTEST_SKIP() << valid.Output.toStdString();
        EXPECT_EQ(valid.ExitCode, 0) << valid.Output.left(2000).toStdString();
    }
}

} // namespace
