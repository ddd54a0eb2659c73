// Finished objects of a long document wait in a temporary file instead of
// memory: the file made is byte for byte the one made in memory, in every
// mode that reads the objects back (encryption, tagging, pictures), and no
// temporary file is left in the target's folder or the temporary folder.
#include "engine/model/gdi_comments.h"
#include "pdf_engine_fixture.h"
#include "pdf_tools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace kesto::platform;
using namespace kesto::test;

namespace {

const QSize kPage(794, 1123);

QByteArray Jpeg() {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 90));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 80);
    return bytes;
}

// The page stream of a page of text lines, tagged as paragraphs when
// asked, with a picture.
QByteArray Page(int nr, bool tags) {
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    for (int line = 0; line < 40; ++line) {
        const int32_t id = nr * 100 + line + 1;
        if (tags)
            verbora::WriteGdiCommentTag(canvas, verbora::gcBeginMarkedContent, 8, id, 0, QRect(),
                                        "P", {});
        Text(canvas, 40 + line * 25,
             QStringLiteral("Seite %1 Zeile %2: Die Klasse faehrt ins Schullandheim.")
                 .arg(nr + 1)
                 .arg(line + 1));
        if (tags)
            verbora::WriteGdiCommentTag(canvas, verbora::gcEndMarkedContent, 0, 0, 0, QRect(), {},
                                        {});
    }
    static const QByteArray jpeg = Jpeg();
    verbora::WriteGdiCommentImageData(canvas, 1, 2, 40, 30, jpeg);
    verbora::WriteGdiComment(canvas, verbora::gcImagePlacement, QRect(600, 40, 80, 60),
                             "VerboraJIF_1");
    return WritePageStream(canvas);
}

int32_t AddPage(TEngineDoc& doc, const QByteArray& stream) {
    TWPPDF_InitRec init{};
    init.pagew = kPage.width();
    init.pageh = kPage.height();
    init.xres = init.yres = 96;
    WPPDF_InitializePage(doc.env(), 0, &init);
    if (const int32_t r = doc.action(WPPDF_ACT_STARTPAGE); r != 0) return r;
    const int32_t r = doc.drawStream(stream);
    doc.action(WPPDF_ACT_ENDPAGE);
    return r;
}

struct WriteResult {
    QByteArray Bytes;
    WPPDF_Statistics Stats{};
};

// Writes the pages in memory, or to `file` when it is not empty, with the
// given spill size.
WriteResult Write(const std::vector<QByteArray>& pages, int32_t spill, int32_t pdfa,
                  int32_t encryption, const QString& file = QString()) {
    WriteResult run;
    TEngineDoc doc;
    doc.iprop(WPPDF_IPROP_COMPRESSSTREAM, 1);
    doc.iprop(WPPDF_IPROP_FONTMODE, 7);
    doc.iprop(WPPDF_IPROP_PDFAMODE, pdfa);
    doc.iprop(WPPDF_IPROP_ENCRYPTION, encryption);
    WPPDF_SetSProp(doc.env(), WPPDF_SPROP_USERPASSWORD, "schule");
    doc.iprop(WPPDF_IPROP_SPILLBYTES, spill);
    doc.sprop(WPPDF_SPROP_TITLE, QStringLiteral("Klassenfahrt"));
    doc.sprop(WPPDF_SPROP_CREATIONDATE, QStringLiteral("D:20240305101500"));
    if (doc.start(file) != 0) return run;
    for (const QByteArray& page : pages)
        if (AddPage(doc, page) != 0) return run;
    if (file.isEmpty()) {
        run.Bytes = doc.memory();
    } else {
        doc.action(WPPDF_ACT_ENDDOC);
        if (doc.action(WPPDF_ACT_SAVE) != 0) return run;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) run.Bytes = f.readAll();
    }
    doc.action(WPPDF_ACT_STATISTICS, 0, &run.Stats);
    doc.action(WPPDF_ACT_CLOSE);
    return run;
}

