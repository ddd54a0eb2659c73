// Documents read from RTF, written, read and written again: the second
// writing says what the first said, and the second reading gives the same
// document as the first. What the writer loses or adds on the way would
// otherwise grow or shrink a document a little more on every save.
#include "format_fixture.h"

#include "engine/document/text_defaults.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"

#include <QRegularExpression>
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

// The table width words in the order they stand: each row's \trftsWidth
// with its \trwWidth.
QStringList WidthWords(const QByteArray& rtf) {
    static const QRegularExpression words(
        QStringLiteral("\\\\trftsWidth-?\\d+(\\\\trwWidth-?\\d+)?"));
    QStringList out;
    for (auto it = words.globalMatch(QString::fromLatin1(rtf)); it.hasNext();)
        out.append(it.next().captured());
    return out;
}

class RtfRewrite : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// A field opened before a section break and closed after it: written,
// read and written again, the paragraphs and the file stay as they were.
// The open field closes before the mark of the paragraph the break
// follows; after the mark the reader took the closing for one more
// paragraph, empty but for the field's end, left in the document.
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
        p2->Append(c.kind, true, QStringLiteral("Name"), QStringLiteral("Name"), 0)
            ->SetTag(open->Tag());
        p2->InsertQuickly(p2->CharCount, QStringLiteral(" drei"), 0);

        const QByteArray rtf1 = WriteAs(src.doc, QStringLiteral("RTF"));
        Document first, second;
        const QByteArray rtf2 = ReadWrite(first, rtf1);
        const QByteArray rtf3 = ReadWrite(second, rtf2);
        EXPECT_EQ(DumpDocument(second.doc).toStdString(), DumpDocument(first.doc).toStdString())
            << c.what << "\n"
            << rtf1.toStdString();
        EXPECT_EQ(rtf3.toStdString(), rtf2.toStdString()) << c.what;
        // Two paragraphs, the text of each where it was.
        TParagraph* q1 = first.body()->FirstPar();
        ASSERT_TRUE(q1 && q1->NextPar()) << c.what;
        EXPECT_EQ(TextOf(q1), "eins Feld") << c.what;
        EXPECT_EQ(TextOf(q1->NextPar()), "zwei drei") << c.what << "\n" << rtf1.toStdString();
        EXPECT_EQ(q1->NextPar()->NextPar(), nullptr) << c.what << "\n" << rtf1.toStdString();
        // The field's groups close before the mark, not before the break.
        EXPECT_TRUE(rtf1.contains("}}}\\par")) << c.what << "\n" << rtf1.toStdString();
        EXPECT_FALSE(rtf1.contains("}}}\\sect")) << c.what << "\n" << rtf1.toStdString();
    }
}

// A table of `rows` rows with `cells` cells each and no widths of its own,
// after `after` (or as its child when `after` is a cell).
TParagraph* AddTable(TParagraph* after, int cells, const char* text, int rows = 1) {
    TParagraph* table = TParagraph::CreateTable(after);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = nullptr;
        for (int c = 0; c < cells; ++c) {
            cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
            cell->SetText(QString::fromLatin1(text));
        }
    }
    return table;
}

