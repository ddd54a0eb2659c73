/*
 * Checks saving a document to a stream: whole, as a selection, as a range between two paragraphs,
 * or limited by a location given in the format string. Each test builds a small text in the model,
 * saves it with the readable "TAG" format and compares the exact bytes; one also loads the result
 * into a second document. Failures are expected to leave the output empty, and an unknown format
 * also sets _EWPNoWriterClassFound on the document.
 */
#include "document_dump.h"
#include "load_fixture.h"
#include "qt_printers.h"

#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

class SaveTest : public LoadTest {
protected:
    // Body "Hello" and "World", an unnamed header "H".
    void MakeTwoParagraphs() {
        TParagraph* p = Body()->FirstPar();
        p->SetText(QStringLiteral("Hello"));
        Body()->AppendNewPar(true)->SetText(QStringLiteral("World"));
        doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("H"));
    }
    // Drops the result of the save, so a failure shows to the caller as an empty array.
    QByteArray SaveSelection(const QString& format = QStringLiteral("TAG")) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        doc.SaveSelectionToStream(nullptr, &buffer, format, QString(), {}, 0);
        return out;
    }
};

TEST_F(SaveTest, WholeDocumentAndBackAgain) {
    MakeTwoParagraphs();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(doc.SaveToStream(&buffer, QStringLiteral("TAG")));
    // The header comes before the body although its text was set last. Each block starts with its
    // own "#" line and each whole paragraph ends with a line break.
    EXPECT_EQ(out, QByteArray("#header\nH\n#body\nHello\nWorld\n"));

    TWPRTFDataCollectionBase copy;
    copy.MakeRTFProps();
    QBuffer in(&out);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(copy.LoadFromStream(&in, QStringLiteral("TAG")));
    EXPECT_EQ(DumpBlock(copy.Find(wpIsBody, wpraOnAllPages, QString()), DumpLevel::Objects),
              QStringLiteral("Hello|World"));
    EXPECT_EQ(DumpBlock(copy.Find(wpIsHeader, wpraOnAllPages, QString()), DumpLevel::Objects),
              QStringLiteral("H"));
}

TEST_F(SaveTest, WriterPreparedFromSaveName) {
    MakeTwoParagraphs();
    doc._SaveFilenameAndPath = QStringLiteral("/home/lehrer/brief.tag");
    // Set on the document's paragraph styles and expected to reach the writer as OptNoStyles.
    doc.RTFProps()->ParStyles()->SetLockMode({wpNeverWriteStyles});
    QString path, name, writerClass;
    bool noStyles = false;
    TWPRTFDataBlock* seenBlock = nullptr;
    // A non-null marker that is not dereferenced. Finding nullptr later proves that the event ran
    // and was given no start paragraph.
    TParagraph* seenStart = reinterpret_cast<TParagraph*>(1);
    // Copies what it needs out of the writer while the save is running, since the test has no hold
    // on the writer afterwards.
    doc.BeforeSaveToStream = [&](TWPRTFDataCollectionBase*, TWPCustomTextWriter* w, QIODevice*,
                                 TWPRTFDataBlock* b, TParagraph* s, TParagraph*, int32_t, int32_t) {
        path = w->FSavePath;
        name = w->FSaveName;
        noStyles = w->OptNoStyles();
        auto* tw = dynamic_cast<TagTextWriter*>(w);
        // "?" stands for a writer of another class, so the empty string expected below also
        // confirms that "AUTO" chose the tag writer.
        writerClass = tw ? tw->FPrefix : QStringLiteral("?");
        seenBlock = b;
        seenStart = s;
    };
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // "AUTO" goes by the extension of the save name.
    ASSERT_TRUE(doc.SaveToStream(nullptr, &buffer, QStringLiteral("AUTO"), QString(), {}, 0));
    EXPECT_EQ(path, QStringLiteral("/home/lehrer/"));
    EXPECT_EQ(name, QStringLiteral("brief.tag"));
    EXPECT_TRUE(noStyles);
    EXPECT_EQ(writerClass, QString()); // the tag writer has no first line
    EXPECT_EQ(seenBlock, Body());
    EXPECT_EQ(seenStart, nullptr); // the whole block
    EXPECT_FALSE(doc._EWPNoWriterClassFound);

    out.clear();
    // Clearing the array does not move the buffer's position; without this, any output would start
    // at the old offset.
    buffer.seek(0);
    EXPECT_FALSE(doc.SaveToStream(nullptr, &buffer, QStringLiteral("NOSUCH"), QString(), {}, 0));
    EXPECT_TRUE(doc._EWPNoWriterClassFound);
    EXPECT_TRUE(out.isEmpty());
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    doc.BeforeSaveToStream = nullptr;
}

