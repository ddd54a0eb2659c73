// The RTF reader's character attributes as they stand after a read: the
// clean-up at the end of a read takes the document's default font and size
// out of every character and paragraph that does not need them (a style of
// another font or size keeps them), so that the default attributes decide.
// The whole-process benchmark document, the files of other programs and the
// reader's fuzz seeds keep the words a reviewed read gave them, character by
// character; a table of small documents shows the rules one by one.
#include "bench/school_document.h"
#include "engine/formats/rtf_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "format_fixture.h"
#include "golden_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;

class RTFReaderAttributes : public ::testing::Test {
protected:
    TWPRTFDataBlock* Read(Document& d, const QByteArray& rtf,
                          const QString& options = QStringLiteral("RTF")) {
        return testing::ReadAs(d.doc, rtf, options);
    }

    // Font and size of the characters, run by run, of each paragraph
    // (depth first), as "text:font/size" with "-" where the word holds
    // none, paragraphs joined by "|".
    static QString FontsAndSizes(Document& d, TWPRTFDataBlock* block) {
        QString out;
        TWPStoredCharAttrInterface a(d.props());
        for (TParagraph* p : testing::ParagraphsDepthFirst(block)) {
            if (p->CharCount > 0) {
                if (!out.isEmpty()) out += QLatin1Char('|');
                uint32_t last = 0xFFFFFFFFu;
                for (int32_t i = 0; i < p->CharCount; ++i) {
                    const uint32_t w = p->CharAttr[size_t(i)] & 0x00FFFFFFu;
                    if (w != last && i > 0) {
                        a.SetCharAttr(last);
                        int32_t font = 0, size = 0;
                        out +=
                            QStringLiteral(":%1/%2 ")
                                .arg(a.GetIntValue(WPAT_CharFont, font) ? QString::number(font)
                                                                        : QStringLiteral("-"))
                                .arg(a.GetIntValue(WPAT_CharFontSize, size) ? QString::number(size)
                                                                            : QStringLiteral("-"));
                    }
                    last = w;
                    out += QChar(p->CharItem[size_t(i)]);
                }
                a.SetCharAttr(last);
                int32_t font = 0, size = 0;
                out += QStringLiteral(":%1/%2")
                           .arg(a.GetIntValue(WPAT_CharFont, font) ? QString::number(font)
                                                                   : QStringLiteral("-"))
                           .arg(a.GetIntValue(WPAT_CharFontSize, size) ? QString::number(size)
                                                                       : QStringLiteral("-"));
            }
        }
        return out;
    }

    testing::FormatUnits units;
};