// The width words of tables at the top and inside a cell, in percent, in
// twips and automatic, with one cell and with two: written once, read and
// written again, they stay the same; a width the file gives in percent or
// in twips is kept. A row of one cell gives its cell's width to the table
// only when the row states no width: the written file said percent, but
// the cell width (720 twips for a cell never laid out) came back as the
// table's width and took its place.
TEST_F(RtfRewrite, TableWidthWordsStayTheSame) {
    struct Width {
        const char* what;
        const char* words;
        // What the first writing keeps of them; empty: only that it stays.
        const char* kept;
    };
    const Width widths[] = {
        {"percent", "\\trftsWidth2\\trwWidth2500", "\\trftsWidth2\\trwWidth2500"},
        {"twips", "\\trftsWidth3\\trwWidth4000", "\\trftsWidth3\\trwWidth4000"},
        {"auto", "\\trftsWidth1", ""},
        {"none", "", ""},
    };
    for (const Width& w : widths)
        for (int cells : {1, 2})
            for (bool nested : {false, true}) {
                const QByteArray defs = "\\trowd" + QByteArray(w.words) +
                                        (cells == 1 ? "\\cellx1000" : "\\cellx1000\\cellx2000");
                const char* end = nested ? "\\nestcell" : "\\cell";
                QByteArray text =
                    "a" + QByteArray(end) + (cells == 2 ? " b" + QByteArray(end) : "");
                const QByteArray in =
                    nested ? "{\\rtf1\\trowd\\cellx5000\\pard\\intbl x\\par\\pard\\intbl\\itap2 " +
                                 text + "{\\*\\nesttableprops" + defs +
                                 "\\nestrow}\\pard\\intbl\\itap1\\cell\\row\\pard\\par}"
                           : "{\\rtf1" + defs + "\\pard\\intbl " + text + "\\row\\pard\\par}";
                const std::string what = std::string(w.what) + (nested ? " nested" : " top") +
                                         (cells == 1 ? " one cell" : " two cells");
                // The first reading takes the file's words as they come
                // (explicit zeros, no generator); from the second on, what
                // is read is what this writer wrote.
                Document zeroth, first, second;
                const QByteArray rtf1 = ReadWrite(zeroth, in);
                const QByteArray rtf2 = ReadWrite(first, rtf1);
                ReadWrite(second, rtf2);
                const QStringList words1 = WidthWords(rtf1), words2 = WidthWords(rtf2);
                EXPECT_EQ(words2.join(' ').toStdString(), words1.join(' ').toStdString())
                    << what << "\n"
                    << rtf1.toStdString();
                // The table read from `in` is the last written.
                ASSERT_FALSE(words1.isEmpty()) << what;
                if (*w.kept) {
                    EXPECT_EQ(words1.last().toStdString(), w.kept) << what << "\n"
                                                                   << rtf1.toStdString();
                }
                EXPECT_EQ(DumpDocument(second.doc).toStdString(),
                          DumpDocument(first.doc).toStdString())
                    << what;
            }
}

// A table that has no width of its own and a cell never laid out, at the
// top and inside a cell: written, read and written again, the same words.
TEST_F(RtfRewrite, TableWithoutWidthsKeepsItsWords) {
    for (bool nested : {false, true}) {
        Document src;
        TParagraph* p = src.body()->FirstPar();
        p->SetText(QStringLiteral("vor"));
        TParagraph* table = AddTable(p, 1, "a");
        if (nested) AddTable(table->ChildPar()->ChildPar()->AppendChild(), 1, "n");
        table->AppendNewPar(true)->SetText(QStringLiteral("nach"));
        const QByteArray rtf1 = WriteAs(src.doc, QStringLiteral("RTF"));
        Document first, second;
        const QByteArray rtf2 = ReadWrite(first, rtf1);
        const QByteArray rtf3 = ReadWrite(second, rtf2);
        EXPECT_EQ(WidthWords(rtf2).join(' ').toStdString(),
                  WidthWords(rtf1).join(' ').toStdString())
            << nested << "\n"
            << rtf2.toStdString();
        EXPECT_EQ(WidthWords(rtf3).join(' ').toStdString(),
                  WidthWords(rtf1).join(' ').toStdString())
            << nested << "\n"
            << rtf3.toStdString();
        EXPECT_EQ(rtf3.toStdString(), rtf2.toStdString()) << nested;
    }
}

