// A field or hyperlink whose closing was lost is still open when the writer
// reaches the end of the text: written and read again, the text keeps its
// paragraphs.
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

} // namespace
} // namespace verbora
