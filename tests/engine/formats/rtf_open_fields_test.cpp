// Objects whose written form holds more than the object: a field or
// hyperlink whose closing was lost is still open when the writer reaches
// the end of the text, and a footnote is written after its mark (a blank
// when it has none). Written and read again, the text stays as it was.
#include "format_fixture.h"

#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

// Paragraph texts, objects left out, one line each.
QString Texts(TWPRTFDataBlock* block) {
    QString out;
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
        out += QLatin1Char('\n');
    }
    return out;
}

// Paragraphs with their kind and depth, objects left out, one line each.
QString Shape(TWPRTFDataBlock* block) {
    QString out;
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
        int depth = 0;
        for (TParagraph* c = p->ParentPar(); c; c = c->ParentPar())
            ++depth;
        out += QStringLiteral("[%1/%2] ").arg(int(p->ParagraphType())).arg(depth);
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
        out += QLatin1Char('\n');
    }
    return out;
}

class RtfOpenFields : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

TEST_F(RtfOpenFields, ReadBackWithoutAnExtraParagraph) {
    struct Case {
        const char* what;
        TWPTextObjType kind;
        // The opening goes into the last paragraph, else into the first.
        bool inLast;
    };
    const Case cases[] = {
        {"hyperlink", wpobjHyperlink, true},
        {"merge field", wpobjMergeField, true},
        {"hyperlink over two paragraphs", wpobjHyperlink, false},
        {"merge field over two paragraphs", wpobjMergeField, false},
    };
    for (const Case& c : cases) {
        Document first;
        TParagraph* a = first.body()->FirstPar();
        a->SetText(QStringLiteral("erster "));
        TParagraph* b = first.body()->AppendNewPar();
        b->SetText(QStringLiteral("zweiter "));
        TParagraph* at = c.inLast ? b : a;
        // An opening whose closing was lost.
        at->Append(c.kind, false, QStringLiteral("Ziel"), QStringLiteral("Ziel"), 0)->NewTag();
        at->InsertQuickly(at->CharCount, QStringLiteral("offen"), 0);
        const std::string texts = Texts(first.body()).toStdString();
        ASSERT_EQ(texts, c.inLast ? "erster \nzweiter offen\n" : "erster offen\nzweiter \n")
            << c.what;
        const QByteArray rtf = WriteAs(first.doc, QStringLiteral("RTF"));
        // The open groups close before the last paragraph mark.
        EXPECT_TRUE(rtf.contains("}}}\\par")) << c.what << "\n" << rtf.toStdString();
        Document again;
        TWPRTFDataBlock* back = ReadAs(again.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(Texts(back).toStdString(), texts) << c.what << "\n" << rtf.toStdString();
    }
}

// A field opened in a cell and left open across a nested table: written
// and read again, the cell keeps its paragraphs.
TEST_F(RtfOpenFields, FieldOpenAcrossNestedTable) {
    const char* inputs[] = {
        "\\field{\\r\\trowd{\\*\\fldinst MERGEFIELD}t\\itap2 a",
        "{\\rtf1\\pard\\intbl x{\\field{\\*\\fldinst{MERGEFIELD f}}{\\fldrslt{v\\par"
        "\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}"
        "\\par}}}\\cell\\row}",
    };
    for (const char* input : inputs) {
        Document first;
        TWPRTFDataBlock* read = ReadAs(first.doc, QByteArray(input), QStringLiteral("RTF"));
        ASSERT_TRUE(read) << input;
        const QString shape = Shape(read);
        const QByteArray rtf = WriteAs(first.doc, QStringLiteral("RTF"));
        Document again;
        TWPRTFDataBlock* back = ReadAs(again.doc, rtf, QStringLiteral("RTF"));
        ASSERT_TRUE(back) << input;
        EXPECT_EQ(Shape(back).toStdString(), shape.toStdString()) << input << "\n"
                                                                  << rtf.toStdString();
        // The field closes before the mark of the paragraph the table follows.
        EXPECT_TRUE(rtf.contains("}}}\\par")) << input << "\n" << rtf.toStdString();
    }
}

TEST_F(RtfOpenFields, FootnoteMarkDoesNotGrowTheText) {
    struct Case {
        const char* what;
        const char* mark;
        const char* back; // an empty mark is the automatic number, read as "#"
    };
    const Case cases[] = {{"no mark", "", "#"}, {"mark", "1", "1"}};
    for (const Case& c : cases) {
        Document doc;
        TParagraph* p = doc.body()->FirstPar();
        p->SetText(QStringLiteral("a"));
        TWPTextObj* o = p->Append(wpobjFootnote, QString(), 0);
        o->SetSource(QStringLiteral("Fu\u00dfnote"));
        o->SetParams(QString::fromLatin1(c.mark));
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), 0);
        // Twice: a mark left as text would come back once more each time.
        QByteArray rtf = WriteAs(doc.doc, QStringLiteral("RTF"));
        for (int round = 1; round <= 2; ++round) {
            Document back;
            TWPRTFDataBlock* block = ReadAs(back.doc, rtf, QStringLiteral("RTF"));
            ASSERT_TRUE(block) << c.what;
            EXPECT_EQ(Texts(block).toStdString(), "ab\n") << c.what << " round " << round << "\n"
                                                          << rtf.toStdString();
            TParagraph* q = block->FirstPar();
            ASSERT_TRUE(q && q->CharCount == 3 && q->IsCharObject(1)) << c.what;
            EXPECT_EQ(q->GetObjectRef(1)->Params().toStdString(), std::string(c.back)) << c.what;
            rtf = WriteAs(back.doc, QStringLiteral("RTF"), block);
        }
    }
}

} // namespace
} // namespace verbora