// The rules of the clean-up, one document each: characters in the default
// font and size lose both words; another font or size stays; under a style
// that sets a font or size the default ones stay (they differ from the
// style's) while the style's own go (the style gives them); a style
// without them leaves the clean-up as without a style;
// a cell's paragraphs follow the same rules; "-dontfixattr" keeps every
// word as read. The default size of a file of another program is RTF's,
// 12 points. Fonts: Arial is engine font of "f0" (the default, "deff0"),
// Times that of "f1"; numbers stand as the engine gives them, looked up by
// name below.
TEST_F(RTFReaderAttributes, DefaultFontAndSizeLeaveTheCharactersUnlessAStyleNeedsThem) {
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman "
                            "Times New Roman;}}{\\stylesheet{\\s0 Normal;}{\\s1\\f1\\fs28 Big;}"
                            "{\\s2\\sb240 Spaced;}}\n";
    struct Case {
        const char* name;
        QByteArray body;
        QString options;
        QString expected; // with A for Arial's engine number and T for Times'
    };
    const Case cases[] = {
        {"default font and size", "\\pard\\plain\\f0\\fs24 ab\\par}", QStringLiteral("RTF"),
         QStringLiteral("ab:-/-")},
        {"other size", "\\pard\\plain\\f0\\fs22 ab\\par}", QStringLiteral("RTF"),
         QStringLiteral("ab:-/1100")},
        {"other font", "\\pard\\plain\\f1\\fs24 ab\\par}", QStringLiteral("RTF"),
         QStringLiteral("ab:T/-")},
        {"runs of both", "\\pard\\plain\\f0\\fs24 a{\\f1 b}{\\fs30 c}{\\b d}\\par}",
         QStringLiteral("RTF"), QStringLiteral("a:-/- b:T/- c:-/1500 d:-/-")},
        {"style of another font keeps the default",
         "\\pard\\plain\\s1\\f0\\fs24 ab{\\f1\\fs28 cd}\\par}", QStringLiteral("RTF"),
         QStringLiteral("ab:A/1200 cd:-/-")},
        {"style without fonts", "\\pard\\plain\\s2\\f0\\fs24 ab{\\f1 cd}\\par}",
         QStringLiteral("RTF"), QStringLiteral("ab:-/- cd:T/-")},
        {"cell", "\\trowd\\cellx2000\\pard\\plain\\intbl\\f0\\fs24 ab{\\fs22 cd}\\cell\\row\\pard}",
         QStringLiteral("RTF"), QStringLiteral("ab:-/- cd:-/1100")},
        {"cell under a style of another font",
         "\\trowd\\cellx2000\\pard\\plain\\intbl\\s1\\f0\\fs24 ab\\cell\\row\\pard}",
         QStringLiteral("RTF"), QStringLiteral("ab:A/1200")},
        {"kept as read", "\\pard\\plain\\f0\\fs24 ab{\\f1 cd}\\par}",
         QStringLiteral("RTF-dontfixattr"), QStringLiteral("ab:A/1200 cd:T/1200")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        TWPRTFDataBlock* block = Read(d, head + c.body, c.options);
        ASSERT_TRUE(block);
        QString expected = c.expected;
        expected.replace(QLatin1Char('A'),
                         QString::number(d.props()->AddFontName(QStringLiteral("Arial"))));
        expected.replace(QLatin1Char('T'), QString::number(d.props()->AddFontName(
                                               QStringLiteral("Times New Roman"))));
        EXPECT_EQ(FontsAndSizes(d, block).toStdString(), expected.toStdString());
    }
}

// Headers and footers are cleaned up as the body is: a text that repeats
// its style's font and size in every paragraph (as word processors write
// it) leaves them to the style there too, so that a change of the style
// reaches the header and footer as it reaches the body.
TEST_F(RTFReaderAttributes, HeaderAndFooterLeaveTheirStylesWordsToTheStyle) {
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman "
                            "Times New Roman;}}{\\stylesheet{\\s0\\f1\\fs28 Normal;}}\n";
    const QByteArray par = "\\pard\\plain\\s0\\f1\\fs28 ";
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    const Case cases[] = {
        {"header and footer of the document", head + "{\\header " + par + "kopf\\par}{\\footer " +
                                                  par + "fuss\\par}" + par + "text\\par}"},
        {"header and footer of a section", head + "\\sectd{\\header " + par +
                                               "kopf\\par}{\\footer " + par + "{\\b fuss}\\par}" +
                                               par + "text\\par}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        TWPRTFDataBlock* body = Read(d, c.rtf);
        ASSERT_TRUE(body);
        TWPRTFDataBlock* header = d.doc.FindAny({wpIsHeader}, {wpraOnAllPages});
        TWPRTFDataBlock* footer = d.doc.FindAny({wpIsFooter}, {wpraOnAllPages});
        ASSERT_TRUE(header && footer);
        EXPECT_EQ(FontsAndSizes(d, body).toStdString(), "text:-/-");
        EXPECT_EQ(FontsAndSizes(d, header).toStdString(), "kopf:-/-");
        EXPECT_EQ(FontsAndSizes(d, footer).toStdString(), "fuss:-/-");
        for (TWPRTFDataBlock* b : {body, header, footer})
            EXPECT_FALSE(b->FirstPar()->AHasAttrib(WPAT_CharFont)) << b->Name().toStdString();
    }
}

// The size each paragraph's first character is drawn at: its own, else its
// paragraph style's (with the styles it is based on), else the document's
// default, in hundredths of a point.
QString ShownSizes(Document& d, TWPRTFDataBlock* block) {
    QStringList sizes;
    TWPStoredCharAttrInterface a(d.props());
    for (TParagraph* p : testing::ParagraphsDepthFirst(block)) {
        if (p->CharCount == 0) continue;
        int32_t size = 0;
        a.SetCharAttr(p->CharAttr[0] & 0x00FFFFFFu);
        if (!a.GetIntValue(WPAT_CharFontSize, size)) {
            TWPTextStyle* style = p->ABaseStyle();
            if (!style || !style->AGetInherited(WPAT_CharFontSize, size))
                d.doc.DefaultAttr()->GetIntValue(WPAT_CharFontSize, size);
        }
        sizes << QString::number(size);
    }
    return sizes.join(QLatin1Char(' '));
}

// RTF's size is 12 points where a text says none: after "plain", and
// before any size word; the Normal style ("s0") and the styles based on it
// give theirs. The program's own RTF keeps every size it wrote, 12 points
// beside the default 11 too.
TEST_F(RTFReaderAttributes, TextWithoutASizeHasRTFsDefaultSize) {
    const QByteArray fonts = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}";
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* sizes;
    };
    const Case cases[] = {
        {"Normal style of 12 points",
         fonts + "{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
                 "\\pard\\plain \\s0 Arabische Ziffern\\par}",
         "1200"},
        {"plain", fonts + "\\pard\\plain Arabische Ziffern\\par}", "1200"},
        {"no size word at all", fonts + "{\\pard \\ql \\f0 Text\\par}}", "1200"},
        {"a size word", fonts + "\\pard\\plain\\fs22 elf\\par\\pard\\plain\\fs24 zwoelf\\par}",
         "1100 1200"},
        {"Normal style of 10 points and a style based on it",
         fonts + "{\\stylesheet{\\s0\\fs20 Normal;}{\\s21\\sbasedon0\\sa140 Text Body;}}"
                 "\\pard\\plain \\s0 normal\\par\\pard\\plain \\s21 body\\par}",
         "1000 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        TWPRTFDataBlock* block = Read(d, c.rtf);
        ASSERT_TRUE(block);
        EXPECT_EQ(ShownSizes(d, block).toStdString(), c.sizes);
    }
    // The program's own file: a document of the default 11 points with a
    // run of 12 points, written and read into a new document.
    Document own;
    TParagraph* first = own.body()->FirstPar();
    TWPStoredCharAttrInterface a(own.props());
    a.Clear();
    first->SetText(QStringLiteral("elf"));
    a.SetFontSize(12);
    first->AppendNewPar()->SetText(QStringLiteral("zwoelf"), a.CharAttr());
    a.Clear();
    a.SetFontSize(14);
    first->NextPar()->AppendNewPar()->SetText(QStringLiteral("vierzehn"), a.CharAttr());
    const QByteArray written = testing::WriteAs(own.doc, QStringLiteral("RTF"));
    Document back;
    TWPRTFDataBlock* block = Read(back, written);
    ASSERT_TRUE(block);
    EXPECT_EQ(ShownSizes(back, block).toStdString(), "1100 1200 1400") << written.toStdString();
}

// Every attribute word of whole documents, decoded, as a reviewed read gave
// them: the benchmark document (headings under a style, runs in four
// formats, a table, header and footer), the files of other programs and the
// fuzz seeds that carry fonts, styles, tables and lists.
TEST_F(RTFReaderAttributes, WholeDocumentsKeepTheirWords) {
    QString dump;
    auto add = [&](const QString& name, const QByteArray& rtf) {
        Document d;
        ASSERT_TRUE(Read(d, rtf)) << name.toStdString();
        dump += QStringLiteral("==== ") + name + QLatin1Char('\n') + testing::DumpDocument(d.doc);
    };
    add(QStringLiteral("school document"), bench::SchoolRtf(130));
    const QString root = testing::SourceRoot();
    const QStringList files = {
        QStringLiteral("tests/engine/formats/rtf_peers/original.rtf"),
        QStringLiteral("tests/engine/formats/rtf_peers/libreoffice.rtf"),
        QStringLiteral("tests/engine/formats/rtf_peers/abiword.rtf"),
        QStringLiteral("tests/engine/formats/rtf_peers/pandoc.rtf"),
        QStringLiteral("fuzz/corpus/rtf_reader/charwords"),
        QStringLiteral("fuzz/corpus/rtf_reader/fonttbl"),
        QStringLiteral("fuzz/corpus/rtf_reader/plain"),
        QStringLiteral("fuzz/corpus/rtf_reader/plain_after_double_byte_font.rtf"),
        QStringLiteral("fuzz/corpus/rtf_reader/runs_in_one_format.rtf"),
        QStringLiteral("fuzz/corpus/rtf_reader/stylesheet"),
        QStringLiteral("fuzz/corpus/rtf_reader/styles_used"),
        QStringLiteral("fuzz/corpus/rtf_reader/cell_styles_formfields"),
        QStringLiteral("fuzz/corpus/rtf_reader/table_rows"),
        QStringLiteral("fuzz/corpus/rtf_reader/table_nested"),
        QStringLiteral("fuzz/corpus/rtf_reader/lists_ls"),
        QStringLiteral("fuzz/corpus/rtf_reader/parwords"),
        QStringLiteral("fuzz/corpus/rtf_reader/header"),
        QStringLiteral("fuzz/corpus/rtf_reader/latin-letter-in-a-japanese-font"),
    };
    for (const QString& f : files) {
        QFile in(QDir(root).filePath(f));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << f.toStdString();
        add(f, in.readAll());
    }
    CompareWithGolden(QStringLiteral("tests/engine/formats/golden/rtf_attribute_words.txt"), dump);
}

} // namespace
} // namespace verbora
