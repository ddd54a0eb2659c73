// RTF of a part of a document (a merge field's text, a copy): the tables
// cover the written paragraphs, and the whole document still all of them.
#include "format_fixture.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_style.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::WriteAs;

QByteArray WriteSection(TWPRTFDataCollectionBase& doc, TParagraph* from, TParagraph* to) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(doc.SaveSectionToStream(from, to, 0, to->CharCount, &buffer, QStringLiteral("RTF"),
                                        QString()));
    return bytes;
}

TEST(RtfWriterSelection, TablesCoverTheWrittenParagraphs) {
    testing::FormatUnits units;
    Document d;
    TParagraph* green = d.body()->FirstPar();
    green->SetText(QStringLiteral("gruen"));
    green->ASetColor(WPAT_BGColor, TColor(0x00FF00));
    TParagraph* blue = green->AppendNewPar(true);
    blue->SetText(QStringLiteral("blau"));
    blue->ASetColor(WPAT_BGColor, TColor(0xFF0000));
    TParagraph* plain = blue->AppendNewPar(true);
    plain->SetText(QStringLiteral("ohne"));

    struct Case {
        const char* name;
        TParagraph *from, *to;
        bool greenListed, blueListed;
        const char* text;
    };
    const Case cases[] = {
        {"second paragraph", blue, blue, false, true, "blau"},
        {"first two", green, blue, true, true, "gruen"},
        {"last paragraph", plain, plain, false, false, "ohne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = WriteSection(d.doc, c.from, c.to);
        EXPECT_EQ(rtf.contains("\\red0\\green255\\blue0;"), c.greenListed) << rtf.toStdString();
        EXPECT_EQ(rtf.contains("\\red0\\green0\\blue255;"), c.blueListed) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(c.text));
        // The shading refers to an entry of the written table, after the
        // table's "auto" entry that backgrounds never name.
        if (c.blueListed && !c.greenListed) {
            EXPECT_TRUE(rtf.contains("{\\colortbl;\\red0\\green0\\blue255;}")) << rtf.toStdString();
            EXPECT_TRUE(rtf.contains("\\cbpat1")) << rtf.toStdString();
        }
    }
    const QByteArray whole = WriteAs(d.doc, QStringLiteral("RTF"));
    EXPECT_TRUE(whole.contains("\\red0\\green255\\blue0;"));
    EXPECT_TRUE(whole.contains("\\red0\\green0\\blue255;"));
}

} // namespace
} // namespace verbora