TEST(PdfEngineSpillTest, ObjectsInATemporaryFileMakeTheSameFile) {
    QTemporaryDir target, temp;
    ASSERT_TRUE(target.isValid() && temp.isValid());
    // The temporary folder of documents made in memory, watched for
    // leftovers.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    std::vector<QByteArray> pages;
    for (int i = 0; i < 12; ++i)
        pages.push_back(Page(i, true));
    struct Case {
        const char* Name;
        int32_t PdfA, Encryption;
    };
    const Case cases[] = {
        {"plain", 0, 0},
        {"PDF/A level A, tagged", 1, 0},
        {"encrypted", 0, 1 | 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const WriteResult held = Write(pages, -1, c.PdfA, c.Encryption);
        ASSERT_FALSE(held.Bytes.isEmpty());
        EXPECT_EQ(held.Stats.spilledBytes, 0);
        // Every object, however small, through the temporary file; and the
        // default, which lets the small ones stay.
        for (const int32_t spill : {0, int32_t(1024)}) {
            SCOPED_TRACE(spill);
            const WriteResult spilled = Write(pages, spill, c.PdfA, c.Encryption);
            EXPECT_EQ(spilled.Bytes, held.Bytes);
            EXPECT_GT(spilled.Stats.spilledBytes, held.Bytes.size() / 2);
            if (spill == 0)
                EXPECT_EQ(spilled.Stats.peakHeldBytes, 0);
            else
                EXPECT_LT(spilled.Stats.peakHeldBytes, held.Stats.peakHeldBytes / 2);
        }
        const QString file = target.filePath(QStringLiteral("fahrt.pdf"));
        const WriteResult saved = Write(pages, 1024, c.PdfA, c.Encryption, file);
        EXPECT_EQ(saved.Bytes, held.Bytes);
        if (c.Encryption == 0) {
            QString report;
            EXPECT_TRUE(PdfChecks(file, &report)) << report.toStdString();
            EXPECT_EQ(PdfPages(file).size(), pages.size());
            const QString text = PdfText(file);
            EXPECT_TRUE(text.contains(QStringLiteral("Seite 12 Zeile 40: Die Klasse")));
        }
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("fahrt.pdf")});
        EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

// A document ended but never saved leaves nothing behind either.
TEST(PdfEngineSpillTest, AnUnsavedDocumentLeavesNoFile) {
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    {
        TEngineDoc doc;
        doc.iprop(WPPDF_IPROP_SPILLBYTES, 0);
        ASSERT_EQ(doc.start(target.filePath(QStringLiteral("nie.pdf"))), 0);
        ASSERT_EQ(AddPage(doc, Page(0, false)), 0);
        doc.action(WPPDF_ACT_ENDDOC);
        doc.action(WPPDF_ACT_CLOSE);
    }
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A page's dictionary waits in the temporary file until the document ends,
// as its contents do: what the objects hold in memory does not grow with
// the pages, tagged or not.
TEST(PdfEngineSpillTest, PageDictionariesDoNotWaitInMemory) {
    for (const bool tags : {false, true}) {
        SCOPED_TRACE(tags);
        std::vector<QByteArray> pages;
        std::vector<int64_t> held;
        for (const size_t count : {size_t(10), size_t(40)}) {
            while (pages.size() < count)
                pages.push_back(Page(int(pages.size()), tags));
            const WriteResult run = Write(pages, 1024, tags ? 1 : 0, 0);
            ASSERT_FALSE(run.Bytes.isEmpty());
            held.push_back(run.Stats.peakHeldBytes);
        }
        // A dictionary is a hundred bytes and more.
        EXPECT_LT(held[1] - held[0], 30 * 16) << held[0] << " " << held[1];
    }
}

// What is kept of every page until the document ends is a few bytes: the
// size and resolution of a page are needed only while it is drawn, and its
// annotations, which few pages have, are not a list in every page's record.
TEST(PdfEngineSpillTest, PagesKeepFewBytesUntilTheEnd) {
    RecordingCanvas canvas(kPage, 96, 96, CanvasOutput::Pdf);
    const QByteArray blank = WritePageStream(canvas);
    std::vector<int64_t> held;
    for (const size_t count : {size_t(600), size_t(3000)}) {
        const std::vector<QByteArray> pages(count, blank);
        const WriteResult run = Write(pages, 1024, 0, 0);
        ASSERT_FALSE(run.Bytes.isEmpty());
        ASSERT_EQ(run.Stats.pages, int32_t(count));
        held.push_back(run.Stats.pageRecordBytes);
    }
    EXPECT_LE(held[1] - held[0], int64_t(2400 * 16)) << held[0] << " " << held[1];
}

} // namespace