// Rows kept on one page or with the next one, at the top and inside a
// cell: written and read back, the rows keep it; written again, the same.
TEST_F(RtfRewrite, RowKeepWordsComeBack) {
    struct Case {
        const char* what;
        uint8_t code;
        const char* word;
    };
    const Case cases[] = {
        {"keep together", WPAT_ParKeep, "\\trkeep"},
        {"keep with next", WPAT_ParKeepN, "\\trkeepfollow"},
    };
    for (const Case& c : cases)
        for (bool nested : {false, true}) {
            const std::string what = std::string(c.what) + (nested ? " nested" : " top");
            Document src;
            TParagraph* p = src.body()->FirstPar();
            p->SetText(QStringLiteral("vor"));
            TParagraph* table = AddTable(p, 2, "a", 2);
            TParagraph* row = table->ChildPar();
            if (nested) row = AddTable(row->ChildPar()->AppendChild(), 2, "n", 2)->ChildPar();
            row->ASet(c.code, 1);
            const QByteArray rtf1 = WriteAs(src.doc, QStringLiteral("RTF"));
            EXPECT_EQ(testing::CountOf(rtf1, c.word), 1) << what << "\n" << rtf1.toStdString();
            Document first, second;
            const QByteArray rtf2 = ReadWrite(first, rtf1);
            const QByteArray rtf3 = ReadWrite(second, rtf2);
            EXPECT_EQ(rtf3.toStdString(), rtf2.toStdString()) << what;
            // The row read back, and only that row, holds the flag.
            TParagraph* back = first.body()->FirstPar()->NextPar();
            ASSERT_TRUE(back && back->IsTable()) << what;
            back = back->ChildPar();
            if (nested) back = back->ChildPar()->ChildPar()->NextPar()->ChildPar();
            ASSERT_TRUE(back && back->ParagraphType() == wpIsTableRow) << what << "\n"
                                                                       << rtf1.toStdString();
            EXPECT_EQ(back->AGetDef(c.code, 0), 1) << what << "\n" << rtf1.toStdString();
            ASSERT_TRUE(back->NextPar()) << what;
            EXPECT_EQ(back->NextPar()->AGetDef(c.code, 0), 0) << what;
        }
}

// The paragraph tree: kind and text of each paragraph, children indented.
std::string Shape(TParagraph* p, int depth = 0) {
    std::string out;
    for (; p; p = p->NextPar()) {
        out += std::string(size_t(depth) * 2, ' ') +
               WPParagraphTypeTag(p->ParagraphType()).toStdString() + ' ' + TextOf(p) + '\n';
        out += Shape(p->ChildPar(), depth + 1);
    }
    return out;
}

// A table that ends a cell of a nested table, three levels deep and more:
// read back, the cell ends with the table as it did, with no empty
// paragraph after it. A cell that ends with an empty paragraph keeps it.
TEST_F(RtfRewrite, TableEndingANestedCellStaysLast) {
    for (bool emptyLast : {false, true})
        for (int depth : {2, 3, 4}) {
            Document src;
            TParagraph* p = src.body()->FirstPar();
            p->SetText(QStringLiteral("vor"));
            TParagraph* table = AddTable(p, 2, "o");
            table->AppendNewPar(true)->SetText(QStringLiteral("nach"));
            TParagraph* cell = table->ChildPar()->ChildPar();
            for (int d = 1; d < depth; ++d) {
                TParagraph* inner = AddTable(cell->AppendChild(), 2, "i");
                cell = inner->ChildPar()->ChildPar();
            }
            if (emptyLast) {
                cell->AppendChild()->SetText(QStringLiteral("a"));
                cell->AppendChild();
            }
            const std::string shape = Shape(src.body()->FirstPar());
            const QByteArray rtf1 = WriteAs(src.doc, QStringLiteral("RTF"));
            Document first, second;
            const QByteArray rtf2 = ReadWrite(first, rtf1);
            ReadWrite(second, rtf2);
            EXPECT_EQ(Shape(first.body()->FirstPar()), shape) << depth << " " << emptyLast << "\n"
                                                              << rtf1.toStdString();
            EXPECT_EQ(Shape(second.body()->FirstPar()), shape) << depth << " " << emptyLast << "\n"
                                                               << rtf2.toStdString();
        }
}

// The first paragraph below a row that is not a cell, as "row text |
// paragraph text"; empty when every child of every row is a cell.
std::string NonCellInRow(TParagraph* first) {
    for (TParagraph* p = first; p; p = p->Next())
        if (p->ParagraphType() == wpIsTableRow)
            for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
                if (!c->prop.contains(paprIsTable)) return TextOf(p) + " | '" + TextOf(c) + "'";
    return std::string();
}