TEST_F(SaveTest, Selection) {
    MakeTwoParagraphs();
    TParagraph* p1 = Body()->FirstPar();
    TParagraph* p2 = p1->NextPar();
    // Forwards and backwards give the same text.
    ASSERT_TRUE(doc.CursorSelectText(p1, 2, p2, 3));
    // From offset 2 of "Hello" up to, but not including, offset 3 of "World". A partial save has
    // no "#" line and no line break after its last piece.
    EXPECT_EQ(SaveSelection(), QByteArray("llo\nWor"));
    ASSERT_TRUE(doc.CursorSelectText(p2, 3, p1, 2));
    EXPECT_EQ(SaveSelection(), QByteArray("llo\nWor"));
    ASSERT_TRUE(doc.CursorSelectText(p2, 1, p2, 4));
    EXPECT_EQ(SaveSelection(), QByteArray("orl"));
    EXPECT_EQ(SaveSelection(QStringLiteral("NOSUCH")), QByteArray());
    EXPECT_TRUE(doc._EWPNoWriterClassFound);
}

// One selected cell is saved whole; two selected cells as their cells.
TEST_F(SaveTest, CellSelection) {
    TParagraph* first = Body()->FirstPar();
    first->SetText(QStringLiteral("Hello"));
    TParagraph* table = TParagraph::CreateTable(first);
    // Each cell's text is its row and column, so "01" is the second cell of the first row.
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 2; ++c)
            row->AppendNewCell(true)->SetText(QStringLiteral("%1%2").arg(r).arg(c));
    }
    // Down from the table to its first row, down to that row's first cell, then on to the second;
    // c11 takes one more step to the second row.
    TParagraph* c01 = table->ChildPar()->ChildPar()->NextPar();
    TParagraph* c11 = table->ChildPar()->NextPar()->ChildPar()->NextPar();
    doc.Cursor()->MoveTo(first, 0);
    ASSERT_TRUE(doc.Cursor()->SelectCells({c01}));
    // The line break marks a whole paragraph, unlike the partial selections in the test above.
    EXPECT_EQ(SaveSelection(), QByteArray("01\n"));
    ASSERT_TRUE(doc.Cursor()->SelectCells({c01, c11}));
    const QByteArray two = SaveSelection();
    // Checks which cells are present, not how they are separated. "00" and "10" share rows with
    // the selected cells, so saving entire rows would fail here.
    EXPECT_TRUE(two.contains("01") && two.contains("11")) << two.constData();
    EXPECT_FALSE(two.contains("00") || two.contains("10") || two.contains("Hello"))
        << two.constData();
}

TEST_F(SaveTest, RangeOfOneBlock) {
    MakeTwoParagraphs();
    TParagraph* p1 = Body()->FirstPar();
    TParagraph* p2 = p1->NextPar();
    TWPDocumentLink* link = &doc;
    // Start and end paragraphs with their offsets, the end offset excluded. Offsets 1 and 2 give
    // "ello" and "Wo"; 0 to 5 covers all of "World", so its line break is written too. A null
    // start, or an end in another block, is refused with nothing written.
    struct Case {
        TParagraph* s;
        TParagraph* e;
        int32_t spos, epos;
        bool ok;
        const char* out;
    } cases[] = {
        {p1, p2, 1, 2, true, "ello\nWo"},
        {p2, p2, 0, 5, true, "World\n"},
        {nullptr, p2, 0, 1, false, ""},
        {p1, doc.Find(wpIsHeader, wpraOnAllPages, QString())->FirstPar(), 0, 1, false, ""},
    };
    for (const Case& c : cases) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_EQ(link->SaveSectionToStream(c.s, c.e, c.spos, c.epos, &buffer,
                                            QStringLiteral("TAG"), QString()),
                  c.ok);
        EXPECT_EQ(out, QByteArray(c.out));
    }
}

TEST_F(SaveTest, LocationLimitsTheSave) {
    MakeBookmarkBody();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The part before "=" names a location, here the bookmark "bm", and the rest is the format.
    // Only the bookmarked text is saved; an unknown bookmark makes the save fail instead of
    // falling back to the whole document.
    ASSERT_TRUE(doc.SaveToStream(nullptr, &buffer, QStringLiteral("b:bm=TAG"), QString(), {}, 0));
    EXPECT_EQ(out, QByteArray("old"));
    out.clear();
    buffer.seek(0);
    EXPECT_FALSE(
        doc.SaveToStream(nullptr, &buffer, QStringLiteral("b:none=TAG"), QString(), {}, 0));
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
