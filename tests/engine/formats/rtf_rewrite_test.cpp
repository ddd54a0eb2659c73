// Documents read from RTF, written, read and written again: the second
// writing says what the first said, and the second reading gives the same
// document as the first. What the writer loses or adds on the way would
// otherwise grow or shrink a document a little more on every save.
#include "format_fixture.h"

#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::DumpDocument;
using testing::ReadAs;
using testing::WriteAs;

// Reads `rtf` into `doc` and writes its body again.
QByteArray ReadWrite(Document& doc, const QByteArray& rtf) {
    TWPRTFDataBlock* body = ReadAs(doc.doc, rtf, QStringLiteral("RTF"));
    return body ? WriteAs(doc.doc, QStringLiteral("RTF"), body) : QByteArray();
}

// The paragraph's characters without its objects.
std::string TextOf(const TParagraph* p) {
    QString out;
    for (int32_t i = 0; p && i < p->CharCount; ++i)
        if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
    return out.toStdString();
}

class RtfRewrite : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// A field opened before a section break and closed after it: written,
// read and written again, the paragraphs and the file stay as they were.
// The open field closes before the mark of the paragraph the break
// follows; after the mark the reader took the closing for one more
// paragraph, which grew again on every save.
TEST_F(RtfRewrite, FieldOpenAcrossSectionBreak) {
    struct Case {
        const char* what;
        TWPTextObjType kind;
        bool newPage;
    };
    const Case cases[] = {
        {"merge field, page break", wpobjMergeField, true},
        {"merge field, no page break", wpobjMergeField, false},
        {"hyperlink, page break", wpobjHyperlink, true},
    };
    for (const Case& c : cases) {
        Document src;
        TParagraph* p1 = src.body()->FirstPar();
        p1->SetText(QStringLiteral("eins "));
        TWPTextObj* open =
            p1->Append(c.kind, false, QStringLiteral("Name"), QStringLiteral("Name"), 0);
        open->NewTag();
        p1->InsertQuickly(p1->CharCount, QStringLiteral("Feld"), 0);
        TParagraph* p2 = p1->AppendNewPar(true);
        ASSERT_GT(p2->StartNewSection(false), 0) << c.what;
        p2->SetIsNewPage(c.newPage);
        p2->SetText(QStringLiteral("zwei"));
        p2->Append(c.kind, true, QStringLiteral("Name"), QStringLiteral("Name"), 0)->SetTag(open->Tag());
        p2->InsertQuickly(p2->CharCount, QStringLiteral(" drei"), 0);

        const QByteArray rtf1 = WriteAs(src.doc, QStringLiteral("RTF"));
        Document first, second;
        const QByteArray rtf2 = ReadWrite(first, rtf1);
        const QByteArray rtf3 = ReadWrite(second, rtf2);
        EXPECT_EQ(DumpDocument(second.doc).toStdString(), DumpDocument(first.doc).toStdString())
            << c.what << "\n" << rtf1.toStdString();
        EXPECT_EQ(rtf3.toStdString(), rtf2.toStdString()) << c.what;
        // Two paragraphs, the text of each where it was.
        TParagraph* q1 = first.body()->FirstPar();
        ASSERT_TRUE(q1 && q1->NextPar()) << c.what;
        EXPECT_EQ(TextOf(q1), "eins Feld") << c.what;
        EXPECT_EQ(TextOf(q1->NextPar()), "zwei drei") << c.what << "\n"
                                                                      << rtf1.toStdString();
        EXPECT_EQ(q1->NextPar()->NextPar(), nullptr) << c.what << "\n" << rtf1.toStdString();
        // The field's groups close before the mark, not before the break.
        EXPECT_TRUE(rtf1.contains("}}}\\par")) << c.what << "\n" << rtf1.toStdString();
        EXPECT_FALSE(rtf1.contains("}}}\\sect")) << c.what << "\n" << rtf1.toStdString();
    }
}

} // namespace
} // namespace verbora