// Rows the text leaves without their row end, holding a paragraph that
// was started beside a cell: every paragraph below the row is read as a
// cell, so that an empty last one is written with its cell end. Written,
// read and written again, the rows keep every cell. Before, the empty
// paragraph was no cell and was written without its cell end, and the
// cell was lost when read back.
TEST_F(RtfRewrite, RowWithoutItsEndKeepsEveryCell) {
    struct Case {
        const char* what;
        const char* rtf;
    };
    const Case cases[] = {
        {"section break inside a cell", "e\\trowd e\\sect\\sbkodd\\}"},
        {"section break in a row, braced", "{\\rtf1 \\trowd\\cellx1000\\intbl a\\sect\\sbkodd b}"},
        {"nested cell, text after the table", "\\cell\\r\\intbl\\itap3e\\pard\\cell\\}"},
    };
    for (const Case& c : cases) {
        Document first, second, third;
        const QByteArray rtf1 = ReadWrite(first, c.rtf);
        const QByteArray rtf2 = ReadWrite(second, rtf1);
        const QByteArray rtf3 = ReadWrite(third, rtf2);
        ASSERT_TRUE(first.body() && second.body()) << c.what;
        const std::string shape = Shape(first.body()->FirstPar());
        EXPECT_NE(shape.find("tr"), std::string::npos) << c.what << "\n" << shape;
        EXPECT_EQ(NonCellInRow(first.body()->FirstPar()), "") << c.what << "\n" << shape;
        EXPECT_EQ(Shape(second.body()->FirstPar()), shape) << c.what << "\n" << rtf1.toStdString();
        EXPECT_EQ(rtf3.toStdString(), rtf2.toStdString()) << c.what;
    }
}

// The font a character shows in: its own, else the document's default
// text font.
QString ShownFont(Document& d, TParagraph* p, int32_t pos) {
    TWPStoredCharAttrInterface a(d.props());
    a.SetCharAttr(p->CharAttr.empty() ? 0 : p->CharAttr[size_t(pos)] & WPCharAttrIndexBits);
    QString font;
    if (a.GetFontName(font) && !font.isEmpty()) return font;
    const TWPCharAttr defaults = WPTextDefaults(&d.doc);
    if (defaults.HasCode(WPAT_CharFont))
        return d.props()->GetFontName(int32_t(defaults.Value(WPAT_CharFont)));
    return QString();
}

// Text without a font of its own shows in the document's default font;
// written and read back, and again, it keeps showing in that font, also
// when the writing attributes (those at the caret) name another.
TEST_F(RtfRewrite, TextInTheDefaultFontKeepsIt) {
    struct Case {
        const char* what;
        const char* defaultFont;
        const char* writingFont;
    };
    const Case cases[] = {
        {"default font only", "Times New Roman", ""},
        {"the caret's font is another", "Times New Roman", "Courier New"},
        {"the same", "Courier New", "Courier New"},
    };
    for (const Case& c : cases) {
        Document src;
        src.doc.ANSITextAttr()->SetFontName(QLatin1String(c.defaultFont));
        TParagraph* p = src.body()->FirstPar();
        p->SetText(QStringLiteral("Text"));
        // Set after the text went in: text put in takes the writing
        // attributes, and this text must have none of its own.
        if (*c.writingFont) src.doc.DefaultAttr()->SetFontName(QLatin1String(c.writingFont));
        ASSERT_EQ(ShownFont(src, p, 0).toStdString(), c.defaultFont) << c.what;
        QByteArray rtf = WriteAs(src.doc, QStringLiteral("RTF"));
        for (int round = 1; round <= 2; ++round) {
            Document back;
            TWPRTFDataBlock* body = ReadAs(back.doc, rtf, QStringLiteral("RTF"));
            ASSERT_TRUE(body && body->FirstPar()) << c.what;
            EXPECT_EQ(ShownFont(back, body->FirstPar(), 0).toStdString(), c.defaultFont)
                << c.what << " round " << round << "\n"
                << rtf.toStdString();
            rtf = WriteAs(back.doc, QStringLiteral("RTF"), body);
        }
    }
}

} // namespace
} // namespace verbora
